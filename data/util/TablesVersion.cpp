/*
 * Holds one atomic counter, starting at 1, that each invalidation raises.
 */
#include "data/util/TablesVersion.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_version{1};
}  // namespace

uint64_t tablesVersion() { return g_version.load(); }

void forgetValuesFromTables() { ++g_version; }
