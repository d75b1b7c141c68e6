// Moving a node: by a delta (stackable: a move made meanwhile by someone else is kept) or to
// a position.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    MoveBy() = default;
    bool init(float duration, const Vec2& delta);
    Vec2 delta_, start_, previous_;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    MoveTo() = default;
    bool init(float duration, const Vec2& position);
    Vec2 end_, start_;
};

}  // namespace eng
