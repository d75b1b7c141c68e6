// The lost screen driven headless on the sample content: the panel without lucky cats, the
// taps on the illustration and their gold bonus, the retry popup and its two ways out.
#include "stage/StageFailScene.h"

#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "stage/StageResultScreens.h"
#include "stage/tests/StageScreenTestSupport.h"

namespace {

class StageFailSceneTest : public stage_test::StageScreenTest {
protected:
    // The result screen is shown for the current play, so each test begins with a running scene
    // and a started play of stga0_1, the stage the retry must return to.
    void SetUp() override {
        StageScreenTest::SetUp();
        driver_->runScene(eng::Scene::create());
        setStagePlay("stga0_1", PLAY_STAGE);
        startStagePlay();
    }
    // Goes through the same entry point as the game, then steps one frame so that the new scene is
    // the running one before it is fetched. The check inside is EXPECT because gtest's fatal
    // checks need a void function, so callers test the returned pointer themselves.
    StageFailScene* show(int catsFound) {
        StageResultRecord r;
        r.kind = StageResultRecord::STAGE_FAIL;
        r.gold = 300;
        r.gems = 4;
        r.luckyCatsFound = catsFound;
        r.luckyCatsPlaced = 3;
        EXPECT_TRUE(showStageResultScreen(r));
        driver_->step();
        return StageFailScene::fromScene(driver_->runningScene());
    }
};

TEST_F(StageFailSceneTest, ShowsOnlyTheCatsFoundAndOffersTheRetryAfterTwoSeconds) {
    StageFailScene* none = show(0);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(shown(none->base(), "panel_vc"));

    StageFailScene* fail = show(2);
    ASSERT_NE(fail, nullptr);
    EXPECT_TRUE(shown(fail->base(), "panel_vc"));
    // The record carries 300 gold and 4 gems, yet a loss shows zero for both; only the 2 cats
    // found appear.
    EXPECT_EQ(text(fail->base(), "bmfont_gold_number"), "0");
    EXPECT_EQ(text(fail->base(), "bmfont_gem_number"), "0");
    EXPECT_EQ(text(fail->base(), "bmfont_mana_number"), "2");
    // The two steps bracket the delay: nothing at 1.9 s, the popup by 2.1 s.
    driver_->advance(1.9f);
    EXPECT_EQ(fail->retryPopup(), nullptr);
    driver_->advance(0.2f);
    ASSERT_NE(fail->retryPopup(), nullptr);
    if (!screenshot("stage_fail.png")) GTEST_LOG_(INFO) << "no SDL video here: no screenshot";

    // Retry: the same stage at once, from a fresh play record.
    getStagePlayP()->gem = 5;
    ASSERT_TRUE(driver_->tapNode(find(fail->retryPopup(), "button_replay")));
    ASSERT_FALSE(ScreenRoutes::get().taken().empty());
    const auto& t = ScreenRoutes::get().taken().back();
    EXPECT_EQ(t.name, routes::kStageLoading);
    EXPECT_TRUE(t.args.flag);  // no fade
    EXPECT_EQ(getStagePlayP()->stageId, "stga0_1");
    // The 5 gems put into the old record are gone, which shows that the retry started a new one.
    EXPECT_EQ(getStagePlayP()->gem, 0);

    StageFailScene* again = show(1);
    ASSERT_NE(again, nullptr);
    driver_->advance(2.1f);
    ASSERT_TRUE(driver_->tapNode(find(again->retryPopup(), "button_lobby")));
    EXPECT_EQ(ScreenRoutes::get().taken().back().name, routes::kLobby);
    EXPECT_EQ(ScreenRoutes::get().taken().back().args.number, 1);
}

TEST_F(StageFailSceneTest, TapsTalkAndTheHundredthPaysOnceEachLoss) {
    // The second round shows that a new loss screen resets the global talkIndex and makes the
    // bonus available again.
    for (int loss = 0; loss < 2; ++loss) {
        SCOPED_TRACE(loss);
        StageFailScene* fail = show(1);
        ASSERT_NE(fail, nullptr);
        EXPECT_EQ(talkIndex, 0);
        EXPECT_EQ(text(fail->base(), "text"), "Ouch... (0)");
        const int goldBefore = getGold();
        // The number shown runs one behind the taps, as the first tap uses index 0. Tap 100 shows
        // 99, tap 101 reaches index 100 and pays 100 gold, and tap 102 shows 101 and pays nothing.
        for (int i = 0; i < 100; ++i) fail->pressRabbit();
        EXPECT_EQ(text(fail->base(), "text"), "99");
        EXPECT_EQ(getGold(), goldBefore);
        fail->pressRabbit();
        EXPECT_EQ(text(fail->base(), "text"), "Fine, take this!");
        EXPECT_EQ(getGold(), goldBefore + 100);
        fail->pressRabbit();
        EXPECT_EQ(text(fail->base(), "text"), "101");
        EXPECT_EQ(getGold(), goldBefore + 100);
    }
}

}  // namespace
