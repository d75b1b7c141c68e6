// A fixture definition with the shape it points to, as the map body builder hands it on.
//
// The definition owns its shape (fixture.shape points into it). A polyline is one definition
// per edge, linked through `next`, so that one body gets every edge of it. Move-only: the
// battle world keeps deferred definitions until it makes their bodies.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

struct FixtureDef {
    FixtureDef();
    FixtureDef(FixtureDef&& other) noexcept;
    FixtureDef& operator=(FixtureDef&& other) noexcept;
    FixtureDef(const FixtureDef&) = delete;
    FixtureDef& operator=(const FixtureDef&) = delete;

    // Takes the shape and points the definition at it.
    void setShape(std::unique_ptr<b2Shape> shape);
    // Sets the filter of this definition and of every one linked after it.
    void setFilter(uint16_t category, uint16_t mask, int16_t group);
    // Creates this definition's fixture and those linked after it on the body.
    void createFixtures(b2Body* body) const;

    std::unique_ptr<FixtureDef> next;
    b2FixtureDef fixture;
    int32_t callback = 0;

private:
    std::unique_ptr<b2Shape> shape_;
};
