// The battle world with its units: the party and the monsters of the sample stages built in
// the battle host, their bodies and filters in the physics world, the routing that queues
// their moves, a headless frame that draws them and the teardown that drops their bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <regex>
#include <set>

#include "battle/units/GameAINode.h"
#include "battle/world/tests/BattleHostTestSupport.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/util/GameSeams.h"
#include "engine/tmx/TmxMap.h"

using eng::Vec2;
using world_test::BattleWorldTest;
using world_test::saveFormation;

namespace {
namespace fs = std::filesystem;

const char* kMapA = "stga0_0_a.tmx";
const char* kMapB = "stga0_0_b.tmx";

Vec2 onMap(TileMapNode* map, float x, float y) {
    return map->getScreenPointIsometricTileMapObject(Vec2(x, y)) + map->getPosition();
}

class BattleWorldUnitsTest : public BattleWorldTest {
protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        for (const char* id : {"chhero_3", "chhero_10", "chhero_17"}) heroes_.push_back(world_test::makePartyHero(id));
        for (auto& h : heroes_) getPartyListP()->push_back(&h);
    }
    static B2DBodyNode* unitWithCheckId(TileMapCombineNode* world, const std::string& id, int nth = 0) {
        for (B2DBodyNode* u : world->monsterList())
            if (u->checkId == id && nth-- == 0) return u;
        return nullptr;
    }
    // Steps the physics world and lets every unit take its body's place.
    static void step(TileMapCombineNode* world, int frames) {
        for (int i = 0; i < frames; ++i) {
            world->getPhysicsWorld()->Step(1.f / 60.f, 8, 3);
            for (auto* list : {&world->heroList(), &world->monsterList()})
                for (B2DBodyNode* u : *list)
                    if (u->body) u->setPosition(u->body->GetPosition().x * 32.f, u->body->GetPosition().y * 32.f);
        }
    }
    std::vector<_ST_J_HERO_INFO> heroes_;
};
}  // namespace

TEST_F(BattleWorldUnitsTest, TwoMapStageSpawnsThePartyAndTheMonsters) {
    saveFormation({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 1);
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    TileMapNode* a = map(kMapA);
    Vec2 spawn;
    ASSERT_TRUE(a->getHeroSpawnPoint(&spawn));
    // The party stands at "hero_spawn"; slot 1 leads; the others walk to their places.
    ASSERT_EQ(world->heroList().size(), 3u);
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->partySlot, 1);
    EXPECT_EQ(world->getHeroB2DBodyNode("chhero_10"), leader);
    for (B2DBodyNode* h : world->heroList()) {
        EXPECT_EQ(h->getPosition(), spawn) << h->unitId;
        EXPECT_EQ(h->map, a);
        EXPECT_EQ(h->getParent(), world);
        EXPECT_EQ(h->getLocalZOrder(), world->zOrderForY(spawn.y));
        const b2Filter& f = h->body->GetFixtureList()->GetFilterData();
        EXPECT_EQ(f.categoryBits, 2);
        EXPECT_EQ(f.maskBits, 0xFFFD);
        if (h == leader) {
            EXPECT_FALSE(h->isMoving());
            continue;
        }
        // The follower's queue ends at its place: leader + offset on the grid, 100 px a step.
        ASSERT_TRUE(h->isMoving()) << h->unitId;
        const Vec2 place = spawn + world->formationOffset(h->partySlot);
        const Vec2 last = h->moveQueue.empty() ? place : h->moveQueue.back().points.back();
        EXPECT_LE(std::fabs(last.x - place.x), 15.f) << h->unitId;
        EXPECT_LE(std::fabs(last.y - place.y), 15.f) << h->unitId;
    }
    // Monsters of both maps with their check ids, activities and click events.
    B2DBodyNode* gate = unitWithCheckId(world, "boss_gate_a");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->activity, 3);
    EXPECT_EQ(gate->clickEventId, "evt_mon_0");
    EXPECT_EQ(gate->body->GetType(), b2_staticBody);
    for (int i = 0; i < 3; ++i) {
        B2DBodyNode* slime = unitWithCheckId(world, "grp_a", i);
        ASSERT_NE(slime, nullptr);
        EXPECT_EQ(slime->unitId, "chmon_slime");
        EXPECT_EQ(slime->activity, 1);
        EXPECT_EQ(slime->map, a);
        EXPECT_EQ(slime->body->GetType(), b2_dynamicBody);
        const b2Filter& f = slime->body->GetFixtureList()->GetFilterData();
        EXPECT_EQ(f.categoryBits, 1);
        EXPECT_EQ(f.maskBits, 3);
        EXPECT_EQ(slime->combat.hp, slime->combat.maxHp);
    }
    B2DBodyNode* goblin = unitWithCheckId(world, "grp_b");
    ASSERT_NE(goblin, nullptr);
    EXPECT_EQ(goblin->map, map(kMapB));
    // One serial number per unit, found again by it.
    std::set<int> serials;
    for (auto* list : {&world->heroList(), &world->monsterList()})
        for (B2DBodyNode* u : *list) {
            serials.insert(u->index);
            EXPECT_EQ(world->findUnitBySerial(u->index), u);
        }
    EXPECT_EQ(serials.size(), world->heroList().size() + world->monsterList().size());
    EXPECT_EQ(world->unitSerial(), int(serials.size()));
    EXPECT_EQ(world->getB2DBodyNodeByCheckId("grp_b"), goblin);
    EXPECT_EQ(world->findUnitBySerial(9999), nullptr);
    // The removal contract: out of the list, marked, body gone; its serial finds nothing.
    eng::RefPtr<B2DBodyNode> keep(goblin);
    const int serial = goblin->index;
    world->removeUnit(goblin);
    EXPECT_TRUE(keep->removed);
    EXPECT_EQ(keep->body, nullptr);
    EXPECT_EQ(keep->getParent(), nullptr);
    EXPECT_EQ(world->findUnitBySerial(serial), nullptr);
}

