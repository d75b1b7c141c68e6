// The skill runner and the unit's animation events: shot rules (pierce roll, bullet count,
// fan), the queue head's checks, fire animations, and a scripted duel in the test world from
// the leader's basic attack to the monster's gold.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/util/GameSeams.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

class SkillRunnerTest : public UnitTestContent {
protected:
    std::string playing(B2DBodyNode* u) {
        eng::SkeletonNode* sk = u->shownSkeleton();
        auto* e = sk ? sk->getCurrent(0) : nullptr;
        return e ? e->animation().name : "";
    }
    // Runs the engine and the bullets the world holds, as the battle tick does.
    void tick(int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            for (size_t b = 0; b < world->bullets.size(); ++b) world->bullets[b]->checkBulletStateRun(1.f / 60.f);
        }
    }
};

TEST_F(SkillRunnerTest, ShotRules) {
    // Piercing 0 never rolls; piercing 50 pierces when the roll is 51..99 (about half).
    EXPECT_EQ(rollPierceFlag(0.f), 0);
    EXPECT_EQ(rollPierceFlag(-5.f), 0);
    EXPECT_EQ(rollPierceFlag(100.f), 0);  // no roll is greater than 100
    game_seams::seedRandom(11);
    int set = 0;
    for (int i = 0; i < 2000; ++i) set += rollPierceFlag(50.f);
    game_seams::seedRandom(std::nullopt);
    EXPECT_GT(set, 850);
    EXPECT_LT(set, 1100);
    // Bullets: n = 0, 1, ... below shots + bonus, capped.
    EXPECT_EQ(bulletCountOf(3, 1.5f), 5);
    EXPECT_EQ(bulletCountOf(3, 0.f), 3);
    EXPECT_EQ(bulletCountOf(0, 0.f), 0);
    EXPECT_EQ(bulletCountOf(100000, 0.f), kMaxShotsPerFire);
    // The fan: two shots at aim - 30 and aim - 10, three at aim - 20, aim, aim + 20.
    EXPECT_FLOAT_EQ(shotFanAngle(90.f, 2, 0, 120.f), 60.f);
    EXPECT_FLOAT_EQ(shotFanAngle(90.f, 2, 1, 120.f), 80.f);
    EXPECT_FLOAT_EQ(shotFanAngle(90.f, 3, 0, 120.f), 70.f);
    EXPECT_FLOAT_EQ(shotFanAngle(90.f, 3, 2, 120.f), 110.f);
    EXPECT_FLOAT_EQ(shotFanAngle(0.f, 4, 1, 360.f), -135.f);  // the full circle is not clamped
    EXPECT_TRUE(std::isfinite(shotFanAngle(0.f, 0, 0, 360.f)));  // no shots count as one
}

TEST_F(SkillRunnerTest, QueueHeadChecks) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    h.vasharnSkills = {{"sk_vasharn_3", 0, 1}};
    B2DBodyNode* l = world->spawnHero(&h, 0, {300, 300}, true);
    GameSkillNode* r = l->skillNode();
    _COMBAT_SKILL_INFO* basic = l->getSelectedSkillInfo("sk_batk_swd");
    ASSERT_NE(basic, nullptr);
    // A skill without casting steps is dropped.
    _COMBAT_SKILL_INFO empty = *basic;
    empty.casting.steps.clear();
    r->addRunSkill(&empty);
    r->runSkillAction();
    EXPECT_TRUE(r->runQueue.empty());
    EXPECT_EQ(r->currentSkill, nullptr);
    // During the last stand only the first last-stand skill runs.
    world->vasharn.running = true;
    r->addRunSkill(basic);
    r->addRunSkill(&l->combat.vasharnSkills.front());
    r->addRunSkill(basic);  // a third request is dropped
    EXPECT_EQ(r->runQueue.size(), 2u);
    r->runSkillAction();
    EXPECT_EQ(r->currentSkill, nullptr);
    r->runSkillAction();
    ASSERT_NE(r->currentSkill, nullptr);
    EXPECT_EQ(r->currentSkill->id, "sk_vasharn_3");
    EXPECT_EQ(l->ai()->state, AI_STAT_ATTACK);
    EXPECT_TRUE(world->scene.called("vasharn-screen"));
    // A dead unit's queue is emptied.
    world->vasharn.running = false;
    r->addRunSkill(basic);
    l->ai()->changeAiStat(world.get(), l, AI_STAT_DEAD);
    r->runSkillAction();
    EXPECT_TRUE(r->runQueue.empty());
    // Variants of the basic attacks.
    _COMBAT_SKILL_INFO slash;
    slash.id = "sk_sc_swd0";
    for (int i = 0; i < 10; ++i) {
        const std::string a = r->getFireAnimationBySkill(slash);
        EXPECT_TRUE(a == "attack_slash_0" || a == "attack_slash_1" || a == "attack_slash_2" || a == "attack_slash_3")
            << a;
    }
}

