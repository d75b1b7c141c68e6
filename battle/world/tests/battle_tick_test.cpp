// The battle world's frame on the sample stage: bodies and nodes kept in step only when one
// of them moved, the depth rule, the leader's sampled position, giant mode, the bullet pass and
// its barrier detach, the upkeep's click menu, the timers, and the faults: units that leave
// without dying, no leader, non-finite places.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/units/AttackBullet.h"
#include "battle/world/event/GameMsgEvent.h"
#include "battle/world/tests/BattleTickTestSupport.h"

using eng::Vec2;
using world_test::BattleTickTest;

namespace {

constexpr float kFrame = 1.f / 60.f;

// Converts the body's place from physics metres to stage pixels at 32 pixels a metre: a body at
// (2, 3) gives (64, 96). The unit must have a body, since the pointer is followed unchecked.
Vec2 bodyPixels(const B2DBodyNode* u) {
    return Vec2(u->body->GetPosition().x * 32.f, u->body->GetPosition().y * 32.f);
}

// Remaining and full life start equal, so the bullet is unspent. The tests hold the result in a
// RefPtr, which lets them look at a bullet after the world has let go of it.
AttackBullet* bullet(float remaining, int pattern = -1) {
    AttackBullet* b = AttackBullet::create();
    b->remainingTime = b->lifeTime = remaining;
    b->travel = 0.f;
    b->skill.pattern = pattern;
    return b;
}

}  // namespace

TEST_F(BattleTickTest, FramesRunOnTheSampleStageAndKeepBodiesAndNodesInStep) {
    ASSERT_NE(build(), nullptr);
    for (int i = 0; i < 120; ++i) world_->IsometricTileMapTick(input_, kFrame, {});
    for (auto* list : {&world_->heroList(), &world_->monsterList()})
        for (B2DBodyNode* u : *list) {
            ASSERT_NE(u->body, nullptr) << u->unitId;
            const Vec2 b = bodyPixels(u);
            // The tolerance of a thousandth of a pixel leaves room for float rounding between
            // metres and pixels.
            EXPECT_NEAR(b.x, u->getPosition().x, 1e-3f) << u->unitId;
            EXPECT_NEAR(b.y, u->getPosition().y, 1e-3f) << u->unitId;
            EXPECT_EQ(u->spawnPoint, u->getPosition()) << u->unitId;  // the synchronised place
            // Depth is worked out again from where the unit stands now, so the check holds
            // wherever two seconds of frames have taken it.
            EXPECT_EQ(u->getLocalZOrder(), world_->zOrderForY(u->getPosition().y)) << u->unitId;
        }
    // The leader's upkeep asked the HUD about the click menu (nothing in reach here).
    ASSERT_FALSE(input_->clickMenu.empty());
    EXPECT_EQ(input_->clickMenu.back(), "0,,0,1");
}

