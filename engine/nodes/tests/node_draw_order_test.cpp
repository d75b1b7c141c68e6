// The headless renderer sees what the scene draws, in z order.
#include <gtest/gtest.h>

#include "engine/nodes/Sprite.h"
#include "engine/nodes/tests/NodesTestUtil.h"

namespace eng {
namespace {

// The sprites are added in the order a, b, c with z 2, -1, 0, so the expected order b, c, a can't
// come from insertion order.
TEST_F(NodesTest, HeadlessRendererSeesDrawsInZOrder) {
    dir.png("a.png", 10, 10);
    dir.png("b.png", 20, 20);
    dir.png("c.png", 30, 30);
    Sprite* a = Sprite::create("a.png");
    Sprite* b = Sprite::create("b.png");
    Sprite* c = Sprite::create("c.png");
    b->setBlendFunc(BlendFunc::additive());
    scene->addChild(a, 2);
    scene->addChild(b, -1);
    scene->addChild(c, 0);
    // With z 5 this would be the last draw if invisible nodes were drawn.
    Sprite* hidden = Sprite::create("a.png");
    hidden->setVisible(false);
    scene->addChild(hidden, 5);
    a->setPosition(100, 50);
    frame();
    const auto& draws = renderer.lastFrame();
    // Stops the test here on a wrong count, as the checks below index up to 2.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].texturePath, dir / "b.png");
    EXPECT_EQ(draws[0].blend, BlendFunc::additive());
    EXPECT_EQ(draws[1].texturePath, dir / "c.png");
    EXPECT_EQ(draws[2].texturePath, dir / "a.png");
    EXPECT_EQ(draws[2].vertexCount, 4u);
    EXPECT_EQ(draws[2].bounds(), Rect(95, 45, 10, 10));  // anchor in the middle
    // Three quads of two triangles each.
    EXPECT_EQ(renderer.triangleCount(), 6u);
}

}  // namespace
}  // namespace eng
