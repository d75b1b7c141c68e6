#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <thread>

#include "engine/platform/tests/TempDir.h"

namespace eng {
namespace {

using test::readFile;
using test::TempDir;

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        fu->setDefaultResourceRootPath(dir / "app");
        fu->setWritablePath(dir / "writable");
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    TempDir dir;
    FileUtils* fu = nullptr;
};

// The start-up list: the engine's own list, then "Res/", "Res/obb/", "Res/obb/Res/", the
// writable path and the writable path + "Res/". Shipped files win over unpacked ones with
// the same relative name; a file only the writable path has is still found; moving the
// writable path to the front makes it win.
TEST_F(FileUtilsTest, ResolvesThroughTheStartUpSearchPathsInOrder) {
    const std::string w = fu->getWritablePath();
    dir.write("app/Res/data/table.txt", "shipped");
    dir.write("writable/Res/data/table.txt", "unpacked");
    dir.write("writable/Res/data/only_unpacked.txt", "u");
    dir.write("app/Res/obb/Res/font/a.ttf", "obb");
    dir.write("writable/Res/font/a.ttf", "w-font");
    dir.write("writable/sd_01.dat", "save");

    std::vector<std::string> paths = fu->getSearchPaths();
    for (const char* p : {"Res/", "Res/obb/", "Res/obb/Res/"}) paths.push_back(p);
    paths.push_back(w);
    paths.push_back(w + "Res/");
    fu->setSearchPaths(paths);
    ASSERT_EQ(fu->getSearchPaths(), paths);  // kept as given, so "get, append, set" is stable

    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"Res/data/table.txt", dir / "app/Res/data/table.txt"},           // resource root itself
        {"Res/data/only_unpacked.txt", w + "Res/data/only_unpacked.txt"},  // writable path
        {"font/a.ttf", dir / "app/Res/obb/Res/font/a.ttf"},                // "Res/obb/Res/" before w + "Res/"
        {"sd_01.dat", w + "sd_01.dat"},
        {"Res/data/none.txt", ""},
        {"Res/data", ""},  // a folder is not a file
    };
    for (const auto& c : cases) EXPECT_EQ(fu->fullPathForFilename(c.name), c.expected) << c.name;
    EXPECT_EQ(fu->getStringFromFile("Res/data/table.txt"), "shipped");

    fu->addSearchPath(w, true);  // also drops cached lookups
    EXPECT_EQ(fu->fullPathForFilename("Res/data/table.txt"), w + "Res/data/table.txt");
    EXPECT_EQ(fu->getStringFromFile("Res/data/table.txt"), "unpacked");
}

TEST_F(FileUtilsTest, RelativeSearchPathsHangFromTheResourceRoot) {
    dir.write("app/pack/x.png", "x");
    fu->setSearchPaths({"pack"});
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>{"pack/"});
    EXPECT_EQ(fu->fullPathForFilename("x.png"), dir / "app/pack/x.png");
    EXPECT_TRUE(fu->isDirectoryExist("."));
    fu->setDefaultResourceRootPath(dir / "elsewhere");
    EXPECT_EQ(fu->fullPathForFilename("x.png"), "");
    // An empty list searches the root alone.
    fu->setSearchPaths({});
    fu->setDefaultResourceRootPath(dir / "app");
    EXPECT_EQ(fu->fullPathForFilename("pack/x.png"), dir / "app/pack/x.png");
    EXPECT_TRUE(fu->isDirectoryExist("pack"));
    EXPECT_FALSE(fu->isDirectoryExist("pack/x.png"));
}

