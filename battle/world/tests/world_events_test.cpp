// The battle world as the event engine's world, in the battle host: the puzzle stage's script
// bound and its MAP_START run at build, the STEP_POS area of its map, its key gate, key
// portals, shuttle portal, treasure box, lucky cat and shrines, the party's teleport with the
// camera's "BCP" rule, and actions that name what is not there.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/units/GameAINode.h"
#include "battle/units/testing/RecordingUnitScene.h"
#include "battle/world/event/EventActionKeywords.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/tests/BattleHostTestSupport.h"
#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Medals.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"

using eng::Vec2;
using world_test::BattleWorldTest;

namespace {

const char* kStage = "stg_puzzle_0";
const char* kMapA = "stg_puzzle_0_a.tmx";
const char* kMapB = "stg_puzzle_0_b.tmx";

// The recording host as the battle scene of both interfaces: what the units and the event
// engine ask of it.
class EventBattleHost : public world_test::RecordingBattleHost, public RecordingUnitScene, public EventScene {
public:
    static EventBattleHost* create() { return eng::createAutoreleased<EventBattleHost>(); }
    // Coordinates are cut to whole pixels, so a test must convert its expected point with the same
    // int() before comparing.
    void setCamFixedPoint(Vec2 p) override {
        camera = "fixed:" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    }
    void freeCamFixedPoint() override { camera = "free"; }
    // Records show, id and kind in one string and drops the last flag. Hiding with an empty id and
    // kind 0 reads "click-btn:0,,0".
    void setNpcCharClickMenuBtnShow(bool show, const std::string& id, int kind, bool) override {
        RecordingUnitScene::calls.push_back("click-btn:" + std::string(show ? "1," : "0,") + id + "," +
                                            std::to_string(kind));
    }
    // The bar between text and colour lets toasted() match a complete text without knowing its
    // colour.
    void showShortMessage(const std::string& text, const std::string& colour, float, const std::string&) override {
        toasts.push_back(text + "|" + colour);
    }
    void addPlayingRewardItem(const std::string& id, int count, const std::string&) override {
        rewards.push_back(id + ":" + std::to_string(count));
    }
    // Holds only the latest camera call, so a test clears it before the step it wants to observe.
    std::string camera;
    std::vector<std::string> toasts, rewards;
};

// The leader as the conditions read it (the spawner's side of the world answers it in the
// game; the world here adds it for its own tests).
class LeaderWorld : public TileMapCombineNode {
public:
    static LeaderWorld* create() { return eng::createAutoreleased<LeaderWorld>(); }
    // Either output may be null when the caller needs only the other. Without a leader both are
    // left untouched and the answer is false.
    bool eventLeader(std::string* unitId, Vec2* position) const override {
        B2DBodyNode* l = getHeroLeaderB2DBodyNode();
        if (!l) return false;
        if (unitId) *unitId = l->unitId;
        if (position) *position = l->getPosition();
        return true;
    }
    // The aim markers as the tick's side of the world would hand them out.
    UnitAimMarkers* aimMarkers() override { return withMarkers ? &markers : nullptr; }
    // Off by default, so the world reports no aim markers unless a test asks for them.
    bool withMarkers = false;
    UnitAimMarkers markers;
};

class WorldEventsTest : public BattleWorldTest {
protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        // All heroes are stored before the next loop takes their addresses. Pushing and taking
        // addresses in one loop would leave dangling pointers in the party list once the vector
        // reallocates.
        for (const char* id : {"chhero_3", "chhero_10"}) heroes_.push_back(makeHero(id));
        for (auto& h : heroes_) getPartyListP()->push_back(&h);
        world_test::saveFormation({{0, 1, 1}, {1, 2, 1}}, 0);
        // The flags are loaded before any build, because the stage script reads them when it
        // chooses between the lucky cat and its drop.
        loadGlobalEventFlageData();
        ev = GameMsgEvent::getInstance();
    }
    static _ST_J_HERO_INFO makeHero(const std::string& heroId) { return world_test::makePartyHero(heroId); }
    // Builds the stage under the event-aware host and runs the first frames' queued actions.
    TileMapCombineNode* build(const std::string& stageId = kStage) {
        // Stage id and play type must be set before the map loads, since loadIsolTileMap() takes
        // no arguments and has to find its stage elsewhere.
        setStagePlay(stageId, PLAY_STAGE);
        getStagePlayP()->stageId = stageId;
        getStagePlayP()->playType = PLAY_STAGE;
        scene_ = eng::Scene::create();
        host = EventBattleHost::create();
        // The base fixture keeps its own host pointer, which must name the same object as the
        // typed one here.
        host_ = host;
        scene_->addChild(host, 0, kScreenTag);
        host->holder = eng::Node::create();
        host->addChild(host->holder);
        host->world = LeaderWorld::create();
        // The world hangs below the host in the scene before it loads, so the script's first
        // actions can already reach the host.
        host->holder->addChild(host->world);
        world = host->world;
        // A failed load returns null without draining, which is why tests wrap build() in an
        // assertion.
        if (!world->loadIsolTileMap()) return nullptr;
        drain();
        return world;
    }
    void drain() {
        // Makes a fixed number of passes instead of looping until the queue is empty, so an action
        // that calls another event has later passes in which the new actions can run.
        for (int i = 0; i < 4; ++i) ev->gmMsgEventAction();
    }
    // The pointer reaches into the world's own list, so look the object up again after any step
    // that adds or removes one. Null means no object has that name.
    const MAP_OBJ_NODE* object(const std::string& name) const {
        for (const MAP_OBJ_NODE& o : world->mapObjects())
            if (o.name == name) return &o;
        return nullptr;
    }
    // The id of the generated event with that trigger whose first action names the text.
    std::string eventWith(int trigger, const std::string& firstArg) const {
        for (const _ST_EVENT_DATA& e : ev->events)
            if (e.trigger == trigger && !e.actions.empty() && !e.actions[0].strArgs.empty() &&
                e.actions[0].strArgs[0] == firstArg)
                return e.id;
        return "";
    }
    // The HUD's button on an object: its click event's actions queued when they hold, then run.
    bool clickObject(const std::string& name, bool direct) {
        const MAP_OBJ_NODE* o = object(name);
        if (!o || o->eventId.empty()) return false;
        const std::string id = o->eventId;
        // Direct and ordinary clicks are separate checks, so a test has to pass the kind its
        // object's event uses.
        auto* actions = direct ? ev->checkDirectNpcClickEventCondition(*world, id) : ev->checkNpcClickEventCondition(*world, id);
        if (!actions) return false;
        ev->addListRunEvtAction(*actions);
        drain();
        return true;
    }
    // An unknown name fails the test but does not stop it; the default point is then returned.
    Vec2 dummy(const std::string& map, const std::string& name) const {
        Vec2 p;
        EXPECT_TRUE(world->getDummyObjectPosition(map, name, &p)) << map << " " << name;
        return p;
    }
    std::string mapOf(const B2DBodyNode* u) const {
        const auto* m = dynamic_cast<const TileMapNode*>(u->map);
        return m ? m->getMapName() : "";
    }
    bool toasted(const std::string& key) const {
        const std::string text = getLocalString(key);
        // A match at position 0 is a prefix test, and the bar in it stops a longer message from
        // matching. The search covers all toasts since the list was last cleared.
        return std::any_of(host->toasts.begin(), host->toasts.end(),
                           [&](const std::string& t) { return t.rfind(text + "|", 0) == 0; });
    }

