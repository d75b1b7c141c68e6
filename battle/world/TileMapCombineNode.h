// The battle world: one stage's tile maps glued into one zero-gravity physics world, with
// everything that lives on them and the battle-wide state units read.
//
// The battle scene creates it (init) and builds it (loadIsolTileMap); the world's node sits
// under a holder node of the scene, so the scene is its grandparent. Ownership:
//  - the world owns its physics world and destroys it last, after every node and record that
//    holds one of its bodies;
//  - maps, map objects and their nodes are children of the world (or of its map layer) in
//    the scene graph; the lists keep them alive too (RefPtr), so a listed member is never a
//    freed node;
//  - the skeleton cache shares its skeleton data with every animation made from it, so the
//    data outlives them.
// Contacts have no game effect: the physics world only keeps bodies apart and answers ray
// casts for the walk grids.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/units/AttackBullet.h"
#include "battle/units/B2DBodyNode.h"
#include "battle/units/GameSkillDiskNode.h"
#include "battle/units/StageUtilNode.h"
#include "battle/units/UnitWorld.h"
#include "battle/world/BattleEffects.h"
#include "battle/world/MapBodyHandOver.h"
#include "battle/world/MapObjectList.h"
#include "battle/world/MapObjNode.h"
#include "battle/world/TileMapNode.h"
#include "battle/world/event/EventWorld.h"
#include "data/progress/BattleLookups.h"
#include "data/records/IdLists.h"
#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonData.h"

class BattleWorldScene;
struct _MEDAL_INFO;
struct _ST_STAGE_OBJECT;
namespace eng {
class DrawNode;
}

// A named point of a map's "dummy" group, battle-world pixels.
struct MAP_DUMMY_POINT_INFO {
    std::string map;
    std::string name;
    float x = 0, y = 0;
};

struct MAP_NICK_NAME_SETTING_INFO {
    std::string map;
    std::string nick;
};

// One cached skeleton: the data every animation of that file pair (and skin) shares.
struct SPINE_ANI_DATA {
    std::string skeleton;
    std::string atlas;
    std::string skin;  // "" for none
    std::shared_ptr<const eng::skel::SkeletonData> data;
};

// One leg of a route: points to walk on one map.
struct MAP_MOVE_LEG {
    TileMapNode* map = nullptr;
    std::vector<eng::Vec2> points;
};

class TileMapCombineNode : public eng::Node, public b2ContactListener, public UnitWorld, public EventWorld {
public:
    static constexpr float kPixelsPerMetre = 32.f;
    static constexpr int kPhysicsDebugZ = 9999;
    static constexpr int kDebugOutlineZ = 1000;
    // The formation grid step of the party's places around the leader, pixels.
    static constexpr float kFormationStep = 100.f;

    static TileMapCombineNode* create();
    TileMapCombineNode();
    bool init() override;
    ~TileMapCombineNode() override;

    void BeginContact(b2Contact* contact) override { (void)contact; }

    // Builds the stage of the stage play record. False (logged) when the stage has no record
    // or none of its maps loads; nothing more is built then.
    bool loadIsolTileMap();
    // Build step 2: a fresh zero-gravity physics world (sleeping allowed, continuous physics,
    // this node as contact listener) and its debug layer.
    void createPhysicsWorld();

    // ---- lookups
    // The battle scene: the grandparent node (null when the world is not in a scene yet).
    eng::Node* getStagePlaySceneNode() const;
    BattleWorldScene* getBattleWorldScene() const;
    // The map of that name, a nickname resolved first; null when none.
    TileMapNode* getOneTileMapNode(const std::string& name) const;
    void addMapNameSetting(const std::string& mapName, const std::string& nick);
    bool getMapNameByMapNick(const std::string& nick, std::string& mapName) const;
    // The first dummy point with both names, else (0, 0).
    eng::Vec2 getDummyObjectPosition(const std::string& mapName, const std::string& pointName) const;
    void removeMapNickNameArray() { mapNickNames_.clear(); }
    void removeDummyPointArray() { dummyPoints_.clear(); }

