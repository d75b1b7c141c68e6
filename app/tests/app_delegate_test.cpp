/*
 * Takes the application through start-up, background, foreground and teardown, and checks both the
 * results and their order. Single steps are called as static methods of AppDelegate, and whole
 * start-ups go through applicationDidFinishLaunching(), with appHooks() recording when each hook
 * is reached. Destroying the AppDelegate is the teardown, so several tests keep it in an inner
 * block and check what is left after it. The stored offset, the language and the director's pause
 * outlast a single object, so tests put back what they change.
 */
#include <gmock/gmock.h>

#include <limits>
#include <sys/stat.h>

#include <fstream>

#include "app/services/ScreenHooks.h"
#include "app/tests/AppTestSupport.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/ScreenServices.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/util/NodeUtils.h"
#if GAME_DEVTOOLS
#include "devtools/DevTools.h"
#endif
#include "engine/core/Scene.h"

using app_test::AppTest;
using ::testing::ElementsAre;

namespace {

// ---- design resolution

TEST_F(AppTest, DesignPolicyByFrameShape) {
    // The shape is height divided by width. From 0.56 to 0.75, both ends included, the width is
    // fixed; outside that range everything is shown and the offset is 0. The offset is half the
    // height beyond 16:9, in design units. For 1000x560 that is ((560 - 562.5) * 0.5) / (1000 /
    // 1280) = -1.6, so it can be negative.
    struct Case {
        float w, h;
        bool fixedWidth;
        float offset;
    } cases[] = {
        {1280, 720, true, 0.f},      // 0.5625
        {1024, 768, true, 120.f},    // 0.75: ((768 - 576) * 0.5) / 0.8
        {2160, 1080, false, 0.f},    // 0.5
        {1080, 1080, false, 0.f},    // 1.0
        {1000, 560, true, -1.6f},    // 0.56 exactly: still fixed width, a little shorter than 720
        {1000, 559, false, 0.f},     // just below 0.56
        {1000, 750, true, 120.f},    // 0.75 exactly: ((750 - 562.5) * 0.5) / 0.78125
        {1000, 751, false, 0.f},     // just above 0.75
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // A view of its own, so the director's view keeps its size and policy.
        eng::View view;
        view.setFrameSize(c.w, c.h);
        // Starts as the opposite of the expected answer, so a call that never writes it fails.
        bool fixed = !c.fixedWidth;
        const float offset = AppDelegate::applyDesignResolution(view, &fixed);
        EXPECT_EQ(fixed, c.fixedWidth);
        EXPECT_NEAR(offset, c.offset, 1e-3);
        EXPECT_EQ(view.getResolutionPolicy(),
                  c.fixedWidth ? eng::ResolutionPolicy::FixedWidth : eng::ResolutionPolicy::ShowAll);
        // The design width is 1280 under both policies.
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 1280.f);
    }
}

TEST_F(AppTest, StartUpStoresTheOffsetOnlyForTheFixedWidthPolicy) {
    struct Case {
        eng::Size frame;
        float stored;
    } cases[] = {{{1024, 768}, 120.f}, {{2160, 1080}, 0.f}};
    for (const Case& c : cases) {
        // Start-up leaves the stored offset alone for the wide frame. Without this reset the
        // second case would still read the 120 of the first.
        setNodeMoveToHalfDiffHeight(0.f);  // its value when the process starts
        eng::Director::getInstance()->getView().setFrameSize(c.frame.width, c.frame.height);
        // Destroyed at the end of each round, so the next frame shape gets a start-up of its own.
        AppDelegate app;
        EXPECT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_NEAR(getNodeMoveToHalfDiffHeight(), c.stored, 1e-3);
    }
    setNodeMoveToHalfDiffHeight(0.f);
}

// ---- language