    // The party list points into this vector, so it must not grow after SetUp().
    std::vector<_ST_J_HERO_INFO> heroes_;
    GameMsgEvent* ev = nullptr;
    EventBattleHost* host = nullptr;
    TileMapCombineNode* world = nullptr;
};

}  // namespace

TEST_F(WorldEventsTest, BuildBindsTheWorldAndRunsMapStartWithEveryBatchKeyword) {
    ASSERT_TRUE(build());
    EXPECT_EQ(ev->eventWorld(), world);
    ASSERT_NE(ev->getOneStageEventData("evt_start"), nullptr);
    // The batch expanders' objects stand at their dummy points (portal B of map "puzzle_b"
    // found through the nickname the script sets first).
    struct Expect {
        const char* name;
        const char* row;
        const char* map;
        const char* dummy;
        int enabled;
    };
    const Expect expected[] = {
        {"portal_a", "obj_puzzle_portal_a_key", kMapA, "dummy_portal_a", 1},
        {"portal_b", "obj_puzzle_portal_b_key", kMapA, "dummy_portal_b", 0},  // the switched-off family
        {"portal_b_out", "obj_puzzle_portal_b", kMapB, "dummy_portal_b_out", 1},
        {"shuttle_a", "obj_portal_stone", kMapA, "dummy_shuttle", 1},
        {"shuttle_b", "obj_portal_stone", kMapB, "dummy_shuttle_out", 1},
        {"shrine_hp", "obj_shrine_hp_on", kMapA, "dummy_shrine_hp", 1},
        {"shrine_mp", "obj_shrine_mp_on", kMapA, "dummy_shrine_mp", 1},
        {"event_lucky_cat_flag_07", "obj_com_maneki_neko", kMapA, "dummy_cat", 1},
    };
    for (const Expect& e : expected) {
        const MAP_OBJ_NODE* o = object(e.name);
        ASSERT_NE(o, nullptr) << e.name;
        EXPECT_EQ(o->objectDataId, e.row) << e.name;
        EXPECT_EQ(o->enabled, e.enabled) << e.name;
        ASSERT_TRUE(o->sprite) << e.name;
        // The dummy point is relative to the map layer, so the layer's own position is added to
        // get the place of the sprite.
        EXPECT_EQ(o->sprite->getPosition(), dummy(e.map, e.dummy) + world->getMapLayer()->getPosition()) << e.name;
    }
    // The box is a generated name; it stands at its dummy with a body.
    const auto box = std::find_if(world->mapObjects().begin(), world->mapObjects().end(),
                                  [](const MAP_OBJ_NODE& o) { return o.objectDataId == "obj_com_treasure_box_a"; });
    ASSERT_NE(box, world->mapObjects().end());
    EXPECT_NE(box->body, nullptr);
    // The stage's info popup keys and a medal the script grants once.
    std::string title, text;
    ASSERT_TRUE(world->eventStageInfoKeys(&title, &text));
    EXPECT_EQ(title, "str_stg_puzzle_0");
    EXPECT_EQ(text, "str_stg_puzzle_0_desc");
    GamePlayCommonInfo::getInstance()->setBasicMedalInfo();
    // Ownership is reset first so that the grant has something to change. The first call then
    // returns true and the second false.
    GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_0", false);
    EXPECT_TRUE(world->eventSetMedal("emblem_id_0"));
    EXPECT_TRUE(GamePlayCommonInfo::getInstance()->getOneMedalInfoByMedalId("emblem_id_0")->owned);
    EXPECT_FALSE(world->eventSetMedal("emblem_id_0")) << "already obtained";
    // Both key gates' families were generated (their units are the spawner's).
    EXPECT_NE(eventWith(TRIGGER_MAP_START, "chmon_cm12"), "");
    EXPECT_NE(eventWith(TRIGGER_MAP_START, "chmon_cm13"), "");
}

