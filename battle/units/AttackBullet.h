// Everything a skill releases on the map: a projectile, a sword swing, an area, a bomb, a
// barrier, a buff field. The skill runner creates and places a bullet; the battle world keeps
// it in its bullet list and runs it every frame. A bullet tests its attack boxes against the
// hit boxes of the units it may touch and applies its skill, row by row, to every unit it
// touches (damage, buffs, debuffs, damage over time and every side effect of a hit).
//
// Owner and target are weak handles: a unit that leaves the battle leaves them null. The
// bullet keeps a full copy of its skill and of the owner's attributes and buffs at creation,
// so it runs on without its owner.
#pragma once

#include <array>
#include <list>
#include <string>
#include <vector>

#include "battle/units/B2DBodyNode.h"
#include "battle/units/BuffDebuff.h"
#include "battle/units/CombatValues.h"
#include "engine/base/Math.h"
#include "engine/core/Node.h"

namespace eng {
class SkeletonNode;
class DrawNode;
}
class AttackBulletAniEventNode;
class GameSkillNode;
class UnitWorld;

// One skeleton of a bullet: it lives on the map (not in the bullet); its listener is a child
// of the bullet.
struct BulletAnimation {
    bool loop = false;
    int layerKind = 0;  // 1: ordered by depth
    eng::WeakRef<AttackBulletAniEventNode> listener;
    eng::WeakRef<eng::SkeletonNode> skeleton;
};

// Polygon overlap of two attack or hit boxes: a vertex of one inside the other, or two edges
// that cross strictly inside both (parallel edges never cross).
bool checkContactSkillAtkBoxHitBox(const std::vector<eng::Vec2>& a, const std::vector<eng::Vec2>& b);
// The centre and top of a polygon's bounding rectangle (false for an empty polygon).
bool polygonBoundsCentre(const std::vector<eng::Vec2>& polygon, eng::Vec2* centre, float* top);
// Skills whose flying bullets pass walls.
bool skillPassesWalls(const std::string& skillId);

// Result codes of one attack row.
enum AttackResult { ATK_RESULT_NORMAL = 0, ATK_RESULT_BLOCK = 1, ATK_RESULT_DODGE = 2, ATK_RESULT_CRITICAL = 3,
                    ATK_RESULT_RESIST = 4 };

// The shown numbers of one hit: 0 normal, 1 water, 2 fire, 3 earth, 4 wind (10 x the
// element's damage), 5 the remainder (filled when shown), 6 HP and 7 MP of a "hitpoint" or
// "manapoint" row (the value itself).
using AttackNumbers = std::array<int, 8>;

// Where a hit was: the point and the top of the target's hit box.
struct AttackHitPoint {
    eng::Vec2 point;
    float hitBoxTop = 0.f;
};

class AttackBullet : public eng::Node {
public:
    static AttackBullet* create();
    bool init() override;
    ~AttackBullet() override;

    // Fills the copies of the owner at creation: attributes, attack type, kind, leader flag,
    // buffs and debuffs, and the skill.
    void setupFromOwner(B2DBodyNode* owner, const _COMBAT_SKILL_INFO& skill);

    // The buff and debuff lists of a runner, copied without their icons and auras.
    void copyBuffs(const GameSkillNode* runner);

    // ---- skeletons and the frame
    static constexpr int kDefaultOrder = -9999;
    void makeBulletAnimation(int order = kDefaultOrder);
    void makeSwordCBulletAnimation(const std::string& name, B2DBodyNode* owner);
    void setHideTimePos(float maxDelay, float spread, eng::Vec2 point, int shot);
    void showBulletAnimation();
    // Takes a skeleton made elsewhere (a hit effect) as a child and as a one-shot entry.
    void adoptAnimation(eng::SkeletonNode* skeleton);
    void removeAttackBulletInfo();
    bool check_all_bullet_ani_loop_true() const;
    // The world removes a spent bullet once it has no skeletons left.
    bool isSpent() const { return travel <= 0.f && remainingTime <= 0.f && animations.empty(); }
    void checkBulletStateRun(float dt);
    void applySkillAttackRun(const std::string& attachment);
    // Tests the polygons against the candidates and applies the skill to every unit touched.
    void checkBulletHitMonsterOrHero(const std::vector<std::vector<eng::Vec2>>& polygons);

