// Target searches and the target test: the nearest hero a monster sees, the nearest monster
// a party hero can attack or see, and the reach of a unit's current target.
#include "battle/units/UnitTargeting.h"

#include "battle/units/GameAINode.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"

namespace {

// Starting value of the nearest searches. The test is a strict less-than, so a unit 10000 or more
// away is not picked, however long the reach.
constexpr float kNoBest = 10000.f;
constexpr int kAttrAttackRange = 49;

// A unit without an AI node counts as dead, so it neither searches nor gets targeted.
int stateOf(const B2DBodyNode* u) { return u->ai() ? u->ai()->state : AI_STAT_DEAD; }
bool gone(const B2DBodyNode* u) { return stateOf(u) == AI_STAT_DEAD || stateOf(u) == AI_STAT_VANISH; }

// The story monsters a party hero other than the leader leaves alone unless marked.
bool isMarkOnlyMonster(const std::string& id) {
    // Matches the ids chmon_cm4 to chmon_cm11.
    for (int i = 4; i <= 11; ++i)
        if (id == "chmon_cm" + std::to_string(i)) return true;
    return false;
}

}  // namespace

float unitSightReach(const B2DBodyNode* u) { return u->combat.sight + u->combat.loadedAttr[kAttrAttackRange]; }
float unitAttackReach(const B2DBodyNode* u) { return u->combat.attackRange; }

B2DBodyNode* getHeroInMonsterSightDist(UnitWorld* world, B2DBodyNode* u) {
    if (!world || !u || gone(u) || u->activity == 2 || u->activity == 3 || u->activity == 4) return nullptr;
    // A forced target comes before the distance search and is returned without a sight or state
    // test here.
    if (world->forcedTargetOn()) return world->firstForcedTarget();
    B2DBodyNode* best = nullptr;
    float bestD = kNoBest;
    for (B2DBodyNode* h : world->heroList()) {
        if (!h || gone(h) || h->activity != 1) continue;
        const float d = distanceP1toP2(u->getPosition(), h->getPosition());
        // With equal distances the strict comparison keeps the hero that comes first in the list.
        if (d <= unitSightReach(u) && d < bestD) {
            bestD = d;
            best = h;
        }
    }
    return best;
}

// Finds two nearest monsters in one pass, one within attack reach and one within sight reach, and
// prefers the first. They are tracked apart because neither reach has to contain the other: with
// attack reach 100 and sight reach 50, a monster at 80 is found by the attack test alone.
B2DBodyNode* getMonsterInHeroAtkDistSightDist(UnitWorld* world, B2DBodyNode* u) {
    if (!world || !u || gone(u)) return nullptr;
    B2DBodyNode *inAttack = nullptr, *inSight = nullptr;
    float bestA = kNoBest, bestS = kNoBest;
    for (B2DBodyNode* m : world->monsterList()) {
        if (!m) continue;
        // The marker test concerns the whole world, not this monster: while the marker is visible,
        // all mark-only ids are open to the party.
        if (!u->leader && isMarkOnlyMonster(m->unitId) && !world->isTargetMarkerVisible()) continue;
        // Activity 2 is accepted here, while the monsters' search for heroes takes activity 1
        // alone.
        if (gone(m) || (m->activity != 1 && m->activity != 2) || m->combat.aiType == 12) continue;
        const float d = distanceP1toP2(u->getPosition(), m->getPosition());
        if (d <= unitAttackReach(u) && d < bestA) {
            bestA = d;
            inAttack = m;
        }
        if (d <= unitSightReach(u) && d < bestS) {
            bestS = d;
            inSight = m;
        }
    }
    return inAttack ? inAttack : inSight;
}

B2DBodyNode* getMonsterInHeroAttackDist(UnitWorld* world, B2DBodyNode* u) {
    if (!world || !u || gone(u)) return nullptr;
    B2DBodyNode* best = nullptr;
    float bestD = kNoBest;
    for (B2DBodyNode* m : world->monsterList()) {
        if (!m || gone(m) || (m->activity != 1 && m->activity != 2)) continue;
        const float d = distanceP1toP2(u->getPosition(), m->getPosition());
        if (d <= unitAttackReach(u) && d < bestD) {
            bestD = d;
            best = m;
        }
    }
    return best;
}

// Rates the given target: type 1 within attack reach, with distance and angle, type 2 within sight
// reach, and the default result otherwise. An ineligible target also clears the AI's target
// member, but one that is merely out of reach leaves it set.
GameAINode::ATK_TARGET_INFO GameAINode::getTargetDistTypeAngle(UnitWorld* world, B2DBodyNode* u, B2DBodyNode* t) {
    ATK_TARGET_INFO r;
    // Repeats the mark-only rule of the search, so a target taken while the marker was visible is
    // dropped once it is hidden. No world counts as no marker.
    const bool hiddenMarkOnly = u && t && u->kind == UNIT_KIND_HERO && !u->leader && isMarkOnlyMonster(t->unitId) &&
                                !(world && world->isTargetMarkerVisible());
    if (!u || !t || hiddenMarkOnly || gone(t) || t->combat.aiType == 12) {
        target.reset();
        return r;
    }
    const float d = distanceP1toP2(u->getPosition(), t->getPosition());
    if (d <= unitAttackReach(u)) {
        r.type = 1;
        r.distance = d;
        float a = 0.f;
        // The angle is taken with the target's position first, and r.angle keeps its default when
        // none can be computed.
        if (getAngleTwoPoint(t->getPosition(), u->getPosition(), &a)) r.angle = a;
    } else if (d <= unitSightReach(u)) {
        r.type = 2;
    }
    return r;
}
