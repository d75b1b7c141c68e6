// The battle world as the units see it: its physics world and unit lists, the top edge
// that orders units on the map, the skeleton cache every unit and effect animation is made
// from, the map's dummy points and pre-built bodies, the spawner, the battle's last-stand
// record and medals, and the world's effects and target bookkeeping. The battle world's
// map node implements it; tests use a small world over a real physics world
// (battle/units/testing).
//
// Units are named by the world's serial number (nextUnitSerial), unique in one battle.
// The world owns its physics world and the skeleton data; both outlive every unit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "data/progress/BattleLookups.h"
#include "engine/base/Math.h"

namespace eng {
class Node;
namespace skel {
class SkeletonData;
}
}  // namespace eng
class AttackBullet;
class B2DBodyNode;
class StageUtilNode;
class UnitScene;

// What a spawn asks of the world (event spawns, summons, transformations and splits).
struct UnitSpawnRequest {
    std::string unitId;
    int level = 1;
    eng::Vec2 position;
    std::string checkId = "-1";  // the spawned unit's check id, "-1" for none
    int activity = 1;
    eng::Node* map = nullptr;    // the tile map to place it on (null: the world's current one)
    int summonerIndex = -1;      // the summoner's serial number, -1 for none
};

// The world's aim markers of the party leader (nodes owned by the world; null when absent).
struct UnitAimMarkers {
    eng::Node* ball = nullptr;          // the drag ball
    eng::Node* base = nullptr;          // the aim base
    eng::Node* wayMarker = nullptr;     // the way marker
    eng::Node* wayLine = nullptr;       // holder of the way line's dots
    eng::Node* targetMarker = nullptr;  // the leader's target marker
    bool dragging = false;              // the player drags the ball
};

// The battle's kill combo: the count and the time left to extend it.
struct UnitKillCombo {
    int count = 0;
    float timer = 0.f;
};

class UnitWorld {
public:
    virtual ~UnitWorld() = default;

    // ---- physics, lists, ordering
    virtual b2World* getPhysicsWorld() = 0;
    virtual const std::vector<B2DBodyNode*>& heroList() const = 0;
    virtual const std::vector<B2DBodyNode*>& monsterList() const = 0;
    virtual B2DBodyNode* getHeroLeaderB2DBodyNode() const = 0;
    // The unit of a serial number among the world's lists, or null.
    virtual B2DBodyNode* findUnitBySerial(int serial) const = 0;
    // The next serial number of the battle (never repeats within it).
    virtual int nextUnitSerial() = 0;
    // Top edge of the world in pixels: units stand at z = 2 * int((top - y) / 10).
    virtual float topEdge() const = 0;

    // ---- services
    virtual UnitScene* getStagePlayScenePoint() = 0;
    virtual StageUtilNode* getStageUtilNode() = 0;
    // Cached skeleton data of a file pair (paths under Res/), or null; add loads and caches.
    virtual std::shared_ptr<const eng::skel::SkeletonData> getSpineSkeletonRenderer(const std::string& json,
                                                                                   const std::string& atlas) = 0;
    virtual std::shared_ptr<const eng::skel::SkeletonData> addSpineSkeletonRenderer(const std::string& json,
                                                                                   const std::string& atlas) = 0;

    // ---- the map
    // The position of a dummy object of the map ((0, 0) when there is none).
    virtual eng::Vec2 getDummyObjectPosition(const std::string& name) const = 0;
    // A pre-built map body named by a check id, taken out of the map's list (null: none).
    virtual b2Body* checkMapB2dBody(const std::string& checkId) = 0;
    // A body built from the pending definition of that name in the map's no-path list (null: none).
    virtual b2Body* checkNoAstarB2dBody(const std::string& checkId) = 0;
    // Puts a node on the object layer of the unit's map (the layer that orders by depth).
    virtual void addToObjectLayer(eng::Node* map, eng::Node* node, int z) = 0;

    // ---- spawns
    // Spawns one unit built from monster data; the new unit, or null when it could not be made.
    virtual B2DBodyNode* addEvtOneMonster(const UnitSpawnRequest& request) = 0;

    // ---- battle-wide state
    virtual VASHARN_DATA_INFO& vasharnData() = 0;
    // A medal of the leader slot counts in this battle.
    virtual bool isMedalActive(const std::string& medalId) const = 0;
    virtual B2DBodyNode* surpriseMonster() const = 0;
    virtual int surpriseState() const = 0;
    virtual void setSurpriseState(int state) = 0;
    // The leader's target marker is shown.
    virtual bool isTargetMarkerVisible() const = 0;

