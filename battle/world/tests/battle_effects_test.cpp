// The world's effects: the last-stand light at a point, the dash zoom, particle bursts (one
// whose system never ends), the kill-combo text, the last-stand banner and the pull test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "battle/units/B2DBodyNode.h"
#include "engine/nodes/Label.h"
#include "data/util/SkeletonUtils.h"
#include "engine/skeleton/SkeletonData.h"

#include "battle/world/BattleEffects.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/testing/HeadlessDriver.h"

namespace {

// Gives each test a running scene with an empty world node under it. The effects attach to that
// node, so its child count tells whether an effect has come or gone, and time passes only through
// driver.advance.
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
    // The loader notes the file it is asked for and then really loads it, so both the path and the
    // resulting node can be checked.
    BattleEffects fx({world, 1000.f, [&](const std::string& json, const std::string& atlas) {
                          asked = json;
                          return eng::SkeletonNode::createWithFiles(json, atlas);
                      }});
    eng::Node* light = fx.addLightAni({40, 200});
    EXPECT_EQ(asked, "Res/effects/skill_effect/vasharn light.json");
    ASSERT_NE(light, nullptr) << "the content pack's light skeleton";
    // Draw order follows height: y 200 in a world of 1000 gives 2 * 80 + 1 = 161. A smaller y
    // gives a larger order and is drawn in front.
    EXPECT_EQ(light->getLocalZOrder(), 2 * int((1000 - 200) / 10) + 1);
    EXPECT_EQ(light->getPosition(), eng::Vec2(40, 200));
    driver.advance(2.9f);
    EXPECT_EQ(world->getChildrenCount(), 1u);
    driver.advance(0.2f);
    EXPECT_EQ(world->getChildrenCount(), 0u);

    // When the loader has no skeleton to give, the caller gets null instead of an empty node.
    BattleEffects none({world, 1000.f, [](const std::string&, const std::string&) -> eng::SkeletonNode* { return nullptr; }});
    EXPECT_EQ(none.addLightAni({0, 0}), nullptr);
}

TEST_F(BattleEffectsTest, ADashZoomReplacesTheRunningOne) {
    BattleEffects fx({world, 1000.f, {}});
    fx.dashMapScaleActionRun(2.f, 1.f);
    driver.advance(0.5f);
    // This call comes half a second after the first. The scale must settle at its 0.5, with
    // nothing left of the zoom before it.
    fx.dashMapScaleActionRun(0.5f, 0.5f);
    driver.advance(1.f);
    EXPECT_FLOAT_EQ(world->getScale(), 0.5f);
}

TEST_F(BattleEffectsTest, BurstsLeaveAfterTheirSystemAndAnEndlessOneAfterABoundedTime) {
    BattleEffects fx({world, 1000.f, {}});
    // zv_tmv lasts 0.5 s: its holder goes 0.1 s after.
    eng::Node* burst = fx.addParticleBurst(BattleEffects::kTeleportParticle, {10, 40}, 7);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getLocalZOrder(), 7);
    // Holds a reference of its own, because the world drops the burst on removal and the getParent
    // call after that would read a freed node.
    eng::RefPtr<eng::Node> held(burst);
    // 0.55 s lies between the system's end at 0.5 s and the removal at 0.6 s; the next step, to
    // 0.65 s, passes it.
    driver.advance(0.55f);
    EXPECT_NE(burst->getParent(), nullptr);
    driver.advance(0.1f);
    EXPECT_EQ(burst->getParent(), nullptr);

    // A system with duration -1 never ends by itself.
    const auto path = std::filesystem::temp_directory_path() / "endless_burst_test.plist";
    std::ifstream in(std::string(GAME_TEST_BUILD_DIR) + "/Res/effects/particle/zv_tmv.plist");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "<key>duration</key><real>0.5</real>";
    // Without this stop a changed plist would make the replace below throw, since its position
    // would be npos.
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "<key>duration</key><real>-1</real>");
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the burst loads it.
    std::ofstream(path) << text;
    eng::Node* endless = fx.addParticleBurst({"Res/effects/particle/p_tmv.png", path.c_str()}, {0, 0}, 0);
    ASSERT_NE(endless, nullptr);
    eng::RefPtr<eng::Node> heldEndless(endless);
    // Adding the usual 0.1 s to a duration of -1 would give a negative wait and remove the burst
    // immediately, so it has to be seen alive first.
    driver.advance(0.2f);
    EXPECT_NE(endless->getParent(), nullptr) << "not removed at once";
    driver.advance(BattleEffects::kEndlessBurstSeconds);
    EXPECT_EQ(endless->getParent(), nullptr) << "removed after a bounded time";
    std::filesystem::remove(path);

    EXPECT_EQ(fx.addParticleBurst({"x.png", "Res/effects/particle/none.plist"}, {0, 0}, 0), nullptr);
    EXPECT_STREQ(BattleEffects::goldParticleFile(1), "Res/effects/particle/zv_gold_1.plist");
    // One coin and ten coins have files of their own, and a count of 0 still gets a valid file
    // instead of null.
    EXPECT_STREQ(BattleEffects::goldParticleFile(10), "Res/effects/particle/zv_gold_many.plist");
    EXPECT_STREQ(BattleEffects::goldParticleFile(0), "Res/effects/particle/zv_gold_small.plist");
}

