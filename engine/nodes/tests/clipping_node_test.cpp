// ClippingNode clips its children to the stencil bounds.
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
    clip->setAlphaThreshold(0.f);
    clip->setPosition(100, 100);
    clip->addChild(Sprite::create("icon.png"));
    scene->addChild(clip);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);  // the stencil itself is not drawn
    EXPECT_TRUE(renderer.lastFrame()[0].clipped);
    EXPECT_EQ(renderer.lastFrame()[0].clipRect, Rect(90, 95, 20, 10));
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

}  // namespace
}  // namespace eng
