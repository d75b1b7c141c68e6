#include "data/progress/ScreenServices.h"

#include <atomic>
#include <thread>

#include "data/util/NodeUtils.h"

namespace {

class NoScreens : public ScreenServices {
public:
    BattleSceneLink* runningBattleScene() override { return nullptr; }
    void showResultScreen(const StageResultRecord&) override {}
    // Still acts without screens: it forwards to the global function, and the leading :: keeps it
    // from calling itself.
    void allCleanupMemory() override { ::allCleanupMemory(); }
    void googleAnalyticsHeroBuyLogEvent(const std::string&, int) override {}
};

NoScreens g_noScreens;
std::atomic<ScreenServices*> g_services{nullptr};
std::atomic<std::thread::id> g_owner{};

}  // namespace

ScreenServices* getScreenServices() {
    ScreenServices* s = g_services.load();
    return s && std::this_thread::get_id() == g_owner.load() ? s : &g_noScreens;
}
void setScreenServices(ScreenServices* services) {
    g_owner = std::this_thread::get_id();
    g_services = services;
}