TEST_F(AppTest, LanguageIsTakenFromTheDeviceOnceAndStoredPlusOne) {
    appHooks().deviceLanguage = [] { return int(kLangKorean); };
    // The code for Korean is 8 and it is stored as 9. Anything that reads the key directly has to
    // subtract one.
    EXPECT_EQ(AppDelegate::chooseLanguage(), 8);
    EXPECT_EQ(getIntegerForKey("currentLanguageType", SAVE_KEY_VALUE), 9);
    EXPECT_EQ(getLanguageType(), "ko");
    appHooks().deviceLanguage = [] { return int(kLangEnglish); };  // the device changed: ignored
    EXPECT_EQ(AppDelegate::chooseLanguage(), 8);
    EXPECT_EQ(getLanguageType(), "ko");

    // A stored choice wins over the device, which reports English here. 10 gives code 9, whose
    // text is "jp" and not the usual "ja". 5 gives code 4, which is returned as it is although its
    // text falls back to "en".
    struct Case {
        int stored;
        const char* lang;
    } cases[] = {{10, "jp"}, {1, "en"}, {5, "en"}};
    for (const Case& c : cases) {
        setIntegerForKey("currentLanguageType", c.stored, SAVE_KEY_VALUE);
        EXPECT_EQ(AppDelegate::chooseLanguage(), c.stored - 1);
        EXPECT_EQ(getLanguageType(), c.lang);
    }
    // A damaged negative entry is chosen again from the device and stored right.
    appHooks().deviceLanguage = [] { return int(kLangJapanese); };
    // The smallest int matters because subtracting one from it would overflow, so a negative entry
    // has to be caught before the subtraction. Both values end as 10, the Japanese code 9 plus
    // one.
    for (int damaged : {-1, std::numeric_limits<int>::min()}) {
        setIntegerForKey("currentLanguageType", damaged, SAVE_KEY_VALUE);
        EXPECT_EQ(AppDelegate::chooseLanguage(), int(kLangJapanese));
        EXPECT_EQ(getIntegerForKey("currentLanguageType", SAVE_KEY_VALUE), 10);
    }
    // The chosen language outlasts the test, so English is put back for the others.
    setLanguageType(kLangEnglish);
}

TEST_F(AppTest, LocaleNamesMapToEngineLanguageCodes) {
    // The language part decides, with or without an encoding after the region. A locale that names
    // no known language gives English, and so does an empty string.
    EXPECT_EQ(engineLanguageFromLocale("ko_KR.UTF-8"), kLangKorean);
    EXPECT_EQ(engineLanguageFromLocale("ja_JP"), kLangJapanese);
    EXPECT_EQ(engineLanguageFromLocale("C.UTF-8"), kLangEnglish);
    EXPECT_EQ(engineLanguageFromLocale(""), kLangEnglish);
}

// ---- migration, folders, search paths

TEST_F(AppTest, OldSaveNamesAreMigratedOncePerInstallation) {
    // Slot 3 stands for all the save slots: the old and the new name are built from the same
    // index.
    const std::string oldName = dir_ + oldSaveFileNameAt(3);
    const std::string newName = dir_ + saveFileNameAt(3);
    std::ofstream(oldName) << "old";
    AppDelegate::checkDataFileNameChange();
    EXPECT_FALSE(std::filesystem::exists(oldName));
    EXPECT_TRUE(std::filesystem::exists(newName));
    // This entry marks the migration as done, and it is what holds back the second call below.
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey(kSaveNameMigrationKey), 1);

    // With the new file gone and an old one back, a second rename would be plain to see: the old
    // file would vanish and the new one return.
    std::filesystem::remove(newName);
    std::ofstream(oldName) << "old again";
    AppDelegate::checkDataFileNameChange();
    EXPECT_TRUE(std::filesystem::exists(oldName)) << "second start renames nothing";
    EXPECT_FALSE(std::filesystem::exists(newName));
}

TEST_F(AppTest, WritableFoldersAreCreatedOwnerWritableOnly) {
    AppDelegate::createWritableFolders();
    AppDelegate::createWritableFolders();  // existing folders are no error
    // Res/font lies inside Res, so Res has to be created first.
    for (const char* sub : {"Res", "Res/font"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir_ + sub).c_str(), &st), 0) << sub;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // 0022 covers the write bits of group and others. Only these are tested, since the
        // process's umask may clear further bits.
        EXPECT_EQ(st.st_mode & 0022, 0u) << sub << " must not be group or world writable";
    }
}

