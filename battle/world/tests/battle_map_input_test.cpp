// The player's input on the battle map of the sample stage: the markers the build makes, key,
// pad and drag steering inside the 70-pixel ring, the drag colour and the end of a touch
// (move, dash, attack, repeated taps on one target), the touch-began tests with and without
// the on-screen pad, the skill disk, and a world without a leader or with a scale of 0.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/units/GameSkillDiskNode.h"
#include "battle/world/tests/BattleTickTestSupport.h"
#include "engine/ui/Armature.h"

using eng::Vec2;
using world_test::BattleTickTest;

namespace {

constexpr float kFrame = 1.f / 60.f;

// Looks at direct children only, not deeper, and returns the first match or null, so a caller can
// use the result as a plain presence test.
eng::Node* childNamed(eng::Node* n, const std::string& name) {
    for (eng::Node* c : n->getChildren())
        if (c->getName() == name) return c;
    return nullptr;
}

const eng::Color3B kWhite(255, 255, 255), kMagenta(255, 0, 255);

}  // namespace

TEST_F(BattleTickTest, TheBuildPutsTheMarkersOnTheLeader) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    ASSERT_NE(l, nullptr);
    UnitAimMarkers* aim = world_->aimMarkers();
    ASSERT_NE(aim, nullptr);
    // Draw order for the two upright way markers. The division is truncated before it is doubled:
    // a top edge of 1234 gives 123, then 247.
    const int overMap = 2 * int(world_->getTopEdge() / 10.f) + 1;
    // The skewed markers share one tilt (skew 25, rotation 40) and sit at order 0, while the two
    // way markers stay untilted and take the high order. After a build only the base and the ball
    // show; the other three wait for a target or a destination.
    struct Case { eng::Node* node; const char* armature; bool skewed; int z; bool visible; } cases[] = {
        {aim->base, "ani_disk_move_base", true, 0, true},
        {aim->ball, "ani_disk_move_ball", true, 0, true},
        {aim->wayMarker, "ani_dst_way", false, overMap, false},
        {aim->targetMarker, "ani_disk_mob_target", true, 0, false},
        {world_->targetWayMarker(), "ani_dst_mob", false, overMap, false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr) << c.armature;
        // The cast has to succeed before the animation is read below, so a marker that is some
        // other kind of node ends the test here instead of crashing it.
        auto* a = dynamic_cast<eng::ui::Armature*>(c.node);
        ASSERT_NE(a, nullptr) << c.armature << " is made from its armature file";
        EXPECT_EQ(a->getAnimation()->getCurrentMovementID(), "Animation1") << c.armature;
        EXPECT_EQ(c.node->getSkewX(), c.skewed ? 25.f : 0.f) << c.armature;
        EXPECT_EQ(c.node->getRotation(), c.skewed ? 40.f : 0.f) << c.armature;
        EXPECT_EQ(c.node->getLocalZOrder(), c.z) << c.armature;
        EXPECT_EQ(c.node->isVisible(), c.visible) << c.armature;
        EXPECT_EQ(c.node->getPosition(), l->getPosition()) << c.armature;
    }
    ASSERT_NE(world_->directionArrowHolder(), nullptr);
    EXPECT_EQ(world_->directionArrowHolder()->getSkewX(), 25.f);
    ASSERT_NE(world_->directionArrow(), nullptr);
    EXPECT_EQ(world_->directionArrow()->getParent(), world_->directionArrowHolder());
    ASSERT_NE(world_->skillDisk(), nullptr);
    EXPECT_FALSE(world_->skillDiskShown());
    // The upkeep puts the arrow 70 pixels ahead of the leader.
    l->facing = 0.f;
    // With facing 0 the offset is purely along x. The position goes on the holder and the rotation
    // on the arrow inside it, which is why the two are checked on different nodes.
    world_->check_Etc_posion_info(kFrame);
    EXPECT_NEAR(world_->directionArrowHolder()->getPosition().x, l->spawnPoint.x + 70.f, 1e-3f);
    EXPECT_FLOAT_EQ(world_->directionArrow()->getRotation(), 360.f - 52.f);
}

