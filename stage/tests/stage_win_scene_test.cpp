// The stage results screen driven headless on the sample content: a won booking walked from
// the random box to the next-stage popup, the back key at each step, and the choice taken.
#include "stage/StageWinScene.h"

#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/Widget.h"
#include "host/GameGoogleApiClient.h"
#include "data/store/SaveFiles.h"
#include "stage/StageResultScreens.h"
#include "stage/StageWinActions.h"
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
    GameGoogleApiClient::getInstance()->mainBoardScore = 30;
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
    // The score panel is the stage-points total; the haul is the gold.
    EXPECT_EQ(text(win->base(), "score_number"), "30");
    EXPECT_EQ(text(win->base(), "bmfont_gold_number"), "600");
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
    GameGoogleApiClient::getInstance()->mainBoardScore = 0;
}

// The back key removes the first open popup, or jumps to the next-stage popup; the jump
// cancels what was pending, so no earlier step comes back.
TEST_F(StageWinSceneTest, BackKeyJumpsToTheNextStagePopupAndNothingReopens) {
    struct Case {
        const char* name;
        // 0 random box open, 1 box-open popup open, 2 clear reward open, 3 stars pending,
        // 4 count-up running, 5 unlock message open
        int stepsToWalk;
        int step;
    };
    for (const Case c : {Case{"random box", 0, 1}, Case{"box-open popup", 1, 1}, Case{"clear reward", 2, 4},
                         Case{"stars", 3, 2}, Case{"count-up", 4, 3}, Case{"unlock message", 5, 6}}) {
        SCOPED_TRACE(c.name);
        ScreenRoutes::get().clearTaken();
        const int gems = getGem(), gold = getGold();
        StageWinScene* win = show(wonRecord());
        ASSERT_NE(win, nullptr);
        if (c.stepsToWalk >= 1) win->pressRandomBoxButton();
        if (c.stepsToWalk >= 2) win->popupBoxRewardBackButton();
        if (c.stepsToWalk >= 3) win->popupClearRewardCloseButton();
        if (c.stepsToWalk >= 4) driver_->advance(6.1f);
        if (c.stepsToWalk >= 5) driver_->advance(5.f);
        EXPECT_EQ(win->step(), c.step);
        if (c.stepsToWalk == 1) {
            ASSERT_NE(win->boxOpenPopup(), nullptr);
        }
        if (c.stepsToWalk == 5) {
            ASSERT_NE(win->commonPopup(), nullptr);
        }
        backKey();
        EXPECT_EQ(win->step(), 8);
        ASSERT_NE(win->nextStagePopup(), nullptr);
        EXPECT_EQ(win->randomBoxPopup(), nullptr);
        EXPECT_EQ(win->boxOpenPopup(), nullptr);
        EXPECT_EQ(win->commonPopup(), nullptr);
        if (c.stepsToWalk == 0) {
            // A random box closed by the back key grants nothing.
            EXPECT_TRUE(win->boxRewardList().empty());
            EXPECT_EQ(getGem(), gems);
            EXPECT_EQ(getGold(), gold);
        }
        if (c.stepsToWalk == 4) {
            EXPECT_EQ(win->shownLevel(), 3);
        }
        driver_->advance(8.f);
        EXPECT_EQ(win->step(), 8);
        EXPECT_EQ(win->commonPopup(), nullptr);
        if (c.stepsToWalk < 4) {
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

// The lobby button past the game's last stage ("stga5_4") plays the current act's unseen
// ending, then goes to the act stage map; a seen ending, or a stage whose next stage is in
// the same act, goes there at once.
TEST_F(StageWinSceneTest, LobbyAfterTheLastStagePlaysTheUnseenEndingFirst) {
    const char* ending = "cutscene_act0_ending.json";
    setCurrentAct("act_id_0");
    _ST_STAGE_OBJECT last = *getStageObjectP("stga0_0");
    last.id = "stga5_4";
    last.nextStage = "";
    getGameProgressP()->currentAct->stages["stga5_4"] = last;
    struct Case {
        const char* stage;
        bool seen;
        bool plays;
    };
    for (const Case c : {Case{"stga5_4", false, true}, Case{"stga5_4", true, false}, Case{"stga0_0", false, false}}) {
        SCOPED_TRACE(std::string(c.stage) + (c.seen ? " seen" : " unseen"));
        ScreenRoutes::get().clearTaken();
        setIntegerForKey(ending, c.seen ? 1 : 0, 19);
        setStagePlay(c.stage, PLAY_STAGE);
        StageWinScene* win = show(wonRecord());
        ASSERT_NE(win, nullptr);
        win->popupNextStage();
        ASSERT_TRUE(tapIn(win->nextStagePopup(), "button_lobby"));
        EXPECT_EQ(win->chosenButton(), 2);
        EXPECT_EQ(routeTaken(routes::kLobby), !c.plays);
        EXPECT_EQ(win->getChildByTag(EmptyLayer::kTag) != nullptr, c.plays);
        EXPECT_EQ(getIntegerForKey(ending, 19), c.seen || c.plays ? 1 : 0);
        if (c.plays) {
            driver_->advance(6.f);
            EXPECT_TRUE(routeTaken(routes::kLobby));
        }
    }
}

// The ending check: due once while unseen; its "cutscene_data" row is keyed by the name
// without ".json", a name without it is looked up as it stands; none for "-1" or empty.
TEST_F(StageWinSceneTest, EndingCheckMarksTheEndingSeenAndFindsItsRow) {
    struct Case {
        const char* ending;
        bool due;
        const char* missingRow;  // reported, or null
    };
    for (const Case c : {Case{"cutscene_act6_ending.json", true, nullptr}, Case{"cutscene_act6_ending", true, nullptr},
                         Case{"cut_unknown_ending", true, "cut_unknown_ending"}, Case{"-1", false, nullptr},
                         Case{"", false, nullptr}}) {
        SCOPED_TRACE(c.ending);
        eng::MissingLookupRecorder missing;
        _ST_ACT_DATA act;
        act.ending = c.ending;
        if (c.due) setIntegerForKey(c.ending, 0, 19);
        EXPECT_EQ(winScnCheckActEndingCutscenePlay(act), c.due);
        if (c.due) {
            EXPECT_EQ(getIntegerForKey(c.ending, 19), 1);
            EXPECT_FALSE(winScnCheckActEndingCutscenePlay(act));  // seen now
        }
        if (c.missingRow) {
            EXPECT_TRUE(missing.has(eng::LookupKind::TableRow, c.missingRow, "cutscene_data"));
        } else {
            EXPECT_TRUE(missing.seen.empty());
        }
    }
}

}  // namespace
