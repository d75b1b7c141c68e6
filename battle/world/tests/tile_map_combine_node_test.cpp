// The battle world's build of the sample two-map stage in a recording battle host: maps,
// edges and depth, walk grids against map bodies, decorations and their bodies, lookups,
// the walk grids kept across the purge, the skeleton cache, failures, a headless frame and the
// teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "battle/world/RayCastAnyCallback.h"
#include "battle/world/TiledObjectBodyCreator.h"
#include "battle/world/tests/BattleHostTestSupport.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"
#include "data/util/KeptValues.h"
#include "data/util/NodeUtils.h"
#include "data/store/SaveFiles.h"
#include "data/records/IdLists.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/tmx/TmxMapNode.h"

using eng::Vec2;
using world_test::BattleWorldTest;

namespace {
const char* kMapA = "stga0_0_a.tmx";
const char* kMapB = "stga0_0_b.tmx";

const MAP_OBJ_NODE* object(const TileMapCombineNode* world, const std::string& name) {
    for (const MAP_OBJ_NODE& o : world->mapObjects())
        if (o.name == name) return &o;
    return nullptr;
}

// The walk grid cell under a battle-world point.
bool cellBlocked(TileMapNode* map, Vec2 p) {
    const Vec2 rel = p - map->getPathAreaOrigin();
    return map->pathFinder().isBlocked(int(rel.x / 30), int(rel.y / 30));
}

// A TMX object point of the map in battle-world pixels.
Vec2 onMap(TileMapNode* map, float x, float y) {
    return map->getScreenPointIsometricTileMapObject(Vec2(x, y)) + map->getPosition();
}
}  // namespace

TEST_F(BattleWorldTest, TwoMapStageBuildsMapsEdgesAndDepth) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    ASSERT_EQ(world->maps().size(), 2u);
    EXPECT_EQ(world->maps().front()->getMapName(), kMapA);
    EXPECT_EQ(map(kMapB)->getPosition(), Vec2(960, 0));
    EXPECT_EQ(map(kMapB)->getLocalZOrder(), 1);
    // Edges are the union of both maps' rectangles (the second is 12 x 18 tiles: 960 x 480).
    EXPECT_FLOAT_EQ(world->getLeftEdge(), 0);
    EXPECT_FLOAT_EQ(world->getRightEdge(), 1920);
    EXPECT_FLOAT_EQ(world->getBottomEdge(), 0);
    EXPECT_FLOAT_EQ(world->getTopEdge(), 480);
    EXPECT_EQ(world->zOrderForY(480), 0);
    EXPECT_EQ(world->zOrderForY(471), 0);
    EXPECT_EQ(world->zOrderForY(470), 2);
    EXPECT_EQ(world->zOrderForY(455), 4);
    // The scene was told what the build found; a black background shows no colour layer.
    EXPECT_EQ(host_->calls, std::vector<std::string>{"delCombineMapBg"});
    EXPECT_EQ(host_->luckyCatsPlaced, int(world->stageRecord()->luckyCatFlags.size()));
    EXPECT_NE(host_->statistic, nullptr);
    EXPECT_EQ(world->getStagePlaySceneNode(), host_);
    // Physics world and its hidden debug layers.
    ASSERT_NE(world->getPhysicsWorld(), nullptr);
    EXPECT_FALSE(world->getPhysicsDebugLayer()->isVisible());
    EXPECT_FALSE(world->getDebugOutlineNode()->isVisible());
    EXPECT_EQ(world->getDebugOutlineNode()->getChildrenCount(), 3u);  // two step areas and a touch area
    world->setShowB2DebugDrawLayer(true);
    EXPECT_TRUE(world->getPhysicsDebugLayer()->isVisible());
}

TEST_F(BattleWorldTest, PathAreasAndBoundaryPoints) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapNode* a = map(kMapA);
    TileMapNode* b = map(kMapB);
    // Four "astar_rect_point"s: their bounding box.
    EXPECT_EQ(a->getPathAreaOrigin(), Vec2(32, 16));
    EXPECT_EQ(a->getPathAreaSize(), eng::Size(896, 448));
    EXPECT_EQ(a->getGridSize(), eng::Size(30, 15));
    // Three: the whole map plus half its rows.
    EXPECT_EQ(b->getPathAreaOrigin(), Vec2(960, 0));
    EXPECT_EQ(b->getPathAreaSize(), eng::Size(960, 480 + 9));
    // The boundary point without "boundary_map" is left out.
    ASSERT_EQ(a->getBoundaryPoints().size(), 3u);
    for (const BOUNDARY_POINT_INFO& p : a->getBoundaryPoints()) {
        EXPECT_EQ(p.map, kMapB);
        EXPECT_TRUE(a->isTileMapPoint(Vec2(p.x, p.y)));
    }
    ASSERT_EQ(b->getBoundaryPoints().size(), 2u);
    EXPECT_EQ(b->getBoundaryPoints()[1].map, "west_field");
    for (const BOUNDARY_POINT_INFO& p : b->getBoundaryPoints()) EXPECT_TRUE(b->isTileMapPoint(Vec2(p.x, p.y)));
    // Off the diamond of tiles is off the map, and cells there are blocked.
    EXPECT_FALSE(a->isTileMapPoint(Vec2(40, 40)));
    EXPECT_TRUE(cellBlocked(a, Vec2(40, 40)));
    EXPECT_TRUE(a->isTileMapPoint(Vec2(480, 240)));
    // The grid display, built when it is first shown: a cell image per cell (blue when
    // blocked), then a red mark per boundary point.
    EXPECT_EQ(a->getGridDisplay(), nullptr);
    a->setShwoAStarBlock(true);
    eng::LayerColor* display = a->getGridDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->isVisible());
    ASSERT_EQ(display->getChildrenCount(), size_t(30 * 15 + 3));
    const eng::Node* corner = display->getChildren()[0];  // cell (0, 0): off the tiles
    EXPECT_EQ(corner->getColor(), eng::Color3B(0, 0, 255));
    EXPECT_EQ(corner->getPosition(), Vec2(32 + 15, 16 + 15));
    EXPECT_EQ(display->getChildren().back()->getColor(), eng::Color3B(255, 0, 0));
}

