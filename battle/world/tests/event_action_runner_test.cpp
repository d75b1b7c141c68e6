// Running fired events: the MAP_START path on a sample script, the per-frame drain and its
// cap, spawns, the stage end, the key-gate batch runner and short argument lists.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/GameMsgEvent.h"
#include "battle/world/tests/EventWorldTestSupport.h"
#include "data/progress/EventFlags.h"
#include "data/store/GameFileDataInfo.h"
#include "data/tests/RecordsTestSupport.h"
#include "data/util/GameSeams.h"

namespace {

using event_test::FakeEventWorld;

// Runs loaded scripts against a fake world and checks what reaches it. A script has to be loaded
// before an event is fired; firing queues its actions, except that map start places plain unit
// spawns at once, and gmMsgEventAction then drains the queues as one frame would. The world
// records spawns, objects and calls, and its scene keeps a separate call list, so the tests read
// their results there. Some tests skip the script and hand actions straight to the queue or to the
// single-action runner.
class EventActionRunnerTest : public event_test::EventEngineTest {
protected:
    int loadSample(const std::string& name) {
        const auto file = std::filesystem::path(std::getenv("GAME_TEST_SRC")) / "content" / "map" / name;
        auto bytes = data_test::readBytes(file.string());
        return ev->loadEventScriptText(std::string(bytes.begin(), bytes.end()), nullptr, name);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a void
    // return type.
    void loadText(const std::string& text) { ASSERT_GT(ev->loadEventScriptText(text, nullptr), 0) << text; }
    // One event of the given trigger whose actions are the texts.
    static std::string script(const std::string& id, const std::string& trigger, const std::vector<std::string>& actions,
                              const std::string& condition = "N") {
        // The parts are pasted in without escaping, so ids and action texts must hold no quotes or
        // backslashes. "Mresult" names the "acts" array, which is where the actions are found.
        std::string s = R"({"events":[{"id":")" + id + R"(","trigger":")" + trigger + R"(","condition":")" + condition +
                        R"(","Mcondition":"N","result":"N","Mresult":"acts"}],"acts":[)";
        // A comma goes before every entry but the first, so an empty list still gives valid JSON.
        for (size_t n = 0; n < actions.size(); ++n) s += (n ? "," : "") + std::string(R"({"value":")") + actions[n] + "\"}";
        return s + "]}";
    }
    void fire(const std::string& id) { ev->checkRunCallEvent(world, id); }
};

