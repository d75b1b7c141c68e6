// What the battle HUD asks of the battle world and the battle scene beyond the units' view:
// the revive of a fallen soldier, stopping a unit for a skill, the giant hero, the boss id,
// the wave start, the battle gold, the scene's overlay animations, camera pan and pause. The
// battle scene implements it over its world; tests use a recording stand-in. Every operation
// has a do-nothing default.
#pragma once

#include <string>

#include "battle/units/UnitWorld.h"

class B2DBodyNode;

class HudBattleWorld {
public:
    virtual ~HudBattleWorld() = default;
    // Heroes, the leader, the last-stand record and the medals of the battle (or null).
    virtual UnitWorld* unitWorld() = 0;
    virtual void oneSoldierRevive(const std::string& unitId) { (void)unitId; }
    virtual void checkMoveStopSkillRun(B2DBodyNode* unit) { (void)unit; }
    virtual void showGiantHero() {}
    // The first giant of the world's giant list, or null.
    virtual B2DBodyNode* firstGiant() { return nullptr; }
    virtual void setBossId(const std::string& unitId) { (void)unitId; }
    // The wave popup's "ready_ani_end": advance the wave counter, spawn the wave's monsters
    // and check the wave-start events.
    virtual void waveReadyAniEnd() {}
    // ---- the scene
    virtual int earnedGold() const { return 0; }  // the battle gold so far
    virtual void showSpineAnimation(int kind) { (void)kind; }
    // Closing a HUD popup: the scene's paused flag is cleared and the engine resumes.
    virtual void resumeFromPopup() {}
    // The camera pan of a skill name banner for the hero of a party box (long style).
    virtual void skillNameCameraPan(B2DBodyNode* hero, const std::string& skillId) { (void)hero; (void)skillId; }
};

// The HUD parts another screen module builds (the virtual pad, the interaction button and
// the hold-to-open layer): the HUD calls them at its build steps and in its tick. Without
// hooks the HUD has no pad and no hold layer.
class HudPadHooks {
public:
    virtual ~HudPadHooks() = default;
    // Sets up the interaction button on the HUD's layout (build step 4).
    virtual void setupInteractionButton(eng::Node* hudRoot) { (void)hudRoot; }
    // A new virtual pad (autoreleased), or null (build step 5).
    virtual eng::Node* createVirtualPad() { return nullptr; }
    // The node that holds the hold-to-open layer (autoreleased), or null (build step 8). The
    // layer keeps itself hidden until a locked interaction shows it.
    virtual eng::Node* createHoldLayer() { return nullptr; }
    // The hold layer's per-frame tick.
    virtual void holdBtnFrameTickUpdate(float dt, int heldKeys) { (void)dt; (void)heldKeys; }
};
