// What the stage event engine needs of the battle world (EventWorld) and of the battle
// scene, its HUD and its layers (EventScene) to test conditions and run actions. The battle
// world's map node implements EventWorld and hands out the scene; the battle scene
// implements EventScene. Every operation has a do-nothing default (queries answer "none"),
// except the item and stage-play ones, which default to the game's own records. Tests use
// recording stand-ins over the real event records.
#pragma once

#include <string>
#include <vector>

#include "battle/world/event/EventRecords.h"
#include "engine/base/Math.h"

struct _ST_STAGE_PLAY;

// One unit an action spawns.
struct EventUnitSpawn {
    std::string unitId, checkId, mapName;
    int level = -1;      // below 1: the stage level
    int hitStatus = 1;
    eng::Vec2 point;     // with the map holder
    bool hero = false;   // EVENT_SPAWN_HERO
    std::string clickEventId;  // EVENT_SPAWN_NPC / EVENT_SPAWN_HERO; empty: none
    // 0 none; 1 hidden, appearing through its AI's appear timer (0.6 s); 2 dropped in from
    // dropHeight pixels above, its body destroyed until the AI lands it.
    int appearFx = 0;
    float dropHeight = 0.f;
};

// One map object an action places (the arguments of addEvtOneObject).
struct EventObjectSpawn {
    std::string name, eventId, image, skeleton, animation, rowId, mapName;
    // The image's anchor in pixels of the image (the row's offsets; divided by the image's
    // size when it is loaded), and the position.
    eng::Vec2 anchor, point;
    float scale = 1.f;
    int fixedZ = 0;
    float lifetime = -1.f;  // seconds; -1 kept
    bool collision = false;
};

class EventScene {
public:
    virtual ~EventScene() = default;
    // Run-check bits: 0 cut-scene, 1 dialogue, 2 dungeon info, 3 hold button.
    virtual void setIsRunCheck(int bit, bool on) { (void)bit; (void)on; }
    virtual void runDialog(const std::string& id) { (void)id; }
    virtual void runCutsceneAniLayerWithScene(const std::string& name) { (void)name; }
    // A toast: the text as shown (already localized or formatted), a colour name of the
    // common colour table, its display time and an icon ("" none).
    virtual void showShortMessage(const std::string& text, const std::string& colour, float seconds,
                                  const std::string& icon) {
        (void)text; (void)colour; (void)seconds; (void)icon;
    }
    // The same with a colour value (the common queue's toast).
    virtual void showShortMessageColor(const std::string& text, int colour, float seconds) {
        (void)text; (void)colour; (void)seconds;
    }
    // mode 1 fade in, 2 fade out; colour is the colour name.
    virtual void setFullScreenFadeInOutAni(int mode, float time, const std::string& colour, int hold) {
        (void)mode; (void)time; (void)colour; (void)hold;
    }
    // The zoom of EVENT_RUN_SCALE (three values) or EVENT_SHUTTLE_SCALE (four).
    virtual void setMapScaleAni(const std::vector<float>& values, float currentScale) {
        (void)values; (void)currentScale;
    }
    // mode 0 there and back, 1 move and stay.
    virtual void setCamMoveAni(int mode, eng::Vec2 point, float time, float hold) {
        (void)mode; (void)point; (void)time; (void)hold;
    }
    // After delay seconds the scene calls GameMsgEvent::checkRunCallEvent for id.
    virtual void addNextEventDataNode(const std::string& id, float delay) { (void)id; (void)delay; }
    virtual void showSpineAnimation(int which) { (void)which; }
    virtual void setGamePlayEndAni() {}
    virtual void showDeungeonInfoPopup(const std::string& title, const std::string& text) {
        (void)title; (void)text;
    }
    // The HUD's common popup: shows the HUD, sets the pause flag and pauses the director.
    // False when there is no HUD.
    virtual bool showCommonMsgPopup(const std::string& a, const std::string& b, const std::string& c) {
        (void)a; (void)b; (void)c;
        return false;
    }
    virtual void showHelpPopup(const std::string& id) { (void)id; }
    virtual void addPlayingRewardItem(const std::string& id, int count, const std::string& icon) {
        (void)id; (void)count; (void)icon;
    }
    virtual void showBossCombatInfo(const std::string& unitId) { (void)unitId; }
    virtual void showWaveInfoPopUp() {}
    virtual void showWeeklyTargetInfo(const std::vector<std::string>& flags, const std::string& title) {
        (void)flags; (void)title;
    }
    // "emblem_id_0" won: listed with the battle's medals and the dash gauge revealed.
    virtual void revealDashMedal(const std::string& medalId) { (void)medalId; }
};

class EventWorld {
public:
    virtual ~EventWorld() = default;

    // ---- what the conditions read
    // The battle scene, or null while there is none.
    virtual EventScene* eventScene() { return nullptr; }
    // The leader's unit id and position; false without a leader.
    virtual bool eventLeader(std::string* unitId, eng::Vec2* position) const {
        (void)unitId; (void)position;
        return false;
    }
    virtual bool eventHasPartyHero(const std::string& unitId) const { (void)unitId; return false; }
    virtual int isGetMonsterRemainNumberOneData(const std::string& unitId) const { (void)unitId; return 0; }
    // Main inventory: total count of an item, and free entries (at least 0).
    virtual int eventItemTotalCount(const std::string& itemId) const;
    virtual int eventInventoryRoom() const;
    virtual _ST_STAGE_PLAY* eventStagePlay() const;

