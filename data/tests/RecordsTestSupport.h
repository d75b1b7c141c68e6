// Fixture of the player-record tests: the sample content pack (content/data and
// content/unitJson) enciphered into a fresh writable folder and loaded, leader slot 0
// active with "chhero_3", and every record of the slot reset.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/progress/AchievementRecords.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Progress.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/records/Materials.h"
#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/tests/DataTestSupport.h"

namespace records_test {

class RecordsTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // The base SetUp emptied the search paths; with the fresh folder as the only one, relative
        // names such as "Res/data/dic.csv" are looked up among the files put() writes.
        eng::FileUtils::getInstance()->setSearchPaths({dir_});
        // Drops tables an earlier test may have loaded or replaced through putTable.
        GameFileDataInfo::destroyInstance();
        const char* src = std::getenv("GAME_TEST_SRC");
        ASSERT_NE(src, nullptr) << "GAME_TEST_SRC must name the source tree";
        namespace fs = std::filesystem;
        // Each source folder keeps its name under Res, so content/data/dic.csv becomes
        // Res/data/dic.csv.
        for (const char* sub : {"data", "unitJson"}) {
            for (const auto& e : fs::directory_iterator(fs::path(src) / "content" / sub)) {
                std::string text = readText(e.path().string());
                put(std::string("Res/") + sub + "/" + e.path().filename().string(), text);
            }
        }
        // A second pass, so that every file is in place before the first table is loaded. Tables
        // are named without their extension: dic.csv loads as "dic".
        for (const auto& e : fs::directory_iterator(fs::path(src) / "content" / "data")) {
            GameFileDataInfo::getInstance()->loadTable(e.path().stem().string());
        }
        // Runs after the tables are loaded, the order putTable also keeps when it replaces "dic".
        loadDic();
        getPlayHeroSlotInfo()->heroId = "chhero_3";
        getPlayHeroSlotInfo()->slot = 0;
        // Comes last, so the records are reset with the tables loaded and slot 0 already active.
        resetRecords();
    }
    void TearDown() override {
        // Resets the records while the tables still exist; they are destroyed only afterwards, and
        // the folder goes last.
        resetRecords();
        GameFileDataInfo::destroyInstance();
        gameDic.clear();
        DataTest::TearDown();
    }
    static void resetRecords() {
        initGuild();
        initGameItemFile();
        initMaterialStash();
        initMineInfo(getMineInfoP());
        initGameProgress();
        *getGemP() = _ST_GEM();
        *getPinkBoxOpenInfoP() = PINK_BOX_OPEN_INFO();
        getGameAchievementInfoListP()->clear();
        // Medals are held by GamePlayCommonInfo, which is not recreated here, so these three are
        // taken away by name and any others stay as they are.
        for (const char* m : {"emblem_id_1", "emblem_id_9", "emblem_id_11"}) GamePlayCommonInfo::getInstance()->setMedalOwned(m, false);
    }
    static std::string readText(const std::string& p) {
        auto bytes = data_test::readBytes(p);
        return std::string(bytes.begin(), bytes.end());
    }
    // Writes through localDataFileSave, the same call the tests use for save files, so the text is
    // stored in the form the game's own readers expect.
    void put(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        ASSERT_TRUE(localDataFileSave(path(rel), text));
        // Without this, FileUtils could go on answering from entries cached before the file was
        // written or replaced.
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }
    // Replaces one table with the given text and reloads it.
    void putTable(const std::string& name, const std::string& text) {
        put("Res/data/" + name + ".csv", text);
        GameFileDataInfo::getInstance()->loadTable(name);
        // The dictionary is loaded by a separate step, so reloading the table alone would leave
        // gameDic with the old texts.
        if (name == "dic") loadDic();
    }
};

}  // namespace records_test