TEST_F(WorldEventsTest, LeaderInTheStepAreaQueuesItsActions) {
    ASSERT_TRUE(build());
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    // Empties what the start of the stage may have left, so that the sizes below count the step
    // area's actions alone.
    ev->stageQueue.clear();
    ev->heroLeaderStepPosStageEventActionCheck(1 / 60.f, *world);
    EXPECT_TRUE(ev->stageQueue.empty()) << "the party starts outside the area";
    TileMapNode* a = map(kMapA);
    // (220, 220) is in the map's object coordinates. It is turned into an isometric screen point
    // and moved by the map's position, because the leader's position is in the world's space.
    leader->setPosition(a->getScreenPointIsometricTileMapObject(Vec2(220, 220)) + a->getPosition());
    ev->heroLeaderStepPosStageEventActionCheck(1 / 60.f, *world);
    ASSERT_EQ(ev->stageQueue.size(), 3u);
    EXPECT_EQ(ev->stageQueue.back().strArgs.at(0), "evt_open_portal_b");
    // Counted after queuing but before draining, so the difference of one is exactly what the
    // queued actions add.
    const size_t objects = world->mapObjects().size();
    drain();
    EXPECT_TRUE(toasted("msg_sign_portal"));
    EXPECT_EQ(world->mapObjects().size(), objects + 1) << "the guide arrow";
    driver_->runScene(scene_.get());  // timers run in the running scene
    // Just past the arrow's 10 seconds, so it has expired without depending on the exact frame.
    driver_->advance(10.1f);
    EXPECT_EQ(world->mapObjects().size(), objects) << "an arrow lives 10 seconds";
    EXPECT_EQ(object("portal_b")->enabled, 1) << "the called event switched portal B on";
}

