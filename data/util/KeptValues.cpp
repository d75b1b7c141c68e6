#include "data/util/KeptValues.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_version{1};
}  // namespace

uint64_t keptValuesVersion() { return g_version.load(); }

void forgetKeptValues() { ++g_version; }
