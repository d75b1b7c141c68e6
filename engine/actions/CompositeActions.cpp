/*
 * Builds larger actions out of others: in order, side by side, a set number of times, without end,
 * at another speed or on another node. Sequence, Spawn and Repeat turn their progress back into
 * seconds and give each member its own progress, starting it before its first update and stopping
 * it after its last. RepeatForever and Speed pass on frame times through step instead. A member's
 * effect can stop the composite that runs it, so target_ is checked again before work goes on
 * after a call into a member.
 */
#include "engine/actions/CompositeActions.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Node.h"

namespace eng {

namespace {

// Boundaries inside a composite are compared with a tolerance that grows with its length,
// because the progress handed to update() is a float.
double toleranceFor(double total) { return kActionTimeEpsilon * std::max(1.0, total); }

std::vector<FiniteTimeAction*> clonesOf(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    std::vector<FiniteTimeAction*> out;
    out.reserve(actions.size());
    // The clones are autoreleased, so plain pointers are enough until the new composite retains
    // them.
    for (const auto& a : actions) out.push_back(a->clone());
    return out;
}

}  // namespace

// ---------------------------------------------------------------- Sequence

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Sequence>(actions);
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    double total = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) {
            ENG_WARN("Sequence: null action skipped");
            continue;
        }
        actions_.emplace_back(a);
        total += a->getDuration();
        // Running totals: durations 1, 0.5 and 2 give ends 1, 1.5 and 3.5. A skipped null enters
        // neither list, so both keep the same indices.
        ends_.push_back(total);
    }
    return initWithDuration(static_cast<float>(total));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::update(float t) {
    if (!target_) return;
    const double total = ends_.empty() ? 0.0 : ends_.back();
    const bool finishing = t >= 1.f;
    const double time = finishing ? total : static_cast<double>(t) * total;
    const double tol = toleranceFor(total);
    // One update can cross several boundaries: with ends 1, 1.5 and 3.5, a jump to time 2 finishes
    // the first two members and gives the third progress 0.25. Each member passed still gets its
    // start, final update and stop.
    while (current_ < actions_.size() && target_) {
        FiniteTimeAction* a = actions_[current_].get();
        if (!currentStarted_) {
            // Set before the call, so that if the member's start stops this sequence, stop() finds
            // the flag on and stops the member too.
            currentStarted_ = true;
            a->startWithTarget(target_);
            if (!target_) return;
        }
        const double begin = current_ ? ends_[current_ - 1] : 0.0;
        const double end = ends_[current_];
        // While progress runs forward from 0, a member of zero length ends here, so the division
        // below has a divisor above zero.
        if (finishing || time + tol >= end) {
            a->update(1.f);
            if (!target_) return;  // the member's effect stopped this sequence
            // Cleared before the member's stop(), so that a stop of this sequence from inside it
            // does not stop the member twice.
            currentStarted_ = false;
            a->stop();
            if (!target_) return;
            ++current_;
            continue;
        }
        a->update(std::clamp(static_cast<float>((time - begin) / (end - begin)), 0.f, 1.f));
        return;
    }
}

// Only the member in progress needs stopping: earlier ones were stopped as they ended and later
// ones have not started.
void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) {
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

Sequence* Sequence::clone() const { return create(clonesOf(actions_)); }

// Each member is reversed and the order is turned round; a single member without a reverse makes
// the whole result null.
Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---------------------------------------------------------------- Spawn

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}
Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { return createAutoreleased<Spawn>(actions); }

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0.f;
    for (FiniteTimeAction* a : actions) {
        if (!a) {
            ENG_WARN("Spawn: null action skipped");
            continue;
        }
        actions_.emplace_back(a);
        longest = std::max(longest, a->getDuration());
    }
    running_.assign(actions_.size(), false);
    return initWithDuration(longest);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(running_.begin(), running_.end(), false);
    for (size_t i = 0; i < actions_.size(); ++i) {
        // Marked before starting, so that a member which stops this action as it starts is itself
        // stopped by stop(); members after it are then not started.
        running_[i] = true;
        actions_[i]->startWithTarget(target_);
        if (!target_) return;
    }
}

void Spawn::update(float t) {
    if (!target_) return;
    const double time = static_cast<double>(t) * duration_;
    const double tol = toleranceFor(duration_);
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!running_[i]) continue;
        FiniteTimeAction* a = actions_[i].get();
        const double d = a->getDuration();
        // Shorter members end early: in a spawn of 2 s, a 0.5 s member gets progress 0.8 at 0.4 s,
        // and its final update and stop on the first update that reaches 0.5 s.
        if (t >= 1.f || time + tol >= d) {
            a->update(1.f);
            if (!target_) return;
            running_[i] = false;
            a->stop();
            if (!target_) return;
        } else {
            // The longest members get t unchanged, so an ease's overshoot reaches them.
            a->update(d == duration_ ? t : static_cast<float>(time / d));
            if (!target_) return;
        }
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (running_[i]) {
            running_[i] = false;
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}

