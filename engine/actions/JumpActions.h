// Jumping a node: parabolic hops while it moves by a delta (stackable) or to a position.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

// Moves by `delta` while making `jumps` parabolic hops of `height`.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    JumpBy() = default;
    bool init(float duration, const Vec2& delta, float height, int jumps);
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};

// Jumps to an absolute position (the delta is taken at start); ends exactly on it.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    JumpTo() = default;
    bool init(float duration, const Vec2& position, float height, int jumps);
    Vec2 end_;
};

}  // namespace eng
