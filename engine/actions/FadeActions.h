// Fading a node: to an opacity, in to full opacity, out to none.
#pragma once

#include <cstdint>

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

// Interpolates from the opacity the target has at start, so a fade in on an already opaque node
// changes nothing.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    // The copy carries duration and end value; start_ is read again when the copy runs.
    FadeTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    FadeTo() = default;
    bool init(float duration, uint8_t opacity);
    // start_ is meaningful only after startWithTarget, which overwrites this default.
    uint8_t end_ = 255, start_ = 255;
};

// To full opacity.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    // Starts from the current opacity and goes to 0, whatever opacity the forward fade began at.
    FadeTo* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    FadeIn() = default;
    bool init(float duration) { return FadeTo::init(duration, 255); }
};

// To zero opacity.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    FadeOut() = default;
    bool init(float duration) { return FadeTo::init(duration, 0); }
};

}  // namespace eng
