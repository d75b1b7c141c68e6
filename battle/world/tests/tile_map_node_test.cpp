// One battle map loaded from TMX text: defaults for what the map lacks, the walk grid's size
// limit, orientation, event outlines, and the physics debug layer's factory.
#include <gtest/gtest.h>

#include <string>

#include "battle/world/PhysicsDebugLayer.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/TileMapNode.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "data/util/GameUtils.h"
#include "engine/tmx/TmxMapNode.h"

using eng::Vec2;

namespace {

// Builds a map with one tileset of a single tile and one layer filled with it. The groups text
// goes in unescaped after the layer, so it must be well-formed XML; an empty string gives a map
// with no object groups.
std::string mapXml(const std::string& groups, const char* orientation = "isometric", int w = 6, int h = 4) {
    std::string tiles;
    // The first entry has no comma before it, so 6 x 4 gives 24 values and 23 commas, matching the
    // layer's declared size.
    for (int i = 0; i < w * h; ++i) tiles += i ? ",1" : "1";
    return std::string("<map orientation=\"") + orientation + "\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) +
           "\" tilewidth=\"64\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"64\" "
           "tileheight=\"32\" tilecount=\"1\" columns=\"1\"><image source=\"t.png\" width=\"64\" height=\"32\"/>"
           "</tileset><layer name=\"base\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"><data encoding=\"csv\">" + tiles +
           "</data></layer>" + groups + "</map>";
}

// Gives each test its own combine node with a physics world already made. Maps loaded through
// load() become children of that node and share its physics world and object list, so a second
// load in the same test adds to what the first one left.
class TileMapNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = TileMapCombineNode::create();
        world_->createPhysicsWorld();
    }
    // The fixture's reference goes first, then the pool is drained, so autoreleased objects do not
    // carry over into the next test.
    void TearDown() override {
        world_.reset();
        eng::AutoreleasePool::instance().drain();
    }
    // Returns null when loading fails, though the map then stays a child of the world. The
    // position is set before loading, because the path area's origin is expected to include it.
    TileMapNode* load(const std::string& xml, Vec2 position = Vec2()) {
        TileMapNode* map = TileMapNode::create();
        map->setPosition(position);
        world_->addChild(map);
        if (!map->loadIsolTileMapWithTmx(world_.get(), eng::TmxMapNode::createWithXml(xml), world_->getPhysicsWorld()))
            return nullptr;
        return map;
    }
    eng::RefPtr<TileMapCombineNode> world_;
};

}  // namespace

TEST_F(TileMapNodeTest, MapWithoutGroupsUsesTheWholeMap) {
    TileMapNode* map = load(mapXml(""), Vec2(100, 50));
    ASSERT_NE(map, nullptr);
    // 6 x 4 tiles of 64 x 32 in the engine's layout: 320 x 160.
    EXPECT_EQ(map->getMapSize(), eng::Size(320, 160));
    // Half the tile size times columns plus rows: (6 + 4) x 32 = 320 and (6 + 4) x 16 = 160.
    EXPECT_EQ(map->getContentSize(), eng::Size(320, 160));
    EXPECT_EQ(map->getPathAreaOrigin(), Vec2(100, 50));
    EXPECT_EQ(map->getPathAreaSize(), eng::Size(320, 162));
    EXPECT_EQ(map->getGridSize(), eng::Size(11, 6));
    EXPECT_TRUE(map->getBoundaryPoints().empty());
    EXPECT_FALSE(map->isPossibleAddHeroCharacter());
    EXPECT_TRUE(world_->mapObjects().empty());
    // The corners of the area lie off the diamond: blocked; its middle is walkable.
    EXPECT_TRUE(map->pathFinder().isBlocked(0, 0));
    EXPECT_FALSE(map->pathFinder().isBlocked(5, 2));
    // Points are tested with the map's position added: the first is the centre of the 320 x 160
    // box, the second lies 2 units in from its corner, outside the diamond.
    EXPECT_TRUE(map->isTileMapPoint(Vec2(100 + 160, 50 + 80)));
    EXPECT_FALSE(map->isTileMapPoint(Vec2(100 + 2, 50 + 2)));
    // This one is relative to the map, without the (100, 50) offset: the top corner is at x = 4
    // rows x 32 = 128, y = 160, and the tile's centre is half a tile height lower, at 144.
    EXPECT_EQ(map->getMapTilePosition(0, 0), Vec2(128, 128 + 16));  // the top corner tile's centre
    // The grid display is built at its first showing, and hides again.
    EXPECT_EQ(map->getGridDisplay(), nullptr);
    map->setShwoAStarBlock(true);
    ASSERT_NE(map->getGridDisplay(), nullptr);
    EXPECT_TRUE(map->getGridDisplay()->isVisible());
    map->setShwoAStarBlock(false);
    EXPECT_FALSE(map->getGridDisplay()->isVisible());
}

