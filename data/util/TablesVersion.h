// One number for "the game-data tables as they are now": it changes whenever a table may
// have changed (loaded or replaced, the tables destroyed) and when the loading scene's purge
// runs. Values worked out from the tables and kept for later battles (the units' combat
// values) are stored with the number they were worked out under and worked out again once
// it differs, so no path that changes a table can leave a stale value behind.
#pragma once

#include <cstdint>

uint64_t tablesVersion();
// Makes every kept value stale.
void forgetValuesFromTables();
