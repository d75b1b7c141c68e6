// What the shared overlays (story dialogue, cut-scenes, the battle's start and boss
// animations, box opening, help, dungeon information and feedback popups) need of the
// screens they run over, and what they report to the stage event engine. A screen that can
// host an overlay implements its small interface on its screen layer (the running scene's
// child under tag 1000000); the overlay finds it there by type, so a screen is "the battle
// scene" exactly when its layer is an OverlayBattleScene. Every member has a do-nothing
// default. Tests use recording stand-ins.
#pragma once

#include <string>

class TileMapCombineNode;

// The battle scene.
class OverlayBattleScene {
public:
    virtual ~OverlayBattleScene() = default;
    virtual void hideHudMenu() {}
    virtual void showHudMenu() {}
    // checkGameBackgroundMusic, then play the battle's music again (after a cut-scene).
    virtual void resumeBattleMusic() {}
    // The HUD's control type: 1 the virtual pad, anything else touch control.
    virtual int hudControlType() const { return 0; }
    // The paused flag of the pause toggle.
    virtual bool isBattlePausedFlag() const { return false; }
    virtual void removeHelpPopup() {}
    virtual void removeDeungeonInfoPopup() {}
    // Sets (on 1) or clears (0) one of the run-check bits (2: the dungeon-info popup).
    virtual void setIsRunCheck(int bit, int on) { (void)bit; (void)on; }
    // The battle world (its skeleton cache serves the start and boss animations), or null.
    virtual TileMapCombineNode* battleWorld() { return nullptr; }
    // The start animation reached "start_ani_end" (or could not play): show the HUD and set
    // play state 1. The overlay removes itself.
    virtual void startStageAnimationEnded() {}
    // The boss animation reached "boss_ani_end" (or could not play). The overlay removes itself.
    virtual void bossCombatAnimationEnded() {}
    // Any other event of those two animations (the screen effects of the battle).
    virtual void overlayAnimationEvent(const std::string& name, const std::string& text) {
        (void)name;
        (void)text;
    }
};

// The stage win screen (results, next stage, replay, act ending).
class OverlayStageWinScreen {
public:
    virtual ~OverlayStageWinScreen() = default;
    // The button the player chose: 1 next stage, 0 replay, any other value the lobby.
    virtual int chosenButton() const { return 0; }
    virtual void winScnGotoNextStage() {}
    // True when the act's ending cut-scene should follow.
    virtual bool winScnStageReplay() { return false; }
    virtual void showEndCutscene() {}
    virtual void checkEpliogueCutsceneShow() {}
    // Closes the feedback popup's step and offers the next stage.
    virtual void popupNextStage() {}
};

// The act stage map.
class OverlayLobbyScreen {
public:
    virtual ~OverlayLobbyScreen() = default;
    virtual void clearCutScenePlaying() {}
    virtual bool isEpiloguePlaying() const { return false; }
    virtual void quickBattleStart(int mode) { (void)mode; }
};

// The logo and archive screens: a cut-scene's end moves on to the title.
class OverlayTitleGate {
public:
    virtual ~OverlayTitleGate() = default;
    virtual void moveToTitle() {}
};

// The story replay screen: its cut-scenes get a skip button.
class OverlayStoryReplayScreen {
public:
    virtual ~OverlayStoryReplayScreen() = default;
};

// The inventory detail screen that asked for a box opening.
class BoxOpenOwner {
public:
    virtual ~BoxOpenOwner() = default;
    virtual void itemBoxOpenRun() {}
};

// What the overlays report to the stage event engine.
class OverlayEventReports {
public:
    virtual ~OverlayEventReports() = default;
    // A dialogue layer ended (once per layer, whatever ended it).
    virtual void checkDialogEndTrage(const std::string& dialogId) { (void)dialogId; }
    // A cut-scene finished (once per cut-scene).
    virtual void checkCutSceneAnimationEndTrage(const std::string& name) { (void)name; }
};
// The installed reports (a do-nothing stand-in until one is set; null restores it).
OverlayEventReports* getOverlayEventReports();
void setOverlayEventReports(OverlayEventReports* reports);
