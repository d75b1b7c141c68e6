/*
 * Records the first fixture Box2D reports along a segment and returns the filled callback by
 * value.
 */
#include "battle/world/RayCastAnyCallback.h"

#include <cmath>

float RayCastAnyCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                                        float fraction) {
    m_hit = true;
    m_fixture = fixture;
    m_point = point;
    m_normal = normal;
    m_fraction = fraction;
    // Zero tells Box2D to end the cast, so a later fixture cannot overwrite this hit.
    return 0.f;
}

RayCastAnyCallback rayCastAny(const b2World* world, const b2Vec2& p1, const b2Vec2& p2) {
    RayCastAnyCallback callback;
    if (!world || !p1.IsValid() || !p2.IsValid()) return callback;
    if ((p2 - p1).LengthSquared() <= 0.f) return callback;
    world->RayCast(&callback, p1, p2);
    return callback;
}