TEST_F(WorldEventsTest, KeyPortalCostsOneKeyThenCarriesThePartyBothWays) {
    ASSERT_TRUE(build());
    // The click succeeds even without a key, because the refusal is itself an event with actions.
    // What tells the cases apart is the toast and the portal that stays locked.
    ASSERT_TRUE(clickObject("portal_a", false));
    EXPECT_TRUE(toasted("msg_need_key_a"));
    EXPECT_NE(object("portal_a"), nullptr) << "refused without a key";
    EXPECT_EQ(mapOf(world->getHeroLeaderB2DBodyNode()), kMapA);

    int pk = 0;
    // Two keys are given so that one left over proves that exactly one was spent, not the whole
    // stack.
    addItemToInven(0, "itkeyblue", 2, &pk);
    host->camera.clear();
    ASSERT_TRUE(clickObject("portal_a", false));
    EXPECT_EQ(getItemTotalCountWithID(0, "itkeyblue"), 1) << "one key spent";
    EXPECT_EQ(object("portal_a"), nullptr);
    ASSERT_NE(object("portal_ain"), nullptr) << "the open portal replaces the locked one";
    // Every kind-1 unit went to map B; map B has no "BCP": the camera is freed.
    for (B2DBodyNode* u : world->heroList()) {
        EXPECT_EQ(mapOf(u), kMapB);
        EXPECT_EQ(u->getPosition(), dummy(kMapB, "dummy_portal_a_out"));
        // Steps queued before the teleport must go, or the unit would walk on towards a point on
        // the map it has left.
        EXPECT_TRUE(u->moveQueue.empty());
        ASSERT_NE(u->body, nullptr);
        // The physics body has to move along with the node. It is kept in metres, so it is
        // multiplied by 32 to compare with pixels.
        EXPECT_NEAR(u->body->GetPosition().x * 32.f, u->getPosition().x, 1e-3f);
        // Drawing order follows y, so it has to be worked out again at the new place.
        EXPECT_EQ(u->getLocalZOrder(), world->zOrderForY(u->getPositionY()));
        EXPECT_EQ(u->ai()->state, AI_STAT_IDLE);
    }
    EXPECT_EQ(host->camera, "free");
    // The last call hides the click button, which belonged to the portal the party has just left.
    EXPECT_EQ(host->RecordingUnitScene::calls.back(), "click-btn:0,,0");

    // The way back costs nothing and fixes the camera on map A's "BCP".
    ASSERT_TRUE(clickObject("portal_a_out", true));
    const Vec2 bcp = dummy(kMapA, "BCP");
    EXPECT_EQ(host->camera, "fixed:" + std::to_string(int(bcp.x)) + "," + std::to_string(int(bcp.y)));
    for (B2DBodyNode* u : world->heroList()) EXPECT_EQ(mapOf(u), kMapA);
    EXPECT_EQ(world->getHeroLeaderB2DBodyNode()->getPosition(), dummy(kMapA, "dummy_portal_a"));
    // The opened portal can be used again without paying: the count below is still the one key
    // left from the first passage.
    ASSERT_TRUE(clickObject("portal_ain", true));
    EXPECT_EQ(mapOf(world->getHeroLeaderB2DBodyNode()), kMapB);
    EXPECT_EQ(getItemTotalCountWithID(0, "itkeyblue"), 1);
}

