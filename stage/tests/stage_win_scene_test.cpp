// The stage results screen driven headless on the sample content: a won booking walked from
// the random box to the next-stage popup, the back key at each step, and the choice taken.
#include "stage/StageWinScene.h"

#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "engine/ui/Widget.h"
#include "data/store/SaveFiles.h"
#include "stage/StageResultScreens.h"
#include "stage/overlay/EmptyLayer.h"
#include "stage/tests/StageScreenTestSupport.h"

namespace {

class StageWinSceneTest : public stage_test::StageScreenTest {
protected:
    void SetUp() override {
        StageScreenTest::SetUp();
        driver_->runScene(eng::Scene::create());
        setStagePlay("stga0_0", PLAY_STAGE);
        startStagePlay();
        GamePlayCommonInfo::getInstance()->kind = 1;
    }

    // A won stage: two stars, two levels gained, a clear reward, two unlock messages.
    StageResultRecord wonRecord() {
        StageResultRecord r;
        r.kind = StageResultRecord::STAGE_WIN;
        r.gold = 600;
        r.gems = 2;
        r.luckyCatsFound = 1;
        r.luckyCatsPlaced = 3;
        r.items = {{"it_potion_hp", 3}};
        r.stars = 2.f;
        r.leaderLevel = 1;
        r.leaderExp = 50.f;
        r.leaderMaxExp = 80.f;
        _MMSDI_REWARD_NFO gold;
        gold.type = REWARD_GOLD;
        gold.count = 100;
        r.rewards = {gold};
        r.messages = {{"msg_skill_add", "sk_sc_swd0", 1}, {"msg_medal_add", "emblem_missing", 1}};
        r.play = getStagePlayP();
        _ST_J_HERO_INFO* leader = getBandHeroAt(0);
        leader->level = 3;
        leader->exp = 20.f;
        leader->maxExp = 120.f;
        return r;
    }

    StageWinScene* show(const StageResultRecord& r) {
        EXPECT_TRUE(showStageResultScreen(r));
        driver_->step();
        return StageWinScene::fromScene(driver_->runningScene());
    }
    bool tapIn(eng::Node* root, const std::string& name) { return driver_->tapNode(find(root, name)); }
    void backKey() { driver_->key(eng::KeyCode::Back); }
};

TEST_F(StageWinSceneTest, WonBookingStepsThroughEveryStepToTheNextStage) {
    getStagePlayP()->feedback = "fb_check_upgrade,upgrade_tab";
    const int gemsBefore = getGem();
    StageWinScene* win = show(wonRecord());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->step(), 1);
    EXPECT_FALSE(shown(win->base(), "panel_info"));
    ASSERT_NE(win->randomBoxPopup(), nullptr);

    // Step 1: one grant for the box, then its popup.
    ASSERT_TRUE(tapIn(win->randomBoxPopup(), "button_randombox"));
    EXPECT_EQ(win->randomBoxPopup(), nullptr);
    ASSERT_NE(win->boxOpenPopup(), nullptr);
    EXPECT_EQ(win->boxRewardList().size(), 1u);
    EXPECT_EQ(text(win->boxOpenPopup(), "text_open"), "Bonus");
    win->pressRandomBoxButton();  // a second tap grants nothing
    EXPECT_EQ(win->boxRewardList().size(), 1u);
    ASSERT_TRUE(tapIn(win->boxOpenPopup(), "btn_close"));

    // Step 4: the clear reward.
    EXPECT_EQ(win->step(), 4);
    ASSERT_NE(win->commonPopup(), nullptr);
    EXPECT_EQ(text(win->commonPopup(), "text_open"), "Special Bonus");
    ASSERT_TRUE(tapIn(win->commonPopup(), "btn_close"));

    // Step 2: a star a second, the first one second after the step begins.
    EXPECT_EQ(win->step(), 2);
    driver_->advance(1.05f);
    EXPECT_FALSE(shown(win->base(), "star_0"));
    driver_->advance(1.f);
    EXPECT_TRUE(shown(win->base(), "star_0"));
    EXPECT_FALSE(shown(win->base(), "star_1"));
    driver_->advance(1.f);
    EXPECT_TRUE(shown(win->base(), "star_1"));
    driver_->advance(3.f);
    EXPECT_FALSE(shown(win->base(), "star_2"));

