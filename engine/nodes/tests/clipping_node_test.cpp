// ClippingNode clips its children to the stencil's box, or through an alpha mask of the
// stencil when it has an alpha threshold below 1.
#include <gtest/gtest.h>

#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/tests/NodesTestUtil.h"

namespace eng {
namespace {

TEST_F(NodesTest, ClippingNodeClipsToStencilBounds) {
    dir.png("icon.png", 40, 40);
    dir.png("mask.png", 20, 10);
    Sprite* stencil = Sprite::create("mask.png");
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setPosition(100, 100);
    clip->addChild(Sprite::create("icon.png"));
    scene->addChild(clip);
    frame();  // threshold 1: no alpha test, the box alone
    ASSERT_EQ(renderer.lastFrame().size(), 1u);  // the stencil itself is not drawn
    EXPECT_TRUE(renderer.lastFrame()[0].clipped);
    EXPECT_EQ(renderer.lastFrame()[0].clipRect, Rect(90, 95, 20, 10));
    EXPECT_EQ(renderer.lastFrame()[0].mask, -1);
    EXPECT_TRUE(renderer.lastMasks().empty());
    EXPECT_EQ(clip->getStencilWorldBounds(), Rect(90, 95, 20, 10));

    clip->setInverted(true);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 4u);  // the bands around the box
    for (const auto& d : renderer.lastFrame()) {
        EXPECT_TRUE(d.clipped);
        EXPECT_FALSE(d.clipRect.intersectsRect(Rect(91, 96, 18, 8)));
    }

    clip->setInverted(false);
    clip->setStencil(nullptr);  // nothing to show through
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), 0u);
}

// Below threshold 1 the stencil draws into a mask (not into the frame) and the children show
// through it inside its box; inverted, they also fill the bands around the box.
TEST_F(NodesTest, ClippingNodeWithAlphaThresholdDrawsThroughAMask) {
    dir.png("icon.png", 40, 40);
    dir.png("mask.png", 20, 10);
    ClippingNode* clip = ClippingNode::create(Sprite::create("mask.png"));
    clip->setAlphaThreshold(0.25f);
    clip->setPosition(100, 100);
    clip->addChild(Sprite::create("icon.png"));
    scene->addChild(clip);
    frame();
    ASSERT_EQ(renderer.lastMasks().size(), 1u);
    const MaskRecord& m = renderer.lastMasks()[0];
    EXPECT_EQ(m.mask.worldBox, Rect(90, 95, 20, 10));
    EXPECT_FLOAT_EQ(m.mask.threshold, 0.25f);
    EXPECT_FALSE(m.mask.inverted);
    ASSERT_EQ(m.stencilDraws.size(), 1u);
    EXPECT_NE(m.stencilDraws[0].texturePath.find("mask.png"), std::string::npos);
    ASSERT_EQ(renderer.lastFrame().size(), 1u);
    EXPECT_EQ(renderer.lastFrame()[0].mask, 0);
    EXPECT_EQ(renderer.lastFrame()[0].clipRect, Rect(90, 95, 20, 10));

    clip->setInverted(true);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 5u);  // four bands, then the box through the mask
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(renderer.lastFrame()[i].mask, -1) << i;
    EXPECT_EQ(renderer.lastFrame()[4].mask, 0);
    ASSERT_EQ(renderer.lastMasks().size(), 1u);
    EXPECT_TRUE(renderer.lastMasks()[0].mask.inverted);

    // A clipper inside another: its mask sits in the outer one, its child shows through both.
    clip->setInverted(false);
    ClippingNode* inner = ClippingNode::create(Sprite::create("mask.png"));
    inner->setAlphaThreshold(0.f);
    inner->addChild(Sprite::create("icon.png"));
    clip->addChild(inner);
    frame();
    ASSERT_EQ(renderer.lastMasks().size(), 2u);
    EXPECT_EQ(renderer.lastMasks()[1].parent, 0);
    ASSERT_EQ(renderer.lastFrame().size(), 2u);
    EXPECT_EQ(renderer.lastFrame()[1].mask, 1);
    EXPECT_EQ(renderer.clipDepth(), 0u);
}

}  // namespace
}  // namespace eng
