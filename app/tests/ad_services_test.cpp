/*
 * Follows ads from the request to the screen that asked for them, and pins the labels of the
 * analytics events. An ad test sets how a host service will answer, shows the ad and runs frames
 * or drains the main queue until the answer arrives. It then reads what the screen recorded and
 * the globals ad_parent_type, ad_parent_node and ad_reward_earned, which carry the state of the
 * request. The analytics tests call the log functions and compare the events that the host service
 * kept.
 */
#include <gmock/gmock.h>

#include <thread>

#include "app/services/EmptyScene.h"
#include "app/services/ScreenHooks.h"
#include "app/tests/AppTestSupport.h"
#include "engine/core/Scene.h"
#include "data/progress/GamePlayCommonInfo.h"

using app_test::AppTest;
using ::testing::ElementsAre;

namespace {

// A screen that asks for rewarded videos: the in-game menu, the battle scene and the test
// panel in one recording stand-in.
class AskingScreen : public eng::Layer, public AdGiftReceiver, public RewardedVideoReceiver, public AdTestPanelReceiver {
public:
    // Autoreleased: the scene that the screen is added to keeps it alive, so removing it from its
    // parent lets it be freed.
    static AskingScreen* create() { return eng::createAutoreleased<AskingScreen>(); }
    // Counted, not flagged, so that one video granting its gift twice shows up as 2.
    void showAdGiftPopup() override { ++gifts; }
    void onRewardedVideoEarned(int purpose) override { earned.push_back(purpose); }
    void setAdTestMessage(const std::string& t) override { texts.push_back(t); }
    int gifts = 0;
    std::vector<int> earned;
    std::vector<std::string> texts;
};

// Gives each test a recording screen in a running scene and a video ready at both services. No
// AppDelegate object is made: the static initPlatformServices() sets the services up without the
// rest of start-up.
class AdTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        AppDelegate::initPlatformServices();
        scene_ = eng::Scene::create();
        driver_->runScene(scene_);
        screen = AskingScreen::create();
        scene_->addChild(screen);
        vungle().videoCached = true;
        // The one zone that show() uses; any other name counts as unavailable.
        adcolony().availableZones = {"v4vc"};
    }
    host::VungleService& vungle() { return host::VungleService::instance(); }
    host::AdColonyService& adcolony() { return host::AdColonyService::instance(); }
    // Plays one video through either service. How it ends is set on the service before the video
    // is shown, and the frame at the end lets the answer arrive, so a caller can check the screen
    // straight away.
    void show(bool useVungle, int purpose, bool watched) {
        if (useVungle) {
            vungle().watchToEnd = watched;
            showVungleScreen("reward", purpose, screen);
        } else {
            adcolony().watchToEnd = watched;
            showAdColonyScreen("v4vc", purpose, screen);
        }
        driver_->step();
    }
    eng::Scene* scene_ = nullptr;
    // Borrowed from the scene. A test that removes the screen has to clear this pointer too.
    AskingScreen* screen = nullptr;
};

// The watched video goes first: the count reaches 1 and must still be 1 after the skipped one. The
// purpose is checked after both, since a skipped video has to end the request as well.
TEST_F(AdTest, AdGiftIsGrantedOnceAndOnlyForAWatchedVideo) {
    for (bool useVungle : {true, false}) {
        SCOPED_TRACE(useVungle ? "vungle" : "adcolony");
        // Both rounds share one screen, so the count starts again for each service.
        screen->gifts = 0;
        show(useVungle, kAdPurposeAdGift, true);
        EXPECT_EQ(screen->gifts, 1);
        EXPECT_EQ(ad_parent_type, kAdPurposeNone);
        show(useVungle, kAdPurposeAdGift, false);  // skipped
        EXPECT_EQ(screen->gifts, 1);
        EXPECT_EQ(ad_parent_type, kAdPurposeNone);
    }
}

// A skipped video must wake the engine just as a watched one does, or the player would be left in
// a frozen game. Only the reward differs: nothing is recorded in the first round, and one revive
// in the second.
TEST_F(AdTest, VungleReviveResumesTheDirectorAndRewardsOnlyAWatchedVideo) {
    eng::Director::getInstance()->pause();  // the revive offer paused the engine
    show(true, kAdPurposeRevive, false);
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());
    EXPECT_TRUE(screen->earned.empty());
    EXPECT_EQ(ad_parent_type, kAdPurposeNone);
    EXPECT_FALSE(ad_reward_earned);

    // The first video resumed the director. Without a new pause the next isPaused() check would
    // pass even if nothing resumed it.
    eng::Director::getInstance()->pause();
    show(true, kAdPurposeRevive, true);
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());
    EXPECT_THAT(screen->earned, ElementsAre(kAdPurposeRevive));
    EXPECT_TRUE(ad_reward_earned);
}