    // ---- effects and target bookkeeping
    // The world's stay effect of an elemental feedback type (a skill effect name), "" for none.
    virtual std::string stayElementalFeedbackName(int type) const = 0;
    virtual void addBottomSampleEffect(B2DBodyNode* unit) = 0;
    virtual void addGoldParticle(B2DBodyNode* unit) = 0;
    virtual void addAppearEffect(eng::Vec2 position) = 0;
    virtual void showVasharnSkillRunText(B2DBodyNode* leader) = 0;
    virtual void checkDeadHeroAtkTarget(B2DBodyNode* hero) = 0;
    virtual void checkDeadMonsterAtkTarget(B2DBodyNode* monster) = 0;
    virtual void hideAniDistBase() = 0;
    virtual void showAniDistBase() = 0;
    virtual void showAniDistWay(eng::Vec2 position) = 0;
    // Giant mode: bullets against heroes test the giant list instead of the hero list.
    virtual const std::vector<B2DBodyNode*>* giantHeroList() const { return nullptr; }
    // The "pull" event of a bullet skeleton.
    virtual void checkRunPullAction(eng::Node* skeleton, B2DBodyNode* owner, bool screenEffect) {
        (void)skeleton; (void)owner; (void)screenEffect;
    }
    // Particle bursts of a unit's death (at its animation end) and of a boss's teleport move.
    virtual void addDeadParticle(B2DBodyNode* unit) { (void)unit; }
    virtual void addTeleportMoveParticle(eng::Vec2 position) { (void)position; }
    // Forced targets: while on, monsters take the first unit of the world's list.
    virtual bool forcedTargetOn() const { return false; }
    virtual B2DBodyNode* firstForcedTarget() const { return nullptr; }
    // The skill disk of the leader's casts: shown for a pattern and area scale at a target
    // (or ahead of the leader), and its aiming point. The disk node lives on the map.
    virtual void showSkillDiskAnimation(int pattern, float areaScale, B2DBodyNode* target) {
        (void)pattern; (void)areaScale; (void)target;
    }
    virtual eng::Vec2 skillDiskPoint() const { return {}; }
    virtual bool skillDiskShown() const { return false; }
    virtual void hideSkillDisk() {}
    // The area marker of release-button area skills and the dash target marker.
    virtual void showAreaMarker(eng::Vec2 position) { (void)position; }
    virtual void setDashTargetMarker(eng::Vec2 position) { (void)position; }
    // Zooms the map for a dash (1.7 in 0.5 s).
    virtual void dashMapScaleActionRun() {}
    // Puts a new bullet in the world's bullet list (safe during the bullet pass) and on the map.
    virtual void addAttackBullet(AttackBullet* bullet) { (void)bullet; }
    // Resets the leader's drag aim.
    virtual void showAniDistInit() {}
    // The leader's aim markers, or null when the world shows none.
    virtual UnitAimMarkers* aimMarkers() { return nullptr; }

    // ---- what hits need of the world (neutral defaults)
    // The battle already has an end result (won or lost): nothing is damaged any more.
    virtual bool hasBattleResult() const { return false; }
    // The battle's kill combo record, or null when the world keeps none.
    virtual UnitKillCombo* killComboRecord() { return nullptr; }
    virtual void showKillComboCount(B2DBodyNode* at, int count) { (void)at; (void)count; }
    // The feedback skeleton of an element (0 water, 1 fire, 2 earth, 3 wind), "" for none.
    virtual std::string getSkillElementalFeedbackFileName(int element) const { (void)element; return ""; }
    // The stage's boss unit, or null.
    virtual B2DBodyNode* stageBossUnit() const { return nullptr; }
    // A notice text in a named colour for some seconds (the loot message).
    virtual void showNoticeText(const std::string& text, const std::string& colour, float seconds) {
        (void)text; (void)colour; (void)seconds;
    }

    // ---- what the unit AI needs of the world: routes, formation, map points, markers
    // (neutral defaults: nothing is routed, no formation, no points)
    // Routes a unit to a point of its own map (monster walks, boss walks, wandering); false
    // when the unit is on no map or no route exists. The route fills the unit's move queue.
    virtual bool checkMonTapWithPoint(const eng::Vec2& point, B2DBodyNode* unit) {
        (void)point; (void)unit;
        return false;
    }
    // Routes a party unit to a point on any map (followers); false when there is no route.
    virtual bool routePartyUnitToPoint(B2DBodyNode* unit, const eng::Vec2& point) {
        (void)unit; (void)point;
        return false;
    }
    // The formation place of a party slot relative to the leader's, pixels; (0, 0), the
    // leader's own place, for a slot without a formation entry.
    virtual eng::Vec2 formationOffset(int partySlot) const { (void)partySlot; return {}; }
    // A dummy point of the unit's map ((0, 0) when the map has none of that name).
    virtual eng::Vec2 dummyPointOnMap(const eng::Node* map, const std::string& name) const {
        (void)map;
        return getDummyObjectPosition(name);
    }
    // How many times in a row the player tapped the leader's current target.
    virtual int sameTargetTapCount() const { return 0; }
};
