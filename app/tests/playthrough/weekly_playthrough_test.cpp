// The weekly dungeon played through the game binary: a new player's run (the menu document),
// then a second launch against the sample weekly document (content/server/zvevent_sample.json)
// that goes from the title through the act stage map and a stage start screen to the main
// menu, the weekly screen, the forest dungeon's start screen and its battle won, then the
// wave dungeon it opens won to its weekly results, the lobby popup back to the weekly screen,
// and the earned score reward collected. Afterwards the weekly total and the entry and
// reward flags are read back from the saves with the game's own decoder.
#include <gmock/gmock.h>

#include "app/tests/playthrough/PlaythroughFixture.h"
#include "data/progress/MainSave.h"
#include "data/progress/Progress.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/GameGoogleApiClient.h"

namespace {

namespace fs = std::filesystem;

class WeeklyPlaythroughTest : public playthrough::PlaythroughTest {
protected:
    std::string folder() const override { return "playthrough_weekly"; }
};

TEST_F(WeeklyPlaythroughTest, TheWeeklyDungeonFromTheMainMenu) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    const app_test::GameRun first = play("new_player");
    ASSERT_EQ(first.exitCode, 0) << tail(first);

    serveDocument("content/server/zvevent_sample.json");
    const app_test::GameRun weekly = play("weekly_player");
    ASSERT_EQ(weekly.exitCode, 0) << tail(weekly);
    reportSpeed("weekly_player", weekly);
    EXPECT_TRUE(fs::exists(root / "weekly_player" / "contact_sheet.png"));
    for (const char* shot : {"stage_start", "weekly", "weekly_start", "weekly_results", "weekly_again",
                             "score_reward_collected"})
        EXPECT_TRUE(fs::exists(root / "weekly_player" / (std::string(shot) + ".png"))) << shot;

    // The saves of the weekly win, read with the game's own decoder.
    auto* files = eng::FileUtils::getInstance();
    files->setWritablePath((root / "writable").string() + "/");
    files->setDefaultResourceRootPath(std::string(GAME_TEST_BUILD_DIR) + "/");
    eng::UserDefault::getInstance()->setFilePath((root / "writable" / "UserDefault.xml").string());
    std::string leader;
    int slot = -1;
    ASSERT_TRUE(checkLocalSaveFile(leader, slot));
    getPlayHeroSlotInfo()->heroId = leader;
    getPlayHeroSlotInfo()->slot = slot;
    GameFileDataInfo::getInstance()->allLoadFileData();
    loadWeeklyGameDataJson();  // the stored week and its clear record
    EXPECT_EQ(getGameProgressP()->weeklyCode, "wk_2024_07");
    ASSERT_NE(getOneEventWdData(3), nullptr);
    ASSERT_NE(getOneEventWdData(5), nullptr);
    EXPECT_TRUE(getOneEventWdData(3)->clear) << "the forest, won first";
    EXPECT_TRUE(getOneEventWdData(5)->clear) << "the wave dungeon";
    EXPECT_FALSE(getOneEventWdData(7)->clear);
    EXPECT_EQ(GameGoogleApiClient::getInstance()->weeklyScore, 60 + 150);
    // Both first-clear rewards earned; a score reward for each win that reached one: none at
    // 60 after the forest, the reward of 100 at 210 after the waves, collected.
    for (const auto& r : getGameProgressP()->firstClearRewards) EXPECT_TRUE(r.clear) << r.id;
    ASSERT_NE(getOneScoreRwdData(100), nullptr);
    ASSERT_NE(getOneScoreRwdData(200), nullptr);
    EXPECT_TRUE(getOneScoreRwdData(100)->clear && getOneScoreRwdData(100)->isGet);
    EXPECT_FALSE(getOneScoreRwdData(200)->clear);
    eng::UserDefault::destroyInstance();
}

}  // namespace
