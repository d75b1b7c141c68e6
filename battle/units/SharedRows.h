// A list of rows loaded from a table that copies of a record share: copying the record
// copies no row, and every reader sees the rows through const access only. The one way to
// change rows is edit(), which first gives this list rows of its own when others share them,
// so a unit that changes its list never changes another unit's (or the kept original).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class SharedRows {
public:
    SharedRows() = default;
    SharedRows(std::initializer_list<T> rows) {
        if (rows.size()) rows_ = std::make_shared<std::vector<T>>(rows);
    }

    size_t size() const { return rows_ ? rows_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t i) const { return (*rows_)[i]; }
    const T& front() const { return rows_->front(); }
    const T& back() const { return rows_->back(); }
    const T* begin() const { return rows_ ? rows_->data() : nullptr; }
    const T* end() const { return rows_ ? rows_->data() + rows_->size() : nullptr; }

    // The rows to change, this list's own (copied first while they are shared).
    std::vector<T>& edit() {
        if (!rows_) rows_ = std::make_shared<std::vector<T>>();
        else if (rows_.use_count() > 1) rows_ = std::make_shared<std::vector<T>>(*rows_);
        return *rows_;
    }
    void push_back(T row) { edit().push_back(std::move(row)); }
    void clear() { rows_.reset(); }

    // Equal rows, shared or not.
    bool operator==(const SharedRows& o) const {
        if (rows_ == o.rows_) return true;
        if (empty() || o.empty()) return empty() && o.empty();
        return *rows_ == *o.rows_;
    }

private:
    std::shared_ptr<std::vector<T>> rows_;  // null: no rows
};