// Covers both ways in, broken XML and a file that does not exist. Afterwards the map must still
// answer queries as an empty one: no point lies on it and a tap finds no path.
TEST_F(TileMapNodeTest, DamagedMapLoadsNothing) {
    TileMapNode* map = TileMapNode::create();
    EXPECT_FALSE(map->loadIsolTileMapWithTmx(world_.get(), eng::TmxMapNode::createWithXml("<map><layer"), nullptr));
    EXPECT_FALSE(map->loadIsolTileMap(world_.get(), "Res/map/not_there.tmx", world_->getPhysicsWorld()));
    EXPECT_FALSE(map->isTileMapPoint(Vec2()));
    std::vector<Vec2> path;
    EXPECT_EQ(map->tapWithPoint(path, 1, Vec2(), Vec2()), 0);
}

// The four points span 90000 units each way. Loading still succeeds; just the grid is left out,
// its size stays zero and path requests return 0.
TEST_F(TileMapNodeTest, WalkGridBeyondTheLimitIsNotBuilt) {
    const std::string far =
        "<objectgroup name=\"info_object\">"
        "<object id=\"1\" name=\"astar_rect_point\" x=\"0\" y=\"0\"><point/></object>"
        "<object id=\"2\" name=\"astar_rect_point\" x=\"90000\" y=\"0\"><point/></object>"
        "<object id=\"3\" name=\"astar_rect_point\" x=\"0\" y=\"90000\"><point/></object>"
        "<object id=\"4\" name=\"astar_rect_point\" x=\"90000\" y=\"90000\"><point/></object></objectgroup>";
    TileMapNode* map = load(mapXml(far));
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->pathFinder().hasGrid());
    EXPECT_EQ(map->getGridSize(), eng::Size());
    std::vector<Vec2> path;
    const Vec2 o = map->getPathAreaOrigin();
    EXPECT_EQ(map->tapWithPoint(path, 1, o + Vec2(100, 100), o + Vec2(400, 100)), 0);
}

// Four objects leave one outline and one map object: the click point gives the map object, while
// the ELSE event and a lone boundary point add nothing to either list.
TEST_F(TileMapNodeTest, EventAreasAndClickPoints) {
    const std::string info =
        "<objectgroup name=\"info_object\">"
        "<object id=\"1\" name=\"event\" type=\"STEP_POS\" x=\"32\" y=\"32\" width=\"32\" height=\"32\">"
        "<properties><property name=\"event_id\" value=\"unknown_event\"/></properties></object>"
        "<object id=\"2\" name=\"event\" type=\"NPC_CLICK\" x=\"64\" y=\"64\"><point/></object>"
        "<object id=\"3\" name=\"event\" type=\"ELSE\" x=\"64\" y=\"64\"><point/></object>"
        "<object id=\"4\" name=\"boundary_point\" x=\"64\" y=\"64\"><point/></object></objectgroup>";
    world_->loadIsolTileMap();  // no stage: fails, but makes the layers
    world_->createPhysicsWorld();
    TileMapNode* map = load(mapXml(info));
    ASSERT_NE(map, nullptr);
    // An event the script does not know still draws its outline.
    EXPECT_EQ(world_->getDebugOutlineNode()->getChildrenCount(), 1u);
    ASSERT_EQ(world_->mapObjects().size(), 1u);
    const MAP_OBJ_NODE& npc = world_->mapObjects().front();
    // The click point carries no properties, so its texts stay empty, yet it starts enabled.
    EXPECT_TRUE(npc.name.empty());
    EXPECT_TRUE(npc.eventId.empty());
    EXPECT_EQ(npc.enabled, 1);
    ASSERT_TRUE(npc.secondNode);
    // The node belongs to the combine node, not to the map that declared it.
    EXPECT_EQ(npc.secondNode->getParent(), world_.get());
    EXPECT_TRUE(map->getBoundaryPoints().empty());
}

