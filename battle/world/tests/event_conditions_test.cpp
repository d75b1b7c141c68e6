// Condition texts and the comparisons their evaluation uses.
#include <gtest/gtest.h>

#include <string>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventConditions.h"
#include "data/progress/EventFlags.h"

namespace {

// Turns condition texts into structs and compares the fields with a table, then calls the operator
// functions directly with numbers and strings. The helper drops whatever the parser returns, so a
// rejected text shows up as the kind of -1 left in the struct. One test also uses the global flag
// list, because parsing one of the keywords writes to it; that test empties the list before and
// after itself so that its flag does not reach other tests.
_ST_EVENT_CONDITION parse(const std::string& text) {
    _ST_EVENT_CONDITION c;
    parseEventCondition(text, c);
    return c;
}

TEST(EventConditionsTest, KeywordsByTokenCount) {
    struct Case {
        const char* text;
        // The op numbers follow the six operator texts: 0 equal, 1 not equal, 2 greater or equal,
        // 3 greater, 4 smaller or equal, 5 smaller. -1 marks a condition without a usable
        // operator.
        int kind, mode, op, value;
        const char* target;
        const char* flag;
    } cases[] = {
        {"EVENT_CHECK_EVENT_FLAG,event_gate_open,STATUS_EQUAL,1", 10, 0, 0, 1, "", "event_gate_open"},
        {"EVENT_CHECK_MONSTER_KILL,wave1,STATUS_GREATER_EQUAL,6", 20, 0, 2, 6, "wave1", ""},
        {"EVENT_CHECK_ITEM,itkeyblue,STATUS_SMALLER,1", 56, 0, 5, 1, "itkeyblue", ""},
        {"EVENT_CHECK_HERO_KILL,chhero_3,STATUS_GREATER,0", 95, 0, 3, 0, "chhero_3", ""},
        {"EVENT_CHECK_LEADER,chhero_3,STATUS_NOT_EQUAL", 12, 0, 1, 0, "chhero_3", ""},
        {"EVENT_CHECK_PARTY,chhero_17,STATUS_EQUAL", 13, 0, 0, 0, "chhero_17", ""},
        {"EVENT_CHECK_INVENTORY,STATUS_SMALLER_EQUAL,3", 76, 0, 4, 3, "", ""},
        {"EVENT_CHECK_MONSTER_NOT_REMAIN,chmon_boss,flag_boss_gone", 20, 1, -1, 0, "chmon_boss", "flag_boss_gone"},
        {"EVENT_CHECK_DIALOG_END,dia_0", 28, 0, -1, 0, "dia_0", ""},
        {"EVENT_CHECK_CUTSCENE_END,cutscene_act1_intro.json", 30, 0, -1, 0, "cutscene_act1_intro.json", ""},
        {"EVENT_CHECK_WAVE_CLEAR,2", 91, 0, 0, 2, "", ""},
        // An operator text that is none of the six is kept unset.
        {"EVENT_CHECK_ITEM,itkeyblue,STATUS_EQUALS,1", 56, 0, -1, 1, "itkeyblue", ""},
    };
    for (const Case& c : cases) {
        const _ST_EVENT_CONDITION r = parse(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.checkMode, c.mode) << c.text;
        EXPECT_EQ(r.op, c.op) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.targetName, c.target) << c.text;
        EXPECT_EQ(r.flagName, c.flag) << c.text;
    }
    // The token count must fit the keyword exactly: the flag check lacks its value here and the
    // leader check has one token too many. Lower case, an action keyword and an empty text are
    // refused as well.
    for (const char* bad : {"EVENT_CHECK_EVENT_FLAG,f,STATUS_EQUAL", "EVENT_CHECK_LEADER,chhero_3,STATUS_EQUAL,1",
                            "EVENT_CHECK_DIALOG_END", "event_check_dialog_end,dia_0", "EVENT_WIN_STAGE,1", ""})
        EXPECT_EQ(parse(bad).kind, -1) << bad;
}

TEST(EventConditionsTest, NotRemainClearsItsFlagWhileParsing) {
    auto* flags = getEventFlageGlobalArrayData();
    flags->clear();
    // The flag starts at 1, so the 0 read back below can come from nothing but the parse.
    flags->push_back({"flag_boss_gone", 1});
    parse("EVENT_CHECK_MONSTER_NOT_REMAIN,chmon_boss,flag_boss_gone");
    int status = -1;
    ASSERT_TRUE(isGetEventFlageArrayOneData("flag_boss_gone", &status));
    EXPECT_EQ(status, 0);
    flags->clear();
}

TEST(EventConditionsTest, ComparisonsAreSignedAndStringsByteOrder) {
    struct Case {
        // The actual value stands on the left of the operator and the operand on the right. {2, 0,
        // -1, 0} asks whether -1 >= 0 and expects no; an unsigned comparison would say yes.
        int op, operand, actual, expect;
    } cases[] = {
        {0, 3, 3, 1}, {0, 3, 4, 0}, {1, 3, 4, 1}, {2, -1, -1, 1}, {2, 0, -1, 0}, {3, -2, -1, 1},
        {3, 1, 1, 0}, {4, 1, 1, 1}, {4, 1, 2, 0}, {5, 1, 0, 1}, {5, 1, 1, 0}, {-1, 1, 1, 0}, {6, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkConditionOperator(c.op, c.operand, c.actual), c.expect) << c.op << " " << c.operand << " " << c.actual;
    EXPECT_EQ(checkConditionOperator(STATUS_NOT_EQUAL, std::string("chhero_3"), std::string("chhero_10")), 1);
    EXPECT_EQ(checkConditionOperator(STATUS_EQUAL, std::string("chhero_3"), std::string("chhero_3")), 1);
    // Bytes decide, not the number in the name: at the first difference '3' is above '1', so
    // chhero_3 counts as greater than chhero_10.
    EXPECT_EQ(checkConditionOperator(STATUS_GREATER, std::string("chhero_10"), std::string("chhero_3")), 1);
    EXPECT_EQ(checkConditionOperator(STATUS_NONE, std::string("a"), std::string("a")), 0);
    EXPECT_EQ(setConditionOperator("STATUS_SMALLER"), STATUS_SMALLER);
    EXPECT_EQ(setConditionOperator("status_smaller"), STATUS_NONE);
}

}  // namespace
