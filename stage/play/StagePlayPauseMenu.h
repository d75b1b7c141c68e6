// The battle HUD's pause and quit: the pause toggle (pause button, resume button, the back
// key while loading, the application going to the background), the pause popup with its
// four option toggles, help, stage details and play summary, and the quit question that
// leaves the battle for the act stage map or the weekly dungeon screen, through the
// full-screen ad when one is ready. The battle scene owns it and forwards its
// BattleSceneLifecycle calls here; the popups go on the scene's HUD.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "data/progress/ScreenServices.h"
#include "engine/core/Node.h"

class PlayEndHost;

// The battle's loot summary: the battle record's picked-up items (BattleSceneRecord::items).
using PlayingRewardList = std::vector<_PLAYING_REWARD_ITEM>;
// Adds the count to the entry of the same item, or appends a new entry.
void addPlayingRewardItem(PlayingRewardList& list, const std::string& itemId, int count, const std::string& iconFile);

class StagePlayPauseMenu {
public:
    static constexpr int kPausePopupZ = 2;
    static constexpr int kQuitPopupZ = 3;
    static constexpr int kRewardHolderTag = 99999;

    // host outlives the menu (the scene owns both); rewards may be null (no summary).
    StagePlayPauseMenu(PlayEndHost& host, const PlayingRewardList* rewards);
    // Takes its popups off the HUD (their buttons call back into the menu).
    ~StagePlayPauseMenu();
    StagePlayPauseMenu(const StagePlayPauseMenu&) = delete;
    StagePlayPauseMenu& operator=(const StagePlayPauseMenu&) = delete;

    // Binds the HUD's "button_pause" to the pause toggle (once the HUD is built).
    void setupPauseButton();

    // ---- pausing
    void pauseBtnCallBack() { checkPauseBtnType(); }
    void checkPauseBtnType();
    void checkPauseAppForeground();
    void showPausePopup();
    void removePausePopup();

    // ---- the pause popup's controls
    void pressOptionOnOffButton(int tag);
    void pressHelpButton();
    void pressStageMoreButton();
    void pressPausePopupMoreCloseButton() { removePausePopupMoreNode(); }
    void removePausePopupMoreNode();
    void showPlayingRewardItemList();

    // ---- quitting
    void pressLobbyButton() { showQuitPopup(); }
    void showQuitPopup();
    void removeQuitPopUp();
    void pressPopUpCloseButton() { removeQuitPopUp(); }
    void lobbyGoBtnCallBack();
    void runPlayQuit();

    eng::Node* pausePopup() const { return pause_.get(); }
    eng::Node* quitPopup() const { return quit_.get(); }
    eng::Node* stageMorePopup() const { return more_.get(); }

private:
    void leaveBattle();

    PlayEndHost& host_;
    const PlayingRewardList* rewards_ = nullptr;
    eng::WeakRef<eng::Node> pause_, quit_, more_;
};
