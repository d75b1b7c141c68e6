// The leader's fall and the end of play over a recording battle scene: the grey fade and the
// offer 5.5 s later; one revive card per free revive (declining keeps it); gems short of the
// price, the real-money top-up granted only on the store's confirmation; every fourth gem
// revive earning a card; the rewarded video's "button_ok" only after a watched video; the
// end animation and a hand-over that books once; the first last-stand message.
#include <gtest/gtest.h>

#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "engine/base/SafeFormat.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Text.h"
#include "stage/overlay/EffColorLayer.h"
#include "stage/play/PlayBackKey.h"
#include "stage/tests/PlayEndTestSupport.h"

namespace {

using play_end_test::PlayEndTest;
constexpr const char* kCard = StagePlayEndFlow::kReviveCard;

int cards() { return getItemTotalCountWithID(0, kCard); }

// Play state 1 is ordinary play and 2 is the leader down; the tests below read a revive as the
// change from 2 back to 1.
TEST_F(PlayEndTest, LeaderDownFadesGreyAndOffersTheReviveAfterFiveAndAHalfSeconds) {
    getGemP()->gem = 50;
    flow->startFailScreenEffect();
    EXPECT_EQ(play->state, 2);
    EXPECT_EQ(play->count("colour-reset"), 1);
    EffColorLayer* grey = nullptr;
    // The grey layer sits two levels below the battle scene, inside one of its children, so a
    // search of the direct children alone would miss it.
    for (eng::Node* child : play->getChildren())
        for (eng::Node* inner : child->getChildren())
            if (auto* g = dynamic_cast<EffColorLayer*>(inner)) grey = g;
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->getOpacity(), 0);
    // A second fall while the offer is coming is ignored.
    flow->startFailScreenEffect();
    EXPECT_EQ(play->count("colour-reset"), 1);

    // At 5.0 s the fade has reached its final opacity of about 150 but the offer is still due; the
    // next 0.6 s carries the clock past 5.5 s.
    driver_->advance(5.f);
    EXPECT_NEAR(grey->getOpacity(), 150, 2);
    EXPECT_EQ(flow->revivePopup(), nullptr);
    driver_->advance(0.6f);
    ASSERT_NE(flow->revivePopup(), nullptr);
    EXPECT_EQ(flow->reviveKind(), 1);  // no card, no video: gems
    EXPECT_EQ(text(flow->revivePopup(), "text_question"), getLocalString("wanna_continue"));
    EXPECT_EQ(text(flow->revivePopup(), "price_number"), "10");
}

TEST_F(PlayEndTest, EachFreeReviveTakesOneCardAndDecliningKeepsThem) {
    int pk = -1;
    // Three cards cover the three falls below: one is spent by the buy button, one by the close
    // button, and the last survives the decline.
    ASSERT_EQ(addItemToInven(0, kCard, 3, &pk), kInvenOk);
    leaderDown();
    ASSERT_EQ(flow->reviveKind(), 0);
    EXPECT_EQ(cards(), 3);  // the offer alone takes nothing
    ASSERT_TRUE(tap(flow->revivePopup(), "btn_buy"));
    EXPECT_EQ(cards(), 2);
    EXPECT_EQ(play->state, 1);
    EXPECT_EQ(flow->revivePopup(), nullptr);
    for (const char* c : {"vasharn-effect-off", "all-hero-revive", "music"}) EXPECT_TRUE(play->called(c)) << c;

    // The close button of the free popup revives too.
    leaderDown();
    // This holds for the free offer only. With the gem offer the same button declines and the
    // stage is lost.
    ASSERT_TRUE(tap(flow->revivePopup(), "btn_close"));
    EXPECT_EQ(cards(), 1);
    EXPECT_EQ(play->count("all-hero-revive"), 2);

    // The back key declines: the fail is booked once and the card stays.
    leaderDown();
    ASSERT_EQ(flow->reviveKind(), 0);
    EXPECT_TRUE(flow->onBackKey());
    EXPECT_EQ(cards(), 1);
    EXPECT_EQ(play->count("book-fail"), 1);
    EXPECT_TRUE(play->called("unschedule"));
    // With the offer gone the key has nothing to act on and reports that it was not used. The two
    // calls that follow are late attempts to end the same play and must not book the loss again.
    EXPECT_FALSE(flow->onBackKey());
    flow->pressReviveNoButton();
    flow->goGamePlayEndNextScene();
    EXPECT_EQ(play->count("book-fail"), 1);
}

