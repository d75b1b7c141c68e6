// Condition texts of a stage event script and the comparisons they use. A condition text is
// a keyword and its arguments (EventText.h); the token count picks the keyword group, the
// keyword must match exactly, and anything else leaves the kind at -1 (the loader drops it).
// The evaluation against a running battle lives with the battle world.
#pragma once

#include <string>
#include <string_view>

#include "battle/world/event/EventRecords.h"

enum ConditionOperator {
    STATUS_NONE = -1,  // the script named none of the six
    STATUS_EQUAL = 0,
    STATUS_NOT_EQUAL = 1,
    STATUS_GREATER_EQUAL = 2,
    STATUS_GREATER = 3,
    STATUS_SMALLER_EQUAL = 4,
    STATUS_SMALLER = 5,
};

// The code of an operator text, or -1.
int setConditionOperator(std::string_view text);

// 1 when actual compares with operand as op says, else 0 (also for an unknown op).
int checkConditionOperator(int op, int operand, int actual);
// The same over strcmp's byte order of actual against operand.
int checkConditionOperator(int op, const std::string& operand, const std::string& actual);

// Parses one condition text into cond (a fresh record). Sets kind (and the other fields of
// its keyword) when the text is accepted; leaves kind at -1 otherwise. The not-remain check
// sets its event flag to 0 as it is parsed.
void parseEventCondition(std::string_view text, _ST_EVENT_CONDITION& cond);
