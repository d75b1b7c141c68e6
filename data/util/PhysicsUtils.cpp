/*
 * Turns a pixel position into a Box2D transform for a body. The overload for a unit only fetches
 * its position and own body; the other one does the checks, the division by 32 and the move.
 */
#include "data/util/PhysicsUtils.h"

#include <cmath>

#include "engine/base/Log.h"

void b2BodySetTransform(b2Body* body, const PhysicsPlacedUnit* unit) {
    if (!body || !unit) return;
    b2BodySetTransform(body, unit->physicsPixelPosition(), unit->physicsOwnBody());
}

void b2BodySetTransform(b2Body* body, const eng::Vec2& pixelPosition, const b2Body* angleOf) {
    if (!body) return;
    if (!std::isfinite(pixelPosition.x) || !std::isfinite(pixelPosition.y)) {
        ENG_WARN("physics: body not moved to a non-finite position");
        return;
    }
    // Box2D refuses (and asserts on) moving a body while the world steps, e.g. from a
    // contact callback.
    if (body->GetWorld()->IsLocked()) {
        ENG_WARN("physics: body not moved while the world steps");
        return;
    }
    // A pixel position of (64, 320) puts the body at (2, 10) metres.
    const float angle = (angleOf ? angleOf : body)->GetAngle();
    body->SetTransform(b2Vec2(pixelPosition.x / kPixelsPerMetre, pixelPosition.y / kPixelsPerMetre), angle);
}
