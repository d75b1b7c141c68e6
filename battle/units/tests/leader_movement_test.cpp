// The leader's walks and dashes, forced movement, dash charges, regeneration, damage over
// time, the followers' catch-up and formation, and the timed teleporter, over a real
// physics world with walls.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/progress/StagePlay.h"
#include "data/util/GameUtils.h"
#include "engine/nodes/Label.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Steps units through their AI at 60 frames a second and checks where they end up, in which state
// and with which timers. A test spawns units into the fixture's world, sets timers, states or
// attributes directly to reach the moment of interest, then calls gameAiUpdate or a single timer
// check for a counted number of frames. Walls and bodies are physical, so movement is limited by
// what stands in the way. Frame counts tend to lie slightly beside a time limit, so that rounding
// in the summed frame times does not decide a result.
constexpr float kFrame = 1.f / 60.f;

class LeaderMovementTest : public UnitTestContent {
protected:
    void SetUp() override {
        UnitTestContent::SetUp();
        ball = eng::Node::create();
        base = eng::Node::create();
        way = eng::Node::create();
        line = eng::Node::create();
        marker = eng::Node::create();
        // The aim data holds plain pointers; the fixture's RefPtr members are what keeps these
        // nodes alive during a test.
        world->aim = {ball.get(), base.get(), way.get(), line.get(), marker.get(), false};
        marker->setVisible(false);
    }
    // The record is a member of the fixture because the unit is spawned with a pointer to it. A
    // second call overwrites that record, so an earlier leader should be removed first.
    B2DBodyNode* leaderAt(eng::Vec2 p) {
        hero = makeHero("chhero_3");
        B2DBodyNode* l = world->spawnHero(&hero, 0, p, true);
        l->combat.attr[27] = 10.f;  // 320 px a second
        return l;
    }
    // Runs only the AI of one unit. Nothing else in the world advances, unlike with frames().
    void update(B2DBodyNode* u, int n = 1) {
        for (int i = 0; i < n; ++i) u->ai()->gameAiUpdate(kFrame, world.get(), u);
    }
    void change(B2DBodyNode* u, int s) { u->ai()->changeAiStat(world.get(), u, s); }

    _ST_J_HERO_INFO hero, hero2;
    eng::RefPtr<eng::Node> ball, base, way, line, marker;
};

// Speed 100 is 3200 px a second, or about 53 px a frame, which would be enough to jump past a thin
// wall. The cap of 20 px keeps the steps short. From x 300, thirteen full steps reach 560, just
// short of the 565 at which body and gap touch the wall.
TEST_F(LeaderMovementTest, AStraightWalkStopsAtAWallAndNeverStepsMoreThan20Px) {
    B2DBodyNode* l = leaderAt({300, 300});
    world->addWall({600, 300}, {10, 200});
    l->combat.attr[27] = 100.f;  // 53 px a frame if nothing capped it
    ball->setPosition({900, 300});
    change(l, AI_STAT_MOVE);
    float lastX = l->getPositionX();
    for (int i = 0; i < 60; ++i) {
        update(l);
        EXPECT_LE(l->getPositionX() - lastX, 20.001f);
        lastX = l->getPositionX();
    }
    // Stopped with its half body (20 px) and 5 px in front of the wall face at x 590.
    EXPECT_LT(l->getPositionX(), 590.f);
    EXPECT_GT(l->getPositionX(), 540.f);
    EXPECT_FLOAT_EQ(l->facing, 0.f);
    // The spawn point moves along with the walking leader.
    EXPECT_EQ(l->spawnPoint, l->getPosition());
    ASSERT_NE(l->body, nullptr);
    // The physics body counts 32 px as one unit. It has to follow the node, or later collision
    // checks would start from the old place.
    EXPECT_NEAR(l->body->GetPosition().x * 32.f, l->getPositionX(), 0.01f);
}

