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
#include "stage/CommonBasicPopup.h"
#include "stage/overlay/OverlayHosts.h"

class StageWinScene : public eng::Layer,
                      public OverlayStageWinScreen,
                      public CommonPopupHost,
                      public BoxRewardPopupHost {
public:
    static constexpr float kStarSeconds = 1.f;
    static constexpr float kAfterCountUpSeconds = 3.5f;

    static StageWinScene* create() { return eng::createAutoreleased<StageWinScene>(); }
    // A new scene holding the layer under tag 1000000.
    static eng::Scene* createScene();
    static StageWinScene* fromScene(eng::Scene* scene);
    bool init() override;

    // The booking's record (before showBoxReward).
    void setResult(const StageResultRecord& result);
    void showBoxReward();
    void checkWinSceneShowType();

    // ---- steps
    void showPopUpRewardRandombox();
    void pressRandomBoxButton();
    void popupBoxRewardBackButton();
    void showClearRewardPopup();
    void popupClearRewardCloseButton();
    void showStageStarShow();
    void pressWinSceneShowType();
    void showStageWinReward();
    void showPlayingRewardItemList();
    void showTotalScore();
    void frameTickUpdate(float dt);
    void showPopupMessage();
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

    // ---- popups held
    void replaceCommonPopup(eng::Node* popup) override;
    void pressPopUpCloseButton() override;
    void replaceBoxRewardPopup(eng::Node* popup) override;
    const std::vector<_MMSDI_REWARD_NFO>& boxRewardList() const override { return boxRewards_; }
    void closeBoxRewardPopup() override { popupBoxRewardBackButton(); }
    void removePopupNode();
    void removePopUpBoxOpenReward();
    void removePopUpRewardRandomBox();
    void removeFeedbackEmptyLayer();
    void onBackKey();

    // ---- state, for tests
    int step() const { return step_; }
    int stepIndex() const { return index_; }
    int starCounter() const { return starCounter_; }
    float stars() const { return stars_; }
    float shownExp() const { return exp_; }
    int shownLevel() const { return level_; }
    eng::Node* base() const { return base_.get(); }
    eng::Node* commonPopup() const { return commonPopup_.get(); }
    eng::Node* boxOpenPopup() const { return boxPopup_.get(); }
    eng::Node* randomBoxPopup() const { return randomBox_.get(); }
    eng::Node* feedbackOverlay() const { return feedback_.get(); }
    eng::Node* nextStagePopup() const { return nextPopup_.get(); }

private:
    void goStep(int step);
    // Cancels the star calls, the count-up and the delay after it.
    void cancelTimedSteps();
    void jumpToNextStagePopup();
    void showAllStars();
    void updateExpWidgets();
    _ST_STAGE_OBJECT* lookUpStage(const std::string& id) const;

    eng::WeakRef<eng::Node> commonPopup_, boxPopup_, randomBox_, feedback_, nextPopup_, badge_, base_;
    std::vector<_MMSDI_REWARD_NFO> boxRewards_;
    StageResultRecord result_;
    int level_ = 0;
    float exp_ = 0.f;
    float maxExp_ = 1.f;
    float stars_ = 1.f;
    _ST_STAGE_PLAY* play_ = nullptr;
    _ST_STAGE_OBJECT* stage_ = nullptr;
    int choice_ = -1;
    int step_ = 0;
    int index_ = 0;
    float expStep_ = 1.f;
    int starCounter_ = -1;
    bool countingUp_ = false;
    _ST_J_HERO_INFO* leader_ = nullptr;
};
