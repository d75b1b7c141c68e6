// The results screen after a won stage (play type 0) or act dungeon (play type 1). The
// booking fills the result record and calls showBoxReward; the screen then walks through its
// steps: a random reward box (1), the clear rewards (4), the stars one per second (2), the
// loot and the experience count-up (3), the unlock messages (6), the feedback overlay (7)
// and the next-stage popup (8) with replay, next stage and the act stage map.
//
// The back key removes the first open popup (feedback overlay, box-open popup, random box
// popup, common popup) and jumps to step 8; with none open it jumps to step 8, or at step 8
// goes to the act stage map. A jump to step 8 cancels the pending star call, the count-up
// (the experience and level are shown at their end values) and the delay after it, so no
// earlier step reopens later.
#pragma once

#include <string>
#include <vector>

#include "data/progress/Progress.h"
#include "data/progress/ScreenServices.h"
#include "data/records/HeroInfo.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "stage/BoxOpenRewardPopup.h"
#include "stage/ResultScreenLayer.h"
#include "stage/overlay/OverlayHosts.h"

class StageWinScene : public ResultScreenLayer, public OverlayStageWinScreen, public BoxRewardPopupHost {
public:
    static StageWinScene* create() { return eng::createAutoreleased<StageWinScene>(); }
    // A new scene holding the layer under tag 1000000.
    static eng::Scene* createScene() { return sceneWith<StageWinScene>(); }
    static StageWinScene* fromScene(eng::Scene* scene) { return layerOf<StageWinScene>(scene); }
    bool init() override;

    void setResult(const StageResultRecord& result) override;
    void showBoxReward() override;
    void checkWinSceneShowType() override;

    // ---- steps
    void showPopUpRewardRandombox();
    void pressRandomBoxButton();
    void popupBoxRewardBackButton();
    void showStageStarShow();
    void pressWinSceneShowType();
    void showStageWinReward() { showLootAndStartCountUp(); }
    void showTotalScore() override;
    void checkFeedbackPopupMsg();

    // ---- the next-stage popup and the choice
    void popupNextStage() override;
    void showLeaderboardBtn(eng::Node* panel);
    void pressLeaderboardButton();
    void pressPopupkButton(const std::string& buttonName);
    void checkRunBtnType();
    void checkAdEndNextAction() { checkRunBtnType(); }
    void showEndCutscene() override;
    void checkEpliogueCutsceneShow() override;
    int chosenButton() const override { return choice_; }
    void winScnGotoNextStage() override;
    bool winScnStageReplay() override;

    const std::vector<_MMSDI_REWARD_NFO>& boxRewardList() const override { return boxRewards_; }
    void replaceBoxRewardPopup(eng::Node* popup) override { ResultScreenLayer::replaceBoxRewardPopup(popup); }
    void closeBoxRewardPopup() override { popupBoxRewardBackButton(); }
    void onBackKey() override;

    int starCounter() const { return starCounter_; }
    float stars() const { return stars_; }

protected:
    void fillCurrencies(eng::Node* info) override;
    int popupHostType() const override { return 25; }
    int stepAfterClearRewards() const override { return 2; }

private:
    void jumpToNextStagePopup();
    void showAllStars();
    _ST_STAGE_OBJECT* lookUpStage(const std::string& id) const;

    eng::WeakRef<eng::Node> badge_;
    float stars_ = 1.f;
    int starCounter_ = -1;
};
