/*
 * Turns a stage event's condition text into a record and supplies the comparisons that later judge
 * it. parseEventCondition splits the text, uses the token count and keyword to fill the record,
 * and stores the operator as the number setConditionOperator finds. At evaluation, both
 * checkConditionOperator overloads reduce their operands to a sign and let compareBy decide.
 * Parsing is not free of side effects, because one keyword also writes the shared event flags.
 */
#include "battle/world/event/EventConditions.h"

#include <cstring>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventText.h"
#include "data/progress/EventFlags.h"

int setConditionOperator(std::string_view text) {
    // The index is returned as the code, so this order must match the values of ConditionOperator.
    static constexpr std::string_view kOps[] = {"STATUS_EQUAL",   "STATUS_NOT_EQUAL",     "STATUS_GREATER_EQUAL",
                                                "STATUS_GREATER", "STATUS_SMALLER_EQUAL", "STATUS_SMALLER"};
    for (int i = 0; i < 6; ++i)
        if (kOps[i] == text) return i;
    return STATUS_NONE;
}

namespace {
int compareBy(int op, int cmp) {  // cmp < 0, 0 or > 0: actual against operand
    switch (op) {
        case STATUS_EQUAL: return cmp == 0;
        case STATUS_NOT_EQUAL: return cmp != 0;
        case STATUS_GREATER_EQUAL: return cmp >= 0;
        case STATUS_GREATER: return cmp > 0;
        case STATUS_SMALLER_EQUAL: return cmp <= 0;
        case STATUS_SMALLER: return cmp < 0;
        default: return 0;
    }
}
}  // namespace

int checkConditionOperator(int op, int operand, int actual) {
    // Comparing instead of subtracting avoids overflow. Operand 5 with actual 7 gives 1, so
    // STATUS_GREATER yields 1 and STATUS_SMALLER 0.
    return compareBy(op, actual < operand ? -1 : (actual > operand ? 1 : 0));
}

int checkConditionOperator(int op, const std::string& operand, const std::string& actual) {
    return compareBy(op, std::strcmp(actual.c_str(), operand.c_str()));
}

void parseEventCondition(std::string_view text, _ST_EVENT_CONDITION& cond) {
    const std::vector<std::string> t = splitEventText(text);
    if (t.empty()) return;
    const std::string& k = t[0];
    cond.checkMode = 0;
    if (t.size() == 4) {
        int kind = -1;
        if (k == "EVENT_CHECK_EVENT_FLAG") kind = EVENT_CHECK_EVENT_FLAG;
        else if (k == "EVENT_CHECK_MONSTER_KILL") kind = EVENT_CHECK_MONSTER_KILL;
        else if (k == "EVENT_CHECK_ITEM") kind = EVENT_CHECK_ITEM;
        else if (k == "EVENT_CHECK_HERO_KILL") kind = EVENT_CHECK_HERO_KILL;
        if (kind < 0) return;
        cond.kind = kind;
        (kind == EVENT_CHECK_EVENT_FLAG ? cond.flagName : cond.targetName) = t[1];
        // An unrecognised operator does not reject the condition: kind is already set, op becomes
        // STATUS_NONE, and the comparison then yields 0 for any value.
        cond.op = setConditionOperator(t[2]);
        cond.value = eventTextInt(t[3]);
    } else if (t.size() == 3) {
        if (k == "EVENT_CHECK_LEADER" || k == "EVENT_CHECK_PARTY") {
            cond.kind = k == "EVENT_CHECK_LEADER" ? EVENT_CHECK_LEADER : EVENT_CHECK_PARTY;
            cond.targetName = t[1];
            cond.op = setConditionOperator(t[2]);
        } else if (k == "EVENT_CHECK_INVENTORY") {
            cond.kind = EVENT_CHECK_INVENTORY;
            cond.op = setConditionOperator(t[1]);
            cond.value = eventTextInt(t[2]);
        } else if (k == "EVENT_CHECK_MONSTER_NOT_REMAIN") {
            // Shares its kind with the kill count check; checkMode 1 is what sends evaluation down
            // the other branch.
            cond.kind = EVENT_CHECK_MONSTER_KILL;
            cond.checkMode = 1;
            cond.targetName = t[1];
            cond.flagName = t[2];
            // Evaluation sets this flag to 1 once the check has held, so the 0 written here arms
            // it.
            setEventFlageArrayOneData(cond.flagName, 0);
        }
    } else if (t.size() == 2) {
        if (k == "EVENT_CHECK_DIALOG_END") {
            cond.kind = EVENT_CHECK_DIALOG_END;
            cond.targetName = t[1];
        } else if (k == "EVENT_CHECK_CUTSCENE_END") {
            cond.kind = EVENT_CHECK_CUTSCENE_END;
            cond.targetName = t[1];
        } else if (k == "EVENT_CHECK_WAVE_CLEAR") {
            cond.kind = EVENT_CHECK_WAVE_CLEAR;
            cond.value = eventTextInt(t[1]);
            // The text carries no operator, so the wave number must match exactly.
            cond.op = STATUS_EQUAL;
        }
    }
}
