// Fixture of the battle scene tests: the stage screens' fixture (sample tables, documents,
// band and party, headless director) with screen services that find the running battle and
// count cache purges, and helpers that enter a battle through the loading scene and count
// its loading layer to a given number.
#pragma once

#include "battle/world/TileMapCombineNode.h"
#include "data/progress/ScreenServices.h"
#include "data/progress/StagePlay.h"
#include "stage/LoadingLayer.h"
#include "stage/LoadingScene.h"
#include "stage/StagePlayScene.h"
#include "stage/tests/StageScreenTestSupport.h"

namespace stage_test {

class RecordingBattleServices : public ScreenServices {
public:
    BattleSceneLink* runningBattleScene() override { return ::runningBattleScene(); }
    void showResultScreen(const StageResultRecord&) override { ++results; }
    void allCleanupMemory() override { ++cleanups; }
    void googleAnalyticsHeroBuyLogEvent(const std::string&, int) override {}
    int cleanups = 0, results = 0;
};

class StagePlaySceneTest : public StageScreenTest {
protected:
    void SetUp() override {
        StageScreenTest::SetUp();
        setScreenServices(&services_);
        stagePlaySceneHooks() = StagePlaySceneHooks();
    }
    void TearDown() override {
        stagePlaySceneHooks() = StagePlaySceneHooks();
        setScreenServices(nullptr);
        StageScreenTest::TearDown();
    }

    // Records the play and runs the loading scene; after 0.7 s the battle scene runs.
    StagePlayScene* enterBattle(const std::string& stageId, int playType = PLAY_STAGE) {
        setStagePlay(stageId, playType);
        getStagePlayP()->stageId = stageId;
        getStagePlayP()->playType = playType;
        driver_->runScene(LoadingScene::createScene(1));
        for (int i = 0; i < 120 && !runningBattleScene(); ++i) driver_->step();
        return runningBattleScene();
    }
    // Steps until the loading layer has counted to n (or is gone).
    void countTo(int n) {
        for (int i = 0; i < 200; ++i) {
            StagePlayScene* scene = runningBattleScene();
            LoadingLayer* layer = scene ? scene->loadingLayer() : nullptr;
            if (!layer || layer->count() >= n || layer->stopped()) return;
            driver_->step();
        }
    }
    int count() {
        StagePlayScene* scene = runningBattleScene();
        return scene && scene->loadingLayer() ? scene->loadingLayer()->count() : -1;
    }
    // The sample stage loaded to the end and its start animation played: play state 1.
    StagePlayScene* playSampleStage() {
        StagePlayScene* scene = enterBattle("stga0_0");
        if (!scene) return nullptr;
        countTo(100);
        driver_->step();
        // The stage script's map start shows the stage's info popup first (tapped away here),
        // then starts the stage's start animation; its end starts play.
        scene->removeDeungeonInfoPopup();
        for (int i = 0; i < 600 && scene->getPlayState() != 1; ++i) driver_->step();
        if (scene->getPlayState() != 1) {
            scene->showSpineAnimation(1);
            for (int i = 0; i < 600 && scene->getPlayState() != 1; ++i) driver_->step();
        }
        return scene;
    }

    RecordingBattleServices services_;
};

}  // namespace stage_test
