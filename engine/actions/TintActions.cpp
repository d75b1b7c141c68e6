/*
 * Changes a node's colour channel by channel, computing each step from the colour stored in
 * startWithTarget. Because steps never build on the last written colour, rounding and clamping do
 * not add up over frames.
 */
#include "engine/actions/TintActions.h"

#include "engine/actions/Lerp.h"
#include "engine/core/Node.h"

namespace eng {

TintTo* TintTo::create(float duration, const Color3B& color) { return createAutoreleased<TintTo>(duration, color); }

bool TintTo::init(float duration, const Color3B& color) {
    end_ = color;
    return initWithDuration(duration);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(Color3B(lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t),
                              lerpByte(start_.b, end_.b, t)));
}

TintTo* TintTo::clone() const { return create(duration_, end_); }

TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db) {
    return createAutoreleased<TintBy>(duration, dr, dg, db);
}

bool TintBy::init(float duration, int16_t dr, int16_t dg, int16_t db) {
    dr_ = dr;
    dg_ = dg;
    db_ = db;
    return initWithDuration(duration);
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintBy::update(float t) {
    if (!target_) return;
    // Clamping applies to the result, not to the step: 250 with a delta of 40 would be 270
    // half-way and is written as 255.
    target_->setColor(Color3B(addByte(start_.r, dr_, t), addByte(start_.g, dg_, t), addByte(start_.b, db_, t)));
}

TintBy* TintBy::clone() const { return create(duration_, dr_, dg_, db_); }

TintBy* TintBy::reverse() const {
    // Negating an int16_t gives an int, hence the casts. The pair returns to the old colour as
    // long as the forward action clamped no channel.
    return create(duration_, static_cast<int16_t>(-dr_), static_cast<int16_t>(-dg_), static_cast<int16_t>(-db_));
}

}  // namespace eng