TEST_F(PlayEndTest, ShortOfGemsTheTopUpComesOnlyWithTheStoresConfirmation) {
    // One gem short of the price of 10, which turns the price red and makes the buy button open
    // the top-up instead of reviving.
    getGemP()->gem = 9;
    leaderDown();
    ASSERT_EQ(flow->reviveKind(), 1);
    auto* price = dynamic_cast<eng::ui::Text*>(find(flow->revivePopup(), "price_number"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->getTextColor().r, 255);
    EXPECT_EQ(price->getTextColor().g, 0);
    ASSERT_TRUE(tap(flow->revivePopup(), "btn_buy"));
    ASSERT_NE(flow->gemBuyPopup(), nullptr);
    EXPECT_EQ(play->state, 2);
    EXPECT_EQ(text(flow->gemBuyPopup(), "text_question"), eng::formatText(getLocalString("ask_gem_buy_d"), 60));
    // An unknown string would come back as its key on both sides of the comparison above, so the
    // amount itself is looked for too.
    EXPECT_NE(text(flow->gemBuyPopup(), "text_question").find("60"), std::string::npos);

    host::HostActivity::instance().script().purchaseConfirmed = false;
    ASSERT_TRUE(tap(flow->gemBuyPopup(), "button_yes"));
    // The store's answer arrives on a later step, not inside the tap. A refusal leaves the gems
    // alone and keeps the popup open, so the purchase can be tried again.
    driver_->step();
    EXPECT_EQ(getGemP()->gem, 9);
    ASSERT_NE(flow->gemBuyPopup(), nullptr);

    host::HostActivity::instance().script().purchaseConfirmed = true;
    ASSERT_TRUE(tap(flow->gemBuyPopup(), "button_yes"));
    EXPECT_EQ(getGemP()->gem, 9);  // nothing before the answer
    driver_->step();
    // 9 gems plus the 60 bought make 69. The revive itself is not automatic: the offer returns,
    // and buying it takes 10 and leaves 59.
    EXPECT_EQ(getGemP()->gem, 69);
    EXPECT_EQ(flow->gemBuyPopup(), nullptr);
    ASSERT_EQ(flow->reviveKind(), 1);  // the offer anew
    auto* again = dynamic_cast<eng::ui::Text*>(find(flow->revivePopup(), "price_number"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTextColor().g, 255);

    ASSERT_TRUE(tap(flow->revivePopup(), "btn_buy"));
    EXPECT_EQ(getGemP()->gem, 59);
    EXPECT_EQ(play->state, 1);
}

TEST_F(PlayEndTest, AnswerAfterTheSceneIsGoneGrantsNothing) {
    getGemP()->gem = 0;
    leaderDown();
    flow->pressReviveYesButton();
    ASSERT_NE(flow->gemBuyPopup(), nullptr);
    // From here a purchase is waiting for its answer while the flow and then the scene are
    // destroyed. The answer must neither reach the dead flow nor add gems.
    flow->pressGemBuyPopUpYesButton();
    flow.reset();
    // The battle scene holds a plain pointer to the flow, which was just destroyed, so it is
    // cleared before the scene goes.
    play->flow = nullptr;
    scene_ = eng::Scene::create();
    driver_->runScene(scene_.get());  // the battle scene is released
    driver_->step(2);
    EXPECT_EQ(getGemP()->gem, 0);
}

TEST_F(PlayEndTest, GemsArePaidBeforeTheReviveAndEveryFourthEarnsACard) {
    getGemP()->gem = 100;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        leaderDown();
        ASSERT_EQ(flow->reviveKind(), 1);
        flow->pressReviveYesButton();
        EXPECT_EQ(play->state, 1);
        EXPECT_EQ(getGemP()->gem, 100 - 10 * i);
        // The counter wraps at four, running 1, 2, 3, 0, and the card arrives on the wrap. The
        // gems meanwhile go 90, 80, 70, 60.
        EXPECT_EQ(StagePlayEndFlow::gemReviveCount(), i % 4);
        EXPECT_EQ(cards(), i == 4 ? 1 : 0);
    }
    // A spend that fails revives no one.
    getGemP()->gem = 5;
    // The state is set by hand and the revive is called directly, which skips the buy button and
    // its top-up. With 5 gems against a price of 10 the call must return false and leave state,
    // revive count and gems as they were.
    play->state = 2;
    const int revives = play->count("all-hero-revive");
    EXPECT_FALSE(flow->PopupReviveYesBtnRun(1));
    EXPECT_EQ(play->state, 2);
    EXPECT_EQ(play->count("all-hero-revive"), revives);
    EXPECT_EQ(getGemP()->gem, 5);
}

TEST_F(PlayEndTest, TheVideoReviveWaitsForAWatchedVideo) {
    setVungleListener();
    host::VungleService& vungle = host::VungleService::instance();
    // A cached video, with no card in hand, is what turns the offer into kind 2.
    vungle.videoCached = true;
    leaderDown();
    ASSERT_EQ(flow->reviveKind(), 2);
    eng::Node* popup = flow->revivePopup();
    EXPECT_FALSE(shown(popup, "button_ok"));
    EXPECT_TRUE(shown(popup, "button_ad"));
    EXPECT_EQ(text(popup, "text_title"), getLocalString("revive"));

    vungle.watchToEnd = false;  // skipped
    ASSERT_TRUE(tap(popup, "button_ad"));
    driver_->step(2);
    EXPECT_FALSE(shown(popup, "button_ok"));
    EXPECT_TRUE(shown(popup, "button_ad"));
    // Hiding the button is not the only guard: calling its handler without a watched video must
    // not revive either.
    flow->pressReviveAdOkButton();
    EXPECT_EQ(play->state, 2);

    vungle.watchToEnd = true;
    ASSERT_TRUE(tap(popup, "button_ad"));
    driver_->step(2);
    EXPECT_TRUE(shown(popup, "button_ok"));
    for (const char* hidden : {"button_ad", "btn_buy", "btn_close"}) EXPECT_FALSE(shown(popup, hidden)) << hidden;
    play->paused = true;  // the video sent the game to the background
    ASSERT_TRUE(tap(popup, "button_ok"));
    EXPECT_EQ(play->state, 1);
    // The revive has to lift the pause itself, or the play would be back in state 1 but standing
    // still.
    EXPECT_FALSE(play->paused);
    EXPECT_TRUE(play->called("remove-pause"));
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->adReviveCount, 1);

    // Five counted video revives: gems are offered even with a video ready.
    GamePlayCommonInfo::getInstance()->adReviveCount = 5;
    leaderDown();
    EXPECT_EQ(flow->reviveKind(), 1);
}

