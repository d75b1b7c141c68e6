// For tests: keeps every missing lookup reported while it lives (and puts the previous
// observer back at the end), so a test can check what the content failed to answer.
#pragma once

#include <string>
#include <vector>

#include "engine/base/MissingLookup.h"

namespace eng {

class MissingLookupRecorder {
public:
    MissingLookupRecorder() {
        previous_ = setMissingLookupSink([this](const MissingLookup& m) {
            seen.push_back(m);
            if (previous_) previous_(m);
        });
    }
    ~MissingLookupRecorder() { setMissingLookupSink(previous_); }
    MissingLookupRecorder(const MissingLookupRecorder&) = delete;
    MissingLookupRecorder& operator=(const MissingLookupRecorder&) = delete;

    // True when a report of `kind` asked for `name`, and its "where" contains `wherePart`.
    bool has(LookupKind kind, const std::string& name, const std::string& wherePart = "") const {
        for (const MissingLookup& m : seen)
            if (m.kind == kind && m.name == name && m.where.find(wherePart) != std::string::npos) return true;
        return false;
    }
    void clear() { seen.clear(); }

    std::vector<MissingLookup> seen;

private:
    MissingLookupSink previous_;
};

}  // namespace eng