TEST_F(BattleWorldTest, WalkGridAgainstMapBodiesAndTheDeferredGateBody) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    TileMapNode* a = map(kMapA);
    TileMapNode* b = map(kMapB);
    // Cells under the rectangles are blocked (the second on the map that is not square).
    EXPECT_TRUE(cellBlocked(a, onMap(a, 96, 240)));
    EXPECT_TRUE(cellBlocked(b, onMap(b, 176, 176)));
    EXPECT_FALSE(cellBlocked(b, onMap(b, 176, 300)));
    // The 8-point pillar blocks; the 9-point one and the circle build nothing.
    EXPECT_TRUE(cellBlocked(a, onMap(a, 160, 400)));
    EXPECT_FALSE(cellBlocked(a, onMap(a, 400, 300)));
    EXPECT_FALSE(cellBlocked(a, onMap(a, 310, 430)));
    // The "astar" "false" gate: its cell stays free, yet its body exists after the build,
    // belongs to the gate decoration and covers that place.
    const Vec2 gate = onMap(a, 368, 176);
    EXPECT_FALSE(cellBlocked(a, gate));
    const MAP_OBJ_NODE* owner = object(world, "gate_stone");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->body, nullptr);
    EXPECT_TRUE(owner->body->GetFixtureList()->TestPoint(b2Vec2(gate.x / 32, gate.y / 32)));
    EXPECT_TRUE(world->bodyHandOver().noPathBodies.empty());
    // The polyline fence decoration received the body made from its own object.
    const MAP_OBJ_NODE* fence = object(world, "fence_a");
    ASSERT_NE(fence, nullptr);
    ASSERT_NE(fence->body, nullptr);
    EXPECT_EQ(fence->body->GetFixtureList()->GetShape()->GetType(), b2Shape::e_edge);
    EXPECT_TRUE(world->bodyHandOver().objectBodies.empty());
    // The path check refuses a first leg through a wall: from beside the rectangle to the
    // other side.
    std::vector<Vec2> path;
    EXPECT_EQ(a->tapWithPoint(path, 1, onMap(a, 96, 200), onMap(a, 96, 300)), 1);
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(a->tapWithPoint(path, 0, onMap(a, 96, 200), onMap(a, 96, 300)), 0);
    EXPECT_EQ(a->tapWithPoint(path, 1, onMap(a, 96, 200), Vec2(5000, 5000)), 0);
}

TEST_F(BattleWorldTest, WallBetweenStartAndFirstCellRefusesThePath) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapNode* a = map(kMapA);
    b2World* physics = host_->world->getPhysicsWorld();
    // A thin wall made after the grid: the grid does not know it, the straight-line check does.
    const Vec2 start = onMap(a, 240, 240);
    const Vec2 end = start + Vec2(150, 0);
    b2BodyDef def;
    b2Body* wall = physics->CreateBody(&def);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2((start.x + 10) / 32, (start.y - 40) / 32), b2Vec2((start.x + 10) / 32, (start.y + 40) / 32));
    wall->CreateFixture(&edge, 0);
    std::vector<Vec2> path;
    EXPECT_EQ(a->tapWithPoint(path, 1, start, end), 0);
    // A unit body (user data set) in the way does not refuse it.
    wall->GetUserData().pointer = 1;
    EXPECT_EQ(a->tapWithPoint(path, 1, start, end), 1);
    EXPECT_FALSE(path.empty());
    wall->GetUserData().pointer = 0;
    physics->DestroyBody(wall);
    // Start and end in one cell: routed, nothing appended.
    path.clear();
    EXPECT_EQ(a->tapWithPoint(path, 1, start, start + Vec2(1, 1)), 1);
    EXPECT_TRUE(path.empty());
}

