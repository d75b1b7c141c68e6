#include "stage/VirtualPadLayer.h"

#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenWidgets.h"

using stage_ui::need;

bool virtualPadLayer::init() {
    if (!eng::Layer::init()) return false;
    eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/ui_virtual_pad.csb");
    if (!layout) return true;
    addChild(layout);
    eng::Node* hide = need(layout, "hide_bg");
    auto* circle = dynamic_cast<eng::ui::Widget*>(hide ? need(hide, "virtual_pad_circle") : nullptr);
    if (!circle) return true;
    circle_ = circle;
    moveBall_ = need(circle, "pad_move_ball");
    stopBall_ = need(circle, "pad_stop_ball");
    stage_ui::setVisible(moveBall_.get(), false);
    stage_ui::setVisible(stopBall_.get(), true);
    circle->setTouchEnabled(true);
    circle->addTouchEventListener([this, circle](eng::Ref*, eng::ui::TouchEventType type) {
        using T = eng::ui::TouchEventType;
        const eng::Vec2 world = type == T::Began   ? circle->getTouchBeganPosition()
                                : type == T::Moved ? circle->getTouchMovePosition()
                                                   : circle->getTouchEndPosition();
        const Touch phase = type == T::Began ? Touch::Began : type == T::Moved ? Touch::Moved : Touch::Ended;
        pressVirtualPad(phase, circle->convertToNodeSpace(world));
    });
    return true;
}

void virtualPadLayer::pressVirtualPad(Touch phase, const eng::Vec2& point) {
    eng::Node* move = moveBall_.get();
    eng::Node* stop = stopBall_.get();
    if (phase == Touch::Began) {
        pressed_ = true;
        value_ = 0.f;
        checkVirtualPadBallPos(point);
        stage_ui::setVisible(stop, false);
        stage_ui::setVisible(move, true);
    } else if (phase == Touch::Moved) {
        if (pressed_) checkVirtualPadBallPos(point);
    } else if (pressed_) {
        if (move && stop) move->setPosition(stop->getPosition());
        moving_ = false;
        value_ = 0.f;
        if (world_) world_->padReleased();
        stage_ui::setVisible(stop, true);
        stage_ui::setVisible(move, false);
        pressed_ = false;
    }
}

void virtualPadLayer::checkVirtualPadBallPos(const eng::Vec2& point) {
    eng::Node* move = moveBall_.get();
    eng::Node* stop = stopBall_.get();
    if (move) move->setPosition(point);
    if (moving_ || !stop) return;
    const eng::Vec2 rest = stop->getPosition();
    const float dx = point.x - rest.x, dy = point.y - rest.y;
    if (dx * dx + dy * dy < kMoveDistance * kMoveDistance) return;
    moving_ = true;
    value_ = kPadValue;
    if (!world_) return;
    world_->padMoveStarted();
    if (world_->isSkillDiskShown() && !world_->skillDiskTouchFlag()) world_->setSkillDiskTouchFlag(true);
    else world_->hideTargetMarker();
}