    // ---- skeleton cache
    // The cached data of the file pair (and skin, when given), else null.
    std::shared_ptr<const eng::skel::SkeletonData> getSpineSkeletonRenderer(const std::string& skeleton,
                                                                            const std::string& atlas,
                                                                            const char* skin) const;
    // Loads and caches it; null (nothing cached) when the skeleton, atlas, companion "_sk"
    // file or skin does not load.
    std::shared_ptr<const eng::skel::SkeletonData> addSpineSkeletonRenderer(const std::string& skeleton,
                                                                            const std::string& atlas,
                                                                            const char* skin);
    // Cached, else loaded and cached.
    std::shared_ptr<const eng::skel::SkeletonData> spineSkeletonData(const std::string& skeleton,
                                                                     const std::string& atlas, const char* skin);
    size_t skeletonCacheSize() const { return skeletonCache_.size(); }

    // ---- elemental feedback effects
    // The first file of the type's pair (types 0 to 8), else "".
    std::string getSkillElementalFeedbackFileName(int type) const override;
    // Sets the pairs the table gives (its rows are read once per version of the tables).
    void loadSkillElementalFeedbackData();
    // Forgets the rows read (the tables' change does so as well).
    static void clearKeptElementalFeedback();

    // ---- debug layers
    void setShowB2DebugDrawLayer(bool show);
    void debugNodeAddDrawNode(eng::Node* drawing);
    eng::Node* getDebugOutlineNode() const { return debugOutlineNode_.get(); }
    eng::Node* getPhysicsDebugLayer() const { return physicsDebugLayer_.get(); }

    // ---- map objects and their bodies
    std::list<MAP_OBJ_NODE>& mapObjects() { return mapObjects_; }
    const std::list<MAP_OBJ_NODE>& mapObjects() const { return mapObjects_; }
    // Appends an object (keeps its nodes alive while listed).
    MAP_OBJ_NODE& addMapObject(MAP_OBJ_NODE object);
    // Hands the object the pending body of its name, if any.
    void checkMapObjectB2dBody(MAP_OBJ_NODE& object);
    // Makes the deferred no-path bodies for objects that exist and have no body yet.
    void checkNoAstarMapObjB2dBody();
    MapBodyHandOver& bodyHandOver() { return bodyHandOver_; }
    // Appends an event area (kind 14 step, 16 touch) to the conditions of the loaded
    // script's event of that id; false when the script has no such event.
    bool addMapEventAreaCondition(const std::string& eventId, int kind, const std::vector<eng::Vec2>& polygon);

    // ---- formation
    void getHeroFormationInfo();
    const std::array<FORMATION_HERO_NODE, 4>& formation() const { return formation_; }
    int getFormationLeaderIndex() const { return formationLeader_; }
    // The formation place of a party slot relative to the leader's, pixels.
    eng::Vec2 formationOffset(int partySlot) const override;

    // ---- routing (units take the legs as move entries)
    // The first map, in map order, whose path area holds the point and which has a tile there.
    TileMapNode* getTileMapNodeOfPoint(const eng::Vec2& point) const;
    // Mode 1 (leaving): one of the map's boundary points towards the target, drawn at random;
    // mode 2 (entering): the one nearest to the point. Writes it to the point; false for none.
    bool getTileMapBounderPoint(const TileMapNode* map, eng::Vec2& point, const std::string& targetMap, int mode) const;
    // A route from a point on `fromMap` to a point: one leg on the same map, or two legs
    // through an exit and the entry nearest to it. The target map, or null (legs cleared).
    TileMapNode* planRoute(TileMapNode* fromMap, const eng::Vec2& from, const eng::Vec2& to,
                           std::vector<MAP_MOVE_LEG>& legs);
    // Two legs from a point on `fromMap` through an exit towards `target` and the entry
    // nearest to it; false (legs cleared) when an exit, the entry or a leg is missing.
    bool planRouteAcross(TileMapNode* fromMap, TileMapNode* target, const eng::Vec2& from, const eng::Vec2& to,
                         std::vector<MAP_MOVE_LEG>& legs);
    // A one-leg route on `map` only; false when there is none.
    bool planRouteOnMap(TileMapNode* map, const eng::Vec2& from, const eng::Vec2& to, MAP_MOVE_LEG& leg);

