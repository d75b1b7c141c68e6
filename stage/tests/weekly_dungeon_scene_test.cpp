// The weekly dungeon screen from the sample server document with a set clock: the grid and
// its unlock rule, the countdown, collecting a reward through the box popup (saved at once),
// choosing a dungeon, and a missing or damaged document.
#include "data/util/GameSeams.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Widget.h"
#include "stage/StageHooks.h"
#include "stage/StageRoutes.h"
#include "stage/WeeklyDungeonScene.h"
#include "stage/tests/StageScreenTestSupport.h"

using stage_test::StageScreenTest;

namespace {

constexpr long long kEndOf7January2024 = 1704639599;  // 2024-01-07 14:59:59 UTC

class WeeklyDungeonTest : public StageScreenTest {
protected:
    void SetUp() override {
        StageScreenTest::SetUp();
        putServerDocument();
        getGameProgressP()->weeklyNum = 20240107;
        game_seams::setNow(kEndOf7January2024 - 3 * 86400);
        stage_hooks::setBoxRewardPopupMaker(
            [this](const std::vector<_MMSDI_REWARD_NFO>& rewards, const std::string& title, std::function<void()> close) {
                popups.push_back(title);
                shownRewards = rewards;
                closePopup = std::move(close);
                return eng::Node::create();
            });
    }
    void TearDown() override {
        stage_hooks::setBoxRewardPopupMaker(nullptr);
        StageScreenTest::TearDown();
    }
    WeeklyDungeonScene* open() {
        screen_ = run<WeeklyDungeonScene>(WeeklyDungeonScene::createScene());
        return screen_;
    }
    eng::ui::Widget* iconButton(int no) {
        eng::Node* icon = screen_->dungeonIcon(no);
        return icon ? eng::ui::findByPath<eng::ui::Widget>(icon, "base/btn") : nullptr;
    }
    eng::Node* scorePanel() { return eng::ui::findByPath(screen_->base(), "reward_panel/score_panel"); }
    static _EVT_WD_DATA entry(int no) {
        _EVT_WD_DATA e;
        e.no = no;
        e.id = "wd_forest_0";
        return e;
    }

    std::vector<std::string> popups;
    std::vector<_MMSDI_REWARD_NFO> shownRewards;
    std::function<void()> closePopup;
    WeeklyDungeonScene* screen_ = nullptr;
};

}  // namespace

TEST_F(WeeklyDungeonTest, SampleWeekShowsTheGridRewardsAndCountdown) {
    eng::MissingLookupRecorder missing;
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(missing.seen.empty()) << missing.seen.front().name << " in " << missing.seen.front().where;
    eng::Node* base = screen_->base();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(getGameProgressP()->weeklyListCount, 3);  // two lists: the grid of three
    EXPECT_TRUE(shown(base, "wd_3"));
    EXPECT_FALSE(shown(base, "wd_4"));
    EXPECT_TRUE(shown(base, "text_title"));
    EXPECT_FALSE(shown(base, "text_title_ko"));
    // Lists [3, 5] and [7]: 3 opens first and carries the first-clear mark.
    ASSERT_NE(iconButton(3), nullptr);
    EXPECT_TRUE(iconButton(3)->isEnabled());
    EXPECT_FALSE(iconButton(5)->isEnabled());
    EXPECT_FALSE(iconButton(7)->isEnabled());
    EXPECT_EQ(eng::ui::textOf(eng::ui::findByPath(screen_->dungeonIcon(5), "base/point")), "150");
    EXPECT_TRUE(eng::ui::findByPath(screen_->dungeonIcon(3), "base/mark")->isVisible());
    EXPECT_FALSE(eng::ui::findByPath(screen_->dungeonIcon(5), "base/mark")->isVisible());
    EXPECT_NE(eng::ui::seekByName(screen_->dungeonIcon(3)->getParent(), "actcursor"), nullptr);
    // Rewards: the first-clear gem reward of dungeon 3, the score reward of 100.
    EXPECT_EQ(text(eng::ui::findByPath(base, "reward_panel/flash_panel"), "name"), "Gem");
    EXPECT_EQ(text(eng::ui::findByPath(base, "reward_panel/flash_panel"), "text_score"), "Weekly Forest(60)");
    EXPECT_EQ(text(scorePanel(), "text_score"), "Required score 100");
    EXPECT_EQ(text(scorePanel(), "num"), "1000");
    EXPECT_FALSE(shown(scorePanel(), "btn_close"));
    EXPECT_EQ(text(base, "text_score"), "Total Score 0");
    EXPECT_EQ(text(base, "text_time"), "3d 0h 1m");  // below a minute counts as one
    EXPECT_TRUE(screenshot("weekly_dungeon.png"));

    // A dungeon opens its start screen.
    ASSERT_TRUE(driver_->tapNode(iconButton(3)));
    ASSERT_TRUE(routeTaken(routes::kWeeklyDungeonStart));
    EXPECT_EQ(getStagePlayP()->weeklyNo, 3);
    EXPECT_EQ(getStagePlayP()->stageId, "wd_forest_0");
    EXPECT_EQ(getStagePlayP()->playType, PLAY_WEEKLY);
    // The back key goes to the main menu.
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(ScreenRoutes::get().taken().back().name, routes::kMainMenu);
}