TEST_F(BattleWorldTest, DecorationsOfBothLayers) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    TileMapNode* a = map(kMapA);
    std::multiset<std::string> ids;
    for (const MAP_OBJ_NODE& o : world->mapObjects()) ids.insert(o.objectDataId);
    // npc click point (no row), rock x3 (two on map a, one on b), torch, lamp, carpet, gate, fence;
    // "obj_none" (no picture) and the object without "map_obj_id" are skipped.
    EXPECT_EQ(world->mapObjects().size(), 9u);
    EXPECT_EQ(ids.count("obj_rock"), 3u);
    EXPECT_EQ(ids.count("obj_none"), 0u);
    const MAP_OBJ_NODE* npc = object(world, "npc_sign");
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->eventId, "evt_npc_0");
    ASSERT_TRUE(npc->secondNode);
    EXPECT_EQ(npc->secondNode->getPosition(), onMap(a, 150, 300));
    EXPECT_FALSE(npc->sprite);
    for (const MAP_OBJ_NODE& o : world->mapObjects()) {
        if (o.objectDataId == "obj_torch" || o.objectDataId == "obj_lamp") {
            // A row with a skeleton (and even an image) makes a looping skeleton.
            ASSERT_TRUE(o.effectSkeleton);
            EXPECT_FALSE(o.sprite);
            ASSERT_NE(o.effectSkeleton->getCurrent(0), nullptr);
        }
        if (o.objectDataId == "obj_carpet") {
            EXPECT_EQ(o.sprite->getLocalZOrder(), 0);
        }
        if (o.objectDataId == "obj_gate") {
            EXPECT_EQ(o.sprite->getLocalZOrder(), world->zOrderForY(o.sprite->getPositionY()) + 1);
        }
    }
    // Both skeleton decorations share one cached skeleton (the units add their two
    // direction skeletons).
    EXPECT_EQ(world->skeletonCacheSize(), 3u);
    const MAP_OBJ_NODE* sign = object(world, "sign_a");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->eventId, "evt_sign_0");
    ASSERT_EQ(sign->sprite->getChildrenCount(), 1u);
    auto* tag = dynamic_cast<eng::Label*>(sign->sprite->getChildren()[0]);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->getString(), "T1");
    EXPECT_EQ(sign->sprite->getPosition(), onMap(a, 160, 160));
}

TEST_F(BattleWorldTest, NicknameDummyPointAndMapLookups) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    EXPECT_EQ(world->getOneTileMapNode("west_field"), nullptr);
    world->addMapNameSetting(kMapA, "west_field");
    EXPECT_EQ(world->getOneTileMapNode("west_field"), map(kMapA));
    EXPECT_EQ(world->getOneTileMapNode("nowhere"), nullptr);
    std::string real;
    EXPECT_TRUE(world->getMapNameByMapNick("west_field", real));
    EXPECT_EQ(real, kMapA);
    EXPECT_EQ(world->getDummyObjectPosition(kMapA, "BCP"), onMap(map(kMapA), 240, 200));
    EXPECT_EQ(world->getDummyObjectPosition(kMapB, "BCP"), onMap(map(kMapB), 192, 288));
    EXPECT_EQ(world->getDummyObjectPosition(kMapB, "cam_a"), Vec2());
    EXPECT_EQ(world->dummyPoints().size(), 12u);  // the unnamed dummy is left out
    Vec2 spawn;
    EXPECT_TRUE(map(kMapA)->isPossibleAddHeroCharacter());
    EXPECT_FALSE(map(kMapB)->isPossibleAddHeroCharacter());
    ASSERT_TRUE(map(kMapA)->getHeroSpawnPoint(&spawn));
    EXPECT_EQ(spawn, Vec2(480, 240));
    // The tile centre of the base layer.
    EXPECT_EQ(map(kMapA)->getMapTilePosition(0, 0), Vec2(480, 464));
    EXPECT_EQ(world->getSkillElementalFeedbackFileName(1), "eff_feedback_fire.json");
    EXPECT_EQ(world->getSkillElementalFeedbackFileName(9), "");
}

TEST_F(BattleWorldTest, ElementalFeedbackPairsFollowTheirTable) {
    // The pairs are read once and given to every later world, until the table is replaced:
    // the next world must see the new rows, and a type the new table leaves out goes back to
    // none, never to the old table's file.
    EXPECT_EQ(makeWorld()->getSkillElementalFeedbackFileName(1), "eff_feedback_fire.json");
    TileMapCombineNode::clearKeptElementalFeedback();
    EXPECT_EQ(makeWorld()->getSkillElementalFeedbackFileName(1), "eff_feedback_fire.json");
    EXPECT_EQ(makeWorld()->getSkillElementalFeedbackFileName(0), "eff_feedback_water.json");
    put("Res/data/skill_elemental_feedback_data.csv",
        "attribute_key,effect_file,stay_effect_file\n"
        "attack_fire,eff_feedback_fire_2.json,eff_feedback_fire_stay.json\n");
    GameFileDataInfo::getInstance()->loadTable("skill_elemental_feedback_data");
    TileMapCombineNode* world = makeWorld();
    EXPECT_EQ(world->getSkillElementalFeedbackFileName(1), "eff_feedback_fire_2.json");
    EXPECT_EQ(world->getSkillElementalFeedbackFileName(0), "-1");
}

