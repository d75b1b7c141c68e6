// The events a batch action of a stage event script generates: key gates and key portals
// (also the kinds that start switched off), two-way portals, treasure boxes, the lucky cat
// and the recovery shrines. Building them is pure: ids come from the engine's generated
// count, objects from their "object_data" rows, drops from the one random source. The
// runner appends each step's event to the engine's events, runs a MAP_START event at once
// when its conditions pass, and then applies the step's switch-off.
#pragma once

#include <string>
#include <vector>

#include "battle/world/event/EventActionKeywords.h"
#include "battle/world/event/EventRecords.h"

class GameMsgEvent;

struct BatchStep {
    _ST_EVENT_DATA event;
    // After the event is appended (and run): the key gates of this check id, or the key
    // portal of this name, are switched off (empty: nothing).
    std::string keyGatesOff;
    std::string keyPortalOff;
};

// True for the codes of the batch keywords (55, 59, 60..75, 79, 80, 102..111).
bool isBatchEventCode(int code);

// The steps of one batch action, in the order their events are appended; empty for any
// other code or an action without its string arguments. Every id is taken from the
// engine's generated count, which therefore grows. A generated object spawn whose fixed
// object has no "object_data" row is left out of its event.
std::vector<BatchStep> expandBatchEvent(GameMsgEvent& engine, const _ST_EVENT_ACTION& batch,
                                        const ObjectRowLookup& objectRow = {});