TEST_F(AppTest, SearchPathsAreAppendedInOrder) {
    // An entry that is already there shows that the paths are added behind it and do not replace
    // the list.
    eng::FileUtils::getInstance()->setSearchPaths({"first/"});
    AppDelegate::setResourceSearchPaths();
    // dir_ ends with a slash, so names can be joined to it directly.
    EXPECT_THAT(eng::FileUtils::getInstance()->getSearchPaths(),
                ElementsAre("first/", "Res/", "Res/obb/", "Res/obb/Res/", dir_, dir_ + "Res/"));
}

// ---- start-up as a whole

TEST_F(AppTest, StartUpRunsTheServicesInOrderThenTheFirstScene) {
    // Drops earlier calls, since the check below expects the complete list of service calls made
    // by one start-up.
    host::HostLog::instance().clear();
    std::vector<std::string> order;
    appHooks().createStageEventEngine = [&] { order.push_back("event engine"); };
    appHooks().createFirstScene = [&] {
        order.push_back("first scene");
        return eng::Scene::create();
    };
    // Both values differ from what start-up sets, so the last two checks prove that it changed
    // them.
    eng::Director::getInstance()->setAnimationInterval(0.5);
    eng::Director::getInstance()->setDisplayStats(true);
    {
        AppDelegate app;
        EXPECT_TRUE(app.applicationDidFinishLaunching());
#if GAME_DEVTOOLS
        EXPECT_TRUE(devtools::isInstalled());
#endif
    }
#if GAME_DEVTOOLS
    // Checked after the block: the tools are installed only as long as the application lives.
    EXPECT_FALSE(devtools::isInstalled());
#endif
    // Each service is initialised before it gets its listener, and the analytics session starts
    // last.
    EXPECT_THAT(host::HostLog::instance().names(),
                ElementsAre("admob.init", "admob.setListener", "adcolony.init", "adcolony.setListener",
                            "vungle.init", "vungle.setListener", "facebook.init", "facebook.setListener",
                            "analytics.init", "analytics.startSession"));
    EXPECT_THAT(order, ElementsAre("event engine", "first scene"));
    EXPECT_DOUBLE_EQ(eng::Director::getInstance()->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_FALSE(eng::Director::getInstance()->isDisplayStats());
}

// No createFirstScene hook is set here, so start-up has to supply a scene itself, with a screen
// under kScreenTag like any other.
TEST_F(AppTest, WithoutALogoScreenAPlaceholderFirstSceneRuns) {
    AppDelegate app;
    app.applicationDidFinishLaunching();
    driver_->step();
    eng::Scene* running = driver_->runningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_NE(running->getChildByTag(AppDelegate::kScreenTag), nullptr);
    EXPECT_EQ(running->getChildByTag(AppDelegate::kScreenTag)->getName(), "PlaceholderFirstScene");
}

TEST_F(AppTest, StartUpLetsTheGameDataReachAnalytics) {
    {
        AppDelegate app;
        app.applicationDidFinishLaunching();
        // Drops the calls of start-up itself, so that the count belongs to the one event sent
        // next.
        host::HostLog::instance().clear();
        getScreenServices()->googleAnalyticsHeroBuyLogEvent("chmerce_7", 1);
        EXPECT_EQ(host::HostLog::instance().count("analytics", "logEvent"), 1u);
    }
    // Gone with the application: the data falls back to its silent stand-in.
    host::HostLog::instance().clear();
    // The same call has to stay valid without an application, because game data may still use the
    // services then.
    getScreenServices()->googleAnalyticsHeroBuyLogEvent("chmerce_7", 1);
    EXPECT_EQ(host::HostLog::instance().count("analytics", "logEvent"), 0u);
}

// Checks the declared order of the steps first, then a real teardown. The hook runs inside the
// destructor, which is the moment to see that the singletons outlive the event engine.
TEST_F(AppTest, TeardownOrderAndSingletonsGone) {
    std::vector<std::string> names;
    for (auto& s : AppDelegate::teardownSteps()) names.push_back(s.first);
    EXPECT_THAT(names, ElementsAre("GameMsgEvent", "GameSound", "GameStatistic", "GameGoogleApiClient",
                                   "GameFileDataInfo", "GamePlayCommonInfo"));
    std::vector<std::string> ran;
    appHooks().destroyStageEventEngine = [&] {
        ran.push_back("event engine");
        EXPECT_NE(GameSound::peekInstance(), nullptr) << "the event engine goes first";
        EXPECT_NE(GameStatistic::peekInstance(), nullptr);
    };
    {
        AppDelegate app;
        // Created on purpose, so that the teardown has something to destroy.
        GameSound::getInstance();
        GameStatistic::getInstance();
        GameGoogleApiClient::getInstance();
    }
    EXPECT_THAT(ran, ElementsAre("event engine"));
    // peekInstance() only looks. getInstance() would create the object again and hide a teardown
    // that works.
    EXPECT_EQ(GameStatistic::peekInstance(), nullptr);
    EXPECT_EQ(GameGoogleApiClient::peekInstance(), nullptr);
    EXPECT_EQ(GameSound::peekInstance(), nullptr);
}

// ---- background and foreground

// Stands in for the battle scene until it exists.
class BattleStandIn : public eng::Layer, public BattleSceneLifecycle {
public:
    static BattleStandIn* create() { return eng::createAutoreleased<BattleStandIn>(); }
    bool isBattlePaused() const override { return paused; }
    bool hasHud() const override { return hud; }
    // Pauses as the popup would, so a later background call finds the battle already paused.
    void checkPauseBtnType() override {
        calls.push_back("pause popup");
        paused = true;
    }
    // Lifts the pause only while loading. Otherwise the battle stays paused until the player
    // resumes it.
    void checkPauseAppForeground() override {
        calls.push_back("foreground check");
        if (stillLoading) paused = false;
    }
    // The defaults describe a running battle that can be paused: HUD present, not paused, loading
    // finished.
    bool paused = false, hud = true, stillLoading = false;
    std::vector<std::string> calls;
};

// A screen without BattleSceneLifecycle, so it also serves as the plain case outside a battle.
class WeeklyStandIn : public eng::Layer, public WeeklyDungeonClock {
public:
    static WeeklyStandIn* create() { return eng::createAutoreleased<WeeklyStandIn>(); }
    void calcWeeklyDungeonEndTime() override { ++recomputed; }
    int recomputed = 0;
};

// Calls the background and foreground handlers on an application that never went through
// applicationDidFinishLaunching(). What start-up would provide, such as a session or music, each
// test sets up itself.
class LifecycleTest : public AppTest {
protected:
    // Runs a new scene with one T in it and returns the screen, which the scene owns. The screen
    // carries kScreenTag, the tag under which the application's own first screen is found.
    template <class T>
    T* runScreen() {
        eng::Scene* scene = eng::Scene::create();
        T* screen = T::create();
        scene->addChild(screen, 0, AppDelegate::kScreenTag);
        driver_->runScene(scene);
        return screen;
    }
    void playMusic() {
        // The first call chooses the track, and the second, which takes no arguments, plays it.
        GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_stg0", true);
        GameSound::getInstance()->gamePlayBackgroundMusic();
    }
    AppDelegate app;
};

TEST_F(LifecycleTest, BackgroundDuringABattlePausesItAndItStaysPaused) {
    BattleStandIn* battle = runScreen<BattleStandIn>();
    playMusic();
    // Opened by hand, as no start-up ran. Without an open session the inSession() check after
    // going to the background would prove nothing.
    host::AnalyticsService::instance().startSession();
    app.applicationDidEnterBackground();
    EXPECT_THAT(battle->calls, ElementsAre("pause popup"));
    EXPECT_FALSE(host::AnalyticsService::instance().inSession());
    EXPECT_EQ(host::HostLog::instance().count("plugins", "endSession"), 1u);
    EXPECT_TRUE(isEngineAnimationStopped());
    // No frame is ticked or drawn while in the background.
    uint64_t frames = eng::Director::getInstance()->getTotalFrames();
    // Called on the director directly: even a requested frame must leave the frame count unchanged
    // while the animation is stopped.
    eng::Director::getInstance()->mainLoop(1.f / 60);
    EXPECT_EQ(eng::Director::getInstance()->getTotalFrames(), frames);
    EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Paused);

    app.applicationWillEnterForeground();
    EXPECT_THAT(battle->calls, ElementsAre("pause popup", "foreground check"));
    EXPECT_TRUE(battle->paused) << "the player resumes it";
    EXPECT_TRUE(host::AnalyticsService::instance().inSession());
    EXPECT_FALSE(isEngineAnimationStopped());
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());
    EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Playing);
}

