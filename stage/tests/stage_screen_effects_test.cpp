// The battle's screen effects on a map holder and a world node: the effect texts, the shake's
// moves, colour flashes and fades, zooms, the overlay slots and the soldier-skill camera pan.
#include <gtest/gtest.h>

#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "engine/core/Scene.h"
#include "stage/hud/StageScreenEffects.h"

namespace {

TEST(ScreenEffectTexts, ReadersTakeThreeNumericFieldsAndRefuseTheRest) {
    auto shake = readShakeText("30,3,0.1");
    ASSERT_TRUE(shake);
    EXPECT_FLOAT_EQ(shake->dx, 30.f);
    EXPECT_EQ(shake->count, 3);
    EXPECT_FLOAT_EQ(shake->duration, 0.1f);
    // Taken together, these texts ask for exactly three fields, each read to its last character as
    // a finite number. "0.1s" fails on its tail, and "nan" and "inf" fail although the standard
    // number parsers accept them.
    for (const char* bad : {"", "30,3", "30,,0.1", "a,3,0.1", "30,3,x", "30,3,0.1s", "nan,3,0.1", "30,inf,1"})
        EXPECT_FALSE(readShakeText(bad)) << bad;
    EXPECT_FLOAT_EQ(readShakeText("30,3,-2")->duration, 0.f);  // negative durations count as 0
    auto colour = readColorText("color_red,0.5,1");
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->colour, "color_red");
    EXPECT_FALSE(readColorText("color_red,half,1"));
    auto zoom = readZoomText("0.5,1.8,0");
    ASSERT_TRUE(zoom);
    EXPECT_FLOAT_EQ(zoom->scale, 1.8f);
    EXPECT_EQ(zoom->reset, 0);
    for (const char* bad : {"0.5,0,0", "0.5,-1,1", "0.5,1.8"}) EXPECT_FALSE(readZoomText(bad)) << bad;
    // Uncut, this would be a valid text with a count of 0. The cut keeps "30," and 252 zeros, so
    // the second comma and the duration are lost and the text is refused.
    EXPECT_FALSE(readShakeText("30," + std::string(300, '0') + ",0.1"));  // cut at 255 characters: two fields
    // Out-of-range counts fall back to 2 and are not clamped to the nearest limit: 9 gives 2, not
    // 8.
    struct Case { int count, moves; } counts[] = {{3, 3}, {4, 4}, {8, 8}, {9, 2}, {2, 2}, {0, 2}, {-5, 2}};
    for (const Case& c : counts) EXPECT_EQ(shakeMoveCount(c.count), c.moves) << c.count;
}

// Fixture with two nested targets: the shake moves the holder and the zoom scales the world node
// inside it, so a test can read either one without the other disturbing it. The effects node is a
// sibling of the holder, so its layers neither shake nor zoom with the map.
class StageScreenEffectsTest : public UnitTestContent {
protected:
    void SetUp() override {
        UnitTestContent::SetUp();
        holder = eng::Node::create();
        worldNode = eng::Node::create();
        holder->addChild(worldNode);
        stage->addChild(holder);
        effects = StageScreenEffects::create();
        stage->addChild(effects, 5);
        // The order matters: the shaken node comes first, then the scaled one.
        effects->setTargets(holder, worldNode);
        effects->setUnitViews(&world->scene, world.get());
    }
    eng::Node* holder = nullptr;
    eng::Node* worldNode = nullptr;
    StageScreenEffects* effects = nullptr;
};