TEST_F(BattleWorldTest, SkeletonCacheWithSkinsFromTheCompanionFile) {
    TileMapCombineNode* world = makeWorld();
    const std::string skeleton = "Res/map/mapobj_effect/json/obj_torch.json";
    const std::string atlas = "Res/map/mapobj_effect/image/map_obj.txt";
    auto blue = world->addSpineSkeletonRenderer(skeleton, atlas, "blue");
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(blue->findSkin("blue"), nullptr);
    EXPECT_NE(blue->findSkin("default"), nullptr);
    // Without a skin any entry of the files matches; another skin does not.
    EXPECT_EQ(world->getSpineSkeletonRenderer(skeleton, atlas, nullptr), blue);
    EXPECT_EQ(world->getSpineSkeletonRenderer(skeleton, atlas, "red"), nullptr);
    EXPECT_EQ(world->getSpineSkeletonRenderer(skeleton, atlas, "blue"), blue);
    // Nothing is cached for what does not load.
    EXPECT_EQ(world->addSpineSkeletonRenderer(skeleton, atlas, "red"), nullptr);
    EXPECT_EQ(world->addSpineSkeletonRenderer("Res/map/mapobj_effect/json/missing.json", atlas, nullptr), nullptr);
    EXPECT_EQ(world->addSpineSkeletonRenderer(skeleton, "Res/missing.txt", "blue"), nullptr);
    EXPECT_EQ(world->skeletonCacheSize(), 1u);
    auto plain = world->addSpineSkeletonRenderer(skeleton, atlas, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->findSkin("blue"), nullptr);
    EXPECT_EQ(world->skeletonCacheSize(), 2u);
}

TEST_F(BattleWorldTest, RoutesAcrossMapsTakeARandomExitAndTheNearestEntry) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    TileMapNode* a = map(kMapA);
    TileMapNode* b = map(kMapB);
    world->addMapNameSetting(kMapA, "west_field");
    Vec2 start;
    ASSERT_TRUE(a->getHeroSpawnPoint(&start));
    const Vec2 target = onMap(b, 200, 260);
    ASSERT_EQ(world->getTileMapNodeOfPoint(target), b);
    std::set<int> exitsTaken;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        game_seams::seedRandom(seed);
        std::vector<MAP_MOVE_LEG> legs;
        ASSERT_EQ(world->planRoute(a, start, target, legs), b);
        ASSERT_EQ(legs.size(), 2u);
        EXPECT_EQ(legs[0].map, a);
        EXPECT_EQ(legs[1].map, b);
        // The first leg ends in the cell of one of the three exits.
        const Vec2 last = legs[0].points.back();
        int exit = -1;
        for (size_t k = 0; k < a->getBoundaryPoints().size(); ++k) {
            const BOUNDARY_POINT_INFO& p = a->getBoundaryPoints()[k];
            if (std::fabs(p.x - last.x) <= 15 && std::fabs(p.y - last.y) <= 15) exit = int(k);
        }
        ASSERT_GE(exit, 0);
        exitsTaken.insert(exit);
    }
    EXPECT_EQ(exitsTaken.size(), 3u);
    // Entering picks the nearest entry, the nickname counting as the map's name.
    for (const BOUNDARY_POINT_INFO& exit : a->getBoundaryPoints()) {
        Vec2 entry(exit.x, exit.y);
        ASSERT_TRUE(world->getTileMapBounderPoint(b, entry, kMapA, 2));
        const BOUNDARY_POINT_INFO* nearest = nullptr;
        for (const BOUNDARY_POINT_INFO& p : b->getBoundaryPoints())
            if (!nearest || distanceP1toP2(Vec2(exit.x, exit.y), Vec2(p.x, p.y)) <
                                distanceP1toP2(Vec2(exit.x, exit.y), Vec2(nearest->x, nearest->y)))
                nearest = &p;
        EXPECT_EQ(entry, Vec2(nearest->x, nearest->y));
    }
    // Without the nickname only the entry named by its map counts.
    world->removeMapNickNameArray();
    Vec2 entry = onMap(b, 40, 500);
    ASSERT_TRUE(world->getTileMapBounderPoint(b, entry, kMapA, 2));
    EXPECT_EQ(entry, Vec2(b->getBoundaryPoints()[0].x, b->getBoundaryPoints()[0].y));
    // A point on no map routes nothing.
    std::vector<MAP_MOVE_LEG> legs(1);
    EXPECT_EQ(world->planRoute(a, start, Vec2(-500, -500), legs), nullptr);
    EXPECT_TRUE(legs.empty());
    // Same map: one leg.
    EXPECT_EQ(world->planRoute(a, start, start + Vec2(120, 0), legs), a);
    EXPECT_EQ(legs.size(), 1u);
}

TEST_F(BattleWorldTest, StageWithoutRecordOrLoadableMapBuildsNothingMore) {
    EXPECT_FALSE(buildStage("no_such_stage"));
    EXPECT_TRUE(host_->world->maps().empty());
    // Map names that are not plain relative names load nothing; a missing file is skipped.
    _ST_STAGE_OBJECT* stage = getStageObjectP("stga0_1");
    ASSERT_NE(stage, nullptr);
    stage->map.maps = {{"../stga0_0_a.tmx", 0, 0, 0}, {"missing.tmx", 0, 0, 0}};
    EXPECT_FALSE(buildStage("stga0_1"));
    EXPECT_TRUE(host_->world->maps().empty());
    stage->map.maps.push_back({"stga0_0_b.tmx", 100, 50, 0});
    ASSERT_TRUE(buildStage("stga0_1"));
    ASSERT_EQ(host_->world->maps().size(), 1u);
    EXPECT_FLOAT_EQ(host_->world->getLeftEdge(), 100);
    EXPECT_FLOAT_EQ(host_->world->getTopEdge(), 530);
}

