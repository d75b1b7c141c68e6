// The scripted bosses: how many attacks each spends before its special attack and in which
// pattern, the fixed skill lists per phase, pattern and count, the teleports of the lich,
// the walks between the map's dummy points and the attack after a walk, and the push that
// keeps the leader on its side of the selene boss.
#include <algorithm>
#include <string>
#include <vector>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitTargeting.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "engine/base/MissingLookup.h"

namespace {

using Names = std::vector<std::string>;
constexpr int kAttrMoveSpeed = 27;

int roll100() { return uniformRand(0, 100000) % 100; }

// A dummy point of the boss's map; (0, 0), reported, when the map has none of that name.
eng::Vec2 bossPoint(UnitWorld* world, const B2DBodyNode* unit, const std::string& name) {
    // A null world gives the same (0, 0) as a missing name. The unit must not be null, since its
    // id goes into the report. Callers that move a unit take (0, 0) to mean no point.
    const eng::Vec2 p = world ? world->dummyPointOnMap(unit->map, name) : eng::Vec2{};
    if (p.x == 0.f && p.y == 0.f) eng::reportMissingLookup(eng::LookupKind::Other, name, "dummy points of " + unit->unitId + "'s map");
    return p;
}

// A cycle of n: the next pattern index.
int cycle(int p, int n) { return (p + 1) % n; }

// Count tables of the four-pattern bosses: counts[p] for patterns 0..3, and the starting
// pattern by the roll (quarters).
int quarterStart(int& p, const int counts[4]) {
    const int r = roll100();
    p = r < 25 ? 0 : r < 50 ? 1 : r < 75 ? 2 : 3;
    return counts[p];
}

// Sets p, the caller's patternIndex, and returns that pattern's attack count. A negative p means
// that no pattern has been picked yet, so the start is rolled; later calls step 0, 1, 2, 3 and
// back to 0.
int fourPattern(int& p, const int counts[4]) {
    if (p < 0) return quarterStart(p, counts);
    p = cycle(p, 4);
    return counts[p];
}

// One row of a (c = 5 .. 1) table; "" for none.
Names byCount5(int c, const char* const row[5]) {
    // Rows are written in the order the attacks happen: the counter runs down, so c = 5 reads
    // row[0] and c = 1 reads row[4]. A count outside 1 to 5 gives an empty list instead of reading
    // past the row.
    if (c < 1 || c > 5) return {};
    const char* n = row[5 - c];
    return n[0] ? Names{n} : Names{};
}

// A skill listed n times is queued n times within one attack by setBossMonAiAttackRunSkill.
Names repeat(const char* name, int n) { return Names(size_t(n), name); }

float distanceTo(UnitWorld* world, const B2DBodyNode* boss, const char* point) {
    return distanceP1toP2(boss->getPosition(), bossPoint(world, boss, point));
}

// The selene boss picks by the dummy point nearest to it (a strictly smaller distance wins).
Names debossList(UnitWorld* world, const B2DBodyNode* b, int phase) {
    // In phase 2 a tie for the smallest distance passes neither strict test: d1 = 100, d2 = 100,
    // d3 = 300 gives skboss_sel_2. In phases 0 and 1 a tie takes the second name.
    const float d1 = distanceTo(world, b, "BMP1"), d2 = distanceTo(world, b, "BMP2"), d3 = distanceTo(world, b, "BMP3");
    if (phase == 0) return {d1 < d2 ? "skboss_sel_0" : "skboss_sel_1"};
    if (phase == 1) return {d2 < d3 ? "skboss_sel_3" : "skboss_sel_2"};
    if (phase == 2) {
        if (d1 < d2 && d1 < d3) return {"skboss_sel_1"};
        if (d2 < d1 && d2 < d3) return {"skboss_sel_4"};
        return {"skboss_sel_2"};
    }
    return {"skboss_sel_0"};
}

Names dfbossCounting(int phase, int p, int c) {
    if (phase == 0) return {"skboss_dum_0"};
    if (phase == 1) return {"skboss_dum_3"};
    if (phase >= 4) return {"skboss_dum_1"};
    static const char* const kP0[5] = {"skboss_dum_0", "skboss_dum_0", "skboss_dum_1", "skboss_dum_1", "skboss_dum_2"};
    static const char* const kP1a[5] = {"skboss_dum_0", "skboss_dum_0", "skboss_dum_0", "skboss_dum_2", "skboss_dum_5"};
    static const char* const kP1b[5] = {"skboss_dum_0", "skboss_dum_4", "skboss_dum_0", "skboss_dum_2", "skboss_dum_5"};
    // Patterns 2 and 3 refill to 4 in getBossMonAiAtkNum, so their rows leave the place of c = 5
    // blank and start at row[1].
    static const char* const kP2[5] = {"", "skboss_dum_1", "skboss_dum_1", "skboss_dum_1", "skboss_dum_5"};
    static const char* const kP3[5] = {"", "skboss_dum_0", "skboss_dum_0", "skboss_dum_5", "skboss_dum_5"};
    if (p == 0) return byCount5(c, kP0);
    if (p == 1) return byCount5(c, phase == 2 ? kP1a : kP1b);
    if (p == 2) return byCount5(c, kP2);
    return byCount5(c, kP3);
}

Names golemCounting(int phase, int p, int c) {
    if (phase == 0 || phase >= 4) return {"skgolem_boss_0"};
    if (phase == 1) return {"skgolem_boss_3"};
    static const char* const kP0a[5] = {"", "skgolem_boss_0", "skgolem_boss_0", "skgolem_boss_1", "skgolem_boss_2"};
    static const char* const kP0b[5] = {"skgolem_boss_0", "skgolem_boss_4", "skgolem_boss_0", "skgolem_boss_2",
                                        "skgolem_boss_5"};
    static const char* const kP1[5] = {"skgolem_boss_0", "skgolem_boss_0", "skgolem_boss_0", "skgolem_boss_2",
                                       "skgolem_boss_5"};
    static const char* const kP2[5] = {"", "skgolem_boss_1", "skgolem_boss_1", "skgolem_boss_1", "skgolem_boss_5"};
    static const char* const kP3[5] = {"", "skgolem_boss_0", "skgolem_boss_0", "skgolem_boss_5", "skgolem_boss_5"};
    // The tables follow the refill counts: pattern 0 gets 4 attacks in phase 2, so kP0a is blank
    // at c = 5, and 5 attacks in phase 3, where kP0b fills all five places.
    if (p == 0) return byCount5(c, phase == 2 ? kP0a : kP0b);
    if (p == 1) return byCount5(c, kP1);
    if (p == 2) return byCount5(c, kP2);
    return byCount5(c, kP3);
}

Names lichCounting(int phase, int p, int c) {
    const char* l0 = "skboss_lich_0";
    const char* l1 = "skboss_lich_1";
    // Not a skill: setBossMonAiAttackRunSkill takes this word out of the list and moves the boss
    // before anything is queued.
    const char* T = "teleport_move";
    auto pick = [&](const Names row[5]) { return (c >= 1 && c <= 5) ? row[5 - c] : Names{}; };
    if (phase == 0) {
        const Names a[5] = {{l1}, {l1}, {l1}, repeat(l0, 3), {l1}};
        const Names b[5] = {{l1}, {l0}, {l1}, repeat(l0, 2), {l1}};
        // Pattern 0 refills to 2 in phase 0, so it runs c = 2, three skboss_lich_0, then c = 1,
        // one skboss_lich_1. Pattern 1 refills to 4 and starts at b[1].
        return pick(p == 0 ? a : b);
    }
    if (phase == 1) {
        const Names a[5] = {{l1}, {l1}, {l1}, {l1}, {l1}};
        const Names b[5] = {{l0}, {l0}, repeat(l0, 2), {l1}, {l0}};
        return pick(p == 0 ? a : b);
    }
    const Names tp{T, l0, l0};
    const Names a[5] = {tp, tp, tp, repeat(l0, 3), tp};
    const Names b[5] = {{l0}, {l1}, {l0}, {l1}, tp};
    const Names d[5] = {{l1}, {l1}, repeat(l0, 2), tp, {l1}};
    // A p of 3 reads d like pattern 2. Both refill to 3, so they run two skboss_lich_0, then a
    // teleport with two more, then one skboss_lich_1.
    return pick(p == 0 ? a : p == 1 ? b : d);
}

Names dem20Counting(int p, int c) {
    static const char* const kRows[5][6] = {
        {"skboss_amol_a_6", "skboss_amol_a_6", "skboss_amol_a_0", "skboss_amol_a_0", "skboss_amol_a_1", "skboss_amol_a_6"},
        {"skboss_amol_a_8", "skboss_amol_a_1", "skboss_amol_a_1", "skboss_amol_a_1", "skboss_amol_a_0", "skboss_amol_a_8"},
        {"skboss_amol_a_1", "skboss_amol_a_0", "skboss_amol_a_1", "skboss_amol_a_0", "skboss_amol_a_7", "skboss_amol_a_1"},
        {"skboss_amol_a_0", "skboss_amol_a_0", "skboss_amol_a_1", "skboss_amol_a_1", "skboss_amol_a_8", "skboss_amol_a_0"},
        {"skboss_amol_a_0", "skboss_amol_a_1", "skboss_amol_a_0", "skboss_amol_a_1", "skboss_amol_a_6", "skboss_amol_a_2"},
    };
    if (c < 1 || c > 6) return {};
    // Pattern 0 refills to 4, so it starts in column 6 - 4 = 2: skboss_amol_a_0 twice, then
    // skboss_amol_a_1, then skboss_amol_a_6. The clamp makes a pattern not yet rolled read row 0.
    return {kRows[std::clamp(p, 0, 4)][6 - c]};
}

Names dem21Counting(int phase, int p, int c) {
    if (phase == 1) return {"skboss_amol_b_2"};
    static const char* const k0[5] = {"skboss_amol_b_1", "skboss_amol_b_0", "skboss_amol_b_0", "skboss_amol_b_0",
                                      "skboss_amol_b_1"};
    static const char* const kP[4][5] = {
        {"skboss_amol_b_0", "skboss_amol_b_0", "skboss_amol_a_8", "skboss_amol_b_2", "skboss_amol_b_0"},
        {"skboss_amol_b_0", "skboss_amol_b_1", "skboss_amol_b_1", "skboss_amol_b_1", "skboss_amol_b_0"},
        {"skboss_amol_b_0", "skboss_amol_b_0", "skboss_amol_b_1", "skboss_amol_b_1", "skboss_amol_b_2"},
        {"skboss_amol_b_2", "skboss_amol_b_1", "skboss_amol_a_9", "skboss_amol_b_1", "skboss_amol_b_3"},
    };
    if (phase == 0) return byCount5(c, k0);
    return byCount5(c, kP[std::clamp(p, 0, 3)]);
}

}  // namespace

