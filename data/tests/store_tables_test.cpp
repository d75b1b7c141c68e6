// Game-data tables, line lists, string tables, language switch and stand-alone readers.
#include <cstdlib>
#include <filesystem>

#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/TableText.h"
#include "data/tests/DataTestSupport.h"
#include <list>

using namespace data_test;
namespace fs = std::filesystem;

namespace {

// Writes small CSV files into a temporary folder and reads them back through the table loader,
// line lists, string tables, stand-alone readers and JSON helpers. put() wraps the text in the
// game's file container and clears the engine's cached file entries; a test then loads and looks
// up through the GameFileDataInfo singleton or the free functions. The singleton, gameDic and
// g_LocaleType outlive a single test, so they are reset around each one. Without that, tables from
// an earlier test would remain, since an instance loads its full set once.
class TablesTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        eng::FileUtils::getInstance()->setSearchPaths({dir_});
        GameFileDataInfo::destroyInstance();
        g_LocaleType = "en";
    }
    void TearDown() override {
        GameFileDataInfo::destroyInstance();
        gameDic.clear();
        g_LocaleType = "en";
        DataTest::TearDown();
    }
    void put(const std::string& rel, const std::string& text) {
        // The folder must exist before the save, as rel may name several levels.
        fs::create_directories(fs::path(path(rel)).parent_path());
        ASSERT_TRUE(localDataFileSave(path(rel), text));
        // Entries cached before this write, for a path looked up earlier, must not be used by the
        // next read.
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }
    GameFileDataInfo* info() { return GameFileDataInfo::getInstance(); }
};

}  // namespace

TEST_F(TablesTest, RowsAndFieldsFollowTheLineRules) {
    put("Res/data/item_data.csv",
        "item_id,name\r\n"
        "a,,5\r\n"                // an empty field collapses
        "b,first\\second,x\n"     // backslash becomes a line break
        "\n"                      // empty line skipped
        "b,duplicate\n"           // the first row of a key wins
        "nocomma\n"
        ",leading,comma\n"
        "c,,,,\n");
    info()->loadTable("item_data");
    // A run of commas counts as one separator, so "a,,5" has the fields "a" and "5", and the 5 is
    // field 1 rather than field 2.
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "a", 1), "5");
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "a", 2), "-1");
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "a", 0), "a");
    // Field 0 is the key itself; an index below it gives "-1", just as one past the end does.
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "a", -1), "-1");
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "b", 1), "first\nsecond");
    ASSERT_NE(info()->getValueDataFromKeyValMap("item_data", "b"), nullptr);
    // The whole row is stored, key included, with the backslash already turned into a line break
    // and the carriage return gone.
    EXPECT_EQ(*info()->getValueDataFromKeyValMap("item_data", "b"), "b,first\nsecond,x");
    EXPECT_EQ(*info()->getValueDataFromKeyValMap("item_data", "nocomma"), "nocomma");
    // There is no text before the first comma, so the whole line serves as the key, just as it
    // does for a line without commas.
    EXPECT_EQ(*info()->getValueDataFromKeyValMap("item_data", ",leading,comma"), ",leading,comma");
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "c", 1), "-1");
    // The header is never stored; missing keys and unknown tables give null / "-1".
    EXPECT_EQ(info()->getValueDataFromKeyValMap("item_data", "item_id"), nullptr);
    EXPECT_EQ(info()->getValueDataFromKeyValMap("item_data", "zzz"), nullptr);
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "zzz", 1), "-1");
    EXPECT_EQ(info()->getValueDataFromKeyValMap("no_such_table", "a"), nullptr);
    // Even field 0 is "-1" here: the key is not echoed back when there is no row to take it from.
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("no_such_table", "a", 0), "-1");
    EXPECT_FALSE(info()->loadTable("no_such_table"));
}

TEST(TableFieldsTest, TheWholeRowSplitGivesTheFieldsOfOneLookupEach) {
    // The field lookup works on 1023 characters, which hold "k," and 1021 of the 1030 x's, so
    // ",after" lies beyond its reach.
    const std::string longRow = "k," + std::string(1030, 'x') + ",after";
    // The literals become const char*, so longRow is passed the same way to give the list one
    // element type.
    for (const std::string row : {"a,,5", "a,b,c", "nocomma", ",leading,comma", "c,,,,", "", ",,,", "a,-1,b,",
                                  longRow.c_str()}) {
        // The views point into row and own nothing, so they must not be used after row is gone.
        const std::vector<std::string_view> fields = table_text::fieldViews(row);
        // Splitting once and looking up singly have to agree from below the range to past the last
        // field, so that either can replace the other.
        for (int n = -1; n < 6; ++n) EXPECT_EQ(table_text::fieldAt(fields, n), table_text::field(row, n)) << row << " " << n;
        EXPECT_EQ(table_text::fieldAt(fields, int(fields.size())), "-1") << row;
    }
    EXPECT_EQ(table_text::fieldViews("a,,5"), (std::vector<std::string_view>{"a", "5"}));
    EXPECT_EQ(table_text::fieldViews(longRow).size(), 2u);  // the field lookup reads 1023 characters
}

