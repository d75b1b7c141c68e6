// A read-only array shared by whatever was loaded from one source: a linked mesh uses its
// parent's vertices, weights, texture coordinates and triangles, and every reference a map
// makes to one tileset file uses the tiles read once, instead of copies of them.
//
// Copying a SharedArray shares the elements; assigning a vector gives it elements of its own.
// Nothing changes the elements in place, so sharing is never seen by a reader.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

template <class T>
class SharedArray {
public:
    SharedArray() = default;
    SharedArray(std::vector<T> v) { *this = std::move(v); }  // NOLINT: a vector converts
    SharedArray& operator=(std::vector<T> v) {
        if (v.empty()) items_.reset();
        else items_ = std::make_shared<const std::vector<T>>(std::move(v));
        return *this;
    }

    size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return items_ ? items_->data() : nullptr; }
    const T& operator[](size_t i) const { return (*items_)[i]; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    // Whether both hold the very same elements (not merely equal ones).
    bool sharedWith(const SharedArray& other) const { return items_ && items_ == other.items_; }

private:
    std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace eng
