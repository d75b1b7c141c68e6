// Map collision bodies built on a real Box2D world from TMX collision objects.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <string>

#include "battle/world/TiledObjectBodyCreator.h"
#include "engine/base/Ref.h"
#include "engine/tmx/TmxMapNode.h"

using eng::Vec2;

namespace {

// A 6 x 4 isometric map (not square) of 64 x 32 tiles whose collision group is `objects`.
std::string mapXml(const std::string& objects, const char* orientation = "isometric") {
    // Six columns by four rows, so code that mixes up the two lands on another tile or off the
    // map. The group name must match the one build() asks the creator for.
    return std::string("<map orientation=\"") + orientation +
           "\" width=\"6\" height=\"4\" tilewidth=\"64\" tileheight=\"32\">"
           "<objectgroup name=\"collision_line\">" +
           objects + "</objectgroup></map>";
}

// Isometric TMX objects measure both axes in tile heights, so a tile is 32 by 32 object units
// although it is drawn 64 by 32. Column 4, row 1 becomes x 128, y 32.
std::string rect(int id, int col, int row, const std::string& props = "") {
    return "<object id=\"" + std::to_string(id) + "\" type=\"Rect\" x=\"" + std::to_string(col * 32) + "\" y=\"" +
           std::to_string(row * 32) + "\" width=\"32\" height=\"32\"><properties>" + props + "</properties></object>";
}

std::string prop(const char* name, const char* value) {
    return std::string("<property name=\"") + name + "\" value=\"" + value + "\"/>";
}

class BodyCreatorTest : public ::testing::Test {
protected:
    // Stays void because ASSERT_TRUE can only return from a void function. Call it once per test
    // and before tileCentre(), which reads map_.
    void build(const std::string& objects, Vec2 offset = Vec2(), const char* orientation = "isometric") {
        map_ = eng::TmxMapNode::createWithXml(mapXml(objects, orientation), "");
        ASSERT_TRUE(map_);
        // This reference keeps the map alive for the whole test, whatever the autorelease pool
        // does; TearDown() gives it back.
        map_->retain();
        TiledObjectBodyCreator creator;
        creator.initMap(map_, &world_);
        creator.createMapObjectBody(handOver_, "collision_line", offset);
    }
    void TearDown() override {
        if (map_) map_->release();
        eng::AutoreleasePool::instance().drain();
    }
    // Whether any map body contains the pixel point.
    bool blocked(Vec2 pixels) const {
        // Box2D works in metres at 32 pixels each, so the point is scaled first. A Box2D edge
        // shape contains no point, so polylines need a ray cast instead of this check.
        for (const b2Body* b = world_.GetBodyList(); b; b = b->GetNext())
            for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
                if (f->TestPoint(b2Vec2(pixels.x / 32, pixels.y / 32))) return true;
        return false;
    }
    Vec2 tileCentre(int col, int row) const { return eng::tmxTileCenter(map_->getMapInfo(), col, row); }

    b2World world_{b2Vec2(0, 0)};
    MapBodyHandOver handOver_;
    eng::TmxMapNode* map_ = nullptr;
};

}  // namespace

// Rows end at 3, so column 4 is valid only on the longer axis and swapped dimensions would lose or
// misplace the first rectangle. The free neighbours show that a body does not spill over its tile.
TEST_F(BodyCreatorTest, RectangleCoversItsTileOnANonSquareMap) {
    build(rect(1, 4, 1) + rect(2, 0, 3));
    ASSERT_EQ(world_.GetBodyCount(), 2);
    EXPECT_TRUE(blocked(tileCentre(4, 1)));
    EXPECT_TRUE(blocked(tileCentre(0, 3)));
    EXPECT_FALSE(blocked(tileCentre(3, 1)));
    EXPECT_FALSE(blocked(tileCentre(4, 2)));
    for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
        EXPECT_EQ(b->GetType(), b2_staticBody);
        // A map body carries no object, so code that reads the user data of a touched body has to
        // expect zero here.
        EXPECT_EQ(b->GetUserData().pointer, 0u);
        const b2Fixture* f = b->GetFixtureList();
        ASSERT_TRUE(f);
        // The filter (1, 3, 1) is the one MapBodyFilter below tries against a unit.
        EXPECT_EQ(f->GetFilterData().categoryBits, 1);
        EXPECT_EQ(f->GetFilterData().maskBits, 3);
        EXPECT_EQ(f->GetFilterData().groupIndex, 1);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
        EXPECT_EQ(f->GetShape()->GetType(), b2Shape::e_polygon);
    }
}

