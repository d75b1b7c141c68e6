// One fighting unit on the battle map: a party hero or a unit built from monster data.
//
// The unit is a scene-graph node that owns its direction skeletons, shadow, HP bar, effect
// nodes and three children (the animation listener, the AI and the skill runner). Its
// physics body lives in the world's physics world: the world owns that world and outlives
// every unit, and the unit destroys its body only through the world (death, revive).
// Other units are never kept as plain pointers: the marked target is a weak handle.
//
// Spawn contract (the battle world's spawner, in this order): create; kind; body scale;
// combat values (setHeroCombatValues / setMonsterCombatValues); name and species keys and
// the HP upgrades (applySpawnHpUpgrades); party slot, anchor, position, content size, map,
// placement on the map's object layer, index (the world's serial number), unit id;
// setB2DBody; the positions; setDirectionAnimation; makeHpProgressBar. On removal the world
// marks the unit removed, destroys its body and calls removeMapEffectHolder.
#pragma once

#include <array>
#include <list>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "battle/units/CombatValues.h"
#include "data/progress/AchievementRecords.h"
#include "data/util/PhysicsUtils.h"
#include "engine/core/Node.h"

namespace eng {
class SkeletonNode;
class Sprite;
class ProgressTimer;
class DrawNode;
class Label;
}  // namespace eng
class AnimationEventNode;
class AttackBullet;
class GameAINode;
class GameSkillNode;
class UnitWorld;
struct _DOT_ATK_INFO;
class B2DBodyNode;

// A weak handle on a unit: null once the unit is destroyed or the world has processed its
// removal (an event action that removes a unit leaves it alive until the frame ends).
class UnitHandle {
public:
    UnitHandle() = default;
    UnitHandle(B2DBodyNode* unit) : ref_(unit) {}  // NOLINT(google-explicit-constructor)
    UnitHandle& operator=(B2DBodyNode* unit) { ref_.reset(unit); return *this; }
    B2DBodyNode* get() const;
    explicit operator bool() const { return get() != nullptr; }
    void reset() { ref_.reset(); }

private:
    eng::WeakRef<B2DBodyNode> ref_;
};

struct SPIN_ANI_DATA {
    std::string jsonName;
    eng::SkeletonNode* skeleton = nullptr;  // a child of the unit
};

struct UnitDirectionSlot {
    eng::SkeletonNode* skeleton = nullptr;  // one of the skeleton list, or null
    bool flip = false;
    float timeScale = 1.f, baseTimeScale = 1.f;
};

struct MOVE_POINT_INFO {
    int id = 0;
    std::list<eng::Vec2> points;
};

enum UnitKind { UNIT_KIND_HERO = 1, UNIT_KIND_MONSTER = 2 };

class B2DBodyNode : public eng::Node, public PhysicsPlacedUnit {
public:
    static B2DBodyNode* create();
    bool init() override;
    ~B2DBodyNode() override;

    // ---- spawn helpers
    void setHeroCombatValues(_ST_J_HERO_INFO* hero);
    void setMonsterCombatValues(const std::string& monsterId, int level);
    // Name and species keys from "char_data", the HP upgrades 13 and 14, HP = max HP.
    void applySpawnHpUpgrades();
    // The world the unit was spawned in (outlives the unit).
    void setWorld(UnitWorld* world) { world_ = world; }
    UnitWorld* getWorld() const { return world_; }

    // ---- skeletons
    void setDirectionAnimation(_ST_J_HERO_INFO* hero);
    void getAnimationDataInfo();
    void changeMoveDirectionAnimation(int direction);
    eng::SkeletonNode* getDirectionSkAnimation(const std::string& jsonName) const;
    // The skeleton of the shown direction, or null.
    eng::SkeletonNode* shownSkeleton() const;
    // Plays a generic animation name (through the stage's name cache) on every skeleton;
    // an empty name hides the skeletons.
    void changeUnitAnimation(const std::string& name, bool loop);
    void changeAnimationSpeed(float scale);
    void changeAnimationColor();
    void changeAnimationColor2();
    void chagneColorLeaderTarget(const eng::Color3B& colour);