Spawn* Spawn::clone() const { return create(clonesOf(actions_)); }

// All members still start together in the reverse, so a shorter one is undone at the beginning,
// not at the end.
Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (const auto& a : actions_) {
        FiniteTimeAction* r = a->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---------------------------------------------------------------- Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return createAutoreleased<Repeat>(action, times);
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        ENG_WARN("Repeat: null action");
        return false;
    }
    inner_ = action;
    times_ = times;
    return initWithDuration(action->getDuration() * static_cast<float>(times));
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    innerRunning_ = false;
}

void Repeat::update(float t) {
    if (!target_) return;
    const double d = inner_->getDuration();
    // Worked out again in double, since duration_ holds the product as a float.
    const double total = d * times_;
    const bool finishing = t >= 1.f;
    const double time = static_cast<double>(t) * total;
    const double tol = toleranceFor(total);
    // Rounds of 0.5 s repeated 3 times end at 0.5, 1 and 1.5; an update at 1.2 closes the rounds
    // still open before it and gives the third progress 0.4. With a zero-length inner action, the
    // final update runs all the remaining rounds.
    while (done_ < times_ && target_) {
        if (!innerRunning_) {
            innerRunning_ = true;
            inner_->startWithTarget(target_);
            if (!target_) return;
        }
        const double roundEnd = d * (done_ + 1);
        if (finishing || time + tol >= roundEnd) {
            inner_->update(1.f);
            if (!target_) return;
            innerRunning_ = false;
            inner_->stop();
            if (!target_) return;
            ++done_;
            continue;
        }
        inner_->update(std::clamp(static_cast<float>((time - d * done_) / d), 0.f, 1.f));
        return;
    }
}

// Between rounds the inner action is already stopped, so the flag keeps it from being stopped
// again.
void Repeat::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = inner_->reverse();
    return r ? create(r, times_) : nullptr;
}

// ---------------------------------------------------------------- RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action) { return createAutoreleased<RepeatForever>(action); }

bool RepeatForever::init(ActionInterval* action) {
    if (!action) {
        ENG_WARN("RepeatForever: null action");
        return false;
    }
    inner_ = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    RefPtr<RepeatForever> keep(this);
    if (!target_) return;
    inner_->step(dt);
    if (!target_) return;
    int rounds = 0;
    while (inner_->isDone()) {
        // Time past the end of a round goes into the next, so rounds do not drift: a 0.5 s round
        // that reached 0.6 starts the next with 0.1. It must be read before the restart, which
        // sets the elapsed time to 0.
        const double left = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        if (!target_) return;
        inner_->startWithTarget(target_);
        if (!target_) return;
        // A zero-duration round runs once per frame; an absurdly short one cannot spin.
        if (inner_->getDuration() <= 0.f || ++rounds >= kMaxRoundsPerStep || left <= kActionTimeEpsilon) break;
        inner_->step(static_cast<float>(left));
        if (!target_) return;
    }
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = inner_->reverse();
    return r ? create(r) : nullptr;
}

// ---------------------------------------------------------------- Speed

Speed* Speed::create(Action* action, float speed) { return createAutoreleased<Speed>(action, speed); }

bool Speed::init(Action* action, float speed) {
    if (!action) {
        ENG_WARN("Speed: null action");
        return false;
    }
    inner_ = action;
    setSpeed(speed);
    return true;
}

// Zero, negative and non-finite speeds all become 0, and the inner action then gets steps of no
// time.
void Speed::setSpeed(float speed) { speed_ = (std::isfinite(speed) && speed > 0.f) ? speed : 0.f; }

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::step(float dt) {
    RefPtr<Speed> keep(this);
    if (target_) inner_->step(dt * speed_);
}

// The end follows the inner action's own clock: at speed 2, a 1 s interval is done after 0.5 s of
// frame time.
bool Speed::isDone() const { return inner_->isDone(); }

void Speed::stop() {
    inner_->stop();
    Action::stop();
}

Speed* Speed::clone() const { return create(inner_->clone(), speed_); }

// ---------------------------------------------------------------- TargetedAction

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    return createAutoreleased<TargetedAction>(target, action);
}

bool TargetedAction::init(Node* target, FiniteTimeAction* action) {
    if (!target || !action) {
        ENG_WARN("TargetedAction: null target or action");
        return false;
    }
    forced_ = static_cast<Ref*>(target);
    forcedNode_ = target;
    inner_ = action;
    return initWithDuration(action->getDuration());
}

Node* TargetedAction::getForcedTarget() const { return forcedNode_; }

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    innerRunning_ = true;
    // The inner action works on the forced node; the node this action runs on serves only to drive
    // it.
    inner_->startWithTarget(forcedNode_);
}

void TargetedAction::update(float t) {
    // The durations are equal, so progress passes through unchanged.
    if (target_ && innerRunning_) inner_->update(t);
}

void TargetedAction::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

TargetedAction* TargetedAction::clone() const { return create(forcedNode_, inner_->clone()); }

}  // namespace eng
