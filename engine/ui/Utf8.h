// Counting and cutting UTF-8 texts by code point, for text widgets and their length limits.
#pragma once

#include <cstddef>
#include <string>

namespace eng::ui {

// Number of UTF-8 code points in `s` (a damaged byte counts as one).
size_t utf8Length(const std::string& s);
// The first `n` code points of `s`.
std::string utf8Prefix(const std::string& s, size_t n);

}  // namespace eng::ui
