/*
 * Ties route names to the functions that open the stage screens, so that callers need only the
 * route table and not the scene classes. The battle route builds its loading scene itself from the
 * route's number, and the transit scene gets its weekly dungeon action separately.
 */
#include "stage/StageRoutes.h"

#include "engine/core/Director.h"
#include "stage/LoadingScene.h"
#include "stage/ScreenRoutes.h"
#include "stage/StageStartScene.h"
#include "stage/WeeklyDungeonScene.h"
#include "stage/WeeklyDungeonStartScene.h"

void registerStageRoutes() {
    auto& table = ScreenRoutes::get();
    table.set(routes::kStageStart, [](const RouteArgs&) { gotoStageStartScene(); });
    table.set(routes::kWeeklyDungeon, [](const RouteArgs& args) { gotoWeeklyDungeonScene(args.flag); });
    table.set(routes::kWeeklyDungeonStart, [](const RouteArgs&) { gotoWeeklyDungeonStartScene(); });
    // The battle: the loading scene of the mode, with a 0.3 s fade unless asked at once.
    table.set(routes::kStageLoading, [](const RouteArgs& args) {
        eng::Scene* scene = LoadingScene::createScene(args.number);
        // If no loading scene could be made, the current screen stays up.
        if (!scene) return;
        if (args.flag)
            eng::Director::getInstance()->replaceScene(scene);
        else
            eng::Director::getInstance()->replaceScene(scene, 0.3f);
    });
}

void fillStageTransitActions(TransitSceneActions& actions) {
    actions.gotoWeeklyDungeonScene2 = [](bool restartMusic) { gotoWeeklyDungeonScene2(restartMusic); };
}