// Picks the next pattern as well as the number of ordinary attacks before the next special, so it
// must be called once for each refill: an extra call could step or reroll patternIndex and skip a
// pattern.
int GameAINode::getBossMonAiAtkNum(B2DBodyNode* boss) {
    if (!boss) return 1;
    const std::string& id = boss->unitId;
    const int ph = bossPhase;
    int& P = patternIndex;
    if (id == "chmon_hmb1") return ph == 0 ? 3 + uniformRand(0, 100000) % 2 : 1 + uniformRand(0, 100000) % 2;
    if (id == "chmon_deboss") return 2;
    if (id == "chmon_dfboss1" || (id == "chmon_bgglm_b" && ph == 3)) {
        if (id == "chmon_dfboss1" && (ph < 2 || ph >= 4)) return ph == 0 ? 2 : 1;
        static const int kCounts[4] = {5, 5, 4, 4};
        return fourPattern(P, kCounts);
    }
    if (id == "chmon_oc23") {
        // With a refill of 0 the counter stays at 0, so each following attack of this boss takes
        // the special branch of bossSkillList. The roll made here picks the combination of the
        // next attack, not of the one just listed.
        if (ph <= 1) P = uniformRand(0, 100000) % 3;
        else if (ph == 2) P = uniformRand(0, 100000) % 5;
        return 0;
    }
    if (id == "chmon_sk26") {
        if (ph <= 1) {
            const int second = ph == 0 ? 4 : 3;
            if (P < 0) {
                P = roll100() < 50 ? 0 : 1;
            } else {
                P = cycle(P, 2);
            }
            return P == 0 ? 2 : second;
        }
        if (ph == 2) {
            static const int kCounts[3] = {2, 5, 3};
            // The roll is made when no earlier phase has set a pattern; otherwise the cycle goes
            // on from the one left there. Rolls 0 to 29 start with 2 attacks, 30 to 59 with 5, the
            // other forty with 3.
            if (P < 0) {
                const int r = roll100();
                if (r < 30) { P = 0; return 2; }
                if (r < 60) { P = 1; return 5; }
                P = 3;  // a start outside the cycle: the next refill wraps to 1
                return 3;
            }
            // From pattern 0 the refills run 5, 3, 2 and around again; from the start value 3, (3
            // + 1) % 3 = 1 gives 5.
            P = cycle(P, 3);
            return kCounts[P];
        }
        if (ph == 3) {
            static const int kCounts[4] = {2, 5, 3, 3};
            return fourPattern(P, kCounts);
        }
        return 1;
    }
    if (id == "chmon_dem20") {
        P = uniformRand(0, 100000) % 5;
        return P == 0 ? 4 : P <= 2 ? 5 : 6;
    }
    if (id == "chmon_dem21") {
        if (ph == 0) return 4;
        if (ph == 1) return 1;
        static const int kCounts[4] = {5, 4, 5, 5};
        return fourPattern(P, kCounts);
    }
    if (id == "chmon_bgglm_b") {
        if (ph == 0) return 2;
        if (ph == 1 || ph >= 4) return 1;
        static const int kCounts[4] = {4, 5, 4, 4};
        return fourPattern(P, kCounts);
    }
    return 1;
}

