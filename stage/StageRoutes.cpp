#include "stage/StageRoutes.h"

#include "stage/ScreenRoutes.h"
#include "stage/StageStartScene.h"

void registerStageRoutes() {
    auto& table = ScreenRoutes::get();
    table.set(routes::kStageStart, [](const RouteArgs&) { gotoStageStartScene(); });
}
