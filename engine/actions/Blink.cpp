/*
 * Sets a node's visibility from the fractional part of progress times the blink count, and puts
 * back the visibility found at start when the action finishes or is stopped. With a count of 0 the
 * updates change nothing.
 */
#include "engine/actions/Blink.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace eng {

Blink* Blink::create(float duration, int times) { return createAutoreleased<Blink>(duration, times); }

bool Blink::init(float duration, int times) {
    times_ = std::max(0, times);
    return initWithDuration(duration);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    if (!target_ || times_ == 0) return;
    if (t >= 1.f) {
        target_->setVisible(originalVisible_);
        return;
    }
    // With 2 blinks, progress 0.3 gives 0.6, so shown; progress 0.6 gives 1.2, so hidden.
    float phase = t * static_cast<float>(times_);
    float frac = phase - std::floor(phase);
    target_->setVisible(frac >= 0.5f);
}

void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

Blink* Blink::clone() const { return create(duration_, times_); }

}  // namespace eng
