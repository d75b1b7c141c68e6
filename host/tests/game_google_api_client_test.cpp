/*
 * Follows achievements through the in-memory mirror: the scripted activity reports its list, the
 * natives queue it, and draining the queue fills and links the entries. Game progress then gathers
 * in each entry until a check call sends it to the activity. MirrorTest runs the reporting part
 * before each of its cases, while the tests on plain HostTest add entries by hand. The mirror is a
 * singleton, so cases that need an unreported one destroy it and fetch a new pointer.
 */
#include <gmock/gmock.h>

#include "host/HostActivity.h"
#include "host/HostBridge.h"
#include "host/HostNatives.h"
#include "host/tests/HostTestSupport.h"
#include <functional>
#include <limits>

using host_test::HostTest;

namespace {

// "achievement_data" lines: column 0 the game id, column 11 the Play Games id.
std::vector<std::string> g_lines;
const std::vector<std::string>* lines() { return &g_lines; }
// line("ach_kill", "G_KILL") gives "ach_kill,n,1,2,3,4,5,6,7,8,9,G_KILL,gc". Column 12 is the same
// "gc" in each line, so these lines do not suit tests that look entries up by that id.
std::string line(const std::string& gameId, const std::string& googleId) {
    return gameId + ",n,1,2,3,4,5,6,7,8,9," + googleId + ",gc";
}

class MirrorTest : public HostTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, so it has to be called by hand, and first.
        HostTest::SetUp();
        // Lines and report overlap in two ids only: G_MISSING is in the lines but never reported,
        // and G_UNLINKED is reported but has no line.
        g_lines = {line("ach_kill", "G_KILL"), line("ach_clear", "G_CLEAR"), line("ach_none", "G_MISSING")};
        // Has to be set before the queue is drained, because linking reads these lines when the
        // reported list ends.
        GameGoogleApiClient::setAchievementDataSource(lines);
        // The activity reports its list through the natives.
        auto& s = host::HostActivity::instance().script();
        s.achievements = {{"G_KILL", false, true, 0}, {"G_CLEAR", false, false, 0}, {"G_UNLINKED", false, false, 0}};
        host::HostActivity::instance().sendAchievementList();
        // The natives only queue their work; without draining, the mirror would still be empty
        // when the tests start.
        drainMainQueue();
        m = GameGoogleApiClient::getInstance();
    }
    // Borrowed from the singleton. It dangles after destroyInstance, so a test that calls that
    // must fetch it again.
    GameGoogleApiClient* m = nullptr;
};

TEST_F(MirrorTest, ReportedListIsLinkedToTheGameAchievements) {
    // Three reported entries, not four: a line whose id was never reported creates no entry.
    ASSERT_EQ(m->achievements.size(), 3u);
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->gameId, "ach_kill");
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_CLEAR")->gameId, "ach_clear");
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_UNLINKED")->gameId, "");
    EXPECT_EQ(m->getOneGoogleAchievementInfoByGameAchId("ach_none"), nullptr);
    // A second report updates entries in place.
    m->addGoogleAchievementInfoByGoogleApi("G_KILL", false, true, 9);
    EXPECT_EQ(m->achievements.size(), 3u);
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->currentSteps, 9);
}

TEST_F(MirrorTest, IncrementalStepsAreSentTogetherOnce) {
    // For an incremental achievement each call counts as one step, even with 0 as the second
    // argument.
    for (int i = 0; i < 3; ++i) m->checkAchievementInfo("ach_kill", 0);
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->pending, 3);
    host::HostLog::instance().clear();
    // The first call sends the 3 gathered steps and sets pending to 0, so the second finds nothing
    // to send.
    m->checkIncrementalAchievement();
    m->checkIncrementalAchievement();
    auto calls = host::HostLog::instance().callsOf("activity");
    ASSERT_EQ(host::HostLog::instance().count("activity", "incrementalAchievement"), 1u);
    // The log keeps arguments as text, hence "3". The lookup of the instance is logged before the
    // call itself, so the call is the last entry.
    EXPECT_THAT(calls.back().args, ::testing::ElementsAre("G_KILL", "3"));
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->pending, 0);
}

