// The headless renderer records what a frame draws.
#include <gtest/gtest.h>

#include "engine/render/HeadlessRenderer.h"

namespace eng {
namespace {

TEST(HeadlessRendererTest, RecordsDrawsAndIntersectsClips) {
    HeadlessRenderer r;
    Vertex v[3] = {{Vec2(0, 0), {}, {}}, {Vec2(10, 0), {}, {}}, {Vec2(0, 10), {}, {}}};
    uint16_t idx[3] = {0, 1, 2};
    r.beginFrame(Color4B(1, 2, 3, 255));
    r.drawTriangles(nullptr, v, 3, idx, 3, BlendFunc::additive());
    r.pushClipRect(Rect(0, 0, 100, 100));
    // Each push intersects with the clip already in force. On both axes this leaves 50 to min(100,
    // 150), so the rect expected below is (50, 50, 50, 50).
    r.pushClipRect(Rect(50, 50, 100, 100));
    r.drawTriangles(nullptr, v, 3, idx, 3, BlendFunc::alphaPremultiplied());
    r.pushClipRect(Rect(500, 500, 10, 10));  // no overlap: draws vanish
    r.drawTriangles(nullptr, v, 3, idx, 3, BlendFunc::alphaPremultiplied());
    r.popClipRect();
    r.popClipRect();
    r.popClipRect();
    r.drawTriangles(nullptr, v, 3, idx, 2, BlendFunc::alphaPremultiplied());  // fewer than 3 indices
    EXPECT_EQ(r.drawCallCount(), 0u);  // nothing finished yet
    r.endFrame();
    ASSERT_EQ(r.drawCallCount(), 2u);
    // Of the four draw calls, the one under the empty clip and the one with two indices are
    // dropped, leaving two draws of one triangle each.
    EXPECT_EQ(r.triangleCount(), 2u);
    EXPECT_EQ(r.lastFrame()[0].blend, BlendFunc::additive());
    EXPECT_FALSE(r.lastFrame()[0].clipped);
    EXPECT_TRUE(r.lastFrame()[1].clipped);
    EXPECT_EQ(r.lastFrame()[1].clipRect, Rect(50, 50, 50, 50));
    // The bounds cover the vertices and are not cut to the clip. This triangle lies wholly outside
    // the clip, yet the draw is recorded.
    EXPECT_EQ(r.lastFrame()[1].bounds(), Rect(0, 0, 10, 10));
    EXPECT_EQ(r.clipDepth(), 0u);
}

}  // namespace
}  // namespace eng