TEST_F(EventActionRunnerTest, SampleMapStartRunsSpawnsAtOnceAndTheRestInTheFirstFrame) {
    ASSERT_GT(loadSample("stga0_0_event.json"), 0);
    // These are local points; the placed objects below show them moved by the map's position, for
    // instance (0, 200) becoming (1000, 200).
    world.dummies = {{"dummy_portal_a", {200, 0}}, {"dummy_portal_b", {300, 0}}, {"dummy_neko_1", {0, 100}},
                     {"dummy_neko_2", {0, 200}}, {"dummy_neko_3", {0, 300}}};
    // Lucky cat 00 is still to be found, 01 was found (its drop stands there), 02 has no flag.
    *getEventFlageGlobalArrayData() = {{"event_lucky_cat_flag_00", 0}, {"event_lucky_cat_flag_01", 1}};
    ev->checkMapStartEvent(world);
    // Units are placed while the world is built; the fade, texts, arrow and batches wait.
    ASSERT_EQ(world.spawns.size(), 2u);
    EXPECT_EQ(world.spawns[0].unitId, "chmon_gate_wood");
    EXPECT_EQ(world.spawns[0].checkId, "gate_a");
    EXPECT_EQ(world.spawns[0].hitStatus, 0);
    EXPECT_EQ(world.spawns[1].checkId, "boss_a");
    EXPECT_EQ(world.spawns[1].level, 2);
    EXPECT_TRUE(world.objects.empty());
    EXPECT_TRUE(world.scene.calls.empty());

    ev->gmMsgEventAction();
    // One drain is enough even for batches: the actions they expand into have run as well.
    EXPECT_TRUE(ev->stageQueue.empty());
    EXPECT_EQ(world.scene.count("fade:1|color_black"), 1);
    EXPECT_EQ(world.scene.count("spine:1"), 1);
    // The arrow (kept 10 s, no event), the two portal ends, the cat and the drop are map
    // objects now.
    int arrows = 0, portals = 0;
    // Counted by row id so that the order of arrow and portals does not matter.
    for (const auto& o : world.objects) {
        arrows += o.rowId == "obj_guide_arrow";
        portals += o.rowId == "obj_portal_stone";
        if (o.rowId == "obj_guide_arrow") {
            EXPECT_EQ(o.eventId, "-1");
            EXPECT_FLOAT_EQ(o.lifetime, 10.f);
            EXPECT_EQ(o.point, eng::Vec2(1050, 50));  // dummy + holder
            EXPECT_EQ(o.anchor, eng::Vec2(24, 0));    // offsets in pixels for the world to divide
        }
    }
    EXPECT_EQ(arrows, 1);
    EXPECT_EQ(portals, 2);
    // One arrow, two portals, one cat and one drop; cat 02 adds nothing. The size is asserted
    // first because the lines below index up to 4.
    ASSERT_EQ(world.objects.size(), 5u);
    EXPECT_EQ(world.objects[3].rowId, "obj_com_maneki_neko");
    EXPECT_EQ(world.objects[3].name, "event_lucky_cat_flag_00");
    EXPECT_TRUE(world.objects[3].collision);
    EXPECT_EQ(world.objects[4].point, eng::Vec2(1000, 200));

    // Tapping the placed portal carries the party to the other end.
    const EventObjectSpawn* portal = nullptr;
    // The end wanted is dummy_portal_a, (200, 0) moved to (1200, 0). The pointer refers into
    // world.objects and would dangle if that vector grew, so it is last read before the drain.
    for (const auto& o : world.objects)
        if (o.rowId == "obj_portal_stone" && o.point == eng::Vec2(1200, 0)) portal = &o;
    ASSERT_NE(portal, nullptr);
    ASSERT_EQ(ev->isDirectNpcClickEvent(portal->eventId), 1);
    // The lookup only returns the actions; they take effect once they are queued and drained.
    auto* actions = ev->checkDirectNpcClickEventCondition(world, portal->eventId);
    ASSERT_NE(actions, nullptr);
    ev->addListRunEvtAction(*actions);
    ev->gmMsgEventAction();
    ASSERT_FALSE(world.calls.empty());
    // The target is the other end's local point (300, 0), without the map's offset.
    EXPECT_EQ(world.calls.back(), "move:stga0_0_b.tmx|300,0");
}

TEST_F(EventActionRunnerTest, MapStartWithoutABattleSceneRunsNothing) {
    ASSERT_GT(loadSample("stga0_0_event.json"), 0);
    // Set before the map start, since both routes are checked: no unit placed at once and nothing
    // left in the queue.
    world.sceneShown = false;
    ev->checkMapStartEvent(world);
    ev->gmMsgEventAction();
    EXPECT_TRUE(world.spawns.empty());
    EXPECT_TRUE(ev->stageQueue.empty());
}

TEST_F(EventActionRunnerTest, WaveActionsSpawnThroughTheWorld) {
    _ST_WAVE_INFO wave;
    wave.name = "wave_1";
    // Wave texts are kept as whole JSON objects with a "value" key, not as bare action texts.
    wave.actionTexts = {R"({"value":"EVENT_MULTI_SPAWN_SPREAD_L,chmon_goblin,3,map_a,dummy_w,w1,10"})",
                        R"({"value":"EVENT_MULTI_SPAWN_MONSTER_L,chmon_bat,1,map_a,dummy_w,w1,0"})",
                        R"({"value":"EVENT_SPAWN_MONSTER_L,chmon_orc,2,map_a,none,w1"})"};
    auto actions = ev->parseWaveActions(wave);
    // All three parse. The zero count and the missing point only lead to nothing when the actions
    // run.
    ASSERT_EQ(actions.size(), 3u);
    ev->addListRunEvtAction(actions);
    ev->gmMsgEventAction();
    // Ten spread units (the tenth on the centre again), none for a count of 0, none where
    // the dummy point is missing.
    ASSERT_EQ(world.spawns.size(), 10u);
    EXPECT_EQ(world.spawns[0].point, eng::Vec2(50, 50));
    EXPECT_EQ(world.spawns[9].point, eng::Vec2(50, 50));
    for (const auto& s : world.spawns) {
        EXPECT_EQ(s.checkId, "w1");
        EXPECT_EQ(s.level, 3);
    }
}

