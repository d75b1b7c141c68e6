// The map of the weekly dungeon: a grid of dungeons that open one after another as they are
// cleared, the first-clear and score rewards on offer with their collect buttons, the weekly
// total score with the leaderboard button, and the countdown to the end of the week's event.
// Everything is rebuilt from the game progress; the screen changes only the list count
// (clamped to 3 to 5) and the collected flags (saved at once).
#pragma once

#include <string>
#include <vector>

#include "app/services/ScreenHooks.h"
#include "data/progress/Progress.h"
#include "data/records/Boxes.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

class WeeklyDungeonScene : public eng::Layer, public WeeklyDungeonClock {
public:
    static WeeklyDungeonScene* create() { return eng::createAutoreleased<WeeklyDungeonScene>(); }
    // A new scene with the layer under the screen tag.
    static eng::Scene* createScene();
    bool init() override;

    // ---- builders
    void showDungeonList();
    void showFlashRewardInfo();
    void showScoreRewardInfo();
    void calcWeeklyDungeonEndTime() override;
    void endTimeCheckUpdate(float elapsed);

    // ---- handlers
    void pressBackButton();
    void pressGoldShop();
    void pressGemShop();
    void pressLeaderboardButton();
    void pressDungeonTypeButton(int dungeonNo);
    void pressFlashRwdBtn(int dungeonNo);
    void pressScoreRwdBtn(int score);
    void pressPopupCloseButton();
    void onBackKey();
    // Type 1 a first-clear reward (key: dungeon number), 2 a score reward (key: the score).
    void showWeeklyRewardPopup(int type, int key);
    void removeRwdPopupNode();

    // The cell layouts of dungeon number `no` in the shown grid, or null.
    eng::Node* dungeonIcon(int no) const;
    eng::Node* base() const { return base_.get(); }
    eng::Node* rewardPopup() const { return rewardPopup_.get(); }
    int rewardPopupType() const { return rewardPopupType_; }
    const std::vector<_MMSDI_REWARD_NFO>& boxRewards() const { return boxRewards_; }
    double secondsLeft() const { return secondsLeft_; }

    // The end of the week: 14:59:59 UTC on the date yyyymmdd, in epoch seconds; false when
    // the number is not a calendar date.
    static bool weekEndSeconds(int yyyymmdd, long long* seconds);
    // Whether cell (list, position) of the lists is open.
    static bool isCellUnlocked(const std::vector<std::vector<_EVT_WD_DATA>>& lists, size_t list, size_t pos);

private:
    void showRewardPanel(bool firstClear);
    void refreshRewardPanels();  // the panels of the lists that are not empty
    eng::Node* gridPanel() const;

    eng::WeakRef<eng::Node> rewardPopup_;
    int rewardPopupType_ = 0;  // 0 none, 1 first-clear, 2 score
    std::vector<_MMSDI_REWARD_NFO> boxRewards_;
    eng::WeakRef<eng::Node> base_;
    double secondsLeft_ = 0;
    int gridCount_ = 3;
};

// Switches to the weekly dungeon screen with a 1 s fade; `restartMusic` starts the lobby music.
void gotoWeeklyDungeonScene(bool restartMusic);
// The same without a transition.
void gotoWeeklyDungeonScene2(bool restartMusic);
