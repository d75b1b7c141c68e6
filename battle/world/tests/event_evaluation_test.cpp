// Evaluating stage events against a running battle: the conditions one by one, the
// trigger checks, the map-area conditions and the overlays' end reports.
#include <gtest/gtest.h>

#include <functional>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/GameMsgEvent.h"
#include "battle/world/tests/EventWorldTestSupport.h"
#include "data/progress/EventFlags.h"
#include "data/tests/RecordsTestSupport.h"

namespace {

using event_test::FakeEventWorld;

// A script of events given as (id, trigger, condition text, action text).
std::string script(const std::vector<std::array<std::string, 4>>& events) {
    // Mcondition and Mresult stay "N", so an event made here has at most one condition and one
    // action. The texts go in without escaping and must not hold quotes or backslashes.
    std::string s = "{\"events\":[";
    for (size_t n = 0; n < events.size(); ++n) {
        const auto& e = events[n];
        s += (n ? "," : "") + std::string("{\"id\":\"") + e[0] + "\",\"trigger\":\"" + e[1] + "\",\"condition\":\"" + e[2] +
             "\",\"Mcondition\":\"N\",\"result\":\"" + e[3] + "\",\"Mresult\":\"N\"}";
    }
    return s + "]}";
}

// Fixture that sends scripts through the real loader, so the conditions under test are parsed the
// way a stage script's are, and then evaluates them against the fake world. Tests change the
// world, the flag list and the engine's kill counts between loading and checking.
class EventEvaluationTest : public event_test::EventEngineTest {
protected:
    void load(const std::vector<std::array<std::string, 4>>& events) { ev->loadEventScriptText(script(events), nullptr); }
    // The lookup result is dereferenced unchecked, so the id must belong to an event that survived
    // loading. This is more than a query: evaluating a not-remain condition can set its flag, and
    // a second call may then answer differently.
    bool passes(const std::string& id) {
        return ev->checkStageEventCondition(world, *ev->getOneStageEventData(id), nullptr) != nullptr;
    }
};

TEST_F(EventEvaluationTest, ConditionsTable) {
    struct Case {
        const char* condition;
        std::function<void(FakeEventWorld&, GameMsgEvent&, std::vector<EVENT_FLAGE_DATA>&)> setup;
        bool passes;
    };
    // Missing data is not compared as if it were empty: without a leader even STATUS_NOT_EQUAL
    // fails, and an absent flag does not count as 0. The wave number in a script counts from 1
    // while currentWaveIndex counts from 0, so EVENT_CHECK_WAVE_CLEAR,1 passes at index 0 and
    // fails at index 1.
    const Case cases[] = {
        {"EVENT_CHECK_EVENT_FLAG,flag_a,STATUS_EQUAL,0", [](auto&, auto&, auto& f) { f.push_back({"flag_a", 0}); }, true},
        {"EVENT_CHECK_EVENT_FLAG,flag_a,STATUS_EQUAL,0", [](auto&, auto&, auto&) {}, false},  // no such flag
        {"EVENT_CHECK_MONSTER_KILL,grp_a,STATUS_GREATER_EQUAL,3",
         [](auto&, auto& e, auto&) { for (int n = 0; n < 3; ++n) e.addMonsterKill("grp_a"); }, true},
        {"EVENT_CHECK_MONSTER_KILL,grp_a,STATUS_GREATER_EQUAL,3", [](auto&, auto& e, auto&) { e.addMonsterKill("grp_a"); },
         false},
        {"EVENT_CHECK_HERO_KILL,chhero_2,STATUS_EQUAL,1", [](auto&, auto& e, auto&) { e.addMonsterKill("chhero_2"); }, true},
        {"EVENT_CHECK_LEADER,chhero_1,STATUS_NOT_EQUAL", [](auto& w, auto&, auto&) { w.leaderId = "chhero_2"; }, true},
        {"EVENT_CHECK_LEADER,chhero_1,STATUS_EQUAL", [](auto& w, auto&, auto&) { w.leaderId = "chhero_1"; }, true},
        {"EVENT_CHECK_LEADER,chhero_1,STATUS_NOT_EQUAL", [](auto&, auto&, auto&) {}, false},  // no leader
        {"EVENT_CHECK_PARTY,chhero_1,STATUS_EQUAL", [](auto& w, auto&, auto&) { w.party.insert("chhero_1"); }, true},
        {"EVENT_CHECK_PARTY,chhero_1,STATUS_GREATER", [](auto& w, auto&, auto&) { w.party.insert("chhero_1"); }, false},
        {"EVENT_CHECK_PARTY,chhero_1,STATUS_NOT_EQUAL", [](auto&, auto&, auto&) {}, true},
        {"EVENT_CHECK_INVENTORY,STATUS_SMALLER,1", [](auto& w, auto&, auto&) { w.room = 0; }, true},
        {"EVENT_CHECK_INVENTORY,STATUS_SMALLER,1", [](auto& w, auto&, auto&) { w.room = 5; }, false},
        {"EVENT_CHECK_ITEM,itkeyblue,STATUS_GREATER_EQUAL,1", [](auto& w, auto&, auto&) { w.items["itkeyblue"] = 1; }, true},
        {"EVENT_CHECK_ITEM,itkeyblue,STATUS_SMALLER,1", [](auto& w, auto&, auto&) { w.items["itkeyblue"] = 1; }, false},
        {"EVENT_CHECK_WAVE_CLEAR,1", [](auto& w, auto&, auto&) { w.play.currentWaveIndex = 0; }, true},
        {"EVENT_CHECK_WAVE_CLEAR,1", [](auto& w, auto&, auto&) { w.play.currentWaveIndex = 1; }, false},
        {"EVENT_CHECK_MONSTER_NOT_REMAIN,boss_a,flag_gone", [](auto& w, auto&, auto&) { w.remaining["boss_a"] = 1; }, false},
        {"EVENT_CHECK_DIALOG_END,dlg_1", [](auto&, auto&, auto&) {}, false},  // no context
        {"N", [](auto&, auto&, auto&) {}, true},
    };
    for (const Case& c : cases) {
        // Clearing the engine also drops its kill counts. Without it the three grp_a kills of one
        // row would still stand in the next, where a single kill would make four and wrongly
        // satisfy "at least 3".
        ev->clearEventFileData();
        flags->clear();
        world = FakeEventWorld();
        flags->push_back({"flag_gone", 0});
        // The action has no part in the check, but the loader drops an event that has none, and
        // passes() would then have nothing to look up.
        load({{{"e", "ETC_TRIGGER", c.condition, "EVENT_SET_EVENT_FLAG,flag_gone,0"}}});
        c.setup(world, *ev, *flags);
        EXPECT_EQ(passes("e"), c.passes) << c.condition;
    }
}

TEST_F(EventEvaluationTest, NotRemainHoldsOnceAfterTheLastMonsterIsGone) {
    // The flag works as a latch: it must be 0 for the condition to hold, and holding sets it to 1.
    // The second check therefore fails although boss_a is still gone.
    flags->push_back({"flag_gone", 0});
    load({{{"e", "ETC_TRIGGER", "EVENT_CHECK_MONSTER_NOT_REMAIN,boss_a,flag_gone", "EVENT_RESET_EVENT_FLAG"}}});
    EXPECT_TRUE(passes("e"));
    int status = 0;
    ASSERT_TRUE(isGetEventFlageArrayOneData("flag_gone", &status));
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(passes("e"));
}

TEST_F(EventEvaluationTest, AConditionThatDoesNotCountStillLetsLaterSideEffectsHappen) {
    flags->push_back({"flag_gone", 0});
    // The leader condition does not count (no leader): the event fails, yet the not-remain
    // condition after it is evaluated and takes its flag.
    ev->loadEventScriptText(
        R"({"events":[{"id":"e","trigger":"ETC_TRIGGER","condition":"N","Mcondition":"c","result":"EVENT_RESET_EVENT_FLAG","Mresult":"N"}],
            "c":[{"value":"EVENT_CHECK_LEADER,chhero_1,STATUS_EQUAL"},{"value":"EVENT_CHECK_MONSTER_NOT_REMAIN,boss_a,flag_gone"}]})",
        nullptr);
    // Both conditions must really be loaded; had the second been dropped in parsing, the flag
    // check at the end would say nothing about evaluation order.
    ASSERT_NE(ev->getOneStageEventData("e"), nullptr);
    ASSERT_EQ(ev->getOneStageEventData("e")->conditions.size(), 2u);
    EXPECT_FALSE(passes("e"));
    int status = 0;
    // The return value can be ignored because status starts at 0: a failed lookup leaves it there
    // and the next line fails.
    isGetEventFlageArrayOneData("flag_gone", &status);
    EXPECT_EQ(status, 1);
}