TEST_F(EventActionRunnerTest, FiringTwiceSpawnsOnceAndSetsTheFlagTwice) {
    // The flag has to be in the list with a status other than 7, so that the change can be seen.
    getEventFlageGlobalArrayData()->push_back({"flag_a", 0});
    loadText(script("e", "ETC_TRIGGER", {"EVENT_SPAWN_MONSTER,chmon_goblin,1,map_a,3,4", "EVENT_SET_EVENT_FLAG,flag_a,7"}));
    fire("e");
    ev->gmMsgEventAction();
    // Reset between the firings: a 7 at the end can then only come from the second one, which
    // shows that the event ran again although its monster was not spawned twice.
    getEventFlageGlobalArrayData()->front().status = 0;
    fire("e");
    ev->gmMsgEventAction();
    ASSERT_EQ(world.spawns.size(), 1u);
    EXPECT_EQ(world.spawns[0].point, eng::Vec2(1130, 40));  // tile + map + holder
    EXPECT_EQ(getEventFlageGlobalArrayData()->front().status, 7);
}

// Both actions are queued together, so the second runs after the stage has its result. The single
// "end" and "partyHp" show that the end is handled once.
TEST_F(EventActionRunnerTest, WinThenFailWinsAndTellsTheScene) {
    loadText(script("e", "ETC_TRIGGER", {"EVENT_WIN_STAGE,1", "EVENT_FAIL_STAGE,1"}));
    fire("e");
    ev->gmMsgEventAction();
    EXPECT_EQ(world.result, 1);
    EXPECT_EQ(world.scene.count("end"), 1);
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "partyHp"), 1);
}

// The call queues the same event again each time it runs, so the queue never empties by itself.
// One action is left waiting after a frame, and the number does not grow in the next.
TEST_F(EventActionRunnerTest, AnEventCallingItselfIsCutAtTheFrameCap) {
    loadText(script("loop", "ETC_TRIGGER", {"EVENT_CALL_EVENT,loop"}));
    fire("loop");
    ev->gmMsgEventAction();  // returns: the drain stops at the cap
    EXPECT_EQ(ev->stageQueue.size(), 1u);
    ev->gmMsgEventAction();
    EXPECT_EQ(ev->stageQueue.size(), 1u);
}

TEST_F(EventActionRunnerTest, ShortArgumentListsDoNothing) {
    // Filled by hand because the parser refuses texts with a wrong token count; the runner must
    // check the list lengths itself.
    _ST_EVENT_ACTION text;  // a parsed EVENT_RUN_TEXT: two strings, no colour value or time
    text.type = EVENT_RUN_TEXT;
    text.strArgs = {"msg_stage_start", "color_gold"};
    ev->addCommonEventAction(text);
    _ST_EVENT_ACTION spawn;
    spawn.type = EVENT_SPAWN_MONSTER;
    spawn.strArgs = {"chmon_goblin", "map_a"};
    // The parser stores three integers for this type, the tile and then the level; here there is
    // just one.
    spawn.intArgs = {1};
    std::vector<_ST_EVENT_ACTION> list{spawn, text};
    // The same text action now goes through the stage queue, after the common queue got it above.
    ev->addListRunEvtAction(list);
    ev->gmMsgEventAction();
    EXPECT_TRUE(world.spawns.empty());
    // The stage form of the text has what it reads; the common form does not.
    EXPECT_EQ(world.scene.count("toast:"), 1);
    // The short action is taken off the queue, not kept for another frame.
    EXPECT_TRUE(ev->commonQueue.empty());
}