TEST_F(BattleTickTest, KeySteeringStaysInsideTheRing) {
    ASSERT_NE(build(), nullptr);
    UnitAimMarkers* aim = world_->aimMarkers();
    ASSERT_NE(aim, nullptr);
    // Each known key code gives a 5-pixel vector, 26 to the left and 29 downwards. An unlisted
    // code gives the zero vector, so it adds nothing when the vectors of several held keys are
    // summed.
    EXPECT_EQ(TileMapCombineNode::getMoveFace(26), Vec2(-5.f, 0.f));
    EXPECT_EQ(TileMapCombineNode::getMoveFace(29), Vec2(0.f, -5.f));
    EXPECT_EQ(TileMapCombineNode::getMoveFace(99), Vec2());
    // Up and right together: (5, 5) / 1.4142135 times (1 + hold time), truncated.
    const Vec2 base = aim->base->getPosition();
    aim->ball->setPosition(base);
    // The step grows with the hold time, so the clock starts from zero here. The 0.5 second call
    // below then scales the step by exactly 1.5.
    world_->setKeyMoveTime(0.f);
    world_->pressedKeyHeroForceMoveing(0.5f, {28, 27});
    // About 5.303 pixels on each axis. The sum is truncated, not the step: from 100.4 the ball
    // would go to 105.703 and be stored as 105.
    const float step = 5.f / 1.4142135f * 1.5f;
    EXPECT_EQ(aim->ball->getPosition(), Vec2(std::trunc(base.x + step), std::trunc(base.y + step)));
    // 200 frames are about 3.3 seconds of holding, enough to reach the ring and go on pushing
    // against it. The limit is checked after every frame, so a single overshoot is caught too.
    // Cutting the fraction off both axes moves the ball by less than 1.42 pixels, which the 1.5 of
    // slack covers.
    for (int i = 0; i < 200; ++i) {
        world_->pressedKeyHeroForceMoveing(kFrame, {28, 27});
        ASSERT_LE(aim->ball->getPosition().distance(base), 70.f + 1.5f) << i;  // truncation
    }
    // The lower bound matters as much as the upper one: a ball that never left the centre would
    // pass the loop above.
    EXPECT_GT(aim->ball->getPosition().distance(base), 68.f);
    // Nothing steers a hidden ball.
    aim->ball->setVisible(false);
    const Vec2 held = aim->ball->getPosition();
    world_->pressedKeyHeroForceMoveing(kFrame, {26});
    EXPECT_EQ(aim->ball->getPosition(), held);
}

TEST_F(BattleTickTest, PadSteeringReachesTheRingInOneFrame) {
    ASSERT_NE(build(), nullptr);
    UnitAimMarkers* aim = world_->aimMarkers();
    const Vec2 base = aim->base->getPosition();
    input_->virtualPad = input_->padDrag = true;
    input_->padBase = Vec2(100.f, 100.f);
    // The pad's ball is 40 pixels from its base, yet the map's ball is expected 70 from its own.
    // The pad offset gives the direction, not the distance.
    input_->padBall = Vec2(100.f, 140.f);  // straight up
    input_->padHold = 30.f;
    // The tick's first step alone: the leader's own step after it may bring the ball home
    // (an attacking leader does).
    world_->virtualPadMoveing(input_, kFrame);
    EXPECT_FLOAT_EQ(input_->padHold, 30.f + kFrame);
    const Vec2 ball = aim->ball->getPosition();
    EXPECT_NEAR(ball.x, std::trunc(base.x), 1.f);
    EXPECT_NEAR(ball.y - base.y, 70.f, 1.f);
}

TEST_F(BattleTickTest, DragColourShowsWhetherAReleaseDashes) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    UnitAimMarkers* aim = world_->aimMarkers();
    // At scale 1 and position zero a screen point equals its map point, so the touch can be
    // written relative to the leader and compared with the ball directly.
    world_->setScale(1.f);
    world_->setPosition(Vec2());
    world_->setDragging(true);
    input_->touching = true;
    // Puts the finger to the right of the leader, runs one drag step and returns the ball's
    // colour. The ball must sit exactly under the finger even at 150 pixels, so the 70-pixel ring
    // that limits keys and pad does not limit a finger drag.
    auto colourAt = [&](float distance) {
        input_->touch = l->getPosition() + Vec2(distance, 0.f);
        world_->distBallMoveing();
        EXPECT_EQ(aim->ball->getPosition(), input_->touch);
        return aim->ball->getColor();
    };
    EXPECT_EQ(colourAt(150.f), kWhite);  // no dash record: never a dash
    _COMBAT_SKILL_INFO* dash = giveDash(l, 0);
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(colourAt(150.f), kWhite);  // no charge
    // The charge is written into the record the leader already holds, so the colour changes with
    // no new setup. The limit is inclusive: 99 stays white and 100 turns magenta.
    dash->dashCharges = 2;
    EXPECT_EQ(colourAt(99.f), kWhite);
    EXPECT_EQ(colourAt(100.f), kMagenta);
}