TEST_F(LeaderMovementTest, AStalledWalkEndsAfterHalfASecondOfSlowFramesWithTheTouchControl) {
    B2DBodyNode* l = leaderAt({300, 300});
    // The wall face is at x 325 and the leader's half body reaches 320, so the 5 px gap is used up
    // and the walk is blocked from its first frame.
    world->addWall({330, 300}, {5, 200});
    ball->setPosition({900, 300});
    world->scene.options.vc_pad = 0;
    change(l, AI_STAT_MOVE);
    // Half a second is 30 frames. Checking after 29 and after 31 leaves the exact frame open to
    // rounding.
    update(l, 29);
    EXPECT_EQ(l->ai()->state, AI_STAT_MOVE);
    update(l, 2);
    EXPECT_EQ(l->ai()->state, AI_STAT_IDLE);
    EXPECT_TRUE(world->called("aim-init"));
    EXPECT_FLOAT_EQ(l->ai()->stallTimer, 0.f);
    // With the virtual pad the player steers: no stall check.
    world->scene.options.vc_pad = 1;
    change(l, AI_STAT_MOVE);
    update(l, 60);
    EXPECT_EQ(l->ai()->state, AI_STAT_MOVE);
    // Arriving within 10 px ends the walk.
    ball->setPosition(l->getPosition() + eng::Vec2{-8.f, 0.f});
    update(l);
    EXPECT_EQ(l->ai()->state, AI_STAT_IDLE);
}

TEST_F(LeaderMovementTest, DashChargesComeAfter7SecondsThenEvery2UpToTheMaximum) {
    B2DBodyNode* l = leaderAt({300, 300});
    // Copies a loaded skill to get a complete entry, then changes only what makes it a dash
    // without charges.
    _COMBAT_SKILL_INFO dash = l->combat.skills.front();
    dash.id = "sk_dash_test";
    dash.pattern = pattern_dash;
    dash.dashCharges = 0;
    dash.dashMaxCharges = 8;
    dash.column7Timer = 0.f;
    l->combat.skills.push_back(dash);
    // Taken after push_back, which may move the vector's elements. Adding another skill later
    // would leave this reference dangling.
    _COMBAT_SKILL_INFO& d = l->combat.skills.back();
    // Without the medal nothing charges.
    for (int i = 0; i < 8 * 60; ++i) GameAINode::checkDashSkillTime(kFrame, world.get(), l);
    EXPECT_EQ(d.dashCharges, 0);
    world->activeMedals = {"emblem_id_0"};
    // Frames until the charges change; the time they took.
    auto untilCharge = [&]() {
        const int before = d.dashCharges;
        int n = 0;
        // The limit of 20 seconds ends the loop if a charge never comes, and the test then fails
        // instead of hanging.
        while (d.dashCharges == before && n < 20 * 60) {
            GameAINode::checkDashSkillTime(kFrame, world.get(), l);
            ++n;
            // Frame 301 is the first clearly past 5 seconds. Only the first charge takes long
            // enough to reach it.
            if (n == 5 * 60 + 1 && before == 0) {
                EXPECT_EQ(d.dashRecharging, 1);  // the gauge shows at 5 s
                EXPECT_TRUE(world->scene.called("dash-gauge"));
            }
        }
        return float(n) * kFrame;
    };
    auto run = [&](float seconds) {
        // Rounding to whole frames avoids losing one when the product falls just below an integer.
        for (int i = 0; i < int(std::lround(seconds * 60.f)); ++i) GameAINode::checkDashSkillTime(kFrame, world.get(), l);
    };
    EXPECT_NEAR(untilCharge(), 7.f, 0.02f);
    EXPECT_NEAR(untilCharge(), 2.f, 0.02f);
    EXPECT_EQ(d.dashCharges, 2);
    // An attack resets the timer unless the second medal keeps it running in every state.
    l->ai()->state = AI_STAT_ATTACK;
    // 1.5 seconds is shorter than the 2 a further charge takes, so the count stays at 2 while the
    // timer is held at 0.
    run(1.5f);
    EXPECT_FLOAT_EQ(d.column7Timer, 0.f);
    world->activeMedals.push_back("emblem_id_8");
    // The reset timer starts over with the 7 second wait, although two charges are there. The six
    // still needed take 7 + 5 x 2 = 17 seconds; the extra second shows that the timer stays at 0
    // once the maximum is reached.
    run(7.f + 2.f * 5.f + 1.f);
    EXPECT_EQ(d.dashCharges, 8);
    EXPECT_EQ(d.dashRecharging, 0);
    EXPECT_FLOAT_EQ(d.column7Timer, 0.f);
}

