/*
 * Builds lines, polygons and circles as coloured triangles and keeps them until cleared. The
 * drawing calls end in a few helpers that append vertices and 16-bit indices to the current batch,
 * and a new batch starts when the next shape would not fit. Stored positions stay in the node's
 * own space; drawing copies each batch into a scratch buffer, where the transform and opacity are
 * applied, so the same shapes can be drawn again every frame.
 */
#include "engine/nodes/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Indices are uint16_t, so a batch must stay small enough for every vertex in it to be
// addressable.
constexpr size_t kMaxBatchVertices = 65535;
// Keeps a filled circle, at most 4096 + 1 vertices, well within one batch.
constexpr unsigned kMaxSegments = 4096;

Color4B toColor(const Color4F& c) {
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto f = [](float v) { return uint8_t(clampf(v, 0.f, 1.f) * 255.f + 0.5f); };
    return Color4B(f(c.r), f(c.g), f(c.b), f(c.a));
}
}  // namespace

DrawNode* DrawNode::create() {
    auto* n = new DrawNode();
    n->init();
    n->autorelease();
    return n;
}

// Picks the batch for a shape and reports the index its first vertex will get. It adds no vertices
// itself: the caller must append no more than vertexCount and be done with the reference before
// the next call.
DrawNode::Batch& DrawNode::reserve(size_t vertexCount, uint16_t* base) {
    // A shape is never split over two batches: with 65533 vertices stored, a quad would make
    // 65537, so it opens a new one.
    if (batches_.empty() || batches_.back().vertices.size() + vertexCount > kMaxBatchVertices) batches_.emplace_back();
    Batch& b = batches_.back();
    *base = uint16_t(b.vertices.size());
    return b;
}

void DrawNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, Color4B col) {
    uint16_t base;
    Batch& bt = reserve(3, &base);
    bt.vertices.push_back({a, col, {}});
    bt.vertices.push_back({b, col, {}});
    bt.vertices.push_back({c, col, {}});
    bt.indices.insert(bt.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
}

void DrawNode::addQuadSegment(const Vec2& a, const Vec2& b, float radius, Color4B col) {
    Vec2 d = (b - a).normalized();
    // A segment without a direction takes the x axis, so the normal below is still defined.
    if (d == Vec2{}) d = Vec2(1, 0);
    // The normal has the length of the radius, which is thus half the width: from (0, 0) to (10,
    // 0) with radius 0.5 the quad spans y -0.5 to 0.5. The ends are cut flat at a and b.
    Vec2 n = Vec2(-d.y, d.x) * radius;
    uint16_t base;
    Batch& bt = reserve(4, &base);
    bt.vertices.push_back({a - n, col, {}});
    bt.vertices.push_back({b - n, col, {}});
    bt.vertices.push_back({a + n, col, {}});
    bt.vertices.push_back({b + n, col, {}});
    // Two triangles, 0-1-2 and 2-1-3, sharing the diagonal between b - n and a + n.
    bt.indices.insert(bt.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2),
                                         uint16_t(base + 1), uint16_t(base + 3)});
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    // Radius 0.5 makes the line one unit wide in node space, so it scales with the node.
    addQuadSegment(from, to, 0.5f, toColor(color));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    addQuadSegment(from, to, std::max(radius, 0.f), toColor(color));
}

void DrawNode::drawPolygon(const Vec2* verts, size_t count, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    // Two points are accepted because they can still carry a border; filling needs three.
    if (!verts || count < 2) return;
    if (count >= 3 && fill.a > 0) {
        Color4B col = toColor(fill);
        if (count > kMaxBatchVertices) count = kMaxBatchVertices;
        uint16_t base;
        Batch& bt = reserve(count, &base);
        for (size_t i = 0; i < count; ++i) bt.vertices.push_back({verts[i], col, {}});
        // A fan from the first vertex: five points give 0-1-2, 0-2-3 and 0-3-4. This fills convex
        // outlines; a concave one can be covered outside its edge.
        for (size_t i = 1; i + 1 < count; ++i)
            bt.indices.insert(bt.indices.end(), {base, uint16_t(base + i), uint16_t(base + i + 1)});
    }
    if (borderWidth > 0) {
        Color4B col = toColor(border);
        // Two points have a single edge. Closing the loop would lay a second quad over the first
        // and darken a translucent border.
        size_t edges = count == 2 ? 1 : count;
        // The width is passed on as a radius, so the band reaches borderWidth to each side of the
        // edge. The modulo joins the last point to the first.
        for (size_t i = 0; i < edges; ++i) addQuadSegment(verts[i], verts[(i + 1) % count], borderWidth, col);
    }
}