TEST_F(BattleWorldUnitsTest, DamagedFormationStillPlacesEveryone) {
    saveFormation({{0, 0, 0}, {7, 1, 0}}, 9);
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->partySlot, 0);
    int moving = 0;
    for (B2DBodyNode* h : world->heroList())
        if (h != leader && h->isMoving()) ++moving;
    EXPECT_EQ(moving, 2);
}

TEST_F(BattleWorldUnitsTest, RoutingQueuesMovesOnUnits) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    TileMapNode* a = map(kMapA);
    TileMapNode* b = map(kMapB);
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    // A tap on the map routes the leader; a tap off every map keeps that queue.
    ASSERT_TRUE(world->checkHeroTapWithPoint(onMap(a, 300, 240)));
    ASSERT_TRUE(leader->isMoving());
    const auto queued = leader->moveQueue.size();
    EXPECT_FALSE(world->checkHeroTapWithPoint(Vec2(-800, -800)));
    EXPECT_TRUE(leader->isMoving());
    EXPECT_EQ(leader->moveQueue.size(), queued);
    // A point on the other map: two legs through an exit and an entry.
    game_seams::seedRandom(7);
    EXPECT_EQ(world->checkHeroPointWithLeaderPoint(leader, onMap(b, 200, 260)), b);
    EXPECT_TRUE(leader->isMoving());
    EXPECT_EQ(leader->moveQueue.size(), 2u);  // the rest of the first leg and the second
    // A unit on the other map finds its map again from its position.
    leader->setPosition(onMap(b, 200, 260));
    EXPECT_TRUE(world->checkMoveTileMapNode(leader));
    EXPECT_EQ(leader->map, b);
    leader->setPosition(Vec2(-800, -800));
    EXPECT_FALSE(world->checkMoveTileMapNode(leader));
    EXPECT_EQ(leader->map, b);
    // Monsters route on their own map only; a chaser gets one point, others the whole path.
    B2DBodyNode* slime = unitWithCheckId(world, "grp_a");
    ASSERT_NE(slime, nullptr);
    EXPECT_FALSE(world->checkMonTapWithPoint(onMap(b, 200, 260), slime));
    const Vec2 far = onMap(a, 100, 420);
    ASSERT_TRUE(world->checkMonTapWithPoint(far, slime));
    const size_t whole = slime->moveQueue.empty() ? 1 : slime->moveQueue.front().points.size() + 1;
    EXPECT_GT(whole, 2u);
    slime->ai()->state = AI_STAT_MOVE_TARGET;
    ASSERT_TRUE(world->checkMonTapWithPoint(far, slime));
    EXPECT_TRUE(slime->isMoving());
    EXPECT_TRUE(slime->moveQueue.empty());  // its single point is being walked
}

