// For screen tests: where the built content pack lies (layouts, images and skeletons are read
// from it as the game reads them), and a fixture that reads from it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"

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

// The file search paths point at the built content pack (found by `probe`, a file in its "Res/")
// while the test runs; what the test made is released afterwards, as no director runs here.
class BuiltContentTest : public ::testing::Test {
protected:
    explicit BuiltContentTest(std::string probe = "popup_opiton.csb") : probe_(std::move(probe)) {}
    void SetUp() override {
        const std::string res = builtContentDir(probe_);
        ASSERT_FALSE(res.empty());
        saved_ = eng::FileUtils::getInstance()->getSearchPaths();
        eng::FileUtils::getInstance()->setSearchPaths({res});
    }
    void TearDown() override {
        eng::FileUtils::getInstance()->setSearchPaths(saved_);
        eng::AutoreleasePool::instance().drain();
    }

private:
    std::string probe_;
    std::vector<std::string> saved_;
};

}  // namespace screen_test