TEST_F(WorldEventsTest, KeyGateRefusesWithoutKeyAndSpendsOne) {
    ASSERT_TRUE(build());
    // The gate's click event calls its refusal and its opening; the one whose key count holds runs.
    std::string click;
    // Takes the first character click event in the list; the emptiness test keeps later ones from
    // replacing it.
    for (const _ST_EVENT_DATA& e : ev->events)
        if (e.trigger == TRIGGER_CHAR_CLICK && click.empty()) click = e.id;
    ASSERT_FALSE(click.empty());
    auto* actions = ev->checkCharClickEventCondition(*world, click);
    ASSERT_NE(actions, nullptr);
    ev->addListRunEvtAction(*actions);
    drain();
    EXPECT_TRUE(toasted("msg_need_key_a"));
    int pk = 0;
    addItemToInven(0, "itkeyblue", 1, &pk);
    // The refusal from the first click is still recorded, so without this the negative check below
    // would find it.
    host->toasts.clear();
    ev->addListRunEvtAction(*ev->checkCharClickEventCondition(*world, click));
    drain();
    EXPECT_FALSE(toasted("msg_need_key_a"));
    EXPECT_EQ(getItemTotalCountWithID(0, "itkeyblue"), 0);
}

TEST_F(WorldEventsTest, BoxStaysWhileTheInventoryIsFull) {
    ASSERT_TRUE(build());
    std::string box;
    for (const MAP_OBJ_NODE& o : world->mapObjects())
        if (o.objectDataId == "obj_com_treasure_box_a") box = o.name;
    ASSERT_FALSE(box.empty());
    _ST_ITEM_INVEN* inv = getItemInvenP(0);
    ASSERT_NE(inv, nullptr);
    const int size = inv->maxSize;
    // Setting the limit to the number of items held makes the inventory full without having to
    // fill it.
    inv->maxSize = int(inv->items.size());
    ASSERT_TRUE(clickObject(box, true));
    EXPECT_TRUE(toasted("msg_no_inven_space"));
    EXPECT_NE(object(box), nullptr);
    EXPECT_TRUE(host->rewards.empty());
    // With the old limit back, the same box opens, so the refused click has neither used up its
    // event nor removed the box.
    inv->maxSize = size;
    ASSERT_TRUE(clickObject(box, true));
    EXPECT_EQ(object(box), nullptr);
    EXPECT_EQ(host->rewards, std::vector<std::string>{"ithbox0:1"});
}

TEST_F(WorldEventsTest, LuckyCatWhileItsFlagIsZeroItsDropOnceFound) {
    ASSERT_TRUE(build());
    const std::string flag = "event_lucky_cat_flag_07";
    ASSERT_NE(object(flag), nullptr);
    EXPECT_EQ(object(flag)->objectDataId, "obj_com_maneki_neko");
    ASSERT_TRUE(clickObject(flag, true));
    EXPECT_TRUE(toasted("msg_find_neko"));
    EXPECT_EQ(object(flag), nullptr);
    int status = -1;
    EXPECT_TRUE(isGetEventFlageArrayOneData(flag, &status));
    EXPECT_EQ(status, 1);

    // The old scene goes first, then the event engine, and ev is fetched again because the old
    // pointer is dead. The flag's value outlasts both, so the second build finds it at 1 and
    // places the drop.
    scene_.reset();  // the next battle of the stage
    GameMsgEvent::destroyInstance();
    ev = GameMsgEvent::getInstance();
    ASSERT_TRUE(build());
    ASSERT_NE(object(flag), nullptr);
    EXPECT_NE(object(flag)->objectDataId, "obj_com_maneki_neko") << "the drop stands in the cat's place";
    ASSERT_TRUE(clickObject(flag, true));
    EXPECT_EQ(object(flag), nullptr);
    // The second build made a new host with an empty list, so the single reward comes from the
    // drop alone.
    EXPECT_EQ(host->rewards.size(), 1u);
}

