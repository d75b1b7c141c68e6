// Action texts: the keyword table, token counts, storage order, clamps and object rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "battle/world/event/EventActionKeywords.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventText.h"
#include "data/store/JsonHelpers.h"

namespace {

// Checks how one comma-separated event text becomes an action with a type code and separate
// string, integer and float lists. The tests go through the parse helper, which builds a context
// from the two rows here and hands back the filled action; a refused text shows up as type -1. The
// table test looks at the keyword list itself, and the last test covers the splitting and number
// reading that the parser's results depend on.
const std::map<std::string, std::string> kObjectRows = {
    {"obj_arrow", "obj_arrow,map/obj/arrow.png,12,-8,1.5,1,-1,-1"},
    {"obj_spine", "obj_spine,-1,4,6,0.8,0,mapobj_effect/portal,idle"},
};

_ST_EVENT_ACTION parse(const std::string& text, int* heroSpawn = nullptr, const cJSON* root = nullptr) {
    EventActionParseContext ctx;
    ctx.heroSpawnChanged = heroSpawn;
    ctx.root = root;
    // Returns a pointer into the constant map, so it stays valid after the call. An unknown id
    // gives null, which is how the "no_row" text further down comes to be refused.
    ctx.objectRow = [](const std::string& id) -> const std::string* {
        auto it = kObjectRows.find(id);
        return it == kObjectRows.end() ? nullptr : &it->second;
    };
    // The parser's own result is dropped; callers tell a refusal from type -1 and empty lists.
    _ST_EVENT_ACTION a;
    parseEventAction(text, a, ctx);
    return a;
}

using S = std::vector<std::string>;
using I = std::vector<int>;
using F = std::vector<float>;

TEST(EventActionKeywordsTest, TableHasEveryKeywordOnceWithSlotsForEachArgument) {
    const auto& table = eventActionKeywords();
    EXPECT_EQ(table.size(), 99u);
    std::set<std::string> names;
    std::set<int> codes;
    for (const auto& k : table) {
        // insert().second is false for a value already in the set, so a repeated keyword or code
        // fails here and is named in the message.
        EXPECT_TRUE(names.insert(k.keyword).second) << k.keyword;
        EXPECT_TRUE(codes.insert(k.code).second) << k.keyword;
        EXPECT_GE(k.code, 0);
        EXPECT_LE(k.code, kEventCodeMax);
        if (k.tokens >= 0) {
            // The token count includes the keyword and the slots do not, hence the +1:
            // EVENT_MOVE_MAP,map_a,3,4 is four tokens and needs three slots. Negative counts are
            // left out of this check.
            EXPECT_EQ(splitEventText(k.slots).size() + 1, size_t(k.tokens)) << k.keyword;
        }
    }
    // Condition kinds and the program's own codes have no keyword.
    for (int code : {10, 12, 13, 14, 16, 19, 20, 28, 30, 33, 34, 56, 76, 91, 95, 98}) EXPECT_EQ(codes.count(code), 0u) << code;
    EXPECT_EQ(findEventActionKeyword("EVENT_SPAWN_PUZZLE_GATE_C")->code, 62);
    EXPECT_EQ(findEventActionKeyword("EVENT_TBOX_TYPE_F_BATCH")->code, 75);
    EXPECT_EQ(findEventActionKeyword("EVENT_SPAWN_DIS_PUZZLE_PORTAL_E")->code, 111);
    // The lookup is case-sensitive and answers null for a name it does not have.
    EXPECT_EQ(findEventActionKeyword("event_win_stage"), nullptr);
}

// Values are stored by kind and not always in text order: in EVENT_SPAWN_MONSTER the level 5 comes
// before the tile 7,8 but is stored after it, giving {7, 8, 5}. EVENT_SET_OBJECT_FLIP swaps 1,0 to
// {0, 1}. Some negative floats are raised to 0, yet the first value of EVENT_RUN_SCALE keeps its
// -1.5. An argument without a leading number, such as "abc" or "x2", is read as 0.
TEST(EventActionKeywordsTest, ArgumentsLandInStorageOrder) {
    struct Case {
        const char* text;
        int type;
        S s;
        I i;
        F f;
    } cases[] = {
        {"EVENT_MOVE_MAP,map_a,3,4", EVENT_MOVE_MAP, {"map_a"}, {3, 4}, {}},
        {"EVENT_SPAWN_MONSTER,chmon_slime,5,map_a,7,8", EVENT_SPAWN_MONSTER, {"chmon_slime", "map_a"}, {7, 8, 5}, {}},
        {"EVENT_SPAWN_MONSTER_CHECK,chmon_slime,5,map_a,7,8,boss,0", EVENT_SPAWN_MONSTER_CHECK,
         {"chmon_slime", "map_a", "boss"}, {7, 8, 5, 0}, {}},
        {"EVENT_SPAWN_GATE_L,chmon_gate,2,map_a,dummy_g,gate_1,0", EVENT_SPAWN_GATE_L,
         {"chmon_gate", "map_a", "dummy_g", "gate_1"}, {2, 0}, {}},
        {"EVENT_SPAWN_NPC,chnpc_elder,1,map_a,dummy_n,npc_1,evt_talk", EVENT_SPAWN_NPC,
         {"chnpc_elder", "map_a", "dummy_n", "npc_1", "evt_talk"}, {1}, {}},
        {"EVENT_SET_OBJECT_FLIP,door,1,0", EVENT_SET_OBJECT_FLIP, {"door"}, {0, 1}, {}},
        {"EVENT_FADE_OUT,-1,color_black,1", EVENT_FADE_OUT, {"color_black"}, {1}, {0}},
        {"EVENT_RUN_SCALE,-1.5,-2,0.5", EVENT_RUN_SCALE, {}, {}, {-1.5f, 0, 0.5f}},
        {"EVENT_SHUTTLE_SCALE,1.2,-1,-1,-1", EVENT_SHUTTLE_SCALE, {}, {}, {1.2f, 0, 0, 0}},
        {"EVENT_SHUTTLE_CAMERA,map_a,5,6,0.5,1", EVENT_SHUTTLE_CAMERA, {"map_a"}, {5, 6}, {0.5f, 1}},
        {"EVENT_NEXT_EVENT,evt_b,abc", EVENT_NEXT_EVENT, {"evt_b"}, {}, {0}},
        {"EVENT_SET_ITEM,ADD,itkeyblue,x2", EVENT_SET_ITEM, {"ADD", "itkeyblue"}, {0}, {}},
        {"EVENT_WAVE_READY,1", EVENT_WAVE_READY, {}, {}, {}},
        {"EVENT_SET_RECOVER_HP", EVENT_SET_RECOVER_HP, {}, {}, {}},
        {"EVENT_SET_POPUP_STAGE_INFO,a,b,c,d,e", EVENT_SET_POPUP_STAGE_INFO, {}, {}, {}},
        {"EVENT_NORMAL_SHUTTLE_PORTAL,obj,ma,da,na,mb,db,nb", EVENT_NORMAL_SHUTTLE_PORTAL,
         {"obj", "ma", "da", "na", "mb", "db", "nb"}, {}, {}},
        // A run of commas is one separator: the arguments shift left.
        {",,EVENT_MOVE_MAP,,map_a,,3,4,,", EVENT_MOVE_MAP, {"map_a"}, {3, 4}, {}},
    };
    for (const Case& c : cases) {
        const _ST_EVENT_ACTION a = parse(c.text);
        EXPECT_EQ(a.type, c.type) << c.text;
        // Whole lists are compared, so a surplus or missing value fails as well as a wrong one.
        // This matters for keywords such as EVENT_WAVE_READY, whose argument is accepted but
        // stored nowhere.
        EXPECT_EQ(a.strArgs, c.s) << c.text;
        EXPECT_EQ(a.intArgs, c.i) << c.text;
        EXPECT_EQ(a.floatArgs, c.f) << c.text;
    }
}

TEST(EventActionKeywordsTest, WrongTokenCountsAndSpellingsAreRefused) {
    // The doubled comma in "EVENT_MOVE_MAP,map_a,,3" is one separator, so that text has three
    // tokens instead of four and is refused; it does not mean an empty argument.
    for (const char* text : {"EVENT_MOVE_MAP,map_a,3", "EVENT_MOVE_MAP,map_a,3,4,5", "EVENT_MOVE_MAP,map_a,,3",
                             "Event_Move_Map,map_a,3,4", "EVENT_SET_RECOVER_HP,1", "EVENT_UNKNOWN", "", ",,,",
                             "EVENT_SPAWN_OBJECT,no_row,map_a,1,2,name,evt"}) {
        const _ST_EVENT_ACTION a = parse(text);
        EXPECT_EQ(a.type, -1) << text;
        // A refusal must leave no half-filled lists behind.
        EXPECT_TRUE(a.strArgs.empty() && a.intArgs.empty() && a.floatArgs.empty()) << text;
    }
}

TEST(EventActionKeywordsTest, TextsAreCutAt1022Characters) {
    std::string text = "EVENT_CALL_EVENT," + std::string(1500, 'e');
    const _ST_EVENT_ACTION a = parse(text);
    ASSERT_EQ(a.type, EVENT_CALL_EVENT);
    // The keyword and its comma take 17 characters, so 1005 of the 1500 letters survive the cut.
    EXPECT_EQ(a.strArgs[0].size(), 1022u - 17u);
    // A cut that leaves an extra separator at the end does not add a token.
    const std::string keyword = "EVENT_RUN_DIALOG,";
    // The 17 characters of the keyword plus 1004 letters make 1021, so the comma is character 1022
    // and "extra" is lost. Two tokens remain; a cut one character later would leave a third and
    // the text would be refused.
    std::string padded = keyword + std::string(1022 - keyword.size() - 1, 'd') + ",extra";
    EXPECT_EQ(parse(padded).type, EVENT_RUN_DIALOG);
}

TEST(EventActionKeywordsTest, ObjectKeywordsTakeTheirRowColumns) {
    // The text gives name, map, tile and event; the row adds the image, two offsets, a scale, one
    // integer and two more strings. The row id goes last in the strings, and the negative offset
    // -8 is kept.
    const _ST_EVENT_ACTION o = parse("EVENT_SPAWN_OBJECT,obj_arrow,map_a,3,4,sign_1,evt_sign");
    ASSERT_EQ(o.type, EVENT_SPAWN_OBJECT);
    EXPECT_EQ(o.strArgs, (S{"sign_1", "map_a", "map/obj/arrow.png", "-1", "-1", "evt_sign", "obj_arrow"}));
    EXPECT_EQ(o.intArgs, (I{3, 4, 1}));
    EXPECT_EQ(o.floatArgs, (F{12, -8, 1.5f}));

    // Without a name in the text, the row id fills the first string as well as the last.
    const _ST_EVENT_ACTION arrow = parse("EVENT_SPAWN_ARROW,obj_arrow,map_a,3,4");
    EXPECT_EQ(arrow.strArgs, (S{"obj_arrow", "map_a", "map/obj/arrow.png", "-1", "-1", "obj_arrow"}));
    EXPECT_EQ(arrow.intArgs, (I{3, 4, 1}));

    // A point name replaces the tile, so the row's 1 is the only integer left and the map moves to
    // the front of the strings.
    const _ST_EVENT_ACTION arrowL = parse("EVENT_SPAWN_ARROW_L,obj_arrow,map_a,dummy_a");
    EXPECT_EQ(arrowL.strArgs, (S{"map_a", "dummy_a", "map/obj/arrow.png", "-1", "-1", "obj_arrow"}));
    EXPECT_EQ(arrowL.intArgs, (I{1}));

    // The three keywords share one layout. This row has "-1" for the image and real values in the
    // last two columns, the reverse of obj_arrow.
    for (const char* kw : {"EVENT_SPAWN_OBJECT_L", "EVENT_SPAWN_COL_OBJECT_L", "EVENT_SPAWN_OBJECT_L_FX"}) {
        const _ST_EVENT_ACTION l = parse(std::string(kw) + ",obj_spine,map_a,dummy_p,portal_1,evt_portal");
        EXPECT_EQ(l.strArgs, (S{"portal_1", "map_a", "dummy_p", "-1", "mapobj_effect/portal", "idle", "evt_portal",
                                "obj_spine"}))
            << kw;
        EXPECT_EQ(l.intArgs, (I{0})) << kw;
        EXPECT_EQ(l.floatArgs, (F{4, 6, 0.8f})) << kw;
    }
}

TEST(EventActionKeywordsTest, WaveAndTargetListsAndHeroSpawn) {
    // The list "waves" names "w1", which is itself an array at the root, so reading a wave takes
    // two lookups. CJsonPtr owns the tree and the parser only borrows it through get().
    CJsonPtr root(cJSON_Parse(
        "{\"waves\":[{\"value\":\"w1\"}],\"w1\":[{\"value\":\"EVENT_WIN_STAGE,1\"}],\"flags\":[{\"value\":\"f1\"}]}"));
    const _ST_EVENT_ACTION w = parse("EVENT_WAVE_INIT,waves", nullptr, root.get());
    ASSERT_EQ(w.type, EVENT_WAVE_INIT);
    ASSERT_EQ(w.waves.size(), 1u);
    EXPECT_EQ(w.waves[0].actionTexts.size(), 1u);
    // A list name that names no array: accepted, no waves.
    EXPECT_EQ(parse("EVENT_WAVE_INIT,nothing", nullptr, root.get()).type, EVENT_WAVE_INIT);
    EXPECT_TRUE(parse("EVENT_WAVE_INIT,waves").waves.empty());  // no root
    // The values of the named list are gathered in extraStrings, apart from the ordinary
    // arguments.
    EXPECT_EQ(parse("EVENT_TARGET_INIT,flags,str_t", nullptr, root.get()).extraStrings, S{"f1"});

    int heroSpawn = 0;
    EXPECT_EQ(parse("EVENT_CHANGE_HERO_SPAWN,map_a,2,3", &heroSpawn).intArgs, (I{2, 3}));
    EXPECT_EQ(heroSpawn, 1);
    heroSpawn = 0;
    // Three tokens instead of four.
    parse("EVENT_CHANGE_HERO_SPAWN,map_a,2", &heroSpawn);  // refused: the flag stays
    EXPECT_EQ(heroSpawn, 0);
}

TEST(EventTextTest, SplitsAndReadsNumbersAsTheCLibrary) {
    // Neither the doubled comma nor the one at the end yields an empty token.
    EXPECT_EQ(splitEventText("A,,B,"), (S{"A", "B"}));
    EXPECT_EQ(splitEventText(""), S{});
    EXPECT_EQ(eventTextInt("12abc"), 12);
    EXPECT_EQ(eventTextInt("abc"), 0);
    // Values beyond the int range stop at its ends instead of wrapping round.
    EXPECT_EQ(eventTextInt("99999999999"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(eventTextInt("-99999999999"), -2147483647 - 1);
    EXPECT_FLOAT_EQ(eventTextFloat("2.5s"), 2.5f);
    // Overflow gives the largest finite float, not infinity.
    EXPECT_FLOAT_EQ(eventTextFloat("1e999"), 3.4028235e38f);
    EXPECT_DOUBLE_EQ(do_strtod2("0.25"), 0.25);
}

}  // namespace
