#include "battle/world/BattleEffects.h"

#include "engine/actions/CompositeActions.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/ScaleActions.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonNode.h"

eng::Node* BattleEffects::addLightAni(eng::Vec2 point) {
    if (!host_.world || !host_.makeSkeleton) return nullptr;
    eng::SkeletonNode* light = host_.makeSkeleton(kLightSkeleton, kLightAtlas);
    if (!light) return nullptr;
    light->setAnimation(0, "stand", false);
    eng::Node* holder = eng::Node::create();
    holder->setPosition(point);
    holder->addChild(light);
    host_.world->addChild(holder, 2 * int((host_.topEdge - point.y) / 10.f) + 1);
    holder->runAction(eng::Sequence::create({eng::DelayTime::create(3.f), eng::RemoveSelf::create()}));
    return holder;
}

void BattleEffects::dashMapScaleActionRun(float scale, float duration) {
    if (!host_.world) return;
    host_.world->stopActionByTag(kDashZoomTag);
    eng::Action* zoom = eng::ScaleTo::create(duration, scale);
    zoom->setTag(kDashZoomTag);
    host_.world->runAction(zoom);
}
