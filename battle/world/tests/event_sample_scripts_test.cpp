// The sample stage event scripts in content/map: every stage record names one, every text
// in them is accepted by the loader, and every table row, flag and string they reach exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "battle/world/event/BatchEventTables.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventText.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/store/TableText.h"
#include "data/tests/RecordsTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Checks shipped script content against the shipped tables. The fixture gathers the row keys of
// the string, flag, item and object tables; the test then loads each script named by a stage
// record, compares what the loader kept with a separate count of the raw JSON, and follows the
// parsed actions, including those inside waves, to the rows they need. The environment variable
// GAME_TEST_SRC must hold the source root, since the paths are built from it.
fs::path sourceRoot() { return fs::path(std::getenv("GAME_TEST_SRC")); }

std::string fileText(const fs::path& file) {
    auto bytes = data_test::readBytes(file.string());
    return std::string(bytes.begin(), bytes.end());
}

// Takes the key of each data row and ignores the other columns. The set stores its own string,
// because the line exists just for the length of the callback.
std::set<std::string> tableKeys(const fs::path& file) {
    std::set<std::string> keys;
    table_text::forEachDataLine(fileText(file), table_text::kTableLineMax,
                                [&](std::string&& line) { keys.insert(std::string(table_text::rowKey(line))); });
    return keys;
}

class EventSampleScriptsTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // The engine is a singleton, so it is destroyed before and after the test to keep its
        // events and queues from passing between tests.
        GameMsgEvent::destroyInstance();
        // The languages stay in separate sets, so a key missing from one of them is noticed even
        // if the others have it.
        for (const char* lang : {"en", "ko", "jp"})
            strings.push_back(tableKeys(sourceRoot() / "content" / "strings" / (std::string("strings_") + lang + ".csv")));
        // The two flag tables are merged into one set: a script may name a flag from either.
        for (const char* t : {"event_flag_data", "global_event_flag_data"})
            for (const auto& k : tableKeys(sourceRoot() / "content" / "data" / (std::string(t) + ".csv"))) flags.insert(k);
        items = tableKeys(sourceRoot() / "content" / "data" / "item_data.csv");
        objects = tableKeys(sourceRoot() / "content" / "data" / "object_data.csv");
    }
    void TearDown() override {
        GameMsgEvent::destroyInstance();
        RecordsTest::TearDown();
    }
    // The names of the scripts the stage records give.
    static std::set<std::string> stageScripts() {
        // A set, so a script shared by several stages is checked once. Records without an "event"
        // member add nothing.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(sourceRoot() / "content" / "dataJson")) {
            CJsonPtr doc(cJSON_Parse(fileText(e.path()).c_str()));
            for (const char* list : {"stages", "dungeons"}) {
                const cJSON* a = cJSON_GetObjectItem(doc.get(), list);
                // A document need not have both lists; a missing one gives a null start and the
                // loop is skipped.
                for (const cJSON* s = a ? a->child : nullptr; s; s = s->next) {
                    std::string ev;
                    if (cJSON_GetObjectItemValue(s, "event", &ev)) names.insert(ev);
                }
            }
        }
        return names;
    }
    // Makes one check per language, so a key that two languages lack is reported twice.
    void expectString(const std::string& key, const std::string& where) {
        for (const auto& s : strings) EXPECT_TRUE(s.count(key)) << "string " << key << " of " << where;
    }
    void expectFlag(const std::string& name, const std::string& where) {
        EXPECT_TRUE(flags.count(name)) << "flag " << name << " of " << where;
    }
    void expectItem(const std::string& id, const std::string& where) {
        EXPECT_TRUE(items.count(id)) << "item " << id << " of " << where;
    }
    void expectObject(const std::string& id, const std::string& where) {
        EXPECT_TRUE(objects.count(id)) << "object " << id << " of " << where;
    }
    // What one action reaches in the tables.
    void checkAction(const _ST_EVENT_ACTION& a, const std::string& where, bool* wins) {
        // What a string argument means depends on the type: a text action has its string key at 0,
        // while the item actions have the item id at 1. The positions below must follow the
        // parser's layout.
        const auto& s = a.strArgs;
        switch (a.type) {
            case EVENT_RUN_TEXT: expectString(s[0], where); break;
            case EVENT_SET_EVENT_FLAG: expectFlag(s[0], where); break;
            // The flag names come from the array that the action refers to, which the loader has
            // already copied into extraStrings; the string argument is the text shown for the
            // target.
            case EVENT_TARGET_INIT:
                for (const auto& f : a.extraStrings) expectFlag(f, where);
                expectString(s[0], where);
                break;
            case EVENT_SET_ITEM:
            case EVENT_MAIN_SET_ITEM: expectItem(s[1], where); break;
            // Set to true and not reset, so a single win anywhere in a script, even inside a wave,
            // is enough for the caller.
            case EVENT_WIN_STAGE: *wins = true; break;
            case EVENT_NEKO_BATCH:
                expectFlag(s[0], where);
                expectObject(kLuckyCatObject, where);
                for (const auto& d : luckyCatDrops()) expectObject(d.object, where), expectItem(d.item, where);
                expectString("msg_find_neko", where);
                break;
            case EVENT_SPAWN_HP_SHRINE:
            case EVENT_SPAWN_MP_SHRINE: {
                // The two shrines share this branch; each needs its object for the on and the off
                // state, plus its own message.
                const bool hp = a.type == EVENT_SPAWN_HP_SHRINE;
                expectObject(hp ? kHpShrineOn : kMpShrineOn, where);
                expectObject(hp ? kHpShrineOff : kMpShrineOff, where);
                expectString(hp ? "msg_recover_hp" : "msg_recover_mp", where);
                break;
            }
            case EVENT_NORMAL_SHUTTLE_PORTAL: expectObject(s[0], where); break;
            case EVENT_WAVE_INIT:
                EXPECT_FALSE(a.waves.empty()) << where;
                for (const auto& w : a.waves) {
                    // Waves are kept as raw texts and parsed here as they would be when a wave
                    // starts. A text that fails to parse is left out of the result, so a shorter
                    // list reveals it. The parsed actions go through this same method, with the
                    // wave name added to the message.
                    const auto actions = GameMsgEvent::getInstance()->parseWaveActions(w);
                    EXPECT_EQ(actions.size(), w.actionTexts.size()) << where << " wave " << w.name;
                    for (const auto& wa : actions) checkAction(wa, where + " wave " + w.name, wins);
                }
                break;
            default: break;
        }
        // The treasure boxes are six consecutive codes, and the distance from the first one
        // selects the drop list: the first code gives 0, the last gives 5.
        if (a.type >= EVENT_TBOX_TYPE_A_BATCH && a.type <= EVENT_TBOX_TYPE_A_BATCH + 5) {
            for (const auto& d : treasureBoxDrops(a.type - EVENT_TBOX_TYPE_A_BATCH))
                expectObject(d.object, where), expectItem(d.item, where);
            expectString("msg_no_inven_space", where);
        }
        // Each base starts a run of kKeyGateLetterCount consecutive codes, one per letter, so the
        // distance from the base is the letter's index: base + 2 asks for letter 2. Codes outside
        // a run are passed over.
        for (int base : {int(EVENT_SPAWN_PUZZLE_GATE_A), int(EVENT_SPAWN_DIS_PUZZLE_GATE_A), int(EVENT_SPAWN_PUZZLE_PORTAL_A),
                         int(EVENT_SPAWN_DIS_PUZZLE_PORTAL_A)}) {
            if (a.type < base || a.type >= base + kKeyGateLetterCount) continue;
            const KeyGateLetter* letter = keyGateLetter(a.type - base);
            expectItem(letter->keyItem, where);
            expectString(letter->needKeyText, where);
            // The two portal families also swap between a locked and an open object, so both rows
            // must exist; the gate families have no such objects to check here.
            if (base == EVENT_SPAWN_PUZZLE_PORTAL_A || base == EVENT_SPAWN_DIS_PUZZLE_PORTAL_A)
                expectObject(letter->lockedPortal, where), expectObject(letter->openPortal, where);
        }
    }

    std::vector<std::set<std::string>> strings;
    std::set<std::string> flags, items, objects;
};

