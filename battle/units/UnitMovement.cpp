// Straight movement of units: the step a frame of the leader's walks and of dashes, which
// stops at a map wall found by a ray cast, and the forced movements (knockback, pull, skill
// move), which test nine parallel rays across the unit's body. Both move the stored
// position, the node and the body together.
#include <algorithm>
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"

namespace {

constexpr float kMaxStep = 20.f;
constexpr int kAttrMoveSpeed = 27;
constexpr float kDegToRad = 3.14159265f / 180.f;

// Keeps the first fixture the physics world reports on the segment (not the nearest).
class FirstFixtureCallback : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float) override {
        hit = fixture;
        at = point;
        return 0.f;
    }
    b2Fixture* hit = nullptr;
    b2Vec2 at{0.f, 0.f};
};

// A map wall: a body without a unit (the map's collision bodies) or a static one.
bool isWall(b2Fixture* f) {
    b2Body* b = f->GetBody();
    return b->GetUserData().pointer == 0 || b->GetType() == b2_staticBody;
}

// Casts from p to q (pixels); a zero-length or non-finite segment is not cast.
FirstFixtureCallback castPixels(b2World* physics, eng::Vec2 p, eng::Vec2 q) {
    FirstFixtureCallback cb;
    if (!physics || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return cb;
    const b2Vec2 a{p.x / kPixelsPerMetre, p.y / kPixelsPerMetre}, b{q.x / kPixelsPerMetre, q.y / kPixelsPerMetre};
    if ((b - a).LengthSquared() <= 0.f || physics->IsLocked()) return cb;
    physics->RayCast(&cb, a, b);
    return cb;
}

bool aimBallOnBase(UnitWorld* world) {
    UnitAimMarkers* aim = world ? world->aimMarkers() : nullptr;
    return aim && aim->ball && aim->base && aim->ball->getPosition() == aim->base->getPosition();
}

// One forced movement along (angle, distance left); the distance is cut by the step taken.
void forcedMove(UnitWorld* world, B2DBodyNode* u, float angle, float& left) {
    const int st = u->ai() ? u->ai()->state : AI_STAT_IDLE;
    if ((u->body && u->body->GetType() == b2_staticBody) || st == AI_STAT_VANISH) {
        left = 0.f;
        return;
    }
    const eng::Vec2 p = u->getPosition();
    const float step = std::min(left, kMaxStep);
    const eng::Vec2 dir{std::cos(angle * kDegToRad), std::sin(angle * kDegToRad)};
    const int t = int(u->bodyScale * 0.5f);
    b2World* physics = world ? world->getPhysicsWorld() : nullptr;
    for (int ox = -t; ox <= t; ox += (t == 0 ? 1 : t)) {
        for (int oy = -t; oy <= t; oy += (t == 0 ? 1 : t)) {
            const eng::Vec2 o{float(ox), float(oy)};
            FirstFixtureCallback cb = castPixels(physics, p + o, p + dir * step + o);
            if (cb.hit && isWall(cb.hit)) {
                left = 0.f;
                return;
            }
        }
    }
    left = std::max(0.f, left - step);
    const bool ballFollows = u->leader && aimBallOnBase(world);
    GameAINode::placeUnitAt(world, u, p + dir * step);
    if (ballFollows) world->aimMarkers()->ball->setPosition(u->getPosition());
}

}  // namespace

void GameAINode::placeUnitAt(UnitWorld* world, B2DBodyNode* u, eng::Vec2 point) {
    u->spawnPoint = point;
    u->setPosition(point);
    if (u->body) b2BodySetTransform(u->body, u);
    if (world) u->setLocalZOrder(B2DBodyNode::zOrderForY(world->topEdge(), point.y));
}

float GameAINode::unitMoveSpeed(const B2DBodyNode* u) {
    const float buff = u->skillNode() ? u->skillNode()->buffValue(kAttrMoveSpeed) : 0.f;
    return u->combat.attr[kAttrMoveSpeed] + buff;
}

float GameAINode::straightWalkStep(float dt, UnitWorld* world, B2DBodyNode* u, eng::Vec2 goal, float speed) {
    const eng::Vec2 p = u->getPosition();
    const float d = distanceP1toP2(p, goal);
    float step = std::min({speed * dt * kPixelsPerMetre, d, kMaxStep});
    if (step < 0.f || !std::isfinite(step)) step = 0.f;
    if (!(goal == p)) {
        FirstFixtureCallback cb = castPixels(world ? world->getPhysicsWorld() : nullptr, p, goal);
        if (cb.hit && isWall(cb.hit)) {
            const eng::Vec2 at{cb.at.x * kPixelsPerMetre, cb.at.y * kPixelsPerMetre};
            if (distanceP1toP2(at, p) <= u->bodyScale * 0.5f + 5.f) step = 0.f;
        }
        float a = u->facing;
        if (getAngleTwoPoint(goal, p, &a)) u->facing = a;
    }
    const float r = u->facing * kDegToRad;
    placeUnitAt(world, u, p + eng::Vec2{std::cos(r), std::sin(r)} * step);
    return d;
}

void GameAINode::knockbackMove(float, UnitWorld* world, B2DBodyNode* u) {
    if (u) forcedMove(world, u, u->skMoveAngle, u->knockbackDistance);
}

void GameAINode::pullMove(float, UnitWorld* world, B2DBodyNode* u) {
    if (u) forcedMove(world, u, u->pullValues[0], u->pullValues[1]);
}

void GameAINode::skAniMove(float, UnitWorld* world, B2DBodyNode* u) {
    if (u) forcedMove(world, u, u->skMoveAngle, u->skMoveDistance);
}
