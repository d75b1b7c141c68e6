#include "stage/StageRoutes.h"

#include "stage/ScreenRoutes.h"
#include "stage/StageStartScene.h"
#include "stage/WeeklyDungeonStartScene.h"

void registerStageRoutes() {
    auto& table = ScreenRoutes::get();
    table.set(routes::kStageStart, [](const RouteArgs&) { gotoStageStartScene(); });
    table.set(routes::kWeeklyDungeonStart, [](const RouteArgs&) { gotoWeeklyDungeonStartScene(); });
}