    // Step 3: loot and the count-up over two levels.
    EXPECT_EQ(win->step(), 3);
    EXPECT_TRUE(shown(win->base(), "panel_info"));
    EXPECT_EQ(text(win->base(), "bmfont_mana_number"), "1 / 3");
    EXPECT_EQ(text(win->base(), "bmfont_gem_number"), "2");
    EXPECT_TRUE(shown(win->base(), "panel_totalscore"));
    EXPECT_EQ(text(win->base(), "num"), "3");
    driver_->advance(3.f);
    EXPECT_EQ(win->step(), 6);
    EXPECT_EQ(win->shownLevel(), 3);
    EXPECT_FLOAT_EQ(win->shownExp(), 20.f);
    EXPECT_EQ(text(win->base(), "number_herolv"), "3");
    EXPECT_EQ(win->commonPopup(), nullptr);
    driver_->advance(3.6f);

    // Step 6: the skill message; the medal without a row is skipped.
    ASSERT_NE(win->commonPopup(), nullptr);
    EXPECT_TRUE(shown(win->commonPopup(), "text_title"));
    EXPECT_EQ(text(win->commonPopup(), "text_message"), "A new skill is unlocked.");
    ASSERT_TRUE(tapIn(win->commonPopup(), "button_ok"));

    // Step 7: the feedback overlay; the back key leads on to the next-stage popup.
    EXPECT_EQ(win->step(), 7);
    ASSERT_NE(win->feedbackOverlay(), nullptr);
    backKey();
    EXPECT_EQ(win->feedbackOverlay(), nullptr);
    EXPECT_EQ(win->step(), 8);
    ASSERT_NE(win->nextStagePopup(), nullptr);
    EXPECT_TRUE(shown(win->nextStagePopup(), "button_nextstage"));
    EXPECT_TRUE(shown(win->nextStagePopup(), "button_lobby"));
    EXPECT_FALSE(shown(win->nextStagePopup(), "leaderboard_google"));

    const bool shot = screenshot("stage_win.png");
    if (!shot) GTEST_LOG_(INFO) << "no SDL video here: no screenshot";

    // Next stage: a fresh play of the next sample stage through the loading route.
    getStagePlayP()->gem = 9;
    ASSERT_TRUE(tapIn(win->nextStagePopup(), "button_nextstage"));
    EXPECT_TRUE(routeTaken(routes::kStageLoading));
    EXPECT_EQ(getStagePlayP()->stageId, "stga0_1");
    EXPECT_EQ(getStagePlayP()->gem, 0);
    EXPECT_TRUE(getStagePlayP()->feedback.empty());
    EXPECT_EQ(win->chosenButton(), 1);
    EXPECT_GE(getGem(), gemsBefore);
}

// The back key removes the first open popup, or jumps to the next-stage popup; the jump
// cancels what was pending, so no earlier step comes back.
TEST_F(StageWinSceneTest, BackKeyJumpsToTheNextStagePopupAndNothingReopens) {
    struct Case {
        const char* name;
        int stepsToWalk;  // 0 random box open, 1 clear reward open, 2 stars pending, 3 count-up running
    };
    for (const Case c : {Case{"random box", 0}, Case{"clear reward", 1}, Case{"stars", 2}, Case{"count-up", 3}}) {
        SCOPED_TRACE(c.name);
        ScreenRoutes::get().clearTaken();
        StageWinScene* win = show(wonRecord());
        ASSERT_NE(win, nullptr);
        if (c.stepsToWalk >= 1) {
            win->pressRandomBoxButton();
            win->popupBoxRewardBackButton();
        }
        if (c.stepsToWalk >= 2) win->popupClearRewardCloseButton();
        if (c.stepsToWalk >= 3) driver_->advance(6.1f);
        EXPECT_EQ(win->step(), c.stepsToWalk == 0 ? 1 : c.stepsToWalk == 1 ? 4 : c.stepsToWalk);
        backKey();
        EXPECT_EQ(win->step(), 8);
        ASSERT_NE(win->nextStagePopup(), nullptr);
        EXPECT_EQ(win->randomBoxPopup(), nullptr);
        EXPECT_EQ(win->commonPopup(), nullptr);
        if (c.stepsToWalk == 3) {
            EXPECT_EQ(win->shownLevel(), 3);
        }
        driver_->advance(8.f);
        EXPECT_EQ(win->step(), 8);
        EXPECT_EQ(win->commonPopup(), nullptr);
        if (c.stepsToWalk < 3) {
            EXPECT_FALSE(shown(win->base(), "star_0"));
        }
        EXPECT_FALSE(routeTaken(routes::kLobby));
        backKey();
        EXPECT_TRUE(routeTaken(routes::kLobby));
    }
}