TEST_F(EventEvaluationTest, TriggerChecks) {
    // With flag_a at 0 the conditions of both touch events hold, so the silence of touch_2 comes
    // from the one-event rule and not from its condition.
    flags->push_back({"flag_a", 0});
    // The dialogue names differ from event to event, which lets the queue at the end show exactly
    // which events fired and in what order.
    load({{{"step_bare", "STEP_POS", "N", "EVENT_RUN_DIALOG,d_step_bare"}},
          {{"touch_1", "TOUCH_POS", "EVENT_CHECK_EVENT_FLAG,flag_a,STATUS_EQUAL,0", "EVENT_RUN_DIALOG,d_touch_1"}},
          {{"touch_2", "TOUCH_POS", "EVENT_CHECK_EVENT_FLAG,flag_a,STATUS_EQUAL,0", "EVENT_RUN_DIALOG,d_touch_2"}},
          {{"kill", "MONSTER_KILL", "EVENT_CHECK_MONSTER_KILL,grp_a,STATUS_EQUAL,1", "EVENT_RUN_DIALOG,d_kill"}},
          {{"wave_start", "WAVE_START", "N", "EVENT_RUN_DIALOG,d_wave_start"}},
          {{"wave_clear", "WAVE_CLEAR", "EVENT_CHECK_WAVE_CLEAR,1", "EVENT_WIN_STAGE,1"}},
          {{"called", "NPC_CLICK", "N", "EVENT_RUN_DIALOG,d_called"}}});
    const eng::Vec2 p{5, 5};
    // The touch area covers the point for both touch events: only the first fires.
    const std::vector<eng::Vec2> square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    ASSERT_TRUE(ev->addMapAreaCondition("touch_1", EVENT_CHECK_TOUCH_AREA, square));
    ASSERT_TRUE(ev->addMapAreaCondition("touch_2", EVENT_CHECK_TOUCH_AREA, square));
    ASSERT_TRUE(ev->addMapAreaCondition("step_bare", EVENT_CHECK_STEP_AREA, square));
    // An area is refused when its event is not loaded, and also when the kind is not an area kind,
    // even though touch_1 itself exists.
    EXPECT_FALSE(ev->addMapAreaCondition("no_such_event", EVENT_CHECK_STEP_AREA, square));
    EXPECT_FALSE(ev->addMapAreaCondition("touch_1", EVENT_CHECK_ITEM, square));

    EXPECT_EQ(ev->checkTouchPosEventTrage(world, {50, 50}), 0);
    EXPECT_EQ(ev->checkTouchPosEventTrage(world, p), 1);
    // The step check works from the leader's position, so a leader is set first. The call from
    // outside the area must add nothing, which the single d_step_bare in the final list confirms.
    world.leaderId = "chhero_1";
    world.leaderPos = {50, 50};
    ev->heroLeaderStepPosStageEventActionCheck(1 / 60.f, world);  // outside the area
    world.leaderPos = p;
    ev->heroLeaderStepPosStageEventActionCheck(1 / 60.f, world);
    // At this point the count for grp_a is 0 and the condition asks for exactly 1, so this call
    // queues nothing; after one kill the same call does.
    ev->monsterKillCheck(world);  // no kill yet
    ev->addMonsterKill("grp_a");
    ev->monsterKillCheck(world);
    ev->waveStartEventActionCheck(world);
    // Index 0 is the wave that EVENT_CHECK_WAVE_CLEAR,1 names, so this clear meets the condition
    // of the winning event.
    world.play.currentWaveIndex = 0;
    ev->waveClearEventActionCheck(world);
    EXPECT_EQ(world.play.waveState, 2);  // the clear that wins finishes the waves first
    ev->checkRunCallEvent(world, "called");
    ev->checkRunCallEvent(world, "no_such_event");

    std::vector<std::string> queued;
    // The win action is labelled by its type, the others by their dialogue name. The expected
    // order is that of the calls above, not of the script: step_bare is first in the script but
    // second in the queue.
    for (const auto& a : ev->stageQueue) queued.push_back(a.type == EVENT_WIN_STAGE ? "win" : a.strArgs.at(0));
    EXPECT_EQ(queued, (std::vector<std::string>{"d_touch_1", "d_step_bare", "d_kill", "d_wave_start", "win", "d_called"}));
}