// A c above 0 asks for an ordinary attack, c = 0 for the special one. For chmon_hmb1 the call can
// also move bossPhase on, so it must not be used just to look ahead.
std::vector<std::string> GameAINode::bossSkillList(UnitWorld* world, B2DBodyNode* b, int c) {
    const std::string& id = b->unitId;
    const int ph = bossPhase, P = patternIndex;
    if (c > 0) {
        if (id == "chmon_hmb1") return {"skboss_bal_0"};
        if (id == "chmon_deboss") return debossList(world, b, ph);
        if (id == "chmon_dfboss1") return dfbossCounting(ph, P, c);
        if (id == "chmon_bgglm_b") return golemCounting(ph, P, c);
        if (id == "chmon_sk26") return lichCounting(ph, P, c);
        if (id == "chmon_dem20") return dem20Counting(P, c);
        if (id == "chmon_dem21") return dem21Counting(ph, P, c);
        return {};
    }
    // The special attack.
    if (id == "chmon_hmb1") {
        if (ph == 0) return {"skboss_bal_1"};
        // The first special of phase 1 is skboss_bal_2 for certain and moves the boss to phase 2,
        // where the flag and the roll below decide.
        if (ph == 1) {
            bossPhase = 2;
            return {"skboss_bal_2"};
        }
        if (b->unbeatable[1]) return {"skboss_bal_1"};
        return {roll100() > 59 ? "skboss_bal_1" : "skboss_bal_2"};
    }
    if (id == "chmon_deboss") return debossList(world, b, ph);
    if (id == "chmon_dfboss1" || id == "chmon_bgglm_b") {
        const bool golem = id == "chmon_bgglm_b";
        const char* s1 = golem ? "skgolem_boss_1" : "skboss_dum_1";
        const char* s2 = golem ? "skgolem_boss_2" : "skboss_dum_2";
        const char* s3 = golem ? "skgolem_boss_3" : "skboss_dum_3";
        const char* s4 = golem ? "skgolem_boss_4" : "skboss_dum_4";
        const char* s5 = golem ? "skgolem_boss_5" : "skboss_dum_5";
        if (ph == 0) return {s1};
        if (ph == 1) return {s2};
        if (ph == 2) return {P == 0 ? s5 : P == 2 ? s4 : s3};
        if (ph == 3) return {P == 2 ? s4 : s3};
        return {};
    }
    // Each list is a chain run within one attack. Pattern 0, like an index not yet rolled, takes
    // the last return of its phase.
    if (id == "chmon_oc23") {
        const char* o0 = "skboss_orc_0";
        const char* o1 = "skboss_orc_1";
        const char* o2 = "skboss_orc_2";
        const char* o3 = "skboss_orc_3";
        const char* o4 = "skboss_orc_4";
        if (ph == 0) {
            if (P == 1) return {o0, o1};
            if (P == 2) return {o1, o0, o1};
            return {o0, o0, o0};
        }
        if (ph == 1) {
            if (P == 1) return {o2, o2, o3};
            if (P == 2) return {o0, o3};
            return {o0, o0, o2};
        }
        if (ph == 2) {
            if (P == 1) return {o2, o2, o0, o3};
            if (P == 2) return {o1, o3, o4};
            if (P == 3) return {o0, o0, o0, o0, o4};
            if (P == 4) return {o1, o1, o4, o3};
            return {o0, o2, o0, o2};
        }
        return {};
    }
    if (id == "chmon_sk26") {
        if (ph == 0) return {P == 0 ? "skboss_lich_2" : "skboss_lich_3"};
        if (ph == 1) return {"skboss_lich_6"};
        if (ph == 2) return {P == 0 ? "skboss_lich_9" : "skboss_lich_7"};
        if (ph == 3) return {P == 0 ? "skboss_lich_8" : P == 1 ? "skboss_lich_10" : "skboss_lich_7"};
        return {};
    }
    if (id == "chmon_dem20") {
        static const char* const kSpecial[5] = {"skboss_amol_a_2", "skboss_amol_a_3", "skboss_amol_a_4",
                                                "skboss_amol_a_3", "skboss_amol_a_4"};
        return {kSpecial[std::clamp(P, 0, 4)]};
    }
    if (id == "chmon_dem21") {
        if (ph == 0) return {P == 0 ? "skboss_amol_a_8" : "skboss_amol_a_9"};
        if (ph == 1) return {"skboss_amol_a_5"};
        return {(P == 0 || P == 2) ? "skboss_amol_b_3" : "skboss_amol_a_4"};
    }
    return {};
}