    // ---- fields the screens and units read
    b2World* getPhysicsWorld() const { return world_.get(); }
    const std::list<eng::RefPtr<TileMapNode>>& maps() const { return maps_; }
    eng::Node* getMapLayer() const { return mapLayer_.get(); }
    float getTopEdge() const { return topEdge_; }
    float getBottomEdge() const { return bottomEdge_; }
    float getLeftEdge() const { return leftEdge_; }
    float getRightEdge() const { return rightEdge_; }
    // z-order of something standing at battle-world y: 2 x int((top - y) / 10).
    int zOrderForY(float y) const;
    // A unit's body size in pixels: "char_data" column 15, values below 1 (or none) count as
    // 1. Read once per unit id and kept until the loading scene's purge or a table change.
    static float unitBodySize(const std::string& unitId);
    int getPlayResult() const { return playResult_; }
    void setPlayResult(int result) { playResult_ = result; }
    int unitSerial() const { return unitSerial_; }
    // The last-stand flag: 1 while the leader's last-stand skill runs.
    int getLastStandFlag() const { return vasharn_.running ? 1 : 0; }
    bool isManualMove() const { return manualMove_; }
    void setManualMove(bool on) { manualMove_ = on; }
    float getKeyMoveTime() const { return keyHoldTime_; }
    void setKeyMoveTime(float seconds) { keyHoldTime_ = seconds; }
    const std::string& getBossId() const { return bossId_; }
    void setBossId(const std::string& id) { bossId_ = id; }
    float getWorldScale() const { return getScale(); }
    _MEDAL_INFO* medalEmblem2() const { return medalEmblem2_; }
    _MEDAL_INFO* medalEmblem3() const { return medalEmblem3_; }
    int getMedal5Threshold() const { return medal5Threshold_; }
    int medal5Deaths() const { return medal5Deaths_; }
    const std::vector<MAP_DUMMY_POINT_INFO>& dummyPoints() const { return dummyPoints_; }
    void addDummyPoint(MAP_DUMMY_POINT_INFO point) { dummyPoints_.push_back(std::move(point)); }
    // Room for that many more points, made at once.
    void reserveDummyPoints(size_t more) { dummyPoints_.reserve(dummyPoints_.size() + more); }
    const _ST_STAGE_OBJECT* stageRecord() const { return stage_; }

    // ---- units (see UnitWorld; battle/world/TileMapCombineNodeUnits.cpp)
    b2World* getPhysicsWorld() override { return world_.get(); }
    const std::vector<B2DBodyNode*>& heroList() const override { return heroes_; }
    const std::vector<B2DBodyNode*>& monsterList() const override { return monsters_; }
    const std::vector<B2DBodyNode*>& giantList() const { return giant_; }
    // In giant mode the giant; else the first party unit with the leader flag; else null.
    B2DBodyNode* getHeroLeaderB2DBodyNode() const override;
    // The first party unit with that unit id, else null.
    B2DBodyNode* getHeroB2DBodyNode(const std::string& heroId) const;
    // The unit of a serial number: monsters before heroes, then the giant; else null.
    B2DBodyNode* getB2DBodyNode(int serial) const { return findUnitBySerial(serial); }
    B2DBodyNode* findUnitBySerial(int serial) const override;
    // The first unit of either side with that check id, else null.
    B2DBodyNode* getB2DBodyNodeByCheckId(const std::string& checkId) const;
    int nextUnitSerial() override { return ++unitSerial_; }
    float topEdge() const override { return topEdge_; }
    // The battle scene as the units see it (null when the grandparent is not one).
    UnitScene* getStagePlayScenePoint() override;
    StageUtilNode* getStageUtilNode() override { return stageUtil_.get(); }
    std::shared_ptr<const eng::skel::SkeletonData> getSpineSkeletonRenderer(const std::string& json,
                                                                           const std::string& atlas) override;
    std::shared_ptr<const eng::skel::SkeletonData> addSpineSkeletonRenderer(const std::string& json,
                                                                           const std::string& atlas) override;
    // The first dummy point of that name on any map, else (0, 0).
    eng::Vec2 getDummyObjectPosition(const std::string& name) const override;
    b2Body* checkMapB2dBody(const std::string& checkId) override;
    b2Body* checkNoAstarB2dBody(const std::string& checkId) override;
    // The world itself is the object layer of every map: depth orders everything on them.
    void addToObjectLayer(eng::Node* map, eng::Node* node, int z) override;
    B2DBodyNode* addEvtOneMonster(const UnitSpawnRequest& request) override;
    VASHARN_DATA_INFO& vasharnData() override { return vasharn_; }
    bool isMedalActive(const std::string& medalId) const override;
    B2DBodyNode* surpriseMonster() const override { return surpriseMonster_.get(); }
    int surpriseState() const override { return surpriseState_; }
    void setSurpriseState(int state) override { surpriseState_ = state; }
    std::string stayElementalFeedbackName(int type) const override;
    // Effects (battle/world/TileMapCombineNodeEvents.cpp).
    void addBottomSampleEffect(B2DBodyNode* unit) override;
    void addGoldParticle(B2DBodyNode* unit) override;
    void addAppearEffect(eng::Vec2 position) override;
    void showVasharnSkillRunText(B2DBodyNode* leader) override;
    void checkDeadHeroAtkTarget(B2DBodyNode* hero) override;       // TileMapCombineNodeDeaths.cpp
    void checkDeadMonsterAtkTarget(B2DBodyNode* monster) override;  // TileMapCombineNodeDeaths.cpp

