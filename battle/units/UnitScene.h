// What the battle units and the battle world need of the battle scene, its HUD and its pad:
// the scene's play record, run-check bits, camera node and developer switches, the screen
// effects they start, and the HUD's gauges, party boxes, boss panel and notices. The battle
// scene implements it; tests use a recording stand-in (battle/units/testing). Every
// operation has a do-nothing default, so an implementation overrides what it shows.
#pragma once

#include <string>

#include "data/progress/ScreenServices.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace eng {
class Node;
}
class B2DBodyNode;
struct _ST_STAGE_OBJECT;
struct OPTION_DATA;

// The scene's developer switches (all off in normal play).
struct UnitSceneDebugSwitches {
    bool drawBoxes = false;      // attack and hit boxes
    bool infoBoxes = false;      // unit info boxes and state labels
    bool noSkillCost = false;    // skills cost nothing
    bool monstersOneHp = false;  // monsters spawn with 1 HP
    bool rangeCircles = false;   // sight and range circles
    bool partyImmune = false;    // party heroes take no damage (developer switch 5)
};

class UnitScene : public BattleSceneLink {
public:
    // ---- the scene's state
    virtual int playState() const { return 1; }  // 0 not started, 1 playing, 2 leader down, 3 quitting
    // Any of the four run-check bits set (cut-scene, dialogue, dungeon info, hold button).
    virtual bool anyRunCheck() const { return false; }
    // A skill screen effect, a screen scale effect or a screen colour effect is running.
    virtual bool screenEffectRunning() const { return false; }
    virtual const UnitSceneDebugSwitches& debugSwitches() const {
        static const UnitSceneDebugSwitches off;
        return off;
    }
    virtual float mapScale() const { return 1.2f; }
    // The node the camera follows on a unit shown after a delayed appearance (or none). The
    // node is a child of a unit that an event action may remove, so the scene keeps it weak.
    virtual eng::Node* cameraMoveNode() const { return nullptr; }
    virtual void setCameraMoveNode(const eng::WeakRef<eng::Node>& node) { (void)node; }

    // ---- screen effects (texts of three comma-separated fields where noted)
    virtual void screenEffect_Shake(const std::string& offsetCountDuration) { (void)offsetCountDuration; }
    void screenEffect_Shake_b() { screenEffect_Shake("40,8,0.07"); }
    void screenEffect_Shake_m() { screenEffect_Shake("20,6,0.07"); }
    void screenEffect_Shake_s() { screenEffect_Shake("10,4,0.07"); }
    void screenEffect_Shake_t() { screenEffect_Shake("20,4,0.05"); }
    virtual void screenEffect_Color(const std::string& text) { (void)text; }
    virtual void screenEffect_Color_white_out() {}
    virtual void screenEffect_Focusline(const std::string& text) { (void)text; }
    // The stage animations' ends: the start animation, the boss animation, the wave-ready
    // animation (the world starts the wave) and the wave information popup.
    virtual void startAniEnd() {}
    virtual void bossAniEnd() {}
    virtual void readyAniEnd() {}
    virtual void waveStartAniEnd() {}
    // A sound effect by name.
    virtual void playEffectSound(const std::string& name) { (void)name; }
    // The skill runner's screen-effect requests (types 5, 6 and 101).
    virtual void setSkillScreenEffect(bool on, int type, const std::string& parameters) {
        (void)on; (void)type; (void)parameters;
    }
    virtual void screenEffect_Scale(const std::string& durationScaleReset) { (void)durationScaleReset; }
    virtual void screenEffect_SoldierSkillRunCamAni(float moveTime, float holdTime) { (void)moveTime; (void)holdTime; }
    // Scales the battle world to the scale over the time (the dash's zoom back).
    virtual void setMapScaleAni(float scale, float time) { (void)scale; (void)time; }
    virtual void startFailScreenEffect() {}
    virtual void checkVasharnCommonMsgPopupShow() {}
    // The last-stand screen effect (a red frame) and its removal.
    virtual void screenVasharnSkillEffect() {}
    virtual void removeScrVasharnSkillEffect() {}
    // Adds a picked-up item to the battle's reward list (merged by item id).
    virtual void addPlayingRewardItem(const std::string& itemId, int count, const std::string& icon) {
        (void)itemId; (void)count; (void)icon;
    }

