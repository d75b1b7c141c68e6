// The AI child of every unit: its state, its target and the timers that every unit keeps
// whatever its state. changeAiStat is the only way a unit moves between states; death,
// vanishing (with the gold of a kill), transformations and splits happen in GameAINode.cpp.
// The per-frame update and its state handlers are spread by concern: GameAINodeUpdate.cpp
// (the frame), GameAIAttackChoice.cpp, MonsterAI.cpp, FollowerAI.cpp, LeaderAI.cpp,
// UnitMovement.cpp, UnitUpkeep.cpp and BossPatterns.cpp.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "battle/units/B2DBodyNode.h"
#include "engine/base/Math.h"
#include "engine/core/Node.h"

class UnitWorld;

enum AiState {
    AI_STAT_IDLE = 0, AI_STAT_MOVE = 1, AI_STAT_MOVE_TARGET = 2, AI_STAT_ATTACK = 3, AI_STAT_HIT = 4,
    AI_STAT_HIT_BLOWN = 5, AI_STAT_DEAD = 6, AI_STAT_CASTING = 7, AI_STAT_VANISH = 8,
    AI_STAT_TRANSFORM_CASTING = 10, AI_STAT_TRANSFORM_CASTING_KEEP = 11, AI_STAT_FALLDOWN = 12,
    AI_STAT_COERCIVE_MOVE = 13,
};

enum UNIT_DIRECTION_TYPE {
    DIRECTION_SOUTH = 0, DIRECTION_SOUTH_WEST = 1, DIRECTION_WEST = 2, DIRECTION_NORTH_WEST = 3,
    DIRECTION_NORTH = 4, DIRECTION_NORTH_EAST = 5, DIRECTION_EAST = 6, DIRECTION_SOUTH_EAST = 7,
};

// The debug label text of states 0 to 7 ("" for others).
const char* aiStateName(int state);

namespace eng {
class SkeletonNode;
}

// One damage-over-time entry (ticked by the targeting and movement code).
struct _DOT_ATK_INFO {
    int attacker = -1;        // the attacker's unit index, -1 for none
    std::string skillId;
    float remainingTime = 0.f;
    float value = 0.f;        // per tick
    int attribute = -1;       // index of ATTR_NAME_KEY_DB
    float tickTimer = 0.f;    // 0: the first tick at once
    eng::SkeletonNode* aura = nullptr;  // a child of the unit, or null
};

// Caps on counts read from tables that spawn units.
constexpr int kMaxSpawnedPerTransform = 16;

class GameAINode : public eng::Node {
public:
    static GameAINode* create();
    bool init() override;

    // The per-frame update: upkeep whatever the state, then the handler of the state. True
    // when the update reached the state handler (false: it stopped early this frame).
    bool gameAiUpdate(float dt, UnitWorld* world, B2DBodyNode* unit);
    void changeAiStat(UnitWorld* world, B2DBodyNode* unit, int newState);
    bool isActionFinished(UnitWorld* world, B2DBodyNode* unit) const;
    void TEST_endAiStat(UnitWorld* world, B2DBodyNode* unit);
    void setIdleStayTime();
    void setAutoMoveTime(B2DBodyNode* unit);
    void setFallDownStayTime(float time);
    float getAttackDelayTime(B2DBodyNode* unit) const;
    static int getHeroMoveDirection(float angle);
    static int getHeroMoveDirection(const std::string& text);
    static void checkSpawnDelayTime(float dt, B2DBodyNode* unit);
    static void addTransformationMonster(UnitWorld* world, B2DBodyNode* unit);
    static void addSplitMonster(UnitWorld* world, B2DBodyNode* unit);
    // The gold of a vanishing unit (0: none is paid); the medal adds a tenth.
    static int vanishGold(int killCombo, int stageGrade, int goldGrade, bool goldMedal);

