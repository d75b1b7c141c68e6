// Interval actions: timing to the last frame, zero durations, blink and reverses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/actions/tests/ActionsTestUtil.h"
#include "engine/core/ActionManager.h"

using namespace eng;
using eng::atest::ActionsTest;
using eng::atest::expectVec;
using eng::atest::kFrame;

// Each action lasts 0.5 s: half-way on frame 15, still running on frame 29, exactly at its
// end value and removed on frame 30.
TEST_F(ActionsTest, IntervalActionsEndExactlyOnTheirLastFrame) {
    // One row drives one action: setup puts the node in a known state, make builds the action, and
    // value reads back the single property that is compared with half and end.
    struct Case {
        const char* name;
        std::function<void(Node*)> setup;
        std::function<FiniteTimeAction*()> make;
        std::function<float(Node*)> value;
        float half, end;
    };
    // Some midpoints need working out. ScaleBy multiplies, so 2 goes to 6 and passes 4. TintBy
    // would reach 270 and then 290 from 250, and both are held at 255. JumpTo makes one jump and
    // is at its full height of 20 half-way. The Bezier curve's y there is 3/8 * 100 + 3/8 * 100 =
    // 75. The first move in Sequence lasts exactly 15 frames, so x is 10 when the second begins.
    const std::vector<Case> cases = {
        {"MoveTo", [](Node* n) { n->setPosition(10, 0); }, [] { return MoveTo::create(0.5f, {110, 0}); },
         [](Node* n) { return n->getPositionX(); }, 60, 110},
        {"MoveBy", [](Node* n) { n->setPosition(0, 5); }, [] { return MoveBy::create(0.5f, {0, -40}); },
         [](Node* n) { return n->getPositionY(); }, -15, -35},
        {"ScaleTo", [](Node* n) { n->setScale(1); }, [] { return ScaleTo::create(0.5f, 3); },
         [](Node* n) { return n->getScaleY(); }, 2, 3},
        {"ScaleBy", [](Node* n) { n->setScale(2, 1); }, [] { return ScaleBy::create(0.5f, 3, 1); },
         [](Node* n) { return n->getScaleX(); }, 4, 6},
        {"RotateTo", [](Node* n) { n->setRotation(350); }, [] { return RotateTo::create(0.5f, 10); },
         [](Node* n) { return n->getRotation(); }, 180, 10},  // linear, not the short way
        {"RotateBy", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(0.5f, -90); },
         [](Node* n) { return n->getRotation(); }, -15, -60},
        {"FadeTo", [](Node* n) { n->setOpacity(200); }, [] { return FadeTo::create(0.5f, 100); },
         [](Node* n) { return float(n->getOpacity()); }, 150, 100},
        {"FadeOut", [](Node* n) { n->setOpacity(255); }, [] { return FadeOut::create(0.5f); },
         [](Node* n) { return float(n->getOpacity()); }, 128, 0},
        {"TintTo", [](Node* n) { n->setColor({0, 0, 0}); }, [] { return TintTo::create(0.5f, {200, 100, 50}); },
         [](Node* n) { return float(n->getColor().g); }, 50, 100},
        {"TintBy", [](Node* n) { n->setColor({250, 0, 0}); }, [] { return TintBy::create(0.5f, 40, 0, 0); },
         [](Node* n) { return float(n->getColor().r); }, 255, 255},  // clamped
        {"JumpTo", [](Node* n) { n->setPosition(0, 0); },
         [] { return JumpTo::create(0.5f, {100, 0}, 20, 1); }, [](Node* n) { return n->getPositionY(); }, 20, 0},
        {"BezierTo", [](Node* n) { n->setPosition(0, 0); },
         [] { return BezierTo::create(0.5f, BezierConfig{{0, 100}, {100, 100}, {100, 0}}); },
         [](Node* n) { return n->getPositionY(); }, 75, 0},
        {"Sequence", [](Node* n) { n->setPosition(0, 0); },
         [] { return Sequence::create({MoveBy::create(0.25f, {10, 0}), MoveBy::create(0.25f, {20, 0})}); },
         [](Node* n) { return n->getPositionX(); }, 10, 30},
        {"EaseInOut", [](Node* n) { n->setPosition(0, 0); },
         [] { return EaseInOut::create(MoveTo::create(0.5f, {100, 0}), 3); },
         [](Node* n) { return n->getPositionX(); }, 50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that failed to finish must not go on writing to the node during the next one.
        node->stopAllActions();
        c.setup(node);
        node->runAction(c.make());
        frames(15);
        // The tolerance of about one unit is for opacity and colour, which are whole numbers: half
        // of 255 is 127.5, and either neighbour is accepted.
        EXPECT_NEAR(c.value(node), c.half, 1.01f);
        // Frame 29 is about 0.483 s. Checking on both sides of the end catches an action that
        // finishes a frame early as well as one that needs a frame more.
        frames(14);
        EXPECT_EQ(running(), 1u) << "finished early";
        frames(1);
        EXPECT_EQ(running(), 0u) << "not finished on frame 30";
        EXPECT_FLOAT_EQ(c.value(node), c.end);
    }

    // 0.01f is a little under 0.01: fifty of them still end a 0.5 s action on frame 50.
    node->runAction(MoveTo::create(0.5f, {3, 4}));
    frames(49, 0.01f);
    EXPECT_EQ(running(), 1u);
    frames(1, 0.01f);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
}