    // ---- the HUD (hasHud() of the link tells whether there is one)
    virtual void changeHeroHpBarRatio(const std::string& heroId, float percent) { (void)heroId; (void)percent; }
    virtual void changeHeroMpBarRatio(const std::string& heroId, float percent) { (void)heroId; (void)percent; }
    // The party box of a slot (0..3), or null.
    virtual eng::Node* getBoxPartyHero(int partySlot) { (void)partySlot; return nullptr; }
    // The boss the boss gauge shows (or none), and hiding its panel once it is forgotten.
    virtual B2DBodyNode* hudBossUnit() const { return nullptr; }
    virtual void forgetHudBossUnit() {}
    // The current stage record (its condition "grade" is the base of monster gold), or null.
    virtual const _ST_STAGE_OBJECT* hudStageObject() const { return nullptr; }
    virtual const OPTION_DATA* hudOptions() const { return nullptr; }
    virtual void showGetGoldInfo(int gold, int killCombo) { (void)gold; (void)killCombo; }
    virtual void showWaveKillMonsterNum() {}
    virtual void showGetItemInfo(const std::string& itemId, const std::string& icon) { (void)itemId; (void)icon; }
    virtual void setBossMonHpGauge() {}
    // The information box of the unit the leader hits.
    virtual void showAttackedMonsterInfo(B2DBodyNode* unit) { (void)unit; }
    virtual void showHudMenu() {}
    virtual void hideHudMenu() {}
    virtual void initSkillBtnTouch(int partySlot, const std::string& skillId, bool start) {
        (void)partySlot; (void)skillId; (void)start;
    }
    virtual void initSoldierSkillBtnTouch(int partySlot, const std::string& skillId, bool start) {
        (void)partySlot; (void)skillId; (void)start;
    }
    virtual void showSkillName(const std::string& unitId, const std::string& skillId) { (void)unitId; (void)skillId; }
    virtual void showSkillCancelBtn(int partySlot, const std::string& skillId) { (void)partySlot; (void)skillId; }
    virtual void checkLeaderDashGaugeAni(B2DBodyNode* leader) { (void)leader; }
    // A short message in a named colour for some seconds.
    virtual void showShortMessageB(const std::string& text, const std::string& colour, float seconds) {
        (void)text; (void)colour; (void)seconds;
    }
    // The on-screen pad is visible.
    virtual bool padVisible() const { return false; }
    // The virtual pad is shown and its ball lies 20 pixels or more from its base.
    virtual bool padSteering() const { return false; }
    // ---- the player's input as the world reads it: the scene's followed touch and the HUD's pad
    // The followed touch's position in scene space; false when no touch is followed.
    virtual bool currentTouchPoint(eng::Vec2* scenePoint) const { (void)scenePoint; return false; }
    // The followed touch's begin and end positions in world space, and whether it became a drag.
    virtual eng::Vec2 touchBeginWorldPoint() const { return {}; }
    virtual eng::Vec2 touchEndWorldPoint() const { return {}; }
    virtual bool touchMoved() const { return false; }
    // The HUD's virtual pad: whether there is one, whether it is being dragged, its base and
    // ball positions (pad space) and its value.
    virtual bool hasVirtualPad() const { return false; }
    virtual bool padDragging() const { return false; }
    virtual eng::Vec2 padBasePosition() const { return {}; }
    virtual eng::Vec2 padBallPosition() const { return {}; }
    virtual float padValue() const { return 0.f; }
    // The battle world grows the pad's hold time by the frame time while the pad steers.
    virtual void setPadValue(float value) { (void)value; }
    // The monster the last touch found (its serial number), written by the world.
    virtual void setTouchedMonsterSerial(int serial) { (void)serial; }
    // The HUD's click-menu button for an event (kind 1 NPC, 2 character, 3 direct NPC, 4 direct
    // character), or hidden; and whether the player holds the keys the event needs.
    virtual void setNpcCharClickMenuBtnShow(bool show, const std::string& eventId, int kind, bool enabled) {
        (void)show; (void)eventId; (void)kind; (void)enabled;
    }
    virtual bool checNeedKeyEventRun(const std::string& eventId) { (void)eventId; return true; }
    // The HUD's last-stand cooldown gauge (0..1) and the target monster panel.
    virtual void setVasharnSkillCooldownProgress(float fraction) { (void)fraction; }
    virtual void showTargetMonsterInfo(B2DBodyNode* unit) { (void)unit; }
    virtual void hideTargetMonsterInfo() {}

    // ---- what the world's spawns, deaths, waves and revives ask of the scene and its HUD
    // The HUD exists and is shown (the surprise monster waits for it).
    virtual bool hudVisible() const { return hasHud(); }
    // The boss the HUD's boss gauge follows (the spawner sets it before setBossMonHpGauge).
    virtual void setHudBossUnit(B2DBodyNode* unit) { (void)unit; }
    // The scene's map scale (the zoom the world returns to).
    virtual void setMapScale(float scale) { (void)scale; }
    // Status text over a hero's party box (0 down, 1 revived) and the box marked down or up.
    virtual void showHeroStatusTextSprite(const std::string& heroId, int status) { (void)heroId; (void)status; }
    virtual void changeHeroStatus(const std::string& heroId, bool down) { (void)heroId; (void)down; }
    // A revive by medal: the party box of the hero stops its revive countdown (false when no
    // box shows the hero), and afterwards hides its revive gauge and its child "dead".
    virtual bool stopHeroBoxReviveCountdown(const std::string& heroId) { (void)heroId; return false; }
    virtual void hideHeroBoxReviveGauge(const std::string& heroId) { (void)heroId; }
    virtual void initSoldierSkillCooldTime(const std::string& heroId) { (void)heroId; }
    // Cancels the leader's running skill (its effects, the skill button and disk, the zoom).
    virtual void runSkillCancel() {}
    virtual void changeHeroLeaderSkillSlotPos() {}
    // Shows or hides a named child of the HUD ("skill_panel", "skill_panel_direct", "giant_skill").
    virtual void setHudChildVisible(const std::string& name, bool visible) { (void)name; (void)visible; }
    // Fills the HUD's four party boxes from the party units on the map.
    virtual void setStagePlayHUDBoxHeroSlot() {}
    // After the party's MP was restored: the cool-downs that wait for MP shorten.
    virtual void changeSkillCollTimeByRunRecoverMp() {}

    // ---- the camera and the click-menu button after the party's teleport
    // The camera stays on a point of the world (the map's "BCP") until it is freed.
    virtual void setCamFixedPoint(eng::Vec2 point) { (void)point; }
    virtual void freeCamFixedPoint() {}
};
