// The virtual pad on its sample layout: the move ball follows the touch, the pad moves once
// 20 points from the rest ball (value 30, the skill disk aimed when shown), and a release puts
// everything back.
#include "stage/VirtualPadLayer.h"

#include "stage/tests/StageScreenTestSupport.h"

namespace {

struct RecordingPadWorld : VirtualPadWorld {
    int started = 0, released = 0, targetHidden = 0;
    bool diskShown = false, diskFlag = false;
    void padMoveStarted() override { ++started; }
    bool isSkillDiskShown() const override { return diskShown; }
    bool skillDiskTouchFlag() const override { return diskFlag; }
    void setSkillDiskTouchFlag(bool on) override { diskFlag = on; }
    void hideTargetMarker() override { ++targetHidden; }
    void padReleased() override { ++released; }
};

using VirtualPadLayerTest = stage_test::StageScreenTest;

TEST_F(VirtualPadLayerTest, MovesPastTwentyPointsAndReleasesBackToRest) {
    for (bool disk : {false, true}) {
        SCOPED_TRACE(disk ? "skill disk shown" : "no skill disk");
        virtualPadLayer* pad = virtualPadLayer::create();
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(pad);
        driver_->runScene(scene);
        RecordingPadWorld world;
        world.diskShown = disk;
        pad->setWorld(&world);
        ASSERT_NE(pad->moveBall(), nullptr);
        ASSERT_NE(pad->stopBall(), nullptr);
        EXPECT_FALSE(pad->moveBall()->isVisible());
        const eng::Vec2 rest = pad->stopBall()->getPosition();

        pad->pressVirtualPad(virtualPadLayer::Touch::Began, {rest.x + 10.f, rest.y});
        EXPECT_TRUE(pad->moveBall()->isVisible());
        EXPECT_FALSE(pad->stopBall()->isVisible());
        EXPECT_FALSE(pad->isMoving());
        EXPECT_FLOAT_EQ(pad->padValue(), 0.f);
        pad->pressVirtualPad(virtualPadLayer::Touch::Moved, {rest.x + 12.f, rest.y + 16.f});  // 20 points
        EXPECT_TRUE(pad->isMoving());
        EXPECT_FLOAT_EQ(pad->padValue(), 30.f);
        EXPECT_EQ(world.started, 1);
        EXPECT_EQ(world.diskFlag, disk);
        EXPECT_EQ(world.targetHidden, disk ? 0 : 1);
        pad->pressVirtualPad(virtualPadLayer::Touch::Moved, {rest.x + 40.f, rest.y});
        EXPECT_EQ(world.started, 1);
        EXPECT_FLOAT_EQ(pad->moveBall()->getPositionX(), rest.x + 40.f);

        pad->pressVirtualPad(virtualPadLayer::Touch::Ended, {rest.x + 40.f, rest.y});
        EXPECT_EQ(world.released, 1);
        EXPECT_FALSE(pad->isMoving());
        EXPECT_FALSE(pad->isPressed());
        EXPECT_FLOAT_EQ(pad->padValue(), 0.f);
        EXPECT_FLOAT_EQ(pad->moveBall()->getPositionX(), rest.x);
        EXPECT_TRUE(pad->stopBall()->isVisible());
        EXPECT_FALSE(pad->moveBall()->isVisible());
        // A release without a press does nothing more.
        pad->pressVirtualPad(virtualPadLayer::Touch::Ended, rest);
        EXPECT_EQ(world.released, 1);
        // A real tap on the circle goes through the same touch handler.
        ASSERT_TRUE(driver_->tapNode(pad->circle()));
        EXPECT_EQ(world.released, 2);
        pad->setWorld(nullptr);
    }
}

}  // namespace