    int state = AI_STAT_IDLE;
    UnitHandle target;
    float attackTimer = 0.f;
    float falldownTime = 0.f;
    float idleStay = 0.f;
    int skillCounter = 0;
    int patternIndex = -1;
    float comboTimer = 0.f;
    int comboCountdown = 99999;
    float resistLabelTimer = 0.f;
    bool alert = true;
    std::list<_DOT_ATK_INFO> dots;
    int homeMode = 0;
    eng::Vec2 homePoint{-1.f, -1.f};
    float wanderTimer = 0.f;
    bool appearancePending = false;
    eng::Vec2 dropPoint;
    float stallTimer = 0.f, lastDistance = 0.f;
    eng::Vec2 dashTarget;
    eng::WeakRef<eng::Node> heldBullet;  // the area bullet the unit keeps on itself (AI types 3, 13)
    int skillRotation = 0;
    float regenAccumulator = 0.f;
    float autoMoveTime = 0.f;
    bool firstAttack = true;
    float teleportTimer = 20.f;
    int bossPhase = 0;
    int bossMoveCount = 0;
    std::string bossMovePoint;
    int bossMoveTurns = 0;
    int bossMoveParity = 0;
    float hpRegenDelay = -3.f;
    // Hit counters of damage: the attacker's falldown and accumulated hits, the gold-box
    // kills, the target's hit-nova counter.
    int falldownHits = 0;
    int accHits = 0;
    int goldBoxKills = 0;
    int hitNovaCounter = 0;
    int dashMoveCount = 0;
    float dashMoveTime = 0.f;

    // The target test: the target's reach type (0 out of sight, 1 in attack reach, 2 in
    // sight), its distance and the angle to it; an invalid target is cleared.
    struct ATK_TARGET_INFO {
        int type = 0;
        float distance = 0.f;
        float angle = -1.f;
    };
    ATK_TARGET_INFO getTargetDistTypeAngle(UnitWorld* world, B2DBodyNode* unit, B2DBodyNode* target);

    // A scripted boss's phase by HP: rises at most one phase per call (every hit of a boss);
    // a change sets the skill counter to 0, so the next attack is the special attack.
    void checkMonBossActionType(UnitWorld* world, B2DBodyNode* boss);

    // ---- choosing an attack (GameAIAttackChoice.cpp)
    void setAiAttackRunSkill(UnitWorld* world, B2DBodyNode* unit, const ATK_TARGET_INFO& info);
    void setMonsterNotAiAttackRunSkill(UnitWorld* world, B2DBodyNode* unit, const ATK_TARGET_INFO& info);
    void setAttackButtonAiAttackRunSkill(UnitWorld* world, B2DBodyNode* unit);
    void checkAiStatChangeAnimation(UnitWorld* world, B2DBodyNode* unit);

    // ---- monster logic (MonsterAI.cpp)
    void checkMonAiIdleState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkMonAiMoveState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkMonAiMoveTargetState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkMonAutoMovePos(UnitWorld* world, B2DBodyNode* unit);
    bool checkAvailableMonTapWithPoint(eng::Vec2& point, UnitWorld* world, B2DBodyNode* unit);
    void setAtkPossibleCoerciveMove(eng::Vec2 point, UnitWorld* world, B2DBodyNode* unit);
    static int checkTargetExist(UnitWorld* world, B2DBodyNode* unit);
    void checkTeleportMvTime(float dt, UnitWorld* world, B2DBodyNode* unit);
    static void checkLeaderTargetChangeColor(float dt, UnitWorld* world, B2DBodyNode* unit);
    static void showExclamationmarkNode(UnitWorld* world, B2DBodyNode* unit, const std::string& image);

    // ---- followers (FollowerAI.cpp)
    void checkHeroAiIdleState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkHeroAiMoveState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkHeroAiMoveTargetState(float dt, UnitWorld* world, B2DBodyNode* unit);
    static int check_Soldier_Spawn(B2DBodyNode* leader, B2DBodyNode* unit);
    static void run_Soldier_Spawn(UnitWorld* world, B2DBodyNode* leader, B2DBodyNode* unit);
    // The follower's formation point: the leader's position plus the world's formation place.
    static eng::Vec2 formationPoint(UnitWorld* world, B2DBodyNode* leader, B2DBodyNode* unit);

