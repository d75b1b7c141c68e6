// Bullets in a real physics world: flight stops at walls from every side, the hit list of
// flying and piercing bullets, delayed drops, strikes on "attack" events, candidate rules,
// polygon overlap and the listener's events.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/units/AttackBullet.h"
#include "battle/units/AttackBulletAniEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/testing/UnitTestContent.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

class AttackBulletTest : public UnitTestContent {
protected:
    void SetUp() override {
        UnitTestContent::SetUp();
        hero = makeHero("chhero_3");
        owner = world->spawnHero(&hero, 0, {100, 100}, true);
    }
    // A bullet of the owner, on the map at a point, with one attack row of 1 HP.
    AttackBullet* bullet(int pattern, const std::string& effect, eng::Vec2 at, float facing = 0.f) {
        _COMBAT_SKILL_INFO s;
        s.id = "sk_test";
        s.level = 1;
        s.pattern = pattern;
        s.speed = 10.f;
        s.effects = {{effect, 1, pattern == pattern_bullet ? 1 : 0}};
        _COMBAT_SKILL_DAMAGE_INFO r;
        r.kind = "combat_attack";
        r.attribute = "hitpoint";
        r.base = 1;
        s.damages.push_back(r);
        AttackBullet* b = AttackBullet::create();
        b->setupFromOwner(owner, s);
        b->facing = facing;
        b->setPosition(at);
        world->addAttackBullet(b);
        return b;
    }
    // Runs the engine and the bullet's own update for n frames (as the battle tick does).
    void run(AttackBullet* b, int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            b->checkBulletStateRun(1.f / 60.f);
        }
    }
    B2DBodyNode* monster(eng::Vec2 at) {
        B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, at);
        m->combat.attr.fill(0.f);
        m->combat.maxHp = m->combat.hp = 1000.f;
        return m;
    }

    _ST_J_HERO_INFO hero;
    B2DBodyNode* owner = nullptr;
};

TEST_F(AttackBulletTest, FlyingBulletStopsShortOfAWallFromEverySide) {
    // 20 px a frame from 10 px off a grid: one ray meets the wall face 18 px ahead, the bullet
    // stops 2 px short of it along its flight (its other coordinate untouched) and the next
    // ray, within 10 px, spends its travel.
    struct Case {
        float facing;
        eng::Vec2 start, wall, expected;
    };
    const std::vector<Case> cases = {
        {0.f, {1010, 1000}, {1200, 1000}, {1166, 1000}},
        {90.f, {1000, 1010}, {1000, 1200}, {1000, 1166}},
        {180.f, {990, 1000}, {800, 1000}, {834, 1000}},
        {270.f, {1000, 990}, {1000, 800}, {1000, 834}},
    };
    int n = 0;
    for (const Case& c : cases) {
        world->addMapBody("wall" + std::to_string(n++), c.wall, 32.f);
        AttackBullet* b = bullet(pattern_bullet, "eff_magic_bolt", c.start, c.facing);
        b->skill.speed = 60.f;  // capped at 20 px a frame
        b->travel = 2000.f;
        b->makeBulletAnimation();
        run(b, 60);
        EXPECT_NEAR(b->getPosition().x, c.expected.x, 0.05f) << c.facing;
        EXPECT_NEAR(b->getPosition().y, c.expected.y, 0.05f) << c.facing;
        EXPECT_LE(b->travel, 0.f) << c.facing;
    }
    // A bullet that cannot move spends its travel at once.
    const eng::Vec2 start{1000, 1000};
    AttackBullet* still = bullet(pattern_bullet, "eff_magic_bolt", start);
    still->skill.speed = 0.f;
    still->travel = 500.f;
    run(still, 1);
    EXPECT_LE(still->travel, 0.f);
    EXPECT_EQ(still->getPosition(), start);
}

TEST_F(AttackBulletTest, FlyingBulletStopsAtItsFirstUnitUnlessItPierces) {
    B2DBodyNode* a = monster({300, 100});
    B2DBodyNode* b = monster({400, 100});
    AttackBullet* shot = bullet(pattern_bullet, "eff_magic_bolt", {150, 100});
    shot->travel = 400.f;
    shot->makeBulletAnimation();
    run(shot, 120);
    EXPECT_FLOAT_EQ(a->combat.hp, 999.f);
    EXPECT_FLOAT_EQ(b->combat.hp, 1000.f);
    EXPECT_LE(shot->travel, 0.f);

    AttackBullet* pierce = bullet(pattern_bullet, "eff_magic_bolt", {150, 100});
    pierce->pierce = 1;
    pierce->travel = 400.f;
    pierce->makeBulletAnimation();
    run(pierce, 120);
    EXPECT_FLOAT_EQ(a->combat.hp, 998.f);  // each unit once
    EXPECT_FLOAT_EQ(b->combat.hp, 999.f);
    EXPECT_EQ(pierce->hitList.size(), 2u);
}

TEST_F(AttackBulletTest, DelayedBulletNeitherStrikesNorAgesThenShows) {
    B2DBodyNode* m = monster({300, 300});
    AttackBullet* b = bullet(pattern_area_splash, "eff_ground_smash", {300, 300});
    b->lifeTime = b->remainingTime = 2.f;
    b->showDelay = 0.5f;
    b->makeBulletAnimation();
    ASSERT_EQ(b->animations.size(), 1u);
    eng::SkeletonNode* sk = b->animations[0].skeleton.get();
    EXPECT_FALSE(sk->isVisible());
    run(b, 29);
    EXPECT_FLOAT_EQ(b->remainingTime, 2.f);
    EXPECT_FLOAT_EQ(m->combat.hp, 1000.f);
    run(b, 2);
    EXPECT_TRUE(sk->isVisible());
    EXPECT_LT(b->remainingTime, 2.f);
}