// Going to the background pauses the battle as usual. The foreground check then finds it still
// loading and lifts the pause, so loading can go on.
TEST_F(LifecycleTest, ReturningDuringTheStepwiseLoadingLiftsThePause) {
    BattleStandIn* battle = runScreen<BattleStandIn>();
    battle->stillLoading = true;
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_FALSE(battle->paused);
}

// Without a HUD the battle gets neither call. With a HUD but already paused, it gets no popup, yet
// the foreground check still comes. So the HUD decides whether the battle is reached, and the
// pause only whether the popup opens.
TEST_F(LifecycleTest, BattleAlreadyPausedOrWithoutHudIsLeftAlone) {
    BattleStandIn* battle = runScreen<BattleStandIn>();
    battle->paused = true;
    battle->hud = false;
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(battle->calls.empty());
    battle->hud = true;
    app.applicationDidEnterBackground();
    EXPECT_TRUE(battle->calls.empty()) << "already paused: no second popup";
    app.applicationWillEnterForeground();
    EXPECT_THAT(battle->calls, ElementsAre("foreground check"));
}

TEST_F(LifecycleTest, OutsideABattleOnlySessionsAnimationAndMusicChange) {
    WeeklyStandIn* weekly = runScreen<WeeklyStandIn>();
    playMusic();
    app.applicationDidEnterBackground();
    // The end time is worked out again on the way back only, when time has passed that the screen
    // did not see.
    EXPECT_EQ(weekly->recomputed, 0);
    GameSound::getInstance()->musicOn = false;  // switched off meanwhile
    app.applicationWillEnterForeground();
    EXPECT_EQ(weekly->recomputed, 1);
    EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Stopped) << "music off stays stopped";
}

