/*
 * Reshapes the progress of a wrapped interval action: ActionEase takes its duration from the inner
 * action, forwards start and stop to it, and passes it ease(t) in place of t. The concrete eases
 * supply just the curve, the parameter checks and the copies. A reversed ease wraps the reversed
 * inner action in the mirrored curve 1 - f(1 - t), so that playback retraces the forward motion;
 * with EaseIn at rate 2, t = 0.25 gives 1 - 0.75^2 = 0.4375, which is EaseOut's value.
 */
#include "engine/actions/Ease.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Math.h"

namespace eng {

namespace {

// Zero, negative, NaN and infinite rates become 1, which makes the rate eases linear.
float validRate(float rate) { return (std::isfinite(rate) && rate > 0.f) ? rate : 1.f; }
// The period is a divisor in elasticOut, so zero or a non-finite value must not get through.
float validPeriod(float p) { return (std::isfinite(p) && p > 0.f) ? p : 0.3f; }

// Four parabolas with the same steepness, 7.5625 = 2.75^2, joined where each reaches 1. The second
// is centred on 1.5/2.75 with half-width 0.5/2.75, so at its edges it gives 0.25 + 0.75 = 1. The
// offsets 0.75, 0.9375 and 0.984375 are the low points of the later bounces; changing one without
// its centre breaks the joins.
float bounceOut(float t) {
    if (t < 1.f / 2.75f) return 7.5625f * t * t;
    if (t < 2.f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Scaled so that the curve meets 0 and 1 exactly (the plain 2^(10(t-1)) misses 0 by 2^-10).
float exponentialIn(float t) { return (std::pow(2.f, 10.f * t) - 1.f) / 1023.f; }

constexpr float kBackOvershoot = 1.70158f;

// A sine wave around 1 that decays by 2^(-10t). The shift by a quarter period makes the sine -1 at
// t = 0, so the curve starts at 0. At t = 1 it can still be off by up to 2^-10 (period 0.3 gives
// about 1.0005), which ActionEase::update hides by passing exact ends.
float elasticOut(float t, float period) {
    return std::pow(2.f, -10.f * t) * std::sin((t - period / 4.f) * (2.f * kPi) / period) + 1.f;
}

// The inner action may be reversed only when it has a reverse.
template <class E, class... Args>
ActionEase* easeOfReverse(const ActionInterval* inner, Args... args) {
    // E must be the mirror of the calling ease, built with the same parameters.
    ActionInterval* r = inner->reverse();
    return r ? E::create(r, args...) : nullptr;
}

}  // namespace

// On success inner_ is non-null, which the other methods rely on without checking.
bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        ENG_WARN("ease: null action");
        return false;
    }
    inner_ = action;
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

// Input at or beyond either end skips the curve. When eases are nested, an outer overshoot such as
// 1.1 therefore reaches the inner action of this ease as 1, and the power curves never see a
// negative base, which would give NaN for fractional rates.
void ActionEase::update(float t) {
    if (!target_) return;
    // Both ends are exact, whatever rounding the curve has.
    inner_->update(t <= 0.f ? 0.f : t >= 1.f ? 1.f : ease(t));
}

// The inner action needs its own stop, for instance so that a wrapped Blink restores visibility.
void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

// ---------------------------------------------------------------- rate eases

EaseIn* EaseIn::create(ActionInterval* action, float rate) { return createAutoreleased<EaseIn>(action, rate); }
bool EaseIn::init(ActionInterval* action, float rate) {
    rate_ = validRate(rate);
    return initWithAction(action);
}
// Slow start: at rate 2, half the time gives a quarter of the progress.
float EaseIn::ease(float t) const { return std::pow(t, rate_); }
EaseIn* EaseIn::clone() const { return create(inner_->clone(), rate_); }
ActionEase* EaseIn::reverse() const { return easeOfReverse<EaseOut>(inner_.get(), rate_); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) { return createAutoreleased<EaseOut>(action, rate); }
bool EaseOut::init(ActionInterval* action, float rate) {
    rate_ = validRate(rate);
    return initWithAction(action);
}
// Fast start: at rate 2, half the time gives 0.75.
float EaseOut::ease(float t) const { return 1.f - std::pow(1.f - t, rate_); }
EaseOut* EaseOut::clone() const { return create(inner_->clone(), rate_); }
ActionEase* EaseOut::reverse() const { return easeOfReverse<EaseIn>(inner_.get(), rate_); }

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return createAutoreleased<EaseInOut>(action, rate);
}
bool EaseInOut::init(ActionInterval* action, float rate) {
    rate_ = validRate(rate);
    return initWithAction(action);
}
float EaseInOut::ease(float t) const {
    if (t < 0.5f) return 0.5f * std::pow(2.f * t, rate_);
    return 1.f - 0.5f * std::pow(2.f * (1.f - t), rate_);
}
EaseInOut* EaseInOut::clone() const { return create(inner_->clone(), rate_); }
ActionEase* EaseInOut::reverse() const { return easeOfReverse<EaseInOut>(inner_.get(), rate_); }

// ---------------------------------------------------------------- simple eases

#define ENG_DEFINE_SIMPLE_EASE(Name, Mirror)                                                        \
    Name* Name::create(ActionInterval* action) { return createAutoreleased<Name>(action); }        \
    Name* Name::clone() const { return create(inner_->clone()); }                                  \
    ActionEase* Name::reverse() const { return easeOfReverse<Mirror>(inner_.get()); }

// The second name is the class reverse() builds, so In and Out must name each other; the InOut
// curves are symmetric and name themselves.
ENG_DEFINE_SIMPLE_EASE(EaseSineIn, EaseSineOut)
ENG_DEFINE_SIMPLE_EASE(EaseSineOut, EaseSineIn)
ENG_DEFINE_SIMPLE_EASE(EaseSineInOut, EaseSineInOut)
ENG_DEFINE_SIMPLE_EASE(EaseExponentialIn, EaseExponentialOut)
ENG_DEFINE_SIMPLE_EASE(EaseExponentialOut, EaseExponentialIn)
ENG_DEFINE_SIMPLE_EASE(EaseExponentialInOut, EaseExponentialInOut)
ENG_DEFINE_SIMPLE_EASE(EaseBackIn, EaseBackOut)
ENG_DEFINE_SIMPLE_EASE(EaseBackOut, EaseBackIn)
ENG_DEFINE_SIMPLE_EASE(EaseBounceIn, EaseBounceOut)
ENG_DEFINE_SIMPLE_EASE(EaseBounceOut, EaseBounceIn)

#undef ENG_DEFINE_SIMPLE_EASE

float EaseSineIn::ease(float t) const { return 1.f - std::cos(t * kPi / 2.f); }
float EaseSineOut::ease(float t) const { return std::sin(t * kPi / 2.f); }
float EaseSineInOut::ease(float t) const { return -0.5f * (std::cos(kPi * t) - 1.f); }

float EaseExponentialIn::ease(float t) const { return exponentialIn(t); }
// Mirror of the In curve: at t = 0.5 it has reached 1 - 31/1023, about 0.97.
float EaseExponentialOut::ease(float t) const { return 1.f - exponentialIn(1.f - t); }
float EaseExponentialInOut::ease(float t) const {
    if (t < 0.5f) return 0.5f * exponentialIn(2.f * t);
    return 1.f - 0.5f * exponentialIn(2.f * (1.f - t));
}

float EaseBackIn::ease(float t) const { return t * t * ((kBackOvershoot + 1.f) * t - kBackOvershoot); }
float EaseBackOut::ease(float t) const {
    float u = t - 1.f;
    return u * u * ((kBackOvershoot + 1.f) * u + kBackOvershoot) + 1.f;
}

float EaseBounceOut::ease(float t) const { return bounceOut(t); }
float EaseBounceIn::ease(float t) const { return 1.f - bounceOut(1.f - t); }

// ---------------------------------------------------------------- elastic

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return createAutoreleased<EaseElasticOut>(action, period);
}
bool EaseElasticOut::init(ActionInterval* action, float period) {
    period_ = validPeriod(period);
    return initWithAction(action);
}
float EaseElasticOut::ease(float t) const { return elasticOut(t, period_); }
EaseElasticOut* EaseElasticOut::clone() const { return create(inner_->clone(), period_); }
ActionEase* EaseElasticOut::reverse() const { return easeOfReverse<EaseElasticIn>(inner_.get(), period_); }

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return createAutoreleased<EaseElasticIn>(action, period);
}
bool EaseElasticIn::init(ActionInterval* action, float period) {
    period_ = validPeriod(period);
    return initWithAction(action);
}
float EaseElasticIn::ease(float t) const { return 1.f - elasticOut(1.f - t, period_); }
EaseElasticIn* EaseElasticIn::clone() const { return create(inner_->clone(), period_); }
ActionEase* EaseElasticIn::reverse() const { return easeOfReverse<EaseElasticOut>(inner_.get(), period_); }

}  // namespace eng