// The shift is five tile widths along x and two tile heights along negative y, well beyond the
// tile's own diamond. The old centre must therefore be free and the shifted one covered.
TEST_F(BodyCreatorTest, OffsetMovesTheBodies) {
    build(rect(1, 2, 2), Vec2(320, -64));
    EXPECT_FALSE(blocked(tileCentre(2, 2)));
    EXPECT_TRUE(blocked(tileCentre(2, 2) + Vec2(320, -64)));
}

TEST_F(BodyCreatorTest, AstarFalseIsDeferredAndCharIdHandsTheBodyOver) {
    build(rect(1, 0, 0, prop("astar", "false") + prop("char_id", "gate_a")) +  // deferred
          rect(2, 1, 0, prop("astar", "False") + prop("char_id", "gate_b")) +  // not "false": at once
          rect(3, 2, 0, prop("astar", "false")) +                             // never built
          rect(4, 3, 0, prop("astar", "1")));
    // Rectangles 2 and 4 are built at once. Of these only 2 has a char_id and is handed over; 4
    // stays a plain wall. The comparison with "false" is case-sensitive.
    EXPECT_EQ(world_.GetBodyCount(), 2);
    EXPECT_FALSE(blocked(tileCentre(0, 0)));
    EXPECT_TRUE(blocked(tileCentre(1, 0)));
    EXPECT_FALSE(blocked(tileCentre(2, 0)));
    ASSERT_EQ(handOver_.objectBodies.size(), 1u);
    EXPECT_EQ(handOver_.objectBodies.front().name, "gate_b");
    ASSERT_EQ(handOver_.noPathBodies.size(), 1u);
    const PendingNoPathBody& pending = handOver_.noPathBodies.front();
    EXPECT_EQ(pending.name, "gate_a");
    // Made later, at the kept position, the deferred fixture covers the tile.
    b2BodyDef def;
    // The kept position goes into the definition unscaled, so it is already in metres.
    def.position.Set(pending.x, pending.y);
    b2Body* body = world_.CreateBody(&def);
    pending.fixture.createFixtures(body);
    EXPECT_TRUE(blocked(tileCentre(0, 0)));
    EXPECT_EQ(body->GetFixtureList()->GetFilterData().groupIndex, 1);
}

// Eight is Box2D's default vertex limit. The ninth point, -5,5, lies outside the edge from -10,20
// to 0,0, so that outline is convex too and is refused for its count alone. The collinear,
// zero-width and bare point objects give no body either.
TEST_F(BodyCreatorTest, PolygonsUpToEightPointsAndNoCircles) {
    const std::string eight = "0,0 20,-10 40,0 50,20 40,40 20,50 0,40 -10,20";
    const std::string nine = "0,0 20,-10 40,0 50,20 40,40 20,50 0,40 -10,20 -5,5";
    build("<object id=\"1\" x=\"64\" y=\"32\"><polygon points=\"" + eight + "\"/></object>" +
          "<object id=\"2\" x=\"64\" y=\"64\"><polygon points=\"" + nine + "\"/></object>" +
          "<object id=\"3\" type=\"Circle\" x=\"64\" y=\"96\" width=\"20\" height=\"20\"><ellipse/></object>" +
          "<object id=\"4\" x=\"0\" y=\"0\"><polygon points=\"0,0 10,10 20,20\"/></object>" +
          "<object id=\"5\" type=\"Rect\" x=\"0\" y=\"0\" width=\"0\" height=\"32\"/>" +
          "<object id=\"6\" x=\"0\" y=\"0\"><point/></object>");
    ASSERT_EQ(world_.GetBodyCount(), 1);
    const b2Shape* shape = world_.GetBodyList()->GetFixtureList()->GetShape();
    ASSERT_EQ(shape->GetType(), b2Shape::e_polygon);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(shape)->m_count, 8);
}

TEST_F(BodyCreatorTest, PolylineIsTwoSidedEdges) {
    // Three points give two edges. A single point has no segment, and the repeated 64,0 makes a
    // zero-length one, which rejects the whole third polyline and not just that segment.
    build("<object id=\"1\" x=\"32\" y=\"32\"><polyline points=\"0,0 64,0 64,64\"/></object>"
          "<object id=\"2\" x=\"32\" y=\"32\"><polyline points=\"0,0\"/></object>"
          "<object id=\"3\" x=\"32\" y=\"32\"><polyline points=\"0,0 64,0 64,0 64,64\"/></object>");
    ASSERT_EQ(world_.GetBodyCount(), 1);
    const b2Body* body = world_.GetBodyList();
    int edges = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        ASSERT_EQ(f->GetShape()->GetType(), b2Shape::e_edge);
        EXPECT_FALSE(static_cast<const b2EdgeShape*>(f->GetShape())->m_oneSided);
        ++edges;
    }
    EXPECT_EQ(edges, 2);
    // A ray across the first edge is stopped from either side.
    const b2EdgeShape* e = static_cast<const b2EdgeShape*>(body->GetFixtureList()->GetNext()->GetShape());
    b2Vec2 mid = body->GetWorldPoint(0.5f * (e->m_vertex1 + e->m_vertex2));
    b2Vec2 along = e->m_vertex2 - e->m_vertex1;
    b2Vec2 normal(-along.y, along.x);
    normal.Normalize();
    for (float side : {1.f, -1.f}) {
        // The ray starts one metre off the edge and ends one metre beyond it, crossing at half its
        // length. Flipping the side reverses it, which a one-sided edge would let through once.
        b2RayCastInput in{mid + side * normal, mid - side * normal, 1.f};
        b2RayCastOutput out;
        EXPECT_TRUE(e->RayCast(&out, in, body->GetTransform(), 0)) << side;
    }
}

