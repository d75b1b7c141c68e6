// Eases: wrap an interval action and reshape its progress curve. Every ease maps 0 to 0 and
// 1 to 1; the back and elastic eases pass values outside 0..1 on the way (overshoot).
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Ref.h"

namespace eng {

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    // The easing curve itself.
    virtual float ease(float t) const = 0;
    ActionEase* clone() const override = 0;

protected:
    bool initWithAction(ActionInterval* action);
    RefPtr<ActionInterval> inner_;
};

// t^rate / 1-(1-t)^rate / both halves (rate > 0; other values become 1).
class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseIn* clone() const override;
    ActionEase* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    EaseIn() = default;
    bool init(ActionInterval* action, float rate);
    float rate_ = 2.f;
};

class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseOut* clone() const override;
    ActionEase* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    EaseOut() = default;
    bool init(ActionInterval* action, float rate);
    float rate_ = 2.f;
};

class EaseInOut : public ActionEase {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseInOut* clone() const override;
    ActionEase* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    EaseInOut() = default;
    bool init(ActionInterval* action, float rate);
    float rate_ = 2.f;
};

// Eases without parameters. `Mirror` is the ease whose curve is the point reflection of this
// one (1 - f(1 - t)): the right ease for the reversed inner action.
#define ENG_DECLARE_SIMPLE_EASE(Name)                      \
    class Name : public ActionEase {                       \
    public:                                                \
        static Name* create(ActionInterval* action);       \
        float ease(float t) const override;                \
        Name* clone() const override;                      \
        ActionEase* reverse() const override;              \
                                                           \
    protected:                                             \
        ENG_ACTION_FACTORY_ACCESS;                         \
        Name() = default;                                  \
        bool init(ActionInterval* action) { return initWithAction(action); } \
    }

ENG_DECLARE_SIMPLE_EASE(EaseSineIn);
ENG_DECLARE_SIMPLE_EASE(EaseSineOut);
ENG_DECLARE_SIMPLE_EASE(EaseSineInOut);
ENG_DECLARE_SIMPLE_EASE(EaseExponentialIn);
ENG_DECLARE_SIMPLE_EASE(EaseExponentialOut);
ENG_DECLARE_SIMPLE_EASE(EaseExponentialInOut);
// Pulls back a little before moving (In) / overshoots a little before settling (Out).
ENG_DECLARE_SIMPLE_EASE(EaseBackIn);
ENG_DECLARE_SIMPLE_EASE(EaseBackOut);
// Bounces against the end (Out) or the start (In).
ENG_DECLARE_SIMPLE_EASE(EaseBounceIn);
ENG_DECLARE_SIMPLE_EASE(EaseBounceOut);

#undef ENG_DECLARE_SIMPLE_EASE

// A spring that overshoots the end and settles (Out), or winds up at the start (In).
// period: length of one oscillation as a fraction of the duration (default 0.3).
class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    EaseElasticOut() = default;
    bool init(ActionInterval* action, float period);
    float period_ = 0.3f;
};

class EaseElasticIn : public ActionEase {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    EaseElasticIn() = default;
    bool init(ActionInterval* action, float period);
    float period_ = 0.3f;
};

}  // namespace eng