TEST_F(BattleTickTest, DepthFollowsYInTenPixelBands) {
    ASSERT_NE(build(), nullptr);
    const float top = world_->getTopEdge();
    // Depth is twice the number of whole ten-pixel bands below the top edge: 9.9 down is band 0,
    // 15 down is band 1 with depth 2, 25 down is band 2 with depth 4, and 100 down is band 10 with
    // depth 20.
    struct Case { float y; int z; } cases[] = {
        {top, 0}, {top - 9.9f, 0}, {top - 10.f, 2}, {top - 15.f, 2}, {top - 25.f, 4}, {top - 100.f, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(world_->zOrderForY(c.y), c.z) << c.y;
    // Two units at one y share a depth; ten pixels lower is two deeper.
    EXPECT_EQ(world_->zOrderForY(top - 37.f) + 2, world_->zOrderForY(top - 47.f));
}

TEST_F(BattleTickTest, AStillMonsterKeepsItsBodyAsleepAndAMovedOneCarriesItsBody) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* still = monster("grp_a");
    ASSERT_NE(still, nullptr);
    ASSERT_EQ(still->body->GetType(), b2_dynamicBody);
    // Put to sleep by hand, so that a needless write of a velocity by the pass would show as a
    // body that woke up.
    still->body->SetAwake(false);
    const int z = still->getLocalZOrder();
    const b2Vec2 at = still->body->GetPosition();
    world_->monsterMoveing(kFrame);
    EXPECT_FALSE(still->body->IsAwake());
    EXPECT_EQ(still->body->GetPosition(), at);
    EXPECT_EQ(still->getLocalZOrder(), z);

    // Moved by its AI (here by hand): body, depth and the synchronised place follow this frame.
    const Vec2 to = still->getPosition() + Vec2(0.f, -40.f);
    // Forty pixels down are four depth bands, so the new depth is eight more than the old one and
    // a stale value cannot pass.
    still->setPosition(to);
    world_->monsterMoveing(kFrame);
    EXPECT_EQ(bodyPixels(still), to);
    EXPECT_EQ(still->getLocalZOrder(), world_->zOrderForY(to.y));
    EXPECT_EQ(still->spawnPoint, to);
    EXPECT_TRUE(still->body->IsAwake());
    // Box2D wakes a sleeping dynamic body when it gets a non-zero velocity. This one is about
    // 0.003 pixels a second, enough to wake the body without visibly moving it.
    EXPECT_FLOAT_EQ(still->body->GetLinearVelocity().y, 0.0001f);
}

TEST_F(BattleTickTest, LeaderSamplesItsPreviousPositionEveryPointEightSeconds) {
    // The frame counts make 0.67, 1 and 1.67 seconds. They stay several frames clear of 0.8 and
    // 1.6, so rounding in the summed frame times cannot change the expected number of samples.
    struct Case { float dt; int frames; int changes; } cases[] = {
        {1.f / 60.f, 40, 0},   // not yet 0.8 s
        {1.f / 60.f, 60, 1},   // once, about the 48th frame
        {1.f / 60.f, 100, 2},  // and again about the 96th
        {1.f, 3, 3},          // frames longer than the period change it every frame
    };
    for (const Case& c : cases) {
        // A new stage for every case, so that time already gathered towards the next sample does
        // not carry over.
        ASSERT_NE(build(), nullptr);
        B2DBodyNode* l = leader();
        ASSERT_NE(l, nullptr);
        int changes = 0;
        for (int i = 0; i < c.frames; ++i) {
            // The leader has to move every frame: a sample is noticed by secondPoint changing, and
            // a leader standing still would be sampled to the same value unseen.
            l->setPosition(l->getPosition() + Vec2(1.f, 0.f));
            const Vec2 before = l->secondPoint;
            world_->heroLeaderMoveing(c.dt);
            if (!(l->secondPoint == before)) {
                ++changes;
                EXPECT_EQ(l->secondPoint, l->getPosition());
            }
        }
        EXPECT_EQ(changes, c.changes) << c.dt << " x " << c.frames;
    }
}

TEST_F(BattleTickTest, GiantModeLeavesFollowersAloneAndWithoutAGiantThereIsNoLeader) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* follower = nullptr;
    for (B2DBodyNode* h : world_->heroList())
        if (!h->leader) follower = h;
    ASSERT_NE(follower, nullptr);
    // The mode is switched on without adding a giant, so the leader lookup comes back empty
    // although the party's own leader is still in the hero list.
    world_->setGiantMode(true);
    EXPECT_EQ(world_->getHeroLeaderB2DBodyNode(), nullptr);
    const b2Vec2 at = follower->body->GetPosition();
    follower->setPosition(follower->getPosition() + Vec2(30.f, 0.f));
    world_->heroLeaderFollowMoveing(kFrame);
    EXPECT_EQ(follower->body->GetPosition(), at);  // neither moved nor thought
    // Whole frames run without a leader; the disk has nobody to stand in front of.
    for (int i = 0; i < 5; ++i) world_->IsometricTileMapTick(input_, kFrame, {26});
    world_->showSkillDiskAnimation(pattern_area_splash, 1.f, nullptr);
    EXPECT_FALSE(world_->skillDiskShown());
}