TEST_F(BodyCreatorTest, OrthogonalMapsGetNoBodies) {
    // Only the orientation differs from the maps above, so the missing body is due to it and not
    // to the rectangle.
    build(rect(1, 0, 0), Vec2(), "orthogonal");
    EXPECT_EQ(world_.GetBodyCount(), 0);
}

TEST(MapBodyFilter, UnitsOfAnyCategoryCollideWithMapBodies) {
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    b2Body* wall = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    FixtureDef mapFixture;
    mapFixture.fixture.shape = &box;
    mapFixture.setFilter(1, 3, 1);
    // CreateFixture clones the shape, so the one local box can serve both bodies.
    b2Fixture* wallFixture = wall->CreateFixture(&mapFixture.fixture);
    def.type = b2_dynamicBody;
    b2Body* unit = world.CreateBody(&def);
    b2FixtureDef unitDef;
    unitDef.shape = &box;
    unitDef.filter.categoryBits = 4;  // outside the map bodies' mask
    unitDef.filter.maskBits = 0;
    // In Box2D an equal positive group decides before category and mask. By bits alone this pair
    // would fail both ways, as 4 & 3 and 1 & 0 are both 0, so the group must stay 1 on both sides.
    unitDef.filter.groupIndex = 1;
    b2Fixture* unitFixture = unit->CreateFixture(&unitDef);
    b2ContactFilter filter;
    EXPECT_TRUE(filter.ShouldCollide(wallFixture, unitFixture));
}

TEST(TiledObjectBodyCreatorOrthogonal, ShapesInPlainObjectCoordinates) {
    TiledObjectBodyCreator creator;
    // The orientation is -1 until initMap() runs; the orthogonal shape methods work without a map.
    EXPECT_EQ(creator.orientation(), -1);
    eng::TmxObject box;
    box.width = 64;
    box.height = 32;
    auto rect = creator.createOrthogonalRect(box);
    ASSERT_TRUE(rect);
    const auto* poly = static_cast<const b2PolygonShape*>(rect->fixture.shape);
    ASSERT_EQ(poly->m_count, 4);
    b2AABB aabb;
    poly->ComputeAABB(&aabb, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
    // 64 by 32 pixels are 2 by 1 metres. Box2D widens a polygon's box by its skin radius on each
    // side, hence twice.
    EXPECT_NEAR(aabb.upperBound.x - aabb.lowerBound.x, 2.f + 2 * b2_polygonRadius, 1e-4);
    EXPECT_NEAR(aabb.upperBound.y - aabb.lowerBound.y, 1.f + 2 * b2_polygonRadius, 1e-4);
    auto circle = creator.createOrthogonalCircle(box);
    ASSERT_TRUE(circle);
    // The radius comes from the 32-pixel height, not the 64-pixel width: 16 / 32 = 0.5.
    EXPECT_FLOAT_EQ(circle->fixture.shape->m_radius, 0.5f);
    eng::TmxObject line;
    line.shape = eng::TmxShape::Polyline;
    line.points = {Vec2(0, 0), Vec2(32, 0), Vec2(32, 32)};
    auto edges = creator.createOrthogonalPolyline(line);
    ASSERT_TRUE(edges);
    // Each segment is one link of the next chain, so three points give two links and then null.
    ASSERT_TRUE(edges->next);
    EXPECT_FALSE(edges->next->next);
    line.points = {Vec2(0, 0), Vec2(32, 0), Vec2(64, 0)};  // collinear: no polygon
    EXPECT_FALSE(creator.createOrthogonalPolygon(line));
    eng::TmxObject flat;
    EXPECT_FALSE(creator.createOrthogonalRect(flat));
    EXPECT_FALSE(creator.createOrthogonalCircle(flat));
}
