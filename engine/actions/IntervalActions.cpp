/*
 * Animates node properties over time: startWithTarget records the starting value, and update maps
 * progress t to a new value and writes it to the node. The "To" actions interpolate towards an
 * absolute end, while the "By" actions apply a change relative to the start. MoveBy, JumpBy and
 * BezierBy also absorb position changes made by others between updates, so several of them can run
 * on one node together. JumpTo and BezierTo reuse that machinery by converting their absolute goal
 * to an offset at start.
 */
#include "engine/actions/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace eng {

namespace {

// Exact end value at t == 1; eases may pass t outside 0..1 (overshoot), which extrapolates.
float lerp(float a, float b, float t) { return t == 1.f ? b : a + (b - a) * t; }

// Rounds to the nearest byte and clamps, because an easing overshoot can leave the byte range.
// From 0 to 255, t = 0.5 gives 127.5 and so 128; t = 1.2 gives 306, which becomes 255 where a bare
// cast would wrap to 50.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    if (t == 1.f) return b;
    float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Clamps the result and not the delta: base 200 with delta 100 gives 250 at t = 0.5 and 255 at t =
// 1.
uint8_t addByte(uint8_t base, int delta, float t) {
    long v = std::lround(static_cast<float>(base) + static_cast<float>(delta) * t);
    return static_cast<uint8_t>(std::clamp(v, 0L, 255L));
}

// Keeps NaN and infinity out of the node's transform; callers pass the neutral value of their
// property.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Cubic Bezier with the start point's term left out, as that point is zero. At t = 0.5 the weights
// are 0.375, 0.375 and 0.125.
Vec2 bezierAt(const BezierConfig& c, float t) {
    // Start point is the origin (relative curve).
    float u = 1.f - t;
    float b1 = 3.f * t * u * u, b2 = 3.f * t * t * u, b3 = t * t * t;
    return c.control1 * b1 + c.control2 * b2 + c.end * b3;
}

}  // namespace

// ---------------------------------------------------------------- MoveBy / MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return createAutoreleased<MoveBy>(duration, delta); }
bool MoveBy::init(float duration, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(duration);
}
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // previous_ must match the node's position here, or the first update would take the difference
    // for an outside move.
    start_ = previous_ = target->getPosition();
}
// Whatever moved the node since the last write shifts start_, so that movement is kept. With start
// 0 and delta 100, t = 0.25 writes 25; if another action then moves the node to 30, t = 0.5 shifts
// start_ to 5 and writes 55. The shift has to come before the new position is computed, and
// previous_ has to hold exactly what was written.
void MoveBy::update(float t) {
    if (!target_) return;
    start_ += target_->getPosition() - previous_;
    Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    previous_ = p;
}
MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createAutoreleased<MoveTo>(duration, position);
}
bool MoveTo::init(float duration, const Vec2& position) {
    end_ = position;
    return initWithDuration(duration);
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
// Works from the fixed start and end, so position changes made by others in between are
// overwritten.
void MoveTo::update(float t) {
    if (target_) target_->setPosition(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t));
}
MoveTo* MoveTo::clone() const { return create(duration_, end_); }

// ---------------------------------------------------------------- ScaleTo / ScaleBy

ScaleTo* ScaleTo::create(float duration, float scale) { return createAutoreleased<ScaleTo>(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return createAutoreleased<ScaleTo>(duration, sx, sy); }
bool ScaleTo::init(float duration, float sx, float sy) {
    // A non-finite scale becomes 1, the unscaled size.
    endX_ = finiteOr(sx, 1.f);
    endY_ = finiteOr(sy, 1.f);
    return initWithDuration(duration);
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}
ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }

ScaleBy* ScaleBy::create(float duration, float scale) { return createAutoreleased<ScaleBy>(duration, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float sx, float sy) { return createAutoreleased<ScaleBy>(duration, sx, sy); }
bool ScaleBy::init(float duration, float sx, float sy) {
    byX_ = finiteOr(sx, 1.f);
    byY_ = finiteOr(sy, 1.f);
    return initWithDuration(duration);
}
void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
// The factors multiply the starting scale and the path between is linear: from 2 with factor 3, t
// = 0.5 gives 4 and t = 1 gives 6.
void ScaleBy::update(float t) {
    if (target_) target_->setScale(lerp(startX_, startX_ * byX_, t), lerp(startY_, startY_ * byY_, t));
}
ScaleBy* ScaleBy::clone() const { return create(duration_, byX_, byY_); }
ScaleBy* ScaleBy::reverse() const {
    // Scaling by zero loses the original size, so no factor could bring it back.
    if (byX_ == 0.f || byY_ == 0.f) return nullptr;
    // The inverse factors undo the change: 2 scaled by 3 is 6, and 6 scaled by 1/3 is 2 again, up
    // to rounding.
    return create(duration_, 1.f / byX_, 1.f / byY_);
}

// ---------------------------------------------------------------- RotateTo / RotateBy

RotateTo* RotateTo::create(float duration, float degrees) { return createAutoreleased<RotateTo>(duration, degrees); }
bool RotateTo::init(float duration, float degrees) {
    end_ = finiteOr(degrees, 0.f);
    return initWithDuration(duration);
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
// Interpolates the plain degree values without looking for the shorter way round: from 350 to 10
// the node turns back through 340 degrees.
void RotateTo::update(float t) {
    if (target_) target_->setRotation(lerp(start_, end_, t));
}
RotateTo* RotateTo::clone() const { return create(duration_, end_); }

RotateBy* RotateBy::create(float duration, float degrees) { return createAutoreleased<RotateBy>(duration, degrees); }
bool RotateBy::init(float duration, float degrees) {
    delta_ = finiteOr(degrees, 0.f);
    return initWithDuration(duration);
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
// Computed from the recorded start, without the outside-change tracking MoveBy has; rotation set
// by others is overwritten on the next update.
void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}
RotateBy* RotateBy::clone() const { return create(duration_, delta_); }
RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }

// ---------------------------------------------------------------- fades and tints

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return createAutoreleased<FadeTo>(duration, opacity); }
bool FadeTo::init(float duration, uint8_t opacity) {
    end_ = opacity;
    return initWithDuration(duration);
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The fade begins at the current opacity, so an interrupted fade can be followed by another
    // without a jump.
    start_ = target->getOpacity();
}
void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(start_, end_, t));
}
FadeTo* FadeTo::clone() const { return create(duration_, end_); }

FadeIn* FadeIn::create(float duration) { return createAutoreleased<FadeIn>(duration); }
FadeIn* FadeIn::clone() const { return create(duration_); }
// The reverse goes to the opposite extreme, not back to the opacity recorded in start_.
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) { return createAutoreleased<FadeOut>(duration); }
FadeOut* FadeOut::clone() const { return create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float duration, const Color3B& color) { return createAutoreleased<TintTo>(duration, color); }
bool TintTo::init(float duration, const Color3B& color) {
    end_ = color;
    return initWithDuration(duration);
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}
// Each channel is interpolated on its own, and alpha plays no part.
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(Color3B(lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t),
                              lerpByte(start_.b, end_.b, t)));
}
TintTo* TintTo::clone() const { return create(duration_, end_); }

// The deltas are signed and wider than a byte, so a channel can be moved down as well as up,
// across its full range.
TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db) {
    return createAutoreleased<TintBy>(duration, dr, dg, db);
}
bool TintBy::init(float duration, int16_t dr, int16_t dg, int16_t db) {
    dr_ = dr;
    dg_ = dg;
    db_ = db;
    return initWithDuration(duration);
}
void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}
void TintBy::update(float t) {
    if (!target_) return;
    // Channels are clamped separately. One that hits 0 or 255 loses part of its delta, and the
    // reverse then does not return to the original colour: 200 + 100 stops at 255, and 255 - 100
    // is 155.
    target_->setColor(Color3B(addByte(start_.r, dr_, t), addByte(start_.g, dg_, t), addByte(start_.b, db_, t)));
}
TintBy* TintBy::clone() const { return create(duration_, dr_, dg_, db_); }
TintBy* TintBy::reverse() const {
    // Negation promotes int16_t to int, hence the casts.
    return create(duration_, static_cast<int16_t>(-dr_), static_cast<int16_t>(-dg_), static_cast<int16_t>(-db_));
}

// ---------------------------------------------------------------- Blink