// Both rounds end a dash at 0 HP and differ only in the cooldown of the last stand: at 0 it starts
// and the leader goes idle, at 10 seconds it is not available and the leader dies.
TEST_F(LeaderMovementTest, ADashThatEndsWithTheLeaderAt0HpStartsTheLastStandOrKills) {
    for (bool cooldown : {false, true}) {
        B2DBodyNode* l = leaderAt({300, 300 + (cooldown ? 400.f : 0.f)});
        _COMBAT_SKILL_INFO dash = l->combat.skills.front();
        dash.id = "sk_dash_test";
        dash.pattern = pattern_dash;
        dash.dashValue = 20.f;
        l->combat.skills.push_back(dash);
        world->vasharn = VASHARN_DATA_INFO{};
        world->vasharn.cooldown = cooldown ? 10.f : 0.f;
        // Points into the skill list, so it is set after the push_back that could have moved the
        // entries.
        l->skillNode()->currentSkill = &l->combat.skills.back();
        change(l, AI_STAT_ATTACK);
        // Only 5 px ahead, so that a single update finishes the dash. The HP drop to 0 after the
        // attack has begun, which leaves the end of the dash to decide what follows.
        l->ai()->dashTarget = l->getPosition() + eng::Vec2{5.f, 0.f};
        l->combat.hp = 0.f;
        update(l);
        EXPECT_EQ(l->skillNode()->currentSkill, nullptr);
        if (cooldown) {
            EXPECT_EQ(l->ai()->state, AI_STAT_DEAD);
        } else {
            EXPECT_EQ(l->ai()->state, AI_STAT_IDLE);
            EXPECT_TRUE(world->vasharn.running);
        }
        EXPECT_TRUE(world->called("dash-zoom"));
        // The next round spawns its own leader from the same hero member.
        world->removeUnit(l);
    }
}

// The wall face is at x 390, while the full knockback would carry the unit from 300 to 500. Being
// stopped also sets the remaining distance to 0, so the unit does not go on pushing against the
// wall.
TEST_F(LeaderMovementTest, KnockbackIsStoppedByAWallAndNeverMovesAStaticBody) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {300, 300});
    world->addWall({400, 300}, {10, 100});
    m->skMoveAngle = 0.f;
    m->knockbackDistance = 200.f;
    for (int i = 0; i < 30 && m->knockbackDistance > 0.f; ++i) update(m);
    EXPECT_FLOAT_EQ(m->knockbackDistance, 0.f);
    EXPECT_LT(m->getPositionX(), 390.f);
    EXPECT_GT(m->getPositionX(), 320.f);
    EXPECT_GT(m->ai()->attackTimer, 0.f);
    // A pull into open ground moves the whole distance, 20 px a frame.
    m->pullValues[0] = 180.f;
    m->pullValues[1] = 50.f;
    const float x = m->getPositionX();
    update(m);
    EXPECT_FLOAT_EQ(m->getPositionX(), x - 20.f);
    update(m, 2);
    EXPECT_FLOAT_EQ(m->getPositionX(), x - 50.f);
    m->body->SetType(b2_staticBody);
    m->skMoveDistance = 40.f;
    update(m);
    // A body that cannot move drops its pending distance at once. If it were kept, the unit would
    // slide off when it became movable again.
    EXPECT_FLOAT_EQ(m->skMoveDistance, 0.f);
    EXPECT_FLOAT_EQ(m->getPositionX(), x - 50.f);
}

TEST_F(LeaderMovementTest, DamageOverTimeNeverKillsShowsZeroAgainstResistAndTakesItsAuraAlong) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {300, 300});
    // With 1 HP left and a tick of 1000, an unlimited tick would be certain to kill.
    m->combat.hp = 1.f;
    auto* aura = eng::createAutoreleased<eng::SkeletonNode>();
    m->addChild(aura);
    _DOT_ATK_INFO e;
    e.attribute = 45;  // fire
    e.value = 1000.f;
    e.remainingTime = 1.3f;
    e.aura = aura;
    m->ai()->dots.push_back(e);
    update(m);  // the first tick comes at once
    EXPECT_FLOAT_EQ(m->combat.hp, 1.f);
    EXPECT_NE(m->ai()->state, AI_STAT_DEAD);
    EXPECT_TRUE(aura->isVisible());
    auto shown = [&]() {
        std::vector<std::string> out;
        // The numbers are added beside the unit under its parent, not below the unit itself. The
        // label is the first child of each holder.
        for (eng::Node* c : m->getParent()->getChildren())
            if (c->getName() == "dot_value_holder")
                out.push_back(dynamic_cast<eng::Label*>(c->getChildren().front())->getString());
        return out;
    };
    EXPECT_EQ(shown().size(), 1u);
    // The entry runs out: its aura goes with it.
    update(m, 80);
    EXPECT_TRUE(m->ai()->dots.empty());
    EXPECT_EQ(aura->getParent(), nullptr);
    // Resist 100: the tick is 0 and shows "0".
    frames(60);
    m->combat.attr[16] = 100.f;  // resist_fire
    e.aura = nullptr;
    e.remainingTime = 0.5f;
    // A tick timer of 0 makes the new entry tick in the next update. The HP are raised to 20 so
    // that any loss would be visible and not hidden by the limit at 1.
    e.tickTimer = 0.f;
    m->ai()->dots.push_back(e);
    m->combat.hp = 20.f;
    update(m);
    EXPECT_FLOAT_EQ(m->combat.hp, 20.f);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown().front(), "0");
}