TEST_F(EventActionRunnerTest, KeyGateBatchRefusesWithoutAKeyAndOpensWithOne) {
    loadText(script("start", "MAP_START", {"EVENT_SPAWN_PUZZLE_GATE_A,map_a,dummy_gate,gate_1",
                                           "EVENT_SPAWN_DIS_PUZZLE_GATE_B,map_a,dummy_gate2,gate_2"}));
    ev->checkMapStartEvent(world);
    EXPECT_TRUE(world.spawns.empty());  // batch actions are queued
    ev->gmMsgEventAction();
    ASSERT_EQ(world.spawns.size(), 2u);
    EXPECT_EQ(world.spawns[0].unitId, "chmon_cm12");
    EXPECT_EQ(world.spawns[0].checkId, "gate_1");
    // Copied, because the taps below need the id after more actions have run.
    const std::string click = world.spawns[0].clickEventId;
    EXPECT_EQ(click, "evt_spawn_gate_key_1");
    EXPECT_EQ(world.spawns[1].clickEventId, "evt_spawn_dis_gate_key_5");  // ids run across expanders
    // Only the second batch switches its gate off; gate_1 causes no such call.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"keyGate:OFF|gate_2"}));

    // One tap from lookup to drain. A failed ASSERT leaves just the lambda.
    auto tap = [&] {
        auto* actions = ev->checkCharClickEventCondition(world, click);
        ASSERT_NE(actions, nullptr);
        ev->addListRunEvtAction(*actions);
        ev->gmMsgEventAction();
    };
    tap();
    EXPECT_EQ(world.scene.count("toast:"), 1);
    // Together with the total of one above, this shows that the refusal is the only message.
    EXPECT_EQ(world.scene.count("toast:" + getLocalString("msg_need_key_a") + "|color_gui_red_text"), 1);
    EXPECT_EQ(world.remaining["gate_1"], 1);

    world.items["itkeyblue"] = 1;
    tap();
    EXPECT_EQ(world.items["itkeyblue"], 0);
    // The entry is gone, not merely zero. count() is used since operator[] would create it.
    EXPECT_EQ(world.remaining.count("gate_1"), 0u);
    // The scene's calls are not cleared between the taps, so this is still the first one.
    EXPECT_EQ(world.scene.count("toast:"), 1);  // no second refusal
}

}  // namespace

// Calls the single-action runner directly, with no queue or parser between, to see how it bounds
// the numbers it is given.
TEST_F(EventActionRunnerTest, ScriptCountsAreCappedAndNonPositiveCountsMoveNothing) {
    auto action = [](int type, std::vector<std::string> s, std::vector<int> i) {
        _ST_EVENT_ACTION a;
        a.type = type;
        a.strArgs = std::move(s);
        a.intArgs = std::move(i);
        return a;
    };
    struct SpawnCase {
        int asked;
        size_t spawned;
    };
    // 500 is cut to 200, 3 passes unchanged, and 0 and -3 spawn nothing.
    for (const SpawnCase& c : {SpawnCase{500, 200}, SpawnCase{3, 3}, SpawnCase{0, 0}, SpawnCase{-3, 0}}) {
        // The world is shared by the cases, so earlier spawns would add to the count.
        world.spawns.clear();
        ev->msgStageEventOneAction(
            world, action(EVENT_MULTI_SPAWN_MONSTER_L, {"chmon_slime", "map_a", "dummy_a", "grp"}, {1, c.asked}));
        EXPECT_EQ(world.spawns.size(), c.spawned) << c.asked;
    }
    struct ItemCase {
        const char* item;
        int count;
        bool given;
    };
    // Reward and message come together or not at all; an item without a row gets neither, even
    // with a valid count.
    for (const ItemCase& c : {ItemCase{"itkeyblue", 2, true}, ItemCase{"itkeyblue", 0, false},
                              ItemCase{"itkeyblue", -4, false}, ItemCase{"it_no_such_row", 2, false}}) {
        world.scene.calls.clear();
        ev->msgStageEventOneAction(world, action(EVENT_SET_ITEM, {"ADD", c.item}, {c.count}));
        EXPECT_EQ(world.scene.count("reward:"), c.given ? 1 : 0) << c.item << c.count;
        EXPECT_EQ(world.scene.count("toast:"), c.given ? 1 : 0) << c.item << c.count;
    }
    struct LevelCase {
        int level;
        const char* verb;
        int step;
        int after;
    };
    // INT_MAX - 1 plus 5 would overflow, so the level stops at INT_MAX; 3 less INT_MAX would be
    // far below zero and stops at 1. A negative step is ignored instead of reversing the verb:
    // "DEL" with -5 leaves 3 and does not raise it to 8.
    for (const LevelCase& c : {LevelCase{INT_MAX - 1, "ADD", 5, INT_MAX}, LevelCase{3, "DEL", INT_MAX, 1},
                               LevelCase{3, "ADD", -5, 3}, LevelCase{3, "DEL", -5, 3}, LevelCase{3, "ADD", 2, 5}}) {
        world.play.level = c.level;
        ev->msgStageEventOneAction(world, action(EVENT_SET_DUNGEON_LEVEL, {c.verb}, {c.step}));
        EXPECT_EQ(world.play.level, c.after) << c.verb << c.step;
    }
}
