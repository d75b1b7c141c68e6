// Actions built from other actions: sequences, parallel groups, repetition, speed change
// and running on another target.
//
// Composites drive their members through startWithTarget / update / stop. If a member's
// effect stops the composite itself (the target was cleaned up, e.g. by RemoveSelf), the
// composite notices (its target is gone) and touches nothing further.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/actions/ActionBase.h"
#include "engine/base/Ref.h"

namespace eng {

// Runs its members one after the other. Zero-duration members (instants) run at the moment
// the sequence reaches them; one frame that spans several members starts, finishes and stops
// each of them in order, so every member's effect happens exactly once.
class Sequence : public ActionInterval {
public:
    // Null members are skipped.
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Sequence* clone() const override;
    // The reversed members in reverse order; null when a member has no reverse.
    Sequence* reverse() const override;
    size_t size() const { return actions_.size(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Sequence() = default;
    bool init(const std::vector<FiniteTimeAction*>& actions);

    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> ends_;  // cumulative end time of each member
    size_t current_ = 0;        // first member not yet finished
    bool currentStarted_ = false;
};

// Runs its members together; lasts as long as the longest. Each member is stopped as soon as
// it has finished.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Spawn() = default;
    bool init(const std::vector<FiniteTimeAction*>& actions);

    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<bool> running_;
};

// Runs an action `times` times in a row (instant actions too: a repeated callback is called
// `times` times). The inner action is restarted for each round, so "By" actions accumulate.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }
    unsigned getTimes() const { return times_; }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Repeat() = default;
    bool init(FiniteTimeAction* action, unsigned times);

    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 0;
    unsigned done_ = 0;
    bool innerRunning_ = false;
};

// Repeats an interval action until removed. Time left over when a round ends is carried
// into the next round. A zero-duration inner action runs once per frame.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const;
    ActionInterval* getInnerAction() const { return inner_.get(); }

    // Rounds one step may complete; beyond it the extra time is dropped.
    static constexpr int kMaxRoundsPerStep = 1000;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    RepeatForever() = default;
    bool init(ActionInterval* action);

    RefPtr<ActionInterval> inner_;
};

// Runs an action with its time scaled by `speed` (2: twice as fast; 0: frozen).
class Speed : public Action {
public:
    static Speed* create(Action* action, float speed);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    void stop() override;
    Speed* clone() const override;
    float getSpeed() const { return speed_; }
    // Negative or non-finite speeds become 0.
    void setSpeed(float speed);
    Action* getInnerAction() const { return inner_.get(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Speed() = default;
    bool init(Action* action, float speed);

    RefPtr<Action> inner_;
    float speed_ = 1.f;
};

// Runs an action on a given node instead of the target it is run on (e.g. a sequence on a
// button that flashes a label). The given node is retained while the action exists.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    TargetedAction* clone() const override;
    Node* getForcedTarget() const;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    TargetedAction() = default;
    bool init(Node* target, FiniteTimeAction* action);

    RefPtr<Ref> forced_;  // the node, held as a Ref so the header needs no Node definition
    Node* forcedNode_ = nullptr;
    RefPtr<FiniteTimeAction> inner_;
    bool innerRunning_ = false;
};

}  // namespace eng
