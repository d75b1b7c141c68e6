/*
 * Plays the demo scene frame by frame, first left alone and then under a scripted tap and back
 * key. Stepping the driver moves both the actions and the input player on, and the results are
 * read from the demo layer, the audio backend and the director. Each part builds on the frames
 * before it, so the order matters.
 */
#include <gmock/gmock.h>

#include "app/DemoScene.h"
#include "app/GameOptions.h"
#include "app/tests/AppTestSupport.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/TextureCache.h"

using app_test::AppTest;

namespace {

TEST_F(AppTest, DemoSceneRunsHeadlessWithSpritesLabelAndActions) {
    driver_->runScene(DemoLayer::createScene());
    auto* demo = dynamic_cast<DemoLayer*>(driver_->runningScene()->getChildByTag(DemoLayer::kTag));
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(demo->spinner(), nullptr);
    ASSERT_NE(demo->mover(), nullptr);
    ASSERT_NE(demo->star(), nullptr);
    EXPECT_NE(eng::TextureCache::getInstance()->getTextureForKey(DemoTextures::checkerKey()), nullptr);
    const eng::Vec2 start = demo->mover()->getPosition();
    driver_->step(30);
    EXPECT_GT(demo->spinner()->getRotation(), 0.f);
    EXPECT_GT(demo->mover()->getPosition().x, start.x);

    // Scripted input: a tap moves the star, the back key ends the run.
    InputPlayer player(parseInputScript("2 tap 300 200\n4 key back\n"));
    player.start();
    // Three frames reach the tap on frame 2 but not the key on frame 4; the two stepped afterwards
    // do.
    driver_->step(3);
    EXPECT_EQ(demo->taps(), 1);
    EXPECT_FLOAT_EQ(demo->star()->getPositionX(), 300.f);
    EXPECT_EQ(audio()->currentMusic(), "Res/sound/h_main_title.mp3");
    EXPECT_EQ(audio()->calls().back().path, "Res/sound/fx_menu.mp3");
    EXPECT_FALSE(eng::Director::getInstance()->isEnding());
    driver_->step(2);
    EXPECT_TRUE(eng::Director::getInstance()->isEnding());
    eng::TextureCache::destroyInstance();
}

}  // namespace
