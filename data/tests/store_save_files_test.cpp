// Save kinds, file names, the integer key-value stores, numbering, migration and wipe.
#include <filesystem>

#include "data/records/IdLists.h"
#include "data/store/AtomicFile.h"
#include "data/store/FileContainer.h"
#include "data/store/SaveFiles.h"
#include "data/tests/DataTestSupport.h"
#include <limits>

using namespace data_test;

namespace {
// Checks how a save kind and slot lead to a file name, and what the files behind those names keep
// through writes, damage, renaming and wiping. The active slot lives in the object from
// getPlayHeroSlotInfo(), not in an argument, so a test sets it before it calls a function that
// depends on it. Tests plant old or broken files under path(), call the store functions, and then
// look at both the values read back and the files on disk.
class SaveFilesTest : public DataTest {
protected:
    void setSlot(int s) { getPlayHeroSlotInfo()->slot = s; }
};
}  // namespace

TEST_F(SaveFilesTest, FileNamesOfKindsAndSlots) {
    // The names are written out and not computed, because a changed name would leave an existing
    // save unfound. Kind 5 has the same name in all three slots, while kind 3, for example, has a
    // different one in each.
    struct Case {
        int kind, slot;
        const char* name;
    } cases[] = {
        {1, 0, "PEonbybjbm.dt"},  {2, 0, "XO7QvHC4w0.dt"},  {2, 2, "vSjXpt8OZA.dt"},
        {3, 0, "zOYVtdPlxq.dt"},  {3, 1, "0BpdTY5tNk.dt"},  {3, 2, "8wwp5yyRPO.dt"},
        {4, 1, "BGiojZaOi3.dt"},  {5, 0, "eLeWrbWRsV.dt"},  {5, 1, "eLeWrbWRsV.dt"},
        {5, 2, "eLeWrbWRsV.dt"},  {8, 1, "4UzG9rnRZ6.dt"},  {9, 2, "rYNrvY5ggN.dt"},
        {11, 0, "4woTpqwxpJ.dt"}, {13, 1, "q3AL5c1DYa.dt"}, {14, 0, "a0Faz9YlB3.dt"},
        {14, 2, "DaOAZghwMX.dt"}, {15, 2, "f1AEMdf5FT.dt"}, {16, 1, "xI3WM8HaSA.dt"},
        {18, 0, "KnHbTXZcfc.dt"}, {19, 0, "jLCBdbrVCk.dt"}, {19, 2, "cpfEKvkUhC.dt"},
        {20, 1, "PW2TjosuGp.dt"}, {21, 1, "HJXOOPkYEz.dt"}, {23, 0, "CVn44FQ4da.dt"},
        {23, 1, "6TTABXPfj6.dt"}, {23, 2, "AxcKDJkL1D.dt"}, {24, 1, "PWNqqu6SbX.dt"},
    };
    for (const auto& c : cases) {
        setSlot(c.slot);
        std::string name;
        getSaveDataFilename(c.kind, name);
        EXPECT_EQ(name, c.name) << "kind " << c.kind << " slot " << c.slot;
    }
    // Out of range kinds, and per-slot kinds without a slot, leave the name as given.
    for (auto [kind, slot] : {std::pair{0, 1}, std::pair{25, 1}, std::pair{-3, 1}, std::pair{3, -1},
                              std::pair{19, 3}}) {
        // The pairs cover kinds below and above the range, and kind 3 and kind 19 with slots -1
        // and 3, which lie on either side of the valid 0 to 2.
        setSlot(slot);
        // Starting from a non-empty name tells "left alone" apart from "cleared".
        std::string name = "given";
        getSaveDataFilename(kind, name);
        EXPECT_EQ(name, "given") << kind << "/" << slot;
    }
    // Kind 5 does not depend on the slot, so it keeps its name even when no slot is active.
    setSlot(-1);
    std::string name;
    getSaveDataFilename(5, name);
    EXPECT_EQ(name, "eLeWrbWRsV.dt");
}

