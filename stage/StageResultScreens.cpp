#include "stage/StageResultScreens.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "stage/StageWinScene.h"

bool showStageResultScreen(const StageResultRecord& result) {
    if (result.kind != StageResultRecord::STAGE_WIN) {
        ENG_WARN("results: no screen for result kind %d yet", int(result.kind));
        return false;
    }
    eng::Scene* scene = StageWinScene::createScene();
    StageWinScene* win = StageWinScene::fromScene(scene);
    if (!win) return false;
    win->setResult(result);
    win->showBoxReward();
    eng::Director* d = eng::Director::getInstance();
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    return true;
}