// The same wall is loaded under both orientations. The physics world is shared, so the orthogonal
// map has to come first: its count of 0 could not be seen once the isometric map has added its
// body.
TEST_F(TileMapNodeTest, OrthogonalMapsLoadWithoutBodies) {
    const std::string wall =
        "<objectgroup name=\"collision_line\"><object id=\"1\" type=\"Rect\" x=\"0\" y=\"0\" width=\"64\" "
        "height=\"64\"/></objectgroup>";
    ASSERT_NE(load(mapXml(wall, "orthogonal")), nullptr);
    EXPECT_EQ(world_->getPhysicsWorld()->GetBodyCount(), 0);
    ASSERT_NE(load(mapXml(wall)), nullptr);
    EXPECT_EQ(world_->getPhysicsWorld()->GetBodyCount(), 1);
}

// With no factory installed, the layer made in SetUp exists but is hidden. The factory is
// consulted when a physics world is created, hence the second createPhysicsWorld() call below.
TEST_F(TileMapNodeTest, PhysicsDebugLayerComesFromTheInstalledFactory) {
    EXPECT_FALSE(world_->getPhysicsDebugLayer()->isVisible());
    b2World* seen = nullptr;
    float scale = 0;
    // The lambda captures this test's locals by reference, so it must not stay installed after the
    // test returns.
    setPhysicsDebugLayerFactory([&](b2World* w, float ptm) -> eng::Node* {
        seen = w;
        scale = ptm;
        eng::Node* n = eng::Node::create();
        n->setName("debug_draw");
        return n;
    });
    world_->createPhysicsWorld();
    // Removed before the checks, so later tests get the default layer again.
    setPhysicsDebugLayerFactory(nullptr);
    // The factory must receive the newly created world, not the one from SetUp.
    EXPECT_EQ(seen, world_->getPhysicsWorld());
    EXPECT_FLOAT_EQ(scale, 32.f);
    EXPECT_EQ(world_->getPhysicsDebugLayer()->getName(), "debug_draw");
    EXPECT_EQ(world_->getPhysicsDebugLayer()->getLocalZOrder(), 9999);
    EXPECT_EQ(world_->getChildByName("debug_draw"), world_->getPhysicsDebugLayer());
}

TEST_F(TileMapNodeTest, ObjectPointsFollowTheEngineLayout) {
    // On square maps the conversion equals the rotate-and-scale formula in units of 1/32 over
    // y measured up from the bottom of the object space, plus half the map height; on maps of
    // other shapes that formula is off by (rows - columns) x tile height / 2, the engine's
    // layout is not.
    for (auto [cols, rows] : {std::pair{6, 6}, std::pair{6, 4}, std::pair{3, 8}}) {
        // Each shape loads another map into the same world; the checks use just the newest one.
        TileMapNode* map = load(mapXml("", "isometric", cols, rows));
        ASSERT_NE(map, nullptr);
        // Object coordinates count 32 units per tile on both axes, so the object space is rows x
        // 32 high, and H - o.y turns its downward y into an upward one.
        const float H = float(rows) * 32;
        for (Vec2 o : {Vec2(0, 0), Vec2(32, 64), Vec2(96, 16), Vec2(float(cols) * 32, float(rows) * 32)}) {
            const Vec2 st = isoTileMapScaleTransform(isoTileMapRotateTransform(Vec2(o.x / 32, (H - o.y) / 32)));
            const Vec2 formula(32 * st.x, 32 * st.y + H / 2);
            const Vec2 p = map->getScreenPointIsometricTileMapObject(o);
            EXPECT_NEAR(p.x, formula.x, 1e-3) << cols << "x" << rows;
            // The expected gap is 0 for 6 x 6, +32 for 6 x 4 and -80 for 3 x 8, the same at every
            // sampled point. For 6 x 4 the origin lands at y = 160 where the formula gives 128.
            EXPECT_NEAR(p.y - formula.y, float(cols - rows) * 16, 1e-3) << cols << "x" << rows;
        }
        // The object space's origin is the top corner of the diamond the engine draws.
        EXPECT_EQ(map->getScreenPointIsometricTileMapObject(Vec2(0, 0)), Vec2(float(rows) * 32, map->getMapSize().height));
    }
}
