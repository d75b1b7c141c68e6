// The stage event script loader: format, drop rules, order, lookups, caps and damaged input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/store/Container.h"
#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/tests/DataTestSupport.h"
#include "engine/base/MissingLookup.h"

namespace {

// Feeds script texts and files to the stage event loader and inspects the events, queues and
// counters it leaves in the engine. The fixture gives each test a fresh engine singleton and makes
// the temporary test directory the search path, so file loads see what the test wrote. Most
// scripts are put together by the event helper, with named arrays added beside the events list.
// Later tests cover the caps, the scripts kept between loads, and the state that clearing the
// engine removes or leaves.
class EventScriptLoaderTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        eng::FileUtils::getInstance()->setSearchPaths({dir_});
        GameMsgEvent::destroyInstance();
        ev = GameMsgEvent::getInstance();
    }
    void TearDown() override {
        GameMsgEvent::destroyInstance();
        DataTest::TearDown();
    }
    int load(const std::string& text, int* heroSpawn = nullptr) { return ev->loadEventScriptText(text, heroSpawn); }
    GameMsgEvent* ev = nullptr;
};

// Builds one event object. "N" means no text for condition and result, and no array for Mcondition
// and Mresult, which otherwise name an array at the root of the same script. Values are not
// escaped.
std::string event(const std::string& id, const std::string& trigger, const std::string& cond,
                  const std::string& mcond, const std::string& result, const std::string& mresult) {
    return "{\"id\":\"" + id + "\",\"trigger\":\"" + trigger + "\",\"condition\":\"" + cond +
           "\",\"Mcondition\":\"" + mcond + "\",\"result\":\"" + result + "\",\"Mresult\":\"" + mresult + "\"}";
}

TEST_F(EventScriptLoaderTest, ReadsEventsInOrderWithSingleTextsBeforeArrays) {
    // evt_start has one single condition and names an array of two, which gives three conditions
    // with the single one first; its actions are built the same way.
    const std::string script =
        "{\"events\":[" +
        event("evt_start", "MAP_START", "EVENT_CHECK_EVENT_FLAG,event_boss_seen,STATUS_EQUAL,0", "conds",
              "EVENT_START_STAGE,1", "acts") +
        "," + event("evt_lower", "map_start", "N", "N", "EVENT_WIN_STAGE,1", "N") + "]," +
        "\"conds\":[{\"value\":\"EVENT_CHECK_ITEM,itkeyblue,STATUS_GREATER_EQUAL,1\"},{\"value\":\"EVENT_CHECK_WAVE_CLEAR,2\"}],"
        "\"ACTS\":[{\"value\":\"EVENT_RUN_TEXT,msg_start,color_gold\"},{\"value\":\"EVENT_FADE_IN,0.5,color_black\"}]}";
    EXPECT_EQ(load(script), 2);
    ASSERT_EQ(ev->events.size(), 2u);
    const _ST_EVENT_DATA& e = ev->events.front();
    EXPECT_EQ(e.id, "evt_start");
    EXPECT_EQ(e.trigger, TRIGGER_MAP_START);
    ASSERT_EQ(e.conditions.size(), 3u);
    EXPECT_EQ(e.conditions[0].kind, EVENT_CHECK_EVENT_FLAG);
    EXPECT_EQ(e.conditions[1].kind, EVENT_CHECK_ITEM);
    EXPECT_EQ(e.conditions[2].kind, EVENT_CHECK_WAVE_CLEAR);
    ASSERT_EQ(e.actions.size(), 3u);  // "acts" finds "ACTS": array names match without regard to case
    EXPECT_EQ(e.actions[0].type, EVENT_START_STAGE);
    EXPECT_EQ(e.actions[1].type, EVENT_RUN_TEXT);
    EXPECT_EQ(e.actions[2].type, EVENT_FADE_IN);
    // Loading leaves the run state untouched: started and runCount change when the actions are
    // queued, not before.
    for (const auto& a : e.actions) {
        EXPECT_FALSE(a.started);
        EXPECT_EQ(a.runCount, 0);
        EXPECT_EQ(a.parsed, 1);
    }
    EXPECT_EQ(ev->events.back().trigger, TRIGGER_NONE);  // trigger names match exactly
}