    // ---- damage
    void applyAttackDamage(B2DBodyNode* target, const AttackHitPoint& hit, bool* struckAlive = nullptr);
    int calcAttackkDamage(B2DBodyNode* target, AttackNumbers& numbers, float* damage,
                          const _COMBAT_SKILL_DAMAGE_INFO& row);
    void showAtkValue(B2DBodyNode* target, const AttackNumbers& numbers, float damage, int result,
                      const AttackHitPoint& hit, const _COMBAT_SKILL_DAMAGE_INFO& row);
    void addDotAttack(B2DBodyNode* owner, B2DBodyNode* target, int row, int attribute);
    static int getSpeciesIndex(const std::string& species);
    void changeAttackkDamage(AttackNumbers& numbers, float* damage, float factor) const;
    void calcBuffOrDeBuffValue(B2DBodyNode* target, int row, int kind, float* out);
    // The bullet's buff value of an attribute (over its buff and debuff copies).
    float buffValue(int attribute) const { return calcBuffDebuffApplyValue(attribute, buffs, debuffs); }
    bool checkAttackedB2dBodyId(int unitIndex) const;

    // ---- fields
    std::array<float, kCombatAttrCount> attr{};
    int attackType = -1;
    int ownerKind = -1;
    bool ownerLeader = false;
    float travel = 0.f;
    float lifeTime = 0.f;
    float remainingTime = 0.f;
    bool splash = false;
    eng::Vec2 boneOffset;
    float showDelay = 0.f;
    int pierce = 0;
    std::vector<eng::Vec2> attackBox;
    BuffDebuffList buffs, debuffs;
    UnitHandle target;
    UnitHandle owner;
    _COMBAT_SKILL_INFO skill;
    float facing = 0.f;
    std::vector<BulletAnimation> animations;
    std::vector<int> hitList;
    eng::DrawNode* debugNode = nullptr;  // a child, or null
    bool novaFired = false;
    bool active = true;

    // The world the bullet lives in (outlives the bullet).
    void setWorld(UnitWorld* world) { world_ = world; }
    UnitWorld* getWorld() const { return world_; }

private:
    void settingBulletAnimation(const _COMBAT_SKILL_EFFECT_INFO& effect, int order);
    void addEntry(eng::SkeletonNode* sk, bool loop, int layerKind, int order);
    void skillPatternBulletRun(float dt);
    void skillPatternMoveBombRun(float dt);
    void skillPatternBuffOrDeBuffRun();
    // The attachment's points of every skeleton, placed on the map.
    std::vector<std::vector<eng::Vec2>> attackPolygons(const std::string& attachment, bool rootScale, bool rotate);
    void debugShowBulletAtkBoxNode(const std::vector<std::vector<eng::Vec2>>& polygons);
    bool isPercentSkill() const { return skill.percentFlag == 1; }
    void applyAttackRow(B2DBodyNode* target, const AttackHitPoint& hit, size_t i, bool* struckAlive, bool* landed);
    void applyDeath(B2DBodyNode* owner, B2DBodyNode* target);
    void startLastStand(UnitWorld* world, B2DBodyNode* leader);
    void showNumbersAt(B2DBodyNode* on, eng::Vec2 at, float top, const AttackNumbers& numbers, float damage,
                       int result, const _COMBAT_SKILL_DAMAGE_INFO& row);

    UnitWorld* world_ = nullptr;
};

// Buff and debuff patterns: rows of these only show numbers and skip the attack side effects.
bool isBuffDebuffPattern(int pattern);
// Patterns whose "hitpoint" and "manapoint" rows heal (2, 14, 16) and drain (5, 15, 17).
bool isHealPattern(int pattern);
bool isDrainPattern(int pattern);