// Every form of the resource root finds the file, and the full path it gives is absolute,
// so a loader that resolves it a second time reads the same file.
TEST_F(FileUtilsTest, EveryFormOfTheResourceRootGivesAnAbsolutePathThatResolvesToItself) {
    const std::string want = dir.write("app/Res/map/tiles.png", "px");
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const std::string up = "../" + std::filesystem::path(dir.path()).parent_path().filename().string() + "/app";
    for (const std::string& root : std::vector<std::string>{"app", "app/", "./app", "./app/", up, dir / "app", dir / "app/"}) {
        fu->setDefaultResourceRootPath(root);
        const std::string full = fu->fullPathForFilename("Res/map/tiles.png");
        EXPECT_EQ(full, want) << root;
        EXPECT_EQ(fu->fullPathForFilename(full), want) << root;
        EXPECT_EQ(fu->getStringFromFile(full), "px") << root;
    }
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

TEST_F(FileUtilsTest, AbsoluteNamesAndMissingFiles) {
    std::string full = dir.write("abs/f.bin", "12345");
    EXPECT_TRUE(FileUtils::isAbsolutePath(full));
    EXPECT_FALSE(FileUtils::isAbsolutePath("Res/x"));
    EXPECT_EQ(fu->fullPathForFilename(full), full);
    EXPECT_EQ(fu->fullPathForFilename(dir / "abs/none"), "");
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    EXPECT_EQ(fu->getFileSize(full), 5);
    EXPECT_EQ(fu->getFileSize("none"), -1);

    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_FALSE(fu->getContents("none", &out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(fu->getDataFromFile(dir / "abs").empty());  // a folder reads as nothing
    EXPECT_EQ(fu->getStringFromFile("none"), "");
}

TEST_F(FileUtilsTest, CachedLookupsFollowRemovalsAndPurge) {
    fu->setSearchPaths({"a/", "b/"});
    dir.write("app/b/f.txt", "b");
    ASSERT_EQ(fu->fullPathForFilename("f.txt"), dir / "app/b/f.txt");
    // Added behind our back in an earlier path: seen after a purge.
    dir.write("app/a/f.txt", "a");
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->getStringFromFile("f.txt"), "a");
    // A cached file that went away is looked up again, not returned stale.
    std::filesystem::remove(dir / "app/a/f.txt");
    EXPECT_EQ(fu->getStringFromFile("f.txt"), "b");
    dir.write("app/a/f.txt", "aaa");
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->getFileSize("f.txt"), 3);
    std::filesystem::remove(dir / "app/a/f.txt");
    EXPECT_EQ(fu->getFileSize("f.txt"), 1);
}

// A found name is remembered and given again without asking the disk; each of these forgets
// it, so a file that now shadows it in an earlier search path is found. Names that were not
// found are never remembered: a file that appears later is found at once.
TEST_F(FileUtilsTest, RememberedPathsAreForgottenByEveryChangeThatCanMoveThem) {
    const std::string w = fu->getWritablePath();
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"purge", [&] { fu->purgeCachedEntries(); }},
        {"same search paths set again", [&] { fu->setSearchPaths(fu->getSearchPaths()); }},
        {"search path added at the back", [&] { fu->addSearchPath("c/"); }},
        {"same resource root set again", [&] { fu->setDefaultResourceRootPath(dir / "app"); }},
        {"same writable path set again", [&] { fu->setWritablePath(w); }},
        {"a file written", [&] { fu->writeStringToFile("x", w + "other.txt"); }},
        {"a file removed", [&] { fu->removeFile(w + "other.txt"); }},
    };
    for (const auto& c : cases) {
        fu->setSearchPaths({"a/", "b/"});
        std::filesystem::remove(dir / "app/a/f.txt");
        dir.write("app/b/f.txt", "b");
        ASSERT_EQ(fu->getStringFromFile("f.txt"), "b") << c.what;
        dir.write("app/a/f.txt", "a");  // behind our back: the remembered path still holds
        EXPECT_EQ(fu->getStringFromFile("f.txt"), "b") << c.what;
        c.change();
        EXPECT_EQ(fu->getStringFromFile("f.txt"), "a") << c.what;
    }
    EXPECT_FALSE(fu->isFileExist("late.txt"));
    dir.write("app/b/late.txt", "late");
    EXPECT_EQ(fu->getStringFromFile("late.txt"), "late");
}