void DrawNode::drawSolidRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    // The corners run around the rectangle, as the fan in drawPolygon() needs; swapping two would
    // cross the edges.
    Vec2 v[4] = {o, Vec2(d.x, o.y), d, Vec2(o.x, d.y)};
    drawPolygon(v, 4, color, 0, color);
}

void DrawNode::drawRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    drawRect(o, Vec2(d.x, o.y), d, Vec2(o.x, d.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color) {
    drawLine(p1, p2, color);
    drawLine(p2, p3, color);
    drawLine(p3, p4, color);
    drawLine(p4, p1, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool lineToCenter,
                          float scaleX, float scaleY, const Color4F& color) {
    // Fewer than three segments enclose no area, and the upper bound limits the work for a huge
    // request.
    segments = std::clamp(segments, 3u, kMaxSegments);
    Color4B col = toColor(color);
    const float step = 2.f * kPi / float(segments);
    auto pt = [&](unsigned i) {
        float a = angle + step * float(i);
        return Vec2(center.x + std::cos(a) * radius * scaleX, center.y + std::sin(a) * radius * scaleY);
    };
    for (unsigned i = 0; i < segments; ++i) addQuadSegment(pt(i), pt(i + 1), 0.5f, col);
    // The spoke starts at the first ring point, so it shows the angle the circle is turned by.
    if (lineToCenter) addQuadSegment(pt(0), center, 0.5f, col);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX,
                               float scaleY, const Color4F& color) {
    segments = std::clamp(segments, 3u, kMaxSegments);
    Color4B col = toColor(color);
    const float step = 2.f * kPi / float(segments);
    uint16_t base;
    // One centre vertex plus the ring, reserved together so the indices can all be relative to one
    // base.
    Batch& bt = reserve(segments + 1, &base);
    bt.vertices.push_back({center, col, {}});
    for (unsigned i = 0; i < segments; ++i) {
        float a = angle + step * float(i);
        bt.vertices.push_back({Vec2(center.x + std::cos(a) * radius * scaleX, center.y + std::sin(a) * radius * scaleY), col, {}});
    }
    // The modulo closes the ring: with 16 segments the last triangle uses vertices 0, 16 and 1.
    for (unsigned i = 0; i < segments; ++i)
        bt.indices.insert(bt.indices.end(), {base, uint16_t(base + 1 + i), uint16_t(base + 1 + (i + 1) % segments)});
}

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    drawSolidCircle(pos, radius, 0.f, 16, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    addTriangle(p1, p2, p3, toColor(color));
}

void DrawNode::clear() { batches_.clear(); }

size_t DrawNode::getTriangleCount() const {
    size_t n = 0;
    for (const auto& b : batches_) n += b.indices.size() / 3;
    return n;
}

size_t DrawNode::getVertexCount() const {
    size_t n = 0;
    for (const auto& b : batches_) n += b.vertices.size();
    return n;
}

// Measured in node space from the stored vertices, so the thickness of lines and borders is
// included. ClippingNode uses it as the extent of a draw node in a stencil.
Rect DrawNode::getDrawBounds() const {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& b : batches_) {
        for (const auto& v : b.vertices) {
            // The first vertex seeds the box; starting from zero would pull the origin into shapes
            // that lie away from it.
            if (!any) {
                x0 = x1 = v.pos.x;
                y0 = y1 = v.pos.y;
                any = true;
            }
            x0 = std::min(x0, v.pos.x); x1 = std::max(x1, v.pos.x);
            y0 = std::min(y0, v.pos.y); y1 = std::max(y1, v.pos.y);
        }
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& m) {
    const uint8_t opacity = getDisplayedOpacity();
    for (const auto& b : batches_) {
        if (b.indices.empty()) continue;
        // The scratch buffer is reused between batches and frames, and the stored vertices are
        // left unchanged, so transform and opacity do not build up from frame to frame.
        scratch_.resize(b.vertices.size());
        for (size_t i = 0; i < b.vertices.size(); ++i) {
            scratch_[i] = b.vertices[i];
            scratch_[i].pos = m.apply(b.vertices[i].pos);
            // Multiplied as unsigned before dividing, so the product does not overflow eight bits:
            // alpha 200 at opacity 128 is 25600 / 255 = 100.
            scratch_[i].color.a = uint8_t(unsigned(b.vertices[i].color.a) * opacity / 255);
        }
        renderer.drawTriangles(nullptr, scratch_.data(), scratch_.size(), b.indices.data(), b.indices.size(), blend_);
    }
}

}  // namespace eng
