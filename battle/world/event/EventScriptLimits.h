// Caps on what one stage event script may make the loader build. A script is outside input:
// counts taken from it are capped so a damaged or hostile file cannot exhaust memory. Every
// cap reached is logged once per load, and what was read up to it is kept.
#pragma once

#include <cstddef>

#include <cjson/cJSON.h>

namespace event_limits {

constexpr size_t kMaxScriptBytes = 4u << 20;      // a larger script is not read at all
constexpr size_t kMaxEvents = 2048;               // elements of "events" read
constexpr size_t kMaxListElements = 512;          // elements read of one named root array
constexpr size_t kMaxWaves = 64;                  // waves of one EVENT_WAVE_INIT
constexpr size_t kMaxRecords = 65536;             // conditions, actions and wave texts of one load
constexpr size_t kMaxWaveTextBytes = 8u << 20;    // printed wave texts of one load, together

}  // namespace event_limits

// The running budget of one load, handed to the parsers.
struct EventLoadBudget {
    size_t records = event_limits::kMaxRecords;
    size_t waveTextBytes = event_limits::kMaxWaveTextBytes;
    bool recordsCapped = false;
    bool waveTextCapped = false;
    bool listCapped = false;
    bool wavesCapped = false;
    // Takes one record from the budget; false (and the cap noted) when none is left.
    bool takeRecord() {
        if (records == 0) {
            recordsCapped = true;
            return false;
        }
        --records;
        return true;
    }
};

// Calls fn (returning false to stop) for at most kMaxListElements elements of a JSON array
// (null: none); the cap reached is noted in the budget.
template <class Fn>
void forEachListElement(const cJSON* array, EventLoadBudget& budget, Fn fn) {
    size_t n = 0;
    for (const cJSON* e = array ? array->child : nullptr; e; e = e->next) {
        if (n++ >= event_limits::kMaxListElements) {
            budget.listCapped = true;
            return;
        }
        if (!fn(e)) return;
    }
}