void GameAINode::setBossMonAiAttackRunSkill(UnitWorld* world, B2DBodyNode* b) {
    if (!b) return;
    GameSkillNode* runner = b->skillNode();
    std::vector<std::string> names;
    // 1., 2.
    if (skillCounter > 0) {
        names = bossSkillList(world, b, skillCounter);
        skillCounter = std::max(0, skillCounter - 1);
    } else {
        // The special must be listed before the refill, because getBossMonAiAtkNum changes
        // patternIndex. chmon_dfboss1 in phase 2 with pattern 2 ends on skboss_dum_4, then steps
        // to pattern 3 with 4 more attacks; in the other order it would use pattern 3's
        // skboss_dum_3.
        names = bossSkillList(world, b, 0);
        skillCounter = getBossMonAiAtkNum(b);
    }
    // 3. teleports, last to first
    for (size_t i = names.size(); i-- > 0;) {
        if (names[i] != "teleport_move") continue;
        // Going backwards, an erase does not shift the entries still to be visited. The word is
        // removed before the point is known, so it never reaches the skill lookup, even when the
        // teleport fails.
        names.erase(names.begin() + long(i));
        const eng::Vec2 d = getTeleportMovePos(world, b);
        if (d.x == 0.f && d.y == 0.f) continue;  // no such point on the map: no teleport
        // Must come before placeUnitAt, while getPosition still gives the place the boss is
        // leaving.
        if (world) world->addTeleportMoveParticle(b->getPosition());
        placeUnitAt(world, b, d);
        if (world) world->addTeleportMoveParticle(d);
    }
    // 4.
    if (runner) {
        for (const std::string& n : names) {
            // A name missing from the boss's own skills is reported and passed over; the rest of
            // the chain is still queued.
            if (_COMBAT_SKILL_INFO* s = findSkill(b->combat.skills, n)) runner->addRunSkill(s);
            else eng::reportMissingLookup(eng::LookupKind::TableRow, n, "monster_skill_data " + b->unitId);
        }
        // 5.
        runner->runSkillAction();
    }
}

