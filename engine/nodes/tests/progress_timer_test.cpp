// ProgressTimer radial and bar shapes.
#include <gtest/gtest.h>

#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/tests/NodesTestUtil.h"

namespace eng {
namespace {

TEST_F(NodesTest, ProgressTimerRadialAndBarShapes) {
    dir.png("ring.png", 100, 100);
    ProgressTimer* p = ProgressTimer::create(Sprite::create("ring.png"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getContentSize(), Size(100, 100));
    auto positions = [&] {
        std::vector<Vec2> out;
        for (const auto& v : p->getVertices()) out.push_back(v.pos);
        return out;
    };
    p->setPercentage(0);
    EXPECT_TRUE(p->getVertices().empty());

    p->setPercentage(25);  // centre, twelve o'clock, top-right corner, three o'clock
    EXPECT_EQ(positions(), (std::vector<Vec2>{{50, 50}, {50, 100}, {100, 100}, {100, 50}}));
    EXPECT_EQ(p->getIndices().size(), 6u);
    EXPECT_EQ(p->getVertices()[3].uv, Vec2(1.f, 0.5f));

    p->setReverseDirection(true);  // counter-clockwise: top-left corner, nine o'clock
    EXPECT_EQ(positions(), (std::vector<Vec2>{{50, 50}, {50, 100}, {0, 100}, {0, 50}}));
    p->setReverseDirection(false);

    p->setPercentage(100);  // the full square as a fan of five triangles
    EXPECT_EQ(positions(),
              (std::vector<Vec2>{{50, 50}, {50, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}, {50, 100}}));
    EXPECT_EQ(p->getIndices().size(), 15u);
    p->setPercentage(250);
    EXPECT_EQ(p->getPercentage(), 100);

    p->setType(ProgressTimer::Type::Bar);
    p->setMidpoint(Vec2(0, 0.5f));
    p->setBarChangeRate(Vec2(1, 0));
    p->setPercentage(25);  // grows to the right from the left edge
    EXPECT_EQ(positions(), (std::vector<Vec2>{{0, 0}, {25, 0}, {0, 100}, {25, 100}}));
    EXPECT_FLOAT_EQ(p->getVertices()[1].uv.x, 0.25f);
    p->setReverseDirection(true);  // from the right edge instead
    EXPECT_EQ(positions(), (std::vector<Vec2>{{75, 0}, {100, 0}, {75, 100}, {100, 100}}));
    p->setPercentage(0);
    EXPECT_TRUE(p->getVertices().empty());

    p->setPercentage(50);
    scene->addChild(p);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);
    EXPECT_EQ(renderer.lastFrame()[0].texturePath, dir / "ring.png");
}

}  // namespace
}  // namespace eng
