// The results screen after a won weekly dungeon (play types 2 and 3). Built like the stage
// results screen on the shared results base, without a random box or stars: the clear
// rewards (4), the weekly event rewards under the week's illustration (5), the loot and the
// count-up with the weekly total (3), the unlock messages (6), a feedback check (7) and the
// lobby popup back to the weekly dungeon screen (8).
//
// The back key removes the first open popup; a closed clear reward moves on to the event
// rewards and a closed event reward to the lobby popup; with nothing open it jumps to the
// lobby popup (cancelling the count-up and its delay), or at step 8 opens the weekly screen.
#pragma once

#include "stage/BoxOpenRewardPopup.h"
#include "stage/ResultScreenLayer.h"

class WeeklyDungeonWinScene : public ResultScreenLayer, public BoxRewardPopupHost {
public:
    static WeeklyDungeonWinScene* create() { return eng::createAutoreleased<WeeklyDungeonWinScene>(); }
    static eng::Scene* createScene() { return sceneWith<WeeklyDungeonWinScene>(); }
    static WeeklyDungeonWinScene* fromScene(eng::Scene* scene) { return layerOf<WeeklyDungeonWinScene>(scene); }
    bool init() override;

    void showBoxReward() override;
    void checkWinSceneShowType() override;
    void showEventRewardPopup();
    void popupClearRewardCloseButton() override;
    void showStageWinReward() { showLootAndStartCountUp(); }
    void showTotalScore() override;
    void checkFeedbackPopupMsg();
    void popupNextStage();
    void showLeaderboardBtn(eng::Node* panel);
    void pressPopupkButton(const std::string& buttonName);
    void checkRunBtnType();
    void onBackKey() override;

    // Members no control reaches: a random box like the stage results screen's, outside the
    // sequence; the main leaderboard; the ad end.
    void showPopUpRewardRandombox();
    void pressRandomBoxButton();
    void popupBoxRewardBackButton();
    void pressLeaderboardButton();
    void checkAdEndNextAction() { checkRunBtnType(); }

    const std::vector<_MMSDI_REWARD_NFO>& boxRewardList() const override { return boxRewards_; }
    void replaceBoxRewardPopup(eng::Node* popup) override { ResultScreenLayer::replaceBoxRewardPopup(popup); }
    void closeBoxRewardPopup() override { popupBoxRewardBackButton(); }

protected:
    int popupHostType() const override { return 26; }
    int stepAfterClearRewards() const override { return 5; }
};