Blink* Blink::create(float duration, int times) { return createAutoreleased<Blink>(duration, times); }
bool Blink::init(float duration, int times) {
    // A negative count becomes 0, with which update leaves visibility alone.
    times_ = std::max(0, times);
    return initWithDuration(duration);
}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both the last update and stop put this value back.
    originalVisible_ = target->isVisible();
}
// Each blink is hidden for its first half and visible for its second. With 2 blinks, t = 0.1 gives
// phase 0.2 and hides the node, while t = 0.25 gives phase 0.5 and shows it. At the end the node
// gets its original visibility, so one that started hidden ends hidden.
void Blink::update(float t) {
    if (!target_ || times_ == 0) return;
    if (t >= 1.f) {
        target_->setVisible(originalVisible_);
        return;
    }
    float phase = t * static_cast<float>(times_);
    float frac = phase - std::floor(phase);
    target_->setVisible(frac >= 0.5f);
}
void Blink::stop() {
    // Restores visibility when the action is cut short in a hidden half; done before the base
    // stop, while target_ is still set.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}
Blink* Blink::clone() const { return create(duration_, times_); }

DelayTime* DelayTime::create(float duration) { return createAutoreleased<DelayTime>(duration); }

// ---------------------------------------------------------------- jumps

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    return createAutoreleased<JumpBy>(duration, delta, height, jumps);
}
bool JumpBy::init(float duration, const Vec2& delta, float height, int jumps) {
    delta_ = delta;
    height_ = finiteOr(height, 0.f);
    // With 0 jumps the phase stays 0 and the motion is a straight line.
    jumps_ = std::max(0, jumps);
    return initWithDuration(duration);
}
void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}
void JumpBy::update(float t) {
    if (!target_) return;
    float phase = t * static_cast<float>(jumps_);
    // At t == 1 the arc is zero, so the move ends on start_ + delta_.
    float frac = t == 1.f ? 0.f : phase - std::floor(phase);
    float y = height_ * 4.f * frac * (1.f - frac) + delta_.y * t;
    start_ += target_->getPosition() - previous_;
    Vec2 p = start_ + Vec2{delta_.x * t, y};
    target_->setPosition(p);
    previous_ = p;
}
JumpBy* JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }
// The height keeps its sign, so the way back also arcs in the same direction.
JumpBy* JumpBy::reverse() const { return create(duration_, -delta_, height_, jumps_); }

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return createAutoreleased<JumpTo>(duration, position, height, jumps);
}
bool JumpTo::init(float duration, const Vec2& position, float height, int jumps) {
    end_ = position;
    // The zero delta is a placeholder until startWithTarget knows where the node is.
    return JumpBy::init(duration, Vec2{}, height, jumps);
}
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Needs start_, so it must follow JumpBy::startWithTarget. Recomputing it on each start lets a
    // repeated action head for the same end_ from wherever the node then stands.
    delta_ = end_ - start_;
}
// Outside moves shift the path while it runs, but the final update lands on end_ itself, with no
// rounding or shift left. previous_ is set too, so that a later update does not take this snap for
// an outside move.
void JumpTo::update(float t) {
    if (t == 1.f && target_) {
        target_->setPosition(end_);
        previous_ = end_;
        return;
    }
    JumpBy::update(t);
}
// Passes the absolute end_, since delta_ depends on where this instance was started.
JumpTo* JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }

// ---------------------------------------------------------------- Bezier curves

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return createAutoreleased<BezierBy>(duration, config);
}
bool BezierBy::init(float duration, const BezierConfig& config) {
    config_ = config;
    return initWithDuration(duration);
}
void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}
// The curve is relative to start_, which takes in outside moves as in MoveBy; at t = 0 the offset
// is zero and at t = 1 it is the configured end.
void BezierBy::update(float t) {
    if (!target_) return;
    start_ += target_->getPosition() - previous_;
    Vec2 p = start_ + bezierAt(config_, t);
    target_->setPosition(p);
    previous_ = p;
}
BezierBy* BezierBy::clone() const { return create(duration_, config_); }
// The points are re-based on the old end because the curve starts at its origin: x values 10, 20,
// 30 for control1, control2 and end become -10, -20, -30.
BezierBy* BezierBy::reverse() const {
    // The same curve walked from its end back to its start.
    return create(duration_, BezierConfig{config_.control2 - config_.end, config_.control1 - config_.end, -config_.end});
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return createAutoreleased<BezierTo>(duration, config);
}
bool BezierTo::init(float duration, const BezierConfig& config) {
    // absolute_ keeps the caller's points unchanged, because config_ is overwritten at each start.
    absolute_ = config;
    return BezierBy::init(duration, config);
}
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // Turns the absolute points into offsets from start_, which BezierBy::startWithTarget has just
    // set.
    config_ = BezierConfig{absolute_.control1 - start_, absolute_.control2 - start_, absolute_.end - start_};
}
// Ends exactly on the absolute end point even if outside moves shifted the curve on the way, as in
// JumpTo.
void BezierTo::update(float t) {
    if (t == 1.f && target_) {
        target_->setPosition(absolute_.end);
        previous_ = absolute_.end;
        return;
    }
    BezierBy::update(t);
}
// Must pass absolute_: after a start config_ holds offsets, which a copy would take for absolute
// points.
BezierTo* BezierTo::clone() const { return create(duration_, absolute_); }

}  // namespace eng
