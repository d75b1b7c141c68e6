/*
 * Performs one-shot effects on a node or through a callback. The effect sits in update, which
 * ignores its progress argument, so calling update again repeats the effect. Node effects do
 * nothing without a target.
 */
#include "engine/actions/InstantActions.h"

#include "engine/base/Log.h"
#include "engine/core/Node.h"

namespace eng {

CallFunc* CallFunc::create(std::function<void()> fn) { return createAutoreleased<CallFunc>(std::move(fn)); }
bool CallFunc::init(std::function<void()> fn) {
    fn_ = std::move(fn);
    return true;
}
void CallFunc::update(float t) {
    (void)t;
    // Calling an empty std::function would throw, so an empty callback is a no-op.
    if (fn_) fn_();
}
// Copies the std::function, so state captured by value is duplicated while captured pointers still
// refer to the same objects.
CallFunc* CallFunc::clone() const { return create(fn_); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    return createAutoreleased<CallFuncN>(std::move(fn));
}
bool CallFuncN::init(std::function<void(Node*)> fn) {
    fn_ = std::move(fn);
    return true;
}
void CallFuncN::update(float t) {
    (void)t;
    // The callback receives target_ unchecked, unlike the node effects below.
    if (fn_) fn_(target_);
}
CallFuncN* CallFuncN::clone() const { return create(fn_); }

Show* Show::create() { return createAutoreleased<Show>(); }
void Show::update(float t) {
    (void)t;
    if (target_) target_->setVisible(true);
}
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return createAutoreleased<Hide>(); }
void Hide::update(float t) {
    (void)t;
    if (target_) target_->setVisible(false);
}
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return createAutoreleased<ToggleVisibility>(); }
void ToggleVisibility::update(float t) {
    (void)t;
    // Reads visibility when it runs, so two toggles in a row restore the original state.
    if (target_) target_->setVisible(!target_->isVisible());
}

RemoveSelf* RemoveSelf::create() { return createAutoreleased<RemoveSelf>(); }
void RemoveSelf::update(float t) {
    (void)t;
    Node* node = target_;
    if (!node) return;
    // The cleanup stops this action (and the ones containing it): nothing may touch the
    // node or rely on target_ after this call.
    node->removeFromParentAndCleanup(true);
}

Place* Place::create(const Vec2& pos) { return createAutoreleased<Place>(pos); }
void Place::update(float t) {
    (void)t;
    if (target_) target_->setPosition(pos_);
}

}  // namespace eng