TEST_F(AttackBulletTest, AreaWithTwoAttackEventsHitsTwiceAndEndsWithItsAnimation) {
    B2DBodyNode* m = monster({300, 300});
    B2DBodyNode* far = monster({900, 300});
    AttackBullet* b = bullet(pattern_area_splash, "eff_ground_smash", {300, 300});
    b->lifeTime = b->remainingTime = 0.5f;
    b->makeBulletAnimation();
    eng::RefPtr<AttackBullet> keep(b);
    run(b, 90);
    EXPECT_FLOAT_EQ(m->combat.hp, 998.f);
    EXPECT_FLOAT_EQ(far->combat.hp, 1000.f);
    EXPECT_TRUE(b->isSpent());
}

TEST_F(AttackBulletTest, CandidatesFollowOwnerPatternAndActivity) {
    B2DBodyNode* m = monster({300, 300});
    _ST_J_HERO_INFO h2 = makeHero("chhero_3");
    B2DBodyNode* friendHero = world->spawnHero(&h2, 1, {300, 300});
    friendHero->combat.maxHp = 1000.f;
    friendHero->combat.hp = 500.f;
    // A hero's buff pattern never hits monsters; it reaches the party.
    AttackBullet* buff = bullet(pattern_area_buff, "eff_buff_field", {300, 300});
    buff->lifeTime = buff->remainingTime = 1.f;
    buff->makeBulletAnimation();
    run(buff, 30);
    EXPECT_FLOAT_EQ(m->combat.hp, 1000.f);
    EXPECT_FLOAT_EQ(friendHero->combat.hp, 501.f);  // a "hitpoint" row of a heal pattern
    // Monsters of activity 0 or AI type 12 are never hit.
    m->activity = 0;
    AttackBullet* area = bullet(pattern_area_splash, "eff_ground_smash", {300, 300});
    area->lifeTime = area->remainingTime = 1.f;
    area->makeBulletAnimation();
    run(area, 60);
    EXPECT_FLOAT_EQ(m->combat.hp, 1000.f);
}

TEST_F(AttackBulletTest, PolygonOverlapAndDropPlacement) {
    const std::vector<eng::Vec2> a{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<eng::Vec2> inside{{2, 2}, {4, 2}, {4, 4}};
    const std::vector<eng::Vec2> crossing{{5, -5}, {6, -5}, {6, 15}, {5, 15}};  // no vertex inside
    const std::vector<eng::Vec2> apart{{20, 0}, {30, 0}, {30, 10}};
    EXPECT_TRUE(checkContactSkillAtkBoxHitBox(a, inside));
    EXPECT_TRUE(checkContactSkillAtkBoxHitBox(inside, a));
    EXPECT_TRUE(checkContactSkillAtkBoxHitBox(a, crossing));
    EXPECT_FALSE(checkContactSkillAtkBoxHitBox(a, apart));
    EXPECT_FALSE(checkContactSkillAtkBoxHitBox(a, {}));

    AttackBullet* b = AttackBullet::create();
    eng::RefPtr<AttackBullet> keep(b);
    b->setHideTimePos(0.02f, 10.f, {100, 100}, -1);
    EXPECT_FLOAT_EQ(b->showDelay, 0.001f);
    for (int i = 0; i < 20; ++i) {
        b->setHideTimePos(1.f, 10.f, {0, 0}, 9);
        EXPECT_GT(b->showDelay, 0.f);
        EXPECT_LE(b->showDelay, 1.f);
        // base 10, angle 45..89 degrees, radius below 10: x and y lie in [10, 20).
        EXPECT_GE(b->getPosition().x, 10.f);
        EXPECT_LT(b->getPosition().x, 20.f);
        EXPECT_GE(b->getPosition().y, 10.f);
        EXPECT_LT(b->getPosition().y, 20.f);
    }
}

TEST_F(AttackBulletTest, ListenerEventsReachTheScene) {
    AttackBulletAniEventNode* l = AttackBulletAniEventNode::create();
    eng::RefPtr<AttackBulletAniEventNode> keep(l);
    l->world = world.get();
    l->screenEffect = true;
    l->onEvent(nullptr, "shake_scr", "5,2,0.1");
    l->onEvent(nullptr, "shake_scr", "bad");       // malformed: nothing
    l->onEvent(nullptr, "zoom", "0.2,1.1,0");
    l->onComplete(1);
    l->onEvent(nullptr, "zoom", "0.2,1.1,0");      // after the first pass: nothing
    l->onEvent(nullptr, "zoom_end", "");
    l->onEvent(nullptr, "ready_ani_end", "");
    l->onEvent(nullptr, "sound", "sdfx_hit");
    const std::vector<std::string> expected = {"shake:5,2,0.1", "scale:0.2,1.1,0", "scale:0,1.200000,1",
                                               "ready-ani-end", "sound:sdfx_hit"};
    EXPECT_EQ(world->scene.calls, expected);
    l->onStart();
    EXPECT_FALSE(l->ended);
    l->onEnd();
    EXPECT_TRUE(l->ended);
}

}  // namespace
