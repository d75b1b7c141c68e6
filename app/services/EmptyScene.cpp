/*
 * Runs the step between a full-screen ad and the next screen. showFullScreenAd() stores the next
 * action and starts a per-frame check; the AdMob listener later sets the state to dismissed, and
 * the check then runs the stored action through the transit hooks. The hooks are optional, so an
 * unset one is passed over.
 */
#include "app/services/EmptyScene.h"

#include "app/services/AdServices.h"
#include "app/services/ScreenHooks.h"
#include "engine/core/Director.h"

eng::Scene* EmptyScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    // If the layer cannot be created, the scene is still returned, without a child under kTag.
    if (EmptyScene* layer = EmptyScene::create()) scene->addChild(layer, 0, kTag);
    return scene;
}

bool EmptyScene::init() {
    if (!eng::Layer::init()) return false;
    nextAction_ = kNone;
    adState_ = kIdle;
    return true;
}

void EmptyScene::showFullScreenAd(int nextAction) {
    nextAction_ = nextAction;
    // State and check are in place before the ad is requested, so a dismissal cannot be
    // overwritten by kAdShown.
    adState_ = kAdShown;
    schedule([this](float dt) { checkAdState(dt); }, "emptySceneAdCheck");
    showAdMobScreen("fullscreen", this);
}

void EmptyScene::checkAdState(float) {
    if (adState_ != kAdDismissed) return;
    // Leaving kAdDismissed before the action runs keeps it from running twice.
    adState_ = kDone;
    unschedule("emptySceneAdCheck");
    TransitSceneActions& a = transitSceneActions();
    switch (nextAction_) {
        case kGotoLobby:
            if (a.gotoLobby2) a.gotoLobby2(true);
            break;
        case kGotoWeeklyDungeon:
            if (a.gotoWeeklyDungeonScene2) a.gotoWeeklyDungeonScene2(true);
            break;
        case kReplayStage:
            // The hook's true result asks for the ending cut-scene; on false nothing more happens
            // here.
            if (a.winScnStageReplay && a.winScnStageReplay()) showEndCutscene();
            break;
        case kNextStage:
            if (a.winScnGotoNextStage && a.winScnGotoNextStage()) showEndCutscene();
            break;
        default: break;
    }
}

void EmptyScene::showEndCutscene() {
    eng::Size win = eng::Director::getInstance()->getWinSize();
    if (auto* black = eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, win.width, win.height))
        addChild(black, 5);
    TransitSceneActions& a = transitSceneActions();
    if (a.runCutsceneAniLayerWithScene) {
        std::string name = a.currentActEndingCutscene ? a.currentActEndingCutscene() : std::string();
        a.runCutsceneAniLayerWithScene(name, getParent());
    }
}
