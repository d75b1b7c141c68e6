// The battle scene's input and camera on the running sample stage: the one followed touch
// and where its end goes (5 points a tap for the event engine first, 6 a drag for the world),
// a second finger, a cancelled touch, touches outside play, the held arrow keys, the camera
// on the leader, a drag, the fixed point, the camera-move node and the timed camera moves.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/GameMsgEvent.h"
#include "stage/tests/StagePlaySceneTestSupport.h"

namespace {

// Plays the sample stage in a real scene and feeds it touches and keys through driver_, as a
// player would. Results are read back from the scene: counters of where a touch went, the
// followed-touch flags, the list of held keys and the position of the world node. The camera is
// that node's position, so the camera tests compute where the world should lie and compare.
// Changes that depend on the scene's update need a driver_->step() before they can be checked.
class StagePlayInputTest : public stage_test::StagePlaySceneTest {
protected:
    // Stops unless the stage is really in play state 1 with a world, since the touch and camera
    // tests rely on both.
    void SetUp() override {
        StagePlaySceneTest::SetUp();
        scene = playSampleStage();
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->getPlayState(), 1);
        ASSERT_NE(scene->world(), nullptr);
    }
    // Where the world must be for the point to sit in the middle of the screen.
    eng::Vec2 centred(eng::Vec2 p) const {
        TileMapCombineNode* w = scene->world();
        // 640 and 360 are the middle of the screen. The point is scaled first because the world's
        // zoom stretches its distance from the origin: at scale 1, (300, 200) needs the world at
        // (340, 160).
        return {640.f - p.x * w->getScaleX(), 360.f - p.y * w->getScaleY()};
    }
    void expectNear(eng::Vec2 a, eng::Vec2 b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 0.01f) << what;
        EXPECT_NEAR(a.y, b.y, 0.01f) << what;
    }
    StagePlayScene* scene = nullptr;
    const eng::Vec2 at{400.f, 300.f};
};

TEST_F(StagePlayInputTest, TapsAskTheEventEngineFirstAndDragsGoToTheWorld) {
    struct Case {
        float dx, dy;
        // 5 points still count as a tap and 6 as a drag, in either direction. worldTaps rises by
        // one in each row; what differs is whether the event engine was asked.
        int asked, taps;
    } cases[] = {{5.f, 0.f, 1, 1}, {0.f, -5.f, 1, 1}, {6.f, 0.f, 0, 1}, {0.f, 6.f, 0, 1}, {-6.f, 2.f, 0, 1}};
    for (const Case& c : cases) {
        // The counters run on through the whole scene, so each row compares differences.
        const auto before = scene->touchRoutes();
        driver_->touchDown(at);
        EXPECT_TRUE(scene->hasActiveTouch());
        driver_->touchMove(at + eng::Vec2(c.dx, c.dy));
        EXPECT_EQ(scene->touchMoved(), c.asked == 0) << c.dx << "," << c.dy;
        driver_->touchUp(at + eng::Vec2(c.dx, c.dy));
        EXPECT_EQ(scene->touchRoutes().eventAsked - before.eventAsked, c.asked) << c.dx << "," << c.dy;
        EXPECT_EQ(scene->touchRoutes().worldTaps - before.worldTaps, c.taps) << c.dx << "," << c.dy;
        // Both flags must be cleared by the lift, or the next row would begin with an old touch or
        // as a drag.
        EXPECT_FALSE(scene->hasActiveTouch());
        EXPECT_FALSE(scene->touchMoved());
    }
}

TEST_F(StagePlayInputTest, DuringTheLastStandOrAZoomATouchIsFollowedButReachesNothing) {
    TileMapCombineNode* world = scene->world();
    const auto before = scene->touchRoutes();
    world->vasharnData().running = true;
    driver_->touchDown(at);
    EXPECT_TRUE(scene->hasActiveTouch());
    driver_->touchUp(at);
    EXPECT_FALSE(scene->hasActiveTouch());
    world->vasharnData().running = false;
    scene->screenEffect_Scale("1,1.5,0");  // a zoom of one second
    driver_->touchDown(at);
    driver_->touchUp(at);
    // One comparison covers both blocked taps, the one in the last stand and the one in the zoom.
    EXPECT_EQ(scene->touchRoutes().eventAsked, before.eventAsked);
    EXPECT_EQ(scene->touchRoutes().worldTaps, before.worldTaps);
    // Enough steps to pass the zoom's one second.
    driver_->step(70);
    driver_->touchDown(at);
    driver_->touchUp(at);
    EXPECT_EQ(scene->touchRoutes().eventAsked, before.eventAsked + 1) << "after the zoom taps go on";
}

