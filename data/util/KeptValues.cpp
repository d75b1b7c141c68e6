/*
 * Two atomic counters whose changes mark stored values stale; a table change moves both, a purge
 * only one.
 */
#include "data/util/KeptValues.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_kept{1};
std::atomic<uint64_t> g_tables{1};
}  // namespace

uint64_t keptValuesVersion() { return g_kept.load(); }
uint64_t tableValuesVersion() { return g_tables.load(); }

void forgetKeptValues() { ++g_kept; }

void forgetTableValues() {
    ++g_tables;
    ++g_kept;
}
