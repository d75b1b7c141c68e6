// Placing physics bodies from the game's pixel positions (32 pixels to the metre).
#pragma once

#include <box2d/box2d.h>

#include "engine/base/Math.h"

constexpr float kPixelsPerMetre = 32.f;

// What body placement needs of a battle unit: where it stands, in pixels, and its own
// physics body (null when it has none).
class PhysicsPlacedUnit {
public:
    virtual ~PhysicsPlacedUnit() = default;
    virtual eng::Vec2 physicsPixelPosition() const = 0;
    virtual b2Body* physicsOwnBody() const = 0;
};

// Moves `body` to the unit's pixel position / 32, keeping the angle of the unit's own
// body (of `body` itself when the unit has none). Nothing for a null body or unit.
void b2BodySetTransform(b2Body* body, const PhysicsPlacedUnit* unit);
// The same from a pixel position and the body whose angle is kept (null: body's own).
// A non-finite position, or a world in the middle of its step, leaves the body where it is
// (logged).
void b2BodySetTransform(b2Body* body, const eng::Vec2& pixelPosition, const b2Body* angleOf);