eng::Vec2 GameAINode::getTeleportMovePos(UnitWorld* world, B2DBodyNode* b) {
    if (!b || b->unitId != "chmon_sk26") return {};
    std::vector<std::string> names;
    // Leaves out the point of the last walk. Of these names only BMP1 is also a walking point of
    // this boss, so three or four names remain and the modulo below has a divisor. A teleport does
    // not change bossMovePoint.
    for (const char* n : {"BMP1", "BAP2", "BAP3", "BAP4"})
        if (bossMovePoint != n) names.emplace_back(n);
    const std::string& pick = names[size_t(uniformRand(0, 100000) % int(names.size()))];
    return bossPoint(world, b, pick);
}

void GameAINode::setMonBossMoveType(B2DBodyNode* b) {
    if (!b || (b->unitId != "chmon_dfboss1" && b->unitId != "chmon_bgglm_b")) return;
    if (bossMoveTurns > 0) return;
    bossMoveParity = bossMoveParity == 0 ? 1 : 0;
    // Parity 1 gives 2 or 3 turns, parity 0 gives 4 or 5.
    bossMoveTurns = uniformRand(0, 100000) % 2 + (bossMoveParity == 1 ? 2 : 4);
}

void GameAINode::checkBossMonMovePos(UnitWorld* world, B2DBodyNode* b, eng::Vec2& point) {
    if (!b) return;
    const std::string& id = b->unitId;
    std::vector<std::string> names;
    std::string next;
    if (id == "chmon_deboss") {
        names = bossPhase == 0 ? std::vector<std::string>{"BMP1", "BMP2"}
                               : std::vector<std::string>{"BMP1", "BMP2", "BMP3"};
        auto it = std::find(names.begin(), names.end(), bossMovePoint);
        // Steps through the list and wraps: in phase 1, BMP3 is followed by BMP1. A current point
        // that is not in the list leads to BMP1.
        next = it == names.end() ? names.front() : *(std::next(it) == names.end() ? names.begin() : std::next(it));
    } else if (id == "chmon_dfboss1" || id == "chmon_bgglm_b" || id == "chmon_sk26" || id == "chmon_dem20") {
        names = {"BMP1", "BMP2", "BMP3"};
        if (id == "chmon_sk26" || id == "chmon_dem20") names.push_back("BMP4");
        // Without the current point the boss is sure to be sent elsewhere. At least two names
        // remain, so the modulo has a divisor.
        names.erase(std::remove(names.begin(), names.end(), bossMovePoint), names.end());
        next = names[size_t(uniformRand(0, 100000) % int(names.size()))];
    } else if (id == "chmon_dem21") {
        homeMode = 2;
        return;
    } else {
        return;
    }
    homeMode = 2;
    // Recorded before the lookup, so a point the map lacks still counts as visited and the next
    // call does not pick it again.
    bossMovePoint = next;
    point = bossPoint(world, b, next);
}

