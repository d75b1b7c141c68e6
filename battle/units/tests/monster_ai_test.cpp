// Monster logic and the choice of an attack: the rotation of "slot_combat_ai" skills by
// range, the basic attack between 5 and 7 of them, the attack button's queue, and monsters
// that see, chase (with the exclamation mark), attack, wander, and stay put without speed.
#include <gtest/gtest.h>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitTargeting.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/util/GameUtils.h"

namespace {

using Names = std::vector<std::string>;

class MonsterAiTest : public UnitTestContent {
protected:
    struct Skill {
        const char* id;
        int slot, range;
        bool basic = false;
    };
    B2DBodyNode* monster(const std::vector<Skill>& skills, eng::Vec2 at = {500, 500}) {
        B2DBodyNode* m = world->spawnMonster("chmon_test", 1, at);
        const _COMBAT_SKILL_INFO model = m->combat.skills.front();
        m->combat.skills.clear();
        for (const Skill& k : skills) {
            _COMBAT_SKILL_INFO s = model;
            s.id = k.id;
            s.slot = k.slot;
            s.range = k.range;
            s.basicAttack = k.basic;
            s.consumeType = consume_free;
            s.costBase = s.costPerLevel = 0.f;
            m->combat.skills.push_back(s);
        }
        return m;
    }
    // Chooses an attack and ends it at once; the skill that was started.
    std::string attackOnce(B2DBodyNode* m, float distance) {
        GameAINode::ATK_TARGET_INFO info;
        info.type = 1;
        info.distance = distance;
        m->ai()->setAiAttackRunSkill(world.get(), m, info);
        std::string id = m->skillNode()->currentSkill ? m->skillNode()->currentSkill->id : "";
        m->skillNode()->currentSkill = nullptr;
        m->skillNode()->clearRunQueue();
        m->ai()->state = AI_STAT_IDLE;
        return id;
    }
};

TEST_F(MonsterAiTest, AMonsterAlternatesOneBasicAttackWithFiveToSevenOfItsAiSkills) {
    B2DBodyNode* m = monster({{"sk_ai", slot_combat_ai, 60}, {"sk_basic", slot_combat, 60}});
    Names seen;
    for (int i = 0; i < 40; ++i) seen.push_back(attackOnce(m, 50.f));
    ASSERT_EQ(seen.front(), "sk_basic");
    int run = 0, runs = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        if (seen[i] == "sk_ai") {
            ++run;
        } else {
            ASSERT_EQ(seen[i], "sk_basic");
            EXPECT_GE(run, 5);
            EXPECT_LE(run, 7);
            run = 0;
            ++runs;
        }
    }
    EXPECT_GE(runs, 4);
}

TEST_F(MonsterAiTest, TheRotationTakesTheSkillsWhoseRangeFitsTheTarget) {
    B2DBodyNode* m = monster({{"sk_near", slot_combat_ai, 100}, {"sk_far", slot_combat_ai, 200},
                              {"sk_any", slot_combat_ai, -1}, {"sk_farther", slot_combat_ai, 300}});
    Names seen;
    for (int i = 0; i < 4; ++i) seen.push_back(attackOnce(m, 150.f));
    // Two of its four skills fit: the first turn is a basic attack, which it has none of.
    EXPECT_EQ(seen, (Names{"", "sk_far", "sk_any", "sk_far"}));
    // Out of every range only the skill without range is left.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(attackOnce(m, 500.f), "sk_any");
    // A party hero without candidates goes back to IDLE; the attack button queues its
    // basic-attack skill without starting it.
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* hero = world->spawnHero(&h, 0, {800, 800});
    for (auto& s : hero->combat.skills) s.range = 10;
    hero->ai()->state = AI_STAT_MOVE;
    GameAINode::ATK_TARGET_INFO far;
    far.type = 1;
    far.distance = 500.f;
    for (auto& s : hero->combat.skills) s.slot = slot_combat;
    hero->ai()->setAiAttackRunSkill(world.get(), hero, far);
    EXPECT_EQ(hero->ai()->state, AI_STAT_IDLE);
    for (auto& s : hero->combat.skills) {
        s.slot = slot_combat_ai;
        s.basicAttack = true;
    }
    hero->ai()->setAttackButtonAiAttackRunSkill(world.get(), hero);
    EXPECT_EQ(hero->skillNode()->runQueue.size(), 1u);
    EXPECT_EQ(hero->ai()->state, AI_STAT_IDLE);
}

