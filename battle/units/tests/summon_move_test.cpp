// Summons of a summon skill and of the scripted bosses, and queued moves.
#include <gtest/gtest.h>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/records/HeroStats.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

class SummonMoveTest : public UnitTestContent {
protected:
    // The returned pointer is the unit's live record, so tests read and change its counters
    // through it. The skill is made current even when the lookup gives null, so callers assert on
    // the result before they run the summon.
    _COMBAT_SKILL_INFO* cast(B2DBodyNode* u, const std::string& id) {
        _COMBAT_SKILL_INFO* s = u->getSelectedSkillInfo(id);
        u->skillNode()->currentSkill = s;
        return s;
    }
};

TEST_F(SummonMoveTest, CastThreeWithTwoAliveSpawnsTwoThenWaitsForADeath) {
    B2DBodyNode* s = world->spawnMonster("chmon_summoner", 20, {400, 400});
    _COMBAT_SKILL_INFO* k = cast(s, "sk_mon_summon");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->castCount, 3);
    EXPECT_EQ(k->maxAlive, 2);
    // The cast asks for 3, but only 2 may be alive and none is yet, so 2 are requested and
    // summoning is closed until a place is free.
    s->childUnitSummonRun();
    ASSERT_EQ(world->spawnRequests.size(), 2u);
    EXPECT_EQ(k->liveCount, 2);
    EXPECT_EQ(k->maySummon, 0);
    EXPECT_FLOAT_EQ(k->currentSummonTime, 20.f);
    for (const auto& r : world->spawnRequests) {
        EXPECT_EQ(r.unitId, "chmon_weak");
        EXPECT_EQ(r.level, 20);
        EXPECT_EQ(r.summonerIndex, s->index);
        // Summons appear beside their summoner, at most 4 px away in x.
        EXPECT_LE(std::abs(r.position.x - 400.f), 4.f);
    }
    B2DBodyNode* child = world->monsterList().back();
    EXPECT_TRUE(child->summoned);
    EXPECT_EQ(child->summonerIndex, s->index);
    // With both places taken a second run adds nothing; the request count stays at 2.
    s->childUnitSummonRun();
    EXPECT_EQ(world->spawnRequests.size(), 2u);
    // The world lowers the count and allows summoning again when a summon dies.
    k->liveCount -= 1;
    // With one of the 2 alive there is room for 2 - 1 = 1, so the next run brings the requests to
    // 3 and closes summoning again.
    k->maySummon = 1;
    s->childUnitSummonRun();
    EXPECT_EQ(world->spawnRequests.size(), 3u);
    EXPECT_EQ(k->maySummon, 0);
    // The summon delay counts down.
    GameAINode::checkSpawnDelayTime(5.f, s);
    EXPECT_FLOAT_EQ(k->currentSummonTime, 15.f);
}

TEST_F(SummonMoveTest, BossSummonsGoToDummyPointsOrStayWhenThePointIsMissing) {
    B2DBodyNode* boss = world->spawnMonster("chmon_hmb1", 30, {600, 600});
    _COMBAT_SKILL_INFO* k = cast(boss, "sk_boss_call");  // 2 a cast, 4 alive
    ASSERT_NE(k, nullptr);
    boss->childUnitSummonRun();  // no dummy points on this map
    // Index 0 is the boss itself and 1 and 2 are its summons, which is why the loop starts at 1.
    ASSERT_EQ(world->monsterList().size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        B2DBodyNode* m = world->monsterList()[i];
        EXPECT_LE(std::abs(m->getPositionX() - 600.f), 4.f) << i;
        EXPECT_LE(std::abs(m->getPositionY() - 600.f), 4.f) << i;
    }
    // Both points share y = 900 and differ only in x, so the checks below hold whichever summon
    // goes to which point.
    world->dummyPoints["BAP1"] = {100, 900};
    world->dummyPoints["BAP2"] = {900, 900};
    // No counter needs a reset here: 2 of the 4 allowed are alive, so another 2 may come.
    boss->childUnitSummonRun();
    ASSERT_EQ(world->monsterList().size(), 5u);
    for (size_t i = 3; i < 5; ++i) {
        B2DBodyNode* m = world->monsterList()[i];
        EXPECT_FLOAT_EQ(m->getPositionY(), 900.f);
        ASSERT_NE(m->body, nullptr);
        // The physics body must move along with the node. Bodies are placed in metres at 32 px
        // each, so 900 px is 28.125 m.
        EXPECT_FLOAT_EQ(m->body->GetPosition().y, 900.f / 32.f);
    }
    // Counts from the table are capped.
    k->castCount = 1000000;
    k->maxAlive = 1000000;
    // The counters are opened by hand because the boss is at its limit of 4 after two casts.
    k->liveCount = 0;
    k->maySummon = 1;
    boss->childUnitSummonRun();
    // The 4 requests made so far remain in the list, so a single run may add at most 16, whatever
    // the table asks for.
    EXPECT_LE(world->spawnRequests.size(), 4u + 16u);
}

TEST_F(SummonMoveTest, ASlowedUnitWalksItsMoveAtTimeScaleEightTenthsAndArrivesOnTime) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {100, 100});
    m->combat.attr[ATTR_MOVE_SPEED] = 4.f;
    _COMBAT_SKILL_INFO slow;
    slow.id = "sk_slow";
    _COMBAT_SKILL_DAMAGE_INFO row;
    row.attribute = "move_speed";
    row.icon = "-1";
    row.timeBase = 10.f;
    slow.damages.push_back(row);
    // The debuff of 1 takes the speed from 4 to 3 m/s, and 96 px are 3 m.
    m->skillNode()->addBuffOrDeBuffSkill(slow, 0, ATTR_MOVE_SPEED, 1.f, BUFF_KIND_DEBUFF);
    m->ai()->changeAiStat(world.get(), m, AI_STAT_MOVE);
    m->addMovePoints(7, {{196, 100}, {196, 196}});  // 96 px each at 3 m/s: 1 s each
    m->setMoveAction();
    EXPECT_EQ(m->currentMoveId, 7);
    // The expected time scale is a value of its own, not the speed ratio, which would be 3 / 4 =
    // 0.75.
    EXPECT_FLOAT_EQ(m->shownSkeleton()->getTimeScale(), 0.8f);
    EXPECT_NEAR(m->facing, 0.f, 0.01f);
    // One second is 60 frames; the extra one lets the first leg end. The second leg has then
    // barely begun, so y is still below 110.
    frames(61);
    EXPECT_NEAR(m->getPositionX(), 196.f, 0.5f);
    EXPECT_LT(m->getPositionY(), 110.f);
    frames(60);
    EXPECT_NEAR(m->getPositionY(), 196.f, 0.5f);
    // The move id goes back to 0 once the last point is reached.
    EXPECT_EQ(m->currentMoveId, 0);
    EXPECT_FALSE(m->isMoving());
    EXPECT_TRUE(m->moveQueue.empty());
}

TEST_F(SummonMoveTest, DeadUnitsDropTheirQueue) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {100, 100});
    m->combat.attr[ATTR_MOVE_SPEED] = 4.f;
    m->addMovePoints(1, {{300, 100}});
    m->ai()->changeAiStat(world.get(), m, AI_STAT_DEAD);
    // Points queued before the death and points added after it must both be gone, and
    // setMoveAction must not start a walk from either.
    m->addMovePoints(2, {{300, 100}});
    m->setMoveAction();
    EXPECT_TRUE(m->moveQueue.empty());
    EXPECT_FALSE(m->isMoving());
}

}  // namespace
