/*
 * Builds a waiting panel once, in init, from a layout and a skeleton animation; after that the
 * show and hide methods switch only the animation, while the panel itself stays as it is. A
 * missing layout or skeleton leaves out its own part and init still succeeds.
 */
#include "frontend/IndicatorLayer.h"

#include "engine/base/MissingLookup.h"
#include "engine/core/Director.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/LayoutLoader.h"

IndicatorLayer* IndicatorLayer::create() { return eng::createAutoreleased<IndicatorLayer>(); }

bool IndicatorLayer::init() {
    if (!eng::Layer::init()) return false;
    setName("IndicatorLayer");
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    eng::Vec2 centre{win.width * 0.5f, win.height * 0.5f};
    if (eng::Node* layout = eng::ui::LayoutLoader::createNode(kLayout)) {
        addChild(layout);
        if (eng::Node* base = layout->getChildByName("base")) {
            base->setOpacity(150);
            // Takes the base's position as its lower left corner: at (0, 0) with a size of 1280 x
            // 720 the animation goes to (640, 360). Without a base the window's middle, set above,
            // stays in use.
            centre = {base->getPosition().x + base->getContentSize().width * 0.5f,
                      base->getPosition().y + base->getContentSize().height * 0.5f};
        } else {
            eng::reportMissingLookup(eng::LookupKind::Widget, "base", kLayout);
        }
    }
    animation_ = eng::SkeletonNode::createWithFiles(kSkeleton, kAtlas, 1.0f);
    if (animation_) {
        animation_->setName("waiting");
        animation_->setPosition(centre);
        if (!animation_->setAnimation(0, "stand", true))
            eng::reportMissingLookup(eng::LookupKind::Animation, "stand", kSkeleton);
        addChild(animation_, 1);
    }
    return true;
}

void IndicatorLayer::showIndicatorAnimation() {
    if (animation_) animation_->setVisible(true);
}

void IndicatorLayer::hideIndicatorAnimation() {
    if (animation_) animation_->setVisible(false);
}