TEST_F(BattleTickTest, BulletPassRemovesFinishedBulletsAndRunsTheRestInTheSameFrame) {
    ASSERT_NE(build(), nullptr);
    // The live bullet sits between two finished ones, so a removal that skips the next entry or
    // stops early would show in the list or in the live bullet's time.
    eng::RefPtr<AttackBullet> first(bullet(0.f)), second(bullet(1.f)), third(bullet(0.f));
    for (AttackBullet* b : {first.get(), second.get(), third.get()}) world_->addAttackBullet(b);
    world_->addAttackBullet(second.get());  // once only
    ASSERT_EQ(world_->attackBullets().size(), 3u);
    EXPECT_EQ(second->getParent(), world_);
    world_->checkAttackBullets(0.25f);
    ASSERT_EQ(world_->attackBullets().size(), 1u);
    EXPECT_EQ(world_->attackBullets().front().get(), second.get());
    // 1 - 0.25 = 0.75: a bullet passed over would still have 1, and one run twice would have 0.5.
    EXPECT_FLOAT_EQ(second->remainingTime, 0.75f);  // run although the finished first one went
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(third->getParent(), nullptr);
}

TEST_F(BattleTickTest, FinishedBarrierLeavesItsSideAndOwnerQueriesSeeLiveBulletsOnly) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    ASSERT_NE(l, nullptr);
    eng::RefPtr<AttackBullet> barrier(bullet(0.1f, pattern_barrier)), sword(bullet(5.f, pattern_sword_c_effect));
    for (AttackBullet* b : {barrier.get(), sword.get()}) {
        b->owner = l;
        b->ownerKind = UNIT_KIND_HERO;
    }
    sword->skill.id = "sk_sword_c";
    // The barrier belongs to the leader but is noted on every hero, so its end has to clear the
    // note from the whole side and not just from its owner.
    for (B2DBodyNode* h : world_->heroList()) h->barrierBullets.emplace_back(barrier.get());
    world_->addAttackBullet(barrier.get());
    world_->addAttackBullet(sword.get());
    EXPECT_TRUE(world_->isAttackBulletListUnit(l));
    EXPECT_TRUE(world_->checkHeroLeaderRunSkill("sk_sword_c"));
    EXPECT_FALSE(world_->checkHeroLeaderRunSkill("sk_other"));
    // While it lives the barrier follows its unit, one above it.
    world_->check_Etc_posion_info(kFrame);
    EXPECT_EQ(barrier->getPosition(), l->getPosition());
    EXPECT_EQ(barrier->getLocalZOrder(), l->getLocalZOrder() + 1);
    // 0.2 seconds outlast the barrier's 0.1 but not the sword's 5, so one of the two bullets is
    // left for the queries below.
    world_->checkAttackBullets(0.2f);
    for (B2DBodyNode* h : world_->heroList()) EXPECT_TRUE(h->barrierBullets.empty()) << h->unitId;
    sword->remainingTime = 0.f;
    world_->checkAttackBullets(kFrame);
    EXPECT_TRUE(world_->attackBullets().empty());
    EXPECT_FALSE(world_->isAttackBulletListUnit(l));
    EXPECT_FALSE(world_->checkHeroLeaderRunSkill("sk_sword_c"));
}