TEST_F(EventSampleScriptsTest, EveryStageScriptLoadsWholeAndReachesOnlyKnownRows) {
    const std::set<std::string> names = stageScripts();
    // Guards against an empty success: if the records were not found or their member names
    // changed, the loop below would run over nothing and pass.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path file = sourceRoot() / "content" / "map" / name;
        ASSERT_TRUE(fs::exists(file));
        const std::string text = readText(file.string());

        // The texts in the file, counted without the loader.
        CJsonPtr doc(cJSON_Parse(text.c_str()));
        ASSERT_TRUE(doc);
        size_t conditions = 0, actions = 0, eventCount = 0;
        for (const cJSON* e = cJSON_GetObjectItem(doc.get(), "events")->child; e; e = e->next, ++eventCount) {
            // "N" stands for no text. The first letter of the key decides which counter grows.
            for (const char* key : {"condition", "result"})
                if (getJsonString(e, key) != "N") ++(key[0] == 'c' ? conditions : actions);
            // These members name an array elsewhere in the document, and each element counts as
            // one text. The letter that tells them apart is the second one, after the M.
            for (const char* key : {"Mcondition", "Mresult"}) {
                const std::string list = getJsonString(e, key);
                if (list == "N") continue;
                const cJSON* a = cJSON_GetObjectItem(doc.get(), list.c_str());
                ASSERT_TRUE(cJSON_IsArray(a)) << list;
                (key[1] == 'c' ? conditions : actions) += size_t(cJSON_GetArraySize(a));
            }
            // The loader keeps an event with an unknown trigger and gives it TRIGGER_NONE, so the
            // event count would not show a misspelt name; it has to be checked here.
            EXPECT_NE(eventTriggerCode(getJsonString(e, "trigger")), TRIGGER_NONE) << getJsonString(e, "id");
        }

        GameMsgEvent* ev = GameMsgEvent::getInstance();
        // The same engine serves all the scripts in this loop, so the previous one must go before
        // its events are mixed up with these.
        ev->clearEventFileData();
        // Equal counts mean that no event was dropped for want of a usable action.
        ASSERT_EQ(size_t(ev->loadEventScriptText(text, nullptr, name)), eventCount);
        size_t loadedConditions = 0, loadedActions = 0;
        bool starts = false, wins = false;
        for (const _ST_EVENT_DATA& e : ev->events) {
            loadedConditions += e.conditions.size();
            loadedActions += e.actions.size();
            // flagName matters for the flag check and for the not-remain condition, which is
            // stored as a monster-kill condition with checkMode 1.
            for (const auto& c : e.conditions)
                if (c.kind == EVENT_CHECK_EVENT_FLAG || (c.kind == EVENT_CHECK_MONSTER_KILL && c.checkMode == 1))
                    expectFlag(c.flagName, e.id);
            for (const auto& a : e.actions) {
                // The start has to hang on the map-start trigger to count, while a win may come
                // from an event with any trigger.
                if (e.trigger == TRIGGER_MAP_START && (a.type == EVENT_START_STAGE || a.type == EVENT_WAVE_READY))
                    starts = true;
                checkAction(a, e.id, &wins);
            }
        }
        // Texts that do not parse are dropped silently, so a difference from the raw count is how
        // a misspelt one shows. One single condition and an array of two must give three on both
        // sides.
        EXPECT_EQ(loadedConditions, conditions);
        EXPECT_EQ(loadedActions, actions);
        EXPECT_TRUE(starts) << "no start event";
        EXPECT_TRUE(wins) << "no win condition";
    }
}

}  // namespace
