// DrawNode shapes and their triangle counts.
#include <gtest/gtest.h>

#include "engine/nodes/DrawNode.h"
#include "engine/nodes/tests/NodesTestUtil.h"

namespace eng {
namespace {

// Checks triangle counts shape by shape, then that several shapes in one node share a draw, and
// finally that a node too large for one draw is split.
TEST_F(NodesTest, DrawNodeTriangleCounts) {
    struct Case {
        const char* what;
        std::function<void(DrawNode*)> draw;
        size_t triangles;
    };
    const Color4F c(1, 0, 0, 1);
    const Vec2 pentagon[5] = {{0, 0}, {10, 0}, {12, 8}, {5, 12}, {-2, 8}};
    // The pentagon fills with 5 - 2 = 3 triangles, and its outline takes two per edge, 10. The
    // rectangle outline has 4 * 2 = 8. One point makes no polygon and adds nothing.
    const Case cases[] = {
        {"line", [&](DrawNode* d) { d->drawLine({0, 0}, {10, 0}, c); }, 2},
        {"segment", [&](DrawNode* d) { d->drawSegment({0, 0}, {10, 10}, 3, c); }, 2},
        {"filled polygon", [&](DrawNode* d) { d->drawPolygon(pentagon, 5, c, 0, c); }, 3},
        {"filled + outlined polygon", [&](DrawNode* d) { d->drawPolygon(pentagon, 5, c, 1, c); }, 3 + 10},
        {"outline only", [&](DrawNode* d) { d->drawPolygon(pentagon, 5, Color4F(0, 0, 0, 0), 1, c); }, 10},
        {"solid rect", [&](DrawNode* d) { d->drawSolidRect({0, 0}, {5, 5}, c); }, 2},
        {"rect", [&](DrawNode* d) { d->drawRect({0, 0}, {5, 5}, c); }, 8},
        {"solid circle", [&](DrawNode* d) { d->drawSolidCircle({0, 0}, 5, 0, 12, c); }, 12},
        {"circle", [&](DrawNode* d) { d->drawCircle({0, 0}, 5, 0, 12, false, c); }, 24},
        {"circle to centre", [&](DrawNode* d) { d->drawCircle({0, 0}, 5, 0, 12, true, c); }, 26},
        {"dot", [&](DrawNode* d) { d->drawDot({0, 0}, 2, c); }, 16},
        {"degenerate polygon", [&](DrawNode* d) { d->drawPolygon(pentagon, 1, c, 1, c); }, 0},
    };
    for (const auto& tc : cases) {
        // Names the case in a failure message, as the cases share one assertion.
        SCOPED_TRACE(tc.what);
        // Counts add up within a node, so reusing one would mix the cases.
        DrawNode* d = DrawNode::create();
        tc.draw(d);
        EXPECT_EQ(d->getTriangleCount(), tc.triangles);
    }
    DrawNode* d = DrawNode::create();
    d->drawSolidRect({10, 20}, {30, 40}, c);
    d->drawDot({0, 0}, 1, c);
    // Spans from the dot's edge at -1 to the rectangle's far corner (30, 40).
    EXPECT_EQ(d->getDrawBounds(), Rect(-1, -1, 31, 41));
    scene->addChild(d);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);  // one draw call for everything
    EXPECT_EQ(renderer.lastFrame()[0].triangleCount(), 18u);
    EXPECT_EQ(renderer.lastFrame()[0].texture, nullptr);
    // Only the shapes go; the node remains a child of the scene.
    d->clear();
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), 0u);

    // More vertices than 16-bit indices reach split into several draws.
    DrawNode* big = DrawNode::create();
    // 20000 * 4 vertices exceed the 65536 that 16-bit indices can address, while two draws can
    // hold them.
    for (int i = 0; i < 20000; ++i) big->drawSolidRect({0, 0}, {1, 1}, c);
    EXPECT_EQ(big->getTriangleCount(), 40000u);
    scene->addChild(big);
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), 2u);  // 80000 vertices; the cleared node draws nothing
}

}  // namespace
}  // namespace eng
