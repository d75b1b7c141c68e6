// The scripted bosses: queues and counts by phase and pattern, the lich's teleport, the
// pattern sequence of the demon, the selene boss between its points, the walking and
// fighting turns of the colossus, and the missing-point cases.
#include <gtest/gtest.h>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/util/GameUtils.h"

namespace {

using Names = std::vector<std::string>;

class BossPatternsTest : public UnitTestContent {
protected:
    // A boss of an id with skills of the given names (copies of one loaded skill).
    B2DBodyNode* boss(const std::string& id, const Names& skills, eng::Vec2 at = {500, 500}) {
        B2DBodyNode* b = world->spawnMonster("chmon_dfboss1", 1, at);
        b->unitId = id;
        b->boss = true;
        const _COMBAT_SKILL_INFO model = b->combat.skills.front();
        b->combat.skills.clear();
        for (const std::string& n : skills) {
            _COMBAT_SKILL_INFO s = model;
            s.id = n;
            b->combat.skills.push_back(s);
        }
        return b;
    }
    // The names of the skill being cast and of the queue behind it.
    static Names running(B2DBodyNode* b) {
        Names out;
        if (b->skillNode()->currentSkill) out.push_back(b->skillNode()->currentSkill->id);
        for (const auto& r : b->skillNode()->runQueue)
            if (r.skill) out.push_back(r.skill->id);
        return out;
    }
    static void endAction(B2DBodyNode* b) {
        b->skillNode()->currentSkill = nullptr;
        b->skillNode()->clearRunQueue();
        b->ai()->state = AI_STAT_IDLE;
    }
};

TEST_F(BossPatternsTest, TheOrcInPhase2Pattern3QueuesTwoOfItsFiveAndDropsTheRest) {
    B2DBodyNode* b = boss("chmon_oc23", {"skboss_orc_0", "skboss_orc_4"});
    GameAINode* ai = b->ai();
    ai->bossPhase = 2;
    ai->patternIndex = 3;
    ai->skillCounter = 0;
    EXPECT_EQ(ai->bossSkillList(world.get(), b, 0), (Names{"skboss_orc_0", "skboss_orc_0", "skboss_orc_0", "skboss_orc_0", "skboss_orc_4"}));
    ai->setBossMonAiAttackRunSkill(world.get(), b);
    EXPECT_EQ(running(b), (Names{"skboss_orc_0", "skboss_orc_0"}));
    EXPECT_EQ(ai->state, AI_STAT_ATTACK);
    EXPECT_EQ(ai->skillCounter, 0);  // the orc always counts 0: only special lists
    EXPECT_GE(ai->patternIndex, 0);
    EXPECT_LT(ai->patternIndex, 5);
}

TEST_F(BossPatternsTest, TheLichTeleportsToAnotherPointAndQueuesTwoBolts) {
    B2DBodyNode* b = boss("chmon_sk26", {"skboss_lich_0", "skboss_lich_1"});
    world->dummyPoints = {{"BMP1", {100, 100}}, {"BAP2", {200, 100}}, {"BAP3", {300, 100}}, {"BAP4", {400, 100}}};
    GameAINode* ai = b->ai();
    ai->bossPhase = 2;
    ai->patternIndex = 0;
    ai->skillCounter = 1;
    ai->bossMovePoint = "BAP3";
    ai->setBossMonAiAttackRunSkill(world.get(), b);
    const eng::Vec2 at = b->getPosition();
    EXPECT_TRUE(at == (eng::Vec2{100, 100}) || at == (eng::Vec2{200, 100}) || at == (eng::Vec2{400, 100}));
    EXPECT_EQ(b->spawnPoint, at);
    EXPECT_EQ(ai->bossMovePoint, "BAP3");
    EXPECT_EQ(std::count(world->calls.begin(), world->calls.end(), "teleport-particle:"), 2);
    EXPECT_EQ(running(b), (Names{"skboss_lich_0", "skboss_lich_0"}));
    EXPECT_EQ(ai->skillCounter, 0);
    // Without its points on the map no teleport is made; the bolts still come.
    endAction(b);
    world->dummyPoints.clear();
    world->calls.clear();
    ai->skillCounter = 1;
    ai->setBossMonAiAttackRunSkill(world.get(), b);
    EXPECT_EQ(b->getPosition(), at);
    EXPECT_FALSE(world->called("teleport-particle:"));
    EXPECT_EQ(running(b), (Names{"skboss_lich_0", "skboss_lich_0"}));
}

TEST_F(BossPatternsTest, TheDemonWithPattern3RunsItsSequenceThenItsSpecialAndANewPattern) {
    B2DBodyNode* b = boss("chmon_dem20", {"skboss_amol_a_0", "skboss_amol_a_1", "skboss_amol_a_3", "skboss_amol_a_8"});
    GameAINode* ai = b->ai();
    ai->patternIndex = 3;
    ai->skillCounter = 6;
    Names seen;
    for (int i = 0; i < 7; ++i) {
        ai->setBossMonAiAttackRunSkill(world.get(), b);
        Names r = running(b);
        ASSERT_EQ(r.size(), 1u) << i;
        seen.push_back(r.front());
        if (i < 6) { EXPECT_EQ(ai->patternIndex, 3); }
        endAction(b);
    }
    EXPECT_EQ(seen, (Names{"skboss_amol_a_0", "skboss_amol_a_0", "skboss_amol_a_1", "skboss_amol_a_1", "skboss_amol_a_8",
                           "skboss_amol_a_0", "skboss_amol_a_3"}));
    const int counts[5] = {4, 5, 5, 6, 6};
    EXPECT_EQ(ai->skillCounter, counts[ai->patternIndex]);
}

TEST_F(BossPatternsTest, TheSeleneBossPicksByItsNearestPointAndWalksBetweenTwoInPhase0) {
    B2DBodyNode* b = boss("chmon_deboss", {"skboss_sel_0", "skboss_sel_1"}, {300, 300});
    world->dummyPoints = {{"BMP1", {200, 300}}, {"BMP2", {400, 300}}, {"BMP3", {300, 600}}, {"P100", {900, 900}}};
    GameAINode* ai = b->ai();
    // Exactly between BMP1 and BMP2: the tie goes to the later choice.
    EXPECT_EQ(ai->bossSkillList(world.get(), b, 2), (Names{"skboss_sel_1"}));
    b->setPosition({210, 300});
    EXPECT_EQ(ai->bossSkillList(world.get(), b, 0), (Names{"skboss_sel_0"}));
    EXPECT_EQ(ai->getBossMonAiAtkNum(b), 2);
    // Its walks alternate BMP1 and BMP2 in phase 0 and add BMP3 later.
    eng::Vec2 p;
    ai->checkBossMonMovePos(world.get(), b, p);
    EXPECT_EQ(ai->bossMovePoint, "BMP1");
    EXPECT_EQ(ai->homeMode, 2);
    ai->checkBossMonMovePos(world.get(), b, p);
    EXPECT_EQ(ai->bossMovePoint, "BMP2");
    EXPECT_EQ(p, (eng::Vec2{400, 300}));
    ai->checkBossMonMovePos(world.get(), b, p);
    EXPECT_EQ(ai->bossMovePoint, "BMP1");
    ai->bossPhase = 1;
    ai->checkBossMonMovePos(world.get(), b, p);
    ai->checkBossMonMovePos(world.get(), b, p);
    EXPECT_EQ(ai->bossMovePoint, "BMP3");
    // The leader beyond the boss on both axes is put on P100; without the point it stays.
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* l = world->spawnHero(&h, 0, {800, 800}, true);
    world->scene.boss = b;
    GameAINode::checkHeroLeaderTeleportMove(world.get(), l);
    EXPECT_EQ(l->getPosition(), (eng::Vec2{900, 900}));
    world->dummyPoints.erase("P100");
    l->setPosition({800, 800});
    GameAINode::checkHeroLeaderTeleportMove(world.get(), l);
    EXPECT_EQ(l->getPosition(), (eng::Vec2{800, 800}));
}

TEST_F(BossPatternsTest, CountsAndPatternsOfTheBosses) {
    struct Case {
        const char* id;
        int phase, pattern;
        int count, nextPattern;  // nextPattern -2: not checked
    };
    for (const Case& c : {Case{"chmon_deboss", 0, -1, 2, -1}, Case{"chmon_dfboss1", 0, -1, 2, -1},
                          Case{"chmon_dfboss1", 1, -1, 1, -1}, Case{"chmon_dfboss1", 2, 1, 4, 2},
                          Case{"chmon_dfboss1", 3, 3, 5, 0}, Case{"chmon_sk26", 0, 0, 4, 1}, Case{"chmon_sk26", 1, 0, 3, 1},
                          Case{"chmon_sk26", 2, 2, 2, 0}, Case{"chmon_sk26", 3, 0, 5, 1}, Case{"chmon_sk26", 4, -1, 1, -1},
                          Case{"chmon_dem21", 0, -1, 4, -1}, Case{"chmon_dem21", 2, 0, 4, 1},
                          Case{"chmon_bgglm_b", 2, 0, 5, 1}, Case{"chmon_bgglm_b", 3, 1, 4, 2},
                          Case{"chmon_moraks2", 0, -1, 1, -1}}) {
        B2DBodyNode* b = boss(c.id, {});
        b->ai()->bossPhase = c.phase;
        b->ai()->patternIndex = c.pattern;
        EXPECT_EQ(b->ai()->getBossMonAiAtkNum(b), c.count) << c.id << " " << c.phase;
        if (c.nextPattern != -2) { EXPECT_EQ(b->ai()->patternIndex, c.nextPattern) << c.id << " " << c.phase; }
        world->removeUnit(b);
    }
}

TEST_F(BossPatternsTest, TheColossusAlternatesWalkingTurnsAndFightingTurns) {
    B2DBodyNode* b = world->spawnMonster("chmon_dfboss1", 1, {500, 500});
    ASSERT_TRUE(b->boss);
    ASSERT_FALSE(b->combat.skills.empty());
    world->dummyPoints = {{"BMP1", {300, 300}}, {"BMP2", {700, 300}}, {"BMP3", {500, 700}}};
    GameAINode* ai = b->ai();
    EXPECT_FLOAT_EQ(ai->idleStay, 0.f);
    // A fresh boss flips to walking at its first attack, for 2 or 3 attacks.
    ai->changeAiStat(world.get(), b, AI_STAT_ATTACK);
    EXPECT_EQ(ai->bossMoveParity, 1);
    EXPECT_GE(ai->bossMoveTurns, 2);
    EXPECT_LE(ai->bossMoveTurns, 3);
    // Walking: the idle handler sends it to one of its points.
    ai->state = AI_STAT_IDLE;
    ai->wanderTimer = 0.f;
    ai->idleStay = 0.f;
    ai->gameAiUpdate(1.f / 60.f, world.get(), b);
    EXPECT_EQ(ai->state, AI_STAT_COERCIVE_MOVE);
    EXPECT_TRUE(ai->bossMovePoint == "BMP1" || ai->bossMovePoint == "BMP2" || ai->bossMovePoint == "BMP3");
    EXPECT_TRUE(b->isMoving());
    // The walk ends: it attacks where it stands.
    b->removeMovePointInfoList();
    b->stopAllActions();
    ai->gameAiUpdate(1.f / 60.f, world.get(), b);
    EXPECT_EQ(ai->state, AI_STAT_ATTACK);
    // After its walking turns it fights for 4 or 5 attacks as an ordinary monster.
    while (ai->bossMoveParity == 1) ai->changeAiStat(world.get(), b, AI_STAT_ATTACK);
    EXPECT_GE(ai->bossMoveTurns, 4);
    EXPECT_LE(ai->bossMoveTurns, 5);
    endAction(b);
    ai->idleStay = 0.f;
    b->removeMovePointInfoList();
    ai->gameAiUpdate(1.f / 60.f, world.get(), b);
    EXPECT_NE(ai->state, AI_STAT_COERCIVE_MOVE);
    // Missing points give (0, 0): the walk is not made and the boss stays idle.
    world->dummyPoints.clear();
    ai->bossMoveParity = 1;
    endAction(b);
    ai->wanderTimer = 0.f;
    ai->checkBossMonAiIdleState(1.f / 60.f, world.get(), b);
    EXPECT_EQ(ai->state, AI_STAT_IDLE);
    EXPECT_FALSE(b->isMoving());
}

}  // namespace