TEST_F(BattleTickTest, AReleaseNinetyNinePixelsOutMovesAndAHundredDashes) {
    // The first two cases sit on either side of the inclusive 100-pixel limit. The third goes far
    // beyond it without a dash record, so distance alone must not start a dash.
    struct Case { float distance; bool withDash; bool dashes; } cases[] = {
        {99.f, true, false}, {100.f, true, true}, {300.f, false, false},
    };
    for (const Case& c : cases) {
        // Each case builds the stage anew, so the leader and the markers are fetched again and no
        // state or dash target carries over from the case before.
        ASSERT_NE(build(), nullptr);
        B2DBodyNode* l = leader();
        input_->options.vc_pad = 0;
        if (c.withDash) giveDash(l, 3);
        world_->setDragging(true);
        input_->moved = true;
        const Vec2 end = l->getPosition() + Vec2(0.f, -c.distance);
        input_->touchEnd = end;
        world_->checkMapTouchRun();
        EXPECT_EQ(world_->aimMarkers()->ball->getPosition(), end) << c.distance;
        if (c.dashes) {
            EXPECT_EQ(l->ai()->dashTarget, end);
            // The release point is straight below the leader. Angles run counter-clockwise from
            // the right, so an offset of (0, -100) is 270 degrees.
            EXPECT_NEAR(l->facing, 270.f, 1e-3f);
            EXPECT_NE(l->ai()->state, AI_STAT_MOVE);
        } else {
            EXPECT_EQ(l->ai()->state, AI_STAT_MOVE) << c.distance;
            EXPECT_FALSE(l->ai()->dashTarget == end);
        }
    }
}

TEST_F(BattleTickTest, TapsOnOneMonsterCountAndTheSecondCallsTheParty) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    B2DBodyNode* first = monster("grp_a");
    ASSERT_NE(first, nullptr);
    const Vec2 on = insideTouchBox(first);
    ASSERT_TRUE(TileMapCombineNode::check_One_Target_Point(first, on)) << "the sample skeleton has a touch_box";
    B2DBodyNode* m = nullptr;  // the slimes stand close: the tap picks the last one under it
    // The hit may be a neighbour of the first slime, so the checks below compare with this result.
    // The last argument may be null when the list of all hits is not wanted.
    ASSERT_TRUE(world_->check_Move_Target_Monster_Point(Vec2(), on, &m, nullptr));
    EXPECT_FALSE(TileMapCombineNode::check_One_Target_Point(first, first->getPosition() + Vec2(500.f, 500.f)));
    input_->touchEnd = on;
    // Counts the heroes that carry a mark, at most one per hero, so a full party gives the size of
    // the hero list.
    auto marks = [&] {
        int n = 0;
        for (B2DBodyNode* h : world_->heroList()) n += childNamed(h, "exclamation_mark") ? 1 : 0;
        return n;
    };
    world_->checkMapTouchRun();
    EXPECT_EQ(l->ai()->target.get(), m);
    EXPECT_EQ(world_->sameTargetTapCount(), 1);
    EXPECT_TRUE(world_->isTargetMarkerVisible());
    EXPECT_EQ(input_->touchedMonster, m->index);
    EXPECT_EQ(input_->targetPanel, m->index);
    EXPECT_EQ(marks(), 0);
    // The touch input is left as it was, so this is a second tap on the same point and target. The
    // count rises to 2, and only now do the heroes get their marks.
    world_->checkMapTouchRun();
    EXPECT_EQ(world_->sameTargetTapCount(), 2);
    const int party = marks();
    EXPECT_EQ(party, int(world_->heroList().size()));
    world_->checkMapTouchRun();
    EXPECT_EQ(world_->sameTargetTapCount(), 3);
    EXPECT_EQ(marks(), party);  // the third tap adds none
}