TEST_F(StagePlayInputTest, ASecondFingerIsIgnoredAndACancelledTouchIsReleased) {
    const auto before = scene->touchRoutes();
    // The second argument is the finger's id; the scene follows the id that came down first.
    driver_->touchDown(at, 0);
    driver_->touchDown(at + eng::Vec2(200.f, 0.f), 1);
    driver_->touchMove(at + eng::Vec2(300.f, 0.f), 1);
    EXPECT_FALSE(scene->touchMoved()) << "the second finger moves nothing";
    driver_->touchUp(at + eng::Vec2(300.f, 0.f), 1);
    EXPECT_TRUE(scene->hasActiveTouch());
    EXPECT_EQ(scene->touchRoutes().worldTaps, before.worldTaps);
    driver_->touchUp(at, 0);
    // The first finger still gets its tap, so the second one neither ended nor replaced it.
    EXPECT_EQ(scene->touchRoutes().worldTaps, before.worldTaps + 1);

    driver_->touchDown(at, 2);
    driver_->touchCancel(2);
    EXPECT_FALSE(scene->hasActiveTouch()) << "a cancelled touch does not block later ones";
    EXPECT_EQ(scene->touchRoutes().worldTaps, before.worldTaps + 1);
    driver_->touchDown(at, 3);
    EXPECT_TRUE(scene->hasActiveTouch());
    driver_->touchUp(at, 3);

    // Outside play touches are claimed and not followed; one followed into state 2 is released.
    driver_->touchDown(at, 4);
    scene->changeGamePlayState(2);
    driver_->touchUp(at, 4);
    EXPECT_FALSE(scene->hasActiveTouch());
    driver_->touchDown(at, 5);
    EXPECT_FALSE(scene->hasActiveTouch());
    driver_->touchUp(at, 5);
    scene->changeGamePlayState(1);
}

TEST_F(StagePlayInputTest, HeldArrowsKeepTheNewestLastAndStartTheManualMove) {
    TileMapCombineNode* world = scene->world();
    // Switched off first, so that the flag seen below can only come from the key press.
    world->setManualMove(false);
    driver_->keyDown(eng::KeyCode::Left);
    EXPECT_TRUE(world->isManualMove());
    driver_->keyDown(eng::KeyCode::Right);
    // The list shows Left as 26 and Right as 27.
    EXPECT_EQ(scene->heldKeys(), (std::vector<int>{26, 27}));
    // Left goes down again without a release. It moves to the end of the list and is not entered
    // twice.
    driver_->keyDown(eng::KeyCode::Left);
    EXPECT_EQ(scene->heldKeys(), (std::vector<int>{27, 26}));
    driver_->keyDown(eng::KeyCode::A);  // not an arrow
    EXPECT_EQ(scene->heldKeys().size(), 2u);
    driver_->step(5);  // the tick reads the list
    driver_->keyUp(eng::KeyCode::Right);
    EXPECT_EQ(scene->heldKeys(), (std::vector<int>{26}));
    // Given a value so that the reset to 0 on letting go of the last arrow can be seen.
    world->setKeyMoveTime(3.f);
    driver_->keyUp(eng::KeyCode::Left);
    EXPECT_TRUE(scene->heldKeys().empty());
    EXPECT_FLOAT_EQ(world->getKeyMoveTime(), 0.f);
}

TEST_F(StagePlayInputTest, HeldArrowsWalkTheLeaderAsThePadDoes) {
    B2DBodyNode* l = scene->world()->getHeroLeaderB2DBodyNode();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(scene->padVisible());
    EXPECT_FALSE(scene->padSteering());
    const eng::Vec2 from = l->getPosition();
    driver_->keyDown(eng::KeyCode::Up);
    EXPECT_TRUE(scene->padSteering());
    driver_->step(45);
    const float held = l->getPosition().y - from.y;
    // Compared with a minimum distance and not an exact one, as the walk depends on the leader's
    // movement in the world.
    EXPECT_GT(held, 40.f) << "the leader walks while the arrow is held";
    EXPECT_LT(std::fabs(l->getPosition().x - from.x), 20.f) << "straight up";
    driver_->keyUp(eng::KeyCode::Up);
    EXPECT_FALSE(scene->padSteering());
    driver_->step(60);
    // The leader may still travel up to 80 points after the release; the limit only rules out
    // walking on.
    EXPECT_LT(l->getPosition().y - from.y, held + 80.f) << "and stops soon after it is let go";
}

TEST_F(StagePlayInputTest, LettingGoOfThePadWhileItAimsTheDiskFiresTheDiskInstead) {
    GameMsgEvent* events = GameMsgEvent::getInstance();
    // Both queues are emptied so that the sums below count just the shot from this test.
    events->stageQueue.clear();
    events->commonQueue.clear();
    scene->setSkillDiskTouchFlag(true);
    scene->padReleased();
    // The release uses up the flag, so the second release below takes the other path.
    EXPECT_FALSE(scene->skillDiskTouchFlag());
    EXPECT_EQ(events->stageQueue.size() + events->commonQueue.size(), 1u);
    scene->padReleased();  // without the flag: the drag aim, no shot
    EXPECT_EQ(events->stageQueue.size() + events->commonQueue.size(), 1u);
    scene->padMoveStarted();
    EXPECT_TRUE(scene->world()->isManualMove());
}

