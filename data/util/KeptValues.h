// Two numbers for "what a later battle may take from an earlier one". The table version
// changes whenever a game-data table may have changed (loaded or replaced, the tables
// destroyed); the kept version changes then too, and also when the loading scene's purge
// runs. Values worked out once and kept for later battles are stored with the number they
// were worked out under and worked out again once it differs, so no path that changes a
// table can leave a stale value behind. Values that hold memory the purge is meant to free
// follow the kept version; small values that depend on nothing but the tables and their own
// keys (the units' combat values, the maps' walk grids) follow the table version and outlive
// the purge. A parsed file that read a table (an event script) follows the table
// version too, and goes at the purge with the other parsed files.
#pragma once

#include <cstdint>

uint64_t keptValuesVersion();
uint64_t tableValuesVersion();
// The purge: makes every value that follows the kept version stale.
void forgetKeptValues();
// A table may have changed: makes every kept value stale, whichever version it follows.
void forgetTableValues();

// A container of values worked out once and kept under one of the two versions (the kept
// one unless told otherwise): get() gives it, emptied first when its version has moved on.
template <class Container>
class KeptUnder {
public:
    explicit KeptUnder(uint64_t (*version)() = keptValuesVersion) : version_(version), seen_(version()) {}
    Container& get() {
        const uint64_t now = version_();
        if (now != seen_) {
            values_.clear();
            seen_ = now;
        }
        return values_;
    }

private:
    uint64_t (*version_)();
    uint64_t seen_;
    Container values_;
};