TEST_F(WeeklyDungeonTest, ListCountIsClampedAndTheUnlockRuleFollowsTheClears) {
    getGameProgressP()->weeklyListCount = 7;
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(shown(screen_->base(), "wd_5"));
    EXPECT_EQ(getGameProgressP()->weeklyListCount, 5);
    getGameProgressP()->weeklyListCount = 1;
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(shown(screen_->base(), "wd_3"));
    EXPECT_EQ(getGameProgressP()->weeklyListCount, 3);

    // Lists [1, 2, 3] and [4, 5]: 5 needs 4 and 2, 4 needs 1.
    auto& lists = getGameProgressP()->weeklyLists;
    lists = {{entry(1), entry(2), entry(3)}, {entry(4), entry(5)}};
    struct Case {
        std::vector<int> cleared;
        bool four, five;
    };
    for (const Case& c : {Case{{}, false, false}, Case{{1}, true, false}, Case{{1, 4}, true, false},
                          Case{{1, 2}, true, false}, Case{{1, 2, 4}, true, true}}) {
        for (auto& list : lists)
            for (auto& e : list) e.clear = std::find(c.cleared.begin(), c.cleared.end(), e.no) != c.cleared.end();
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(iconButton(4)->isEnabled(), c.four) << c.cleared.size();
        EXPECT_EQ(iconButton(5)->isEnabled(), c.five) << c.cleared.size();
        EXPECT_TRUE(iconButton(1)->isEnabled());
    }
    // A cleared open dungeon has no cursor; an entry naming no cell is skipped.
    lists[1].push_back(entry(99));
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(eng::ui::seekByName(screen_->dungeonIcon(1)->getParent(), "actcursor"), nullptr);
    EXPECT_NE(eng::ui::seekByName(screen_->dungeonIcon(5)->getParent(), "actcursor"), nullptr);
    EXPECT_EQ(screen_->dungeonIcon(99), nullptr);
}

TEST_F(WeeklyDungeonTest, CountdownEndsAtTheWeeksLastAfternoon) {
    getGameProgressP()->weeklyNum = 20240107;
    game_seams::setNow(kEndOf7January2024 - 30);
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(shown(screen_->base(), "time_panel"));
    EXPECT_EQ(text(screen_->base(), "text_time"), "0d 0h 1m");
    driver_->advance(31.f);
    EXPECT_FALSE(shown(screen_->base(), "time_panel"));
    EXPECT_DOUBLE_EQ(screen_->secondsLeft(), 0.0);

    // Past the end, or a number that is no calendar date: no countdown.
    for (int date : {20240107, 20240231, 20241301, 7}) {
        getGameProgressP()->weeklyNum = date;
        game_seams::setNow(kEndOf7January2024 + 5);
        ASSERT_NE(open(), nullptr);
        EXPECT_FALSE(shown(screen_->base(), "time_panel")) << date;
    }
}

