/*
 * Exercises the bridge between game code and the scripted Android activity in both directions.
 * Outgoing wrappers are checked through HostLog and the script's switches; incoming natives only
 * queue work, so tests step the driver, advance its time or drain the queue before they read a
 * result. Global references to waiting screens decide who receives a sign-in answer, and
 * BridgeTest supplies a running scene that keeps those screens alive. The usual order is to set
 * the script, make the call, run the queue and then look.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Scene.h"
#include "host/HostActivity.h"
#include "host/HostBridge.h"
#include "host/HostNatives.h"
#include "host/tests/HostTestSupport.h"
#include <functional>
#include <limits>

using host_test::HostTest;
using ::testing::ElementsAre;

namespace {

// A screen waiting for a sign-in answer; records what it was told.
class WaitingScreen : public eng::Layer, public SignInAnswerReceiver {
public:
    // The new screen is autoreleased, so it lasts beyond the frame only if a parent takes it.
    static WaitingScreen* create() { return eng::createAutoreleased<WaitingScreen>(); }
    void changeGoogleApiClientConnectBtnImg(bool changed, int r) override {
        // The form without a return code stores -1, so a test can tell which of the two overloads
        // was called.
        answers.push_back({changed, r, -1});
    }
    void changeGoogleApiClientConnectBtnImg(bool changed, int r, int code) override {
        answers.push_back({changed, r, code});
    }
    struct Answer {
        bool changed;
        int r, code;
    };
    // Kept in order of arrival; the size shows whether an answer came twice or not at all.
    std::vector<Answer> answers;
};

// Adds access to the script and a scene that is created only when a test asks for a screen.
class BridgeTest : public HostTest {
protected:
    // A reference to the live script, so a change takes effect for the following calls.
    host::HostScript& script() { return host::HostActivity::instance().script(); }
    // Keeps a screen alive in the running scene.
    WaitingScreen* addScreen() {
        // Only the first screen creates and runs the scene; later ones join it, which lets a test
        // have a title screen and a menu alive at the same time.
        if (!scene_) {
            scene_ = eng::Scene::create();
            driver_->runScene(scene_);
        }
        auto* s = WaitingScreen::create();
        // The scene now owns the screen. The returned pointer is good only while it stays a child.
        scene_->addChild(s);
        return s;
    }
    eng::Scene* scene_ = nullptr;
};

// A screen is told 1 for a successful sign-in and 2 for a failed one, and only type 1 registers it
// as the title screen. Types 0 and 3 still make the request, but the answer finds nobody.
TEST_F(BridgeTest, SignInAnswerReachesOnlyTheWaitingScreenAsOneOrTwo) {
    struct Case {
        bool succeeds;
        int type;
        int titleGets;  // 0: nothing
    } cases[] = {{true, 1, 1}, {false, 1, 2}, {true, 0, 0}, {true, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Starts each case from fresh services; the scripted result is set afterwards so that the
        // reset cannot undo it.
        host::resetAllServices();
        script().signInSucceeds = c.succeeds;
        WaitingScreen* title = addScreen();
        googleApiClientConnectMyJNI(title, c.type);
        EXPECT_TRUE(title->answers.empty()) << "answers wait for the main-thread queue";
        driver_->step();
        if (c.titleGets) {
            ASSERT_EQ(title->answers.size(), 1u);
            EXPECT_TRUE(title->answers[0].changed);
            EXPECT_EQ(title->answers[0].r, c.titleGets);
        } else {
            EXPECT_TRUE(title->answers.empty());
        }
        // Null in all four cases: the answer cleared it for type 1, and types 0 and 3 left no
        // title screen waiting.
        EXPECT_EQ(g_titleSceneNode.get(), nullptr);
    }
}

TEST_F(BridgeTest, InGameMenuReceivesTheReturnCodeAndTitleWins) {
    // Switches the answer to the form with three arguments. The 7 has no meaning of its own; it
    // only has to arrive unchanged.
    script().answerWithReturnCode = true;
    script().signInReturnCode = 7;
    WaitingScreen* menu = addScreen();
    // Type 2 registers the screen as the in-game menu.
    googleApiClientConnectMyJNI(menu, 2);
    driver_->step();
    ASSERT_EQ(menu->answers.size(), 1u);
    EXPECT_EQ(menu->answers[0].r, 1);
    EXPECT_EQ(menu->answers[0].code, 7);

    // Both waiting: the title screen is told, and both references are cleared.
    WaitingScreen* title = addScreen();
    // Two requests queue two answers. The first goes to the title screen and clears both
    // references, so the menu stays at the single answer it got earlier.
    googleApiClientConnectMyJNI(menu, 2);
    googleApiClientConnectMyJNI(title, 1);
    driver_->step();
    EXPECT_EQ(title->answers.size(), 1u);  // the second answer finds nobody waiting
    EXPECT_EQ(menu->answers.size(), 1u);
    EXPECT_EQ(g_InGameMenuSceneNode.get(), nullptr);
}

// The screen dies between request and answer, so the bridge must not keep a plain pointer to it.
TEST_F(BridgeTest, ScreenDestroyedWhilePendingReceivesNothing) {
    // Without a delay the answer could arrive in the same frame that frees the screen; half a
    // second puts it well after.
    script().answerDelay = 0.5f;
    {
        WaitingScreen* title = addScreen();
        googleApiClientConnectMyJNI(title, 1);
        title->removeFromParent();  // freed at the end of the frame
    }
    // Runs past the 0.5 s delay, so the late answer is really delivered to nobody. The count below
    // confirms that the request did go out.
    driver_->advance(1.0f);
    EXPECT_EQ(g_titleSceneNode.get(), nullptr);
    EXPECT_EQ(host::HostLog::instance().count("activity", "googleApiClientConnectMyJNI"), 1u);
}

TEST_F(BridgeTest, AnswerComesAfterTheConfiguredDelay) {
    script().answerDelay = 0.5f;
    WaitingScreen* title = addScreen();
    googleApiClientConnectMyJNI(title, 1);
    // 0.3 s is short of the 0.5 s delay; the next advance brings the total to 0.7 s, past it.
    driver_->advance(0.3f);
    EXPECT_TRUE(title->answers.empty());
    driver_->advance(0.4f);
    EXPECT_EQ(title->answers.size(), 1u);
}

// Java may call natives from a thread of its own while the mirror belongs to the main thread, so a
// native must copy its arguments and queue the change.
TEST_F(BridgeTest, NativesFromAnotherThreadChangeNothingUntilTheQueueDrains) {
    std::thread t([] {
        Java_com_isorpg_game_AppActivity_setPermissionType(nullptr, nullptr, 0);
        Java_com_isorpg_game_AppActivity_setLeaderboardScore(nullptr, nullptr, g_stagePointsBoardId.c_str(), 42);
        std::string id = "g_ach";
        // The 1 becomes unlocked, false means not incremental, and 3 is the step count.
        Java_com_isorpg_game_AppActivity_addAchievementInfo(nullptr, nullptr, id.c_str(), 1, false, 3);
        id = "overwritten";  // the native kept its own copy
    });
    // Joining first means that all three calls are finished and the mirror is read without a race.
    t.join();
    auto* mirror = GameGoogleApiClient::getInstance();
    EXPECT_EQ(mirror->permissionType, -1);
    EXPECT_EQ(mirror->mainBoardScore, 0);
    EXPECT_TRUE(mirror->achievements.empty());
    // One queued item per native call, and none applied yet.
    EXPECT_EQ(pendingMain(), 3u);
    drainMainQueue();
    EXPECT_EQ(mirror->permissionType, 0);
    EXPECT_EQ(mirror->mainBoardScore, 42);
    ASSERT_EQ(mirror->achievements.size(), 1u);
    EXPECT_EQ(mirror->achievements[0].googleId, "g_ach");
    EXPECT_TRUE(mirror->achievements[0].unlocked);
}

// The mirror keeps one main score: -5 leaves it at 0, and a score for another board is ignored.
TEST_F(BridgeTest, LeaderboardScoreAnswerIsClampedAndOnlyForTheStageBoard) {
    auto* mirror = GameGoogleApiClient::getInstance();
    Java_com_isorpg_game_AppActivity_setLeaderboardScore(nullptr, nullptr, g_stagePointsBoardId.c_str(), -5);
    drainMainQueue();
    EXPECT_EQ(mirror->mainBoardScore, 0);
    // The weekly board's 900 is not stored as the weekly score either, and a null board id has to
    // be accepted without a crash.
    Java_com_isorpg_game_AppActivity_setLeaderboardScore(nullptr, nullptr, g_weeklyBoardId.c_str(), 900);
    Java_com_isorpg_game_AppActivity_setLeaderboardScore(nullptr, nullptr, nullptr, 900);
    drainMainQueue();
    EXPECT_EQ(mirror->mainBoardScore, 0);
    EXPECT_EQ(mirror->weeklyScore, 0);
}

TEST_F(BridgeTest, PermissionRequestIsAnsweredAsScripted) {
    for (int answer : {1, 0}) {
        // A new mirror starts at -1 again; otherwise the second round would still see the first
        // round's 1 before its own answer.
        GameGoogleApiClient::destroyInstance();
        script().permissionAnswer = answer;
        checkPermission(0);
        EXPECT_EQ(GameGoogleApiClient::getInstance()->permissionType, -1);
        // The answer travels through the main-thread queue, so it shows only after a step.
        driver_->step();
        EXPECT_EQ(GameGoogleApiClient::getInstance()->permissionType, answer);
    }
}

// Without an instance a wrapper must fall back quietly: false, 0 or no call at all, with nothing
// logged but the lookup.
TEST_F(BridgeTest, WithoutAnActivityInstanceTheInstanceWrappersDoNothing) {
    script().instanceAvailable = false;
    // Signed in on purpose, so the false below can come only from the missing instance.
    script().signedIn = true;
    EXPECT_FALSE(googleApiClientIsConnectedMyJNI());
    unlockAchievement("a");
    displayingAchievement();
    submitLeaderboardScore(g_stagePointsBoardId, 10);
    EXPECT_EQ(submitAchievementSavedData("x"), 0);
    WaitingScreen* title = addScreen();
    googleApiClientConnectMyJNI(title, 1);
    driver_->step();
    // The request never reached the activity, so no answer was ever queued.
    EXPECT_TRUE(title->answers.empty());
    for (const auto& c : host::HostLog::instance().callsOf("activity")) EXPECT_EQ(c.method, "getInstanceMyJNI");

    // The instance is reached later and then kept.
    script().instanceAvailable = true;
    // The first successful lookup is cached, so switching the instance off again two lines below
    // no longer matters.
    EXPECT_TRUE(googleApiClientIsConnectedMyJNI());
    script().instanceAvailable = false;
    EXPECT_TRUE(googleApiClientIsConnectedMyJNI());
}

// Only http and https links that name a host may reach the opener.
TEST_F(BridgeTest, OnlyWebLinksAreOpened) {
    std::vector<std::string> opened;
    // Stands in for the browser. It holds a reference to the local vector, so it must not be
    // called once this test is over.
    script().linkOpener = [&](const std::string& l) { opened.push_back(l); };
    for (const char* link : {"https://example.org/a", "HTTP://example.org", "file:///etc/passwd", "javascript:x",
                             "", "http://", "https://exa mple.org", "market://details?id=x", "http:///etc/passwd",
                             "https://example.org/\x7f"})
        openBrowser(link);
    EXPECT_THAT(opened, ElementsAre("https://example.org/a", "HTTP://example.org"));
}

TEST_F(BridgeTest, CallsAreRecordedInMemoryAndInTheLogFile) {
    androidGarbageGollection();
    incrementalAchievement("ach_1", 3);
    // The static call is logged alone, while the instance call is preceded by its lookup; that
    // makes three names for two calls.
    EXPECT_THAT(host::HostLog::instance().names(),
                ElementsAre("activity.androidGarbageGollection", "activity.getInstanceMyJNI",
                            "activity.incrementalAchievement"));
    // The file is read right after the calls, so each entry has to be written out at once and not
    // held in a buffer.
    std::ifstream f(host::HostLog::instance().filePath());
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("activity.incrementalAchievement(ach_1, 3)"), std::string::npos);
    EXPECT_EQ(getVersionCodeMyJNI(), "1");
    EXPECT_FALSE(getPackageNameMyJNI().empty());
}

TEST_F(BridgeTest, LogFileKeepsNoLinkSecretsAndOneLinePerCall) {
    // An opener that does nothing still lets the first link count as opened.
    script().linkOpener = [](const std::string&) {};
    openBrowser("https://user:pw@example.org/news?token=s3cret#frag");
    openBrowser("javascript:alert(document.cookie)");
    unlockAchievement("ach\nactivity.forged(1)");
    std::ifstream f(host::HostLog::instance().filePath());
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The user and password are dropped, the query shrinks to "?..." and the fragment disappears;
    // host and path stay readable.
    EXPECT_NE(all.find("activity.openBrowser(https://example.org/news?..., opened)"), std::string::npos) << all;
    // A refused link keeps only its scheme, since the rest may be any text.
    EXPECT_NE(all.find("activity.openBrowser(javascript:..., refused)"), std::string::npos) << all;
    for (const char* secret : {"s3cret", "pw@", "frag", "cookie"}) EXPECT_EQ(all.find(secret), std::string::npos);
    // The line break is written as the four characters \x0a. Written raw, it would start a second
    // line that looks like a call of its own.
    EXPECT_NE(all.find("activity.unlockAchievement(ach\\x0aactivity.forged(1))"), std::string::npos) << all;
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4);  // getInstanceMyJNI, two links, the unlock
}

TEST_F(BridgeTest, LogFileStartsAgainPastItsCap) {
    // The path is taken before the file is filled, since the test writes to the log's own file
    // behind its back.
    const std::string path = host::HostLog::instance().filePath();
    {
        std::ofstream big(path, std::ios::binary);
        // One byte over the cap, the smallest size that must trigger a new file.
        big << std::string(host::HostLog::kMaxFileBytes + 1, 'x');
    }
    androidGarbageGollection();
    std::error_code ec;
    // Only the one new line is left here; the old content has moved to the same path with ".1"
    // added.
    EXPECT_LT(std::filesystem::file_size(path, ec), 100u);
    EXPECT_GT(std::filesystem::file_size(path + ".1", ec), host::HostLog::kMaxFileBytes);
}

TEST_F(BridgeTest, RealMoneyGrantsOnlyOnConfirmationOnTheMainThread) {
    for (bool confirmed : {true, false}) {
        script().purchaseConfirmed = confirmed;
        int answers = 0;
        bool granted = false;
        // The callback writes to locals of this round, so it has to run before the round ends; the
        // step below sees to that.
        requestRealMoneyPurchase("gem_pack_1", [&](bool ok) {
            ++answers;
            granted = ok;
        });
        // The answer must not come from inside the request call, not even when it is a refusal.
        EXPECT_EQ(answers, 0);
        driver_->step();
        EXPECT_EQ(answers, 1);
        // A refused purchase is also answered, with false, so the caller is never left waiting.
        EXPECT_EQ(granted, confirmed);
    }
    // One confirmation per round, whether it was granted or not.
    EXPECT_EQ(host::HostLog::instance().count("store", "confirmPurchase"), 2u);
}

// Ties an expected log name to a call whose arguments are already filled in, so one loop can run
// them all.
struct WrapperCase {
    const char* method;  // the activity method the wrapper must reach
    std::function<void()> call;
};

// A new wrapper is covered by adding a row here and one in the signature table below; the name
// must equal the one in the method table.
std::vector<WrapperCase> wrapperCases() {
    return {
        {"androidGarbageGollection", [] { androidGarbageGollection(); }},
        {"openBrowser", [] { openBrowser("https://example.org/"); }},
        {"getExternalStorageDirectoryMyJNI", [] { getExternalStorageDirectoryMyJNI(); }},
        {"getVersionCodeMyJNI", [] { getVersionCodeMyJNI(); }},
        {"getPackageNameMyJNI", [] { getPackageNameMyJNI(); }},
        {"getVersionNameMyJNI", [] { getVersionNameMyJNI(); }},
        {"googleApiClientIsConnectedMyJNI", [] { googleApiClientIsConnectedMyJNI(); }},
        {"googleApiClientConnectMyJNI", [] { googleApiClientConnectMyJNI(nullptr, 0); }},
        {"googleApiClientDisConnectMyJNI", [] { googleApiClientDisConnectMyJNI(nullptr, 0); }},
        {"displayingLeaderboard", [] { displayingLeaderboard("board"); }},
        {"displayingAchievement", [] { displayingAchievement(); }},
        {"displayingSavedGames", [] { displayingSavedGames(); }},
        {"submitLeaderboardScore", [] { submitLeaderboardScore("board", 3); }},
        {"submitWeeklyLeaderboardScore", [] { submitWeeklyLeaderboardScore(3); }},
        {"getLeaderboardScore", [] { getLeaderboardScore("board"); }},
        {"unlockAchievement", [] { unlockAchievement("G_X"); }},
        {"incrementalAchievement", [] { incrementalAchievement("G_X", 2); }},
        {"getGoogleAchievementIdList", [] { getGoogleAchievementIdList(); }},
        {"submitAchievementSavedData", [] { submitAchievementSavedData("text"); }},
        {"checkPermission", [] { checkPermission(0); }},
    };
}

// Each wrapper reaches the activity method of the contract; static methods are called on
// the class even without an instance, the others only through the cached instance.
TEST_F(HostTest, WrappersReachTheContractMethodsStaticOnTheClass) {
    for (bool instance : {false, true}) {
        for (const WrapperCase& c : wrapperCases()) {
            SCOPED_TRACE(std::string(c.method) + (instance ? " with instance" : " without instance"));
            // Services and bridge are both reset for each row, since a cached instance from an
            // earlier row would hide the lookup counted below.
            host::resetAllServices();
            resetHostBridge();
            host::HostActivity::instance().script().instanceAvailable = instance;
            host::HostLog::instance().clear();
            c.call();
            const ActivityMethod* m = findActivityMethod(c.method);
            ASSERT_NE(m, nullptr);
            const bool reached = host::HostLog::instance().count("activity", c.method) == 1;
            // Static methods must be reached in both passes, instance methods only in the second.
            // For displayingAchievement in the first pass both sides are false.
            EXPECT_EQ(reached, m->isStatic || instance);
            if (!m->isStatic) {
                EXPECT_EQ(host::HostLog::instance().count("activity", "getInstanceMyJNI"), 1u);
            }
        }
    }
    // The last row ran with an instance, so the bridge would otherwise carry it into later tests.
    resetHostBridge();
}

// In a descriptor the parentheses hold the parameters and the result follows: "()I" takes nothing
// and returns an int, "(I)V" takes an int and returns nothing.
TEST_F(HostTest, MethodTableCarriesTheJniSignatures) {
    struct Sig {
        const char* name;
        const char* signature;
        bool isStatic;
    } expected[] = {
        {"androidGarbageGollection", "()V", true},
        {"openBrowser", "(Ljava/lang/String;)V", true},
        {"getExternalStorageDirectoryMyJNI", "()Ljava/lang/String;", true},
        {"getVersionCodeMyJNI", "()Ljava/lang/String;", true},
        {"getPackageNameMyJNI", "()Ljava/lang/String;", true},
        {"getVersionNameMyJNI", "()Ljava/lang/String;", true},
        {"googleApiClientIsConnectedMyJNI", "()I", false},
        {"googleApiClientConnectMyJNI", "()V", false},
        {"googleApiClientDisConnectMyJNI", "()V", false},
        {"displayingLeaderboard", "(Ljava/lang/String;)V", false},
        {"displayingAchievement", "()V", false},
        {"displayingSavedGames", "()V", false},
        {"submitLeaderboardScore", "(Ljava/lang/String;I)V", false},
        {"submitWeeklyLeaderboardScore", "(I)V", false},
        {"getLeaderboardScore", "(Ljava/lang/String;)V", false},
        {"unlockAchievement", "(Ljava/lang/String;)V", false},
        {"incrementalAchievement", "(Ljava/lang/String;I)V", false},
        {"getGoogleAchievementIdList", "()V", false},
        {"submitAchievementSavedData", "(Ljava/lang/String;)I", false},
        {"checkPermission", "()V", false},
    };
    for (const Sig& e : expected) {
        SCOPED_TRACE(e.name);
        const ActivityMethod* m = findActivityMethod(e.name);
        ASSERT_NE(m, nullptr);
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(m->signature, e.signature);
        EXPECT_EQ(m->isStatic, e.isStatic);
    }
    const ActivityMethod* inst = findActivityMethod("getInstanceMyJNI");
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(inst->isStatic);
    // An unknown name gives null and not a default entry, so users of the table have to check the
    // result.
    EXPECT_EQ(findActivityMethod("noSuchMethod"), nullptr);
}

}  // namespace
