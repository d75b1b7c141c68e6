// What callers work out once for a layout's kept tree (see LayoutLoader::createNode) and read
// back for every copy of it: a copy has the kept tree's shape and names until its owner changes
// it, so what depends only on those (a screen's widget index) holds for every copy. The note
// goes with the kept tree: when the tree is built again, or dropped by a purge, the next copies
// get a new, empty note and what was noted is freed once no copy's user holds it.
//
// Each user keys its value by the address of something of its own, so users never read each
// other's values. Safe to use from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace eng::ui {

class KeptTreeNote {
public:
    std::shared_ptr<const void> get(const void* key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [k, value] : values_)
            if (k == key) return value;
        return nullptr;
    }
    void set(const void* key, std::shared_ptr<const void> value) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [k, v] : values_)
            if (k == key) {
                v = std::move(value);
                return;
            }
        values_.emplace_back(key, std::move(value));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<const void*, std::shared_ptr<const void>>> values_;
};

}  // namespace eng::ui