TEST_F(WeeklyDungeonTest, CollectingAScoreRewardIsSavedAndShownAsCollected) {
    // Both score rewards earned on weekly wins; the panel offers the first not yet collected.
    getOneScoreRwdData(100)->clear = true;
    getOneScoreRwdData(200)->clear = true;
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(shown(scorePanel(), "btn_close"));
    EXPECT_EQ(text(scorePanel(), "btn_close"), "Collect");
    ASSERT_TRUE(driver_->tapNode(find(scorePanel(), "btn_close")));
    ASSERT_EQ(popups, std::vector<std::string>{"wdn_score_rwd"});
    ASSERT_EQ(shownRewards.size(), 1u);
    EXPECT_EQ(shownRewards[0].type, 4);
    EXPECT_EQ(shownRewards[0].count, 1000);
    EXPECT_EQ(screen_->rewardPopupType(), 2);
    EXPECT_TRUE(getOneScoreRwdData(100)->isGet);
    ASSERT_NE(screen_->rewardPopup(), nullptr);
    closePopup();
    EXPECT_EQ(screen_->rewardPopup(), nullptr);
    EXPECT_EQ(screen_->rewardPopupType(), 0);
    // The next reward (200) is offered; collecting it leaves the last entry shown collected.
    EXPECT_EQ(text(scorePanel(), "text_score"), "Required score 200");
    ASSERT_TRUE(driver_->tapNode(find(scorePanel(), "btn_close")));
    driver_->key(eng::KeyCode::Back);  // the back key closes the popup too
    EXPECT_EQ(screen_->rewardPopup(), nullptr);
    EXPECT_TRUE(shown(scorePanel(), "collected_panel"));
    EXPECT_EQ(text(scorePanel(), "collected"), "Collected");

    // Rebuilt, and after reloading the saves written at once, the reward stays collected.
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(shown(scorePanel(), "collected_panel"));
    putServerDocument();  // reloads the week and its clear record (save kind 21)
    ASSERT_TRUE(getOneScoreRwdData(200)->isGet);
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(shown(scorePanel(), "collected_panel"));
    EXPECT_FALSE(shown(scorePanel(), "btn_close"));

    // A first-clear list all cleared and collected shows its last entry (dungeon 5) collected.
    for (auto& r : getGameProgressP()->firstClearRewards) r.clear = r.isGet = true;
    ASSERT_NE(open(), nullptr);
    eng::Node* flash = eng::ui::findByPath(screen_->base(), "reward_panel/flash_panel");
    EXPECT_EQ(text(flash, "text_score"), "Weekly Waves(150)");
    EXPECT_TRUE(shown(flash, "collected_panel"));
    EXPECT_FALSE(eng::ui::findByPath(screen_->dungeonIcon(3), "base/mark")->isVisible());
}

TEST_F(WeeklyDungeonTest, MissingOrDamagedDocumentGivesAnEmptyScreen) {
    for (const std::string& doc : {std::string("{\"events\": [{\"type\": \"DUNGEON\", \"num\": \"x\""), std::string("")}) {
        putServerDocument(doc.empty() ? std::string("-") : doc);
        ASSERT_NE(open(), nullptr);
        eng::Node* grid = eng::ui::findByPath(screen_->base(), "wd_3");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(eng::ui::seekByTag(grid, 1000), nullptr);
        EXPECT_FALSE(shown(screen_->base(), "flash_panel"));
        EXPECT_FALSE(shown(screen_->base(), "score_panel"));
        EXPECT_FALSE(shown(screen_->base(), "time_panel"));
    }
    // An unknown reward type leaves the cell as the layout has it.
    putServerDocument();
    getGameProgressP()->firstClearRewards[0].rwdt = "rwt_unknown";
    ASSERT_NE(open(), nullptr);
    eng::Node* flash = eng::ui::findByPath(screen_->base(), "reward_panel/flash_panel");
    EXPECT_EQ(text(flash, "name"), "-");
    auto* icon = eng::ui::seekByName<eng::ui::ImageView>(flash, "icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImageFile(), "Res/icon/itemicon/item_none.png");

    // An illustration that is not a plain file name is not loaded.
    putServerDocument();
    getGameProgressP()->weeklyValue = "../../etc/passwd";
    ASSERT_NE(open(), nullptr);
    auto* illust = eng::ui::findByPath<eng::ui::ImageView>(screen_->base(), "info_panel/illust");
    ASSERT_NE(illust, nullptr);
    EXPECT_EQ(illust->getImageFile(), "Res/illust/illust_none.png");

    registerStageRoutes();
    TransitSceneActions actions;
    fillStageTransitActions(actions);
    EXPECT_TRUE(actions.gotoWeeklyDungeonScene2 != nullptr);
    EXPECT_TRUE(ScreenRoutes::get().has(routes::kWeeklyDungeon));
}
