// A ray cast that stops at the first fixture the physics world reports (not necessarily
// the nearest): the walk grid asks whether a cell side crosses anything, and the path check
// whether a straight leg crosses a map body.
#pragma once

#include <box2d/box2d.h>

class RayCastAnyCallback : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    bool m_hit = false;
    b2Vec2 m_point{0, 0};
    b2Vec2 m_normal{0, 0};
    float m_fraction = -1.f;
    b2Fixture* m_fixture = nullptr;
};

// Casts from p1 to p2 (metres) with a fresh callback; a zero-length or non-finite segment
// is not cast (Box2D asserts on it) and reports no hit.
RayCastAnyCallback rayCastAny(const b2World* world, const b2Vec2& p1, const b2Vec2& p2);