void GameAINode::checkBossMonAiIdleState(float dt, UnitWorld* world, B2DBodyNode* b) {
    if (!b) return;
    getTargetDistTypeAngle(world, b, target.get());
    // The wait ends on the frame that takes the timer to zero or below: 0.05 left with dt 0.1
    // gives -0.05 and goes straight on.
    if (wanderTimer > 0.f) wanderTimer -= dt;
    if (wanderTimer > 0.f) return;
    const std::string& id = b->unitId;
    if (b->combat.loadedAttr[kAttrMoveSpeed] > 0.f) {
        // A second attack from the far point instead of a walk. The first attack there made
        // bossMoveCount 1, this one makes it 2, the next turn walks on, and the attack at another
        // point sets it back to 0.
        if (id == "chmon_deboss" && bossPhase <= 1 && bossMoveCount == 1) {
            checkBossMonMoveEndAttack(world, b);
            return;
        }
        // While unbeatable[1] is set these bosses wait again instead of choosing a point, so
        // bossMovePoint does not move on.
        if ((id == "chmon_deboss" || id == "chmon_sk26" || id == "chmon_dem20") && b->unbeatable[1]) {
            setIdleStayTime();
            return;
        }
        eng::Vec2 p;
        checkBossMonMovePos(world, b, p);
        // A missing point gives (0, 0): no walk is tried there and the boss stays idle.
        const bool routed = !(p.x == 0.f && p.y == 0.f) && b->map && world && world->checkMonTapWithPoint(p, b);
        changeAiStat(world, b, routed ? AI_STAT_COERCIVE_MOVE : AI_STAT_IDLE);
        return;
    }
    // Reached with a move speed of zero or less: this boss attacks from where it stands instead of
    // walking.
    if (id == "chmon_dem21") {
        b->unbeatable[2] = true;
        b->changeUnbeatAniNode(false);
        checkBossMonMoveEndAttack(world, b);
        return;
    }
    changeAiStat(world, b, AI_STAT_IDLE);
}

