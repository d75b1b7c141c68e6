// The sample pack played through by the game binary, as a player would: a new player's run
// from a fresh install (logo, unpacking, prologue, title against the local HTTPS event server,
// a new game whose first battle is won, its results, the next stage lost with the revive
// declined, the act stage map, act world, stage start, the main menu and its popups, options,
// back to the title), then a second launch on the same writable folder that resumes at the
// title. The event server serves the sample menu document (content/server/zvevent_menu.json),
// whose gifts the inbox collects. Both runs are headless, seeded, at the fixed frame time, fail on a content lookup the
// allow-list does not name, and write their screenshots and a contact sheet into
// <build>/playthrough/. Afterwards the saves are read back with the game's own decoder.
#include <gmock/gmock.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tests/playthrough/PlaythroughFixture.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/MainSave.h"
#include "data/progress/Progress.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "frontend/PrologueCutscene.h"
#include "frontend/ServerGifts.h"
#include "host/HostBridge.h"

namespace {

namespace fs = std::filesystem;
using playthrough::PlaythroughTest;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(PlaythroughTest, ANewPlayerThenASecondLaunchThatResumes) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    const int64_t started = int64_t(std::time(nullptr));
    const app_test::GameRun first = play("new_player");
    ASSERT_EQ(first.exitCode, 0) << tail(first);
    EXPECT_THAT(first.output, HasSubstr("simulated seconds per wall second"));
    reportSpeed("new_player", first);
    EXPECT_TRUE(fs::exists(root / "new_player" / "contact_sheet.png"));

    ASSERT_TRUE(serverUp) << "the event server came back for the second launch";
    const app_test::GameRun second = play("returning_player");
    ASSERT_EQ(second.exitCode, 0) << tail(second);
    EXPECT_TRUE(fs::exists(root / "returning_player" / "contact_sheet.png"));
    reportSpeed("returning_player", second);
    EXPECT_THAT(second.output, Not(HasSubstr("screen ResUnzipScene"))) << "unpacked once";

    // What the two runs booked, read with the game's own decoder.
    auto* files = eng::FileUtils::getInstance();
    files->setWritablePath((root / "writable").string() + "/");
    files->setDefaultResourceRootPath(std::string(GAME_TEST_BUILD_DIR) + "/");
    eng::UserDefault::getInstance()->setFilePath((root / "writable" / "UserDefault.xml").string());
    EXPECT_EQ(getIntegerForKey("wtVerCode", SAVE_KEY_VALUE), 1) << "the archive of version 1 unpacked";
    std::string leader;
    int slot = -1;
    ASSERT_TRUE(checkLocalSaveFile(leader, slot));
    EXPECT_EQ(slot, 1) << "the new game took the first leader slot";
    getPlayHeroSlotInfo()->heroId = leader;
    getPlayHeroSlotInfo()->slot = slot;
    EXPECT_EQ(getIntegerForKey(kPrologueCutscene, SAVE_SLOT_KEY_VALUE), 1) << "the prologue is marked seen";
    EXPECT_EQ(getIntegerForKey("cut_act0_intro", SAVE_SLOT_KEY_VALUE), 1) << "the act's introduction is marked seen";
    // The potion gift: stamped by its code, five potions in the leader's inventory.
    const CJsonPtr acted = loadActedEventStore();
    EXPECT_TRUE(isEventActed(acted.get(), "gift_potion_2026"));
    EXPECT_FALSE(isEventActed(acted.get(), "gift_gem_2026")) << "only the one gift was collected";
    GameFileDataInfo::getInstance()->allLoadFileData();
    loadAllActGameData();  // the stages the main save's progress is read into
    loadGuild();
    // The potions: five from the gift and three for clearing the first stage.
    EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp"), 5 + 3);
    // The won first stage: cleared with its best haul, three stars, the next stage open; the
    // next stage was lost and holds no score.
    const _ST_STAGE_OBJECT* won = getActStageObjectP("act_id_0", "stga0_0");
    const _ST_STAGE_OBJECT* lost = getActStageObjectP("act_id_0", "stga0_1");
    ASSERT_NE(won, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_GT(won->bestScore, 0);
    EXPECT_EQ(won->highestGold, won->bestScore);
    EXPECT_EQ(getStageStar(won), 3);
    EXPECT_TRUE(lost->open);
    EXPECT_EQ(lost->bestScore, 0);
    // The gold of the haul and the clear reward, the gems for the score; the leader's level-up
    // shown by the count-up.
    loadGemData();
    EXPECT_EQ(getGold(), won->bestScore + 100);
    EXPECT_EQ(getGem(), 5);
    ASSERT_NE(getBandHeroAt(0), nullptr);
    EXPECT_EQ(getBandHeroAt(0)->level, 3);
    EXPECT_GT(getBandHeroAt(0)->exp, 0.f);
    // Statistics: the leader's slot is counted.
    GameStatistic::getInstance()->loadStatisticInfo();
    const _STATISTIC_HERO_SLOT_INFO* slotStats = GameStatistic::getInstance()->getStaticHeroSlotInfo(leader);
    ASSERT_NE(slotStats, nullptr);
    EXPECT_GE(slotStats->firstTime, started);
    EXPECT_LE(slotStats->firstTime, int64_t(std::time(nullptr)));
    // One win of the first stage and none of the next; the monsters of the won battle died.
    auto played = [&](const std::string& stage) -> const _STATISTIC_STAGE_PLAY_INFO* {
        for (const auto& p : slotStats->play_info)
            if (p.stage_id == stage) return &p;
        return nullptr;
    };
    auto died = [&](const std::string& unit) {
        for (const auto& u : slotStats->unit_info)
            if (u.unit_id == unit) return u.dead_num;
        return -1;
    };
    ASSERT_NE(played("stga0_0"), nullptr);
    ASSERT_NE(played("stga0_1"), nullptr);
    EXPECT_EQ(played("stga0_0")->win_num, 1);
    EXPECT_EQ(played("stga0_0")->fail_num, 0);
    EXPECT_EQ(played("stga0_1")->win_num, 0);
    EXPECT_EQ(played("stga0_1")->fail_num, 1);  // the declined revive counted the loss
    EXPECT_EQ(died("chmon_goblin_chief"), 1);
    EXPECT_GE(died("chmon_slime"), 3);
    GameStatistic::destroyInstance();
    // The options: sound effects turned off in the main menu's options.
    OPTION_DATA options;
    loadOptionDataFromFile(&options);
    EXPECT_EQ(options.s_eff, 0);
    EXPECT_EQ(options.s_bgm, 1);
    // The host log of both runs: one analytics session for each launch.
    std::vector<std::string> calls;
    std::ifstream log(root / "writable" / "host_calls.log");
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    auto count = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
    EXPECT_EQ(count("analytics.init()"), 2);
    EXPECT_EQ(count("analytics.startSession()"), 2);
    // The won stage's points went to the stage board once; the lost stage submitted none.
    const auto submits = std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("activity.submitLeaderboardScore(", 0) == 0;
    });
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(count("activity.submitLeaderboardScore(" + g_stagePointsBoardId + ", " +
                    std::to_string(won->condition.grade) + ")"),
              1);
    EXPECT_GT(won->condition.grade, 0);
    eng::UserDefault::destroyInstance();
}

}  // namespace