// The regeneration check is called directly, so no other part of the AI interferes.
TEST_F(LeaderMovementTest, RegenerationWaits3SecondsAfterIdleForHpOnly) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {300, 300});
    m->combat.loadedAttr[2] = -5.f;  // negative regeneration still gives 1 a second
    m->combat.loadedAttr[3] = 0.f;
    m->combat.maxHp = 100.f;
    m->combat.maxMp = 100.f;
    m->combat.hp = 50.f;
    m->combat.mp = 50.f;
    m->combat.loadedAttr[27] = 0.f;  // stays put
    // Going through another state makes sure that idle is really entered, which is where the wait
    // for HP begins.
    change(m, AI_STAT_MOVE);
    change(m, AI_STAT_IDLE);
    GameAINode* ai = m->ai();
    // 125 frames are 2.08 seconds: two MP ticks have come, but HP is still waiting. Another 60
    // frames give 3.08 seconds, with the third MP tick and the first for HP.
    for (int i = 0; i < 2 * 60 + 5; ++i) ai->checkHpMpRegenTime(kFrame, world.get(), m);
    EXPECT_FLOAT_EQ(m->combat.hp, 50.f);
    EXPECT_FLOAT_EQ(m->combat.mp, 52.f);
    for (int i = 0; i < 60; ++i) ai->checkHpMpRegenTime(kFrame, world.get(), m);
    EXPECT_FLOAT_EQ(m->combat.hp, 51.f);
    EXPECT_FLOAT_EQ(m->combat.mp, 53.f);
    // Nothing in an attack or during the last stand.
    ai->state = AI_STAT_ATTACK;
    for (int i = 0; i < 120; ++i) ai->checkHpMpRegenTime(kFrame, world.get(), m);
    EXPECT_FLOAT_EQ(m->combat.mp, 53.f);
}

TEST_F(LeaderMovementTest, FollowersCatchUpAt400PxAndKeepTheirFormationPlace) {
    B2DBodyNode* l = leaderAt({1000, 1000});
    hero2 = makeHero("chhero_10");
    B2DBodyNode* f = world->spawnHero(&hero2, 1, {1399, 1000});
    // Deliberately not the leader's own position, so the check below can tell which of the two
    // points the follower was put on.
    l->secondPoint = {980, 990};
    change(f, AI_STAT_MOVE);
    update(f);
    EXPECT_EQ(f->ai()->state, AI_STAT_MOVE);  // 399 px: not yet
    f->setPosition({1400, 1000});
    update(f);
    EXPECT_EQ(f->getPosition(), (eng::Vec2{980, 990}));
    EXPECT_EQ(f->ai()->state, AI_STAT_IDLE);
    // The formation place: with an entry, beside the leader; without one, the world's default
    // place (the leader's own).
    EXPECT_EQ(GameAINode::formationPoint(world.get(), l, f), l->getPosition());
    // Index 1 is the follower's place in the party. The offset is added to the leader's position:
    // 1000 + 100 = 1100.
    world->formation[1] = {100.f, 0.f};
    EXPECT_EQ(GameAINode::formationPoint(world.get(), l, f), (eng::Vec2{1100, 1000}));
    f->ai()->checkHeroAiIdleState(kFrame, world.get(), f);
    EXPECT_EQ(f->ai()->state, AI_STAT_MOVE);
    EXPECT_TRUE(f->isMoving());
    // The walk itself needs frames(), as the AI call has only queued the route. The limit of 600
    // frames, 10 seconds, ends the loop if the follower gets stuck.
    for (int i = 0; i < 600 && f->isMoving(); ++i) frames(1);
    EXPECT_NEAR(distanceP1toP2(f->getPosition(), {1100, 1000}), 0.f, 1.f);
    // A follower on no map is never routed.
    change(f, AI_STAT_IDLE);
    f->map = nullptr;
    f->ai()->checkHeroAiIdleState(kFrame, world.get(), f);
    EXPECT_EQ(f->ai()->state, AI_STAT_IDLE);
    EXPECT_TRUE(f->moveQueue.empty());
}