TEST_F(StagePlayInputTest, TheBackKeyReachesTheHookOfTheMoment) {
    int whileLoading = 0, after = 0;
    // The hooks capture the two counters by reference, so they are valid only while this test
    // runs.
    stagePlaySceneHooks().backKeyWhileLoading = [&](StagePlayScene&) { ++whileLoading; };
    stagePlaySceneHooks().backKeyAfterLoading = [&](StagePlayScene&) { ++after; };
    driver_->keyUp(eng::KeyCode::Back);
    EXPECT_EQ(after, 1);
    scene->setLoading(true);
    driver_->keyUp(eng::KeyCode::Back);
    EXPECT_EQ(whileLoading, 1);
    scene->setLoading(false);
}

TEST_F(StagePlayInputTest, TheCameraFollowsTheLeaderExceptWhileAFingerDrags) {
    TileMapCombineNode* world = scene->world();
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    // The camera is placed during the update, so each expected position below is preceded by a
    // step.
    driver_->step();
    expectNear(world->getPosition(), centred(leader->getPosition()), "on the leader");

    driver_->touchDown(at);
    driver_->touchMove(at + eng::Vec2(40.f, 0.f));
    const eng::Vec2 held = world->getPosition();
    // Moves the leader away while the finger is down, so a camera that still followed would show a
    // difference.
    leader->setPosition(leader->getPosition() + eng::Vec2(50.f, 30.f));
    driver_->step();
    expectNear(world->getPosition(), held, "a drag holds the camera");
    driver_->touchUp(at + eng::Vec2(40.f, 0.f));
    driver_->step();
    expectNear(world->getPosition(), centred(leader->getPosition()), "caught up after the lift");

    // The fixed point wins over the leader; freeing it stores the leader's position.
    scene->setCamFixedPoint({300.f, 200.f});
    driver_->step();
    expectNear(world->getPosition(), centred({300.f, 200.f}), "fixed point");
    scene->freeCamFixedPoint();
    EXPECT_FALSE(scene->isCamFixed());
    expectNear(scene->camFixedPoint(), leader->getPosition(), "freed at the leader");

    // A camera-move node wins over both; once it leaves the battle the camera is free.
    scene->setCamFixedPoint({300.f, 200.f});
    eng::Node* node = eng::Node::create();
    node->setPosition({-20.f, 10.f});
    leader->addChild(node);
    scene->setCameraMoveNode(node);
    driver_->step();
    // The node's own offset is subtracted from the leader's position: (-20, 10) puts the centre 20
    // to the right of the leader and 10 below.
    expectNear(world->getPosition(), centred(leader->getPosition() - eng::Vec2(-20.f, 10.f)), "move node");
    node->removeFromParent();
    driver_->step();
    // The scene drops the pointer itself in the update after the node has left the tree; the fixed
    // point set earlier is then used again.
    EXPECT_EQ(scene->cameraMoveNode(), nullptr);
    expectNear(world->getPosition(), centred({300.f, 200.f}), "back to the fixed point");
    scene->freeCamFixedPoint();
}

TEST_F(StagePlayInputTest, TimedCameraMovesLockTheCameraByTheirTag) {
    TileMapCombineNode* world = scene->world();
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    // Tag 0: there, hold, then back to the leader.
    scene->setCamMoveAni(0, {500.f, 500.f}, 0.2f, 0.3f);
    EXPECT_TRUE(scene->isCamLocked());
    // Past the 0.2 s move but still within its 0.3 s hold, so the camera is at rest on the target.
    // The 30 steps that follow outlast the hold.
    driver_->step(15);
    expectNear(world->getPosition(), centred({500.f, 500.f}), "moved there");
    driver_->step(30);
    EXPECT_FALSE(scene->isCamLocked());
    driver_->step();
    expectNear(world->getPosition(), centred(leader->getPosition()), "the leader again");

    // Tag 1: stays locked where it went, until a move of another tag ends.
    scene->setCamMoveAni(1, {500.f, 500.f}, 0.1f, 0.1f);
    driver_->step(30);
    // Move and hold are both over by now, and tag 1 still keeps the lock.
    EXPECT_TRUE(scene->isCamLocked());
    expectNear(world->getPosition(), centred({500.f, 500.f}), "kept there");
    // With no travel and no hold this tag 0 move ends almost at once, and its end also lifts the
    // lock left by tag 1.
    scene->setCamMoveAni(0, {100.f, 100.f}, 0.f, 0.f);
    driver_->step(3);
    EXPECT_FALSE(scene->isCamLocked());

    // Ending a move by hand releases it the same way.
    scene->setCamMoveAni(0, {100.f, 100.f}, 5.f, 5.f);
    // The move has nearly all of its 10 s ahead, so the lock can only be gone because of this
    // call.
    scene->delCamMoveAni();
    EXPECT_FALSE(scene->isCamLocked());
}

}  // namespace