void GameAINode::checkMonAiCoerciveMoveState(float, UnitWorld* world, B2DBodyNode* b) {
    if (!b) return;
    if (b->isMoving()) {
        if (!b->leader) {
            const int d = getHeroMoveDirection(b->facing);
            if (d != b->direction) b->changeMoveDirectionAnimation(d);
        }
        return;
    }
    // In phase 1 BMP1 is a point to pass, not a stop: the boss goes on to BMP2 in the same state
    // without attacking. If no route is found it attacks where it is, with bossMovePoint already
    // BMP2.
    if (b->unitId == "chmon_deboss" && bossPhase == 1 && bossMovePoint == "BMP1") {
        eng::Vec2 p;
        checkBossMonMovePos(world, b, p);
        if (!(p.x == 0.f && p.y == 0.f) && b->map && world && world->checkMonTapWithPoint(p, b)) return;
    }
    // Idle comes first, so whatever state the attack may set is the one that remains.
    changeAiStat(world, b, AI_STAT_IDLE);
    checkBossMonMoveEndAttack(world, b);
}

void GameAINode::checkBossMonMoveEndAttack(UnitWorld* world, B2DBodyNode* b) {
    if (!b) return;
    const std::string& id = b->unitId;
    if (id != "chmon_deboss" && id != "chmon_dfboss1" && id != "chmon_sk26" && id != "chmon_dem20" &&
        id != "chmon_dem21" && id != "chmon_bgglm_b")
        return;
    if (!target.get()) target = getHeroInMonsterSightDist(world, b);
    const ATK_TARGET_INFO r = getTargetDistTypeAngle(world, b, target.get());
    setAiAttackRunSkill(world, b, r);
    if (id == "chmon_deboss") {
        if ((bossPhase == 0 && bossMovePoint == "BMP2") || (bossPhase == 1 && bossMovePoint == "BMP3")) bossMoveCount += 1;
        else bossMoveCount = 0;
    }
}

void GameAINode::checkHeroLeaderTeleportMove(UnitWorld* world, B2DBodyNode* l) {
    if (!world || !l || !l->ai()) return;
    const int s = l->ai()->state;
    if (s != AI_STAT_IDLE && s != AI_STAT_MOVE && s != AI_STAT_MOVE_TARGET) return;
    UnitScene* scene = world->getStagePlayScenePoint();
    B2DBodyNode* boss = scene ? scene->hudBossUnit() : nullptr;
    if (!boss || boss->unitId != "chmon_deboss") return;
    // The leader is sent back when level with or past the boss on both axes: with the boss at
    // (500, 300), (520, 310) is moved and (520, 290) is not.
    if (l->getPositionX() < boss->getPositionX() || l->getPositionY() < boss->getPositionY()) return;
    const eng::Vec2 p = bossPoint(world, l, "P100");
    if (p.x == 0.f && p.y == 0.f) return;
    placeUnitAt(world, l, p);
}
