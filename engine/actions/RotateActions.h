// Rotating a node: to an angle in degrees, or by an angle.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

// Rotates linearly from the current rotation to the given one (no shortest-way wrapping).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    RotateTo() = default;
    bool init(float duration, float degrees);
    float end_ = 0, start_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    RotateBy() = default;
    bool init(float duration, float degrees);
    float delta_ = 0, start_ = 0;
};

}  // namespace eng