    // The lists take a unit (retained while listed); the spawners call these.
    void appendHero(B2DBodyNode* unit);
    void appendMonster(B2DBodyNode* unit);
    void appendGiant(B2DBodyNode* unit);
    // The removal of a unit: out of its list, marked removed, its body destroyed, its map
    // effect holder removed, out of the scene graph.
    void removeUnit(B2DBodyNode* unit);
    bool isGiantMode() const { return giantMode_; }
    void setGiantMode(bool on) { giantMode_ = on; }
    // Sets each party unit's leader flag to (its party slot is the formation leader's).
    void changeHeroLeader();
    // Stops every party unit's move and forgets its queued points.
    void moveHeroAllStop();
    // Copies each party unit's HP into its hero record.
    void changeHeroPartyHp();
    // Whether the loaded script spawns the party itself (EVENT_CHANGE_HERO_SPAWN).
    bool scriptSpawnsParty() const { return scriptSpawnsParty_; }

    // ---- routing of units (move entries on the unit)
    // The first map whose path area holds the unit's position and has a tile there becomes
    // the unit's map; false (map kept) when there is none.
    bool checkMoveTileMapNode(B2DBodyNode* unit);
    // A two-leg route from the unit's map into the target map; false (queue cleared) when the
    // exit, the entry or a leg is missing.
    bool checkAddMoveHeroInfoList(B2DBodyNode* unit, TileMapNode* targetMap, const eng::Vec2& point);
    // Routes a party unit to a point on any map: the target map, or null (a point on no map
    // keeps the queue).
    TileMapNode* checkHeroPointWithLeaderPoint(B2DBodyNode* unit, const eng::Vec2& point);
    // Routes the leader to a tapped point.
    bool checkHeroTapWithPoint(const eng::Vec2& point);
    // Routes a unit to a point of its own map only; a chasing unit (AI state 2) gets the
    // first point of the path only.
    bool checkMonTapWithPoint(const eng::Vec2& point, B2DBodyNode* unit) override;

    // ---- the unit AI's routes and map points (UnitWorld)
    bool routePartyUnitToPoint(B2DBodyNode* unit, const eng::Vec2& point) override {
        return checkHeroPointWithLeaderPoint(unit, point) != nullptr;
    }
    // A dummy point of the unit's map; for a unit on no map, the first point of that name.
    eng::Vec2 dummyPointOnMap(const eng::Node* map, const std::string& name) const override {
        const auto* m = dynamic_cast<const TileMapNode*>(map);
        return m ? getDummyObjectPosition(m->getMapName(), name) : getDummyObjectPosition(name);
    }
    int sameTargetTapCount() const override { return sameTargetTaps_; }


    // ---- the running battle: the frame tick and the player's input on the map
    // (battle/world/TileMapCombineNodeTick.cpp, battle/world/TileMapCombineNodeInput.cpp)
    // One battle frame; the scene calls it while play runs, after the event drain and the HUD.
    void IsometricTileMapTick(UnitScene* scene, float dt, const std::vector<int>& heldKeys);
    // Build step 9: the aim markers and the skill disk.
    void setTouchPointAnimation();
    void setSkillDiskAnimation();
    // Touch-began tests (scene space points converted by the world) and the end of a tap.
    bool checkSkillDiskTouch(const eng::Vec2& point);
    bool checkBaseBallTouch(const eng::Vec2& point);
    bool checkAniDistBaseTouch(const eng::Vec2& point) const;
    // Acts on a finished touch at the scene's stored begin and end positions (UnitScene).
    void checkMapTouchRun();
    // Monsters under a touch: the first (made the leader's target) and all of them.
    bool check_Move_Target_Monster_Point(const eng::Vec2& basePoint, const eng::Vec2& touchPoint,
                                         B2DBodyNode** out, std::vector<B2DBodyNode*>* list);
    // Before a skill button's skill: a moving unit drops its running skill and goes idle.
    void checkMoveStopSkillRun(B2DBodyNode* unit);
    void allHeroShowExclamationMark();

