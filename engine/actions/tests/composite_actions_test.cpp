// Composite actions: sequences, repeats, spawns, speed, targeted actions, clones and
// actions that remove their node.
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

TEST_F(ActionsTest, SequenceRunsEveryMemberOnceInOrderWhateverTheFrameLength) {
    // The step lengths put the member boundaries in different places: kFrame needs several steps
    // for each move, while the single 10 s step has to cross the whole sequence at once.
    for (float dt : {kFrame, 0.1f, 10.f}) {
        SCOPED_TRACE(dt);
        std::vector<std::string> log;
        auto note = [&log](const char* s) { return CallFunc::create([&log, s] { log.push_back(s); }); };
        node->setPosition(0, 0);
        node->runAction(Sequence::create({
            note("a"), MoveBy::create(0.2f, {10, 0}), note("b"), note("c"), DelayTime::create(0.f),
            Sequence::create({note("d"), MoveBy::create(0.1f, {5, 0}), note("e")}), Sequence::create({}),
            note("f")}));
        // The 10 s step gets one frame, so everything has to finish inside it. The moves add up to
        // x = 10 + 5 = 15, and neither the zero delay nor the empty inner sequence may stall the
        // chain.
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
    // This makes 32 frames in all, past the 24 that the two delays take together, so a callback
    // fired again when the sequence ends would show up here.
    frames(20);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, RepeatRunsItsActionTheGivenNumberOfTimes) {
    int calls = 0;
    // An instant action uses up no time, so all five rounds must fit in one frame rather than take
    // a frame each.
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 5));
    frames(1);
    EXPECT_EQ(calls, 5);

    calls = 0;
    node->setPosition(0, 0);
    node->runAction(Repeat::create(
        Sequence::create({MoveBy::create(0.1f, {10, 0}), CallFunc::create([&] { ++calls; })}), 3));
    // A round is 0.1 s, or 6 frames, so exactly one is done here. Eleven more frames reach frame
    // 17, one short of the end. Each MoveBy round starts where the last one stopped, which gives x
    // = 30 after three.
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
    frames(1, 5.f);
    EXPECT_EQ(calls, 4);

    // A count of zero must still end the action; otherwise it would stay on the node without a
    // round to run.
    node->runAction(Repeat::create(MoveBy::create(1.f, {1, 1}), 0));
    frames(1);
    EXPECT_EQ(running(), 0u);
}

TEST_F(ActionsTest, RepeatForeverCarriesLeftoverTimeIntoTheNextRound) {
    node->setPosition(0, 0);
    node->runAction(RepeatForever::create(MoveBy::create(1.f, {60, 0})));
    // At 60 units per second x shows the time used: 0.75 s gives 45. The next step finishes round
    // one with 0.25 s and must hand the other 0.5 s to round two, 60 + 30 = 90. Dropping the
    // leftover would leave x at 60.
    frames(1, 0.75f);
    expectVec(node->getPosition(), {45, 0});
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
    // Sixty frames are 1 s, which holds ten rounds of 0.1 s; a frame lost at each round's end
    // would lower the count.
    frames(60);
    EXPECT_EQ(calls, 10);

    // An instant round runs once per frame, and one absurd frame does not spin for ever.
    int ticks = 0;
    // An endless action stops only when told to, so the old one is removed before the next is
    // measured.
    other->stopAllActions();
    other->runAction(RepeatForever::create(Sequence::create({CallFunc::create([&] { ++ticks; })})));
    frames(3);
    EXPECT_EQ(ticks, 3);
    other->stopAllActions();
    ticks = 0;
    other->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(1e-6f), CallFunc::create([&] { ++ticks; })})));
    // This step has time for about 1e12 rounds, so the cap has to end the loop, not the elapsed
    // time. The bounds leave room for one round beyond the constant but still demand that at least
    // one ran.
    frames(1, 1e6f);
    EXPECT_LE(ticks, RepeatForever::kMaxRoundsPerStep + 1);
    EXPECT_GE(ticks, 1);
}