    // ---- the party leader and dashes (LeaderAI.cpp)
    void checkHeroLeaderAiIdleState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkHeroLeaderAiMoveState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkHeroLeaderAiMoveTargetState(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkAttackDashMove(float dt, UnitWorld* world, B2DBodyNode* unit);
    static void checkDashSkillTime(float dt, UnitWorld* world, B2DBodyNode* unit);

    // ---- straight and forced movement (UnitMovement.cpp)
    // One straight step from the unit towards a goal at v metres per second (at most 20 px,
    // none while a wall lies within reach); returns the distance to the goal before the step.
    static float straightWalkStep(float dt, UnitWorld* world, B2DBodyNode* unit, eng::Vec2 goal, float speed);
    // The unit's move speed, metres per second (working value plus its buff value).
    static float unitMoveSpeed(const B2DBodyNode* unit);
    static void knockbackMove(float dt, UnitWorld* world, B2DBodyNode* unit);
    static void pullMove(float dt, UnitWorld* world, B2DBodyNode* unit);
    static void skAniMove(float dt, UnitWorld* world, B2DBodyNode* unit);
    // Puts the unit at a map point: stored position, node, body and depth.
    static void placeUnitAt(UnitWorld* world, B2DBodyNode* unit, eng::Vec2 point);

    // ---- regeneration and damage over time (UnitUpkeep.cpp)
    void checkHpMpRegenTime(float dt, UnitWorld* world, B2DBodyNode* unit);
    void checkDotAttacked(float dt, UnitWorld* world, B2DBodyNode* unit);
    // One tick of an entry: the damage it did (0 with resist 100 or more); never kills.
    static float calcDotAttackkDamage(UnitWorld* world, const _DOT_ATK_INFO& entry, B2DBodyNode* unit);
    static void hideAuraAniNodeAction(eng::Node* node);

    // ---- scripted bosses (BossPatterns.cpp)
    int getBossMonAiAtkNum(B2DBodyNode* boss);
    void setBossMonAiAttackRunSkill(UnitWorld* world, B2DBodyNode* boss);
    // The names a boss queues for its counter (c above 0) or its special attack (c = 0).
    std::vector<std::string> bossSkillList(UnitWorld* world, B2DBodyNode* boss, int counter);
    eng::Vec2 getTeleportMovePos(UnitWorld* world, B2DBodyNode* boss);
    void setMonBossMoveType(B2DBodyNode* boss);
    void checkBossMonMovePos(UnitWorld* world, B2DBodyNode* boss, eng::Vec2& point);
    void checkBossMonAiIdleState(float dt, UnitWorld* world, B2DBodyNode* boss);
    void checkMonAiCoerciveMoveState(float dt, UnitWorld* world, B2DBodyNode* boss);
    void checkBossMonMoveEndAttack(UnitWorld* world, B2DBodyNode* boss);
    static void checkHeroLeaderTeleportMove(UnitWorld* world, B2DBodyNode* leader);

private:
    B2DBodyNode* unit() const { return dynamic_cast<B2DBodyNode*>(getParent()); }
    void enterDead(UnitWorld* world, B2DBodyNode* unit, int oldState);
    void enterVanish(UnitWorld* world, B2DBodyNode* unit);
    void endAttackAction(UnitWorld* world, B2DBodyNode* unit);
    void endDash(UnitWorld* world, B2DBodyNode* unit, bool normalEnd);
    void runStateHandler(float dt, UnitWorld* world, B2DBodyNode* unit);
    // Starts a skill of the unit's list: queued and run; false when it cannot be paid for.
    bool startSkill(B2DBodyNode* unit, _COMBAT_SKILL_INFO* skill);
    void backToIdle(UnitWorld* world, B2DBodyNode* unit);
    void leaderAimDisplay(UnitWorld* world, B2DBodyNode* leader);
    void vasharnSkillEnd(UnitWorld* world, B2DBodyNode* leader, const _COMBAT_SKILL_INFO* finished);
    static void spawnCopies(UnitWorld* world, B2DBodyNode* unit, int count);
};
