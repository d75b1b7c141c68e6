// One call for a lookup the content could not answer: a layout widget, a skeleton animation,
// bone, slot or event, a table row or field, a file. Loaders and widget lookups report through
// it, so a missing name in the sample pack is seen once in the log and can be counted by tests.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LookupKind { Widget, Animation, Bone, Slot, Attachment, Skin, Event, TableRow, TableField, String, File, Other };

const char* lookupKindName(LookupKind kind);

struct MissingLookup {
    LookupKind kind;
    std::string name;   // what was asked for
    std::string where;  // the file, layout or parent it was asked of
};

// Logs a warning "missing <kind> '<name>' in <where>" and counts it. Thread-safe.
void reportMissingLookup(LookupKind kind, std::string_view name, std::string_view where);

// Tests: an observer called after each report (empty to remove); returns the previous one.
using MissingLookupSink = std::function<void(const MissingLookup&)>;
MissingLookupSink setMissingLookupSink(MissingLookupSink sink);
// Reports since start (or since the last reset).
size_t missingLookupCount();
void resetMissingLookupCount();

}  // namespace eng
