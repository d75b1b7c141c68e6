// What the app shell and the service listeners need of screens that live in other parts of
// the game (the battle scene, the in-game menu, the weekly dungeon screen, the developer ad
// test panel, the result screens). Each screen implements the small interface it is asked
// through; tests use recording stand-ins.
#pragma once

#include <functional>
#include <string>

// The battle scene (the running scene's child tagged 1000000 during a battle).
class BattleSceneLifecycle {
public:
    virtual ~BattleSceneLifecycle() = default;
    virtual bool isBattlePaused() const = 0;  // the battle's pause flag is set
    virtual bool hasHud() const = 0;
    // The HUD pauses the battle and opens the pause popup.
    virtual void checkPauseBtnType() = 0;
    // The HUD lifts a pause taken while the battle was still loading.
    virtual void checkPauseAppForeground() = 0;
};

// The weekly dungeon screen recomputes its countdown from the clock.
class WeeklyDungeonClock {
public:
    virtual ~WeeklyDungeonClock() = default;
    virtual void calcWeeklyDungeonEndTime() = 0;
};

// The in-game menu grants the first pending ad gift.
class AdGiftReceiver {
public:
    virtual ~AdGiftReceiver() = default;
    virtual void showAdGiftPopup() = 0;
};

// A screen that asked for a rewarded revive video learns that the reward was earned
// (the video was watched to its end); a skipped video earns nothing.
class RewardedVideoReceiver {
public:
    virtual ~RewardedVideoReceiver() = default;
    virtual void onRewardedVideoEarned(int purpose) = 0;
};

// The developer ad test panel shows callback texts in its "txt_msg" text.
class AdTestPanelReceiver {
public:
    virtual ~AdTestPanelReceiver() = default;
    virtual void setAdTestMessage(const std::string& text) = 0;
};

// The next actions of the full-screen ad transit scene; the result screens fill these in.
struct TransitSceneActions {
    std::function<void(bool)> gotoLobby2;
    std::function<void(bool)> gotoWeeklyDungeonScene2;
    std::function<bool()> winScnStageReplay;
    std::function<bool()> winScnGotoNextStage;
    // Name of the current act's ending cut-scene, and the player of a cut-scene in a scene.
    std::function<std::string()> currentActEndingCutscene;
    std::function<void(const std::string&, void* scene)> runCutsceneAniLayerWithScene;
};
TransitSceneActions& transitSceneActions();
