// Bases of the concrete actions: interval actions (progress over a duration) and instant
// actions (one effect on their first step).
//
// Every action is driven through update(t) with t the progress in 0..1: the action manager
// calls step(dt), which turns time into progress; composite actions (sequence, spawn,
// repeat, eases) call their members' update() directly. A member is always started
// (startWithTarget) before its first update and stopped after its last one.
#pragma once

#include "engine/base/Ref.h"
#include "engine/core/Action.h"

// Lets createAutoreleased() reach a protected default constructor.
#define ENG_ACTION_FACTORY_ACCESS                                  \
    template <class EngT_, class... EngArgs_>                      \
    friend EngT_* ::eng::createAutoreleased(EngArgs_&&... args)

namespace eng {

// Times within this many seconds of a boundary count as having reached it, so that float
// frame times (30 x 1/60 s) end a 0.5 s action on frame 30 and not on frame 31.
constexpr double kActionTimeEpsilon = 1e-6;

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    // The first step applies its whole dt; elapsed time is kept in double precision.
    void step(float dt) override;
    bool isDone() const override;
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

    double getElapsed() const { return elapsed_; }

protected:
    ActionInterval() = default;
    // Negative or non-finite durations become 0.
    bool initWithDuration(float duration);

    double elapsed_ = 0;
    bool firstTick_ = true;
};

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }

protected:
    ActionInstant() = default;
    bool done_ = false;
};

}  // namespace eng
