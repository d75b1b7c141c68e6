// Actions that change a node's state over a duration.
//
// "By" actions remember the target's state when they start and apply a change relative to
// it; "To" actions read the current value when they start and end exactly on the given one.
// The position-changing "By" actions (MoveBy, JumpBy, BezierBy) are stackable: a move made
// by someone else meanwhile (another action in a spawn, game code) is kept, not undone.
#pragma once

#include <cstdint>

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    MoveBy() = default;
    bool init(float duration, const Vec2& delta);
    Vec2 delta_, start_, previous_;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    MoveTo() = default;
    bool init(float duration, const Vec2& position);
    Vec2 end_, start_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    ScaleTo() = default;
    bool init(float duration, float sx, float sy);
    float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1;
};

// Multiplies the scale at start by the factors.
class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleBy* clone() const override;
    // Null when a factor is 0 (no way back).
    ScaleBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    ScaleBy() = default;
    bool init(float duration, float sx, float sy);
    float byX_ = 1, byY_ = 1, startX_ = 1, startY_ = 1;
};

// Rotates linearly from the current rotation to the given one (no shortest-way wrapping).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    RotateTo() = default;
    bool init(float duration, float degrees);
    float end_ = 0, start_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    RotateBy() = default;
    bool init(float duration, float degrees);
    float delta_ = 0, start_ = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    FadeTo() = default;
    bool init(float duration, uint8_t opacity);
    uint8_t end_ = 255, start_ = 255;
};

// To full opacity.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    FadeIn() = default;
    bool init(float duration) { return FadeTo::init(duration, 255); }
};

// To zero opacity.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    FadeOut() = default;
    bool init(float duration) { return FadeTo::init(duration, 0); }
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    TintTo() = default;
    bool init(float duration, const Color3B& color);
    Color3B end_, start_;
};

// Adds signed amounts to each channel (results clamped to 0..255).
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintBy* clone() const override;
    TintBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    TintBy() = default;
    bool init(float duration, int16_t dr, int16_t dg, int16_t db);
    int16_t dr_ = 0, dg_ = 0, db_ = 0;
    Color3B start_;
};

// `times` blinks over the duration: each blink is hidden for the first half of its slice and
// shown for the second. The visibility the target had at start is restored on stop.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Blink* clone() const override;
    Blink* reverse() const override { return clone(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Blink() = default;
    bool init(float duration, int times);
    int times_ = 0;
    bool originalVisible_ = true;
};

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float t) override { (void)t; }
    DelayTime* clone() const override { return create(duration_); }
    DelayTime* reverse() const override { return create(duration_); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    DelayTime() = default;
    bool init(float duration) { return initWithDuration(duration); }
};

// Moves by `delta` while making `jumps` parabolic hops of `height`.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    JumpBy() = default;
    bool init(float duration, const Vec2& delta, float height, int jumps);
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};

// Jumps to an absolute position (the delta is taken at start); ends exactly on it.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    JumpTo() = default;
    bool init(float duration, const Vec2& position, float height, int jumps);
    Vec2 end_;
};

// A cubic Bezier curve: from the start point through two control points to the end point.
struct BezierConfig {
    Vec2 control1;
    Vec2 control2;
    Vec2 end;
};

// Points relative to the position at start.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierBy* clone() const override;
    BezierBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    BezierBy() = default;
    bool init(float duration, const BezierConfig& config);
    BezierConfig config_;  // relative to start_
    Vec2 start_, previous_;
};

// Absolute points; ends exactly on config.end.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    BezierTo() = default;
    bool init(float duration, const BezierConfig& config);
    BezierConfig absolute_;
};

}  // namespace eng
