// The screens' services are reached only from the thread that installed them.
#include <gtest/gtest.h>

#include <thread>

#include "data/progress/ScreenServices.h"

namespace {
// The overrides are empty because the test only compares addresses; none of them is called.
class Screens : public ScreenServices {
public:
    BattleSceneLink* runningBattleScene() override { return nullptr; }
    void showResultScreen(const StageResultRecord&) override {}
    void allCleanupMemory() override {}
    void googleAnalyticsHeroBuyLogEvent(const std::string&, int) override {}
};
}  // namespace

TEST(ScreenServicesThreadTest, WorkersGetTheDoNothingStandIn) {
    Screens screens;
    setScreenServices(&screens);
    EXPECT_EQ(getScreenServices(), &screens);
    ScreenServices* seen = nullptr;
    // join() finishes the worker's write to seen before the checks below read it, so no lock is
    // needed.
    std::thread([&] { seen = getScreenServices(); }).join();
    EXPECT_NE(seen, &screens);
    EXPECT_NE(seen, nullptr);
    // Screens lives on this test's stack, so it is uninstalled before the pointer to it would
    // dangle.
    setScreenServices(nullptr);
    EXPECT_NE(getScreenServices(), &screens);
}
