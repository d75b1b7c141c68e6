/*
 * Supplies the defaults for booking a battle's result and leaving it, each handing on to a game
 * function, the route table or a scene change; a host that overrides them changes the exit without
 * touching the callers.
 */
#include "stage/play/PlayEndHost.h"

#include "app/services/EmptyScene.h"
#include "data/progress/Rewards.h"
#include "data/progress/WeeklyDungeon.h"
#include "engine/core/Director.h"
#include "stage/ScreenRoutes.h"
#include "stage/WeeklyDungeonScene.h"

void PlayEndHost::bookStageWin() { winTempStagePlay(); }
void PlayEndHost::bookStageFail() { failTempStagePlay(); }
void PlayEndHost::bookWeeklyWin() { winWeeklyDungeonPlay(); }
void PlayEndHost::gotoWeeklyDungeon() { gotoWeeklyDungeonScene(true); }

void PlayEndHost::quitToLobby() {
    // gotoLobby2(true): the act stage map at once, the music restarted.
    RouteArgs args;
    args.number = 1;
    args.flag = true;
    ScreenRoutes::get().go(routes::kLobby, args);
}

void PlayEndHost::quitToWeeklyDungeon() { gotoWeeklyDungeonScene2(true); }

void PlayEndHost::quitThroughFullScreenAd(int nextAction) {
    eng::Scene* scene = EmptyScene::createScene();
    if (!scene) return;
    eng::Director::getInstance()->replaceScene(scene);
    // The layer is a child of the new scene, so it is found by its tag and given nextAction.
    if (auto* layer = dynamic_cast<EmptyScene*>(scene->getChildByTag(EmptyScene::kTag))) layer->showFullScreenAd(nextAction);
}