TEST_F(ActionsTest, ZeroDurationIntervalFinishesOnFirstStepAndToActionsReadTheStartAtStart) {
    // With no duration there is no fraction of time to compute, so the first step has to go
    // straight to the end value.
    node->runAction(MoveTo::create(0.f, {7, 8}));
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(running(), 0u);

    // The MoveTo and ScaleBy start when the sequence reaches them, not when it starts.
    node->setPosition(0, 0);
    node->setScale(1);
    // The moves make a late start visible: MoveTo must set out from x = 50 and ScaleBy from the 2
    // left by ScaleTo. Had they read the node when the sequence began, MoveTo would have started
    // at 0 and ScaleBy would have ended at 3 instead of 2 * 3 = 6.
    node->runAction(Sequence::create({MoveBy::create(0.25f, {50, 0}), ScaleTo::create(0.f, 2.f),
                                      Spawn::create({MoveTo::create(0.5f, {0, 0}), ScaleBy::create(0.5f, 3.f)})}));
    frames(15);
    expectVec(node->getPosition(), {50, 0});
    // This is 0.25 s into the 0.5 s spawn, so the scale is midway between 2 and 6.
    frames(15);  // half-way back from x = 50
    EXPECT_NEAR(node->getPositionX(), 25.f, 1e-3f);
    EXPECT_NEAR(node->getScale(), 4.f, 1e-3f);
    frames(15);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(node->getScale(), 6.f);
}

TEST_F(ActionsTest, StoppingByTagLeavesTheOtherActionsAndBlinkRestoresVisibility) {
    node->setPosition(0, 0);
    Action* move = MoveBy::create(1.f, {60, 0});
    move->setTag(7);
    node->runAction(move);
    // Wrapped, so that stopping the outer actions must reach the blink.
    Action* blink = Repeat::create(Sequence::create({Blink::create(1.f, 5)}), 2);
    blink->setTag(8);
    node->runAction(blink);
    EXPECT_EQ(node->getActionByTag(7), move);

    // Five blinks in 1 s take 12 frames each, hidden for the first 6 and shown for the rest. The
    // checks fall on frames 1, 9 and 13, away from the switching points.
    frames(1);  // first half of the first blink: hidden
    EXPECT_FALSE(node->isVisible());
    frames(8);  // second half: shown
    EXPECT_TRUE(node->isVisible());
    frames(4);  // into the second blink
    EXPECT_FALSE(node->isVisible());
    // The tag is on the outer Repeat, so the stop has to pass through Repeat and Sequence before
    // Blink can put back the visibility it found at its start.
    node->stopActionByTag(8);
    EXPECT_TRUE(node->isVisible()) << "blink stopped while hidden must restore visibility";
    node->stopActionByTag(7);
    // The move went on while the blink was stopped; its position is recorded only after its own
    // stop, so further change would mean it is still being stepped.
    float x = node->getPositionX();
    frames(10);
    EXPECT_EQ(node->getPositionX(), x);
    EXPECT_EQ(running(), 0u);

    node->setVisible(false);  // a hidden node blinks and ends hidden
    node->runAction(Blink::create(0.5f, 2));
    frames(30);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(ActionsTest, ReversedActionsReturnToTheStart) {
    node->setPosition(20, 10);
    node->setScale(1);
    node->setRotation(0);
    node->setOpacity(255);
    node->setColor({100, 100, 100});
    // The values keep the round trip free of loss: two tints take (100, 100, 100) to (60, 120,
    // 100), inside the colour range, so no clamping spoils the way back. The scale factors 2 and 4
    // are undone by 1/2 and 1/4.
    auto* forward = Sequence::create({
        MoveBy::create(0.1f, {30, -5}), EaseBackIn::create(RotateBy::create(0.1f, 45)), ScaleBy::create(0.1f, 2, 4),
        JumpBy::create(0.1f, {10, 10}, 30, 2), BezierBy::create(0.1f, BezierConfig{{0, 50}, {50, 50}, {40, 0}}),
        FadeOut::create(0.1f), Repeat::create(TintBy::create(0.1f, -20, 10, 0), 2),
        Spawn::create({Hide::create(), DelayTime::create(0.1f)})});
    auto* back = forward->reverse();
    // This has to be an ASSERT, because the next line dereferences back.
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), forward->getDuration());
    node->runAction(Sequence::create({forward, back}));
    // Each direction lasts 0.9 s, with the repeated tint counting twice, so both need 108 frames
    // and 120 leave some slack.
    frames(120);
    EXPECT_EQ(running(), 0u);
    expectVec(node->getPosition(), {20, 10});
    EXPECT_NEAR(node->getRotation(), 0.f, 1e-3f);
    EXPECT_NEAR(node->getScaleX(), 1.f, 1e-5f);
    EXPECT_NEAR(node->getScaleY(), 1.f, 1e-5f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), Color3B(100, 100, 100));
    EXPECT_TRUE(node->isVisible());

    // A MoveTo holds only its destination and has no reverse, and one such member makes the whole
    // sequence irreversible. Scaling by 0 cannot be undone either, as it would need a factor of
    // 1/0.
    EXPECT_EQ(Sequence::create({MoveTo::create(1, {}), MoveBy::create(1, {})})->reverse(), nullptr);
    EXPECT_EQ(ScaleBy::create(1, 0)->reverse(), nullptr);
}
