// The on-screen joystick of the pad control mode: "virtual_pad_circle" of "ui_virtual_pad"
// takes the touch, the move ball follows the finger, and once it is 20 points or more from
// the rest ball the pad moves (value 30) and the battle world's manual move starts. The HUD
// creates it and hides it unless the pad option is on; the battle world reads the two balls
// and the value each tick.
#pragma once

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

// What the pad needs of the battle world (the battle scene passes its world's side).
class VirtualPadWorld {
public:
    virtual ~VirtualPadWorld() = default;
    // The pad started moving: manual move on, way-line and monster-way markers hidden, the
    // repeated-tap count 0.
    virtual void padMoveStarted() {}
    virtual bool isSkillDiskShown() const { return false; }
    virtual bool skillDiskTouchFlag() const { return false; }
    virtual void setSkillDiskTouchFlag(bool on) { (void)on; }
    virtual void hideTargetMarker() {}
    // The pad was let go: the skill disk shot, or the drag-aim marker and the leader's stop.
    virtual void padReleased() {}
};

class virtualPadLayer : public eng::Layer {
public:
    static constexpr float kMoveDistance = 20.f;
    static constexpr float kPadValue = 30.f;

    static virtualPadLayer* create() { return eng::createAutoreleased<virtualPadLayer>(); }
    bool init() override;
    // The world the pad drives (not owned: the battle scene that owns the HUD and this pad
    // clears it before its world goes; null leaves the pad without effect).
    void setWorld(VirtualPadWorld* world) { world_ = world; }

    enum class Touch { Began, Moved, Ended };
    // The touch of "virtual_pad_circle", at a point in the circle's space.
    void pressVirtualPad(Touch phase, const eng::Vec2& point);
    void checkVirtualPadBallPos(const eng::Vec2& point);

    eng::Node* moveBall() const { return moveBall_.get(); }
    eng::Node* stopBall() const { return stopBall_.get(); }
    eng::Node* circle() const { return circle_.get(); }
    bool isMoving() const { return moving_; }
    bool isPressed() const { return pressed_; }
    float padValue() const { return value_; }

private:
    eng::WeakRef<eng::Node> moveBall_, stopBall_, circle_;
    VirtualPadWorld* world_ = nullptr;
    bool moving_ = false;
    bool pressed_ = false;
    float value_ = 0.f;
};
