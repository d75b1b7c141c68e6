// The records of a loaded stage event script: one event with its trigger, conditions and
// actions, the waves an action carries, the context a trigger hands to the condition check
// and the kill counters. Plain values: the event engine (GameMsgEvent) owns every record,
// and copying an action copies all its lists, so a queued action is independent of its source.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Math.h"

// One wave of EVENT_WAVE_INIT: the wave's array name and the JSON text of each element of
// that array (each an object whose "value" is an action text, parsed when the wave starts).
struct _ST_WAVE_INFO {
    std::string name;
    std::vector<std::string> actionTexts;
};

struct _ST_EVENT_CONDITION {
    int checkMode = 0;   // 0 a comparison, 1 the not-remain check
    int kind = -1;       // condition kind code; -1 while unparsed
    std::string flagName;
    int op = -1;         // comparison operator 0..5; -1 when the script gave none of the six
    int value = 0;
    std::string targetName;
    // Map areas of the step and touch conditions (kinds 14 and 16), added by the tile map.
    std::vector<std::vector<eng::Vec2>> polygons;
};

struct _ST_EVENT_ACTION {
    int type = -1;  // action type code 0..114; -1 while unparsed
    std::vector<std::string> strArgs;
    std::vector<int> intArgs;
    std::vector<float> floatArgs;
    bool started = false;  // set on the source each time a copy of it is queued or it runs
    int runCount = 0;      // incremented with each queueing or run
    int parsed = 1;        // 1 in every parsed or generated action; nothing reads it
    std::vector<_ST_WAVE_INFO> waves;        // EVENT_WAVE_INIT
    std::vector<std::string> extraStrings;   // EVENT_TARGET_INIT: event-flag names
};

struct _ST_EVENT_DATA {
    std::string id;
    int trigger = -1;  // trigger code 0..13, or -1
    std::vector<_ST_EVENT_CONDITION> conditions;  // all must hold
    std::vector<_ST_EVENT_ACTION> actions;        // run in order when the event fires
};

// What a trigger hands to the condition check: the id of the dialogue or cut-scene that
// just ended, and the touched map point.
struct _CHECK_EVT_DATA {
    std::vector<std::string> endedIds;
    std::vector<eng::Vec2> touchPoints;
};

struct _KILL_MON_DATA {
    std::string name;  // unit id or check id
    int count = 0;
};
