// Stand-alone readers over lists, and per-slot numbering at the end of its range.
#include <filesystem>
#include <limits>
#include <list>

#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/Download.h"
#include "data/store/SaveFiles.h"
#include "data/tests/DataTestSupport.h"

using namespace data_test;
namespace fs = std::filesystem;

namespace {
class CoreAuditTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        eng::FileUtils::getInstance()->setSearchPaths({dir_});
    }
    void put(const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(path(rel)).parent_path());
        ASSERT_TRUE(localDataFileSave(path(rel), text));
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }
};
}  // namespace

TEST_F(CoreAuditTest, StandAloneReadersFillAndSearchLinkedLists) {
    put("Res/data/slots.csv", "h\nhero_a,1\\x\n\nhero_ab,2\nhero_c\nhero_a,3\n");
    std::list<std::string> lines{"kept"};
    ASSERT_TRUE(setArrayFromFileData(lines, "Res/data/slots.csv"));
    // Appended in file order after what was there, empty lines skipped, backslash a line break,
    // duplicates kept.
    const std::list<std::string> want{"kept", "hero_a,1\nx", "hero_ab,2", "hero_c", "hero_a,3"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(getKeyLineFromMemoryData(lines, "hero_a").value_or(""), "hero_a,1\nx");
    EXPECT_EQ(getKeyLineFromMemoryData(lines, "hero_ab").value_or(""), "hero_ab,2");
    // A line without a comma matches by its beginning.
    EXPECT_EQ(getKeyLineFromMemoryData(lines, "hero").value_or(""), "hero_c");
    EXPECT_FALSE(getKeyLineFromMemoryData(lines, "hero_b").has_value());
    EXPECT_FALSE(setArrayFromFileData(lines, "Res/data/missing.csv"));
    EXPECT_EQ(lines.size(), want.size());
}

TEST_F(CoreAuditTest, NumberingAtTheLargestStoredValueDoesNotOverflow) {
    getPlayHeroSlotInfo()->slot = 0;
    const int maxInt = std::numeric_limits<int>::max();
    ASSERT_TRUE(setIntegerForKey("ITEM_PKEY_0", maxInt - 1, SAVE_KEY_VALUE));
    EXPECT_EQ(getUserItemPKey(), maxInt);
    // The store cannot go further: the largest number stays, nothing wraps to negative.
    EXPECT_EQ(getUserItemPKey(), maxInt);
    EXPECT_EQ(getIntegerForKey("ITEM_PKEY_0", SAVE_KEY_VALUE), maxInt);

    // An edited store far beyond the range reads as the largest value, and the same holds.
    const std::string kv = "{\"HERO_PKEY_0\": {\"value\": 1e12}}";
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_KEY_VALUE), kv));
    EXPECT_EQ(getUserHeroPKey(), maxInt);
    // Other slots keep counting from their own keys.
    getPlayHeroSlotInfo()->slot = 2;
    EXPECT_EQ(getUserHeroPKey(), 1);
}

TEST_F(CoreAuditTest, DownloadCallbackKeepsCountAndBytesInStep) {
    html_context_data buf;
    const char a[] = "abc", b[] = "defgh";
    EXPECT_EQ(callback_write_memory(const_cast<char*>(a), 1, 3, &buf), 3u);
    EXPECT_EQ(callback_write_memory(const_cast<char*>(b), 5, 1, &buf), 5u);
    EXPECT_EQ(buf.size, 8u);
    EXPECT_EQ(buf.data, "abcdefgh");
    EXPECT_EQ(buf.data.c_str()[buf.size], '\0');
    // A chunk beyond the cap stops the transfer and keeps what arrived.
    std::string big(kMaxDownloadBytes, 'x');
    EXPECT_EQ(callback_write_memory(big.data(), 1, big.size(), &buf), 0u);
    EXPECT_EQ(buf.data, "abcdefgh");
    EXPECT_EQ(buf.size, 8u);
}