TEST_F(StageScreenEffectsTest, ShakeAlternatesAndASecondShakeStartsFromTheOrigin) {
    // The sides are the expected order of swings, starting to the left. A count of 9 falls back to
    // two moves, hence "-+".
    struct Case { const char* text; const char* sides; } cases[] = {
        {"30,3,0.1", "-+-"}, {"30,4,0.1", "-+-+"}, {"30,9,0.1", "-+"}, {"30,6,0.05", "-+-+-+"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(effects->runAnimationEvent("shake_scr", c.text));
        std::string sides;
        // Sixty frames are one second, longer than the longest case here, so the checks after the
        // loop see the holder at rest.
        for (int i = 0; i < 60; ++i) {
            frames(1);
            const float x = holder->getPositionX();
            // Positions within 5 points of the centre count as no side, so the crossings and the
            // final return to 0 add no character.
            const char side = x <= -5.f ? '-' : x >= 5.f ? '+' : 0;  // the side the holder heads to
            // Several frames on one side give one character, so the string's length is the number
            // of swings.
            if (side && (sides.empty() || sides.back() != side)) sides += side;
        }
        EXPECT_EQ(sides, c.sides) << c.text;
        EXPECT_FLOAT_EQ(holder->getPositionX(), 0.f) << c.text;
        EXPECT_EQ(holder->getNumberOfRunningActions(), 0u) << c.text;
    }
    effects->screenEffect_Shake("30,8,0.1");
    frames(3);
    EXPECT_NE(holder->getPositionX(), 0.f);
    effects->screenEffect_Shake_b();  // the second shake puts the holder back first
    EXPECT_FLOAT_EQ(holder->getPositionX(), 0.f);
    // A text that cannot be read starts nothing, and it also stops the shake begun by the call
    // before: no action is left on the holder.
    effects->screenEffect_Shake("bad");
    EXPECT_EQ(holder->getNumberOfRunningActions(), 0u);
}

TEST_F(StageScreenEffectsTest, ColourFlashFadesAndFullScreenFades) {
    effects->runAnimationEvent("fx_color", "color_red,0.5,1");
    ASSERT_NE(effects->colorLayer(), nullptr);
    // Half a second in, the layer is about half opaque. The next 32 frames take it just past one
    // second, when it must have removed itself.
    frames(30);
    EXPECT_NEAR(effects->colorLayer()->getOpacity(), 127, 2);
    frames(32);
    EXPECT_EQ(effects->colorLayer(), nullptr);
    effects->screenEffect_Color_white_out();
    frames(30);
    ASSERT_NE(effects->colorLayer(), nullptr);
    // The white-out runs the other way from the flash: after half a second it is almost opaque.
    // The margin of 2 allows for frame rounding.
    EXPECT_GE(effects->colorLayer()->getOpacity(), 253);
    // An unknown fade type leaves no layer behind (it would take every touch).
    effects->initScrColorEffRun();
    effects->setFullScreenFadeInOutAni(7, 1.f, "color_black", 1);
    EXPECT_EQ(effects->colorLayer(), nullptr);
    effects->setFullScreenFadeInOutAni(2, 0.5f, "color_black", 1);
    // This is twice the fade's 0.5 seconds, which shows that the finished black layer stays up,
    // fully opaque.
    frames(60);
    ASSERT_NE(effects->colorLayer(), nullptr);
    EXPECT_EQ(effects->colorLayer()->getOpacity(), 255);
    // Kept for comparison: a flash started over a standing fade must put its own layer in the
    // slot.
    eng::Node* kept = effects->colorLayer();
    effects->screenEffect_Color("color_white,0.5,0.2");
    EXPECT_NE(effects->colorLayer(), kept);
    effects->setFullScreenFadeInOutAni(1, -3.f, "color_black", 0);  // negative: at once
    frames(2);
    EXPECT_EQ(effects->colorLayer(), nullptr);
}

TEST_F(StageScreenEffectsTest, ZoomsScaleTheWorldAndRefuseBadScales) {
    effects->runAnimationEvent("zoom", "0.5,1.8,0");
    // Forty frames outlast the 0.5 second zoom. The scale stays at 1.8 until "zoom_end" brings it
    // back to 1.2, the resting scale.
    frames(40);
    EXPECT_NEAR(worldNode->getScale(), 1.8f, 1e-3f);
    effects->runAnimationEvent("zoom_end", "");
    frames(2);
    EXPECT_NEAR(worldNode->getScale(), 1.2f, 1e-3f);
    // Zero and negative scales are refused by the text call and the direct call alike. The 20
    // frames that follow outlast both 0.2 second durations, so an accepted zoom would show.
    effects->screenEffect_Scale("0.2,0,0");
    effects->setMapScaleAni(-1.f, 0.2f, 0.f, 1.f);
    frames(20);
    EXPECT_NEAR(worldNode->getScale(), 1.2f, 1e-3f);
    // Scale to 2 in 0.1 seconds, hold for 0.2, then go to 1.5 in 0.1. Frame 10 (0.17 seconds)
    // falls in the hold, and frame 40 (0.67 seconds) is past the end at 0.4.
    effects->setMapScaleAni(2.f, 0.1f, 0.2f, 0.1f, 1.5f);
    frames(10);
    EXPECT_NEAR(worldNode->getScale(), 2.f, 1e-3f);
    frames(30);
    EXPECT_NEAR(worldNode->getScale(), 1.5f, 1e-3f);
}

TEST_F(StageScreenEffectsTest, OverlaySlotsReplaceTheirOwnKind) {
    effects->showFocusSpineAniNode();
    eng::Node* first = effects->focusBezel();
    ASSERT_NE(first, nullptr);
    effects->showFocusSpineAniNode();
    EXPECT_NE(effects->focusBezel(), first);
    effects->screenVasharnSkillEffect();
    ASSERT_NE(effects->lastStandGlow(), nullptr);
    effects->removeScrVasharnSkillEffect();
    EXPECT_EQ(effects->lastStandGlow(), nullptr);
    effects->showSpineAnimation(5);  // other kinds: an empty holder
    ASSERT_NE(effects->animationHolder(), nullptr);
    EXPECT_TRUE(effects->animationHolder()->getChildren().empty());
    effects->removeSpineAniNode(1);
    EXPECT_EQ(effects->animationHolder(), nullptr);
}

TEST_F(StageScreenEffectsTest, SoldierPanHoldsThreeSecondsForItsAwakenedSkill) {
    _ST_J_HERO_INFO l = makeHero("chhero_3"), s = makeHero("chmerce_7");
    B2DBodyNode* leader = world->spawnHero(&l, 0, {300, 300}, true);
    B2DBodyNode* soldier = world->spawnHero(&s, 1, {500, 300});
    struct Case { const char* skill; float hold; } cases[] = {{"skmcny_aw_3", 3.f}, {"sk_mc7_0", 1.f}};
    for (const Case& c : cases) {
        effects->runSkillNamePan(soldier, c.skill);
        eng::Node* cam = world->scene.cameraMoveNode();
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->getParent(), soldier);
        // With these spawn points the offset is (200, 0). It is in the soldier's own space, as the
        // camera node is his child, so the glide ends at zero.
        EXPECT_EQ(cam->getPosition(), soldier->getPosition() - leader->getPosition());
        frames(20);  // glided to the soldier, the bezel shows
        EXPECT_EQ(cam->getPosition(), eng::Vec2());
        EXPECT_NE(effects->focusBezel(), nullptr);
        // This stops just short of the end: 176 frames for the three-second hold, 56 for the
        // one-second hold. The ten frames after it must then take away both the camera node and
        // the bezel.
        frames(int(c.hold * 60) - 4);
        EXPECT_NE(world->scene.cameraMoveNode(), nullptr) << c.skill;
        frames(10);
        EXPECT_EQ(world->scene.cameraMoveNode(), nullptr) << c.skill;
        EXPECT_EQ(effects->focusBezel(), nullptr);
    }
}

TEST_F(StageScreenEffectsTest, SkillCancelDropsThePendingSkillAndResetsTheScreen) {
    _ST_J_HERO_INFO l = makeHero("chhero_3");
    B2DBodyNode* leader = world->spawnHero(&l, 0, {300, 300}, true);
    // Guards the front() below, which is undefined on an empty vector.
    ASSERT_FALSE(leader->combat.skills.empty());
    leader->skillNode()->addRunSkill(&leader->combat.skills.front());
    bool diskHidden = false;
    // The hook captures a local by reference, so it may run only while this test body does.
    effects->hideSkillDisk = [&] { diskHidden = true; };
    // Set directly, as a zoom would leave it. No frames run after the cancel, so the scale and the
    // position must be reset within the call itself.
    worldNode->setScale(1.8f);
    effects->screenEffect_Shake("30,8,0.5");
    frames(3);
    effects->runSkillCancel();
    EXPECT_TRUE(leader->skillNode()->runQueue.empty());
    EXPECT_TRUE(diskHidden);
    EXPECT_FLOAT_EQ(worldNode->getScale(), 1.2f);
    EXPECT_FLOAT_EQ(holder->getPositionX(), 0.f);
}

}  // namespace
