// The achievements popup of the main menu hub: one row per line of the achievement table with
// its texts, icon and either its progress or its collect button, the collect popup that grants
// the reward once, and a help text. It lives in the hub's popup holder.
#pragma once

#include <string>
#include <vector>

#include "data/progress/AchievementRecords.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

struct _MIGMDA_ACHIEVEMENT_INFO {
    GAME_ACHIEVEMENT_INFO* progress = nullptr;  // owned by the common play info's list
    std::string googleId;                       // field 11
    std::string text10;                         // field 10
    float percent = 0.f;                        // the gauge: steps over target
    std::string nameKey;                        // field 1
    std::string descKey;                        // field 2
    std::string icon;                           // field 3
    std::string text4;                          // field 4
    std::string rewardKind;                     // field 5
    std::string rewardValue;                    // field 6
    int rewardCount = 0;                        // field 7
    eng::WeakRef<eng::Node> row;
};

// Reads the achievement table into rows, creating missing progress records (and the step
// targets when the progress list was empty before).
void loadAchievementData(std::vector<_MIGMDA_ACHIEVEMENT_INFO>& rows);
// The progress text of a row: special forms for the play-time and the two play-day rows.
std::string achievementProgressText(const _MIGMDA_ACHIEVEMENT_INFO& row);

class MainInGameMenuSceneDetailAchievements : public eng::Layer {
public:
    static constexpr const char* kLayout = "Res/ui_menu_achievements.csb";
    static constexpr const char* kRowLayout = "Res/part_achievement_info.csb";
    static constexpr const char* kCollectLayout = "Res/popup_common_reward_0.csb";
    // Play Games ids of the rows with halved steps, and of the 7- and 30-day rows.
    static constexpr const char* kHalfStepsGoogleId = "gpg_acmt_neko_100";
    static constexpr const char* kWeekGoogleId = "gpg_acmt_total_play_day_7";
    static constexpr const char* kMonthGoogleId = "gpg_acmt_total_play_day_30";
    // No table row grants more item pieces than this.
    static constexpr int kMaxRewardCount = 999;

    static MainInGameMenuSceneDetailAchievements* create() {
        return eng::createAutoreleased<MainInGameMenuSceneDetailAchievements>();
    }
    // The popup built over no rows (the trophy room's tab builds it before any are loaded).
    static MainInGameMenuSceneDetailAchievements* createWithoutRows() {
        return eng::createAutoreleased<MainInGameMenuSceneDetailAchievements>(false);
    }
    bool init() override { return init(true); }
    bool init(bool loadRows);

    void show_detail_acheivement_layout();
    void pressCloseButton();
    void pressHelpButton();
    void pressAchievementButton() {}  // the Play Games screen has no button here
    void pressListItemSelectButton(int index, eng::ui::TouchEventType type);
    void pressCollectButton(int index);
    void pressPopupCollectButton(int index);
    void pressPopupCloseButton() { removeCollectPopup(); }
    void pressCommonHelpPopupCloseBtn() { removeHelpPopup(); }
    void showCollectPopup(int index);
    // Grants the row's reward; false when nothing could be granted (the row stays collectable).
    bool addAchievementCollcetReward(int index);
    void removeCollectPopup();
    void removeHelpPopup();
    void showAchievementBtn();

    const std::vector<_MIGMDA_ACHIEVEMENT_INFO>& rows() const { return rows_; }
    eng::Node* base() const { return base_.get(); }
    eng::Node* collectPopup() const { return collectPopup_.get(); }
    eng::Node* helpPopup() const { return helpPopup_.get(); }

private:
    std::vector<_MIGMDA_ACHIEVEMENT_INFO> rows_;
    std::vector<eng::ui::TapMarker> markers_;
    eng::WeakRef<eng::Node> base_;
    eng::WeakRef<eng::Node> root_;
    eng::WeakRef<eng::Node> social_;
    eng::WeakRef<eng::Node> collectPopup_;
    eng::WeakRef<eng::Node> helpPopup_;
};