TEST_F(BattleWorldTest, EveryStageAndDungeonOfTheSampleDocumentsBuilds) {
    // Every play type finds its record: stages, act dungeons of the current act, weekly ones.
    setCurrentAct("act_id_0");
    struct Case {
        const char* stage;
        int type;
    } cases[] = {{"stga0_1", PLAY_STAGE},         {"stga0_2", PLAY_STAGE},
                 {"dun_bug_hunt_0", PLAY_ACT_DUNGEON}, {"dun_mastery_0", PLAY_ACT_DUNGEON},
                 {"wd_forest_0", PLAY_WEEKLY},     {"wd_wave_0", PLAY_WEEKLY_WAVE}};
    for (const Case& c : cases) {
        EXPECT_TRUE(buildStage(c.stage, c.type)) << c.stage;
        EXPECT_EQ(host_->world->maps().size(), 1u) << c.stage;
    }
    // And every map any sample document names loads with a party spawn (the second map of
    // the two-map stage has none).
    std::vector<const _ST_STAGE_OBJECT*> all;
    for (const _ST_ACT_DATA& act : getGameProgressP()->acts)
        for (const auto* pool : {&act.stages, &act.dungeons})
            for (const auto& [id, stage] : *pool) all.push_back(&stage);
    for (const auto& [id, stage] : getGameProgressP()->weeklyDungeons) all.push_back(&stage);
    int maps = 0;
    for (const _ST_STAGE_OBJECT* stage : all) {
        for (const _ST_STAGE_MAP_INFO& m : stage->map.maps) {
            auto* node = TileMapNode::create();
            EXPECT_TRUE(node->loadIsolTileMap(nullptr, "Res/map/" + m.id, nullptr)) << m.id;
            EXPECT_TRUE(node->isPossibleAddHeroCharacter() || m.id == kMapB) << m.id;
            ++maps;
        }
    }
    EXPECT_EQ(maps, 15);
}

TEST_F(BattleWorldTest, HeadlessFrameDrawsMapLayersAndDecorations) {
    ASSERT_TRUE(buildStage("stga0_0"));
    driver_->runScene(scene_.get());
    driver_->step(2);
    auto drawn = [&](const std::string& file) { return world_test::drewTexture(*driver_, file); };
    EXPECT_TRUE(drawn("map/sample_iso_tiles.png"));
    EXPECT_TRUE(drawn("map/mapobj/obj_rock.png"));
    EXPECT_TRUE(drawn("map/mapobj/obj_carpet.png"));
    EXPECT_TRUE(drawn("map/mapobj_effect/image/map_obj.png"));
    EXPECT_FALSE(drawn("box/popup_1.png"));  // the grid display stays hidden
}

TEST_F(BattleWorldTest, TeardownWithBodiesObjectsAndPendingEntries) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    // A pending entry whose object never appears, and an object holding a body.
    b2BodyDef def;
    PendingNoPathBody orphan;
    orphan.name = "nobody";
    auto shape = std::make_unique<b2CircleShape>();
    shape->m_radius = 1;
    orphan.fixture.setShape(std::move(shape));
    world->bodyHandOver().noPathBodies.push_back(std::move(orphan));
    world->checkNoAstarMapObjB2dBody();
    EXPECT_EQ(world->bodyHandOver().noPathBodies.size(), 1u);
    eng::RefPtr<TileMapNode> kept = map(kMapA);  // a map someone still holds
    driver_->runScene(scene_.get());
    driver_->step();
    host_->holder->removeAllChildren();
    scene_.reset();
    driver_.reset();
    eng::AutoreleasePool::instance().drain();
    EXPECT_EQ(kept->getPhysicsWorld(), nullptr);
    std::vector<Vec2> path;
    EXPECT_EQ(kept->tapWithPoint(path, 1, Vec2(480, 240), Vec2(600, 240)), 1);  // no world: no ray
}

TEST_F(BattleWorldTest, FormationSaveKeptOrRepaired) {
    std::vector<_ST_J_HERO_INFO> heroes(3);
    for (auto& h : heroes) getPartyListP()->push_back(&h);
    auto save = world_test::saveFormation;
    // A valid save is kept as it is.
    save({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 1);
    TileMapCombineNode* world = makeWorld();
    EXPECT_EQ(world->getFormationLeaderIndex(), 1);
    EXPECT_EQ(world->formation()[2].x, 1);
    EXPECT_EQ(world->formation()[2].y, 2);
    EXPECT_EQ(world->formationOffset(0), Vec2(-100, 0));
    EXPECT_EQ(world->formationOffset(2), Vec2(-100, 100));
    EXPECT_EQ(world->formation()[3].partyIndex, -1);
    // A leader beyond the party and a slot without entry: leader 0, a free place.
    save({{0, 0, 0}, {5, 1, 0}, {2, 1, 0}}, 3);
    world = makeWorld();
    EXPECT_EQ(world->getFormationLeaderIndex(), 0);
    EXPECT_EQ(world->formation()[1].partyIndex, 1);
    EXPECT_EQ(world->formation()[1].x, 2);  // (0,0) and (1,0) are taken
    EXPECT_EQ(world->formation()[1].y, 0);
    // Not JSON at all: defaults for everyone.
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_FORMATION), "{ not json"));
    world = makeWorld();
    EXPECT_EQ(world->getFormationLeaderIndex(), 0);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(world->formation()[size_t(slot)].partyIndex, slot);
    getPartyListP()->clear();
}