// One way for a play to end, with the call the battle scene should record and the look of the star
// effect. A play type of 0 is an ordinary stage and 2 a weekly dungeon; a result of 1 is a win and
// 2 a loss.
struct EndCase {
    const char* name;
    int playType;
    int result;
    // Name of the recorded call that marks the hand-over. A lost weekly dungeon goes to its own
    // screen instead of booking a loss.
    const char* booking;
    float scale;
    // Offset of the stars above the middle of the window: with a height of 720, a win puts them at
    // 360 + 20 = 380.
    float above;
};

TEST_F(PlayEndTest, TheEndOfPlayIsHandedOverOnceAfterFiveSeconds) {
    // The statistics record must exist before it can be fetched below. It is shared by all the
    // cases, so each one compares against the counts it started with.
    GameStatistic::getInstance()->addStagePlayNumPlayList("act_id_0", "stga0_0", false);
    const EndCase cases[] = {
        {"stage won", 0, 1, "book-win", 2.f, 20.f},
        {"stage lost", 0, 2, "book-fail", 1.f, 0.f},
        {"weekly won", 2, 1, "book-weekly-win", 2.f, 20.f},
        {"weekly lost", 2, 2, "weekly-screen", 1.f, 0.f},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        play->calls.clear();
        play->type = c.playType;
        play->result = c.result;
        play->state = 1;
        // Each case needs a new flow, because the previous one has already handed its play over
        // and would do nothing more.
        flow = std::make_unique<StagePlayEndFlow>(*play);
        _STATISTIC_STAGE_PLAY_INFO* stat = GameStatistic::getInstance()->getStagePlayInfo("act_id_0", "stga0_0");
        ASSERT_NE(stat, nullptr);
        const int wins = stat->win_num, fails = stat->fail_num;

        flow->setGamePlayEndAni();
        ASSERT_NE(flow->endAniNode(), nullptr);
        eng::ParticleSystem* stars = nullptr;
        // The variable is overwritten for each child, so it ends up non-null only if the last
        // child is the particle system. A node added after the stars would break this check.
        for (eng::Node* n : flow->endAniNode()->getChildren()) stars = dynamic_cast<eng::ParticleSystem*>(n);
        ASSERT_NE(stars, nullptr);
        const eng::Size win = eng::Director::getInstance()->getWinSize();
        EXPECT_FLOAT_EQ(stars->getScale(), c.scale);
        EXPECT_FLOAT_EQ(stars->getPositionY(), win.height * 0.5f + c.above);
        // No revive is offered once the result is set.
        flow->startFailScreenEffect();
        EXPECT_EQ(play->state, 1);

        // The hand-over must fall between 4.9 s and 5.1 s after the end animation starts.
        driver_->advance(4.9f);
        EXPECT_FALSE(play->called(c.booking));
        driver_->advance(0.2f);
        EXPECT_EQ(play->count(c.booking), 1);
        // A second end, a decline or the back key books nothing more.
        flow->setGamePlayEndAni();
        flow->goGamePlayEndNextScene();
        flow->pressReviveNoButton();
        flow->onBackKey();
        // Six more seconds outlast any five-second wait that the repeated end call might have
        // started.
        driver_->advance(6.f);
        EXPECT_EQ(play->count(c.booking), 1);
        EXPECT_FALSE(play->called("book-fail") && c.result == 1);
        // Win and loss counts are compared for ordinary stages only; here each result raises its
        // own counter by one and leaves the other alone.
        if (c.playType == 0) {
            EXPECT_EQ(stat->win_num, wins + (c.result == 1 ? 1 : 0));
            EXPECT_EQ(stat->fail_num, fails + (c.result == 2 ? 1 : 0));
        }
    }
}

