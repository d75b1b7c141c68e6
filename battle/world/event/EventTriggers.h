// The trigger names of a stage event script and their codes. An event fires only through
// the trigger check of its code; -1 (an unknown or missing name) never fires by trigger,
// though the event can still be called by id.
#pragma once

#include <string_view>

enum EventTrigger {
    TRIGGER_NONE = -1,
    TRIGGER_STEP_POS = 0,
    TRIGGER_NPC_CLICK = 1,
    TRIGGER_MAP_START = 2,
    TRIGGER_TOUCH_POS = 3,
    TRIGGER_MONSTER_KILL = 4,
    TRIGGER_ETC_TRIGGER = 5,
    TRIGGER_DIALOG_END = 6,
    TRIGGER_CUTSCENE_END = 7,
    TRIGGER_CHAR_CLICK = 8,
    TRIGGER_DIRECT_CHAR_CLICK = 9,
    TRIGGER_DIRECT_NPC_CLICK = 10,
    TRIGGER_WAVE_CLEAR = 11,
    TRIGGER_WAVE_START = 12,
    TRIGGER_HERO_KILL = 13,
};
constexpr int kEventTriggerCount = 14;

// The code of a trigger name, matched exactly (case-sensitive); -1 for anything else.
int eventTriggerCode(std::string_view name);
// The name of a code 0..13; "" for any other.
std::string_view eventTriggerName(int code);
