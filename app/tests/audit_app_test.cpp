/*
 * Holds the start-up order, the side-shop events and the sound key table to fixed expectations.
 * The first two tests run a whole start-up and look at the state from inside a hook or after the
 * application is gone. The last one compares the table with kExpectedRows by position and looks
 * for each named file below the folder in GAME_TEST_SRC. A sound that is added, moved or renamed
 * therefore has to change in the game's table, in the rows here and in the sample pack together.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "app/tests/AppTestSupport.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/util/NodeUtils.h"

using app_test::AppTest;

namespace {

// ---- start-up order

// The language is chosen before the design resolution is set: when the device is asked,
// the view still has its frame's own policy and no half-height offset is stored yet.
TEST_F(AppTest, AuditLanguageIsChosenBeforeTheDesignResolution) {
    setNodeMoveToHalfDiffHeight(0.f);
    eng::View& view = eng::Director::getInstance()->getView();
    view.setFrameSize(1024, 768);
    // ShowAll is the policy that this frame does not end up with, so finding it in the hook shows
    // that the resolution step is still to come.
    view.setDesignResolutionSize(1280, 720, eng::ResolutionPolicy::ShowAll);
    bool asked = false;
    float offsetWhenAsked = -1.f;
    eng::ResolutionPolicy policyWhenAsked = eng::ResolutionPolicy::FixedWidth;
    // Runs in the middle of applicationDidFinishLaunching(), so it only takes notes; the checks
    // follow once start-up has returned.
    appHooks().deviceLanguage = [&] {
        asked = true;
        offsetWhenAsked = getNodeMoveToHalfDiffHeight();
        policyWhenAsked = eng::Director::getInstance()->getView().getResolutionPolicy();
        return int(kLangKorean);
    };
    {
        AppDelegate app;
        EXPECT_TRUE(app.applicationDidFinishLaunching());
        ASSERT_TRUE(asked);
        EXPECT_FLOAT_EQ(offsetWhenAsked, 0.f);
        EXPECT_EQ(policyWhenAsked, eng::ResolutionPolicy::ShowAll);
        EXPECT_NEAR(getNodeMoveToHalfDiffHeight(), 120.f, 1e-3);
        EXPECT_EQ(view.getResolutionPolicy(), eng::ResolutionPolicy::FixedWidth);
    }
    // The offset of 120 and the Korean language would otherwise carry over into later tests.
    setNodeMoveToHalfDiffHeight(0.f);
    setLanguageType(kLangEnglish);
}

// ---- analytics

// The side-shop event by index names the offers of the common play info; an index outside
// them logs nothing, and nothing is read once the application is gone.
TEST_F(AppTest, AuditSideShopEventByIndexReadsTheCommonPlayInfoOffers) {
    {
        AppDelegate app;
        app.applicationDidFinishLaunching();
        // Refers into the singleton, which goes down with the application, so it must not be used
        // after this block.
        auto& offers = GamePlayCommonInfo::getInstance()->sideShopOffers;
        offers.clear();
        _SIDE_SHOP_ITEM_INFO a;
        a.name = "pkg_spring";
        a.priceType = "gold";
        a.members = {{"it_a", true}, {"it_b", false}};
        _SIDE_SHOP_ITEM_INFO b;
        b.name = "pkg_gem";
        b.priceType = "gem";
        b.members = {{"it_c", true}};
        offers = {a, b};
        // Start-up has already used the service, so its record is emptied to leave only the events
        // sent below.
        host::AnalyticsService::instance().reset();
        // Four calls give two events, in the order of the calls: offer 1, then offer 0. Indices 2
        // and -1 lie just outside the list on either side.
        for (int index : {1, 0, 2, -1}) googleAnalyticsSideShopItemBuyLogEvent(index);
        EXPECT_THAT(host::AnalyticsService::instance().events(),
                    ::testing::ElementsAre(host::AnalyticsEvent{"Side Shop", "Buy_gem", "pkg_gem,it_c", 1},
                                           host::AnalyticsEvent{"Side Shop", "Buy_gold", "pkg_spring,it_a,it_b", 1}));
    }
    // Removes the two events from above, so that the list can be empty only if the next call logs
    // nothing.
    host::AnalyticsService::instance().reset();
    googleAnalyticsSideShopItemBuyLogEvent(0);
    EXPECT_TRUE(host::AnalyticsService::instance().events().empty());
}

// ---- the sound key table, row by row

struct SoundRow {
    const char* key;
    const char* file;  // "" for "-1"
    // 0 in the rows with an sdbgm_ key, 1 in those with an sdfx_ key.
    int kind;
};
// The order counts, since rows are compared by index. Keys may share a file, as sdbgm_stgboss and
// sdbgm_dgn3 do, so a file does not identify a row. A key without a sound keeps its row with an
// empty file.
const SoundRow kExpectedRows[] = {
    {"sdbgm_title", "h_main_title.mp3", 0},    {"sdbgm_credits", "h_talking.mp3", 0},
    {"sdbgm_lobby0", "h_battle_lobby.mp3", 0}, {"sdbgm_lobby1", "h_battle2.mp3", 0},
    {"sdbgm_lobby2", "h_crimsonmarch.mp3", 0}, {"sdbgm_stg0", "h_battle.mp3", 0},
    {"sdbgm_stg1", "h_crimsonmarch.mp3", 0},   {"sdbgm_stg2", "h_battle2.mp3", 0},
    {"sdbgm_stgboss", "h_boss.mp3", 0},        {"sdbgm_dgn0", "h_battle.mp3", 0},
    {"sdbgm_dgn1", "h_myth.mp3", 0},           {"sdbgm_dgn2", "h_battle_lobby.mp3", 0},
    {"sdbgm_dgn3", "h_boss.mp3", 0},           {"sdbgm_cut0", "h_Main_Theme.mp3", 0},
    {"sdbgm_cut1", "h_dawn.mp3", 0},           {"sdbgm_cut2", "h_myth.mp3", 0},
    {"sdbgm_revive", "", 0},                   {"sdbgm_start", "bgm_start.mp3", 0},
    {"sdbgm_clear", "bgm_clear.mp3", 0},       {"sdbgm_fail", "bgm_fail.mp3", 0},
    {"sdbgm_death", "h_death.mp3", 0},         {"sdfx_batk0", "fx_gsword1.mp3", 1},
    {"sdfx_batk1", "fx_knuckle1.mp3", 1},      {"sdfx_batk2", "fx_staff.mp3", 1},
    {"sdfx_hit_n", "fx_hit.mp3", 1},           {"sdfx_hit_wt", "fx_water.mp3", 1},
    {"sdfx_hit_fr", "fx_fire.mp3", 1},         {"sdfx_hit_et", "fx_earth.mp3", 1},
    {"sdfx_hit_wd", "fx_wind.mp3", 1},         {"sdfx_shoot", "", 1},
    {"sdfx_buff", "fx_buff.mp3", 1},           {"sdfx_debuff", "", 1},
    {"sdfx_lvup", "fx_lvup.mp3", 1},           {"sdfx_mondead", "fx_mondead.mp3", 1},
    {"sdfx_spawn", "", 1},                     {"sdfx_portal", "", 1},
    {"sdfx_gatekill", "", 1},                  {"sdfx_boxkill", "", 1},
    {"sdfx_heroskill", "fx_heroskill.mp3", 1}, {"sdfx_boxopen", "fx_boxopen.mp3", 1},
    {"sdfx_menu", "fx_menu.mp3", 1},           {"sdfx_recovery", "fx_recovery.mp3", 1},
};

TEST_F(AppTest, AuditSoundTableRowsInOrderAndEveryFileIsInTheSamplePack) {
    const auto& table = GameSound::getInstance()->keyTable();
    // The loop below indexes both tables by the size of the first, so a longer table would read
    // past the end of kExpectedRows.
    ASSERT_EQ(table.size(), std::size(kExpectedRows));
    const char* src = std::getenv("GAME_TEST_SRC");
    // Has to stop the test, because a path cannot be built from a null pointer.
    ASSERT_NE(src, nullptr) << "run through ctest, which sets GAME_TEST_SRC";
    const std::filesystem::path soundDir = std::filesystem::path(src) / "content/sound";
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kExpectedRows[i].key);
        EXPECT_EQ(table[i].key, kExpectedRows[i].key);
        EXPECT_EQ(table[i].file, kExpectedRows[i].file);
        EXPECT_EQ(table[i].kind, kExpectedRows[i].kind);
        // Rows without a file are skipped: joining an empty name gives the sound folder itself,
        // which is not a regular file.
        if (!table[i].file.empty()) {
            // Exact case: the file system here tells "h_Main_Theme.mp3" from "h_main_theme.mp3".
            EXPECT_TRUE(std::filesystem::is_regular_file(soundDir / table[i].file)) << table[i].file;
        }
    }
}

}  // namespace