// Unlike Vungle, the AdColony path leaves the director paused, although the reward reaches the
// screen and the purpose is reset. Whoever offers a revive through AdColony has to resume the
// engine itself.
TEST_F(AdTest, AdColonyReviveOnlyResetsThePurpose) {
    eng::Director::getInstance()->pause();
    show(false, kAdPurposeRevive, true);
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    EXPECT_THAT(screen->earned, ElementsAre(kAdPurposeRevive));
    EXPECT_EQ(ad_parent_type, kAdPurposeNone);
    // Nothing in the AdColony path lifted the pause taken above, so the test does it.
    eng::Director::getInstance()->resume();
}

// One list collects the texts of both videos, so their order is checked too: Vungle reports the
// reward before the finish, and AdColony also reports a start. Unlike a gift or a revive, the test
// purpose is not reset afterwards.
TEST_F(AdTest, TestPanelSeesTheCallbackTextsAndKeepsItsPurpose) {
    show(true, kAdPurposeTest, true);
    show(false, kAdPurposeTest, true);
    EXPECT_THAT(screen->texts, ElementsAre("onVungleAdReward : reward", "onVungleFinished",
                                           "onAdColonyStarted: v4vc", "onAdColonyReward: v4vc",
                                           "onAdColonyFinished: v4vc"));
    EXPECT_EQ(ad_parent_type, kAdPurposeTest);
    EXPECT_EQ(screen->gifts, 0);
}

TEST_F(AdTest, VungleCallbacksFromThePluginThreadWaitForTheMainThread) {
    vungle().callFromWorkerThread = true;
    // Called directly because show() would run a frame, and the next two checks need the moment
    // before the main queue is drained.
    showVungleScreen("reward", kAdPurposeAdGift, screen);
    // The request is still open here: no gift yet, and the purpose is still set.
    EXPECT_EQ(screen->gifts, 0);
    EXPECT_EQ(ad_parent_type, kAdPurposeAdGift);
    drainMainQueue();
    EXPECT_EQ(screen->gifts, 1);
    EXPECT_EQ(ad_parent_type, kAdPurposeNone);
}

TEST_F(AdTest, ScreenGoneBeforeTheVideoEndsIsNotReached) {
    // The answer is due after 0.5 s and the test advances 1.0 s, so the video does end within the
    // test, but after the screen has gone.
    vungle().answerDelay = 0.5f;
    showVungleScreen("reward", kAdPurposeAdGift, screen);
    screen->removeFromParent();
    screen = nullptr;
    driver_->advance(1.0f);  // the screen was freed at the end of the first frame
    // The node reference reads as null once the screen is freed, so the late answer finds no
    // receiver. The request is closed all the same.
    EXPECT_EQ(ad_parent_node.get(), nullptr);
    EXPECT_EQ(ad_parent_type, kAdPurposeNone);
}

TEST_F(AdTest, AvailabilityAndPlacements) {
    // Vungle has one cached video whatever name is passed, while AdColony goes by the zone.
    EXPECT_TRUE(vungleIsAvailable("anything"));
    EXPECT_TRUE(adColonyIsAvailable("v4vc"));
    EXPECT_FALSE(adColonyIsAvailable("other"));

    auto& admob = host::AdMobService::instance();
    // "fullscreen" is ready at the service and is still reported as unavailable below, so the
    // answer does not come from the service.
    admob.availablePlacements = {"fullscreen", "quitbanner_1"};
    host::HostLog::instance().clear();
    EXPECT_FALSE(adMobIsAvailable("fullscreen"));
    EXPECT_FALSE(adMobIsAvailable("bogus"));
    EXPECT_TRUE(host::HostLog::instance().callsOf("admob").empty()) << "the service is not asked";
    EXPECT_TRUE(adMobIsAvailable("quitbanner_1"));
    // Asking about a banner also makes the service cache it, once.
    EXPECT_EQ(host::HostLog::instance().count("admob", "cache"), 1u);

    showAdMobScreen("quitbanner_1", nullptr);
    hideAdMobScreen("fullscreen");  // not a banner: nothing
    EXPECT_EQ(admob.shown().count("quitbanner_1"), 1u);
    hideAdMobScreen("quitbanner_1");
    EXPECT_TRUE(admob.shown().empty());
    showAdMobScreen("bogus", screen);
    // Still the one call made for the quit banner: an unknown placement is not passed on to the
    // service, yet the screen is stored as the ad's parent.
    EXPECT_EQ(host::HostLog::instance().count("admob", "show"), 1u);
    EXPECT_EQ(ad_parent_node.get(), screen);
}

