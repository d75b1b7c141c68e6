/*
 * Moves a node along a hopping path by adding a parabola to a straight move. startWithTarget has
 * to come before update, because it records the origin the steps build on. JumpTo runs the same
 * steps with a delta worked out at start.
 */
#include "engine/actions/JumpActions.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Lerp.h"
#include "engine/core/Node.h"

namespace eng {

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    return createAutoreleased<JumpBy>(duration, delta, height, jumps);
}

bool JumpBy::init(float duration, const Vec2& delta, float height, int jumps) {
    delta_ = delta;
    height_ = finiteOr(height, 0.f);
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
    float frac = t == 1.f ? 0.f : phase - std::floor(phase);
    // The factor 4 * frac * (1 - frac) is 0 at both ends of a hop and 1 in its middle: with 2
    // jumps and height 10, t = 0.25 gives frac 0.5 and a lift of 10.
    float y = height_ * 4.f * frac * (1.f - frac) + delta_.y * t;
    // If someone else shifted the node by 5 since the last step, the origin shifts by 5 too.
    start_ += target_->getPosition() - previous_;
    Vec2 p = start_ + Vec2{delta_.x * t, y};
    target_->setPosition(p);
    previous_ = p;
}

JumpBy* JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }

JumpBy* JumpBy::reverse() const { return create(duration_, -delta_, height_, jumps_); }

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return createAutoreleased<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::init(float duration, const Vec2& position, float height, int jumps) {
    end_ = position;
    return JumpBy::init(duration, Vec2{}, height, jumps);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    delta_ = end_ - start_;
}

void JumpTo::update(float t) {
    // Sets end_ itself, since start_ + delta_ may be rounded or carry outside moves.
    if (t == 1.f && target_) {
        target_->setPosition(end_);
        previous_ = end_;
        return;
    }
    JumpBy::update(t);
}

JumpTo* JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }

}  // namespace eng