TEST_F(SaveFilesTest, KeyValueRoundTripKeepsOtherKeysAndIsPrettyJson) {
    setSlot(0);
    EXPECT_EQ(getIntegerForKey("currentLanguageType", 5), 0);
    ASSERT_TRUE(setIntegerForKey("currentLanguageType", 9, 5));
    ASSERT_TRUE(setIntegerForKey("wtVerCode", 1234, 5));
    // Writing a key again replaces its value: the text below holds one member per key, with 10 and
    // not 9.
    ASSERT_TRUE(setIntegerForKey("currentLanguageType", 10, 5));
    EXPECT_EQ(getIntegerForKey("currentLanguageType", 5), 10);
    EXPECT_EQ(getIntegerForKey("wtVerCode", 5), 1234);
    // A key that was never written reads as 0, so a caller cannot tell it from a stored 0.
    EXPECT_EQ(getIntegerForKey("never", 5), 0);

    std::string text;
    ASSERT_TRUE(getFileDataString(path("eLeWrbWRsV.dt"), text));
    EXPECT_EQ(text,
              "{\n    \"currentLanguageType\": {\n        \"value\": 10\n    },\n"
              "    \"wtVerCode\": {\n        \"value\": 1234\n    }\n}");

    // Per-slot kind 19 follows the active slot.
    ASSERT_TRUE(setIntegerForKey("cutscene_prologue.json", 1, 19));
    setSlot(1);
    // The key is the same in both slots; it is the file that differs, so slot 1 does not see what
    // slot 0 wrote.
    EXPECT_EQ(getIntegerForKey("cutscene_prologue.json", 19), 0);
    setSlot(0);
    EXPECT_EQ(getIntegerForKey("cutscene_prologue.json", 19), 1);
    // No slot: nothing is read or written for a per-slot kind.
    setSlot(-1);
    EXPECT_FALSE(setIntegerForKey("x", 1, 19));
    EXPECT_EQ(getIntegerForKey("cutscene_prologue.json", 19), 0);
}

TEST_F(SaveFilesTest, DamagedStoreReadsZeroAndIsReplacedOnWrite) {
    const std::string file = path("eLeWrbWRsV.dt");
    struct Damage {
        const char* what;
        // True wraps the bytes in a proper file container, so that only the content is wrong;
        // false writes them raw, so that the container itself is wrong.
        bool container;
        std::string bytes;
    } damages[] = {
        {"random bytes", false, std::string("\x01\x02garbage\xff", 11)},
        {"not JSON", true, "{\"a\": {\"value\": 3"},
        {"an array", true, "[1, 2, 3]"},
        {"member not an object", true, "{\"a\": 5}"},
        {"value not a number", true, "{\"a\": {\"value\": \"7\"}}"},
    };
    for (const auto& d : damages) {
        if (d.container)
            localDataFileSave(file, d.bytes);
        else
            writeBytes(file, d.bytes.data(), d.bytes.size());
        EXPECT_EQ(getIntegerForKey("a", 5), 0) << d.what;
        ASSERT_TRUE(setIntegerForKey("b", 2, 5)) << d.what;
        EXPECT_EQ(getIntegerForKey("b", 5), 2) << d.what;
        // In the last two cases the text still parses and "a" is present in the wrong shape, so
        // this write has to replace a malformed member and not just add a new one.
        ASSERT_TRUE(setIntegerForKey("a", 4, 5)) << d.what;
        EXPECT_EQ(getIntegerForKey("a", 5), 4) << d.what;
    }
}