TEST_F(BattleTickTest, OverlappingMonstersGiveTheLaterOneInListOrder) {
    ASSERT_NE(build(), nullptr);
    std::vector<B2DBodyNode*> slimes;
    for (B2DBodyNode* u : world_->monsterList())
        if (u->checkId == "grp_a") slimes.push_back(u);
    ASSERT_GE(slimes.size(), 2u);
    // Stacking the two slimes puts one point inside both touch boxes, so the order of the list has
    // to decide between them.
    slimes[1]->setPosition(slimes[0]->getPosition());
    B2DBodyNode* hit = nullptr;
    std::vector<B2DBodyNode*> all;
    ASSERT_TRUE(world_->check_Move_Target_Monster_Point(Vec2(), insideTouchBox(slimes[0]), &hit, &all));
    EXPECT_EQ(hit, slimes[1]);
    EXPECT_EQ(all.size(), 2u);
    // In giant mode the party cannot pick monsters.
    world_->setGiantMode(true);
    // The earlier call left the second slime in the result, so the null below shows that a refused
    // pick clears it and leaves no stale monster.
    EXPECT_FALSE(world_->check_Move_Target_Monster_Point(Vec2(), insideTouchBox(slimes[0]), &hit, &all));
    EXPECT_EQ(hit, nullptr);
}

TEST_F(BattleTickTest, WithThePadVisibleTouchesNeitherDragNorGrabTheDisk) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    world_->setScale(1.f);
    world_->setPosition(Vec2());
    world_->showSkillDiskAnimation(pattern_area_splash, 1.f, l);
    ASSERT_TRUE(world_->skillDiskShown());
    const Vec2 onBall = world_->aimMarkers()->ball->getPosition();
    input_->pad = true;
    // With the pad shown, a touch on the ball is still reported as a hit, but it does not start a
    // drag. The return value and the dragging flag must therefore be read separately.
    EXPECT_TRUE(world_->checkBaseBallTouch(onBall));
    EXPECT_FALSE(world_->isDragging());
    EXPECT_FALSE(world_->checkSkillDiskTouch(world_->skillDiskPoint()));
    EXPECT_FALSE(world_->skillDisk()->grabbed);
    input_->pad = false;
    // The disk is grabbed within about 100 pixels of its point: 99 is accepted and 101 below is
    // refused.
    EXPECT_TRUE(world_->checkSkillDiskTouch(world_->skillDiskPoint() + Vec2(99.f, 0.f)));
    EXPECT_TRUE(world_->skillDisk()->grabbed);
    EXPECT_FALSE(world_->checkSkillDiskTouch(world_->skillDiskPoint() + Vec2(101.f, 0.f)));
    EXPECT_TRUE(world_->checkBaseBallTouch(onBall + Vec2(39.f, 0.f)));
    EXPECT_TRUE(world_->isDragging());
    // A miss does more than return false: it also ends the drag that the previous touch started.
    EXPECT_FALSE(world_->checkBaseBallTouch(onBall + Vec2(300.f, 0.f)));
    EXPECT_FALSE(world_->isDragging());
}

TEST_F(BattleTickTest, TheGrabbedDiskFollowsTheFingerAndTurnsTheLeaderButNotAtScaleZero) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    world_->setScale(2.f);
    world_->setPosition(Vec2(10.f, 20.f));
    world_->showSkillDiskAnimation(pattern_bullet, 1.f, nullptr);
    ASSERT_TRUE(world_->skillDiskShown());
    EXPECT_NEAR(world_->skillDiskPoint().distance(l->getPosition()), 100.f, 1e-3f);  // ahead of the leader
    world_->skillDisk()->grabbed = true;
    input_->touching = true;
    const Vec2 worldPoint = l->getPosition() + Vec2(-150.f, 0.f);
    // Screen point = map position + world point * scale. With these values the world point (100,
    // 50) lies at (210, 120) on the screen, and the disk step has to undo both the offset and the
    // scale.
    input_->touch = Vec2(10.f, 20.f) + worldPoint * 2.f;
    world_->skillDiskMoveing(kFrame);
    EXPECT_NEAR(world_->skillDiskPoint().x, worldPoint.x, 1e-3f);
    EXPECT_NEAR(l->facing, 180.f, 1e-3f);
    // Going from screen to map divides by the scale, which has no answer at 0, so the disk must
    // keep its place whatever the finger does.
    world_->setScale(0.f);
    const Vec2 held = world_->skillDiskPoint();
    input_->touch = Vec2(500.f, 500.f);
    world_->skillDiskMoveing(kFrame);
    EXPECT_EQ(world_->skillDiskPoint(), held);
    // With the pad shown the disk moves 400 pixels a second the pad's way.
    world_->setScale(1.f);
    input_->pad = true;
    input_->padBase = Vec2();
    input_->padBall = Vec2(30.f, 0.f);
    // Half a second at that speed is 200 pixels. The finger's old touch is still set, but the pad
    // decides now, and its 30-pixel offset supplies only the direction.
    world_->skillDiskMoveing(0.5f);
    EXPECT_NEAR(world_->skillDiskPoint().x, held.x + 200.f, 1e-3f);
}