namespace {
// The walk grid worked out the plain way: every cell tested against every map body and its
// four sides cast against the whole world.
std::vector<bool> plainWalkGrid(TileMapNode* map) {
    const AStarPathNode& grid = map->pathFinder();
    b2World* physics = map->getPhysicsWorld();
    auto m = [](Vec2 p) { return b2Vec2(p.x / 32, p.y / 32); };
    std::vector<bool> blocked;
    for (int i = 0; i < grid.width(); ++i)
        for (int j = 0; j < grid.height(); ++j) {
            const Vec2 c = grid.cell(i, j)->centre;
            bool off = !map->isTileMapPoint(c);
            for (b2Body* b = physics->GetBodyList(); b && !off; b = b->GetNext())
                off = b->GetUserData().pointer == 0 && b->GetFixtureList() && b->GetFixtureList()->TestPoint(m(c));
            const Vec2 corners[4] = {c + Vec2(-15, -15), c + Vec2(-15, 15), c + Vec2(15, 15), c + Vec2(15, -15)};
            for (int k = 0; k < 4 && !off; ++k) off = rayCastAny(physics, m(corners[k]), m(corners[(k + 1) % 4])).m_hit;
            blocked.push_back(off);
        }
    return blocked;
}

std::vector<bool> walkGrid(TileMapNode* map) {
    std::vector<bool> blocked;
    for (int i = 0; i < map->pathFinder().width(); ++i)
        for (int j = 0; j < map->pathFinder().height(); ++j) blocked.push_back(map->pathFinder().isBlocked(i, j));
    return blocked;
}
}  // namespace

TEST_F(BattleWorldTest, WalkGridMatchesThePlainCellByCellTest) {
    // Built again over the finished world (units, decorations and both maps' bodies in it):
    // afresh, with a map body switched off (a disabled body still blocks the cells inside
    // it, and the changed geometry must not get the kept grid), then with it on again, which
    // takes the grid kept from the first build.
    setCurrentAct("act_id_0");
    for (const char* stage : {"stga0_0", "stga0_1", "stga0_2", "dun_bug_hunt_0"}) {
        ASSERT_TRUE(buildStage(stage, std::string(stage).rfind("dun_", 0) == 0 ? PLAY_ACT_DUNGEON : PLAY_STAGE))
            << stage;
        TileMapNode::clearKeptWalkGrids();
        b2Body* off = nullptr;
        for (b2Body* b = host_->world->getPhysicsWorld()->GetBodyList(); b && !off; b = b->GetNext())
            if (b->GetUserData().pointer == 0 && b->GetFixtureList() &&
                b->GetFixtureList()->GetShape()->GetType() == b2Shape::e_polygon)
                off = b;
        // The cells of the fresh pass, to compare the kept pass's copied cells with.
        std::map<const TileMapNode*, std::vector<AStarNode>> freshCells;
        for (const char* pass : {"fresh", "with a body off", "kept"}) {
            if (off) off->SetEnabled(pass[0] == 'w' ? false : true);
            int blocked = 0;
            for (const auto& held : host_->world->maps()) {
                TileMapNode* map = held.get();
                const std::vector<bool> expected = plainWalkGrid(map);
                map->setAstarPathFinderInfo();
                EXPECT_EQ(walkGrid(map), expected) << stage << " " << map->getMapName() << " " << pass;
                blocked += int(std::count(expected.begin(), expected.end(), true));
                const std::vector<AStarNode>& cells = map->pathFinder().cells();
                if (pass[0] == 'f') freshCells[map] = cells;
                if (pass[0] != 'k') continue;
                const std::vector<AStarNode>& fresh = freshCells[map];
                ASSERT_EQ(cells.size(), fresh.size()) << stage;
                for (size_t i = 0; i < cells.size(); ++i) {
                    const AStarNode &a = cells[i], &b = fresh[i];
                    EXPECT_TRUE(a.centre == b.centre && a.anchor == b.anchor && a.column == b.column &&
                                a.row == b.row && a.blocked == b.blocked)
                        << stage << " " << map->getMapName() << " cell " << i;
                }
            }
            EXPECT_GT(blocked, 0) << stage;
        }
    }
}

