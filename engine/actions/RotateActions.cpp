/*
 * Turns a node by writing an angle computed from the rotation stored in startWithTarget. Both
 * actions set the whole angle at each step, so a rotation made by others meanwhile is overwritten,
 * unlike a move under MoveBy. Infinite or NaN angles become 0 in init.
 */
#include "engine/actions/RotateActions.h"

#include "engine/actions/Lerp.h"
#include "engine/core/Node.h"

namespace eng {

RotateTo* RotateTo::create(float duration, float degrees) { return createAutoreleased<RotateTo>(duration, degrees); }

bool RotateTo::init(float duration, float degrees) {
    end_ = finiteOr(degrees, 0.f);
    return initWithDuration(duration);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateTo::update(float t) {
    // Plain numbers are interpolated: from 350 to 10 the node passes 180 half-way, turning back
    // 340 degrees.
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

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }

RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }

}  // namespace eng