TEST_F(EventScriptLoaderTest, DropsUnparsedTextsAndEventsWithoutActions) {
    // Two of the four events survive. The first has a condition but nothing to do, and the second
    // has an action text that does not parse and an array that is missing. A condition that fails
    // to parse does not remove its event; the event simply loses that condition.
    const std::string script =
        "{\"events\":[" + event("evt_no_action", "ETC_TRIGGER", "EVENT_CHECK_DIALOG_END,dia_0", "N", "N", "N") + "," +
        event("evt_bad_action", "ETC_TRIGGER", "N", "N", "EVENT_MOVE_MAP,map_a", "missing_array") + "," +
        event("evt_misspelt", "STEP_POS", "EVENT_CHECK_EVENT_FLAGG,f,STATUS_EQUAL,1", "missing_array",
              "EVENT_CALL_EVENT,evt_other", "N") +
        "," + event("evt_misspelt", "NPC_CLICK", "N", "N", "EVENT_RESET_EVENT_FLAG,any,number,of,args", "N") + "]}";
    EXPECT_EQ(load(script), 2);
    EXPECT_EQ(ev->getOneStageEventData("evt_no_action"), nullptr);
    EXPECT_EQ(ev->getOneStageEventData("evt_bad_action"), nullptr);
    // Lookup by id returns the first match, so the later event with the same id cannot be reached
    // this way.
    _ST_EVENT_DATA* e = ev->getOneStageEventData("evt_misspelt");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->trigger, TRIGGER_STEP_POS);  // the first of two with one id
    EXPECT_TRUE(e->conditions.empty());
    EXPECT_EQ(ev->getOneStageEventData("nothing"), nullptr);
}

TEST_F(EventScriptLoaderTest, HeroSpawnChangeIsSeenAtLoadWhateverTheConditions) {
    // The caller learns of the hero spawn change while the script is being read. The condition
    // asks for a flag that is not set up, which shows that conditions are not evaluated at this
    // stage.
    int heroSpawn = 0;
    load("{\"events\":[" +
             event("e", "ETC_TRIGGER", "EVENT_CHECK_EVENT_FLAG,never,STATUS_EQUAL,9", "N",
                   "EVENT_CHANGE_HERO_SPAWN,stga0_0_a.tmx,3,4", "N") +
             "]}",
         &heroSpawn);
    EXPECT_EQ(heroSpawn, 1);
    // Put back to 0 by hand, so the check below shows that a script without such an action does
    // not raise it.
    heroSpawn = 0;
    load("{\"events\":[" + event("e", "ETC_TRIGGER", "N", "N", "EVENT_WIN_STAGE,1", "N") + "]}", &heroSpawn);
    EXPECT_EQ(heroSpawn, 0);
}

