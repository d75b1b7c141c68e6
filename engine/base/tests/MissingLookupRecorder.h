// Tests: records the missing lookups reported while it lives (and puts the previous sink back).
#pragma once

#include <vector>

#include "engine/base/MissingLookup.h"

namespace eng::test {

struct MissingLookupRecorder {
    MissingLookupRecorder() {
        prev = setMissingLookupSink([this](const MissingLookup& m) { seen.push_back(m); });
    }
    ~MissingLookupRecorder() { setMissingLookupSink(prev); }
    MissingLookupRecorder(const MissingLookupRecorder&) = delete;
    MissingLookupRecorder& operator=(const MissingLookupRecorder&) = delete;

    std::vector<MissingLookup> seen;
    MissingLookupSink prev;
};

}  // namespace eng::test
