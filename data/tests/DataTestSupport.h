// Shared fixture of the data tests: a fresh writable folder per test, the engine's
// key-value store inside it, no active slot, and the random source and clock restored.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/store/PlayHeroSlot.h"
#include "data/util/GameSeams.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace data_test {

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, because an ofstream does not, and replaces what the file held.
inline void writeBytes(const std::string& path, const void* data, size_t len) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), std::streamsize(len));
}

inline void writeText(const std::string& path, const std::string& s) { writeBytes(path, s.data(), s.size()); }

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "data_test_XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
        // copy of the template.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        // The trailing slash matters: path() and the store's file name are built by plain
        // concatenation.
        dir_ = std::string(buf.data()) + "/";
        auto* fu = eng::FileUtils::getInstance();
        // The search paths belong to a shared instance, so they are kept here for TearDown to put
        // back.
        savedSearchPaths_ = fu->getSearchPaths();
        fu->setSearchPaths({});
        fu->setWritablePath(dir_);
        eng::UserDefault::getInstance()->setFilePath(dir_ + "UserDefault.xml");
        initPlayHeroSlotInfo();
    }
    void TearDown() override {
        auto* fu = eng::FileUtils::getInstance();
        fu->setSearchPaths(savedSearchPaths_);
        fu->purgeCachedEntries();
        // The store was pointed at a file in this test's folder; dropping the instance keeps it
        // from carrying over to the next test.
        eng::UserDefault::destroyInstance();
        initPlayHeroSlotInfo();
        game_seams::seedRandom(std::nullopt);
        game_seams::setNow(std::nullopt);
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + name; }
    // Names only, without descending into subfolders, and in no particular order: sort before
    // comparing with a list.
    std::vector<std::string> listDir() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        return out;
    }

    std::string dir_;
    std::vector<std::string> savedSearchPaths_;
};

}  // namespace data_test