    // ---- body
    void setB2DBody(b2World* world, int arrowType);
    void setReviveB2DBody(b2World* world);
    bool checkMapB2dBody();
    bool checkNoAstarB2dBody();
    // Destroys the body in the world's physics world and forgets it.
    void destroyBody();
    // The under-unit effect holder lives on the map: the world removes it with the unit
    // (never from a destructor, which may run while the map frees its children).
    void removeMapEffectHolder();
    eng::Vec2 physicsPixelPosition() const override { return getPosition(); }
    b2Body* physicsOwnBody() const override { return body; }

    // ---- HP bar
    void makeHpProgressBar();
    void changeHpBarGauge();
    void hpBarBlankAni();
    void hpBarBlankAniEnd();
    void checkShowHpBarByAtkAvailable();
    float hpRatio() const;  // HP / max HP, 0 when max HP is 0
    float mpRatio() const;

    void checkIsMonBoss(const std::string& unitId);
    // Writes 100 and returns 0 (units keep no attack value of their own).
    int calculateAttackValue(eng::Node* bullet, float* out) const;

    // ---- debug views (only while the scene's developer switches are on)
    void debugShowStatTTF();
    void debugShowInfoBoxNode();
    void debugShowAtkBoxNode(const std::string& attachmentName);
    void debugShowHitBoxNode();
    void makeDebugCircles();
    // The points of a slot's bounding box on the shown skeleton, in the map's space (empty
    // when the skeleton lacks it).
    std::vector<eng::Vec2> slotBoxOnMap(const std::string& slot, const char* attachment) const;
    eng::Vec2 centre() const { return {getContentSize().width * 0.5f, getContentSize().height * 0.5f}; }
    // z-order on the map for a y: 2 * int((top - y) / 10).
    static int zOrderForY(float topEdge, float y);

    // ---- skills on the unit
    _COMBAT_SKILL_INFO* getSelectedSkillInfo(const std::string& id);
    _COMBAT_SKILL_INFO* getComboBombSkillInfo(const std::string& id);
    _COMBAT_SKILL_INFO* getDashSkillInfo();
    bool isSkillRunEnoughValue(const std::string& id);
    bool isSkillRunEnoughValue(const _COMBAT_SKILL_INFO* skill);
    void applySkillRunValue(const std::string& id);

    // ---- costumes
    void setBasicCostumeInfo(const std::vector<std::string>& optionKeys);
    void changeSlotImage(const std::string& slot, const std::string& image);

    // ---- effects on the unit
    void changeUnbeatAniNode(bool force);
    // Effect skeletons of events and hits (nothing when the files are missing).
    void makeSwordEffectAnimation(const std::string& name);
    void addImpactDownUpEffect(const std::string& name, bool up, eng::Vec2 offset, int mode);
    // The bullet's hit effect at the unit, or a splash bullet when the effect has a splash box.
    void makeHitEffectAnimation(eng::Vec2 point, AttackBullet* bullet);
    void showSkillElementalFeedbackType(const std::string& name, float seconds);
    void showStayElementalFeedbackType(const std::string& name);
    static bool checkShowStayElementalMonster(const std::string& unitId);
    void hitWhiteFlashActionRun();
    void hitTintActionRun();
    void changeHatchingAniNode(float scale, const eng::Color3B& colour);
    void addRecoverHpMpParticle(int kind);
    void addVasharnRevieAni();
    void addRevieParticle();
    void checkRevieParticleTime(float dt);
    void animation_Move(float distance);
    void animation_Move_s() { animation_Move(20.f); }
    void animation_Move_m() { animation_Move(50.f); }
    void animation_Move_b() { animation_Move(100.f); }
    void initSkAniMoveInfo();
    void initPullInfo();
    // The "summon" animation event: the current skill of pattern 7 spawns its units.
    void childUnitSummonRun();
    void resetEffects();
    // Every frame: the barrier bullets that still live are put on the unit (a sword-C bullet
    // keeps its offset), one above it, with their depth-ordered skeletons moved along.
    void changeBarrierPosition();
    // The damage-over-time entry of an attacker and attribute, or null.
    _DOT_ATK_INFO* getOneDotInfo(int attacker, int attribute);

    // ---- target markers (party heroes mark their current enemy)
    void addTargetSymbol(int slot);
    void removeTargetSymbol(int slot);
    static void addHeroAttackedTargetSymbol(B2DBodyNode* hero, B2DBodyNode* enemy);
    void delHeroAttackedTargetSymbol();

