// The weekly dungeon results screen driven headless on the sample content: the booked
// record walked through clear rewards, event rewards, count-up, unlock messages and the lobby
// popup, and the back key at each step.
#include "stage/WeeklyDungeonWinScene.h"

#include "data/progress/StagePlay.h"
#include "stage/StageResultScreens.h"
#include "stage/tests/StageScreenTestSupport.h"

namespace {

// Shows the weekly results screen for a hand-made win record and walks it to its end, once by
// closing each popup and once with the back key. The step numbers do not rise in order: the walk
// goes 4 (clear rewards), 5 (event rewards), 3 (count-up), 6 (messages) and 8 (lobby popup). Setup
// has to start a weekly play first, because wonRecord() takes the current stage play and the first
// band hero. show() then brings up the screen, and the tests move it on by taps, keys and advanced
// time.
class WeeklyDungeonWinSceneTest : public stage_test::StageScreenTest {
protected:
    void SetUp() override {
        StageScreenTest::SetUp();
        driver_->runScene(eng::Scene::create());
        putServerDocument();
        const auto& dungeons = getGameProgressP()->weeklyDungeons;
        // Guards the begin() below; a fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_FALSE(dungeons.empty());
        setStagePlay(dungeons.begin()->first, PLAY_WEEKLY);
        startStagePlay();
    }
    // Builds a win that crosses a level. The record holds the leader before the play, level 1 with
    // 10 of 80 experience, while the live hero is set to the state after it, level 2 with 30 of
    // 120. That gap gives the count-up something to run through, and it is why the tests expect a
    // shown level of 2 at the end.
    StageResultRecord wonRecord() {
        StageResultRecord r;
        r.kind = StageResultRecord::WEEKLY_WIN;
        r.items = {{"it_potion_hp", 2}};
        r.leaderLevel = 1;
        r.leaderExp = 10.f;
        r.leaderMaxExp = 80.f;
        _MMSDI_REWARD_NFO exp, gold, first;
        exp.type = REWARD_EXP, exp.count = 40;
        gold.type = REWARD_GOLD, gold.count = 100;
        first.type = REWARD_GEM, first.count = 3, first.mark = 1;
        r.rewards = {exp, gold};
        r.eventRewards = {first};
        r.messages = {{"msg_medal_add", "emblem_id_1", 1}};
        r.play = getStagePlayP();
        _ST_J_HERO_INFO* leader = getBandHeroAt(0);
        leader->level = 2;
        leader->exp = 30.f;
        leader->maxExp = 120.f;
        return r;
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value, so callers
    // check the result for null. The step lets the new scene become the running one before it is
    // looked up.
    WeeklyDungeonWinScene* show(const StageResultRecord& r) {
        EXPECT_TRUE(showStageResultScreen(r));
        driver_->step();
        return WeeklyDungeonWinScene::fromScene(driver_->runningScene());
    }
    bool tapIn(eng::Node* root, const std::string& name) { return driver_->tapNode(find(root, name)); }
    void backKey() { driver_->key(eng::KeyCode::Back); }
};

TEST_F(WeeklyDungeonWinSceneTest, WalksTheRewardsTheCountUpAndTheMessagesToTheWeeklyScreen) {
    // Written before wonRecord(), which puts the stage play into the record.
    getStagePlayP()->feedback = "fb_check_upgrade,upgrade_tab";
    WeeklyDungeonWinScene* win = show(wonRecord());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->step(), 4);
    // The record has two clear rewards, experience and gold, and each gets its own popup to close.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(win->commonPopup(), nullptr) << i;
        ASSERT_TRUE(tapIn(win->commonPopup(), "btn_close"));
    }
    EXPECT_EQ(win->step(), 5);
    ASSERT_NE(win->commonPopup(), nullptr);
    EXPECT_EQ(text(win->commonPopup(), "text_contents"), "The first clear reward is yours.");
    ASSERT_TRUE(tapIn(win->commonPopup(), "button_ok"));

    EXPECT_EQ(win->step(), 3);
    EXPECT_TRUE(shown(win->base(), "panel_totalscore"));
    driver_->advance(3.f);
    EXPECT_EQ(win->step(), 6);
    EXPECT_EQ(win->shownLevel(), 2);
    // The message popup is not expected at once on entering step 6, so time is moved on before it
    // is looked up.
    driver_->advance(3.6f);
    ASSERT_NE(win->commonPopup(), nullptr);
    EXPECT_EQ(text(win->commonPopup(), "text_message"), "A new medal is won.");
    ASSERT_TRUE(tapIn(win->commonPopup(), "button_close"));

    // A feedback text shows nothing here: on to the lobby popup.
    EXPECT_EQ(win->step(), 8);
    ASSERT_NE(win->nextStagePopup(), nullptr);
    EXPECT_FALSE(shown(win->nextStagePopup(), "button_replay"));
    EXPECT_FALSE(shown(win->nextStagePopup(), "button_nextstage"));
    EXPECT_TRUE(shown(win->nextStagePopup(), "button_lobby"));
    ASSERT_TRUE(tapIn(win->nextStagePopup(), "button_lobby"));
    ASSERT_FALSE(ScreenRoutes::get().taken().empty());
    EXPECT_EQ(ScreenRoutes::get().taken().back().name, routes::kWeeklyDungeon);
    EXPECT_TRUE(ScreenRoutes::get().taken().back().args.flag);
}

TEST_F(WeeklyDungeonWinSceneTest, BackKeySkipsToTheEventRewardsThenTheLobbyPopup) {
    WeeklyDungeonWinScene* win = show(wonRecord());
    ASSERT_NE(win, nullptr);
    backKey();  // on the first clear reward: the event rewards from the first
    // One key press passes over both clear rewards, not just the one on display.
    EXPECT_EQ(win->step(), 5);
    EXPECT_EQ(win->stepIndex(), 0);
    ASSERT_NE(win->commonPopup(), nullptr);
    backKey();  // on the event reward: the lobby popup
    EXPECT_EQ(win->step(), 8);
    EXPECT_NE(win->nextStagePopup(), nullptr);
    backKey();
    EXPECT_TRUE(routeTaken(routes::kWeeklyDungeon));

    // During the count-up: the lobby popup, the count-up at its end, nothing reopens.
    ScreenRoutes::get().clearTaken();
    StageResultRecord r = wonRecord();
    // With both reward lists empty, steps 4 and 5 have nothing to show and the screen begins at
    // the count-up.
    r.rewards.clear();
    r.eventRewards.clear();
    WeeklyDungeonWinScene* counting = show(r);
    ASSERT_NE(counting, nullptr);
    EXPECT_EQ(counting->step(), 3);
    backKey();
    EXPECT_EQ(counting->step(), 8);
    EXPECT_EQ(counting->shownLevel(), 2);
    // Longer than the 3 and 3.6 seconds the full walk needs, so a count-up or message still
    // pending would show itself by now.
    driver_->advance(8.f);
    EXPECT_EQ(counting->step(), 8);
    EXPECT_EQ(counting->commonPopup(), nullptr);
    // The route list was cleared after the first half, so the weekly route taken there does not
    // count here.
    EXPECT_FALSE(routeTaken(routes::kWeeklyDungeon));
}

}  // namespace
