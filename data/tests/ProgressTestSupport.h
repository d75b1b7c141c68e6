// Fixture of the progress tests: the records fixture (sample tables and hero files, slot 0
// with "chhero_3") plus the act documents, a fresh common play info, statistics and flags,
// and recording stand-ins for the battle scene and the result screens.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/Progress.h"
#include "data/progress/ScreenServices.h"
#include "data/progress/StagePlay.h"
#include "data/store/JsonHelpers.h"
#include "data/tests/RecordsTestSupport.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostActivity.h"
#include "host/HostBridge.h"
#include "host/HostLog.h"

namespace progress_test {

// Keeps what the code under test sends to the battle scene in public fields, so that a test can
// set up the record beforehand and check the calls afterwards.
class FakeBattleScene : public BattleSceneLink {
public:
    BattleSceneRecord rec;
    bool hud = true;
    std::vector<std::string> weeklyChecks;
    std::vector<std::string> feedback;
    int released = 0;
    // Handed out by reference: changes made through the link show up in rec, and the other way
    // round.
    BattleSceneRecord& record() override { return rec; }
    bool hasHud() const override { return hud; }
    void hudCheckWeeklyTargetInfo(const std::string& f) override { weeklyChecks.push_back(f); }
    void showFeedbackMessage(const std::string& k) override { feedback.push_back(k); }
    // Adds up the modes instead of counting calls: two releases with mode 1 give 2, and one with
    // mode 0 leaves no trace.
    void releaseBattleResources(int mode) override { released += mode; }
};

class FakeScreens : public ScreenServices {
public:
    // Null stands for no running battle. The pointer is not owned.
    FakeBattleScene* battle = nullptr;
    std::vector<StageResultRecord> shown;
    std::vector<std::string> heroEvents;
    int cleanups = 0;
    BattleSceneLink* runningBattleScene() override { return battle; }
    // Stores a copy, so later changes to the caller's record do not alter what was shown.
    void showResultScreen(const StageResultRecord& r) override { shown.push_back(r); }
    void allCleanupMemory() override { ++cleanups; }
    void googleAnalyticsHeroBuyLogEvent(const std::string& id, int how) override {
        // Joins both arguments into one string to compare, such as "chhero_3:1" for id "chhero_3"
        // and how 1.
        heroEvents.push_back(id + ":" + std::to_string(how));
    }
};

class ProgressTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        // Must come first: it makes the folder that put() writes into and the tables and slot the
        // progress code works with.
        RecordsTest::SetUp();
        const char* src = std::getenv("GAME_TEST_SRC");
        ASSERT_NE(src, nullptr);
        namespace fs = std::filesystem;
        for (const auto& e : fs::directory_iterator(fs::path(src) / "content" / "dataJson"))
            put("Res/dataJson/" + e.path().filename().string(), readText(e.path().string()));
        // The base SetUp has already used GamePlayCommonInfo while resetting medals, so that
        // instance is dropped here for a fresh one.
        resetProgressSingletons();
        // Registers a member of this fixture, which is why TearDown sets the services back to null
        // before the fixture is destroyed.
        setScreenServices(&screens);
        host::HostLog::instance().setFileEnabled(false);
        // The log, the activity and the bridge outlive a single test, so entries and state from an
        // earlier one are wiped here.
        host::HostLog::instance().clear();
        host::HostActivity::instance().reset();
        resetHostBridge();
    }
    void TearDown() override {
        setScreenServices(nullptr);
        resetProgressSingletons();
        RecordsTest::TearDown();
    }
    // Runs on both sides of a test. The singletons are destroyed, whereas the event flags are one
    // global array and are emptied in place.
    static void resetProgressSingletons() {
        GamePlayCommonInfo::destroyInstance();
        GameStatistic::destroyInstance();
        GameGoogleApiClient::destroyInstance();
        getEventFlageGlobalArrayData()->clear();
        initGameProgress();
    }
    // Stores the sample server document as save kind 8.
    void putServerDocument() {
        // SetUp has already asserted that the variable is set, so it is used here without another
        // check.
        const char* src = std::getenv("GAME_TEST_SRC");
        std::string text = readText(std::string(src) + "/content/server/zvevent_sample.json");
        ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_SERVER_EVENT), text));
    }
    // The sample as it stands in the source tree, for comparing with what putServerDocument stored
    // or the code made of it.
    static std::string serverDocumentText() {
        return readText(std::string(std::getenv("GAME_TEST_SRC")) + "/content/server/zvevent_sample.json");
    }
    // Deciphered and parsed save of a kind.
    static CJsonPtr saved(int kind) { return loadJsonDocument(getSaveDataFullPath(kind)); }
    bool exists(int kind) const { return std::filesystem::exists(getSaveDataFullPath(kind)); }

    // screens.battle starts as null, so a test that needs a running battle must set it to &battle
    // itself.
    FakeScreens screens;
    FakeBattleScene battle;
};

}  // namespace progress_test
