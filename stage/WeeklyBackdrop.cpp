#include "stage/WeeklyBackdrop.h"

#include "engine/skeleton/SkeletonNode.h"

void addWeeklyBackdrop(eng::Node* base, eng::Node* background) {
    if (!base) return;
    if (background) background->setLocalZOrder(-2);
    eng::SkeletonNode* skeleton = eng::SkeletonNode::createWithFiles("Res/effects/skill_effect/textbg.json",
                                                                     "Res/effects/skill_effect/textbg.atlas");
    if (!skeleton) return;
    skeleton->setAnimation(0, "stand", true);
    const eng::Size size = base->getContentSize();
    skeleton->setPosition(size.width / 2, size.height / 2);
    base->addChild(skeleton, -2);
}