TEST_F(BattleTickTest, BulletsLeaveWithTheWorld) {
    ASSERT_NE(build(), nullptr);
    eng::RefPtr<AttackBullet> b(bullet(10.f));
    world_->addAttackBullet(b.get());
    input_->holder->removeAllChildren();  // the world goes
    // The fixture's pointers are cleared by hand because the world is about to be freed, and the
    // drain then lets go of references still waiting in the pool.
    world_ = nullptr;
    input_->world = nullptr;
    eng::AutoreleasePool::instance().drain();
    // The bullet outlives its parent here, so its parent pointer must have been cleared and not
    // left aimed at freed memory.
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST_F(BattleTickTest, TimersCountDownAndEndTheirEffects) {
    ASSERT_NE(build(), nullptr);
    VASHARN_DATA_INFO& v = world_->vasharnData();
    v.cooldown = 0.5f;
    v.shieldTime = 0.3f;
    v.shieldOn = true;
    world_->checkUnbeatTime(0.2f);
    EXPECT_FLOAT_EQ(v.cooldown, 0.3f);
    ASSERT_EQ(input_->cooldownGauge.size(), 1u);
    // The gauge gets the cooldown as a share of 20 seconds: 0.5 - 0.2 leaves 0.3, which is 0.015
    // of the full bar.
    EXPECT_FLOAT_EQ(input_->cooldownGauge.back(), 0.3f / 20.f);
    EXPECT_FLOAT_EQ(v.shieldTime, 0.1f);
    EXPECT_TRUE(v.shieldOn);
    // 0.4 is more than either timer has left (0.3 and 0.1), so both would fall below zero without
    // a clamp.
    world_->checkUnbeatTime(0.4f);
    EXPECT_EQ(v.cooldown, 0.f);  // never negative
    EXPECT_EQ(v.shieldTime, 0.f);
    EXPECT_FALSE(v.shieldOn);

    UnitKillCombo* combo = world_->killComboRecord();
    combo->count = 4;
    combo->timer = 0.1f;
    world_->checkHeroComboAtkTime(0.05f);
    EXPECT_EQ(combo->count, 4);
    // The second half uses up the 0.1 exactly, and a timer at zero already ends the combo.
    world_->checkHeroComboAtkTime(0.05f);
    EXPECT_EQ(combo->count, 0);
    EXPECT_EQ(combo->timer, 0.f);

    eng::RefPtr<eng::Node> banner(eng::Node::create());
    world_->addChild(banner.get());
    world_->setVasharnSkillRunText(banner.get(), 1.f);
    world_->checkVasharnSkillRunTextShowTime(0.6f);
    EXPECT_EQ(banner->getParent(), world_);
    // The first 0.6 leaves 0.4 of the banner's second; this one runs past the end and takes the
    // banner off the world. The RefPtr keeps the node alive for the check.
    world_->checkVasharnSkillRunTextShowTime(0.6f);
    EXPECT_EQ(banner->getParent(), nullptr);
}

TEST_F(BattleTickTest, AUnitRemovedWithoutDyingLeavesNoMarkerOrTargetBehind) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    B2DBodyNode* m = monster("grp_a");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(m, nullptr);
    l->ai()->target = m;
    world_->showAniDistMonWay(m->getPosition(), m);
    ASSERT_TRUE(world_->isTargetMarkerVisible());
    ASSERT_EQ(world_->markedMonster(), m);
    world_->removeUnit(m);  // an event action deletes it
    // The drain lets a removed unit really be freed, so the lookups and the three frames below
    // would meet any pointer that was left behind.
    eng::AutoreleasePool::instance().drain();
    EXPECT_EQ(world_->markedMonster(), nullptr);
    EXPECT_EQ(l->ai()->target.get(), nullptr);
    for (int i = 0; i < 3; ++i) world_->IsometricTileMapTick(input_, kFrame, {});
    EXPECT_FALSE(world_->isTargetMarkerVisible());
    EXPECT_FALSE(world_->targetWayMarker()->isVisible());
}