TEST_F(SaveFilesTest, ReplacingADamagedSaveKeepsItsBytesAside) {
    const std::string store = path("eLeWrbWRsV.dt");   // kind 5
    const std::string options = path(saveDataFilenameForSlot(SAVE_OPTION, 0));  // read through loadJsonDocument
    // The length 11 is 2 + 7 + 1 bytes plus the literal's closing zero, so the copy kept aside
    // must match a zero byte as well.
    const std::string garbage("\x01\x02garbage\xff", 11);
    writeBytes(store, garbage.data(), garbage.size());
    localDataFileSave(options, "{\"vc_pad\": 0");  // a sound container holding broken JSON

    EXPECT_EQ(getIntegerForKey("HERO_PKEY_0", SAVE_KEY_VALUE), 0);
    ASSERT_TRUE(setIntegerForKey("HERO_PKEY_0", 1, SAVE_KEY_VALUE));
    EXPECT_EQ(getIntegerForKey("HERO_PKEY_0", SAVE_KEY_VALUE), 1);
    // The copy is compared raw, because these bytes never were a container.
    EXPECT_EQ(readBytes(store + kDamagedFileSuffix), std::vector<uint8_t>(garbage.begin(), garbage.end()));

    OPTION_DATA o;
    loadOptionDataFromFile(&o);
    saveOptionData(&o);
    std::string kept;
    // Here the damage was inside a sound container, and the kept copy is still one, so it is
    // unpacked before the comparison.
    ASSERT_TRUE(getFileDataString(options + kDamagedFileSuffix, kept));
    EXPECT_EQ(kept, "{\"vc_pad\": 0");

    // A sound file is replaced as before, and a later damage keeps the first copy.
    ASSERT_TRUE(setIntegerForKey("HERO_PKEY_0", 2, SAVE_KEY_VALUE));
    writeText(store, "second damage");
    EXPECT_EQ(getIntegerForKey("HERO_PKEY_0", SAVE_KEY_VALUE), 0);
    ASSERT_TRUE(setIntegerForKey("HERO_PKEY_0", 3, SAVE_KEY_VALUE));
    // Still the first garbage and not "second damage": an existing copy is not overwritten, so the
    // earliest damaged save is the one that survives.
    EXPECT_EQ(readBytes(store + kDamagedFileSuffix), std::vector<uint8_t>(garbage.begin(), garbage.end()));

    // The wipe has to take the copies kept aside too, or old save data would outlive it.
    delAllLocalSavedDataFile();
    EXPECT_FALSE(std::filesystem::exists(store + kDamagedFileSuffix));
    EXPECT_FALSE(std::filesystem::exists(options + kDamagedFileSuffix));
}

TEST_F(SaveFilesTest, HeroAndItemNumbersCountPerSlotAndSurviveRestarts) {
    setSlot(1);
    // The stored number starts at 0 for a missing key, and the first number handed out is 1.
    EXPECT_EQ(getUserItemPKey(), 1);
    EXPECT_EQ(getUserItemPKey(), 2);
    EXPECT_EQ(getUserHeroPKey(), 1);
    setSlot(2);
    EXPECT_EQ(getUserItemPKey(), 1);
    setSlot(1);
    // Nothing is cached: a "restart" reads the file again.
    eng::FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(getUserItemPKey(), 3);
    // The store holds the last number given out, not the next one: slot 1 has received items 1, 2
    // and 3. The slot is part of the key, since kind 5 is one file for all slots.
    EXPECT_EQ(getIntegerForKey("ITEM_PKEY_1", 5), 3);
    EXPECT_EQ(getIntegerForKey("HERO_PKEY_1", 5), 1);
}

TEST_F(SaveFilesTest, SaveTimesUseTheClock) {
    game_seams::setNow(int64_t(4102444800));  // past 2038: needs more than 32 bits
    setDataSavedTime(0);
    setSlot(2);
    game_seams::setNow(int64_t(1500000000));
    setDataSavedTime(1);
    setDataSavedTime(5);
    // This value is above 2147483647, so it must reach the file and come back without passing
    // through a 32-bit int.
    EXPECT_EQ(getDataSavedTime(0), int64_t(4102444800));
    EXPECT_EQ(getDataSavedTime(1), 1500000000);
    // The time saved with argument 1 while slot 2 was active sits under a key of its own, which is
    // why slot 0 reads 0 at the end.
    EXPECT_EQ(getIntegerForKey("st3_data", 5), 1500000000);
    // Argument 5 was accepted above without an error but stored nothing that can be read back.
    EXPECT_EQ(getDataSavedTime(5), 0);
    setSlot(0);
    EXPECT_EQ(getDataSavedTime(1), 0);
}