TEST_F(WorldEventsTest, ShrinesTurnOffOnceUsed) {
    ASSERT_TRUE(build());
    for (const char* name : {"shrine_hp", "shrine_mp"}) {
        ASSERT_TRUE(clickObject(name, true)) << name;
        // Unlike a box or a key portal, a used shrine stays in the list under its name and only
        // changes its data row.
        ASSERT_NE(object(name), nullptr) << name;
        EXPECT_EQ(object(name)->objectDataId, std::string(name) == "shrine_hp" ? "obj_shrine_hp_off" : "obj_shrine_mp_off");
        EXPECT_FALSE(clickObject(name, true)) << "a spent shrine has no click event";
    }
    EXPECT_TRUE(toasted("msg_recover_hp"));
    EXPECT_TRUE(toasted("msg_recover_mp"));
}

TEST_F(WorldEventsTest, ActionsNamingWhatIsNotThereDoNothing) {
    ASSERT_TRUE(build());
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    const Vec2 start = leader->getPosition();
    const size_t objects = world->mapObjects().size();
    EventActionParseContext ctx;
    struct Case {
        const char* keyword;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"EVENT_MOVE_MAP_L", {"no_map.tmx", "BCP"}},
        {"EVENT_MOVE_MAP_L", {kMapA, "no_dummy"}},
        {"EVENT_MOVE_MAP", {"no_map.tmx", "1", "1"}},
        {"EVENT_SPAWN_OBJECT_L", {"obj_rock", kMapA, "no_dummy", "rock_x", "-1"}},
        {"EVENT_SET_OBJECT_ALPHA", {"no_object", "0.5"}},
        {"EVENT_CHANGE_OBJ_ANI", {"no_object", "idle"}},
        {"EVENT_DISAPPEAR_OBJECT", {"no_object"}},
        {"EVENT_SET_KEY_PORTAL", {"OFF", "no_object"}},
        {"EVENT_SET_MEDAL", {"no_medal"}},
    };
    for (const Case& c : cases) {
        _ST_EVENT_ACTION a;
        // Each keyword must parse, so that the lack of any effect below is down to the world and
        // not to a rejected action.
        ASSERT_TRUE(makeEventAction(c.keyword, c.args, a, ctx)) << c.keyword;
        // Runs the action directly instead of through the queue, so each case is checked before
        // the next one starts.
        ev->msgStageEventOneAction(*world, a);
        EXPECT_EQ(leader->getPosition(), start) << c.keyword;
        EXPECT_EQ(world->mapObjects().size(), objects) << c.keyword;
    }
    // The OFF aimed at an unknown object must not fall back to another portal.
    EXPECT_EQ(object("portal_a")->enabled, 1);
    EXPECT_FALSE(world->eventSetMedal("no_medal"));
    // The skill touches the script queued for a unit that has gone since.
    ev->addSkillDiskTouchStageEvent({10, 10}, 9999);
    ev->addHoldTypeSkillTouchStageEvent(9999);
    drain();
    EXPECT_TRUE(ev->stageQueue.empty());
}

