/*
 * Turns trigger names into codes and back through one table whose index is the code, so its order
 * must follow the EventTrigger values: "MAP_START" stands third and gives 2.
 */
#include "battle/world/event/EventTriggers.h"

namespace {
constexpr std::string_view kTriggerNames[kEventTriggerCount] = {
    "STEP_POS",     "NPC_CLICK",  "MAP_START",         "TOUCH_POS",        "MONSTER_KILL",
    "ETC_TRIGGER",  "DIALOG_END", "CUTSCENE_END",      "CHAR_CLICK",       "DIRECT_CHAR_CLICK",
    "DIRECT_NPC_CLICK", "WAVE_CLEAR", "WAVE_START", "HERO_KILL",
};
}  // namespace

int eventTriggerCode(std::string_view name) {
    for (int i = 0; i < kEventTriggerCount; ++i)
        if (kTriggerNames[i] == name) return i;
    return TRIGGER_NONE;
}

std::string_view eventTriggerName(int code) {
    if (code < 0 || code >= kEventTriggerCount) return {};
    return kTriggerNames[code];
}