TEST_F(BattleTickTest, NonFinitePlacesAreNeitherCopiedNorOrdered) {
    ASSERT_NE(build(), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A node gone non-finite leaves its body and depth alone.
    B2DBodyNode* m = monster("grp_a");
    ASSERT_NE(m, nullptr);
    const b2Vec2 at = m->body->GetPosition();
    const int z = m->getLocalZOrder();
    // One bad coordinate is enough to reject the place, although y is a usable 10. NaN differs
    // even from itself, so a plain comparison with the last place would report a move every frame.
    m->setPosition(Vec2(nan, 10.f));
    world_->monsterMoveing(kFrame);
    EXPECT_EQ(m->body->GetPosition(), at);
    EXPECT_EQ(m->getLocalZOrder(), z);
    // A body gone non-finite (kept out of the broad phase) leaves its node alone.
    B2DBodyNode* other = nullptr;
    for (B2DBodyNode* u : world_->monsterList())
        if (u != m && u->body && u->body->GetType() == b2_dynamicBody) other = u;
    ASSERT_NE(other, nullptr);
    const Vec2 node = other->getPosition();
    const int otherZ = other->getLocalZOrder();
    // Disabling has to come before the transform: on an enabled body, SetTransform would also move
    // its fixtures' entries in the broad phase to infinity.
    other->body->SetEnabled(false);
    other->body->SetTransform(b2Vec2(std::numeric_limits<float>::infinity(), 0.f), 0.f);
    world_->check_b2dbody_posion_info(kFrame);
    EXPECT_EQ(other->getPosition(), node);
    EXPECT_EQ(other->getLocalZOrder(), otherZ);
}

TEST_F(BattleTickTest, LeaderUpkeepOffersTheClickMenuOfTheFirstSearchThatFinds) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    std::vector<B2DBodyNode*> slimes;
    for (B2DBodyNode* u : world_->monsterList())
        if (u->checkId == "grp_a") slimes.push_back(u);
    ASSERT_GE(slimes.size(), 2u);
    const int added = GameMsgEvent::getInstance()->loadEventScriptText(
        R"({"events": [
            {"id": "evt_talk", "trigger": "CHAR_CLICK", "condition": "N", "Mcondition": "N", "result": "EVENT_RESET_EVENT_FLAG", "Mresult": "N"},
            {"id": "evt_direct", "trigger": "DIRECT_CHAR_CLICK", "condition": "N", "Mcondition": "N", "result": "EVENT_RESET_EVENT_FLAG", "Mresult": "N"}]})",
        nullptr);
    ASSERT_EQ(added, 2);
    // The click event id on the character is what ties it to the script event of the same name.
    slimes[0]->clickEventId = "evt_talk";
    slimes[1]->clickEventId = "evt_direct";
    for (B2DBodyNode* npc : {slimes[0], slimes[1]}) {  // talking characters: "npc" AI, coloured on
        npc->combat.aiType = 12;
        npc->colourType = 1;
    }
    // The first field of the menu text tells whether something was found and the second names its
    // event. 50 pixels are within reach and 500 are not.
    struct Case { float talk, direct; const char* menu; } cases[] = {
        {50.f, 50.f, "1,evt_direct,4,1"},  // the direct search comes first
        {50.f, 500.f, "1,evt_talk,2,1"},   // enabled as the HUD's key check says
        {500.f, 500.f, "0,,0,1"},          // nothing within reach
    };
    for (const Case& c : cases) {
        // Both are placed from the leader's synchronised place, on different axes so that they do
        // not stand on one spot.
        slimes[0]->setPosition(l->spawnPoint + Vec2(c.talk, 0.f));
        slimes[1]->setPosition(l->spawnPoint + Vec2(0.f, c.direct));
        // Emptied for every case, so that exactly one call is expected from one upkeep pass.
        input_->clickMenu.clear();
        world_->check_Etc_posion_info(kFrame);
        ASSERT_EQ(input_->clickMenu.size(), 1u) << c.menu;
        EXPECT_EQ(input_->clickMenu.front(), c.menu);
    }
}