TEST_F(BattleWorldUnitsTest, EachRouteQueuesItsOwnPathAfterLongerOrFailedOnes) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    TileMapNode* a = map(kMapA);
    B2DBodyNode* slime = unitWithCheckId(world, "grp_a");
    ASSERT_NE(slime, nullptr);
    const Vec2 start = slime->getPosition();
    // Long, short, unreachable and long again: the room a route leaves behind never shows in
    // the next one, which queues exactly the path the map plans (its first point being walked).
    const struct {
        float x, y;
        bool reachable;
    } targets[] = {{100, 420, true}, {start.x, start.y, false}, {130, 300, true}, {5000, 5000, false},
                   {60, 440, true}, {120, 310, true}};
    for (const auto& t : targets) {
        slime->setPosition(start);
        slime->moveQueue.clear();
        const Vec2 to = t.reachable ? onMap(a, t.x, t.y) : Vec2(t.x, t.y);
        std::vector<Vec2> fresh;
        const bool planned = a->tapWithPoint(fresh, 1, start, to) == 1 && !fresh.empty();
        SCOPED_TRACE(testing::Message() << "to " << to.x << "," << to.y);
        ASSERT_EQ(world->checkMonTapWithPoint(to, slime), planned);
        if (!planned) continue;
        ASSERT_GT(fresh.size(), 1u);
        ASSERT_EQ(slime->moveQueue.size(), 1u);
        const std::list<Vec2> rest(fresh.begin() + 1, fresh.end());
        EXPECT_EQ(slime->moveQueue.front().points, rest);
    }
}

TEST_F(BattleWorldUnitsTest, MovingHeroesPassThroughEachOtherWhileMonstersCollide) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    ASSERT_GE(world->heroList().size(), 2u);
    B2DBodyNode* h1 = world->heroList()[0];
    B2DBodyNode* h2 = world->heroList()[1];
    B2DBodyNode* m1 = unitWithCheckId(world, "grp_a", 0);
    B2DBodyNode* m2 = unitWithCheckId(world, "grp_a", 1);
    ASSERT_TRUE(m1 && m2);
    auto collide = [&](B2DBodyNode* u, B2DBodyNode* v, Vec2 at) {
        u->body->SetTransform(b2Vec2((at.x - 60) / 32, at.y / 32), 0);
        v->body->SetTransform(b2Vec2((at.x + 60) / 32, at.y / 32), 0);
        u->body->SetLinearVelocity(b2Vec2(4, 0));
        v->body->SetLinearVelocity(b2Vec2(-4, 0));
    };
    // Moving heroes take the group the AI gives them and cross.
    for (B2DBodyNode* h : {h1, h2}) {
        b2Filter f = h->body->GetFixtureList()->GetFilterData();
        f.groupIndex = -2;
        h->body->GetFixtureList()->SetFilterData(f);
    }
    // Away from the map bodies: only the two units meet.
    const Vec2 field(-2000, -2000);
    collide(h1, h2, field);
    collide(m1, m2, field + Vec2(0, 400));
    step(world, 60);
    EXPECT_GT(h1->getPositionX(), h2->getPositionX());
    EXPECT_LT(m1->getPositionX(), m2->getPositionX());
}

TEST_F(BattleWorldUnitsTest, HeadlessFrameDrawsUnitsAndTeardownDropsTheirBodies) {
    ASSERT_TRUE(buildStage("stga0_0"));
    driver_->runScene(scene_.get());
    driver_->step(3);
    auto drawn = [&](const std::string& file) { return world_test::drewTexture(*driver_, file); };
    EXPECT_TRUE(drawn("map/sample_iso_tiles.png"));
    EXPECT_TRUE(drawn("map/mapobj/obj_rock.png"));
    EXPECT_TRUE(drawn("char_effect/")) << "unit skeletons";
    // A unit someone still holds outlives the world without a body (the sanitizer build
    // checks that nobody reaches a freed one).
    eng::RefPtr<B2DBodyNode> kept(host_->world->heroList().front());
    host_->holder->removeAllChildren();
    scene_.reset();
    driver_.reset();
    eng::AutoreleasePool::instance().drain();
    EXPECT_EQ(kept->body, nullptr);
    EXPECT_TRUE(kept->removed);
    EXPECT_EQ(kept->getWorld(), nullptr);
}

