#include "stage/StageRoutes.h"

#include "stage/ScreenRoutes.h"
#include "stage/StageStartScene.h"
#include "stage/WeeklyDungeonScene.h"
#include "stage/WeeklyDungeonStartScene.h"

void registerStageRoutes() {
    auto& table = ScreenRoutes::get();
    table.set(routes::kStageStart, [](const RouteArgs&) { gotoStageStartScene(); });
    table.set(routes::kWeeklyDungeon, [](const RouteArgs& args) { gotoWeeklyDungeonScene(args.flag); });
    table.set(routes::kWeeklyDungeonStart, [](const RouteArgs&) { gotoWeeklyDungeonStartScene(); });
}

void fillStageTransitActions(TransitSceneActions& actions) {
    actions.gotoWeeklyDungeonScene2 = [](bool restartMusic) { gotoWeeklyDungeonScene2(restartMusic); };
}
