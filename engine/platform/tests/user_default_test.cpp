/*
 * Checks that settings of several types survive in an XML file: the setters store them, the
 * singleton is destroyed and rebuilt, and the getters must give back the same values from disk.
 * Each test starts with its own temporary folder and fresh FileUtils and UserDefault instances,
 * while a log sink gathers messages of level Warning and above. The damage tests write bad
 * contents straight to the store's path, reopen it, and expect defaults, a single warning and a
 * working next set.
 */
#include "engine/platform/UserDefault.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/tests/TempDir.h"

namespace eng {
namespace {

using test::readFile;
using test::TempDir;

class UserDefaultTest : public ::testing::Test {
protected:
    // Both singletons go before the writable path is set, so the UserDefault that a test creates
    // first finds its file in the temporary folder and not in a path left by an earlier test.
    void SetUp() override {
        FileUtils::destroyInstance();
        UserDefault::destroyInstance();
        FileUtils::getInstance()->setWritablePath(dir / "w");
        // The sink captures this fixture, so it must not stay installed after the test; TearDown
        // puts the previous one back before anything else.
        previousSink = setLogSink([this](LogLevel level, const std::string& msg) {
            if (level >= LogLevel::Warning) warnings.push_back(msg);
        });
    }
    void TearDown() override {
        setLogSink(previousSink);
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }
    // A fresh instance that has to read everything back from the file.
    UserDefault* reopen() {
        // Pointers taken before this call are dead afterwards, which is why the tests assign the
        // result back to ud before using it again.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    TempDir dir;
    LogSink previousSink;
    std::vector<std::string> warnings;
};

TEST_F(UserDefaultTest, LivesInTheWritablePath) {
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getFilePath(), dir / "w/UserDefault.xml");
    EXPECT_FALSE(ud->hasKey("ify479xqd"));
    EXPECT_EQ(ud->getIntegerForKey("ify479xqd"), 0);
    EXPECT_TRUE(warnings.empty());  // no file yet is the normal first start
    ud->setIntegerForKey("ify479xqd", 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "w/UserDefault.xml"));
    EXPECT_EQ(reopen()->getIntegerForKey("ify479xqd"), 0 + 1);
}

TEST_F(UserDefaultTest, EveryTypeAndAwkwardStringsRoundTripThroughTheFile) {
    // These are values that XML text can easily change: markup characters, carriage returns that a
    // parser may turn into newlines, outer spaces, and percent sequences both valid (%41) and not
    // (%zz). The NUL value is built with its length of 3, because a plain literal would end at the
    // NUL.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"markup", "<a href=\"x\">&amp; 'q'</a>"},
        {"lines", "one\ntwo\r\nthree\ttab\r"},
        {"utf8", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xE6\x97\xA5\xE6\x9C\xAC \xC3\xBC"},
        {"percent", "100% %41 %zz %"},
        {"spaces", "  padded  "},
        {"empty", ""},
        {"nul", std::string("a\0b", 3)},
        {"key with <&> \"chars\"\nand a newline", "v"},
        {"", "empty key"},
        {"\xE6\x97\xA5 key", "utf8 key"},
    };
    UserDefault* ud = UserDefault::getInstance();
    for (const auto& [k, v] : strings) ud->setStringForKey(k, v);
    ud->setIntegerForKey("int.max", INT_MAX);
    ud->setIntegerForKey("int.min", INT_MIN);
    ud->setFloatForKey("float", 0.1f);
    // This lies below the smallest normal float (about 1.18e-38), so it checks that subnormal
    // values survive the trip through text.
    ud->setFloatForKey("float.tiny", 1e-38f);
    ud->setDoubleForKey("double", 0.1);
    // A double may need 17 significant digits to come back exactly, and this one is written with
    // that many.
    ud->setDoubleForKey("double.big", -1.2345678901234567e300);
    ud->setBoolForKey("yes", true);
    ud->setBoolForKey("no", false);
    // Set and then deleted, so it must be absent after the reopen and from the entry count below.
    ud->setIntegerForKey("gone", 7);
    ud->deleteValueForKey("gone");

    // Nothing is flushed explicitly: every set has written the file.
    ud = reopen();
    // The default "missing" tells a lost key from a stored empty string.
    for (const auto& [k, v] : strings) EXPECT_EQ(ud->getStringForKey(k, "missing"), v) << k;
    EXPECT_EQ(ud->getIntegerForKey("int.max"), INT_MAX);
    EXPECT_EQ(ud->getIntegerForKey("int.min"), INT_MIN);
    EXPECT_EQ(ud->getFloatForKey("float"), 0.1f);
    EXPECT_EQ(ud->getFloatForKey("float.tiny"), 1e-38f);
    EXPECT_EQ(ud->getDoubleForKey("double"), 0.1);
    EXPECT_EQ(ud->getDoubleForKey("double.big"), -1.2345678901234567e300);
    // Each default is the opposite of the stored value, so falling back to it would fail the
    // check.
    EXPECT_TRUE(ud->getBoolForKey("yes", false));
    EXPECT_FALSE(ud->getBoolForKey("no", true));
    EXPECT_FALSE(ud->hasKey("gone"));
    EXPECT_EQ(ud->getIntegerForKey("gone", -1), -1);
    EXPECT_TRUE(warnings.empty());

    // Keys are data, not element names: the file stays plain XML any parser reads.
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(ud->getFilePath().c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_NE(doc.RootElement(), nullptr);
    int entries = 0;
    for (auto* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        EXPECT_STREQ(e->Name(), "entry");
        ++entries;
    }
    // Ten strings plus eight others (two ints, two floats, two doubles, two bools) make 18
    // entries; the deleted key leaves none.
    EXPECT_EQ(entries, static_cast<int>(strings.size()) + 8);
}

TEST_F(UserDefaultTest, ValuesOfAnotherTypeGiveTheDefault) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("word", "abc");
    // A leading number is not enough: "12x" must give the default 5, not 12.
    ud->setStringForKey("num", "12x");
    ud->setDoubleForKey("huge", 1e20);
    EXPECT_EQ(ud->getIntegerForKey("word", 5), 5);
    EXPECT_EQ(ud->getIntegerForKey("num", 5), 5);
    EXPECT_EQ(ud->getIntegerForKey("huge", 5), 5);  // out of int range
    EXPECT_EQ(ud->getFloatForKey("word", 2.5f), 2.5f);
    EXPECT_TRUE(ud->getBoolForKey("word", true));
    EXPECT_EQ(ud->getStringForKey("none", "dflt"), "dflt");
}

TEST_F(UserDefaultTest, MissingEmptyOrDamagedFilesReadAsEmptyAndTheNextSetWritesAGoodFile) {
    // A good file to cut short.
    UserDefault::getInstance()->setStringForKey("first", "1");
    UserDefault::getInstance()->setStringForKey("second", "2");
    const std::string path = UserDefault::getInstance()->getFilePath();
    const std::string good = readFile(path);
    // The cut-off cases below are made from this text, so it must be long enough for a cut to
    // matter.
    ASSERT_GT(good.size(), 40u);

    // The file cut before its closing tag still holds both entries whole, yet nothing may be
    // salvaged from it. The last case is well-formed XML with a different root, and must count as
    // damaged as well.
    struct Case {
        const char* what;
        std::string contents;
    } cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut before the closing tag", good.substr(0, good.find("</userDefaultRoot>"))},
        {"garbage", "\x01\x02 not xml at all \xFF"},
        {"another document", "<?xml version=\"1.0\"?><somethingElse><entry key=\"a\" value=\"1\"/></somethingElse>"},
    };
    // Each round overwrites the good file left by the round before. The rounds share one side
    // file, so the last case is the one found there at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        {
            // The stream is a temporary, closed at the end of this statement, so the bytes are on
            // disk before the reopen reads them.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
        }
        UserDefault* ud = reopen();
        EXPECT_FALSE(ud->hasKey("first"));
        EXPECT_EQ(ud->getIntegerForKey("second", -1), -1);
        EXPECT_EQ(warnings.size(), 1u);
        ud->setIntegerForKey("after", 3);
        ud = reopen();
        EXPECT_EQ(ud->getIntegerForKey("after"), 3);
        EXPECT_FALSE(ud->hasKey("first"));
    }
    // The damaged contents are kept aside rather than silently thrown away.
    EXPECT_EQ(readFile(path + ".damaged"), cases[4].contents);
}

