// Action texts of a stage event script: the keyword table (99 keywords, codes 0 to 114) and
// the parse of one text into an action record. The keyword gives the type code; the
// arguments land in the action's string, integer and float lists in the keyword's storage
// order (not always the file order). What an action does when it runs lives with the
// event engine's runner.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <cjson/cJSON.h>

#include "battle/world/event/EventRecords.h"
#include "battle/world/event/EventScriptLimits.h"

// One keyword: its code, its token count (the keyword included; -1 accepts any count and
// reads no argument) and where each script argument is stored, in file order, as
// comma-separated slots: "s0", "i2", "f1" (a float), "c0" (a float clamped at 0), "-" (read
// nowhere), "r" (an "object_data" id, optionally followed by its own slot, e.g. "rs0"),
// "w" (a wave list name), "t" (a flag-name list name).
struct EventActionKeyword {
    const char* keyword;
    int code;
    int tokens;
    const char* slots;
};
const std::vector<EventActionKeyword>& eventActionKeywords();
// The entry of a keyword (exact, case-sensitive), or null.
const EventActionKeyword* findEventActionKeyword(std::string_view keyword);

// Columns of an "object_data" row: 0 id, 1 image ("-1" none), 2 x offset, 3 y offset,
// 4 scale, 5 fixed-z flag, 6 skeleton ("-1" none), 7 animation.
struct ObjectDataRow {
    std::string id, image, skeleton, animation;
    float xOffset = 0, yOffset = 0, scale = 0;
    int fixedZ = 0;
};
ObjectDataRow parseObjectDataRow(const std::string& row);

using ObjectRowLookup = std::function<const std::string*(const std::string&)>;

// What a parse needs besides the text.
struct EventActionParseContext {
    // Set to 1 by EVENT_CHANGE_HERO_SPAWN (may be null).
    int* heroSpawnChanged = nullptr;
    // The object in which named arrays are looked up (may be null: no arrays).
    const cJSON* root = nullptr;
    // The whole "object_data" row of an id, or null; empty: the game-data table.
    ObjectRowLookup objectRow;
    // The load's caps (may be null: a budget of its own for this one parse).
    EventLoadBudget* budget = nullptr;
};

// Parses one action text into action (a fresh record whose type is -1). On return type is
// the keyword's code, or still -1 when the text was not accepted.
void parseEventAction(std::string_view text, _ST_EVENT_ACTION& action, const EventActionParseContext& ctx);

// The same from a keyword and its arguments (already split; an argument may hold anything),
// as generated actions are built. False (action untouched) when not accepted.
bool makeEventAction(std::string_view keyword, const std::vector<std::string>& args, _ST_EVENT_ACTION& action,
                     const EventActionParseContext& ctx);