TEST_F(BattleWorldTest, WalkGridsOutliveThePurgeButNotATableChange) {
    // The loading scene's purge frees what the next battle parses again, yet the grids it
    // would build again from the same inputs stay; a table that may have changed lets them go.
    setCurrentAct("act_id_0");
    ASSERT_TRUE(buildStage("stga0_0", PLAY_STAGE));
    TileMapNode::clearKeptWalkGrids();
    EXPECT_EQ(TileMapNode::keptWalkGridStats().grids, 0u);
    for (const auto& held : host_->world->maps()) held->setAstarPathFinderInfo();
    const TileMapNode::KeptWalkGrids built = TileMapNode::keptWalkGridStats();
    EXPECT_EQ(built.grids, host_->world->maps().size());
    EXPECT_GT(built.bytes, 0u);

    allCleanupMemory();
    EXPECT_EQ(TileMapNode::keptWalkGridStats().grids, built.grids);
    for (const auto& held : host_->world->maps()) {
        TileMapNode* map = held.get();
        const std::vector<bool> expected = plainWalkGrid(map);
        map->setAstarPathFinderInfo();  // taken as kept: nothing is added
        EXPECT_EQ(walkGrid(map), expected) << map->getMapName();
    }
    EXPECT_EQ(TileMapNode::keptWalkGridStats().grids, built.grids);
    EXPECT_EQ(TileMapNode::keptWalkGridStats().bytes, built.bytes);

    forgetTableValues();
    EXPECT_EQ(TileMapNode::keptWalkGridStats().grids, 0u);
}

TEST_F(BattleWorldTest, SceneViewFollowsTheWorldFromSceneToScene) {
    // The world works out its scene once per scene node: moved to another host it sees that
    // one, taken out it sees none, and a host that went is never mistaken for the one made
    // after it (the same address may come back).
    TileMapCombineNode* world = makeWorld();
    eng::RefPtr<TileMapCombineNode> held(world);
    EXPECT_EQ(world->getBattleWorldScene(), static_cast<BattleWorldScene*>(host_));
    for (int round = 0; round < 3; ++round) {
        eng::Node* holder = world->getParent();
        eng::RefPtr<eng::Node> keepHolder(holder);
        holder->removeFromParent();
        EXPECT_EQ(world->getBattleWorldScene(), nullptr) << round;
        host_->removeFromParent();
        eng::AutoreleasePool::instance().drain();  // the old host goes
        host_ = world_test::RecordingBattleHost::create();
        scene_->addChild(host_, 0, kScreenTag);
        host_->addChild(holder);
        host_->holder = holder;
        host_->world = world;
        EXPECT_EQ(world->getBattleWorldScene(), static_cast<BattleWorldScene*>(host_)) << round;
    }
    EXPECT_EQ(world->getStagePlayScenePoint(), nullptr);  // the recording host is no unit scene
}

namespace {
// Every body of a world (list order), its fixtures and the hand-over, as text.
std::string bodyDump(const b2World& world, const MapBodyHandOver& handOver) {
    std::string out;
    auto num = [&](float v) { out += std::to_string(v) + " "; };
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        out += "body ";
        num(b->GetPosition().x);
        num(b->GetPosition().y);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            out += "\n fixture " + std::to_string(int(f->GetType())) + " " + std::to_string(f->GetFilterData().categoryBits) +
                   "/" + std::to_string(f->GetFilterData().maskBits) + "/" + std::to_string(f->GetFilterData().groupIndex) + ": ";
            if (f->GetType() == b2Shape::e_polygon) {
                const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
                for (int i = 0; i < poly->m_count; ++i) num(poly->m_vertices[i].x), num(poly->m_vertices[i].y);
            } else if (f->GetType() == b2Shape::e_edge) {
                const auto* e = static_cast<const b2EdgeShape*>(f->GetShape());
                for (const b2Vec2& v : {e->m_vertex1, e->m_vertex2}) num(v.x), num(v.y);
            }
        }
        out += "\n";
    }
    for (const PendingObjectBody& o : handOver.objectBodies) out += "object " + o.name + "\n";
    for (const PendingNoPathBody& p : handOver.noPathBodies) {
        out += "deferred " + p.name + " ";
        num(p.x);
        num(p.y);
        out += std::to_string(int(p.fixture.fixture.shape ? p.fixture.fixture.shape->GetType() : -1)) + "\n";
    }
    return out;
}

std::string buildBodies(eng::TmxMapNode* map, Vec2 offset) {
    b2World world(b2Vec2(0, 0));
    MapBodyHandOver handOver;
    TiledObjectBodyCreator creator;
    creator.initMap(map, &world);
    creator.createMapObjectBody(handOver, "collision_line", offset);
    return bodyDump(world, handOver);
}
}  // namespace