TEST_F(EventScriptLoaderTest, WaveInitCopiesTheWaveArraysAtLoad) {
    // Of the five elements in wave_list two become waves: an empty array, a missing array and an
    // element without "value" are passed over. In the same way the empty name in target_flags is
    // skipped, leaving two of three.
    const std::string script =
        "{\"events\":[" + event("evt_waves", "MAP_START", "N", "N", "EVENT_WAVE_INIT,wave_list", "N") + "," +
        event("evt_target", "MAP_START", "N", "N", "EVENT_TARGET_INIT,target_flags,str_target", "N") +
        "],\"wave_list\":[{\"value\":\"wave_1\"},{\"value\":\"wave_empty\"},{\"value\":\"wave_missing\"},{\"other\":1},"
        "{\"value\":\"wave_2\"}],"
        "\"wave_1\":[{\"value\":\"EVENT_SPAWN_MONSTER_L,chmon_slime,1,m,dummy_1,wave1\"},{\"value\":\"EVENT_RUN_TEXT,a,b\"}],"
        "\"wave_2\":[{\"value\":\"EVENT_WIN_STAGE,1\"}],\"wave_empty\":[],"
        "\"target_flags\":[{\"value\":\"flag_a\"},{\"value\":\"\"},{\"value\":\"flag_b\"}]}";
    EXPECT_EQ(load(script), 2);
    const _ST_EVENT_ACTION& w = ev->getOneStageEventData("evt_waves")->actions.at(0);
    ASSERT_EQ(w.waves.size(), 2u);
    EXPECT_EQ(w.waves[0].name, "wave_1");
    ASSERT_EQ(w.waves[0].actionTexts.size(), 2u);
    EXPECT_EQ(w.waves[1].name, "wave_2");
    // Each text is a whole element, itself read later in mode 2.
    CJsonPtr element(cJSON_Parse(w.waves[0].actionTexts[0].c_str()));
    ASSERT_TRUE(element);
    EXPECT_EQ(getJsonString(element.get(), "value"), "EVENT_SPAWN_MONSTER_L,chmon_slime,1,m,dummy_1,wave1");
    // Parsing a wave splits the arguments by kind: the count 1 does not appear among the strings,
    // so strArgs holds four of the five values.
    const auto started = ev->parseWaveActions(w.waves[0]);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].type, EVENT_SPAWN_MONSTER_L);
    EXPECT_EQ(started[0].strArgs, (std::vector<std::string>{"chmon_slime", "m", "dummy_1", "wave1"}));
    EXPECT_EQ(started[1].type, EVENT_RUN_TEXT);
    // Neither a text that is not JSON nor an unknown keyword stops the parse; both are left out
    // and the list comes back empty.
    EXPECT_TRUE(ev->parseWaveActions(_ST_WAVE_INFO{"bad", {"not json", "{\"value\":\"EVENT_NOPE\"}"}}).empty());

    const _ST_EVENT_ACTION& t = ev->getOneStageEventData("evt_target")->actions.at(0);
    EXPECT_EQ(t.type, EVENT_TARGET_INIT);
    EXPECT_EQ(t.strArgs, std::vector<std::string>{"str_target"});
    EXPECT_EQ(t.extraStrings, (std::vector<std::string>{"flag_a", "flag_b"}));
}

TEST_F(EventScriptLoaderTest, DamagedScriptsGiveNoOrPartialEventsNeverACrash) {
    // One valid event placed after elements of wrong types shows that those are skipped and that
    // reading goes on behind them.
    const std::string good = event("ok", "MAP_START", "N", "N", "EVENT_START_STAGE,1", "N");
    struct Case {
        const char* what;
        // A std::string rather than a C string, because one case holds a zero byte in the middle
        // that would otherwise end the text early.
        std::string text;
        int events;
    } cases[] = {
        {"not JSON", "{\"events\":[", 0},
        {"an array root", "[" + good + "]", 0},
        {"no events", "{\"other\":[]}", 0},
        {"events not an array", "{\"events\":{\"id\":\"x\"}}", 0},
        {"elements of other types", "{\"events\":[1,\"x\",null,[]," + good + "]}", 1},
        {"members of other types",
         "{\"events\":[{\"id\":5,\"trigger\":[],\"condition\":{},\"Mcondition\":7,\"result\":\"EVENT_START_STAGE,1\","
         "\"Mresult\":true}]}",
         1},
        {"missing members", "{\"events\":[{\"result\":\"EVENT_START_STAGE,1\"}]}", 1},
        {"array names of other types", "{\"events\":[" + event("e", "MAP_START", "N", "c", "N", "r") + "],\"c\":5,\"r\":{}}", 0},
        {"a zero byte", std::string("{\"events\":[") + '\0' + "]}", 0},
        {"deep nesting", std::string(5000, '[') + std::string(5000, ']'), 0},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of the list can be compared directly with the
        // number the load returned.
        ev->clearEventFileData();
        EXPECT_EQ(load(c.text), c.events) << c.what;
        EXPECT_EQ(int(ev->events.size()), c.events) << c.what;
    }
    ev->clearEventFileData();
    // A usable action is all an event needs to be kept. Without an id it is stored under the empty
    // name, and without a trigger it gets TRIGGER_NONE.
    ASSERT_EQ(load("{\"events\":[{\"result\":\"EVENT_START_STAGE,1\"}]}"), 1);
    EXPECT_EQ(ev->events.front().id, "");
    EXPECT_EQ(ev->events.front().trigger, TRIGGER_NONE);
}

