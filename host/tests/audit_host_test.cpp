/*
 * Checks three things: that the free-function wrappers reach the Android activity, that the method
 * table carries the right JNI signatures, and that the achievement mirror links and counts
 * correctly. The wrapper test runs a list of lambdas and judges them by what HostLog counted under
 * "activity", so the log is emptied before each call. The mirror tests put text lines in a
 * file-level vector, report entries by hand and then end the list, because only that last step
 * links entries to the lines.
 */
#include <gmock/gmock.h>

#include <functional>
#include <limits>

#include "host/HostActivity.h"
#include "host/HostBridge.h"
#include "host/HostNatives.h"
#include "host/tests/HostTestSupport.h"

using host_test::HostTest;

namespace {

// Storing the call as std::function<void()> lets wrappers with different parameters and return
// types share one list; results are dropped.
struct WrapperCase {
    const char* method;  // the activity method the wrapper must reach
    std::function<void()> call;
};

// Each name serves both as the key for findActivityMethod and as the method name counted in the
// log, so it must match the table letter for letter, including "androidGarbageGollection". The
// connect calls pass a null screen, so no scene is needed.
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
TEST_F(HostTest, AuditWrappersReachTheContractMethodsStaticOnTheClass) {
    // The 20 wrappers run once per instance state, 40 calls in all.
    for (bool instance : {false, true}) {
        for (const WrapperCase& c : wrapperCases()) {
            SCOPED_TRACE(std::string(c.method) + (instance ? " with instance" : " without instance"));
            host::resetAllServices();
            // The bridge keeps an activity instance once it has found one. Without this reset, a
            // later wrapper would skip the lookup and the count of "getInstanceMyJNI" below would
            // be 0 instead of 1.
            resetHostBridge();
            host::HostActivity::instance().script().instanceAvailable = instance;
            host::HostLog::instance().clear();
            c.call();
            const ActivityMethod* m = findActivityMethod(c.method);
            ASSERT_NE(m, nullptr);
            // Comparing with exactly 1 also catches a wrapper that calls the activity twice.
            const bool reached = host::HostLog::instance().count("activity", c.method) == 1;
            // For unlockAchievement without an instance, the count is 0 and false || false expects
            // just that; openBrowser is static, so it must be reached in both passes.
            EXPECT_EQ(reached, m->isStatic || instance);
            if (!m->isStatic) {
                // The lookup is logged even when it yields no instance, so one entry is expected
                // in both passes.
                EXPECT_EQ(host::HostLog::instance().count("activity", "getInstanceMyJNI"), 1u);
            }
        }
    }
    // Leaves no instance from the last case in the bridge for whatever runs next.
    resetHostBridge();
}

// Compares JNI descriptors as plain text. "(Ljava/lang/String;I)V" takes a string and an int and
// returns nothing, which fits submitLeaderboardScore("board", 3); a wrong letter would make a JNI
// method lookup fail.
TEST_F(HostTest, AuditMethodTableCarriesTheJniSignatures) {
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
        // A fatal assertion, since the next lines dereference the pointer.
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->signature, e.signature);
        EXPECT_EQ(m->isStatic, e.isStatic);
    }
    // The lookup method has to be static, because it is what supplies the instance the other
    // methods need.
    const ActivityMethod* inst = findActivityMethod("getInstanceMyJNI");
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(inst->isStatic);
    EXPECT_EQ(findActivityMethod("noSuchMethod"), nullptr);
}

// ---- the mirror

std::vector<std::string> g_auditLines;
// The mirror takes a function that returns a pointer, so the lines need static storage; a vector
// local to a test would be gone after it.
const std::vector<std::string>* auditLines() { return &g_auditLines; }

TEST_F(HostTest, AuditLinkingAlsoTakesTheGameCenterIdOfColumnTwelve) {
    // Columns count from 0: "ach_kill" is column 0, "9" is column 10, G_KILL is column 11 and
    // gc_kill is column 12.
    g_auditLines = {
        "ach_kill,n,1,2,3,4,5,6,7,8,9,G_KILL,gc_kill",
        "ach_clear,n,1,2,3,4,5,6,7,8,9,G_CLEAR,-1",
    };
    GameGoogleApiClient::setAchievementDataSource(auditLines);
    auto* m = GameGoogleApiClient::getInstance();
    // The arguments after the id are unlocked, incremental and current steps.
    m->addGoogleAchievementInfoByGoogleApi("G_KILL", false, true, 0);
    m->addGoogleAchievementInfoByGoogleApi("G_CLEAR", false, false, 0);
    m->endGoogleAchievementInfoByGoogleApi();
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->gameCenterId, "gc_kill");
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_CLEAR")->gameCenterId, "") << "\"-1\" names none";
    // Both lookups must return the same entry, not a copy; that is why the percent written through
    // "gc_kill" is read back through "G_KILL".
    ASSERT_EQ(m->getOneGameCenterAchievementInfo("gc_kill"), m->getOneGoogleAchievementInfo("G_KILL"));
    m->setGameCenterAchievementPercent("gc_kill", 40.0);
    EXPECT_DOUBLE_EQ(m->getOneGoogleAchievementInfo("G_KILL")->percent, 40.0);
    EXPECT_EQ(m->getOneGameCenterAchievementInfo("-1"), nullptr);
}

// Adding one step to the largest int would be signed overflow, which is undefined in C++. The
// entry is already unlocked, so the new step must leave the count as it is.
TEST_F(HostTest, AuditPendingStepsOfAnUnlockedIncrementalEntryDoNotOverflow) {
    g_auditLines = {"ach_kill,n,1,2,3,4,5,6,7,8,9,G_KILL,gc_kill"};
    GameGoogleApiClient::setAchievementDataSource(auditLines);
    auto* m = GameGoogleApiClient::getInstance();
    m->addGoogleAchievementInfoByGoogleApi("G_KILL", true, true, 0);
    m->endGoogleAchievementInfoByGoogleApi();
    m->getOneGoogleAchievementInfo("G_KILL")->pending = std::numeric_limits<int>::max();
    m->checkAchievementInfo("ach_kill", 1);
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->pending, std::numeric_limits<int>::max());
    host::HostLog::instance().clear();
    // The count is far above zero here, so it is the unlocked state that has to hold back the
    // send.
    m->checkIncrementalAchievement();
    EXPECT_EQ(host::HostLog::instance().count("activity", "incrementalAchievement"), 0u) << "unlocked: not sent";
}

}  // namespace
