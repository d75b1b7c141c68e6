/*
 * Resets the target counters, waits, then swaps in the battle scene. init starts a delayed
 * sequence whose callback is goPlayScene, and that empties this layer and cleans up memory before
 * the battle is built.
 */
#include "stage/LoadingScene.h"

#include "data/progress/ScreenServices.h"
#include "data/progress/StagePlay.h"
#include "data/util/NodeUtils.h"
#include "app/services/GameSound.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "host/HostBridge.h"
#include "stage/StagePlayScene.h"

eng::Scene* LoadingScene::createScene(int targetSceneType) {
    (void)targetSceneType;
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (LoadingScene* layer = create()) scene->addChild(layer);
    // A layer that could not be created leaves the scene empty; null means the scene itself
    // failed.
    return scene;
}

bool LoadingScene::init() {
    if (!Layer::init()) return false;
    setName("LoadingScene");
    if (_ST_STAGE_PLAY* play = getStagePlayP()) {
        play->targetCount = 0;
        play->targetTotal = 0;
    }
    nodeMoveToCenterPos(this, true);
    runAction(eng::Sequence::create({eng::DelayTime::create(kDelay), eng::CallFunc::create([this] { goPlayScene(); })}));
    return true;
}

void LoadingScene::goPlayScene() {
    GameSound::getInstance()->gameStopBackgroundMusic(false);
    removeAllChildren();
    getScreenServices()->allCleanupMemory();
    ::androidGarbageGollection();
    // The battle scene is created only here, after the cleanup, so the purge cannot touch what it
    // loads.
    eng::Director::getInstance()->replaceScene(StagePlayScene::createScene());
}
