#include "data/progress/ScreenServices.h"

#include "data/util/NodeUtils.h"

namespace {

class NoScreens : public ScreenServices {
public:
    BattleSceneLink* runningBattleScene() override { return nullptr; }
    void showResultScreen(const StageResultRecord&) override {}
    void allCleanupMemory() override { ::allCleanupMemory(); }
    void googleAnalyticsHeroBuyLogEvent(const std::string&, int) override {}
};

NoScreens g_noScreens;
ScreenServices* g_services = nullptr;

}  // namespace

ScreenServices* getScreenServices() { return g_services ? g_services : &g_noScreens; }
void setScreenServices(ScreenServices* services) { g_services = services; }
