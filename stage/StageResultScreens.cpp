/*
 * Turns a stage result record into the screen on display. Each handled kind creates its scene,
 * fetches the screen object from it, hands over the record and only then starts the reward
 * display, which can thus rely on the record being set. The switch of scenes comes last, so a
 * false return leaves the running scene in place.
 */
#include "stage/StageResultScreens.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "stage/StageFailScene.h"
#include "stage/StageWinScene.h"
#include "stage/WeeklyDungeonWinScene.h"

bool showStageResultScreen(const StageResultRecord& result) {
    eng::Scene* scene = nullptr;
    if (result.kind == StageResultRecord::STAGE_WIN) {
        scene = StageWinScene::createScene();
        StageWinScene* win = StageWinScene::fromScene(scene);
        if (!win) return false;
        win->setResult(result);
        win->showBoxReward();
    } else if (result.kind == StageResultRecord::STAGE_FAIL) {
        scene = StageFailScene::createScene();
        StageFailScene* fail = StageFailScene::fromScene(scene);
        if (!fail) return false;
        fail->setResult(result);
        fail->showStageFailReward();
    } else if (result.kind == StageResultRecord::WEEKLY_WIN) {
        scene = WeeklyDungeonWinScene::createScene();
        WeeklyDungeonWinScene* weekly = WeeklyDungeonWinScene::fromScene(scene);
        if (!weekly) return false;
        weekly->setResult(result);
        weekly->showBoxReward();
    } else {
        ENG_WARN("results: no screen for result kind %d yet", int(result.kind));
        return false;
    }
    eng::Director* d = eng::Director::getInstance();
    // replaceScene needs a scene to replace; with none running, the director is started with this
    // one.
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    return true;
}
