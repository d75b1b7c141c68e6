// The weekly dungeon start screen from the sample server document: the information panel,
// play types 2 and 3 with the logged play start, the way back, a dungeon that is missing.
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/Widget.h"
#include "stage/StageHooks.h"
#include "stage/WeeklyDungeonStartScene.h"
#include "stage/tests/StageScreenTestSupport.h"

using stage_test::StageScreenTest;

namespace {

// Opens the weekly start screen on the sample server document and checks its labels, its start
// button and the routes it takes. Setup installs a hook that turns each logged play start into one
// "id|name|kind" string. A test normally calls open(), which writes the chosen entry into the
// shared stage play before the scene is built from it. The tests then tap nodes through the driver
// and read the outcome back from the stage play, the logged strings and the taken routes. info()
// looks below screen_, so a scene has to be open before it is called.
class WeeklyStartTest : public StageScreenTest {
protected:
    void SetUp() override {
        StageScreenTest::SetUp();
        putServerDocument();
        stage_hooks::setPlayStartLog([this](const std::string& id, const std::string& name, int kind) {
            logged.push_back(id + "|" + name + "|" + std::to_string(kind));
        });
    }
    void TearDown() override {
        // The hook's lambda captures this fixture, so it is taken out while the fixture still
        // exists; left in place, a later play start would push into a destroyed vector.
        stage_hooks::setPlayStartLog(nullptr);
        StageScreenTest::TearDown();
    }
    // The entry for no must exist, because its id is read straight away. Each entry starts out as
    // PLAY_WEEKLY here, so a different play type seen later was set by the screen and not by the
    // fixture.
    WeeklyDungeonStartScene* open(int no) {
        getStagePlayP()->weeklyNo = no;
        setStagePlay(getOneEventWdData(no)->id, PLAY_WEEKLY);
        screen_ = run<WeeklyDungeonStartScene>(WeeklyDungeonStartScene::createScene());
        return screen_;
    }
    eng::Node* info(const std::string& path) { return eng::ui::findByPath(screen_->base(), "stage_info_panel/" + path); }
    std::vector<std::string> logged;
    WeeklyDungeonStartScene* screen_ = nullptr;
};

}  // namespace

TEST_F(WeeklyStartTest, WaveDungeonStartsWithPlayTypeThreeAndLogsThePlay) {
    // Created before open() so that lookups failing while the screen is built are recorded too.
    eng::MissingLookupRecorder missing;
    ASSERT_NE(open(5), nullptr);  // entry 5: "wd_wave_0", a first-clear target
    EXPECT_TRUE(missing.seen.empty()) << missing.seen.front().name << " in " << missing.seen.front().where;
    EXPECT_EQ(driver_->runningScene()->getChildByTag(1000000), screen_);
    EXPECT_EQ(text(screen_->base(), "text_title"), "Vasharn Dungeons");
    EXPECT_EQ(eng::ui::textOf(info("text_title")), "Weekly Waves");
    EXPECT_EQ(eng::ui::textOf(info("score_num")), "150");
    EXPECT_EQ(eng::ui::textOf(info("exp_icon/num")), "40");
    EXPECT_EQ(eng::ui::textOf(info("reward_icon/num")), "500");
    EXPECT_FALSE(info("reward_icon/text_name")->isVisible());
    EXPECT_TRUE(eng::ui::isShown(info("text_event")));
    EXPECT_EQ(eng::ui::textOf(info("text_event")), "First clear reward!");
    EXPECT_EQ(partySize(), 1);  // the dungeon takes one hero
    EXPECT_TRUE(screenshot("weekly_start.png"));

    driver_->tapNode(find(screen_->base(), "button_start"));
    // open() stored PLAY_WEEKLY, so this value shows that the screen itself switched the type for
    // a wave dungeon.
    EXPECT_EQ(getStagePlayP()->playType, PLAY_WEEKLY_WAVE);
    EXPECT_EQ(getStagePlayP()->targetTotal, 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "wd_wave_0|str_wd_wave_0|3");
    EXPECT_TRUE(routeTaken(routes::kStageLoading));

    // The hero menu goes with back target 2; the back key returns to the weekly map.
    driver_->tapNode(eng::ui::findByPath(find(screen_->base(), "leader_only_panel"), "button_customize"));
    EXPECT_EQ(ScreenRoutes::get().taken().back().name, routes::kHeroMenu);
    EXPECT_EQ(ScreenRoutes::get().taken().back().args.number, 2);
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(ScreenRoutes::get().taken().back().name, routes::kWeeklyDungeon);
}

TEST_F(WeeklyStartTest, OtherDungeonsStartWithPlayTypeTwoAndClearedEntriesHideTheReward) {
    // Set before open(), since the test expects the panel to show the flag as it was when the
    // screen opened.
    getOneEventWdData(3)->clear = true;
    ASSERT_NE(open(3), nullptr);  // "wd_forest_0"
    EXPECT_FALSE(info("reward_icon")->isVisible());
    EXPECT_FALSE(info("text_event")->isVisible());
    driver_->tapNode(find(screen_->base(), "button_start"));
    EXPECT_EQ(getStagePlayP()->playType, PLAY_WEEKLY);
    EXPECT_EQ(logged.size(), 1u);

    // An uncleared item reward shows the item's icon name key and count.
    getOneEventWdData(3)->clear = false;
    // Opening again replaces screen_, so the info() calls below read the panel built after the
    // flag was reset.
    ASSERT_NE(open(3), nullptr);
    EXPECT_EQ(eng::ui::textOf(info("reward_icon/text_name")), "str_it_potion_hp");
    EXPECT_EQ(eng::ui::textOf(info("reward_icon/num")), "2");
}

TEST_F(WeeklyStartTest, MissingDungeonDisablesTheStartAndBackStillWorks) {
    // open() cannot be used here because it needs an existing entry, so the unknown id and number
    // go straight into the stage play.
    getStagePlayP()->stageId = "wd_nowhere";
    getStagePlayP()->weeklyNo = 99;
    screen_ = run<WeeklyDungeonStartScene>(WeeklyDungeonStartScene::createScene());
    ASSERT_NE(screen_, nullptr);
    EXPECT_EQ(eng::ui::textOf(info("text_title")), "This stage cannot be found.");
    auto* start = dynamic_cast<eng::ui::Widget*>(find(screen_->base(), "button_start"));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    // The tap is sent although the button is disabled: neither a log entry nor a loading route may
    // come of it.
    driver_->tapNode(start);
    EXPECT_TRUE(logged.empty());
    EXPECT_FALSE(routeTaken(routes::kStageLoading));
    driver_->tapNode(find(screen_->base(), "button_back"));
    EXPECT_TRUE(routeTaken(routes::kWeeklyDungeon));
}
