/*
 * Moves a node along a cubic Bezier curve by adding an offset, worked out from the progress, to
 * the start point. The relative action does the work; the absolute one keeps its points as given
 * and, at each start, subtracts the start position from them to fill the relative curve.
 */
#include "engine/actions/BezierActions.h"

#include "engine/core/Node.h"

namespace eng {

namespace {

Vec2 bezierAt(const BezierConfig& c, float t) {
    // Start point is the origin (relative curve).
    float u = 1.f - t;
    float b1 = 3.f * t * u * u, b2 = 3.f * t * t * u, b3 = t * t * t;
    return c.control1 * b1 + c.control2 * b2 + c.end * b3;
}

}  // namespace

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

void BezierBy::update(float t) {
    if (!target_) return;
    // Whatever else moved the node since the last update is added to the start point: a node
    // pushed 5 to the right has the rest of its curve shifted by 5.
    start_ += target_->getPosition() - previous_;
    Vec2 p = start_ + bezierAt(config_, t);
    target_->setPosition(p);
    previous_ = p;
}

BezierBy* BezierBy::clone() const { return create(duration_, config_); }

// On one axis, control points 10 and 20 with end 30 become -10 and -20 with end -30.
BezierBy* BezierBy::reverse() const {
    // The same curve walked from its end back to its start.
    return create(duration_, BezierConfig{config_.control2 - config_.end, config_.control1 - config_.end, -config_.end});
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return createAutoreleased<BezierTo>(duration, config);
}

bool BezierTo::init(float duration, const BezierConfig& config) {
    absolute_ = config;
    return BezierBy::init(duration, config);
}

void BezierTo::startWithTarget(Node* target) {
    // Must come first: it records start_, which the next line subtracts.
    BezierBy::startWithTarget(target);
    config_ = BezierConfig{absolute_.control1 - start_, absolute_.control2 - start_, absolute_.end - start_};
}

void BezierTo::update(float t) {
    if (t == 1.f && target_) {
        target_->setPosition(absolute_.end);
        previous_ = absolute_.end;
        return;
    }
    BezierBy::update(t);
}

BezierTo* BezierTo::clone() const { return create(duration_, absolute_); }

}  // namespace eng