    // ---- moves
    void addMovePoints(int id, const std::vector<eng::Vec2>& points);
    void setMoveAction();
    void checkNextMoveAction();
    void removeMovePointInfoList();
    bool isMoving() const;

    AnimationEventNode* listener() const { return listener_; }
    GameAINode* ai() const { return ai_; }
    GameSkillNode* skillNode() const { return skillNode_; }

    // ---- fields (see the spawn contract above)
    eng::Vec2 spawnPoint, secondPoint, thirdPoint;
    float positionValue = 0.8f;
    std::string nameKey, speciesKey;
    int kind = UNIT_KIND_MONSTER;
    b2Body* body = nullptr;
    eng::Node* map = nullptr;  // the tile map that holds the unit
    int currentMoveId = 0;
    int activity = 1;
    int colourType = 1;
    std::string checkId, clickEventId;
    std::vector<SPIN_ANI_DATA> skeletons;
    std::array<UnitDirectionSlot, 8> directions{};
    float facing = 270.f;
    int direction = 0;
    bool leader = false;
    bool worldByte = false;
    int partySlot = -1;
    bool boss = false;
    bool removed = false;
    int worldInt = 0;
    _ST_COMBAT_INFO combat;
    int knockbackAllowed = 1, pullAllowed = 1;
    std::list<MOVE_POINT_INFO> moveQueue;
    std::vector<BASIC_COSTUME_INFO> costumes;
    UnitHandle markedTarget;
    std::array<eng::Sprite*, 4> targetMarkers{};  // children, or null
    eng::Sprite* hpFrame = nullptr;
    eng::ProgressTimer* hpGauge = nullptr;
    bool summoned = false;
    int summonCount = -1, summonMax = -1, summonerIndex = -1;
    std::array<bool, 3> unbeatable{};  // general, while summons live, boss entrance
    bool soldier = false;
    bool lifeTimerOn = false;
    float lifeTime = 999999.f;
    eng::SkeletonNode* auraNode = nullptr;
    std::array<int, 3> aiInts{};
    std::string unitId;
    int index = -1;  // the world's serial number
    eng::WeakRef<eng::Node> effectsUnder;  // on the map at the unit's position (the map owns it)
    eng::Node* effectsOn = nullptr;     // on the unit, z 2
    float bodyScale = 1.f;
    float skMoveDistance = 0.f, skMoveAngle = 0.f;
    float knockbackDistance = 0.f;
    float pullValues[2] = {0.f, 0.f};
    bool countsAsKill = true;
    bool screenEffectOnSkillMove = false;
    int slowWander = 0;
    bool leaderTargetTint = false;
    eng::Node* reviveParticleNode = nullptr;
    float reviveParticleTime = 0.f;
    eng::DrawNode* debugCircles = nullptr;
    eng::DrawNode* debugAttackBox = nullptr;
    eng::DrawNode* debugHitBox = nullptr;
    eng::Node* infoBox = nullptr;
    eng::Label* infoLabel = nullptr;
    eng::Label* hpLabel = nullptr;
    eng::Sprite* shadow = nullptr;
    eng::Node* partyArrow = nullptr;
    // Bullets that follow the unit (barriers, sword-C, movable areas); the world owns them.
    std::vector<eng::WeakRef<eng::Node>> barrierBullets;
    int killCombo = 0;      // set by damage when a party hero kills the unit
    float swordCTime = 0.f; // sword-C guard time

private:
    b2Body* buildBody(b2World* world);
    void clearCostumeImages();

    UnitWorld* world_ = nullptr;
    AnimationEventNode* listener_ = nullptr;
    GameAINode* ai_ = nullptr;
    GameSkillNode* skillNode_ = nullptr;
};

// The arrow image and scale of a party arrow type (0..4); "" for any other type.
const char* partyArrowImage(int arrowType, float* scale);
// Cuts the trailing digits of a file name (never its first character), in place.
void getDirNameByFileName(std::string& name);
// Sets a slot's image when the image is not empty; without overwrite a slot that has an
// image keeps it. Slots not in the list are left alone.
void setBasicCostumeSlotImageName(const std::string& slot, const std::string& image,
                                  std::vector<BASIC_COSTUME_INFO>& slots, bool overwrite);
// "item_equip_option_data" columns 11 and 12, 13 and 14, applied without overwrite.
void setEquipItemCostumeSlotInfo(const std::string& optionKey, std::vector<BASIC_COSTUME_INFO>& slots);
