// Physics helpers: placing a unit's body.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/store/GameFileDataInfo.h"
#include "data/tests/DataTestSupport.h"
#include "data/util/GameUtils.h"
#include "data/util/NodeUtils.h"
#include "data/util/PhysicsUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/tmx/TmxMapNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"

using eng::Vec2;

namespace {
// A unit whose position and body the test sets by hand. The body is borrowed from the world, and
// null stands for a unit without one.
struct TestUnit : PhysicsPlacedUnit {
    Vec2 pos;
    b2Body* own = nullptr;
    Vec2 physicsPixelPosition() const override { return pos; }
    b2Body* physicsOwnBody() const override { return own; }
};

b2Body* addBody(b2World& world, b2Vec2 at, float angle, b2BodyType type = b2_dynamicBody) {
    b2BodyDef def;
    def.type = type;
    def.position = at;
    def.angle = angle;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox takes half sizes, so this is a box 1 by 1 in world units around the body's
    // position.
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.f);
    return body;
}

// Tries to move a body while the world is inside its step.
struct MovingListener : b2ContactListener {
    b2Body* target = nullptr;
    bool called = false;
    void BeginContact(b2Contact*) override {
        called = true;
        // 3200 pixels would be 100 world units away, so a move that got through could not be
        // missed.
        b2BodySetTransform(target, Vec2{3200, 3200}, nullptr);
    }
};
}  // namespace

TEST(PhysicsUtilsTest, BodyGoesToThePixelPositionWithTheUnitsAngle) {
    // Without gravity the bodies change place just through the calls under test and the contact at
    // the end.
    b2World world(b2Vec2(0, 0));
    b2Body* unitBody = addBody(world, {0, 0}, 0.3f);
    b2Body* marker = addBody(world, {5, 5}, 1.2f, b2_kinematicBody);
    TestUnit unit;
    unit.pos = {64, -96};
    unit.own = unitBody;

    b2BodySetTransform(marker, &unit);
    // 32 pixels make one world unit: 64 / 32 = 2 and -96 / 32 = -3.
    EXPECT_FLOAT_EQ(marker->GetPosition().x, 2.f);
    EXPECT_FLOAT_EQ(marker->GetPosition().y, -3.f);
    EXPECT_FLOAT_EQ(marker->GetAngle(), 0.3f);

    // The unit's own body follows its unit; angle unchanged.
    unit.pos = {16, 48};
    b2BodySetTransform(unitBody, &unit);
    EXPECT_FLOAT_EQ(unitBody->GetPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(unitBody->GetPosition().y, 1.5f);
    EXPECT_FLOAT_EQ(unitBody->GetAngle(), 0.3f);

    // A unit without a body of its own: the body keeps its angle.
    TestUnit bodiless;
    bodiless.pos = {32, 32};
    // The first call turned the marker to 0.3; it is set back to 1.2 so that a kept angle differs
    // from the unit's.
    marker->SetTransform(marker->GetPosition(), 1.2f);
    b2BodySetTransform(marker, &bodiless);
    EXPECT_EQ(marker->GetPosition(), b2Vec2(1, 1));
    EXPECT_FLOAT_EQ(marker->GetAngle(), 1.2f);

    // Nothing for null pieces or a broken position.
    b2BodySetTransform(marker, nullptr);
    b2BodySetTransform(nullptr, &unit);
    // One broken coordinate is enough to reject the whole position, whether it is NaN in x or
    // infinity in y.
    bodiless.pos = {std::numeric_limits<float>::quiet_NaN(), 0};
    b2BodySetTransform(marker, &bodiless);
    bodiless.pos = {0, std::numeric_limits<float>::infinity()};
    b2BodySetTransform(marker, &bodiless);
    EXPECT_EQ(marker->GetPosition(), b2Vec2(1, 1));

    // During the world's step (a contact callback) the body stays put.
    b2Body* a = addBody(world, {20, 20}, 0);
    // The first box spans x 19.5 to 20.5 and this one 20 to 21, so they overlap and the first step
    // reports a contact.
    addBody(world, {20.5f, 20}, 0);
    MovingListener listener;
    listener.target = a;
    world.SetContactListener(&listener);
    world.Step(1.f / 60, 8, 3);
    // The world holds a plain pointer to the listener, which is destroyed before the world is.
    world.SetContactListener(nullptr);
    // Without the callback the distance checks below would prove nothing.
    ASSERT_TRUE(listener.called);
    // Pushing the overlapping boxes apart may shift the body slightly, hence a tolerance of 1
    // instead of an exact match.
    EXPECT_LT(std::fabs(a->GetPosition().x - 20.f), 1.f);
    EXPECT_LT(std::fabs(a->GetPosition().y - 20.f), 1.f);
}