// Declining the revive loses the stage: the loss is counted once, as for a loss the stage
// script decides; a weekly dungeon's decline counts nothing.
TEST_F(PlayEndTest, ADeclinedReviveCountsTheLossOnce) {
    GameStatistic::getInstance()->addStagePlayNumPlayList("act_id_0", "stga0_0", false);
    _STATISTIC_STAGE_PLAY_INFO* stat = GameStatistic::getInstance()->getStagePlayInfo("act_id_0", "stga0_0");
    ASSERT_NE(stat, nullptr);
    const struct {
        const char* name;
        int playType;
        bool byBackKey;
        int counted;
        const char* leaves;
    } cases[] = {
        {"close button", 0, false, 1, "book-fail"},
        {"back key", 0, true, 1, "book-fail"},
        {"weekly dungeon", 2, false, 0, "weekly-screen"},
    };
    // The gem offer appears even to a player without gems, so there is still something to decline.
    getGemP()->gem = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        play->calls.clear();
        play->type = c.playType;
        play->state = 1;
        flow = std::make_unique<StagePlayEndFlow>(*play);
        const int wins = stat->win_num, fails = stat->fail_num;
        leaderDown();
        ASSERT_NE(flow->revivePopup(), nullptr);
        if (c.byBackKey) {
            EXPECT_TRUE(flow->onBackKey());
        } else {
            ASSERT_TRUE(tap(flow->revivePopup(), "btn_close"));
        }
        EXPECT_EQ(play->count(c.leaves), 1);
        // Nothing after the decline counts again.
        flow->pressReviveNoButton();
        flow->onBackKey();
        // A loss is now set as if the stage script had decided it, and the hand-over is requested
        // again. The decline has already counted, so an ordinary stage stays at one more loss and
        // a weekly dungeon at none.
        play->result = 2;
        flow->goGamePlayEndNextScene();
        EXPECT_EQ(stat->fail_num, fails + c.counted);
        EXPECT_EQ(stat->win_num, wins);
        EXPECT_EQ(play->count(c.leaves), 1);
        // The battle scene is reused by the next case, and no revive is offered once a result is
        // set, so the result must be cleared here.
        play->result = 0;
    }
}

TEST_F(PlayEndTest, MissingStatisticsOrParticlesStillEndThePlay) {
    // No statistics record for the stage: booked without counting.
    play->result = 2;
    // This test adds no play to the statistics first, so the lookup for the stage finds no record.
    flow->goGamePlayEndNextScene();
    EXPECT_EQ(play->count("book-fail"), 1);

    // No particle file: the hand-over still comes after 5 s.
    eng::FileUtils::getInstance()->setSearchPaths({dir_});
    flow = std::make_unique<StagePlayEndFlow>(*play);
    play->result = 1;
    flow->setGamePlayEndAni();
    driver_->advance(5.1f);
    EXPECT_EQ(play->count("book-win"), 1);
}

