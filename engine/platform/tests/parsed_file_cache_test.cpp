// Parsed files kept for reuse: when an entry is used again and when it is parsed afresh.
#include "engine/platform/ParsedFileCache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/tests/TempDir.h"

namespace eng {
namespace {

using test::TempDir;

class ParsedFileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        fu = FileUtils::getInstance();
        fu->setSearchPaths({dir / "a/", dir / "b/"});
        dir.write("a/one.txt", "first");
    }
    void TearDown() override {
        cache.clear();
        fu->setSearchPaths({});
    }
    // The file's text as the parse read it; counts the parses.
    std::shared_ptr<const std::string> load(const std::string& name) {
        return cache.get(name, [&](std::vector<std::string>& read) -> std::shared_ptr<const std::string> {
            ++parses;
            std::string text = fu->getStringFromFile(name);
            if (text.empty() || text == "damaged") return nullptr;
            read.push_back(name);
            return std::make_shared<const std::string>(text);
        });
    }

    TempDir dir;
    FileUtils* fu = nullptr;
    ParsedFileCache<std::string> cache;
    int parses = 0;
};

TEST_F(ParsedFileCacheTest, AnUnchangedFileIsParsedOnceAndAChangedOneAgain) {
    auto first = load("one.txt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(load("one.txt"), first);
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(cache.size(), 1u);

    dir.write("a/one.txt", "second, longer");  // rewritten in place, nothing purged
    EXPECT_EQ(*load("one.txt"), "second, longer");
    EXPECT_EQ(parses, 2);

    std::filesystem::remove(dir / "a/one.txt");  // gone: the name now leads to b/
    dir.write("b/one.txt", "from b");
    EXPECT_EQ(*load("one.txt"), "from b");
    EXPECT_EQ(parses, 3);
}

TEST_F(ParsedFileCacheTest, FailuresAreNotKeptSoEveryLoadReportsThem) {
    EXPECT_EQ(load("missing.txt"), nullptr);
    EXPECT_EQ(load("missing.txt"), nullptr);
    dir.write("a/bad.txt", "damaged");
    EXPECT_EQ(load("bad.txt"), nullptr);
    EXPECT_EQ(load("bad.txt"), nullptr);
    EXPECT_EQ(parses, 4);
    EXPECT_EQ(cache.size(), 0u);
}

// Every way the cache is told to forget: the explicit clear, the purges of FileUtils and of the
// director (the loading scene's), and a change of the search paths (the same name may now
// lead to another file of the same size and time).
TEST_F(ParsedFileCacheTest, PurgesAndSearchPathChangesForgetTheEntries) {
    const std::vector<std::function<void()>> forgetters = {
        [&] { clearParsedFileCaches(); },
        [&] { fu->purgeCachedEntries(); },
        [&] { Director::getInstance()->purgeCachedData(); },
        [&] { fu->setSearchPaths({dir / "a/", dir / "b/"}); },
        [&] { fu->addSearchPath(dir / "c/"); },
    };
    ASSERT_NE(load("one.txt"), nullptr);
    for (size_t i = 0; i < forgetters.size(); ++i) {
        ASSERT_NE(load("one.txt"), nullptr);  // kept
        EXPECT_EQ(parses, int(i) + 1);
        forgetters[i]();
        ASSERT_NE(load("one.txt"), nullptr);  // parsed again
        EXPECT_EQ(parses, int(i) + 2) << "forgetter " << i;
    }
    Director::destroyInstance();
}

TEST(FileStampTest, TellsVersionsOfAFileApart) {
    TempDir dir;
    const std::string path = dir.write("f.txt", "abc");
    const FileStamp a = stampOfFile(path);
    EXPECT_EQ(a.size, 3);
    EXPECT_EQ(stampOfFile(path), a);
    dir.write("f.txt", "abcd");
    EXPECT_NE(stampOfFile(path), a);
    EXPECT_EQ(stampOfFile(dir / "nothing.txt").size, -1);
    EXPECT_EQ(stampOfFile(dir.path()).size, -1);  // a folder is no file
}

}  // namespace
}  // namespace eng