TEST_F(TablesTest, LongLinesAreCutAndReadingResumesAfterTheLineFeed) {
    std::string longRow = "k," + std::string(3000, 'x');
    put("Res/data/item_data.csv", "h\n" + longRow + "\nnext,1\n");
    info()->loadTable("item_data");
    ASSERT_NE(info()->getValueDataFromKeyValMap("item_data", "k"), nullptr);
    // The line has 3002 characters and is cut to 2047.
    EXPECT_EQ(info()->getValueDataFromKeyValMap("item_data", "k")->size(), 2047u);
    // A second, shorter limit applies to field lookups: 1023 characters less the two of "k,".
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "k", 1).size(), 1021u);  // the 1023-char copy
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "next", 1), "1");
    // Two rows and not three: the 955 characters cut from the long line were skipped and did not
    // become a row of their own.
    EXPECT_EQ(info()->getTable("item_data")->size(), 2u);
}

TEST_F(TablesTest, LoadAllOnceWithListsAndMissingFiles) {
    put("Res/data/dic.csv", "name,number\nattack_fire,11\nzeta,3\nattack_fire,99\n");
    put("Res/data/cutscene_data.csv", "h\nabc\ncutscene_prologue.json,0\ncutscene_prologue.json,1\n");
    put("Res/data/hero_slot_data.csv", "only the header\n");
    // Written without a container, so the loader finds the file but cannot unpack it.
    writeText(path("Res/data/act_data.csv"), "not a container");
    info()->allLoadFileData();
    EXPECT_TRUE(info()->isLoaded());
    EXPECT_EQ(GameFileDataInfo::tableNames().size(), 66u);
    EXPECT_EQ(GameFileDataInfo::lineListNames().size(), 11u);

    const auto* cut = info()->getLineList("cutscene_data");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->size(), 3u);  // duplicates kept, in file order
    ASSERT_NE(info()->getValueDataFromValList("cutscene_data", "cutscene_prologue.json"), nullptr);
    EXPECT_EQ(*info()->getValueDataFromValList("cutscene_data", "cutscene_prologue.json"), "cutscene_prologue.json,0");
    // The short line is stored, as the count of 3 shows, but the search passes over it.
    EXPECT_EQ(info()->getValueDataFromValList("cutscene_data", "abc"), nullptr);  // 3 characters: ignored
    EXPECT_EQ(info()->getValueDataFromValList("hero_slot_data", "x"), nullptr);
    EXPECT_TRUE(info()->getLineList("hero_slot_data")->empty());
    EXPECT_TRUE(info()->getTable("act_data")->empty());
    // No file was written for this table. A known name still yields an empty table after loading,
    // where an unknown name gives null.
    EXPECT_TRUE(info()->getTable("skill_data")->empty());

    loadDic();
    // The dictionary takes its number from the first attack_fire row, so the later 99 has no
    // effect.
    EXPECT_EQ(getDicValue("attack_fire"), 11);
    EXPECT_EQ(getDicValue("zeta"), 3);
    EXPECT_EQ(getDicValue("missing"), -1);

    // A second call does nothing, even when the files change.
    put("Res/data/dic.csv", "name,number\nattack_fire,1\n");
    // put() has just cleared the file cache, so the 11 below can only come from the tables loaded
    // the first time.
    info()->allLoadFileData();
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("dic", "attack_fire", 1), "11");
}

TEST_F(TablesTest, StringTablesPerLanguageWithCommasAndBackslashes) {
    // String tables split at the first comma only, so the text "가, 나" keeps its own comma. Table
    // rows, in contrast, split at each comma.
    put("Res/strings/strings_ko.csv", "key,text\nok,가, 나\nline,a\\b\n,skipped\nbare\n");
    put("Res/strings/strings_jp.csv", "key,text\nok,日本\n");
    put("Res/strings/strings_en.csv", "key,text\nok,Yes, sir\\done\n");
    struct Case {
        // Codes 8 and 9 select Korean and Japanese; 1 and 0 both lead to English.
        int engineCode;
        const char* lang;
        const char* ok;
        const char* img;
    } cases[] = {
        {8, "ko", "가, 나", "Res/korean/btn.png"},
        {9, "jp", "日本", "Res/japanese/btn.png"},
        {1, "en", "Yes, sir\ndone", "Res/english/btn.png"},
        {0, "en", "Yes, sir\ndone", "Res/english/btn.png"},
        {8, "ko", "가, 나", "Res/korean/btn.png"},
    };
    // Korean comes first and last, so the final round shows that switching back brings its strings
    // back.
    for (const auto& c : cases) {
        setLanguageType(c.engineCode);
        EXPECT_EQ(getLanguageType(), c.lang);
        EXPECT_EQ(getLocalString("ok"), c.ok) << c.lang;
        EXPECT_EQ(getLocalImgFname("btn.png"), c.img);
    }
    // The loop ended on Korean, and strings_ko.csv is the only file with this key.
    EXPECT_EQ(getLocalString("line"), "a\nb");
    EXPECT_EQ(getLocalString("bare"), "bare");
    // A missing key comes back as itself, so the screen shows the key instead of nothing.
    EXPECT_EQ(getLocalString("absent_key"), "absent_key");
    g_LocaleType = "xx";
    // A language outside the known ones falls back to the English folder.
    EXPECT_EQ(getLocalImgFname("btn.png"), "Res/english/btn.png");
}

