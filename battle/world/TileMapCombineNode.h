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

#include "battle/world/MapBodyHandOver.h"
#include "battle/world/MapObjNode.h"
#include "battle/world/TileMapNode.h"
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

class TileMapCombineNode : public eng::Node, public b2ContactListener {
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
    eng::Node* getStagePlayScenePoint() const;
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
    // The first file of the type's pair (types 0 to 8), else null.
    const char* getSkillElementalFeedbackFileName(int type) const;
    void loadSkillElementalFeedbackData();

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
    // Where the stage script's records take an event area (kind 14 step, 16 touch); false
    // while no script is loaded.
    bool addMapEventAreaCondition(const std::string& eventId, int kind, const std::vector<eng::Vec2>& polygon);

    // ---- formation
    void getHeroFormationInfo();
    const std::array<FORMATION_HERO_NODE, 4>& formation() const { return formation_; }
    int getFormationLeaderIndex() const { return formationLeader_; }
    // The formation place of a party slot relative to the leader's, pixels.
    eng::Vec2 formationOffset(int partySlot) const;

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
    int getPlayResult() const { return playResult_; }
    void setPlayResult(int result) { playResult_ = result; }
    int nextUnitSerial() { return ++unitSerial_; }
    int unitSerial() const { return unitSerial_; }
    VASHARN_DATA_INFO& vasharnData() { return vasharn_; }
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
    const _ST_STAGE_OBJECT* stageRecord() const { return stage_; }

private:
    void teardown();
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
    bool dragging_ = false;
    int sameTargetTaps_ = 0;
    float keyHoldTime_ = 0.f;
    bool manualMove_ = false;
    float topEdge_ = 0.f;
    int formationLeader_ = -1;
    VASHARN_DATA_INFO vasharn_;
    int surpriseState_ = 0;
    float surpriseCountdown_ = 0.f;
    float surpriseLife_ = 0.f;
    float killComboTime_ = 0.f;
    int killComboCount_ = 0;
    _MEDAL_INFO* medalEmblem2_ = nullptr;
    _MEDAL_INFO* medalEmblem3_ = nullptr;
    int medal5Deaths_ = 0;
    int medal5Threshold_ = 4;
    bool giantMode_ = false;
    eng::RefPtr<eng::Node> debugOutlineNode_;
    eng::RefPtr<eng::Node> physicsDebugLayer_;
    float bottomEdge_ = 0.f, rightEdge_ = 0.f, leftEdge_ = 0.f;
    std::string bossId_;
    const _ST_STAGE_OBJECT* stage_ = nullptr;
};