TEST_F(SkillRunnerTest, EventsOutsideAttackAndMalformedTextsDoNothing) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* l = world->spawnHero(&h, 0, {300, 300}, true);
    l->skillNode()->currentSkill = l->getSelectedSkillInfo("sk_batk_swd");
    handleUnitAnimationEvent(l, "attack", "attack_box");  // IDLE: nothing fires
    EXPECT_TRUE(world->bullets.empty());
    handleUnitAnimationEvent(l, "shake_scr", "1,2");
    handleUnitAnimationEvent(l, "zoom", "x");
    const eng::Vec2 before = l->getPosition();
    handleUnitAnimationEvent(l, "move", "far");
    EXPECT_EQ(l->getPosition(), before);
    EXPECT_TRUE(world->scene.calls.empty());
    handleUnitAnimationEvent(l, "change_status", "unbeat_on");
    EXPECT_TRUE(l->unbeatable[0]);
    handleUnitAnimationEvent(l, "shake_m", "");
    EXPECT_TRUE(world->scene.called("shake:20,6,0.07"));
    // Without a current skill an attack event does nothing.
    l->skillNode()->currentSkill = nullptr;
    l->ai()->state = AI_STAT_ATTACK;
    handleUnitAnimationEvent(l, "attack", "attack_box");
    EXPECT_TRUE(world->bullets.empty());
}

TEST_F(SkillRunnerTest, ScriptedDuelFromBasicAttackToGold) {
    world->scene.stage.condition.grade = 2;
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* l = world->spawnHero(&h, 0, {300, 300}, true);
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {330, 300});
    m->combat.attr.fill(0.f);
    m->combat.hp = 1.f;
    _COMBAT_SKILL_INFO* basic = l->getSelectedSkillInfo("sk_batk_swd");
    ASSERT_NE(basic, nullptr);
    l->skillNode()->addRunSkill(basic);
    l->skillNode()->runSkillAction();
    EXPECT_EQ(l->ai()->state, AI_STAT_ATTACK);
    EXPECT_EQ(l->ai()->target.get(), m);
    EXPECT_EQ(playing(l), "attack");
    // The "attack" event fires a sword effect whose box strikes the monster's hit box.
    for (int i = 0; i < 40 && world->bullets.empty(); ++i) tick(1);
    ASSERT_EQ(world->bullets.size(), 1u);
    EXPECT_EQ(world->bullets[0]->skill.pattern, pattern_sword_effect);
    EXPECT_FALSE(world->bullets[0]->attackBox.empty());
    tick(2);
    EXPECT_FLOAT_EQ(m->combat.hp, 0.f);
    EXPECT_EQ(m->ai()->state, AI_STAT_DEAD);
    EXPECT_NE(world->mapNode()->getChildByName("atk_value_holder"), nullptr);  // the numbers
    // The end of the death animation vanishes the monster and pays its gold.
    tick(120);
    EXPECT_EQ(m->ai()->state, AI_STAT_VANISH);
    EXPECT_GT(world->scene.record().gold, 0);
    bool gold = false;
    for (const auto& c : world->scene.calls) gold = gold || c.rfind("gold:", 0) == 0;
    EXPECT_TRUE(gold);
}

}  // namespace