TEST_F(MirrorTest, UnlockIsSentOnceAfterCompletion) {
    m->checkAchievementInfo("ach_clear", 0);  // not completed yet
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_CLEAR")->pending, 0);
    // For an achievement that is not incremental the second argument tells whether it is
    // completed. Reporting completion twice must still lead to a single unlock.
    m->checkAchievementInfo("ach_clear", 1);
    m->checkAchievementInfo("ach_clear", 1);
    host::HostLog::instance().clear();
    m->checkUnlockAchievement();
    EXPECT_EQ(host::HostLog::instance().count("activity", "unlockAchievement"), 1u);
    EXPECT_TRUE(m->getOneGoogleAchievementInfo("G_CLEAR")->unlocked);
    // The log is not cleared here, so the count of 1 below covers both rounds and shows that an
    // unlocked entry is not sent again.
    m->checkAchievementInfo("ach_clear", 1);
    m->checkUnlockAchievement();
    EXPECT_EQ(host::HostLog::instance().count("activity", "unlockAchievement"), 1u);
    // Index 1 is G_CLEAR in the list from SetUp; the simulated activity has recorded the unlock
    // too.
    EXPECT_TRUE(host::HostActivity::instance().script().achievements[1].unlocked);
}

TEST_F(MirrorTest, StepsForUnlinkedAchievementsAreLost) {
    GameGoogleApiClient::destroyInstance();
    m = GameGoogleApiClient::getInstance();
    m->addGoogleAchievementInfoByGoogleApi("G_KILL", false, true, 0);  // list not ended: not linked
    // The entry has no game id until the list is ended, so the lookup finds nothing and the step
    // is dropped. Linking afterwards does not bring it back.
    m->checkAchievementInfo("ach_kill", 1);
    m->endGoogleAchievementInfoByGoogleApi();
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->pending, 0);
    m->checkIncrementalAchievement();
    EXPECT_EQ(host::HostLog::instance().count("activity", "incrementalAchievement"), 0u);
}

TEST_F(MirrorTest, InitialValues) {
    GameGoogleApiClient::destroyInstance();
    m = GameGoogleApiClient::getInstance();
    EXPECT_TRUE(m->autoSignIn);
    EXPECT_EQ(m->mainBoardScore, 0);
    EXPECT_EQ(m->weeklyScore, 0);
    // -1 stands for no answer yet; 0 and 1 are real answers.
    EXPECT_EQ(m->permissionType, -1);
    EXPECT_TRUE(m->achievements.empty());
}

// ---- the mirror

std::vector<std::string> g_auditLines;
const std::vector<std::string>* auditLines() { return &g_auditLines; }

// Runs without the MirrorTest setup, so the two entries added here are the only ones and nothing
// is linked before the list ends.
TEST_F(HostTest, LinkingAlsoTakesTheGameCenterIdOfColumnTwelve) {
    g_auditLines = {
        "ach_kill,n,1,2,3,4,5,6,7,8,9,G_KILL,gc_kill",
        "ach_clear,n,1,2,3,4,5,6,7,8,9,G_CLEAR,-1",
    };
    GameGoogleApiClient::setAchievementDataSource(auditLines);
    auto* m = GameGoogleApiClient::getInstance();
    m->addGoogleAchievementInfoByGoogleApi("G_KILL", false, true, 0);
    m->addGoogleAchievementInfoByGoogleApi("G_CLEAR", false, false, 0);
    m->endGoogleAchievementInfoByGoogleApi();
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->gameCenterId, "gc_kill");
    // "-1" is turned into an empty id while linking, which is why the lookup of "-1" at the end
    // finds no entry.
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_CLEAR")->gameCenterId, "") << "\"-1\" names none";
    ASSERT_EQ(m->getOneGameCenterAchievementInfo("gc_kill"), m->getOneGoogleAchievementInfo("G_KILL"));
    m->setGameCenterAchievementPercent("gc_kill", 40.0);
    EXPECT_DOUBLE_EQ(m->getOneGoogleAchievementInfo("G_KILL")->percent, 40.0);
    EXPECT_EQ(m->getOneGameCenterAchievementInfo("-1"), nullptr);
}

TEST_F(HostTest, PendingStepsOfAnUnlockedIncrementalEntryDoNotOverflow) {
    g_auditLines = {"ach_kill,n,1,2,3,4,5,6,7,8,9,G_KILL,gc_kill"};
    GameGoogleApiClient::setAchievementDataSource(auditLines);
    auto* m = GameGoogleApiClient::getInstance();
    m->addGoogleAchievementInfoByGoogleApi("G_KILL", true, true, 0);
    m->endGoogleAchievementInfoByGoogleApi();
    // Set by hand to the edge value, since reaching it through single steps would take over two
    // billion calls.
    m->getOneGoogleAchievementInfo("G_KILL")->pending = std::numeric_limits<int>::max();
    m->checkAchievementInfo("ach_kill", 1);
    EXPECT_EQ(m->getOneGoogleAchievementInfo("G_KILL")->pending, std::numeric_limits<int>::max());
    host::HostLog::instance().clear();
    m->checkIncrementalAchievement();
    EXPECT_EQ(host::HostLog::instance().count("activity", "incrementalAchievement"), 0u) << "unlocked: not sent";
}

}  // namespace
