/*
 * Counts a failed lookup, logs it as a warning and then tells an optional observer. The count is
 * atomic, while the observer has a mutex of its own, separate from the one in the log.
 */
#include "engine/base/MissingLookup.h"

#include <atomic>
#include <mutex>

#include "engine/base/Log.h"

namespace eng {
namespace {
// Relaxed order is enough, since no other data depends on the count.
std::atomic<size_t> g_count{0};
std::mutex g_sinkMutex;
MissingLookupSink g_sink;
}  // namespace

const char* lookupKindName(LookupKind kind) {
    switch (kind) {
        case LookupKind::Widget: return "widget";
        case LookupKind::Animation: return "animation";
        case LookupKind::Bone: return "bone";
        case LookupKind::Slot: return "slot";
        case LookupKind::Attachment: return "attachment";
        case LookupKind::Skin: return "skin";
        case LookupKind::Event: return "event";
        case LookupKind::TableRow: return "table row";
        case LookupKind::TableField: return "table field";
        case LookupKind::String: return "string";
        case LookupKind::File: return "file";
        case LookupKind::Other: return "entry";
    }
    return "entry";
}

void reportMissingLookup(LookupKind kind, std::string_view name, std::string_view where) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    // The explicit lengths are needed because a string_view need not end in a NUL.
    ENG_WARN("missing %s '%.*s' in %.*s", lookupKindName(kind), static_cast<int>(name.size()), name.data(),
             static_cast<int>(where.size()), where.data());
    // Copied under the lock but called outside it, so the observer may report or replace the sink
    // without deadlock.
    MissingLookupSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink) sink(MissingLookup{kind, std::string(name), std::string(where)});
}

// A report that has already copied the old sink may still call it after this returns.
MissingLookupSink setMissingLookupSink(MissingLookupSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    MissingLookupSink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}

size_t missingLookupCount() { return g_count.load(std::memory_order_relaxed); }
void resetMissingLookupCount() { g_count.store(0, std::memory_order_relaxed); }

}  // namespace eng