TEST_F(BattleWorldTest, MapBodiesFromKeptShapesEqualFreshOnes) {
    // On every sample map, at two offsets: bodies made from the shapes kept for a parse are
    // those made afresh; the purge lets the shapes go, and a map read again gets its own.
    int bodies = 0;
    for (const char* name : {"stga0_0_a.tmx", "stga0_0_b.tmx", "stga0_1_a.tmx", "stga0_2_a.tmx", "stga0_3_a.tmx",
                             "stga1_1_a.tmx", "dun_bug_hunt_0.tmx", "dun_mastery_0.tmx", "stg_puzzle_0_a.tmx",
                             "stg_test_boss.tmx", "wd_forest_0.tmx", "wd_wave_0.tmx"}) {
        eng::RefPtr<eng::TmxMapNode> map(eng::TmxMapNode::create(std::string("Res/map/") + name));
        ASSERT_TRUE(map) << name;
        map->setPosition(Vec2(7, -3));
        for (Vec2 offset : {Vec2(), Vec2(1000, 250)}) {
            TiledObjectBodyCreator::clearKeptShapes();
            const std::string fresh = buildBodies(map.get(), offset);
            const size_t kept = TiledObjectBodyCreator::keptShapeGroups();
            EXPECT_EQ(buildBodies(map.get(), offset), fresh) << name;
            EXPECT_EQ(TiledObjectBodyCreator::keptShapeGroups(), kept) << name;  // taken, not made again
            bodies += int(std::count(fresh.begin(), fresh.end(), 'b'));
        }
    }
    EXPECT_GT(bodies, 0);

    // The map's nine-point polygon gives its message at every build, kept shapes or not.
    int messages = 0;
    eng::LogSink before = eng::setLogSink([&](eng::LogLevel, const std::string& text) {
        if (text.find("more than 8") != std::string::npos) ++messages;
    });
    eng::RefPtr<eng::TmxMapNode> first(eng::TmxMapNode::create("Res/map/stga0_0_a.tmx"));
    TiledObjectBodyCreator::clearKeptShapes();
    const std::string fresh = buildBodies(first.get(), Vec2());
    ASSERT_EQ(TiledObjectBodyCreator::keptShapeGroups(), 1u);
    buildBodies(first.get(), Vec2());
    eng::setLogSink(before);
    EXPECT_EQ(messages, 2);
    eng::TmxMapInfo::clearCache();  // the file is read again: another parse, its own shapes
    eng::RefPtr<eng::TmxMapNode> again(eng::TmxMapNode::create("Res/map/stga0_0_a.tmx"));
    ASSERT_NE(&again->getMapInfo(), &first->getMapInfo());
    EXPECT_EQ(buildBodies(again.get(), Vec2()), fresh);
    EXPECT_EQ(TiledObjectBodyCreator::keptShapeGroups(), 2u);
    allCleanupMemory();
    EXPECT_EQ(TiledObjectBodyCreator::keptShapeGroups(), 0u);
}

TEST_F(BattleWorldTest, DecorationsFromKeptRowsEqualFreshOnes) {
    // Decorations made from the kept "object_data" rows are those made from the table; the
    // purge and a table change let the rows go.
    auto dump = [](const TileMapCombineNode* world) {
        std::string out;
        for (const MAP_OBJ_NODE& o : world->mapObjects()) {
            const eng::Node* n = o.sprite ? static_cast<const eng::Node*>(o.sprite.get())
                                          : static_cast<const eng::Node*>(o.effectSkeleton.get());
            out += o.objectDataId + "|" + o.name + "|" + o.eventId + "|";
            if (!n) continue;
            for (float v : {n->getPositionX(), n->getPositionY(), n->getScaleX(), n->getScaleY(), n->getAnchorPoint().x,
                            n->getAnchorPoint().y, float(n->getLocalZOrder()), float(n->getChildrenCount())})
                out += std::to_string(v) + ",";
            out += o.sprite ? "sprite\n" : "skeleton\n";
        }
        return out;
    };
    setCurrentAct("act_id_0");
    for (const char* stage : {"stga0_0", "stga0_1", "stga0_2", "dun_bug_hunt_0"}) {
        const int type = std::string(stage).rfind("dun_", 0) == 0 ? PLAY_ACT_DUNGEON : PLAY_STAGE;
        TileMapNode::clearKeptDecoRows();
        ASSERT_TRUE(buildStage(stage, type)) << stage;
        const std::string fresh = dump(host_->world);
        ASSERT_TRUE(buildStage(stage, type)) << stage;
        EXPECT_EQ(dump(host_->world), fresh) << stage;
    }
    EXPECT_GT(TileMapNode::keptDecoRowCount(), 0u);
    allCleanupMemory();
    EXPECT_EQ(TileMapNode::keptDecoRowCount(), 0u);
    ASSERT_TRUE(buildStage("stga0_0"));
    EXPECT_GT(TileMapNode::keptDecoRowCount(), 0u);
    forgetTableValues();
    EXPECT_EQ(TileMapNode::keptDecoRowCount(), 0u);
}

TEST_F(BattleWorldTest, KeptBodySizesAreTheTablesOnEveryRow) {
    // Every "char_data" row, read twice (the second from the kept sizes), across a purge:
    // column 15, at least 1; an id without a row is 1.
    const auto* rows = GameFileDataInfo::getInstance()->getTable("char_data");
    ASSERT_TRUE(rows);
    ASSERT_FALSE(rows->empty());
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2) allCleanupMemory();
        for (const auto& [id, row] : *rows) {
            const float expected = std::max(1.f, records::toFloat(records::tableField("char_data", id, 15)));
            EXPECT_EQ(TileMapCombineNode::unitBodySize(id), expected) << id << " pass " << pass;
        }
        EXPECT_EQ(TileMapCombineNode::unitBodySize("no_such_unit"), 1.f);
    }
}
