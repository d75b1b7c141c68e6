// The skill runner child of every unit: its run queue (at most two skills), the skill being
// cast, and the unit's buff and debuff entries with their icon bars and aura skeletons.
// The queue and the current skill point into the unit's own skill records; nothing here
// owns a skill. The casting steps, bullets and skill effects are run elsewhere.
#pragma once

#include <list>
#include <vector>
#include <string>

#include "battle/units/BuffDebuff.h"
#include "battle/units/CombatValues.h"
#include "engine/core/Node.h"

class AttackBullet;
class B2DBodyNode;
class UnitWorld;

struct _RUN_SKILL_INFO {
    _COMBAT_SKILL_INFO* skill = nullptr;
};

enum BuffKind { BUFF_KIND_BUFF = 1, BUFF_KIND_DEBUFF = 2 };

class GameSkillNode : public eng::Node {
public:
    static constexpr size_t kRunQueueMax = 2;
    static GameSkillNode* create();
    bool init() override;

    // ---- queue
    void addRunSkill(_COMBAT_SKILL_INFO* skill);
    void clearRunQueue() { runQueue.clear(); }
    bool checkRunSkillList(const std::string& skillId) const;
    void resetRunSkillInfo();
    // A summon skill that may summon and has room for another of its units.
    static bool isAvailableMonSpawn(const _COMBAT_SKILL_INFO* skill);

    // ---- casting
    // Starts the queue head as the current skill (or returns the unit to IDLE).
    void runSkillAction();
    // Advances the current skill to its next casting step.
    void hodTouchTypeSkillRun(B2DBodyNode* unit);
    const std::string& getFireAnimationBySkill(const _COMBAT_SKILL_INFO& skill);
    void addSkillRunEffectAnimation(const _COMBAT_SKILL_CASTING_INFO& casting);
    void initSkilRunEffectAnimationNode();
    float getAtkBulletExistTime() { return currentSkill ? getAtkBulletExistTime(*currentSkill) : 0.f; }
    // One bullet of the current skill for a shot index, aimed at a point; the shot value is
    // the index's element of `shots` (-1 without a list or outside it).
    void makeAttackBullet(const std::string& attackBox, int shot, eng::Vec2 point, const std::vector<int>* shots,
                          int pierce);
    void checkSkillMovePointScreenEffectRun();
    void checkSkillCastingScreenEffectRun() {}
    static void changeAttackDirection(B2DBodyNode* unit, B2DBodyNode* target);
    // The attack box of a sword effect: the named attachment of the unit's slot "attack_box"
    // on the map (empty when missing).
    static std::vector<eng::Vec2> getAttackBoxPtArray(B2DBodyNode* unit, const std::string& name);
    static eng::Vec2 getMonTowerGiantTargetPoint(B2DBodyNode* unit);
    static void party_buff_run(AttackBullet* bullet, UnitWorld* world);

    // ---- bombs and novas fired by hits (the skill must be one of the unit's bomb skills)
    void makeComboBombAttackBullet(const std::string& bombId, AttackBullet* calling, B2DBodyNode* attacker,
                                   B2DBodyNode* hit);
    // A splash bullet at the source bullet that adopts the hit effect skeleton.
    void makeHitSplashAttackBullet(eng::SkeletonNode* effect, AttackBullet* source);
    void makeAccNovaBombAttackBullet(B2DBodyNode* owner, B2DBodyNode* target);
    void makeHitNovaBombAttackBullet(B2DBodyNode* owner, B2DBodyNode* target);
    // A party hero went down: the skill disk hides and both effect holders are emptied.
    void onPartyHeroDown();

    // The longest active time of the attack rows (setting every row's active time), 0 when none.
    static float getAtkBulletExistTime(_COMBAT_SKILL_INFO& skill);

    // ---- buffs and debuffs
    void addBuffOrDeBuffSkill(const _COMBAT_SKILL_INFO& skill, int damageRow, int attribute, float value, int kind);
    void makeBuffOrDebuffIconNode(int kind);
    void skillBuffDebuffUpdate(float dt);
    void allSkillBuffDebuffApplyTimeinit();
    void removeBuffInfo() { buffs.clear(); }
    void removeDeBuffInfo() { debuffs.clear(); }
    // A hidden aura skeleton on the unit (null when the files are missing).
    void addBuffDebuffAuraAni(eng::SkeletonNode** aura, const std::string& skeletonName);
    void checkShowAruaAni(int entryId);
    void check_icon_time_animation(_BUFF_DEBUFF_INFO& entry);
    float buffValue(int attribute) const { return calcBuffDebuffApplyValue(attribute, buffs, debuffs); }

    std::list<_RUN_SKILL_INFO> runQueue;
    _COMBAT_SKILL_INFO* currentSkill = nullptr;
    BuffDebuffList buffs, debuffs;
    int nextBuffId = 0;
    // The icon bars: children of the hero's HUD box or of this node; a HUD box may go first.
    eng::WeakRef<eng::Node> buffBar, debuffBar;
    std::string fireAnimation;

private:
    B2DBodyNode* unit() const;
    // A party hero whose HUD box holds the bars: icons of 50 px, else of 20 px.
    bool iconsInHudBox() const;
    float iconSize() const;
    void layoutList(BuffDebuffList& list, eng::Node* bar);
    bool barsInHud_ = false;
};