// Runs the in-between scene once for each destination. The lobby round records one entry. The
// replay round records the replay and then the cutscene, whose name comes from
// currentActEndingCutscene.
TEST_F(AdTest, TransitSceneGoesOnAfterTheFullScreenAdIsDismissed) {
    std::vector<std::string> did;
    TransitSceneActions& a = transitSceneActions();
    a.gotoLobby2 = [&](bool b) { did.push_back(std::string("lobby ") + (b ? "1" : "0")); };
    a.winScnStageReplay = [&] { did.push_back("replay"); return true; };
    a.currentActEndingCutscene = [] { return std::string("act1_end"); };
    a.runCutsceneAniLayerWithScene = [&](const std::string& n, void*) { did.push_back("cutscene " + n); };
    host::AdMobService::instance().availablePlacements = {"fullscreen"};

    for (int next : {EmptyScene::kGotoLobby, EmptyScene::kReplayStage}) {
        eng::Scene* scene = EmptyScene::createScene();
        driver_->runScene(scene);
        auto* empty = dynamic_cast<EmptyScene*>(scene->getChildByTag(EmptyScene::kTag));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->getAdState(), EmptyScene::kIdle);
        empty->showFullScreenAd(next);
        driver_->step(3);
        EXPECT_EQ(empty->getAdState(), EmptyScene::kAdShown);
        // The scene holds at kAdShown until this dismissal, and the frames after it carry out the
        // chosen action.
        host::AdMobService::instance().dismiss("fullscreen");
        driver_->step(2);
        EXPECT_EQ(empty->getAdState(), EmptyScene::kDone);
    }
    EXPECT_THAT(did, ElementsAre("lobby 1", "replay", "cutscene act1_end"));
    // The actions above capture the local list by reference, so they must be gone before it is.
    transitSceneActions() = TransitSceneActions();
}

// ---- analytics labels

struct EventCase {
    // Holds the whole call, so that one table can mix log functions with different parameters.
    std::function<void()> send;
    host::AnalyticsEvent expected;
};