TEST_F(EventScriptLoaderTest, CountsFromTheScriptAreCapped) {
    // More events than the cap.
    std::string many = "{\"events\":[";
    // Ten events over the limit, all valid, so the cap is the sole reason for the difference
    // between what is written and what is loaded.
    for (size_t i = 0; i < event_limits::kMaxEvents + 10; ++i)
        many += (i ? "," : "") + event("e" + std::to_string(i), "ETC_TRIGGER", "N", "N", "EVENT_WIN_STAGE,1", "N");
    many += "]}";
    EXPECT_EQ(load(many), int(event_limits::kMaxEvents));

    // A huge action array named by one event: only the first elements are read.
    ev->clearEventFileData();
    // The event has no single action, so its list consists purely of array elements and its size
    // can be compared with the element cap.
    std::string big = "{\"events\":[" + event("e", "ETC_TRIGGER", "N", "N", "N", "acts") + "],\"acts\":[";
    for (size_t i = 0; i < event_limits::kMaxListElements + 50; ++i) big += (i ? "," : "") + std::string("{\"value\":\"EVENT_SET_RECOVER_HP\"}");
    big += "]}";
    ASSERT_EQ(load(big), 1);
    EXPECT_EQ(ev->events.front().actions.size(), event_limits::kMaxListElements);

    // One wave list naming the same wave array many times cannot multiply it past the caps.
    ev->clearEventFileData();
    // Waves are copied for each mention, so 500 mentions of a full array would copy it 500 times
    // from a fairly short script. The limit on waves bounds that product.
    std::string waves = "{\"events\":[" + event("w", "MAP_START", "N", "N", "EVENT_WAVE_INIT,list", "N") + "],\"list\":[";
    for (int i = 0; i < 500; ++i) waves += (i ? "," : "") + std::string("{\"value\":\"wave\"}");
    waves += "],\"wave\":[";
    for (size_t i = 0; i < event_limits::kMaxListElements; ++i) waves += (i ? "," : "") + std::string("{\"value\":\"EVENT_WIN_STAGE,1\"}");
    waves += "]}";
    ASSERT_EQ(load(waves), 1);
    EXPECT_EQ(ev->events.front().actions.at(0).waves.size(), event_limits::kMaxWaves);

    // A script larger than the byte cap is not read.
    ev->clearEventFileData();
    // The padding alone is as long as the byte cap, so the event text around it pushes the script
    // over. The event itself is valid; size is what makes the load return 0.
    std::string huge = "{\"events\":[" + event("e", "MAP_START", "N", "N", "EVENT_WIN_STAGE,1", "N") + "],\"pad\":\"";
    huge += std::string(event_limits::kMaxScriptBytes, 'x') + "\"}";
    EXPECT_EQ(load(huge), 0);
}

TEST_F(EventScriptLoaderTest, FileLoadReadsTheContainerAndRefusesNamesOutsideTheMaps) {
    const std::string script = "{\"events\":[" + event("e", "MAP_START", "N", "N", "EVENT_START_STAGE,1", "N") + "]}";
    std::filesystem::create_directories(path("Res/map"));
    ASSERT_TRUE(localDataFileSave(path("Res/map/stg_x_event.json"), script));
    ASSERT_TRUE(localDataFileSave(path("outside.json"), script));
    // The files were written after the engine's file lookup was set up, so cached lookups are
    // dropped before loading.
    eng::FileUtils::getInstance()->purgeCachedEntries();

    // A file load starts the counter for generated ids again at 0. Clearing the engine does not,
    // as a later test shows.
    ev->generatedCount = 7;
    EXPECT_EQ(ev->loadEventFileData("stg_x_event.json", nullptr), 1);
    EXPECT_EQ(ev->generatedCount, 0);

    // Counting starts here so that the 1 below can be assigned: the four refused names add nothing
    // to the missing-file count, and missing_event.json adds one.
    eng::resetMissingLookupCount();
    for (const char* name : {"../outside.json", "/etc/passwd", "a\\b.json", ""})
        EXPECT_EQ(ev->loadEventFileData(name, nullptr), 0) << name;
    EXPECT_EQ(ev->loadEventFileData("missing_event.json", nullptr), 0);
    EXPECT_EQ(eng::missingLookupCount(), 1u);
    // The event of the successful load is still there: the refused and missing names did not
    // disturb what was loaded before.
    EXPECT_EQ(ev->events.size(), 1u);
}