TEST_F(BattleTickTest, WithoutALeaderTouchesAndDisksDoNothing) {
    ASSERT_NE(build(), nullptr);
    world_->setGiantMode(true);  // and no giant
    ASSERT_EQ(world_->getHeroLeaderB2DBodyNode(), nullptr);
    // These three inputs make up a finished drag far from the ball, so a ball that stays put shows
    // that the missing leader stopped the release.
    world_->setDragging(true);
    input_->moved = true;
    input_->touchEnd = Vec2(900.f, 900.f);
    const Vec2 ball = world_->aimMarkers()->ball->getPosition();
    world_->checkMapTouchRun();
    EXPECT_EQ(world_->aimMarkers()->ball->getPosition(), ball);
    world_->showSkillDiskAnimation(pattern_bullet, 1.f, nullptr);
    EXPECT_FALSE(world_->skillDiskShown());
    world_->distBallMoveing();
    EXPECT_EQ(world_->aimMarkers()->ball->getColor(), kWhite);
}

TEST_F(BattleTickTest, MarkerStatesShowAndHideTheirNodes) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    B2DBodyNode* m = monster("grp_a");
    UnitAimMarkers* aim = world_->aimMarkers();
    world_->showAniDistWay(Vec2(50.f, 60.f));
    EXPECT_TRUE(aim->wayMarker->isVisible());
    EXPECT_EQ(aim->ball->getPosition(), Vec2(50.f, 60.f));
    // Marking a monster undoes the walking state: the way marker and the ball are hidden, and the
    // ball returns to the leader from the point set above.
    world_->showAniDistMonWay(m->getPosition(), m);
    EXPECT_TRUE(aim->targetMarker->isVisible());
    EXPECT_TRUE(world_->targetWayMarker()->isVisible());
    EXPECT_FALSE(aim->ball->isVisible());
    EXPECT_FALSE(aim->wayMarker->isVisible());
    EXPECT_EQ(aim->ball->getPosition(), l->getPosition());
    // The target is set by hand so that the reset below has something to clear.
    l->ai()->target = m;
    world_->showAniDistInit();  // the marked target is forgotten by the party
    EXPECT_EQ(l->ai()->target.get(), nullptr);
    EXPECT_TRUE(aim->ball->isVisible());
    EXPECT_FALSE(aim->targetMarker->isVisible());
    EXPECT_EQ(input_->targetPanel, 0);
    world_->hideAniDistBase();
    EXPECT_FALSE(aim->base->isVisible());
    EXPECT_FALSE(world_->directionArrowHolder()->isVisible());
    input_->pad = true;
    world_->showAniDistBase();
    EXPECT_FALSE(aim->base->isVisible());
    // Opacity 0 is not the same as hidden. Steering skips a ball whose visible flag is off, and
    // opacity leaves that flag alone.
    EXPECT_EQ(aim->ball->getOpacity(), 0);
    EXPECT_TRUE(world_->directionArrowHolder()->isVisible());
}

TEST_F(BattleTickTest, SkillButtonsStopAMovingUnit) {
    ASSERT_NE(build(), nullptr);
    B2DBodyNode* l = leader();
    l->ai()->changeAiStat(world_, l, AI_STAT_MOVE);
    // Shows the way marker and moves the ball 80 pixels off first; otherwise the checks on the
    // reset would hold without any reset.
    world_->showAniDistWay(l->getPosition() + Vec2(80.f, 0.f));
    world_->checkMoveStopSkillRun(l);
    EXPECT_EQ(l->ai()->state, AI_STAT_IDLE);
    EXPECT_FALSE(world_->aimMarkers()->wayMarker->isVisible());  // the leader's markers reset
    EXPECT_EQ(world_->aimMarkers()->ball->getPosition(), l->getPosition());
}