// Every stage of the sample documents builds with its units, and the names the scripts and
// maps use exist: unit ids in "char_data", dummy points on the maps, objects in "object_data".
TEST_F(BattleWorldUnitsTest, SampleStagesAgreeWithTheirScriptsAndTables) {
    const fs::path src(std::getenv("GAME_TEST_SRC"));
    auto* tables = GameFileDataInfo::getInstance();
    setCurrentAct("act_id_0");
    struct StageRef {
        const _ST_STAGE_OBJECT* stage;
        int type;
    };
    std::vector<StageRef> all;
    for (const _ST_ACT_DATA& act : getGameProgressP()->acts) {
        for (const auto& [id, stage] : act.stages) all.push_back({&stage, PLAY_STAGE});
        if (act.id == "act_id_0")
            for (const auto& [id, stage] : act.dungeons) all.push_back({&stage, PLAY_ACT_DUNGEON});
    }
    for (const auto& [id, stage] : getGameProgressP()->weeklyDungeons)
        all.push_back({&stage, id.find("wave") == std::string::npos ? PLAY_WEEKLY : PLAY_WEEKLY_WAVE});
    ASSERT_GE(all.size(), 10u);
    const std::regex unitRe("chmon_[a-z0-9_]+|chhero_[0-9]+"), dummyRe("dummy_[a-z0-9_]+");
    for (const StageRef& ref : all) {
        const std::string id = ref.stage->id;
        GameMsgEvent::destroyInstance();
        ASSERT_TRUE(buildStage(id, ref.type)) << id;
        TileMapCombineNode* world = host_->world;
        EXPECT_FALSE(GameMsgEvent::getInstance()->events.empty()) << id << ": its script loads";
        // Every "mon_spawn" object with a "mon_id" became a unit.
        size_t spawns = 0;
        for (const eng::RefPtr<TileMapNode>& m : world->maps()) {
            const eng::TmxObjectGroup* g = m->getTmxMap()->getObjectGroup("mon_spawn");
            for (const eng::TmxObject& o : g ? g->objects : std::vector<eng::TmxObject>{}) {
                if (!o.properties.has("mon_id")) continue;
                ++spawns;
                EXPECT_NE(tables->getValueDataFromKeyValMap("char_data", o.properties.getString("mon_id")), nullptr)
                    << id << " " << o.properties.getString("mon_id");
            }
            const eng::TmxObjectGroup* deco = m->getTmxMap()->getObjectGroup("deco_object");
            for (const eng::TmxObject& o : deco ? deco->objects : std::vector<eng::TmxObject>{})
                if (o.properties.has("map_obj_id")) {
                    EXPECT_NE(tables->getValueDataFromKeyValMap("object_data", o.properties.getString("map_obj_id")),
                              nullptr)
                        << id << " " << o.properties.getString("map_obj_id");
                }
        }
        EXPECT_EQ(world->monsterList().size(), spawns) << id;
        EXPECT_FALSE(world->heroList().empty()) << id;
        // The script's unit ids and dummy points.
        const std::string script = readText((src / "content" / "map" / ref.stage->map.event).string());
        ASSERT_FALSE(script.empty()) << ref.stage->map.event;
        std::set<std::string> units, dummies;
        for (auto it = std::sregex_iterator(script.begin(), script.end(), unitRe); it != std::sregex_iterator(); ++it)
            units.insert(it->str());
        for (auto it = std::sregex_iterator(script.begin(), script.end(), dummyRe); it != std::sregex_iterator(); ++it)
            dummies.insert(it->str());
        for (const std::string& u : units)
            EXPECT_NE(tables->getValueDataFromKeyValMap("char_data", u), nullptr) << id << " " << u;
        for (const std::string& d : dummies) {
            bool found = false;
            for (const MAP_DUMMY_POINT_INFO& p : world->dummyPoints()) found = found || p.name == d;
            EXPECT_TRUE(found) << id << " " << d;
        }
    }
}