TEST_F(EventEvaluationTest, ClickChecksTakeTheEventOfTheirTrigger) {
    // The NPC event wants flag_a at 0. Its id and trigger both match, so the null result for "n"
    // below is owed to the condition alone.
    flags->push_back({"flag_a", 1});
    load({{{"c", "CHAR_CLICK", "N", "EVENT_RUN_DIALOG,d_char"}},
          {{"n", "NPC_CLICK", "EVENT_CHECK_EVENT_FLAG,flag_a,STATUS_EQUAL,0", "EVENT_RUN_DIALOG,d_npc"}},
          {{"dn", "DIRECT_NPC_CLICK", "N", "EVENT_RUN_DIALOG,d_dn"}},
          {{"dc", "DIRECT_CHAR_CLICK", "N", "EVENT_RUN_DIALOG,d_dc"}}});
    EXPECT_NE(ev->checkCharClickEventCondition(world, "c"), nullptr);
    EXPECT_EQ(ev->checkNpcClickEventCondition(world, "c"), nullptr);      // another trigger
    EXPECT_EQ(ev->checkNpcClickEventCondition(world, "n"), nullptr);      // its flag is 1
    EXPECT_NE(ev->checkDirectNpcClickEventCondition(world, "dn"), nullptr);
    EXPECT_NE(ev->checkDirectCharClickEventCondition(world, "dc"), nullptr);
    // A call by id does not look at the trigger: the same event that answers to a direct character
    // click is found here too.
    EXPECT_NE(ev->checkCallEventCondition(world, "dc"), nullptr);
    ev->clearEventFileData();
    EXPECT_EQ(ev->checkCharClickEventCondition(world, "c"), nullptr);
    EXPECT_EQ(ev->checkCallEventCondition(world, "c"), nullptr);
}