    // -- the frame's steps in their order (IsometricTileMapTick runs them; public for tests)
    void heroLeaderMoveing(float dt);
    void heroLeaderFollowMoveing(float dt);
    void monsterMoveing(float dt);
    void show_Hero_Move_Way_Line();
    void check_Etc_posion_info(float dt);
    void check_b2dbody_posion_info(float dt);
    void checkAttackBullets(float dt);
    void checkUnbeatTime(float dt);
    void checkHeroComboAtkTime(float dt);
    void checkVasharnSkillRunTextShowTime(float dt);
    // Detaches a finished barrier, sword-C or movable-area bullet from its owner's side.
    void removeBarrierAtkBullet(AttackBullet* bullet);
    // A live bullet of the list has the unit as owner.
    bool isAttackBulletListUnit(const B2DBodyNode* unit) const;
    // A live bullet of the leader carries the skill with the pattern "sword_c_effect".
    bool checkHeroLeaderRunSkill(const std::string& skillId) const;
    void addAttackBullet(AttackBullet* bullet) override;
    const std::list<eng::RefPtr<AttackBullet>>& attackBullets() const { return bullets_; }
    // The last-stand banner the world shows and the seconds it stays (the tick removes it).
    void setVasharnSkillRunText(eng::Node* banner, float seconds);
    UnitKillCombo* killComboRecord() override { return &killCombo_; }

    // -- steering (tick step 1), the skill disk (step 6) and the touch tests
    void virtualPadMoveing(UnitScene* scene, float dt);
    void pressedKeyHeroForceMoveing(float dt, const std::vector<int>& heldKeys);
    void distBallMoveing();
    // The step of one arrow key (26 left, 27 right, 28 up, 29 down), (0, 0) for others.
    static eng::Vec2 getMoveFace(int keyCode);
    void skillDiskMoveing(float dt);
    void showSkillDiskAnimation(int pattern, float size, B2DBodyNode* unit) override;
    eng::Vec2 skillDiskPoint() const override;
    bool skillDiskShown() const override;
    void hideSkillDisk() override;
    GameSkillDiskNode* skillDisk() const { return skillDisk_.get(); }
    // Party units under a touch (not soldiers, not NPCs, alive, activity 1).
    bool TEST_check_Hero_Point(const eng::Vec2& touchPoint, B2DBodyNode** out, std::vector<B2DBodyNode*>* list);
    bool check_Hero_Target_Point(const eng::Vec2& point, B2DBodyNode** out);
    // The point lies inside the unit's "touch_box".
    static bool check_One_Target_Point(const B2DBodyNode* unit, const eng::Vec2& point);

    // -- the aim markers (built by setTouchPointAnimation; null before)
    void showAniDistInit() override;
    void showAniDistBase() override;
    void hideAniDistBase() override;
    void showAniDistWay(eng::Vec2 position) override;
    void showAniDistMonWay(eng::Vec2 point, B2DBodyNode* monster);
    void hideAniDistWayDistMonWay();
    bool isTargetMarkerVisible() const override;
    UnitAimMarkers* aimMarkers() override { return aim_.ball ? &aim_ : nullptr; }
    void showAreaMarker(eng::Vec2 position) override;
    void setDashTargetMarker(eng::Vec2 position) override;
    eng::Node* targetWayMarker() const { return targetWayMarker_.get(); }
    eng::Node* directionArrow() const { return directionArrow_.get(); }
    eng::Node* directionArrowHolder() const { return directionArrowHolder_.get(); }
    bool isDragging() const { return aim_.dragging; }
    void setDragging(bool on) { aim_.dragging = on; }
    // The monster the target markers stand on (null once it has left the battle).
    B2DBodyNode* markedMonster() const { return markedMonster_.get(); }