TEST_F(EventScriptLoaderTest, AKeptScriptFollowsItsFileAndTheTables) {
    std::filesystem::create_directories(path("Res/map"));
    std::filesystem::create_directories(path("Res/data"));
    // An ASSERT inside these lambdas leaves the lambda and not the test, so a failed save is
    // reported while the test goes on.
    auto saveScript = [&](const std::string& result) {
        const std::string script = "{\"events\":[" + event("e", "MAP_START", "N", "N", result, "N") + "]}";
        ASSERT_TRUE(localDataFileSave(path("Res/map/stg_k_event.json"), script));
    };
    // Writes the table with its header and loads it again, so the new rows are in force when the
    // next script is read.
    auto saveObjects = [&](const std::string& rows) {
        ASSERT_TRUE(localDataFileSave(path("Res/data/object_data.csv"), "id,image,x,y,scale,z,skeleton,animation\n" + rows));
        eng::FileUtils::getInstance()->purgeCachedEntries();
        ASSERT_TRUE(GameFileDataInfo::getInstance()->loadTable("object_data"));
    };
    // The actions of the one event the script gives, loaded afresh into the engine.
    auto loaded = [&](int* spawns = nullptr) {
        // Cleared first so that the returned count and the size of the event list can be compared.
        // The actions are returned as a copy, which stays valid after the next call clears the
        // engine.
        ev->clearEventFileData();
        const int n = ev->loadEventFileData("stg_k_event.json", spawns);
        EXPECT_EQ(size_t(n), ev->events.size());
        return n == 1 ? ev->events.front().actions : std::vector<_ST_EVENT_ACTION>();
    };
    saveObjects("obj_a,a.png,12,-8,1.5,1,-1,-1\n");
    // The text names obj_a but no image. The a.png expected at strArgs 2 is taken from the object
    // table at parse time, which is why a kept script depends on the table as well as on its own
    // file.
    const std::string spawn = "EVENT_SPAWN_OBJECT,obj_a,map_a,3,4,sign_1,evt_sign";
    saveScript(spawn);
    for (int load = 0; load < 2; ++load) {  // read, then kept
        const auto actions = loaded();
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].strArgs.at(2), "a.png");
    }
    // A table change is seen by the kept script.
    saveObjects("obj_a,b.png,12,-8,1.5,1,-1,-1\n");
    ASSERT_EQ(loaded().size(), 1u);
    EXPECT_EQ(loaded()[0].strArgs.at(2), "b.png");
    // So is a new version of the file, and the party spawn it asks for.
    saveScript("EVENT_CHANGE_HERO_SPAWN,map_a,3,4");
    for (int load = 0; load < 2; ++load) {
        // Starts at 0 in both rounds, so the second one shows that the spawn request is reported
        // for a kept script too, and not just when the file is read.
        int spawns = 0;
        const auto actions = loaded(&spawns);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].type, EVENT_CHANGE_HERO_SPAWN);
        EXPECT_EQ(spawns, 1);
    }
    // A script that gives a message is read (and the message given) at every load.
    saveScript(spawn);
    // The table now lacks obj_a, so the spawn text fails and its event is dropped. Each of the two
    // loads reports the missing row, making 2; a silently kept result would give 1.
    saveObjects("obj_b,b.png,12,-8,1.5,1,-1,-1\n");
    eng::resetMissingLookupCount();
    EXPECT_TRUE(loaded().empty());
    EXPECT_TRUE(loaded().empty());
    EXPECT_EQ(eng::missingLookupCount(), 2u);
    // A removed file is missed again.
    std::filesystem::remove(path("Res/map/stg_k_event.json"));
    eng::FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_TRUE(loaded().empty());
    // The counter was not reset in between, so the missing file adds one to the two misses from
    // before.
    EXPECT_EQ(eng::missingLookupCount(), 3u);
    // Kept scripts and the table singleton outlive the engine instance that the fixture destroys,
    // so they are cleared here to stay out of later tests.
    GameMsgEvent::clearKeptEventScripts();
    GameFileDataInfo::destroyInstance();
}

