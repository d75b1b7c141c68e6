// Scaling a node: to given factors, or by factors applied to its scale at start.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    ScaleTo() = default;
    bool init(float duration, float sx, float sy);
    float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1;
};

// Multiplies the scale at start by the factors.
class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleBy* clone() const override;
    // Null when a factor is 0 (no way back).
    ScaleBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    ScaleBy() = default;
    bool init(float duration, float sx, float sy);
    float byX_ = 1, byY_ = 1, startX_ = 1, startY_ = 1;
};

}  // namespace eng