TEST_F(UserDefaultTest, AStoreThatCannotBeReadIsKeptAsideNotOverwritten) {
    // This instance is only needed for the path; a folder is then put in its place to make the
    // store unreadable.
    const std::string path = UserDefault::getInstance()->getFilePath();
    // Something is there but cannot be read as a file.
    std::filesystem::create_directories(path);
    { std::ofstream(path + "/inside") << "keep me"; }
    UserDefault* ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("any", 7), 7);
    EXPECT_EQ(warnings.size(), 1u);
    ud->setIntegerForKey("after", 3);
    EXPECT_EQ(reopen()->getIntegerForKey("after"), 3);
    // The folder was moved aside with its contents, which freed the path for the file written by
    // the set above.
    EXPECT_EQ(readFile(path + ".unreadable/inside"), "keep me");
}

TEST_F(UserDefaultTest, SetFilePathSwitchesFiles) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("k", 1);
    ud->setFilePath(dir / "other.xml");
    EXPECT_FALSE(ud->hasKey("k"));
    ud->setIntegerForKey("k", 2);
    EXPECT_TRUE(ud->flush());
    // An empty path switches back to the default file, where k is still 1.
    ud->setFilePath("");
    EXPECT_EQ(ud->getIntegerForKey("k"), 1);
    ud->setFilePath(dir / "other.xml");
    // Getting 2 here and 1 above shows that each set went to the file selected at the time.
    EXPECT_EQ(ud->getIntegerForKey("k"), 2);
    // A store whose folder cannot exist reports the failed write.
    ud->setFilePath(dir / "missing/dir/x.xml");
    EXPECT_FALSE(ud->flush());
}

}  // namespace
}  // namespace eng
