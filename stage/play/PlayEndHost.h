// What the battle's pause menu, quit, revive and end-of-play handling need of the battle
// scene: its play record and flags, the node its popups go on, its HUD, the frame tick and
// listeners it stops, the world's revive and result, and the bookings of a won or lost
// battle. The battle scene implements it and owns the components that call it
// (StagePlayPauseMenu, StagePlayEndFlow); tests use a recording stand-in.
//
// Every operation has a default: the scene's state answers "playing, not paused", the
// scene operations do nothing, and the bookings call the game's own functions.
#pragma once

#include <string>

namespace eng {
class Node;
}
class StagePlayHUDLayer;

class PlayEndHost {
public:
    virtual ~PlayEndHost() = default;

    // ---- the scene's record
    // 0 stage, 1 act dungeon, 2 and 3 weekly dungeon.
    virtual int playType() const { return 0; }
    // 0 loading, 1 playing, 2 leader down, 3 quitting.
    virtual int playState() const { return 1; }
    virtual void changeGamePlayState(int state) { (void)state; }
    virtual bool isPausedFlag() const { return false; }
    virtual void setPausedFlag(bool on) { (void)on; }
    virtual bool isLoadingFlag() const { return false; }
    // The battle world exists (false in the first loading steps).
    virtual bool hasBattleWorld() const { return true; }
    // The battle world's result: 0 undecided, 1 won, 2 lost.
    virtual int battleResult() const { return 0; }
    // The leader's pending skill is its last-stand skill (pausing is refused then).
    virtual bool leaderPendingLastStand() const { return false; }
    // The earned gold and the lucky figures found / placed, for the play summary.
    virtual int earnedGold() const { return 0; }
    virtual int luckyFound() const { return 0; }
    virtual int luckyCount() const { return 0; }

    // ---- nodes: the scene's own layer (its popups go here) and its HUD (null without one)
    virtual eng::Node* sceneNode() = 0;
    virtual StagePlayHUDLayer* hud() const { return nullptr; }
    virtual int hudZOrder() const { return 1; }

    // ---- the scene's machinery
    virtual void unscheduleFrameTick() {}
    virtual void detachListeners() {}
    // Removes the scene's children and purges the engine caches before the scene is left.
    virtual void removeChildrenAndPurge() {}
    virtual void removeDeungeonInfoPopup() {}
    virtual void showHelpPopup(const std::string& helpId) { (void)helpId; }
    // The world's drag-aim markers go back to their start (showAniDistInit).
    virtual void resetDragAimMarkers() {}
    // The HUD's pause popup (an ad revive lifts the pause the video caused).
    virtual void removePausePopup() {}
    // The running colour effect is dropped (before the leader-down tint).
    virtual void initScrColorEffRun() {}
    virtual void removeScrVasharnSkillEffect() {}
    // Every hero of the party comes back (the battle world's allHeroRevive).
    virtual void allHeroRevive() {}
    // The music is stopped, chosen again for the battle and played.
    virtual void restartBattleMusic() {}

    // ---- leaving the battle (defaults: the game's own functions)
    virtual void bookStageWin();       // winTempStagePlay
    virtual void bookStageFail();      // failTempStagePlay
    virtual void bookWeeklyWin();      // winWeeklyDungeonPlay
    virtual void gotoWeeklyDungeon();  // gotoWeeklyDungeonScene(true)
    // Leaving by the quit question: the act stage map (play types 0 and 1) or the weekly
    // dungeon screen, directly or through the full-screen ad transit scene.
    virtual void quitToLobby();          // gotoLobby2(true) through the route table
    virtual void quitToWeeklyDungeon();  // gotoWeeklyDungeonScene2(true)
    virtual void quitThroughFullScreenAd(int nextAction);
};
