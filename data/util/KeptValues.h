// One number for "what a later battle may take from an earlier one": it changes whenever a
// game-data table may have changed (loaded or replaced, the tables destroyed) and when the
// loading scene's purge runs. Values worked out once and kept for later battles (the units'
// combat values, the maps' walk grids) are stored with the number they were worked out
// under and worked out again once it differs, so no path that changes a table can leave a
// stale value behind, and the purge lets everything kept go.
#pragma once

#include <cstdint>

uint64_t keptValuesVersion();
// Makes every kept value stale.
void forgetKeptValues();