TEST_F(WorldEventsTest, GatesByIdListOrCheckIdAndTheCharacterClickSearch) {
    ASSERT_TRUE(build());
    TileMapNode* a = map(kMapA);
    // Each gate gets a unit id, which fixes its kind, and a check id, by which the script
    // addresses it. The lambda may return null, so the results are asserted together afterwards.
    auto spawn = [&](const char* unitId, const char* checkId, Vec2 p) {
        UnitSpawnRequest r;
        r.unitId = unitId;
        r.checkId = checkId;
        r.position = p;
        r.map = a;
        B2DBodyNode* u = world->addEvtOneMonster(r);
        EXPECT_NE(u, nullptr) << unitId;
        return u;
    };
    const Vec2 base = dummy(kMapA, "BCP");
    B2DBodyNode* water = spawn("chmon_cm4", "gate_w", base + Vec2(-40, 0));
    B2DBodyNode* fire = spawn("chmon_cm5", "gate_f", base + Vec2(40, 0));
    B2DBodyNode* key = spawn("chmon_cm12", "gate_k", base + Vec2(0, 40));
    ASSERT_TRUE(water && fire && key);

    // "ALL" reaches every gate of the right kind and leaves the others alone. Element gates switch
    // through activity and key gates through colourType, so the two commands do not disturb each
    // other.
    world->setElementGateAtkAvailable("OFF", "ALL");
    EXPECT_EQ(water->activity, 0);
    EXPECT_EQ(fire->activity, 0);
    EXPECT_EQ(key->activity, 1) << "a key gate is not an element gate";
    world->setElementGateAtkAvailable("ON", "gate_f");
    EXPECT_EQ(water->activity, 0);
    EXPECT_EQ(fire->activity, 1);
    world->setKeyGateEnable("OFF", "ALL");
    EXPECT_EQ(key->colourType, 0);
    EXPECT_EQ(water->colourType, 1);
    world->setKeyGateEnable("ON", "gate_k");
    EXPECT_EQ(key->colourType, 1);
    // An unknown id matches no gate and must not be taken for "ALL".
    world->setKeyGateEnable("OFF", "no_gate");
    EXPECT_EQ(key->colourType, 1);

    // The monster named by a check id wins over an object of that name.
    Vec2 p;
    ASSERT_TRUE(world->isGetObjectPoint("gate_k", &p));
    EXPECT_EQ(p, key->getPosition());

    // The key gate as an NPC with the script's character click: shown under 110 pixels only.
    std::string click;
    for (const _ST_EVENT_DATA& e : ev->events)
        if (e.trigger == TRIGGER_CHAR_CLICK && click.empty()) click = e.id;
    ASSERT_FALSE(click.empty());
    key->combat.aiType = 12;
    key->clickEventId = click;
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    std::string found;
    // The limit is strict: at exactly 110 pixels there is no button, at 109.9 there is.
    leader->setPosition(key->getPosition() + Vec2(110.f, 0.f));
    EXPECT_FALSE(world->checkCharClickMenuBtnShow(&found));
    leader->setPosition(key->getPosition() + Vec2(109.9f, 0.f));
    ASSERT_TRUE(world->checkCharClickMenuBtnShow(&found));
    EXPECT_EQ(found, click);
    // The same unit in the same place answers only the ordinary search, because its event is not
    // of the direct kind.
    EXPECT_FALSE(world->checkDirectCharClickMenuBtnShow(&found)) << "not a direct character click";
    key->colourType = 0;
    EXPECT_FALSE(world->checkCharClickMenuBtnShow(&found)) << "a switched-off gate offers no click";
}

TEST_F(WorldEventsTest, TeleportWithTheReviveLookSkipsTheFallen) {
    ASSERT_TRUE(build());
    ASSERT_GE(world->heroList().size(), 2u);
    B2DBodyNode* up = world->heroList()[0];
    B2DBodyNode* down = world->heroList()[1];
    down->combat.hp = 0.f;
    // Child counts are taken before the move, since the revive look shows up as one added child
    // and units already have children of their own.
    const size_t upChildren = up->getChildrenCount(), downChildren = down->getChildrenCount();
    const Vec2 to = dummy(kMapB, "dummy_shuttle_out");
    world->changeAllHeroLocation("puzzle_b", to, true);  // by nickname
    EXPECT_EQ(up->getChildrenCount(), upChildren + 1) << "the last-stand revive look";
    EXPECT_EQ(down->getChildrenCount(), downChildren);
    EXPECT_EQ(down->getPosition(), to) << "the fallen are moved all the same";
    // An unknown map cancels the whole move, so the unit stays at its last target instead of
    // jumping to the zero point.
    world->changeAllHeroLocation("no_map.tmx", Vec2(), true);
    EXPECT_EQ(up->getPosition(), to);
}