TEST_F(PlayEndTest, TheFirstLastStandMessagePausesOnce) {
    int status = -1;
    ASSERT_TRUE(isGetEventFlageArrayOneData("event_vasharn_skill", &status));
    // A status of 0 means the message has not been shown. It becomes 1 as the popup opens, not
    // when it is closed, so a later call finds it used up.
    ASSERT_EQ(status, 0);
    flow->checkVasharnCommonMsgPopupShow();
    ASSERT_NE(flow->feedbackPopup(), nullptr);
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    EXPECT_EQ(text(flow->feedbackPopup(), "text_title"), getLocalString("title_vasharn_skill"));
    EXPECT_EQ(text(flow->feedbackPopup(), "text_contents"), getLocalString("msg_vasharn_skill"));
    ASSERT_TRUE(isGetEventFlageArrayOneData("event_vasharn_skill", &status));
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(tap(flow->feedbackPopup(), "button_ok"));
    EXPECT_EQ(flow->feedbackPopup(), nullptr);
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());

    flow->checkVasharnCommonMsgPopupShow();
    EXPECT_EQ(flow->feedbackPopup(), nullptr);
    // A plain feedback popup does not touch the pause.
    flow->showCommonFeedbackMessage("msg_quit_game", "-1");
    ASSERT_NE(flow->feedbackPopup(), nullptr);
    EXPECT_EQ(text(flow->feedbackPopup(), "text_contents"), getLocalString("msg_quit_game"));
    // The test pauses the game itself. Closing this popup must leave that pause in place, while
    // closing the last-stand message lifts its own.
    eng::Director::getInstance()->pause();
    ASSERT_TRUE(tap(flow->feedbackPopup(), "button_close"));
    EXPECT_EQ(flow->feedbackPopup(), nullptr);
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
}

TEST_F(PlayEndTest, TheBackKeyTogglesALoadingPauseClosesTheGemBuyAndDeclinesTheOffer) {
    play->loading = true;
    // The return value says whether the key was used. During loading each press flips the pause,
    // without a popup.
    EXPECT_TRUE(stagePlayBackKey(*play, *menu, *flow));
    EXPECT_TRUE(play->paused);
    EXPECT_EQ(menu->pausePopup(), nullptr);  // no popup while loading
    EXPECT_TRUE(stagePlayBackKey(*play, *menu, *flow));
    EXPECT_FALSE(play->paused);
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());

    play->loading = false;
    EXPECT_FALSE(stagePlayBackKey(*play, *menu, *flow));  // ordinary play: nothing
    EXPECT_FALSE(play->paused);

    // With no gems, accepting the offer leads to the gem purchase, so two popups are open for the
    // key to close one at a time.
    getGemP()->gem = 0;
    leaderDown();
    flow->pressReviveYesButton();
    ASSERT_NE(flow->gemBuyPopup(), nullptr);
    EXPECT_TRUE(stagePlayBackKey(*play, *menu, *flow));
    EXPECT_EQ(flow->gemBuyPopup(), nullptr);
    EXPECT_NE(flow->revivePopup(), nullptr);  // only the gem-buy popup closed
    EXPECT_FALSE(play->called("book-fail"));
    // The second press reaches the offer underneath and declines it, which books the loss. The
    // third finds nothing open and returns false.
    EXPECT_TRUE(stagePlayBackKey(*play, *menu, *flow));
    EXPECT_EQ(flow->revivePopup(), nullptr);
    EXPECT_EQ(play->count("book-fail"), 1);
    EXPECT_FALSE(stagePlayBackKey(*play, *menu, *flow));
    EXPECT_EQ(play->count("book-fail"), 1);
}

TEST_F(PlayEndTest, ThePausePopupAndTheReviveOfferAreDrawnHeadless) {
    menu->checkPauseBtnType();
    ASSERT_NE(menu->pausePopup(), nullptr);
    if (!screenshot("pause_popup.png")) GTEST_SKIP() << "no SDL video here";
    menu->checkPauseBtnType();
    // Nine gems are one short of the price, so the picture shows the offer with its price in red.
    getGemP()->gem = 9;
    leaderDown();
    ASSERT_NE(flow->revivePopup(), nullptr);
    // The first screenshot proved that SDL video works here, so a failure now is a real one and
    // not a reason to skip.
    EXPECT_TRUE(screenshot("revive_offer.png"));
}

}  // namespace
