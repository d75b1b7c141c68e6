/*
 * Keeps Box2D fixture definitions together with the shapes they point to. b2FixtureDef holds only
 * a raw pointer, so setShape and both moves keep it in step with the owning shape_. setFilter and
 * createFixtures walk the chain from this definition onwards, not from its head.
 */
#include "battle/world/FixtureDef.h"

#include <utility>

FixtureDef::FixtureDef() {
    fixture.shape = nullptr;
    fixture.friction = 0.2f;
    fixture.restitution = 0.f;
    fixture.density = 0.f;
    fixture.isSensor = false;
    fixture.filter.categoryBits = 0x0001;
    fixture.filter.maskBits = 0xFFFF;
    fixture.filter.groupIndex = 0;
}

FixtureDef::FixtureDef(FixtureDef&& other) noexcept
    : next(std::move(other.next)), fixture(other.fixture), callback(other.callback), shape_(std::move(other.shape_)) {
    // The shape stays at its heap address, so the copied pointer remains valid; clearing the
    // source makes createFixtures skip it.
    other.fixture.shape = nullptr;
}

FixtureDef& FixtureDef::operator=(FixtureDef&& other) noexcept {
    // On a self-move the last assignment would clear the pointer to a shape still owned.
    if (this != &other) {
        next = std::move(other.next);
        fixture = other.fixture;
        callback = other.callback;
        shape_ = std::move(other.shape_);
        other.fixture.shape = nullptr;
    }
    return *this;
}

void FixtureDef::setShape(std::unique_ptr<b2Shape> shape) {
    shape_ = std::move(shape);
    fixture.shape = shape_.get();
}

void FixtureDef::setFilter(uint16_t category, uint16_t mask, int16_t group) {
    for (FixtureDef* d = this; d; d = d->next.get()) {
        d->fixture.filter.categoryBits = category;
        d->fixture.filter.maskBits = mask;
        d->fixture.filter.groupIndex = group;
    }
}

void FixtureDef::createFixtures(b2Body* body) const {
    if (!body) return;
    // Box2D clones the shape, so the definition stays usable for further bodies.
    for (const FixtureDef* d = this; d; d = d->next.get())
        if (d->fixture.shape) body->CreateFixture(&d->fixture);
}