TEST_F(BattleEffectsTest, KillComboTextOnlyForOneToTen) {
    BattleEffects fx({world, 1000.f, {}});
    EXPECT_EQ(fx.showKillComboCount({0, 0}, 0), nullptr);
    EXPECT_EQ(fx.showKillComboCount({0, 0}, 11), nullptr);
    EXPECT_EQ(world->getChildrenCount(), 0u);
    for (int count : {1, 10}) {
        eng::Node* text = fx.showKillComboCount({50, 200}, count);
        ASSERT_NE(text, nullptr) << count;
        // The text stands 100 above the given point, and its draw order comes from that raised
        // height: 2 * 70 + 1 = 141, not the 161 of y 200.
        EXPECT_EQ(text->getPosition(), eng::Vec2(50, 300));
        EXPECT_EQ(text->getLocalZOrder(), 2 * int((1000 - 300) / 10) + 1);
        auto* label = dynamic_cast<eng::Label*>(text->getChildren().at(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "X" + std::to_string(count));
    }
    // Each text is gone after 1.9 s, so 2 s clears both.
    driver.advance(2.f);  // rise 0.4 s, stay 1.5 s, gone
    EXPECT_EQ(world->getChildrenCount(), 0u);
}

// The second banner starts at 1 s. The first one's removal would fall due at 2 s, so a timer that
// removed whichever banner is showing would take the second a second early. At 2.9 s it must still
// be there, and at 3.1 s it must be gone.
TEST_F(BattleEffectsTest, TwoBannersLeaveOneThatGoesTwoSecondsAfterTheSecond) {
    BattleEffects fx({world, 1000.f, {}});
    ASSERT_NE(fx.showVasharnSkillRunText({0, 0}, 5), nullptr);
    driver.advance(1.f);
    eng::Node* second = fx.showVasharnSkillRunText({0, 0}, 5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(world->getChildrenCount(), 1u);
    EXPECT_EQ(second->getLocalZOrder(), 5);
    driver.advance(1.9f);
    EXPECT_EQ(world->getChildrenCount(), 1u) << "the first banner's end does not take the second";
    driver.advance(0.2f);
    EXPECT_EQ(world->getChildrenCount(), 0u);
}

// Apart from the unit that is pulled, each candidate fails exactly one condition, so a dropped
// check shows up as a wrong count or a changed pull value.
TEST_F(BattleEffectsTest, PullTakesMovableUnitsInsideThePullBoxOnly) {
    // A pulling skeleton: its "pull_box" is a 200 x 200 square around its origin.
    const char* json = R"({"skeleton":{"spine":"3.6"},"bones":[{"name":"root"}],
        "slots":[{"name":"pull_box","bone":"root","attachment":"pull_box"}],
        "skins":{"default":{"pull_box":{"pull_box":{"type":"boundingbox","vertexCount":4,
        "vertices":[-100,-100,100,-100,100,100,-100,100]}}}},"animations":{"stand":{}}})";
    auto data = eng::skel::SkeletonData::fromJson(json);
    ASSERT_NE(data, nullptr);
    eng::RefPtr<eng::SkeletonNode> skeleton(eng::SkeletonNode::createWithData(data));
    b2World physics(b2Vec2(0, 0));
    auto unitAt = [&](eng::Vec2 p, b2BodyType type, int pullAllowed) {
        B2DBodyNode* u = B2DBodyNode::create();
        u->setPosition(p);
        b2BodyDef def;
        def.type = type;
        u->body = physics.CreateBody(&def);
        u->pullAllowed = pullAllowed;
        // The units have no parent node, so this reference is what keeps them alive to the end of
        // the test.
        return eng::RefPtr<B2DBodyNode>(u);
    };
    // With the puller at (500, 500) the box spans 400 to 600 on both axes. The static unit and the
    // immune one stand inside it and are refused for their body type and their pullAllowed of 0;
    // the last, at x 700, is simply too far away.
    auto puller = unitAt({500, 500}, b2_dynamicBody, 1);
    auto inside = unitAt({560, 500}, b2_dynamicBody, 1);
    auto statik = unitAt({450, 500}, b2_staticBody, 1);
    auto immune = unitAt({500, 550}, b2_dynamicBody, 0);
    auto outside = unitAt({700, 500}, b2_dynamicBody, 1);
    const std::vector<B2DBodyNode*> candidates = {inside.get(), statik.get(), immune.get(), outside.get()};
    std::vector<eng::Vec2> box;
    getDefaultSkinBoundingboxPoint(skeleton->getSkeleton(), "pull_box", "pull_box", box);
    // Makes sure the box is really found on the skeleton, so that a wrong count below points to
    // the pull test and not to a box without points.
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(BattleEffects::checkRunPullAction(skeleton.get(), puller.get(), candidates), 1);
    // Entry 1 holds the distance, 560 - 500 = 60, and entry 0 the direction in degrees: 180 points
    // left, from the unit back to the puller. Units that are not pulled keep a distance of 0.
    EXPECT_FLOAT_EQ(inside->pullValues[1], 60.f);
    EXPECT_NEAR(inside->pullValues[0], 180.f, 1e-3f) << "towards the puller";
    for (const auto* u : {statik.get(), immune.get(), outside.get()}) EXPECT_EQ(u->pullValues[1], 0.f);
    // The bodies belong to the physics world, which frees them itself, so the nodes let go of
    // their pointers before they are released.
    for (auto* u : {puller.get(), inside.get(), statik.get(), immune.get(), outside.get()}) u->body = nullptr;
}

}  // namespace