TEST_F(MonsterAiTest, AMonsterSeesChasesWithTheMarkAndAttacksInRange) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* hero = world->spawnHero(&h, 0, {700, 500});
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {500, 500});
    m->combat.mp = m->combat.maxMp = 100.f;  // its claw costs mana
    GameAINode* ai = m->ai();
    ai->wanderTimer = 0.f;
    ai->checkMonAiIdleState(1.f / 60.f, world.get(), m);
    EXPECT_EQ(ai->state, AI_STAT_MOVE_TARGET);
    EXPECT_EQ(ai->target.get(), hero);
    EXPECT_TRUE(m->isMoving());
    ai->checkMonAiMoveTargetState(1.f / 60.f, world.get(), m);
    EXPECT_FALSE(ai->alert);
    bool marked = false;
    for (eng::Node* c : m->getChildren()) marked = marked || c->getName() == "exclamation_mark";
    EXPECT_TRUE(marked);
    // Next to the hero: the attack starts.
    m->stopAllActions();
    GameAINode::placeUnitAt(world.get(), m, {660, 500});
    // Only its bite (range 60) reaches 40 px: one of its two skills, so its first turn is the
    // basic attack, which it has none of; the bite comes at the next turn.
    ai->checkMonAiMoveTargetState(1.f / 60.f, world.get(), m);
    EXPECT_EQ(ai->state, AI_STAT_IDLE);
    EXPECT_GE(ai->skillCounter, 5);
    ai->checkMonAiIdleState(1.f / 60.f, world.get(), m);
    EXPECT_EQ(ai->state, AI_STAT_ATTACK);
    EXPECT_EQ(m->skillNode()->currentSkill->id, "sk_mon_bite");
    // A monster without speed never leaves its place: out of range it stays idle.
    B2DBodyNode* rooted = world->spawnMonster("chmon_test", 1, {300, 500});
    rooted->combat.loadedAttr[27] = 0.f;
    rooted->ai()->wanderTimer = 0.f;
    for (int i = 0; i < 30; ++i) rooted->ai()->gameAiUpdate(1.f / 60.f, world.get(), rooted);
    EXPECT_EQ(rooted->ai()->state, AI_STAT_IDLE);
    EXPECT_FALSE(rooted->isMoving());
    EXPECT_EQ(rooted->getPosition(), (eng::Vec2{300, 500}));
}

TEST_F(MonsterAiTest, WanderingAndTheFreePointNeverRouteAUnitOnNoMap) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {500, 500});
    GameAINode* ai = m->ai();
    ai->checkMonAutoMovePos(world.get(), m);
    EXPECT_TRUE(m->isMoving());
    // A blocked destination: one of the eight neighbours is taken instead.
    world->routableMax = {520.f, 4000.f};
    eng::Vec2 p{540.f, 500.f};
    EXPECT_TRUE(ai->checkAvailableMonTapWithPoint(p, world.get(), m));
    EXPECT_LE(p.x, 520.f);
    m->map = nullptr;
    m->removeMovePointInfoList();
    m->stopAllActions();
    const int before = world->routeRequests;
    eng::Vec2 q{500.f, 500.f};
    EXPECT_FALSE(ai->checkAvailableMonTapWithPoint(q, world.get(), m));
    ai->state = AI_STAT_MOVE;
    ai->checkMonAutoMovePos(world.get(), m);
    EXPECT_EQ(ai->state, AI_STAT_IDLE);
    EXPECT_EQ(world->routeRequests, before);
    // Home point: routed there in home mode 1.
    m->map = world->mapNode();
    world->routableMax = {4000.f, 4000.f};
    ai->setAtkPossibleCoerciveMove({800.f, 800.f}, world.get(), m);
    EXPECT_EQ(ai->homeMode, 1);
    EXPECT_EQ(ai->state, AI_STAT_MOVE);
}

TEST_F(MonsterAiTest, TheLeadersMarkedTargetIsTintedGreenUntilTheMarkerGoes) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* l = world->spawnHero(&h, 0, {300, 300}, true);
    B2DBodyNode* near = world->spawnMonster("chmon_test", 1, {330, 300});
    B2DBodyNode* far = world->spawnMonster("chmon_test", 1, {900, 300});
    l->ai()->target = near;
    world->targetMarkerVisible = true;
    GameAINode::checkLeaderTargetChangeColor(0.f, world.get(), near);
    GameAINode::checkLeaderTargetChangeColor(0.f, world.get(), far);
    EXPECT_TRUE(near->leaderTargetTint);
    EXPECT_FALSE(far->leaderTargetTint);
    near->boss = true;  // a boss is never tinted
    GameAINode::checkLeaderTargetChangeColor(0.f, world.get(), near);
    EXPECT_FALSE(near->leaderTargetTint);
    near->boss = false;
    GameAINode::checkLeaderTargetChangeColor(0.f, world.get(), near);
    world->targetMarkerVisible = false;
    GameAINode::checkLeaderTargetChangeColor(0.f, world.get(), near);
    EXPECT_FALSE(near->leaderTargetTint);
    // The nearest monster in attack reach, and whether a unit is a live listed monster.
    EXPECT_EQ(getMonsterInHeroAttackDist(world.get(), l), near);
    EXPECT_EQ(GameAINode::checkTargetExist(world.get(), near), 1);
    EXPECT_EQ(GameAINode::checkTargetExist(world.get(), l), 0);
    near->ai()->changeAiStat(world.get(), near, AI_STAT_DEAD);
    EXPECT_EQ(GameAINode::checkTargetExist(world.get(), near), 0);
    EXPECT_EQ(getMonsterInHeroAttackDist(world.get(), l), nullptr);
}