    // ---- the world as the event engine's world: map objects, gates, portals, click menus,
    // the party teleport and the battle effects (battle/world/TileMapCombineNodeEvents.cpp)
    EventScene* eventScene() override;
    bool eventTilePosition(const std::string& map, int x, int y, eng::Vec2* out) const override;
    bool eventMapOrigin(const std::string& map, eng::Vec2* mapPosition, eng::Vec2* holderPosition) const override;
    // The dummy point of that map (name or nickname); false when the map or point is missing.
    bool getDummyObjectPosition(const std::string& map, const std::string& dummy, eng::Vec2* out) const override;
    // Every kind-1 unit to the point of that map; then the camera is fixed on the leader's
    // map's "BCP" point, or freed when it has none.
    void changeAllHeroLocation(const std::string& map, eng::Vec2 point, bool fx) override;
    int isMapSameObjectExist(const std::string& name, eng::Vec2 point, bool checkPoint) const override;
    void delMapObject(const std::string& name, bool all) override;
    void addEvtOneObject(const EventObjectSpawn& spawn) override;
    void addLightAni(eng::Vec2 point) override;
    // The first monster with that check id, else the first object of that name.
    bool isGetObjectPoint(const std::string& name, eng::Vec2* out) const override;
    MAP_OBJ_NODE* getMapObjectInfo(const std::string& name);
    void changeObjectAlpha(const std::string& name, float alpha) override;
    void changeObjectRotation(const std::string& name, float degrees) override;
    void changeObjectFlipXY(const std::string& name, int x, int y) override;
    void changeObjectAnimation(const std::string& name, const std::string& ani) override;
    void deleteObjectEvent(const std::string& name) override;
    // Gates ("ALL" or a check id) and key portals ("ALL" or an object name); "OFF" or on.
    void setElementGateAtkAvailable(const std::string& sw, const std::string& target) override;
    void setKeyGateEnable(const std::string& sw, const std::string& target) override;
    void setKeyPortalEnable(const std::string& sw, const std::string& target) override;
    float currentMapScale() const override { return getScale(); }
    void eventSkillDiskTouch(int serial, eng::Vec2 point) override;
    void eventHoldSkillTouch(int serial) override;
    bool eventSetMedal(const std::string& medalId) override;
    bool eventStageInfoKeys(std::string* title, std::string* text) const override;
    static bool isElementGateId(const std::string& unitId);
    static bool isKeyGateId(const std::string& unitId);
    // The click-menu searches for the leader (the tick's upkeep calls them): map objects
    // (NPC) and monsters (character); the event id of the first hit.
    bool checkNpcClickMenuBtnShow(std::string* eventId);
    bool checkDirectNpcClickMenuBtnShow(std::string* eventId);
    bool checkCharClickMenuBtnShow(std::string* eventId);
    bool checkDirectCharClickMenuBtnShow(std::string* eventId);
    // Effects at a point or unit (the unit's z-order rules) and the dash zoom.
    void addDefenceEffect(eng::Vec2 position, int z);
    void addDeadParticle(B2DBodyNode* unit) override;
    void addTeleportMoveParticle(eng::Vec2 position) override;
    void showKillComboCount(B2DBodyNode* at, int count) override;
    void dashMapScaleActionRun() override { dashMapScaleActionRun(1.7f, 0.5f); }
    void dashMapScaleActionRun(float scale, float duration);
    void checkRunPullAction(eng::Node* skeleton, B2DBodyNode* owner, bool pullMonsters) override;
    void atk_value_node_delete(eng::Node* node);