TEST_F(ActionsTest, SpawnLastsAsLongAsItsLongestMemberAndMovesStack) {
    int calls = 0;
    node->setPosition(0, 0);
    node->setRotation(0);
    node->runAction(Spawn::create({MoveBy::create(0.5f, {30, 0}), RotateBy::create(1.f, 90),
                                   CallFunc::create([&] { ++calls; }), JumpBy::create(0.5f, {0, 0}, 10, 2)}));
    // At 0.5 s the move and the jump are over, but the rotation is half done at 45 degrees and
    // keeps the spawn alive. Move and jump both write the position, so each must add its own
    // change instead of restoring a start value.
    frames(30);
    EXPECT_EQ(calls, 1);
    expectVec(node->getPosition(), {30, 0});  // the jump keeps the move
    EXPECT_NEAR(node->getRotation(), 45.f, 1e-3f);
    EXPECT_EQ(running(), 1u);
    frames(30);
    EXPECT_EQ(running(), 0u);
    EXPECT_FLOAT_EQ(node->getRotation(), 90.f);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, RemoveSelfInsideASequenceStopsItAndFreesTheNodeAtTheEndOfTheFrame) {
    for (float dt : {kFrame, 10.f}) {
        SCOPED_TRACE(dt);
        Node* n = Node::create();
        scene->addChild(n);
        WeakRef<Node> weak(n);
        int before = 0, after = 0;
        // With the 10 s step there is time left for the move and the last callback, so only the
        // removal can keep them from running.
        n->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++before; }),
                                       RemoveSelf::create(), MoveBy::create(1.f, {10, 0}),
                                       CallFunc::create([&] { ++after; })}));
        // A second, endless action on the same node checks that removal ends the node's other
        // actions too; one left running could keep the node alive or turn a freed one.
        n->runAction(RepeatForever::create(RotateBy::create(1.f, 10)));
        frames(dt < 1.f ? 6 : 1, dt);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 0) << "the sequence went on after its target was cleaned up";
        EXPECT_EQ(scene->getChildrenCount(), 1u);  // only the fixture's node
        EXPECT_FALSE(weak) << "the removed node was not freed";
        // Nothing is asserted here: the extra frames would step any action still registered for
        // the freed node. From the removal on, n is dangling and only weak may be read.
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
    auto* remove = CallFuncN::create([](Node* t) { t->removeFromParent(); });
    n->runAction(Repeat::create(
        Spawn::create({Sequence::create({DelayTime::create(0.05f), remove, CallFunc::create([&] { ++after; })}),
                       MoveBy::create(0.2f, {10, 0})}),
        3));
    // This action belongs to n but moves the fixture's node, so it has to go when n is removed
    // even though its inner target lives on.
    n->runAction(EaseSineOut::create(TargetedAction::create(node, MoveBy::create(1.f, {5, 0}))));
    // Two frames are about 0.033 s, short of the 0.05 s delay, so the node must still exist; the
    // third frame reaches the callback.
    frames(2);
    EXPECT_TRUE(weak);
    frames(1);  // 0.05 s
    EXPECT_FALSE(weak);
    EXPECT_EQ(after, 0);
    frames(5);
}

TEST_F(ActionsTest, ClonesAreFreshAndIndependent) {
    int calls = 0;
    auto* original = Sequence::create({MoveBy::create(0.5f, {10, 0}), CallFunc::create([&] { ++calls; })});
    node->setPosition(0, 0);
    node->runAction(original);
    frames(10);
    Node* other = Node::create();
    scene->addChild(other);
    // The clone is taken 10 frames into the original's run and must start from zero time, not
    // inherit that progress. Both callbacks add to the same counter.
    other->runAction(original->clone());
    // The original is now at frame 30 and done, while the clone is at frame 20 of 30. A clone that
    // had copied the elapsed time would already have made calls 2.
    frames(20);
    EXPECT_EQ(node->getPosition(), Vec2(10, 0));
    EXPECT_EQ(calls, 1);
    frames(10);
    EXPECT_EQ(other->getPosition(), Vec2(10, 0));
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionsTest, SpeedAndTargetedActionAndInstants) {
    Node* other = Node::create();
    scene->addChild(other);
    node->setPosition(0, 0);
    node->runAction(Speed::create(MoveBy::create(1.f, {60, 0}), 2.f));
    // Double speed squeezes the 1 s move into 0.5 s, so it ends on frame 30 and not on frame 29.
    frames(29);
    EXPECT_EQ(running(), 1u);
    frames(1);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(60, 0));

    Node* seen = nullptr;
    node->runAction(Sequence::create({
        TargetedAction::create(other, MoveTo::create(0.1f, {5, 5})), Place::create({1, 2}), Hide::create(),
        ToggleVisibility::create(), ToggleVisibility::create(), CallFuncN::create([&](Node* t) { seen = t; })}));
    // The targeted move takes all 6 frames, and the instants after it run on that same last frame.
    // Hide followed by two toggles ends hidden, and the callback receives the sequence's own
    // target, not the node that TargetedAction moved.
    frames(6);
    EXPECT_EQ(other->getPosition(), Vec2(5, 5));
    EXPECT_EQ(node->getPosition(), Vec2(1, 2));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(seen, node);
    node->runAction(Show::create());
    frames(1);
    EXPECT_TRUE(node->isVisible());

    // Wrappers give null for a null inner action, whereas a sequence skips null members and keeps
    // the rest, hence a size of 1.
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(Sequence::create({nullptr, DelayTime::create(0.5f)})->size(), 1u);
}