TEST_F(TablesTest, FontCopyFollowsTheLanguage) {
    const std::string target = path(kFontTarget);
    // The search path covers only this subfolder, which keeps the asset places apart from the
    // writable folder above it.
    const std::string assets = path("assets/");
    fs::create_directories(assets);
    eng::FileUtils::getInstance()->setSearchPaths({assets});
    // Only the writable folder has the source (third place): copied in for Korean.
    writeText(path(kFontSource), "FONT-W");
    setLanguageType(8);
    ASSERT_TRUE(fs::exists(target));
    // The three sources differ in length, 6, 9 and 12 bytes, so the size of the copy alone tells
    // which one was used.
    EXPECT_EQ(readBytes(target).size(), 6u);
    // Japanese deletes the copy; switching back copies it again, now from the archive folder
    // under the first search path (second place), which comes before the writable folder.
    setLanguageType(9);
    EXPECT_FALSE(fs::exists(target));
    writeText(assets + "Res/obb/" + kFontSource, "FONT-OBB!");
    setLanguageType(1);
    EXPECT_EQ(readBytes(target).size(), 9u);
    // An existing copy is kept as it is.
    writeText(assets + kFontSource, "FONT-ASSETS!");
    setLanguageType(8);
    // English to Korean keeps the 9-byte copy although a source of higher rank now exists; only a
    // switch through Japanese, which deletes the copy, makes the search run again.
    EXPECT_EQ(readBytes(target).size(), 9u);
    setLanguageType(9);
    setLanguageType(8);
    EXPECT_EQ(readBytes(target).size(), 12u);  // the first place wins
    // Nothing to copy from: nothing appears.
    setLanguageType(9);
    fs::remove(assets + kFontSource);
    fs::remove(assets + "Res/obb/" + kFontSource);
    fs::remove(path(kFontSource));
    // The sources were removed behind the engine's back, so its cached entries have to go before
    // the next lookup.
    eng::FileUtils::getInstance()->purgeCachedEntries();
    setLanguageType(8);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(TablesTest, StandAloneReaders) {
    put("Res/data/box.csv", "h\nkey1,a,,b\nkey10,c\nprefix_only\n");
    std::vector<std::string> lines{"kept"};
    ASSERT_TRUE(setArrayFromFileData(lines, "Res/data/box.csv"));
    // The string that was there plus three rows: the header is dropped and the reader appends
    // without clearing.
    ASSERT_EQ(lines.size(), 4u);
    // The key is compared up to the comma in full, so "key1" does not stop at the key10 row or the
    // other way round.
    EXPECT_EQ(getKeyLineFromMemoryData(lines, "key1").value_or(""), "key1,a,,b");
    EXPECT_EQ(getKeyLineFromMemoryData(lines, "key10").value_or(""), "key10,c");
    // A line without a comma needs only to begin with the wanted text.
    EXPECT_EQ(getKeyLineFromMemoryData(lines, "prefix").value_or(""), "prefix_only");
    EXPECT_FALSE(getKeyLineFromMemoryData(lines, "key").has_value());
    EXPECT_EQ(getValueFromMemory("key1,a,,b", 2), "b");
    EXPECT_EQ(getValueFromMemory("key1,a,,b", 3), "-1");
    // Unlike the search in memory, this one matches a row that merely begins with the key, so
    // "key" finds key1 here and nothing above.
    EXPECT_EQ(csv_file_get_key_line("Res/data/box.csv", "key").value_or(""), "key1,a,,b");
    EXPECT_FALSE(csv_file_get_key_line("Res/data/missing.csv", "key").has_value());
    EXPECT_FALSE(setArrayFromFileData(lines, "Res/data/missing.csv"));
}

TEST_F(TablesTest, ShippedContentSourcesParse) {
    const char* src = std::getenv("GAME_TEST_SRC");
    // The content folder comes from the environment, so the test is skipped and does not fail
    // where it is not set.
    if (!src) GTEST_SKIP() << "GAME_TEST_SRC not set";
    for (const char* rel : {"data/dic.csv", "data/item_data.csv", "data/item_equip_type_data.csv",
                            "data/cutscene_data.csv", "strings/strings_ko.csv", "strings/strings_jp.csv",
                            "strings/strings_en.csv"}) {
        auto bytes = readBytes(std::string(src) + "/content/" + rel);
        ASSERT_FALSE(bytes.empty()) << rel;
        std::string text(bytes.begin(), bytes.end());
        // No empty cells in table rows (a "-1" stands for none).
        if (std::string(rel).rfind("data/", 0) == 0) {
            EXPECT_EQ(text.find(",,"), std::string::npos) << rel;
            EXPECT_EQ(text.find(",\n"), std::string::npos) << rel;
        }
        put(std::string("Res/") + rel, text);
    }
    info()->allLoadFileData();
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_data", "it_sword_01", 4), "sword_01.png");
    EXPECT_EQ(info()->getOneValueDataFromKeyValMap("item_equip_type_data", "eq_weapon", 3), "str_part_weapon");
    setLanguageType(8);
    EXPECT_EQ(getLocalString("msg_welcome"), "어서 오세요, 용사님!");
    setLanguageType(1);
    EXPECT_EQ(getLocalString("msg_two_lines"), "First line\nSecond line");
}

TEST_F(TablesTest, JsonHelpersAndSavePipeline) {
    CJsonPtr doc(cJSON_Parse(R"({"Level": 7, "rate": 1.5, "name": "chhero_3", "big": 1e12, "list": [1]})"));
    ASSERT_TRUE(doc);
    int i = 0;
    float f = 0;
    double d = 0;
    std::string s;
    // The document spells it "Level": the lookup ignores case.
    EXPECT_TRUE(cJSON_GetObjectItemValue(doc.get(), "level", &i, JSON_TYPE_INT));  // any case
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(cJSON_GetObjectItemValue(doc.get(), "rate", &f, JSON_TYPE_FLOAT));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_TRUE(cJSON_GetObjectItemValue(doc.get(), "rate", &d, JSON_TYPE_DOUBLE));
    EXPECT_TRUE(cJSON_GetObjectItemValue(doc.get(), "name", &s, JSON_TYPE_STRING));
    EXPECT_EQ(s, "chhero_3");
    // A known value in the target shows that a failed lookup, whether the member is missing or has
    // the wrong type, does not write to it.
    i = 42;
    EXPECT_FALSE(cJSON_GetObjectItemValue(doc.get(), "missing", &i, JSON_TYPE_INT));
    EXPECT_FALSE(cJSON_GetObjectItemValue(doc.get(), "name", &i, JSON_TYPE_INT));
    EXPECT_EQ(i, 42);
    // The two getters differ only in what a missing member gives, so the choice decides whether -1
    // or 0 stands for "not there".
    EXPECT_EQ(getJsonInt(doc.get(), "missing"), -1);
    EXPECT_EQ(getJsonIntZero(doc.get(), "missing"), 0);
    // 1e12 does not fit an int and is held at the largest one instead of wrapping.
    EXPECT_EQ(getJsonInt(doc.get(), "big"), 2147483647);
    EXPECT_DOUBLE_EQ(getJsonDouble(doc.get(), "rate"), 1.5);
    // A null object is accepted and reads like a missing member.
    EXPECT_EQ(getJsonFloat(nullptr, "rate"), 0.f);

    ASSERT_TRUE(saveJsonDocument(doc.get(), path("doc.dt")));
    std::string text = getJsonDataString(path("doc.dt"));
    EXPECT_EQ(text,
              "{\n    \"Level\": 7,\n    \"rate\": 1.5,\n    \"name\": \"chhero_3\",\n    \"big\": 1000000000000,\n"
              "    \"list\": [\n        1\n    ]\n}");
    EXPECT_EQ(getJsonDataString(path("none.dt")), "");
    EXPECT_EQ(prettyPrintJson("{broken"), "");
    // Text after a complete value makes the whole input invalid, so "{} x" gives an empty string
    // and not "{}".
    EXPECT_EQ(prettyPrintJson("{} x"), "");
    // Numbers keep their text: a zero with a large exponent stays a zero.
    EXPECT_EQ(prettyPrintJson("[0e111,-0.0,1e-400,0.30000000000000004]"),
              "[\n    0e111,\n    -0.0,\n    1e-400,\n    0.30000000000000004\n]");
}

TEST_F(TablesTest, StandAloneReadersFillAndSearchLinkedLists) {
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
    // A failed read leaves the list as it was, so a caller keeps the earlier lines.
    EXPECT_EQ(lines.size(), want.size());
}