    // ---- spawns, deaths, drops, waves and revives (battle/world/TileMapCombineNodeDeaths.cpp)
    // ---- spawns, deaths, drops, waves and revives (battle/world/TileMapCombineNodeSpawns.cpp,
    // ...Deaths.cpp, ...Waves.cpp)
    // A unit built from monster data on the named map (or nickname); level below 1 is the
    // stage level. Null (nothing made) when the map or the "char_data" row is missing. With a
    // summoner of the party side the unit joins the hero list as a soldier.
    B2DBodyNode* addEvtOneMonster(const std::string& unitId, const std::string& checkId, int level, int activity,
                                  eng::Vec2 position, const std::string& mapName, B2DBodyNode* summoner);
    // A party-side unit built from monster data (EVENT_SPAWN_HERO); null as above.
    B2DBodyNode* addEvtOneHero(const std::string& unitId, const std::string& checkId, int level, int activity,
                               eng::Vec2 position, const std::string& mapName, B2DBodyNode* summoner);
    // The whole party on a tile of a map; false when the map or the tile is missing.
    bool spawnPartyOnTile(const std::string& mapName, int tileX, int tileY);
    // In giant mode bullets against the party test the giant.
    const std::vector<B2DBodyNode*>* giantHeroList() const override { return giantMode_ ? &giant_ : nullptr; }
    void addGiantHero(const std::string& unitId);
    void showGiantHero();
    void hideGiantHero();
    // The surprise monster: armed with a 30 to 59 s countdown, spawned, alive for 20 s.
    void setSurpriseMonsterSpawnTime();
    void setSurpriseMonsterSurvivalTime();
    void initSurpriseMonsterDataInfo();
    B2DBodyNode* addSurpriseMonster();
    bool checkSpawnPointSurpriseMonster(eng::Vec2 point) const;
    float surpriseCountdown() const { return surpriseCountdown_; }
    float surpriseLife() const { return surpriseLife_; }
    // The surprise monster's countdown and life (tick step 12).
    void checkSurpriseMonsterTime(float dt);
    // Tick steps 10 and 11.
    void removeDeadMonster();
    void removeDeadHero();
    void checkDecreaseSummonCount(const std::string& summonId, int summonerSerial, B2DBodyNode* dying);
    void addMonsterDropItem(B2DBodyNode* unit);
    void checkMonsterKillPlayGem();
    void removekHeroTargetByDeadMonster(B2DBodyNode* monster);
    void removekMonsterTargetByDeadHero(B2DBodyNode* hero);
    // Whether a live bullet still names the unit as its owner.
    bool unitOwnsLiveBullet(const B2DBodyNode* unit) const;
    bool isDeathProcessed(const B2DBodyNode* unit) const;
    bool isDownProcessed(const B2DBodyNode* unit) const;
    void allHeroRevive();
    void oneSoldierRevive(const std::string& unitId);
    void changeMonsterHpMinimumVal();
    // The wave popup's "ready_ani_end": the next wave's monsters, then the WAVE_START triggers.
    void startNextWave();
    void waveMonsterSpawn();
    const std::vector<_ST_WAVE_INFO>& waveList() const { return waves_; }
    int killComboCount() const { return killCombo_.count; }

    // ---- the event engine's unit side (EventWorld)
    bool eventLeader(std::string* unitId, eng::Vec2* position) const override;
    bool eventHasPartyHero(const std::string& unitId) const override;
    int isGetMonsterRemainNumberOneData(const std::string& unitId) const override;
    int eventSpawnUnit(const EventUnitSpawn& spawn) override;
    void addEventHeroSpawn(const std::string& map, int x, int y) override { spawnPartyOnTile(map, x, y); }
    int isMapSameMonsterExist(const std::string& id) const override;
    void delMapMonster(const std::string& id, bool all) override;
    void getChangeHitStatusMonster(const std::string& checkId, int status) override;
    void eventChangeMonsterAni(const std::string& checkId, const std::string& ani) override;
    void eventChangeMonsterDirection(const std::string& checkId, const std::string& dir) override;
    void allMonsterSettingMoveToPoint(const std::string& mapName, const std::string& pointName) override;
    void runRecoverHpMp(int which) override;
    int battleResult() const override { return playResult_; }
    void setBattleResult(int result) override { playResult_ = result; }
    bool hasBattleResult() const override { return playResult_ != 0; }
    void initWaveInfo(const _ST_EVENT_ACTION& action) override;

private:
    void teardown();
    // Every unit drops its body and leaves (before a rebuild and before the physics world
    // goes).
    void releaseAllUnits();
    // Build steps 8 (party and monsters) and 9 (formation moves).
    void spawnStageUnits();
    void sendPartyToFormation();
    void queueLegs(B2DBodyNode* unit, std::vector<MAP_MOVE_LEG>& legs);
    // Plans one leg on `map` into the kept leg's room and queues it on the unit; `firstOnly`
    // keeps its first point alone. False (the queue untouched) when no route is found.
    bool queueRouteOnMap(B2DBodyNode* unit, TileMapNode* map, const eng::Vec2& point, bool firstOnly);
    // The script's view of the map objects and the effects over this world (made per call).
    MapObjectList objectList();
    BattleEffects effects();
    bool clickCharSearch(bool direct, std::string* eventId);
    const _ST_STAGE_OBJECT* findStageRecord() const;