TEST_F(FileUtilsTest, WritablePathIsCreatedOnDemandAbsoluteWithMode0755) {
    mode_t old = ::umask(022);
    EXPECT_FALSE(std::filesystem::exists(dir / "writable"));
    std::string w = fu->getWritablePath();
    EXPECT_EQ(w, dir / "writable/");
    struct stat st;
    ASSERT_EQ(::stat(w.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // The default comes from $GAME_WRITABLE_PATH, and a relative one is made absolute so
    // that it cannot be taken as relative to the resource root once among the search paths.
    const char* prev = std::getenv("GAME_WRITABLE_PATH");
    std::string saved = prev ? prev : "";
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    ::setenv("GAME_WRITABLE_PATH", "env/saves", 1);
    FileUtils::destroyInstance();
    std::string envPath = FileUtils::getInstance()->getWritablePath();
    ::unsetenv("GAME_WRITABLE_PATH");
    FileUtils::destroyInstance();
    std::string defPath = FileUtils::getInstance()->getWritablePath();
    std::filesystem::current_path(cwd);
    if (prev) ::setenv("GAME_WRITABLE_PATH", saved.c_str(), 1);
    ::umask(old);

    EXPECT_EQ(envPath, dir / "env/saves/");
    EXPECT_TRUE(std::filesystem::is_directory(envPath));
    EXPECT_EQ(defPath, dir / "writable/");
}

TEST_F(FileUtilsTest, WriteReplacesAtomicallyAndLeavesNoTemporaryFile) {
    std::string target = dir / "save.dat";
    ASSERT_TRUE(fu->writeStringToFile("first", target));
    ASSERT_TRUE(fu->writeDataToFile({'s', 'e', 'c', 0, 'd'}, target));
    EXPECT_EQ(readFile(target), std::string("sec\0d", 5));
    EXPECT_EQ(fu->listFiles(dir.path()), std::vector<std::string>{target});
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Failures: missing folder, a folder in the way; nothing is left behind.
    EXPECT_FALSE(fu->writeStringToFile("x", dir / "no/such/dir/f"));
    std::filesystem::create_directory(dir / "adir");
    EXPECT_FALSE(fu->writeStringToFile("x", dir / "adir"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "adir"));
    EXPECT_EQ(fu->listFiles(dir.path()), (std::vector<std::string>{dir / "adir/", target}));
}

TEST_F(FileUtilsTest, AFailedWriteKeepsTheOldFile) {
    std::string target = dir / "save.dat";
    ASSERT_TRUE(fu->writeStringToFile("old contents", target));
    // The disk "fills up" half way through the new contents.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = fu->writeStringToFile(std::string(5000, 'n'), target);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(target), "old contents");
    EXPECT_EQ(fu->listFiles(dir.path()), std::vector<std::string>{target});
}

TEST_F(FileUtilsTest, FolderAndFileOperations) {
    mode_t old = ::umask(022);
    std::string deep = dir / "a/b/c";
    ASSERT_TRUE(fu->createDirectory(deep));
    ::umask(old);
    EXPECT_TRUE(fu->createDirectory(deep + "/"));  // already there
    for (const char* p : {"a", "a/b", "a/b/c"}) {
        struct stat st;
        ASSERT_EQ(::stat((dir / p).c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 0777, 0755u) << p;
    }
    std::string file = dir.write("a/f.txt", "abc");
    EXPECT_FALSE(fu->createDirectory(file + "/sub"));  // a file in the way
    EXPECT_EQ(fu->listFiles(dir / "a"), (std::vector<std::string>{dir / "a/b/", file}));
    EXPECT_TRUE(fu->listFiles(dir / "none").empty());

    EXPECT_TRUE(fu->renameFile(file, dir / "a/g.txt"));
    EXPECT_FALSE(fu->renameFile(file, dir / "a/h.txt"));
    EXPECT_EQ(readFile(dir / "a/g.txt"), "abc");
    EXPECT_TRUE(fu->removeFile(dir / "a/g.txt"));
    EXPECT_FALSE(fu->removeFile(dir / "a/g.txt"));

    dir.write("a/b/c/deep.txt", "d");
    EXPECT_TRUE(fu->removeDirectory(dir / "a"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    EXPECT_FALSE(fu->removeDirectory(dir / "a"));
}

TEST_F(FileUtilsTest, ReadersOnOtherThreadsWhileSearchPathsChange) {
    dir.write("app/base/f.txt", "base");
    fu->setSearchPaths({"base/"});
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                if (fu->getStringFromFile("f.txt") != "base") ++misses;
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        fu->addSearchPath("extra" + std::to_string(i) + "/");
        if (i % 50 == 0) fu->setSearchPaths({"base/"});
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(misses, 0);
}

}  // namespace
}  // namespace eng