TEST_F(SaveFilesTest, MigrationMovesOldNamesOnceAndReplacesCurrentFiles) {
    writeText(path("sd_05.dat"), "old main save");
    // A file already sits under the new name; the old save must win over it.
    writeText(path("zOYVtdPlxq.dt"), "stale");
    writeText(path("sd_01.dat"), "gems");
    writeText(path("end.dat"), "last");
    EXPECT_TRUE(runSaveFileNameMigrationOnce());
    EXPECT_FALSE(std::filesystem::exists(path("sd_05.dat")));
    // The content shows that the stale file was replaced by sd_05.dat, not merely that some file
    // exists under the new name.
    EXPECT_EQ(readBytes(path("zOYVtdPlxq.dt")), std::vector<uint8_t>({'o', 'l', 'd', ' ', 'm', 'a', 'i', 'n', ' ', 's', 'a', 'v', 'e'}));
    EXPECT_TRUE(std::filesystem::exists(path("PEonbybjbm.dt")));
    EXPECT_TRUE(std::filesystem::exists(path("CVn44FQ4da.dt")));  // "end.dat" is index 41
    // This flag is what makes the migration a one-time step; it is kept in the user defaults and
    // not in a save file.
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey(kSaveNameMigrationKey), 1);

    writeText(path("sd_02.dat"), "late");
    EXPECT_FALSE(runSaveFileNameMigrationOnce());
    // With the flag set, a file under an old name that turns up later is left where it is.
    EXPECT_TRUE(std::filesystem::exists(path("sd_02.dat")));
}

TEST_F(SaveFilesTest, WipeDeletesEverySaveAndTheStatisticsOnly) {
    for (int i = 0; i < kSaveFileNameCount; ++i) writeText(path(saveFileNameAt(i)), "x");
    writeText(path(kStatisticsFileName), "s");
    writeText(path("emblem_list_0.dat"), "e");
    setSlot(0);
    // The loop above filled the kind 5 file with plain text, so this write first has to replace a
    // damaged store.
    setIntegerForKey("k", 1, 5);
    delAllLocalSavedDataFile();
    // The loop stops one short because the last name in the list is end.dat, which the wipe leaves
    // alone, as the next check shows.
    for (int i = 0; i < kSaveFileNameCount - 1; ++i) EXPECT_FALSE(std::filesystem::exists(path(saveFileNameAt(i)))) << i;
    EXPECT_TRUE(std::filesystem::exists(path("end.dat")));
    EXPECT_FALSE(std::filesystem::exists(path(kStatisticsFileName)));
    EXPECT_TRUE(std::filesystem::exists(path("emblem_list_0.dat")));
    EXPECT_EQ(getIntegerForKey("k", 5), 0);
}

TEST_F(SaveFilesTest, NumberingAtTheLargestStoredValueDoesNotOverflow) {
    getPlayHeroSlotInfo()->slot = 0;
    const int maxInt = std::numeric_limits<int>::max();
    // One below the largest int, so that the next number is the last that fits: the first call
    // returns the maximum and the second has nowhere to go.
    ASSERT_TRUE(setIntegerForKey("ITEM_PKEY_0", maxInt - 1, SAVE_KEY_VALUE));
    EXPECT_EQ(getUserItemPKey(), maxInt);
    // The store cannot go further: the largest number stays, nothing wraps to negative.
    EXPECT_EQ(getUserItemPKey(), maxInt);
    EXPECT_EQ(getIntegerForKey("ITEM_PKEY_0", SAVE_KEY_VALUE), maxInt);

    // An edited store far beyond the range reads as the largest value, and the same holds.
    const std::string kv = "{\"HERO_PKEY_0\": {\"value\": 1e12}}";
    // Written as text because setIntegerForKey takes an int and could not store 1e12.
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_KEY_VALUE), kv));
    EXPECT_EQ(getUserHeroPKey(), maxInt);
    // Other slots keep counting from their own keys.
    getPlayHeroSlotInfo()->slot = 2;
    EXPECT_EQ(getUserHeroPKey(), 1);
}