TEST_F(LeaderMovementTest, TheTeleporterJumpsNextToTheLeaderWhileIdleMovingOrChasing) {
    B2DBodyNode* l = leaderAt({1000, 1000});
    B2DBodyNode* m = world->spawnMonster("chmon_deupmw", 1, {300, 1000});
    GameAINode* ai = m->ai();
    EXPECT_GE(ai->teleportTimer, 20.f);
    EXPECT_LE(ai->teleportTimer, 39.f);
    // Less than one frame (about 0.017 seconds), so the next check is the one that makes the unit
    // jump.
    ai->teleportTimer = 0.01f;
    // Set to a running value so that its reset by the jump can be seen.
    ai->attackTimer = 5.f;
    ai->checkTeleportMvTime(kFrame, world.get(), m);
    EXPECT_NEAR(distanceP1toP2(m->getPosition(), l->getPosition()), m->bodyScale * 0.5f + 10.f, 0.01f);
    EXPECT_LT(m->getPositionX(), l->getPositionX());  // on its own side of the leader
    EXPECT_FLOAT_EQ(ai->attackTimer, 0.f);
    EXPECT_GE(ai->teleportTimer, 20.f);
    // In an attack the timer holds; another unit's timer runs out for good.
    ai->state = AI_STAT_ATTACK;
    const float t = ai->teleportTimer;
    ai->checkTeleportMvTime(1.f, world.get(), m);
    EXPECT_FLOAT_EQ(ai->teleportTimer, t);
    B2DBodyNode* other = world->spawnMonster("chmon_test", 1, {300, 300});
    other->ai()->teleportTimer = 0.01f;
    other->ai()->checkTeleportMvTime(kFrame, world.get(), other);
    // The timer counts down for this kind of unit too, but it brings no jump and is not set again.
    EXPECT_LE(other->ai()->teleportTimer, 0.f);
    EXPECT_EQ(other->getPosition(), (eng::Vec2{300, 300}));
}

TEST_F(LeaderMovementTest, AJumpOntoATargetOnTheSamePointKeepsTheFacingAndTheCameraNodeIsWeak) {
    B2DBodyNode* l = leaderAt({500, 500});
    B2DBodyNode* m = world->spawnMonster("chmon_test", 1, {500, 500});
    _COMBAT_SKILL_INFO jump = m->combat.skills.front();
    jump.id = "skboss_dum_5";
    jump.casting.steps.edit().resize(2);
    jump.casting.steps.edit()[1].texts[3] = "attack";
    jump.casting.step = 0;
    m->combat.skills.push_back(jump);
    // Set after the push_back, as the pointer refers to an entry of the list.
    m->skillNode()->currentSkill = &m->combat.skills.back();
    m->ai()->state = AI_STAT_ATTACK;
    m->ai()->target = l;
    // Puts the leader on exactly the monster's point again after both were spawned.
    l->setPosition({500, 500});
    m->facing = 135.f;
    m->ai()->TEST_endAiStat(world.get(), m);
    // Between two equal points there is no direction to work out, and dividing by a distance of 0
    // would give values that are not finite. The jump therefore keeps the old facing and still
    // lands half a body plus 10 px away.
    EXPECT_FLOAT_EQ(m->facing, 135.f);
    EXPECT_TRUE(std::isfinite(m->getPositionX()) && std::isfinite(m->getPositionY()));
    EXPECT_NEAR(distanceP1toP2(m->getPosition(), l->getPosition()), m->bodyScale * 0.5f + 10.f, 0.01f);
    // The camera node of a delayed appearance: the scene keeps it weakly, so removing its
    // unit leaves the scene without a node instead of a dangling one.
    B2DBodyNode* late = world->spawnMonster("chmon_test", 1, {800, 800});
    late->ai()->appearancePending = true;
    // With the wait at 0, the pending appearance takes place in the next update, which hands the
    // scene its camera node.
    late->ai()->wanderTimer = 0.f;
    update(late);
    ASSERT_NE(world->scene.cameraMoveNode(), nullptr);
    world->removeUnit(late);
    frames(1);
    EXPECT_EQ(world->scene.cameraMoveNode(), nullptr);
}

}  // namespace
