/*
 * Checks the actions by running them on real nodes and stepping the director with chosen frame
 * lengths. Most expectations are frame counts worked out from durations at 60 frames per second,
 * so a check one frame before the end and one on it pins down the timing. Other tests use single
 * huge frames, to show that composites lose no member or round when time jumps. The rest cover
 * node removal in mid-action, eases, reversing, cloning and null arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

using namespace eng;

namespace {

// Thirty of these make 0.5 s, the length of many actions below.
constexpr float kFrame = 1.f / 60.f;

// A running scene with one node in it; frames go through the director's main loop, so the
// actions run through the real manager and removed nodes die at the end of the frame.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        scene = Scene::create();
        director->runWithScene(scene);
        // This zero-length frame passes before the node exists, so it uses up none of a test's
        // time.
        director->mainLoop(0.f);
        node = Node::create();
        scene->addChild(node);
    }
    void TearDown() override {
        Director::destroyInstance();
        // Comes after the director is destroyed, so that objects left in the pool do not live on
        // into the next test.
        AutoreleasePool::instance().drain();
    }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) director->mainLoop(dt);
    }
    // Counts actions run on the fixture's node only; those on nodes a test adds are not included.
    size_t running() const { return node->getNumberOfRunningActions(); }

    Director* director = nullptr;
    Scene* scene = nullptr;
    Node* node = nullptr;
};

// For positions reached by float arithmetic over several frames; where an action has to land
// exactly, the tests compare without this tolerance.
void expectVec(Vec2 actual, Vec2 expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

}  // namespace

// Each action lasts 0.5 s: half-way on frame 15, still running on frame 29, exactly at its
// end value and removed on frame 30.
TEST_F(ActionsTest, IntervalActionsEndExactlyOnTheirLastFrame) {
    // The action comes from a function, so it is created just before it runs, after setup has put
    // the node in its starting state.
    struct Case {
        const char* name;
        std::function<void(Node*)> setup;
        std::function<FiniteTimeAction*()> make;
        std::function<float(Node*)> value;
        float half, end;
    };
    // The half values follow from t = 0.5. MoveBy gives 5 - 20 = -15, the single hop of JumpTo is
    // at its full height of 20, and the curve of BezierTo is at 3/8 * 100 + 3/8 * 100 = 75. In the
    // Sequence case the first move has just ended, so x is 10.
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
        // Clears what a failed earlier case may have left running, which would disturb this one's
        // count.
        node->stopAllActions();
        c.setup(node);
        node->runAction(c.make());
        frames(15);
        // The slack of about one unit allows for channel rounding, as when FadeOut passes 127.5;
        // the end value below gets no such slack.
        EXPECT_NEAR(c.value(node), c.half, 1.01f);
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

// A duration of 0 must still reach the end value, within one frame. The second part shows when a
// member reads its starting state.
TEST_F(ActionsTest, ZeroDurationIntervalFinishesOnFirstStepAndToActionsReadTheStartAtStart) {
    node->runAction(MoveTo::create(0.f, {7, 8}));
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(running(), 0u);

    // The MoveTo and ScaleBy start when the sequence reaches them, not when it starts.
    node->setPosition(0, 0);
    node->setScale(1);
    // Takes 0.25 + 0 + 0.5 s, or 45 frames. The spawn begins at x = 50 and scale 2, so ScaleBy
    // ends at 2 * 3 = 6. Had the members read the node when the sequence began, MoveTo would go
    // from 0 to 0 and the scale would end at 3.
    node->runAction(Sequence::create({MoveBy::create(0.25f, {50, 0}), ScaleTo::create(0.f, 2.f),
                                      Spawn::create({MoveTo::create(0.5f, {0, 0}), ScaleBy::create(0.5f, 3.f)})}));
    frames(15);
    expectVec(node->getPosition(), {50, 0});
    frames(15);  // half-way back from x = 50
    EXPECT_NEAR(node->getPositionX(), 25.f, 1e-3f);
    EXPECT_NEAR(node->getScale(), 4.f, 1e-3f);
    frames(15);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(node->getScale(), 6.f);
}

// The members last 0.3 s together. Steps of 1/60 s split them over many frames, 0.1 s ends a move
// on a step, and 10 s has to run them all in one step. The empty sequence and the zero delay must
// not hold up what follows.
TEST_F(ActionsTest, SequenceRunsEveryMemberOnceInOrderWhateverTheFrameLength) {
    for (float dt : {kFrame, 0.1f, 10.f}) {
        SCOPED_TRACE(dt);
        std::vector<std::string> log;
        // Logs through a reference to the vector of this pass, which is fine because the sequence
        // has ended before the vector goes.
        auto note = [&log](const char* s) { return CallFunc::create([&log, s] { log.push_back(s); }); };
        node->setPosition(0, 0);
        node->runAction(Sequence::create({
            note("a"), MoveBy::create(0.2f, {10, 0}), note("b"), note("c"), DelayTime::create(0.f),
            Sequence::create({note("d"), MoveBy::create(0.1f, {5, 0}), note("e")}), Sequence::create({}),
            note("f")}));
        // Thirty short frames are 0.5 s, more than the 0.3 s needed, so the one call has to end
        // the sequence at both smaller steps.
        frames(dt < 1.f ? 30 : 1, dt);
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
        expectVec(node->getPosition(), {15, 0});
        EXPECT_EQ(running(), 0u);
    }

    // At 1/60 s steps the middle callback fires on the frame the first move ends (frame 12).
    int calls = 0;
    node->runAction(Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { ++calls; }),
                                      DelayTime::create(0.2f)}));
    frames(11);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    // Runs to frame 32, past the end of the sequence at frame 24, to show that the callback does
    // not fire again.
    frames(20);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, RepeatRunsItsActionTheGivenNumberOfTimes) {
    int calls = 0;
    // An instant action takes no time, so all five rounds belong to the first frame.
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 5));
    frames(1);
    EXPECT_EQ(calls, 5);

    calls = 0;
    node->setPosition(0, 0);
    // Each round lasts 6 frames and its MoveBy starts where the last one ended, so three rounds
    // add up to x = 30 on frame 18.
    node->runAction(Repeat::create(
        Sequence::create({MoveBy::create(0.1f, {10, 0}), CallFunc::create([&] { ++calls; })}), 3));
    frames(6);
    EXPECT_EQ(calls, 1);
    expectVec(node->getPosition(), {10, 0});
    frames(11);
    EXPECT_EQ(running(), 1u);
    frames(1);  // 0.3 s: frame 18
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->getPosition(), Vec2(30, 0));

    // One huge frame still gives every round.
    calls = 0;
    node->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })}), 4));
    // The 5 s step is far longer than the four rounds, 0.4 s in all, yet each callback has to
    // fire.
    frames(1, 5.f);
    EXPECT_EQ(calls, 4);

    // With a count of 0 the action is still accepted, and is gone after one frame.
    node->runAction(Repeat::create(MoveBy::create(1.f, {1, 1}), 0));
    frames(1);
    EXPECT_EQ(running(), 0u);
}

TEST_F(ActionsTest, RepeatForeverCarriesLeftoverTimeIntoTheNextRound) {
    node->setPosition(0, 0);
    node->runAction(RepeatForever::create(MoveBy::create(1.f, {60, 0})));
    frames(1, 0.75f);
    expectVec(node->getPosition(), {45, 0});
    // The first round ends 0.25 s into this step. The other 0.5 s goes to the next round, giving
    // 60 + 30 = 90; dropping it would leave the node at 60.
    frames(1, 0.75f);  // 1.5 s: one round done and half of the next
    expectVec(node->getPosition(), {90, 0});
    frames(1, 2.5f);  // 4.0 s: exactly four rounds
    expectVec(node->getPosition(), {240, 0});
    EXPECT_EQ(running(), 1u);

    int calls = 0;
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })})));
    // One second holds ten rounds of 0.1 s. The tenth ends right on the last frame, so time lost
    // between rounds would show as a missing call.
    frames(60);
    EXPECT_EQ(calls, 10);

    // An instant round runs once per frame, and one absurd frame does not spin for ever.
    int ticks = 0;
    other->stopAllActions();
    other->runAction(RepeatForever::create(Sequence::create({CallFunc::create([&] { ++ticks; })})));
    frames(3);
    EXPECT_EQ(ticks, 3);
    other->stopAllActions();
    ticks = 0;
    other->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(1e-6f), CallFunc::create([&] { ++ticks; })})));
    // Time for about 1e12 rounds passes in this one frame, so without a limit on rounds per step
    // the loop would in effect hang.
    frames(1, 1e6f);
    // The bound leaves room for one round more than the limit.
    EXPECT_LE(ticks, RepeatForever::kMaxRoundsPerStep + 1);
    EXPECT_GE(ticks, 1);
}

TEST_F(ActionsTest, SpawnLastsAsLongAsItsLongestMemberAndMovesStack) {
    int calls = 0;
    node->setPosition(0, 0);
    node->setRotation(0);
    // The move and the jump both write the position during the same 0.5 s. The jump has no delta
    // of its own, so if it set positions from a fixed start it would pull x back to 0 on each
    // frame.
    node->runAction(Spawn::create({MoveBy::create(0.5f, {30, 0}), RotateBy::create(1.f, 90),
                                   CallFunc::create([&] { ++calls; }), JumpBy::create(0.5f, {0, 0}, 10, 2)}));
    frames(30);
    EXPECT_EQ(calls, 1);
    expectVec(node->getPosition(), {30, 0});  // the jump keeps the move
    // Half of the 1 s rotation is done while the shorter members have ended; the spawn has to stay
    // alive for it.
    EXPECT_NEAR(node->getRotation(), 45.f, 1e-3f);
    EXPECT_EQ(running(), 1u);
    frames(30);
    EXPECT_EQ(running(), 0u);
    EXPECT_FLOAT_EQ(node->getRotation(), 90.f);
    EXPECT_EQ(calls, 1);
}

// Five blinks in 1 s take 12 frames each, 6 hidden and then 6 shown. Frames 1, 9 and 13 therefore
// fall in the hidden half, the shown half and the next hidden half.
TEST_F(ActionsTest, StoppingByTagLeavesTheOtherActionsAndBlinkRestoresVisibility) {
    node->setPosition(0, 0);
    Action* move = MoveBy::create(1.f, {60, 0});
    move->setTag(7);
    node->runAction(move);
    // Wrapped, so that stopping the outer actions must reach the blink.
    Action* blink = Repeat::create(Sequence::create({Blink::create(1.f, 5)}), 2);
    blink->setTag(8);
    node->runAction(blink);
    // Compares pointers: the node runs the very action it was given, not a copy.
    EXPECT_EQ(node->getActionByTag(7), move);

    frames(1);  // first half of the first blink: hidden
    EXPECT_FALSE(node->isVisible());
    frames(8);  // second half: shown
    EXPECT_TRUE(node->isVisible());
    frames(4);  // into the second blink
    EXPECT_FALSE(node->isVisible());
    // Frame 13 is in a hidden half, so the node would stay invisible if the stop did not reach the
    // blink through the Repeat and the Sequence.
    node->stopActionByTag(8);
    EXPECT_TRUE(node->isVisible()) << "blink stopped while hidden must restore visibility";
    node->stopActionByTag(7);
    // Taken after the stop, so any change over the next ten frames means the move is still
    // running.
    float x = node->getPositionX();
    frames(10);
    EXPECT_EQ(node->getPositionX(), x);
    EXPECT_EQ(running(), 0u);

    node->setVisible(false);  // a hidden node blinks and ends hidden
    node->runAction(Blink::create(0.5f, 2));
    frames(30);
    EXPECT_FALSE(node->isVisible());
}

// At 1/60 s steps the removal falls on frame 6. With a 10 s step the delay, the removal and the
// members after it all fit in one step, so the sequence itself has to notice that it was stopped.
TEST_F(ActionsTest, RemoveSelfInsideASequenceStopsItAndFreesTheNodeAtTheEndOfTheFrame) {
    for (float dt : {kFrame, 10.f}) {
        SCOPED_TRACE(dt);
        Node* n = Node::create();
        scene->addChild(n);
        // Watches the node without keeping it alive, so it turns false once the last owner lets
        // go.
        WeakRef<Node> weak(n);
        int before = 0, after = 0;
        n->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++before; }),
                                       RemoveSelf::create(), MoveBy::create(1.f, {10, 0}),
                                       CallFunc::create([&] { ++after; })}));
        // A second, endless action on the same node has to go with it too.
        n->runAction(RepeatForever::create(RotateBy::create(1.f, 10)));
        frames(dt < 1.f ? 6 : 1, dt);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 0) << "the sequence went on after its target was cleaned up";
        EXPECT_EQ(scene->getChildrenCount(), 1u);  // only the fixture's node
        EXPECT_FALSE(weak) << "the removed node was not freed";
        // Steps on after the node is freed, so that an action still holding it would have a chance
        // to act.
        frames(2);
    }
}

TEST_F(ActionsTest, ActionThatRemovesItsTargetMidSequenceDoesNotTouchItAgain) {
    // The removal happens inside nested composites: a callback in a sequence in a spawn in a
    // repeat, with a sibling move in the spawn that would write to the node next.
    Node* n = Node::create();
    scene->addChild(n);
    WeakRef<Node> weak(n);
    int after = 0;
    // Removes the node from within the callback, while the sequence, spawn and repeat around it
    // are still in the middle of their own step.
    auto* remove = CallFuncN::create([](Node* t) { t->removeFromParent(); });
    n->runAction(Repeat::create(
        Spawn::create({Sequence::create({DelayTime::create(0.05f), remove, CallFunc::create([&] { ++after; })}),
                       MoveBy::create(0.2f, {10, 0})}),
        3));
    // Runs on the node to be removed but moves the fixture's node, so it has to stop with its
    // owner rather than with the node it moves.
    n->runAction(EaseSineOut::create(TargetedAction::create(node, MoveBy::create(1.f, {5, 0}))));
    // Two frames are about 0.033 s, short of the 0.05 s delay, so the node must still be alive;
    // the third frame reaches it.
    frames(2);
    EXPECT_TRUE(weak);
    frames(1);  // 0.05 s
    EXPECT_FALSE(weak);
    EXPECT_EQ(after, 0);
    frames(5);
}

TEST_F(ActionsTest, EasesKeepTheEndsExactAndShapeTheMiddle) {
    struct Case {
        const char* name;
        std::function<ActionInterval*(ActionInterval*)> wrap;
        float at25;  // eased progress at a quarter of the time
    };
    // The expected values follow from t = 0.25. In with rate 2 is 0.25 * 0.25 = 0.0625, Out is its
    // mirror image 1 - 0.75 * 0.75 = 0.4375, and InOut squeezes In into the first half: 0.5 * 0.5
    // * 0.5 = 0.125. BackIn and ElasticIn are negative because they first swing behind the start.
    const std::vector<Case> cases = {
        {"In", [](ActionInterval* a) { return EaseIn::create(a, 2); }, 0.0625f},
        {"Out", [](ActionInterval* a) { return EaseOut::create(a, 2); }, 0.4375f},
        {"InOut", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.125f},
        {"SineIn", [](ActionInterval* a) { return EaseSineIn::create(a); }, 0.0761205f},
        {"SineOut", [](ActionInterval* a) { return EaseSineOut::create(a); }, 0.3826834f},
        {"SineInOut", [](ActionInterval* a) { return EaseSineInOut::create(a); }, 0.1464466f},
        {"ExpIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); }, 0.0045522f},
        {"ExpOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); }, 0.8240280f},
        {"ExpInOut", [](ActionInterval* a) { return EaseExponentialInOut::create(a); }, 0.0151515f},
        {"BackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, -0.0641365f},
        {"BackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.8174097f},
        {"BounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, 0.4726563f},
        {"BounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, 0.0273438f},
        {"ElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); }, 0.9116117f},
        {"ElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a); }, -0.0055243f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setPosition(0, 0);
        node->runAction(c.wrap(MoveTo::create(1.f, {100, 0})));
        frames(15);
        // For BackIn this is about x = -6.4, so the wrapped MoveTo has to extrapolate instead of
        // clamping its progress.
        EXPECT_NEAR(node->getPositionX(), 100.f * c.at25, 1e-2f);
        frames(45);
        EXPECT_EQ(running(), 0u);
        // An exact comparison is possible because lerp returns the end value itself at t = 1.
        EXPECT_EQ(node->getPositionX(), 100.f);
    }
}

TEST_F(ActionsTest, ReversedActionsReturnToTheStart) {
    node->setPosition(20, 10);
    node->setScale(1);
    node->setRotation(0);
    node->setOpacity(255);
    node->setColor({100, 100, 100});
    // Uses only members that can be undone. The tint is applied twice, taking the colour to 60,
    // 120, 100, which stays clear of 0 and 255; clamping would lose the way back.
    auto* forward = Sequence::create({
        MoveBy::create(0.1f, {30, -5}), EaseBackIn::create(RotateBy::create(0.1f, 45)), ScaleBy::create(0.1f, 2, 4),
        JumpBy::create(0.1f, {10, 10}, 30, 2), BezierBy::create(0.1f, BezierConfig{{0, 50}, {50, 50}, {40, 0}}),
        FadeOut::create(0.1f), Repeat::create(TintBy::create(0.1f, -20, 10, 0), 2),
        Spawn::create({Hide::create(), DelayTime::create(0.1f)})});
    auto* back = forward->reverse();
    // Asserted rather than expected, because back is dereferenced on the next line.
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), forward->getDuration());
    node->runAction(Sequence::create({forward, back}));
    // The forward part lasts 0.9 s, counting the tint's two rounds, so there and back take 108
    // frames; 120 leave some room.
    frames(120);
    EXPECT_EQ(running(), 0u);
    expectVec(node->getPosition(), {20, 10});
    EXPECT_NEAR(node->getRotation(), 0.f, 1e-3f);
    EXPECT_NEAR(node->getScaleX(), 1.f, 1e-5f);
    EXPECT_NEAR(node->getScaleY(), 1.f, 1e-5f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), Color3B(100, 100, 100));
    EXPECT_TRUE(node->isVisible());

    // MoveTo has no reverse, and one such member makes the reverse of the whole sequence null
    // rather than partial.
    EXPECT_EQ(Sequence::create({MoveTo::create(1, {}), MoveBy::create(1, {})})->reverse(), nullptr);
    EXPECT_EQ(ScaleBy::create(1, 0)->reverse(), nullptr);
}

// The clone is taken on frame 10 of the original's 30, when a copy of its progress would end too
// early. It has to start from the beginning and end on frame 40.
TEST_F(ActionsTest, ClonesAreFreshAndIndependent) {
    int calls = 0;
    auto* original = Sequence::create({MoveBy::create(0.5f, {10, 0}), CallFunc::create([&] { ++calls; })});
    node->setPosition(0, 0);
    node->runAction(original);
    frames(10);
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(original->clone());
    frames(20);
    EXPECT_EQ(node->getPosition(), Vec2(10, 0));
    // The clone is only at its frame 20 here, so the single call is the original's.
    EXPECT_EQ(calls, 1);
    frames(10);
    EXPECT_EQ(other->getPosition(), Vec2(10, 0));
    // Both callbacks hold a reference to the same counter, so the clone's call brings it to 2.
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionsTest, SpeedAndTargetedActionAndInstants) {
    Node* other = Node::create();
    scene->addChild(other);
    node->setPosition(0, 0);
    // At double speed the 1 s move takes 30 frames, so it is still running on frame 29.
    node->runAction(Speed::create(MoveBy::create(1.f, {60, 0}), 2.f));
    frames(29);
    EXPECT_EQ(running(), 1u);
    frames(1);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(60, 0));

    Node* seen = nullptr;
    // The move on the other node takes 6 frames, and the instant members then all run within the
    // sixth. Two toggles cancel out, so the node stays as Hide left it.
    node->runAction(Sequence::create({
        TargetedAction::create(other, MoveTo::create(0.1f, {5, 5})), Place::create({1, 2}), Hide::create(),
        ToggleVisibility::create(), ToggleVisibility::create(), CallFuncN::create([&](Node* t) { seen = t; })}));
    frames(6);
    EXPECT_EQ(other->getPosition(), Vec2(5, 5));
    EXPECT_EQ(node->getPosition(), Vec2(1, 2));
    EXPECT_FALSE(node->isVisible());
    // The callback gets the node that runs the sequence, although the first member worked on
    // another one.
    EXPECT_EQ(seen, node);
    node->runAction(Show::create());
    frames(1);
    EXPECT_TRUE(node->isVisible());

    // Wrappers with nothing to wrap give null instead of an action, while a sequence just leaves
    // out a null member and keeps the rest.
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(Sequence::create({nullptr, DelayTime::create(0.5f)})->size(), 1u);
}
