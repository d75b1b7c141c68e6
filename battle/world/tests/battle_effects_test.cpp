// The world's effects without units: the last-stand light at a point and the dash zoom.
#include <gtest/gtest.h>

#include "battle/world/BattleEffects.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/testing/HeadlessDriver.h"

namespace {

class BattleEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->setSearchPaths({std::string(GAME_TEST_BUILD_DIR) + "/"});
        scene = eng::Scene::create();
        driver.runScene(scene);
        world = eng::Node::create();
        scene->addChild(world);
    }
    eng::HeadlessDriver driver;
    eng::Scene* scene = nullptr;
    eng::Node* world = nullptr;
};

TEST_F(BattleEffectsTest, LightPlaysAtThePointAndGoesAfterThreeSeconds) {
    std::string asked;
    BattleEffects fx({world, 1000.f, [&](const std::string& json, const std::string& atlas) {
                          asked = json;
                          return eng::SkeletonNode::createWithFiles(json, atlas);
                      }});
    eng::Node* light = fx.addLightAni({40, 200});
    EXPECT_EQ(asked, "Res/effects/skill_effect/vasharn light.json");
    ASSERT_NE(light, nullptr) << "the content pack's light skeleton";
    EXPECT_EQ(light->getLocalZOrder(), 2 * int((1000 - 200) / 10) + 1);
    EXPECT_EQ(light->getPosition(), eng::Vec2(40, 200));
    driver.advance(2.9f);
    EXPECT_EQ(world->getChildrenCount(), 1u);
    driver.advance(0.2f);
    EXPECT_EQ(world->getChildrenCount(), 0u);

    BattleEffects none({world, 1000.f, [](const std::string&, const std::string&) -> eng::SkeletonNode* { return nullptr; }});
    EXPECT_EQ(none.addLightAni({0, 0}), nullptr);
}

TEST_F(BattleEffectsTest, ADashZoomReplacesTheRunningOne) {
    BattleEffects fx({world, 1000.f, {}});
    fx.dashMapScaleActionRun(2.f, 1.f);
    driver.advance(0.5f);
    fx.dashMapScaleActionRun(0.5f, 0.5f);
    driver.advance(1.f);
    EXPECT_FLOAT_EQ(world->getScale(), 0.5f);
}

}  // namespace