    // ---- positions: a map's tile position (map space), the map node's and the holder's
    // positions, and a dummy point of a map (world space); false when not found.
    virtual bool eventTilePosition(const std::string& map, int x, int y, eng::Vec2* out) const {
        (void)map; (void)x; (void)y; (void)out;
        return false;
    }
    virtual bool eventMapOrigin(const std::string& map, eng::Vec2* mapPosition, eng::Vec2* holderPosition) const {
        (void)map; (void)mapPosition; (void)holderPosition;
        return false;
    }
    virtual bool getDummyObjectPosition(const std::string& map, const std::string& dummy, eng::Vec2* out) const {
        (void)map; (void)dummy; (void)out;
        return false;
    }

    // ---- party, maps and units
    virtual void changeAllHeroLocation(const std::string& map, eng::Vec2 point, bool fx) {
        (void)map; (void)point; (void)fx;
    }
    virtual void addEventHeroSpawn(const std::string& map, int x, int y) { (void)map; (void)x; (void)y; }
    virtual void addMapNameSetting(const std::string& a, const std::string& b) { (void)a; (void)b; }
    // The new unit's serial, or 0 when nothing was spawned.
    virtual int eventSpawnUnit(const EventUnitSpawn& spawn) { (void)spawn; return 0; }
    virtual int isMapSameMonsterExist(const std::string& id) const { (void)id; return 0; }
    virtual void delMapMonster(const std::string& id, bool fx) { (void)id; (void)fx; }
    virtual void getChangeHitStatusMonster(const std::string& id, int status) { (void)id; (void)status; }
    virtual void eventChangeMonsterAni(const std::string& id, const std::string& ani) { (void)id; (void)ani; }
    virtual void eventChangeMonsterDirection(const std::string& id, const std::string& dir) { (void)id; (void)dir; }
    virtual void allMonsterSettingMoveToPoint(const std::string& id, const std::string& dummy) {
        (void)id; (void)dummy;
    }
    virtual void runRecoverHpMp(int which) { (void)which; }
    virtual void changeHeroPartyHp() {}
    // 0 playing, 1 won, 2 failed.
    virtual int battleResult() const { return 0; }
    virtual void setBattleResult(int result) { (void)result; }
    virtual void initWaveInfo(const _ST_EVENT_ACTION& action) { (void)action; }
    virtual float currentMapScale() const { return 1.f; }
    virtual void eventSkillDiskTouch(int serial, eng::Vec2 point) { (void)serial; (void)point; }
    virtual void eventHoldSkillTouch(int serial) { (void)serial; }

    // ---- map objects
    // 1 when an object of that name exists (checkPoint: or any object stands at point).
    virtual int isMapSameObjectExist(const std::string& name, eng::Vec2 point, bool checkPoint) const {
        (void)name; (void)point; (void)checkPoint;
        return 0;
    }
    // Removes the objects of that name (only the first unless all).
    virtual void delMapObject(const std::string& name, bool all) { (void)name; (void)all; }
    virtual void addEvtOneObject(const EventObjectSpawn& spawn) { (void)spawn; }
    virtual void addLightAni(eng::Vec2 point) { (void)point; }
    virtual bool isGetObjectPoint(const std::string& name, eng::Vec2* out) const { (void)name; (void)out; return false; }
    virtual void changeObjectAlpha(const std::string& name, float alpha) { (void)name; (void)alpha; }
    virtual void changeObjectRotation(const std::string& name, float degrees) { (void)name; (void)degrees; }
    virtual void changeObjectFlipXY(const std::string& name, int x, int y) { (void)name; (void)x; (void)y; }
    virtual void changeObjectAnimation(const std::string& name, const std::string& ani) { (void)name; (void)ani; }
    virtual void deleteObjectEvent(const std::string& name) { (void)name; }
    virtual void setElementGateAtkAvailable(const std::string& sw, const std::string& target) { (void)sw; (void)target; }
    virtual void setKeyGateEnable(const std::string& sw, const std::string& target) { (void)sw; (void)target; }
    virtual void setKeyPortalEnable(const std::string& sw, const std::string& target) { (void)sw; (void)target; }

    // ---- items (default: the main inventory and the "item_data" table)
    virtual void eventDeleteItem(const std::string& itemId, int count);
    virtual void eventAddItemToMainInven(const std::string& itemId, int count);
    // EVENT_SET_MEDAL: marks the medal obtained when it exists and is not yet (and saves).
    // False when nothing changed.
    virtual bool eventSetMedal(const std::string& medalId) { (void)medalId; return false; }
    // The title and text keys of the played stage's info popup; false when there is none.
    virtual bool eventStageInfoKeys(std::string* title, std::string* text) const {
        (void)title; (void)text;
        return false;
    }
};
