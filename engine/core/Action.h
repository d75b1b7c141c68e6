// Base of timed actions run on nodes by the action manager.
#pragma once

#include "engine/base/Ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // Called by the action manager when the action starts on `target`.
    virtual void startWithTarget(Node* target) { target_ = target; originalTarget_ = target; }
    // Called when the action ends or is removed; the target is forgotten.
    virtual void stop() { target_ = nullptr; }
    virtual bool isDone() const { return true; }
    // Advances by `dt` seconds (called once per frame).
    virtual void step(float dt) = 0;
    // Applies progress `t` in 0..1.
    virtual void update(float t) { (void)t; }
    // A fresh, not yet started copy (autoreleased).
    virtual Action* clone() const = 0;

    Node* getTarget() const { return target_; }
    void setTarget(Node* t) { target_ = t; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    // The reverse action, or null when there is none (autoreleased).
    virtual FiniteTimeAction* reverse() const { return nullptr; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0.f;
};

}  // namespace eng
