// For screen tests: where the built content pack lies (layouts, images and skeletons are read
// from it as the game reads them).
#pragma once

#include <filesystem>
#include <string>

namespace screen_test {

// The build folder: the nearest folder above the test program that holds the built "Res/"
// (with `probe` in it); "" when there is none.
inline std::string builtContentDir(const std::string& probe = "popup_opiton.csb") {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    for (p = p.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / "Res" / probe)) return p.string() + "/";
    return "";
}

}  // namespace screen_test
