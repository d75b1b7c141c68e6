// Actions with an immediate effect: callbacks, visibility, placement, self-removal.
#pragma once

#include <functional>

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    void update(float t) override;
    CallFunc* clone() const override;
    // Calling back again is the natural reverse of a callback in a reversed sequence.
    CallFunc* reverse() const override { return clone(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    CallFunc() = default;
    bool init(std::function<void()> fn);
    std::function<void()> fn_;
};

// Called with the action's target.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    void update(float t) override;
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override { return clone(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    CallFuncN() = default;
    bool init(std::function<void(Node*)> fn);
    std::function<void(Node*)> fn_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    Show* clone() const override { return create(); }
    ActionInstant* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Show() = default;
    bool init() { return true; }
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    Hide* clone() const override { return create(); }
    ActionInstant* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Hide() = default;
    bool init() { return true; }
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* clone() const override { return create(); }
    ToggleVisibility* reverse() const override { return create(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    ToggleVisibility() = default;
    bool init() { return true; }
};

// Removes the target from its parent with cleanup (which stops the target's actions,
// including the one running this). The node itself lives until the end of the frame.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    void update(float t) override;
    RemoveSelf* clone() const override { return create(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    RemoveSelf() = default;
    bool init() { return true; }
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& pos);
    void update(float t) override;
    Place* clone() const override { return create(pos_); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Place() = default;
    bool init(const Vec2& pos) { pos_ = pos; return true; }
    Vec2 pos_;
};

}  // namespace eng
