// Moving a node along a cubic Bezier curve: relative to its position at start (stackable)
// or through absolute points.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

// A cubic Bezier curve: from the start point through two control points to the end point.
struct BezierConfig {
    Vec2 control1;
    Vec2 control2;
    Vec2 end;
};

// Points relative to the position at start.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierBy* clone() const override;
    BezierBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    BezierBy() = default;
    bool init(float duration, const BezierConfig& config);
    BezierConfig config_;  // relative to start_
    Vec2 start_, previous_;
};

// Absolute points; ends exactly on config.end.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    BezierTo() = default;
    bool init(float duration, const BezierConfig& config);
    BezierConfig absolute_;
};

}  // namespace eng