TEST_F(StageWinSceneTest, TapDuringTheStarsShowsThemAllAndNoNextStageGoesToTheMap) {
    StageResultRecord r = wonRecord();
    r.rewards.clear();
    r.stars = 3.f;
    StageWinScene* win = show(r);
    ASSERT_NE(win, nullptr);
    win->pressRandomBoxButton();
    win->popupBoxRewardBackButton();
    EXPECT_EQ(win->step(), 2);
    driver_->advance(1.05f);
    win->pressWinSceneShowType();
    for (const char* s : {"star_0", "star_1", "star_2"}) EXPECT_TRUE(shown(win->base(), s)) << s;
    driver_->advance(1.f);
    EXPECT_EQ(win->step(), 3);

    // A stage whose next stage id names no stage: no next-stage button.
    setStagePlay("stga1_1", PLAY_STAGE);
    StageWinScene* last = show(r);
    ASSERT_NE(last, nullptr);
    last->popupNextStage();
    EXPECT_FALSE(shown(last->nextStagePopup(), "button_nextstage"));
}

TEST_F(StageWinSceneTest, ReplayStartsAFreshPlayOfTheSameStage) {
    StageWinScene* win = show(wonRecord());
    ASSERT_NE(win, nullptr);
    win->popupNextStage();
    getStagePlayP()->gem = 7;
    getStagePlayP()->feedback = "fb_check_upgrade,upgrade_tab";
    ASSERT_TRUE(tapIn(win->nextStagePopup(), "button_replay"));
    EXPECT_TRUE(routeTaken(routes::kStageLoading));
    EXPECT_EQ(getStagePlayP()->stageId, "stga0_0");
    EXPECT_EQ(getStagePlayP()->gem, 0);
    EXPECT_TRUE(getStagePlayP()->feedback.empty());
}

// An act's last stage: the unseen ending plays first (and is marked seen), then the choice is
// carried out; a seen ending is skipped.
TEST_F(StageWinSceneTest, PastAnActsLastStageTheUnseenEndingPlaysFirst) {
    const char* ending = "cutscene_act0_ending.json";
    struct Case {
        const char* button;
        bool seen;
        const char* route;
    };
    for (const Case c : {Case{"button_nextstage", false, routes::kActWorld}, Case{"button_nextstage", true, routes::kActWorld},
                         Case{"button_replay", false, routes::kStageLoading}}) {
        SCOPED_TRACE(std::string(c.button) + (c.seen ? " seen" : " unseen"));
        ScreenRoutes::get().clearTaken();
        setCurrentAct("act_id_0");
        setIntegerForKey(ending, c.seen ? 1 : 0, 19);
        setStagePlay("stga0_2", PLAY_STAGE);
        StageWinScene* win = show(wonRecord());
        ASSERT_NE(win, nullptr);
        win->popupNextStage();
        // The next stage lies in the next act: it takes the lobby button's place.
        EXPECT_FALSE(shown(win->nextStagePopup(), "button_lobby"));
        ASSERT_TRUE(tapIn(win->nextStagePopup(), c.button));
        EXPECT_EQ(getIntegerForKey(ending, 19), 1);
        if (!c.seen) {
            EXPECT_FALSE(routeTaken(c.route));
            EXPECT_NE(win->getChildByTag(EmptyLayer::kTag), nullptr);
            driver_->advance(6.f);
        }
        EXPECT_TRUE(routeTaken(c.route));
        if (std::string(c.button) == "button_nextstage") {
            EXPECT_EQ(getStagePlayP()->stageId, "stga0_3");
            EXPECT_NE(getGameProgressP()->actId, "act_id_0");
        } else {
            EXPECT_EQ(getStagePlayP()->stageId, "stga0_2");
        }
    }
}

}  // namespace