TEST_F(AdTest, AnalyticsEventsAsTables) {
    // No string table is loaded: the local text of a key is the key itself.
    SideShopOfferForLog offer{"pkg_spring", "gold", {"it_a", "it_b"}};
    // Knows only offer 0 and returns false for any other index, which must then log nothing.
    setSideShopOfferSource([](int index, SideShopOfferForLog* out) {
        if (index != 0) return false;
        *out = {"pkg_gem", "gem", {"it_c"}};
        return true;
    });
    // An unmapped number does not stop an event: shop item number 3 leaves category and action
    // empty, and play type 9 leaves only the category empty. A plain "shop_gold_1" is labelled
    // "Gold", but with the promotion flag set "shop_gold_3" takes the name passed in.
    const EventCase cases[] = {
        {[] { googleAnalyticsShopItemBuyLogEvent("shop_gold_1", false, "nm", 15); },
         {"Gem Shop", "Buy", "shop_gold_1,Gold", 1}},
        {[] { googleAnalyticsShopItemBuyLogEvent("shop_gem_2", false, "nm", 4); },
         {"1 Dollar Shop", "Buy", "shop_gem_2,Gem", 1}},
        {[] { googleAnalyticsShopItemBuyLogEvent("shop_gold_3", true, "nm_once", 10); },
         {"2 Dollar Shop", "Promotion", "shop_gold_3,nm_once", 1}},
        {[] { googleAnalyticsShopItemBuyLogEvent("itpkg_01", false, "nm_pkg", 14); },
         {"Gem Promotion", "Promotion", "itpkg_01,nm_pkg", 1}},
        {[] { googleAnalyticsShopItemBuyLogEvent("cos_1", false, "nm_cos", 8); },
         {"10 Dollar Shop", "Buy", "cos_1,nm_cos", 1}},
        {[] { googleAnalyticsShopItemBuyLogEvent("cos_1", false, "nm_cos", 3); }, {"", "", "cos_1,nm_cos", 1}},
        {[] { googleAnalyticsHeroBuyLogEvent("chhero_10", 1); }, {"Hero_Leader", "Buy", "chhero_10,chhero_10", 1}},
        {[] { googleAnalyticsHeroBuyLogEvent("chhero_4", 2); }, {"Hero", "Quest", "chhero_4,chhero_4", 1}},
        {[] { googleAnalyticsItemLogEvent("it_sword", 5, 2); }, {"Hero_Item", "Upgrade", "it_sword,it_sword,5", 1}},
        {[] { googleAnalyticsItemLogEvent("it_sword", 5, 1); }, {"Hero_Item", "Buy", "it_sword,it_sword", 1}},
        {[] { googleAnalyticsSkillLogEvent("sk_fire", 3); }, {"Hero_Skill", "Upgrade", "sk_fire,sk_fire,3", 1}},
        {[] { googleAnalyticsPlayLogEvent("st_1_1", "st_name", 1); }, {"Stage", "GamePlayStart", "st_1_1,st_name", 1}},
        {[] { googleAnalyticsPlayLogEvent("dg_1", "dg_name", 2); }, {"Dungeon", "GamePlayStart", "dg_1,dg_name", 1}},
        {[] { googleAnalyticsPlayLogEvent("wd_1", "wd", 3); }, {"WeeklyDungeon", "GamePlayStart", "wd_1,wd", 1}},
        {[] { googleAnalyticsPlayLogEvent("x", "y", 9); }, {"", "GamePlayStart", "x,y", 1}},
        {[=] { googleAnalyticsSideShopItemBuyLogEvent(offer); }, {"Side Shop", "Buy_gold", "pkg_spring,it_a,it_b", 1}},
        {[] { googleAnalyticsSideShopItemBuyLogEvent(0); }, {"Side Shop", "Buy_gem", "pkg_gem,it_c", 1}},
        {[] { googleAnalyticsSideShopItemBuyLogEvent(SideShopOfferForLog{"p", "cash", {}}); }, {"Side Shop", "Buy", "p", 1}},
        {[] { googleAnalyticsReviveLogEvent(1); }, {"Gem Revive", "Revive", "All Hero Revive", 1}},
        {[] { googleAnalyticsReviveLogEvent(2); }, {"Gem Revive", "Ad Revive", "All Hero Revive", 1}},
        {[] { googleAnalyticsReviveLogEvent(0); }, {"Gem Revive", "Free Revive", "All Hero Revive", 1}},
    };
    auto& analytics = host::AnalyticsService::instance();
    for (const EventCase& c : cases) {
        size_t before = analytics.events().size();
        c.send();
        // Stops the test here if nothing was logged, since back() needs at least one event.
        ASSERT_EQ(analytics.events().size(), before + 1) << c.expected.label;
        EXPECT_EQ(analytics.events().back(), c.expected) << c.expected.label;
        EXPECT_EQ(analytics.dispatchedCount(), analytics.events().size()) << "dispatched at once";
    }
    size_t before = analytics.events().size();
    googleAnalyticsSideShopItemBuyLogEvent(-1);
    googleAnalyticsSideShopItemBuyLogEvent(5);
    EXPECT_EQ(analytics.events().size(), before) << "offer indices outside the list log nothing";
    // The source outlives the test, so it is cleared for the tests that follow.
    setSideShopOfferSource(nullptr);
}

// ---- analytics

// The side-shop event by index names the offers of the common play info; an index outside
// them logs nothing, and nothing is read once the application is gone.
TEST_F(AppTest, SideShopEventByIndexReadsTheCommonPlayInfoOffers) {
    {
        AppDelegate app;
        app.applicationDidFinishLaunching();
        auto& offers = GamePlayCommonInfo::getInstance()->sideShopOffers;
        offers.clear();
        _SIDE_SHOP_ITEM_INFO a;
        a.name = "pkg_spring";
        a.priceType = "gold";
        // The bool does not filter the label: it_b is false and is still named in the event.
        a.members = {{"it_a", true}, {"it_b", false}};
        _SIDE_SHOP_ITEM_INFO b;
        b.name = "pkg_gem";
        b.priceType = "gem";
        b.members = {{"it_c", true}};
        offers = {a, b};
        host::AnalyticsService::instance().reset();
        // Asking for 1 before 0 shows that the index picks the offer. 2 is the first index past
        // the end.
        for (int index : {1, 0, 2, -1}) googleAnalyticsSideShopItemBuyLogEvent(index);
        EXPECT_THAT(host::AnalyticsService::instance().events(),
                    ::testing::ElementsAre(host::AnalyticsEvent{"Side Shop", "Buy_gem", "pkg_gem,it_c", 1},
                                           host::AnalyticsEvent{"Side Shop", "Buy_gold", "pkg_spring,it_a,it_b", 1}));
    }
    host::AnalyticsService::instance().reset();
    // Index 0 named an offer a moment ago. Now that the application has been destroyed, it must
    // log nothing.
    googleAnalyticsSideShopItemBuyLogEvent(0);
    EXPECT_TRUE(host::AnalyticsService::instance().events().empty());
}

}  // namespace