TEST_F(EventScriptLoaderTest, QueuesCopiesAndCountsKills) {
    load("{\"events\":[" + event("e", "ETC_TRIGGER", "N", "N", "EVENT_SET_EVENT_FLAG,f,1", "more") +
         "],\"more\":[{\"value\":\"EVENT_SPAWN_MONSTER,chmon_slime,1,m,2,3\"}]}");
    auto& actions = ev->getOneStageEventData("e")->actions;
    // Queuing two actions twice gives four copies in order: flag, spawn, flag, spawn. The front is
    // a first firing and not marked started; the back is a repeat and is marked. The source action
    // counts both runs.
    ev->addListRunEvtAction(actions);
    ev->addListRunEvtAction(actions);
    ASSERT_EQ(ev->stageQueue.size(), 4u);
    EXPECT_FALSE(ev->stageQueue.front().started);
    EXPECT_TRUE(ev->stageQueue.back().started);
    EXPECT_EQ(actions[0].runCount, 2);
    actions[0].strArgs[0] = "changed";
    EXPECT_EQ(ev->stageQueue.front().strArgs[0], "f");  // the queue holds copies

    // A touch is queued like a script action: the position goes into floatArgs as x and y, and the
    // number 7 into intArgs.
    ev->addSkillDiskTouchStageEvent(eng::Vec2{10, 20}, 7);
    EXPECT_EQ(ev->stageQueue.back().type, EVENT_SKILL_DISK_TOUCH);
    EXPECT_EQ(ev->stageQueue.back().intArgs, std::vector<int>{7});
    EXPECT_EQ(ev->stageQueue.back().floatArgs, (std::vector<float>{10, 20}));
    // Goes to a queue of its own, which is why it is still there after the clear at the end while
    // the stage queue is empty.
    ev->addCommonEventAction(actions[0]);

    // Kills add up per name, so the slime reaches 2 while an unknown name reads as 0. Entries stay
    // in the order they were first seen.
    ev->addMonsterKill("chmon_slime");
    ev->addMonsterKill("wave1");
    ev->addMonsterKill("chmon_slime");
    EXPECT_EQ(ev->isGetMonsterKillNumberOneData("chmon_slime"), 2);
    EXPECT_EQ(ev->isGetMonsterKillNumberOneData("nobody"), 0);
    EXPECT_EQ(ev->killCounts.front().name, "chmon_slime");

    // The counter replaces %d and then goes up by one, and %% becomes a single percent sign. Two
    // ids starting from 3 use 3 and 4 and leave 5, a value the clear below does not touch.
    ev->generatedCount = 3;
    EXPECT_EQ(ev->nextGeneratedEventId("evt_spawn_gate_key_%d"), "evt_spawn_gate_key_3");
    EXPECT_EQ(ev->nextGeneratedEventId("evt_neko_batch_%d%%"), "evt_neko_batch_4%");
    ev->clearEventFileData();
    EXPECT_TRUE(ev->events.empty());
    EXPECT_TRUE(ev->stageQueue.empty());
    EXPECT_TRUE(ev->killCounts.empty());
    EXPECT_EQ(ev->commonQueue.size(), 1u);
    EXPECT_EQ(ev->generatedCount, 5);
}

TEST_F(EventScriptLoaderTest, ClickQueriesMatchIdAndTrigger) {
    // One event for each click trigger. The queries take just an id and answer 1 when an event has
    // that id and the trigger asked about, so "dn" gives 0 when asked as a character click.
    load("{\"events\":[" + event("npc", "NPC_CLICK", "N", "N", "EVENT_WIN_STAGE,1", "N") + "," +
         event("chr", "CHAR_CLICK", "N", "N", "EVENT_WIN_STAGE,1", "N") + "," +
         event("dn", "DIRECT_NPC_CLICK", "N", "N", "EVENT_WIN_STAGE,1", "N") + "," +
         event("dc", "DIRECT_CHAR_CLICK", "N", "N", "EVENT_WIN_STAGE,1", "N") + "]}");
    EXPECT_EQ(ev->isNpcClickEvent("npc"), 1);
    EXPECT_EQ(ev->isNpcClickEvent("chr"), 0);
    EXPECT_EQ(ev->isCharClickEvent("chr"), 1);
    EXPECT_EQ(ev->isDirectNpcClickEvent("dn"), 1);
    EXPECT_EQ(ev->isDirectCharClickEvent("dc"), 1);
    EXPECT_EQ(ev->isDirectCharClickEvent("dn"), 0);
}

}  // namespace