// Coming back must undo only what going to the background did. A blind resume() would lift a pause
// that belongs to the screen.
TEST_F(LifecycleTest, AnEnginePauseTakenByAScreenSurvivesTheRoundTrip) {
    runScreen<WeeklyStandIn>();
    eng::Director::getInstance()->pause();
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    eng::Director::getInstance()->resume();
}

// ---- start-up order

// The language is chosen before the design resolution is set: when the device is asked,
// the view still has its frame's own policy and no half-height offset is stored yet.
TEST_F(AppTest, LanguageIsChosenBeforeTheDesignResolution) {
    setNodeMoveToHalfDiffHeight(0.f);
    eng::View& view = eng::Director::getInstance()->getView();
    // This shape, 0.75, ends in the fixed-width policy with an offset of 120, so both values
    // watched here are bound to change during start-up.
    view.setFrameSize(1024, 768);
    view.setDesignResolutionSize(1280, 720, eng::ResolutionPolicy::ShowAll);
    bool asked = false;
    // Both start with values that the checks reject, so they pass only if the hook has filled them
    // in.
    float offsetWhenAsked = -1.f;
    eng::ResolutionPolicy policyWhenAsked = eng::ResolutionPolicy::FixedWidth;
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
        // Start-up did go on to set the resolution, so the earlier values were read before that
        // step and not in a run that skipped it.
        EXPECT_NEAR(getNodeMoveToHalfDiffHeight(), 120.f, 1e-3);
        EXPECT_EQ(view.getResolutionPolicy(), eng::ResolutionPolicy::FixedWidth);
    }
    setNodeMoveToHalfDiffHeight(0.f);
    setLanguageType(kLangEnglish);
}

}  // namespace