    std::unique_ptr<b2World> world_;
    std::list<eng::RefPtr<TileMapNode>> maps_;
    std::list<MAP_OBJ_NODE> mapObjects_;
    std::list<SPINE_ANI_DATA> skeletonCache_;
    std::array<FORMATION_HERO_NODE, 4> formation_;
    MapBodyHandOver bodyHandOver_;
    std::vector<MAP_NICK_NAME_SETTING_INFO> mapNickNames_;
    std::vector<MAP_DUMMY_POINT_INFO> dummyPoints_;
    std::array<std::pair<std::string, std::string>, 9> elementalFeedback_;
    int unitSerial_ = 0;
    eng::RefPtr<eng::Node> mapLayer_;
    int playResult_ = 0;
    int sameTargetTaps_ = 0;
    float keyHoldTime_ = 0.f;
    bool manualMove_ = false;
    float topEdge_ = 0.f;
    int formationLeader_ = -1;
    VASHARN_DATA_INFO vasharn_;
    int surpriseState_ = 0;
    float surpriseCountdown_ = 0.f;
    float surpriseLife_ = 0.f;
    _MEDAL_INFO* medalEmblem2_ = nullptr;
    _MEDAL_INFO* medalEmblem3_ = nullptr;
    int medal5Deaths_ = 0;
    bool monstersRemovedByEvent_ = false;  // delMapMonster emptied the monster list since the last death pass
    int medal5Threshold_ = 4;
    bool giantMode_ = false;
    eng::RefPtr<eng::Node> debugOutlineNode_;
    eng::RefPtr<eng::Node> physicsDebugLayer_;
    float bottomEdge_ = 0.f, rightEdge_ = 0.f, leftEdge_ = 0.f;
    std::string bossId_;
    const _ST_STAGE_OBJECT* stage_ = nullptr;
    eng::RefPtr<StageUtilNode> stageUtil_;
    std::vector<B2DBodyNode*> heroes_, monsters_, giant_;  // each retained while listed
    UnitHandle surpriseMonster_;
    bool scriptSpawnsParty_ = false;

    // ---- the running battle: bullets, aim markers and skill disk (TileMapCombineNodeTick.cpp,
    // TileMapCombineNodeInput.cpp)
    void releaseBullets();
    void releaseMarkers();
    void removeAimMarkers();
    void removeSkillDisk();
    void dropTargetMarkers();
    std::list<eng::RefPtr<AttackBullet>> bullets_;  // in the scene graph while listed
    UnitAimMarkers aim_;                             // raw pointers into the retained nodes below
    eng::RefPtr<eng::Node> aimBase_, aimBall_, wayMarker_, targetMarker_, targetWayMarker_, wayLine_;
    eng::RefPtr<eng::Node> directionArrowHolder_, directionArrow_;
    eng::RefPtr<GameSkillDiskNode> skillDisk_;
    UnitHandle markedMonster_;
    UnitKillCombo killCombo_;
    eng::WeakRef<eng::Node> lastStandBanner_;
    float lastStandBannerTime_ = 0.f;
    // spawns, deaths, waves: serials whose death (monsters, side units) or down (party
    // heroes) was processed, and the waves of the running wave dungeon
    std::vector<int> deathProcessed_, downProcessed_;
    std::vector<_ST_WAVE_INFO> waves_;
    // side: 0 the monster side (a party hero's summon joins the heroes), 1 a side unit of
    // the party, 2 the giant.
    B2DBodyNode* spawnFromMonsterData(const std::string& unitId, const std::string& checkId, int level, int activity,
                                      eng::Vec2 position, TileMapNode* map, B2DBodyNode* summoner, int side);
    // One removal of a unit that left by death or by an action: everything that pointed at it
    // forgets it first.
    void forgetUnit(B2DBodyNode* unit);
    // The removal steps of a unit in AI state 8 (kills, summons, drops, gems once); true when
    // it left, false while a live bullet of its own keeps it.
    bool processDeath(B2DBodyNode* unit, bool monsterSide);
    void reviveOne(B2DBodyNode* unit, eng::Vec2 at, bool withGems);
    // The scene this world sits in, seen through the interfaces the world, the units and the
    // event engine use: worked out once per scene node (held weakly, so a scene that went is
    // never taken for a new one at its address) instead of a cross cast at every call.
    struct SceneViews {
        eng::WeakRef<eng::Node> node;
        UnitScene* unit = nullptr;
        EventScene* event = nullptr;
        BattleWorldScene* battle = nullptr;
    };
    const SceneViews& sceneViews() const;
    mutable SceneViews sceneViews_;
    // The points of the last one-map route, kept so the next route reuses their room.
    std::vector<eng::Vec2> routePoints_;
};