TEST_F(WorldEventsTest, UnitEffectsStandByTheUnitAndLeave) {
    ASSERT_TRUE(build());
    driver_->runScene(scene_.get());
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    const size_t before = world->getChildrenCount();
    const int z = leader->getLocalZOrder();
    world->addGoldParticle(leader);
    world->addDeadParticle(leader);
    world->addBottomSampleEffect(leader);
    world->addTeleportMoveParticle(leader->getPosition());
    world->showVasharnSkillRunText(leader);
    world->showVasharnSkillRunText(leader);
    // Six calls give five children: the second banner for the same unit does not add another.
    ASSERT_EQ(world->getChildrenCount(), before + 5);
    const auto& kids = world->getChildren();
    const std::vector<int> zs = {kids[before]->getLocalZOrder(), kids[before + 1]->getLocalZOrder(),
                                 kids[before + 2]->getLocalZOrder()};
    // In call order these are the gold, dead and bottom sample effects. The dead particle is drawn
    // behind the unit, the other two in front of it.
    EXPECT_EQ(zs, (std::vector<int>{z + 1, z - 1, z + 1}));
    EXPECT_EQ(kids[before + 3]->getPosition(), leader->getPosition() + Vec2(0, 30));
    // Time must pass the longest-lived effect, the 2-second banner, before the child count can
    // return to its start.
    driver_->advance(2.5f);  // bursts under a second, the sample effect's "stand", the banner's 2 s
    EXPECT_EQ(world->getChildrenCount(), before);
}

TEST_F(WorldEventsTest, TeleportMovesTheAimBallOnlyOnceItIsBuilt) {
    ASSERT_TRUE(build());
    auto* w = static_cast<LeaderWorld*>(world);
    const Vec2 to = dummy(kMapA, "dummy_portal_a");
    w->withMarkers = true;  // markers listed, the ball not built yet
    // With the ball still null, the teleport has to move the leader and leave the ball alone.
    world->changeAllHeroLocation(kMapA, to, false);
    EXPECT_EQ(world->getHeroLeaderB2DBodyNode()->getPosition(), to);
    // The markers take a plain pointer, so this reference is what keeps the ball alive during the
    // test.
    eng::RefPtr<eng::Node> ball(eng::Node::create());
    w->markers.ball = ball.get();
    // Ten pixels beyond the first target, so the ball's position can only come from this second
    // move.
    world->changeAllHeroLocation(kMapA, to + Vec2(10, 0), false);
    EXPECT_EQ(ball->getPosition(), to + Vec2(10, 0));
}

TEST_F(WorldEventsTest, ScriptObjectsTakeTheCachedSkeletonAndOnlyPlainNames) {
    ASSERT_TRUE(build());
    const size_t objects = world->mapObjects().size();
    EventObjectSpawn s;
    s.name = "torch";
    s.eventId = "-1";
    s.image = "Res/map/mapobj/obj_rock.png";
    s.skeleton = "obj_torch.json";
    s.animation = "idle";
    s.rowId = "obj_torch";
    s.point = {300, 300};
    world->addEvtOneObject(s);
    ASSERT_EQ(world->mapObjects().size(), objects + 1);
    const MAP_OBJ_NODE* torch = object("torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_TRUE(torch->effectSkeleton) << "the skeleton wins over the image";
    EXPECT_FALSE(torch->sprite);
    EXPECT_NE(world->getSpineSkeletonRenderer("Res/map/mapobj_effect/json/obj_torch.json",
                                              "Res/map/mapobj_effect/image/map_obj.txt", nullptr),
              nullptr);
    // The first two cases have "-1" as skeleton, leaving the image to be judged: one climbs out of
    // its folder, one is absolute. The third has no image and a skeleton that climbs out.
    for (const auto& [image, skeleton] : std::vector<std::pair<std::string, std::string>>{
             {"../outside.png", "-1"}, {"/abs/obj_rock.png", "-1"}, {"-1", "../obj_torch.json"}}) {
        // Starting from the spawn that worked means that only the changed file names can be the
        // cause of a refusal.
        EventObjectSpawn bad = s;
        bad.name = "bad";
        bad.image = image;
        bad.skeleton = skeleton;
        world->addEvtOneObject(bad);
        EXPECT_EQ(object("bad"), nullptr) << image << " " << skeleton;
    }
    world->delMapObject("torch", false);
    // Back at the starting count, which also confirms that no refused spawn left an entry under
    // another name.
    EXPECT_EQ(world->mapObjects().size(), objects);
}
