/*
 * Turns frame times into progress for interval actions, and gives instant ones a full-progress
 * update on each step. An interval action gets its duration once, is reset by each startWithTarget
 * and is then fed by step, which calls the subclass's update.
 */
#include "engine/actions/ActionBase.h"

#include <algorithm>
#include <cmath>

namespace eng {

bool ActionInterval::initWithDuration(float duration) {
    duration_ = (std::isfinite(duration) && duration > 0.f) ? duration : 0.f;
    elapsed_ = 0;
    firstTick_ = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    // Keeps this action alive even if the step removes it (e.g. the target is cleaned up).
    RefPtr<ActionInterval> keep(this);
    if (!std::isfinite(dt) || dt < 0.f) dt = 0.f;
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = dt;
    } else {
        elapsed_ += dt;
    }
    // A zero duration never enters the branch below, so it gives progress 1 at once and is never
    // divided by.
    float t = 1.f;
    if (elapsed_ + kActionTimeEpsilon < duration_) t = std::clamp(static_cast<float>(elapsed_ / duration_), 0.f, 1.f);
    update(t);
}

bool ActionInterval::isDone() const { return elapsed_ + kActionTimeEpsilon >= duration_; }

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    RefPtr<ActionInstant> keep(this);
    done_ = true;
    update(1.f);
}

}  // namespace eng
