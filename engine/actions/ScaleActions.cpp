/*
 * Scales a node on each axis separately, from the scale stored in startWithTarget to an end value.
 * For ScaleTo that end is given; for ScaleBy it is the start times the factor. A factor that is
 * infinite or NaN becomes 1 in init, which for ScaleBy means no change.
 */
#include "engine/actions/ScaleActions.h"

#include "engine/actions/Lerp.h"
#include "engine/core/Node.h"

namespace eng {

ScaleTo* ScaleTo::create(float duration, float scale) { return createAutoreleased<ScaleTo>(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return createAutoreleased<ScaleTo>(duration, sx, sy); }

bool ScaleTo::init(float duration, float sx, float sy) {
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

void ScaleBy::update(float t) {
    // The scale grows linearly towards the product: start 2 with factor 3 gives 4 half-way and 6
    // at the end.
    if (target_) target_->setScale(lerp(startX_, startX_ * byX_, t), lerp(startY_, startY_ * byY_, t));
}

ScaleBy* ScaleBy::clone() const { return create(duration_, byX_, byY_); }

ScaleBy* ScaleBy::reverse() const {
    // Undoing a scale divides by the factor, so 2 and 4 come back as 0.5 and 0.25, and 0 has no
    // inverse.
    if (byX_ == 0.f || byY_ == 0.f) return nullptr;
    return create(duration_, 1.f / byX_, 1.f / byY_);
}

}  // namespace eng