// The build reads the stage's script first: its event areas join their events, and a script
// that spawns the party itself leaves the party to its map-start actions.
TEST_F(BattleWorldUnitsTest, ScriptedPartySpawnAndEventAreas) {
    const std::string script =
        "{\"events\":["
        "{\"id\":\"evt_step_0\",\"trigger\":\"STEP_POS\",\"condition\":\"N\",\"Mcondition\":\"N\","
        "\"result\":\"EVENT_START_STAGE,1\",\"Mresult\":\"N\"},"
        "{\"id\":\"evt_start\",\"trigger\":\"MAP_START\",\"condition\":\"N\",\"Mcondition\":\"N\","
        "\"result\":\"EVENT_CHANGE_HERO_SPAWN,stga0_0_a.tmx,3,4\",\"Mresult\":\"N\"}]}";
    std::filesystem::create_directories(dir_ + "Res/map");
    ASSERT_TRUE(localDataFileSave(dir_ + "Res/map/stg_units_event.json", script));
    eng::FileUtils::getInstance()->purgeCachedEntries();
    _ST_STAGE_OBJECT* stage = getStageObjectP("stga0_0");
    ASSERT_NE(stage, nullptr);
    stage->map.event = "stg_units_event.json";
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    EXPECT_TRUE(world->scriptSpawnsParty());
    EXPECT_TRUE(world->heroList().empty());
    EXPECT_FALSE(world->monsterList().empty());
    _ST_EVENT_DATA* step = GameMsgEvent::getInstance()->getOneStageEventData("evt_step_0");
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->conditions.size(), 1u);
    EXPECT_EQ(step->conditions[0].kind, 14);
    ASSERT_EQ(step->conditions[0].polygons.size(), 1u);
    EXPECT_EQ(step->conditions[0].polygons[0].size(), 4u);
}

// What a unit asks of the world through its interface: a spawn, a pending map body of its
// check id, the dummy points and the skeleton cache.
TEST_F(BattleWorldUnitsTest, UnitsSpawnAndAdoptBodiesThroughTheirWorld) {
    ASSERT_TRUE(buildStage("stga0_0"));
    TileMapCombineNode* world = host_->world;
    UnitWorld* units = world;
    // A pending no-path body named by the spawn's check id becomes the unit's body.
    PendingNoPathBody pending;
    pending.name = "gate_x";
    auto shape = std::make_unique<b2CircleShape>();
    shape->m_radius = 1;
    pending.fixture.setShape(std::move(shape));
    pending.x = 10;
    pending.y = 5;
    world->bodyHandOver().noPathBodies.push_back(std::move(pending));
    UnitSpawnRequest request;
    request.unitId = "chmon_gate_wood";
    request.position = onMap(map(kMapA), 300, 200);
    request.checkId = "gate_x";
    request.summonerIndex = 4;
    const size_t before = world->monsterList().size();
    B2DBodyNode* gate = units->addEvtOneMonster(request);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(world->monsterList().size(), before + 1);
    EXPECT_EQ(gate->map, map(kMapA));
    EXPECT_EQ(gate->summonerIndex, 4);
    ASSERT_NE(gate->body, nullptr);
    EXPECT_EQ(gate->body->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(gate->body->GetPosition().x, 10);
    EXPECT_EQ(gate->body->GetUserData().pointer, reinterpret_cast<uintptr_t>(gate));
    EXPECT_TRUE(world->bodyHandOver().noPathBodies.empty());
    EXPECT_EQ(units->findUnitBySerial(gate->index), gate);
    // An id without a row spawns nothing.
    request.unitId = "chmon_nobody";
    EXPECT_EQ(units->addEvtOneMonster(request), nullptr);
    // Dummy points by name on any map; the skeleton cache is the world's.
    EXPECT_EQ(units->getDummyObjectPosition("dummy_boss"), world->getDummyObjectPosition(kMapB, "dummy_boss"));
    EXPECT_EQ(units->getDummyObjectPosition("nowhere"), Vec2());
    const size_t cached = world->skeletonCacheSize();
    EXPECT_NE(units->getSpineSkeletonRenderer("Res/effects/char_effect/sample_hero_se.json",
                                              "Res/effects/char_effect/sample_hero.atlas"),
              nullptr);
    EXPECT_EQ(world->skeletonCacheSize(), cached);
    EXPECT_EQ(units->getStageUtilNode()->getParent(), world);
    EXPECT_TRUE(units->getStageUtilNode()->checkExistUnitAniInfo("chmon_gate_wood"));
}

// The under-unit effect holder stands where its unit stands, also on a map that is not at
// the world's origin.
TEST_F(BattleWorldUnitsTest, EffectHolderUnderAUnitOfTheSecondMap) {
    ASSERT_TRUE(buildStage("stga0_0"));
    B2DBodyNode* goblin = nullptr;
    for (B2DBodyNode* u : host_->world->monsterList())
        if (u->map == map(kMapB)) goblin = u;
    ASSERT_NE(goblin, nullptr);
    eng::Node* under = goblin->effectsUnder.get();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->getParent(), goblin->getParent());
    EXPECT_EQ(under->getPosition(), goblin->getPosition());
    EXPECT_LT(under->getLocalZOrder(), goblin->getLocalZOrder());
}
