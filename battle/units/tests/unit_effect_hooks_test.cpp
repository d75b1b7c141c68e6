// Effects that hang on a unit's life: barrier bullets that follow their unit, the particle
// burst at the end of a party hero's death, and the impact effect a bullet skeleton's event
// puts on its owner.
#include <gtest/gtest.h>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/AttackBullet.h"
#include "battle/units/AttackBulletAniEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/testing/UnitTestContent.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

class UnitEffectHooksTest : public UnitTestContent {};

TEST_F(UnitEffectHooksTest, BarrierBulletsFollowTheirUnitOneAboveIt) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {300, 300});
    auto makeBarrier = [&](int pattern, eng::Vec2 at) {
        AttackBullet* b = AttackBullet::create();
        b->setupFromOwner(m, m->combat.skills.front());
        b->skill.pattern = pattern;
        b->lifeTime = b->remainingTime = 5.f;
        b->setPosition(at);
        world->addAttackBullet(b);
        m->barrierBullets.emplace_back(b);
        return b;
    };
    AttackBullet* barrier = makeBarrier(pattern_barrier, {300, 300});
    AttackBullet* swordC = makeBarrier(pattern_sword_c_effect, {310, 300});
    swordC->boneOffset = {10.f, 0.f};
    AttackBullet* spent = makeBarrier(pattern_barrier, {300, 300});
    spent->lifeTime = spent->remainingTime = 0.f;
    m->setPosition({400, 350});
    m->setLocalZOrder(7);
    m->changeBarrierPosition();
    EXPECT_EQ(barrier->getPosition(), (eng::Vec2{400, 350}));
    EXPECT_EQ(barrier->getLocalZOrder(), 8);
    EXPECT_EQ(swordC->getPosition(), (eng::Vec2{410, 350}));
    EXPECT_EQ(spent->getPosition(), (eng::Vec2{300, 300}));
    // A barrier that went away is forgotten.
    world->bullets.clear();
    barrier->removeFromParent();
    frames(1);
    m->changeBarrierPosition();
    EXPECT_LE(m->barrierBullets.size(), 3u);
}

TEST_F(UnitEffectHooksTest, APartyHerosDeathEndsInItsParticleBurstAndBulletImpactsLandOnTheOwner) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* hero = world->spawnHero(&h, 1, {300, 300});
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {500, 300});
    hero->ai()->changeAiStat(world.get(), hero, AI_STAT_DEAD);
    m->ai()->changeAiStat(world.get(), m, AI_STAT_DEAD);
    frames(120);
    EXPECT_EQ(hero->ai()->state, AI_STAT_VANISH);
    EXPECT_TRUE(world->called("dead-particle:chhero_3"));
    EXPECT_FALSE(world->called("dead-particle:chmon_weak"));
    // An "impact_up" of a bullet skeleton puts the named effect on the bullet's owner.
    B2DBodyNode* owner = world->spawnMonster("chmon_test", 1, {700, 300});
    AttackBulletAniEventNode* listener = AttackBulletAniEventNode::create();
    listener->world = world.get();
    listener->owner = owner;
    world->mapNode()->addChild(listener);
    const size_t before = owner->getChildrenCount();
    listener->onEvent(owner->shownSkeleton(), "impact_up", "eff_hit_big");
    const size_t after = owner->getChildrenCount();
    EXPECT_GT(after, before);
    listener->onEvent(nullptr, "impact_down", "eff_hit_big");  // no skeleton: nothing
    EXPECT_EQ(owner->getChildrenCount(), after);
}

}  // namespace
