// Checks on file names that come from data (maps, atlases, font and sheet files, layouts).
#pragma once

#include <string_view>

namespace eng {

// A plain relative name: not empty, not absolute, no backslash or drive colon, and no ".."
// segment. Names read from files are joined to a folder only when they pass this, so a
// damaged or hostile file cannot reach outside the content.
inline bool isPlainRelativePath(std::string_view p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string_view::npos || p.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        if (p.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace eng
