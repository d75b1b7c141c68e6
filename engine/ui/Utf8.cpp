/*
 * Walks a string one UTF-8 step at a time, so that counting and cutting agree on where a code
 * point ends.
 */
#include "engine/ui/Utf8.h"

namespace eng::ui {

static size_t utf8Step(const std::string& s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return 1;
    // A lead byte without its full run of 10xxxxxx bytes steps alone, and the walk resumes at the
    // next byte.
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += utf8Step(s, i)) ++n;
    return n;
}

std::string utf8Prefix(const std::string& s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) i += utf8Step(s, i);
    return s.substr(0, i);
}

}  // namespace eng::ui