TEST_F(MonsterAiTest, TheSampleMonstersOfTheSpecialAiTypes) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    world->spawnHero(&h, 0, {1000, 1000}, true);
    auto idleFrame = [&](B2DBodyNode* m) {
        m->ai()->wanderTimer = 0.f;
        m->ai()->gameAiUpdate(1.f / 60.f, world.get(), m);
        return m->ai()->state;
    };
    // The cocoon casts its transformation as soon as it sees an enemy.
    B2DBodyNode* cocoon = world->spawnMonster("chmon_cocoon", 1, {1150, 1000});
    EXPECT_EQ(cocoon->combat.aiType, 10);
    EXPECT_EQ(idleFrame(cocoon), AI_STAT_TRANSFORM_CASTING_KEEP);
    // The transforming monster casts below 30 % of its HP.
    B2DBodyNode* trans = world->spawnMonster("chmon_trans", 1, {200, 200});
    trans->combat.hp = trans->combat.maxHp * 0.2f;
    EXPECT_EQ(idleFrame(trans), AI_STAT_TRANSFORM_CASTING);
    // The suicide bomber dies when its attack ends; the static split pod stands on a static body.
    B2DBodyNode* bomber = world->spawnMonster("chmon_bomber", 1, {200, 600});
    EXPECT_EQ(bomber->combat.aiType, 5);
    ASSERT_FALSE(bomber->combat.skills.empty());
    bomber->skillNode()->currentSkill = &bomber->combat.skills.front();
    bomber->skillNode()->currentSkill->casting.step = int(bomber->skillNode()->currentSkill->casting.steps.size()) - 1;
    bomber->ai()->state = AI_STAT_ATTACK;
    bomber->ai()->TEST_endAiStat(world.get(), bomber);
    EXPECT_EQ(bomber->ai()->state, AI_STAT_DEAD);
    EXPECT_FALSE(bomber->isVisible());
    B2DBodyNode* pod = world->spawnMonster("chmon_static_split", 1, {600, 200});
    EXPECT_EQ(pod->combat.aiType, 14);
    ASSERT_NE(pod->body, nullptr);
    EXPECT_EQ(pod->body->GetType(), b2_staticBody);
    // The shaman holds an area buff among its skills; the bosses have their scripted skills.
    B2DBodyNode* shaman = world->spawnMonster("chmon_shaman_aura", 1, {600, 600});
    EXPECT_EQ(shaman->combat.aiType, 3);
    EXPECT_NE(findSkill(shaman->combat.skills, "sk_mon_aura_buff"), nullptr);
    EXPECT_EQ(findSkill(shaman->combat.skills, "sk_mon_aura_buff")->pattern, pattern_area_buff);
    B2DBodyNode* lich = world->spawnMonster("chmon_sk26", 1, {1400, 200});
    for (const char* id : {"skboss_lich_0", "skboss_lich_1", "skboss_lich_2", "skboss_lich_3", "skboss_lich_6",
                           "skboss_lich_7", "skboss_lich_8", "skboss_lich_9", "skboss_lich_10"})
        EXPECT_NE(findSkill(lich->combat.skills, id), nullptr) << id;
    EXPECT_TRUE(lich->boss);
    // A monster in home mode 1 far from home walks back; near it, it forgets home and wanders.
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {200, 1400});
    m->ai()->homeMode = 1;
    m->ai()->homePoint = {200.f, 1700.f};
    EXPECT_EQ(idleFrame(m), AI_STAT_MOVE);
    EXPECT_EQ(m->ai()->homeMode, 1);
    m->ai()->changeAiStat(world.get(), m, AI_STAT_IDLE);
    m->ai()->homePoint = {200.f, 1500.f};
    EXPECT_EQ(idleFrame(m), AI_STAT_MOVE);
    EXPECT_EQ(m->ai()->homeMode, 0);
    EXPECT_EQ(m->ai()->homePoint, (eng::Vec2{-1.f, -1.f}));
}

}  // namespace