TEST_F(EventEvaluationTest, DialogueEndClearsTheRunCheckOncePerEventAndQueuesTheMatch) {
    load({{{"after_a", "DIALOG_END", "EVENT_CHECK_DIALOG_END,dlg_a", "EVENT_RUN_CUTSCENE,cut_a"}},
          {{"after_b", "DIALOG_END", "EVENT_CHECK_DIALOG_END,dlg_b", "EVENT_RUN_CUTSCENE,cut_b"}},
          {{"after_cut", "CUTSCENE_END", "EVENT_CHECK_CUTSCENE_END,cut_a", "EVENT_WIN_STAGE,1"}}});
    // Bit 1 of runCheck stands for a running dialogue and bit 0 for a running cut-scene; the
    // matching end report clears it.
    world.scene.runCheck.set(1);
    ev->checkDialogEndTrage("dlg_a");
    EXPECT_FALSE(world.scene.runCheck.test(1));
    // Both DIALOG_END events are examined, but after_b waits for dlg_b, so one action is queued.
    ASSERT_EQ(ev->stageQueue.size(), 1u);
    EXPECT_EQ(ev->stageQueue.front().strArgs.at(0), "cut_a");

    // Run the queue: the cut-scene sets its bit, its end clears it and wins the stage.
    ev->gmMsgEventAction();
    EXPECT_TRUE(world.scene.runCheck.test(0));
    ev->checkCutSceneAnimationEndTrage("cut_a");
    EXPECT_FALSE(world.scene.runCheck.test(0));
    // The end report merely queues the win. The result changes when the queue is run, hence this
    // second call.
    ev->gmMsgEventAction();
    EXPECT_EQ(world.result, 1);

    // Without a battle scene nothing is evaluated and the bit stays.
    world.sceneShown = false;
    world.scene.runCheck.set(1);
    // dlg_b would match after_b, and the queue was emptied by the run above, so an empty queue
    // here shows that the hidden scene stopped the evaluation.
    ev->checkDialogEndTrage("dlg_b");
    EXPECT_TRUE(ev->stageQueue.empty());
}

TEST_F(EventEvaluationTest, ADialogueEndWithoutItsTriggerLeavesTheBitSet) {
    // The script mentions dlg_a as something to run, but has no DIALOG_END event. The bit is
    // cleared while such events are being examined, so here it stays set.
    load({{{"x", "MAP_START", "N", "EVENT_RUN_DIALOG,dlg_a"}}});
    world.scene.runCheck.set(1);
    ev->checkDialogEndTrage("dlg_a");
    EXPECT_TRUE(world.scene.runCheck.test(1));
    ev->setEventWorld(nullptr);
    ev->checkDialogEndTrage("dlg_a");  // no world bound: nothing happens
}

}  // namespace
