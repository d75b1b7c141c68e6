// Which skill a unit attacks with: the "slot_combat_ai" skills in rotation among those whose
// range fits the target, the monsters' basic attack every 5 to 7 of them, the attack
// button's queued skill, and the old form of the end of an action.
#include <vector>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"

// A unit already in IDLE is left alone, since entering it again would redraw its idle timers and
// could clear its target.
void GameAINode::backToIdle(UnitWorld* world, B2DBodyNode* u) {
    if (state != AI_STAT_IDLE) changeAiStat(world, u, AI_STAT_IDLE);
}

bool GameAINode::startSkill(B2DBodyNode* u, _COMBAT_SKILL_INFO* skill) {
    GameSkillNode* runner = u->skillNode();
    if (!runner || !skill || !u->isSkillRunEnoughValue(skill)) return false;
    runner->addRunSkill(skill);
    runner->runSkillAction();
    return true;
}

// Picks among the skills that just reach the target, and falls back to
// setMonsterNotAiAttackRunSkill when none does or when the basic attack is due.
void GameAINode::setAiAttackRunSkill(UnitWorld* world, B2DBodyNode* u, const ATK_TARGET_INFO& info) {
    if (!u) return;
    // 1.
    if (u->boss && u->unitId != "chmon_moraks2") {
        setBossMonAiAttackRunSkill(world, u);
        return;
    }
    const int ai = u->combat.aiType;
    const bool shaman = ai == 3 || ai == 13;
    const bool holdsBullet = heldBullet.get() != nullptr;
    // 2.
    std::vector<_COMBAT_SKILL_INFO*> usable;
    for (auto& s : u->combat.skills)
        if (s.slot == slot_combat_ai && u->isSkillRunEnoughValue(&s)) usable.push_back(&s);
    // Finds the shortest range that still covers the distance. With ranges 100, 200 and 300 and a
    // target at 150, best is 200, so the 300 skill is saved for farther targets. A negative range
    // fits at any distance, and a range of 0 at none.
    int best = 99999999;
    for (const _COMBAT_SKILL_INFO* s : usable)
        if (s->range > 0 && float(s->range) >= info.distance && s->range < best) best = s->range;
    std::vector<_COMBAT_SKILL_INFO*> candidates;
    for (_COMBAT_SKILL_INFO* s : usable)
        if (s->range < 0 || s->range == best) candidates.push_back(s);
    // 3.
    bool rotate = !candidates.empty();
    if (u->kind == UNIT_KIND_MONSTER && skillCounter == 0 && !candidates.empty() &&
        candidates.size() < u->combat.skills.size()) {
        if (!shaman) {
            if (ai == 0) {
                backToIdle(world, u);
                return;
            }
            setMonsterNotAiAttackRunSkill(world, u, info);
            // Draws 5, 6 or 7: that many skills must start from the rotation before the next basic
            // attack.
            skillCounter = uniformRand(0, 100000) % 3 + 5;
            return;
        }
    }
    // 4.
    if (!rotate) {
        if (ai == 0) backToIdle(world, u);
        else if (shaman && holdsBullet) return;
        else setMonsterNotAiAttackRunSkill(world, u, info);
        return;
    }
    // 5.
    if (shaman && !holdsBullet) {
        // AI types 3 and 13 need their held bullet before they may use the rotation, so without it
        // they attack with another skill.
        setMonsterNotAiAttackRunSkill(world, u, info);
        return;
    }
    const int n = int(candidates.size());
    // The candidate list changes in length between calls, so the stored index is wrapped first: 3
    // with two candidates gives 1, and a negative value also lands inside the list.
    const int i = ((skillRotation % n) + n) % n;
    if (startSkill(u, candidates[size_t(i)])) {
        if (skillCounter > 0) skillCounter -= 1;
    } else {
        backToIdle(world, u);
    }
    // The rotation moves on even after a failed start, so one skill cannot block the others.
    skillRotation = (i + 1) % n;
}

void GameAINode::setMonsterNotAiAttackRunSkill(UnitWorld* world, B2DBodyNode* u, const ATK_TARGET_INFO&) {
    if (!u) return;
    std::vector<_COMBAT_SKILL_INFO*> candidates;
    for (auto& s : u->combat.skills)
        if (s.slot != slot_combat_ai && !s.basicAttack && u->isSkillRunEnoughValue(&s)) candidates.push_back(&s);
    if (candidates.empty()) {
        backToIdle(world, u);
        return;
    }
    // The pick is random and leaves skillRotation alone, so the rotation resumes where it stopped.
    _COMBAT_SKILL_INFO* pick = candidates[size_t(uniformRand(0, 100000) % int(candidates.size()))];
    if (!startSkill(u, pick)) backToIdle(world, u);
}

// Shares skillRotation with the automatic choice, but only queues the skill and does not run it as
// startSkill does.
void GameAINode::setAttackButtonAiAttackRunSkill(UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    std::vector<_COMBAT_SKILL_INFO*> candidates;
    for (auto& s : u->combat.skills)
        if (s.slot == slot_combat_ai && s.basicAttack && u->isSkillRunEnoughValue(&s)) candidates.push_back(&s);
    if (candidates.empty()) {
        backToIdle(world, u);
        return;
    }
    const int n = int(candidates.size());
    const int i = ((skillRotation % n) + n) % n;
    _COMBAT_SKILL_INFO* pick = candidates[size_t(i)];
    if (u->isSkillRunEnoughValue(pick) && u->skillNode()) u->skillNode()->addRunSkill(pick);
    else backToIdle(world, u);
    skillRotation = (i + 1) % n;
}

// Other states ignore the finished animation here; their own handlers or timers have to end them.
void GameAINode::checkAiStatChangeAnimation(UnitWorld* world, B2DBodyNode* u) {
    if (!u || !isActionFinished(world, u)) return;
    if (state == AI_STAT_HIT || state == AI_STAT_TRANSFORM_CASTING || state == AI_STAT_TRANSFORM_CASTING_KEEP ||
        state == AI_STAT_ATTACK)
        TEST_endAiStat(world, u);
}
