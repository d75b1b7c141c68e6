// Untextured shapes built from triangles, kept in the node's own space until clear().
//
// Triangle counts: a segment or line is 2 triangles; a filled polygon of n points is n - 2
// (a fan: the polygon should be convex), plus 2 per edge for an outline; a solid rect is
// 2, a rect outline 8; a circle of s segments is s (filled) or 2 * s (outline, plus 2 for
// the line to the centre); a dot is a filled circle of 16 segments.
#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace eng {

class DrawNode : public Node {
public:
    static DrawNode* create();
    DrawNode() = default;

    // 1-point-wide line.
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A line `radius` points either side of the centre line.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // Filled (fill alpha > 0) and outlined (borderWidth > 0) polygon.
    void drawPolygon(const Vec2* verts, size_t count, const Color4F& fill, float borderWidth, const Color4F& border);
    void drawPolygon(const std::vector<Vec2>& verts, const Color4F& fill, float borderWidth, const Color4F& border) {
        drawPolygon(verts.data(), verts.size(), fill, borderWidth, border);
    }
    void drawSolidPoly(const Vec2* verts, size_t count, const Color4F& color) { drawPolygon(verts, count, color, 0, color); }
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    // Outline of a circle (ellipse with scaleX/scaleY), `angle` in radians turns the start.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color) {
        drawCircle(center, radius, angle, segments, drawLineToCenter, 1.f, 1.f, color);
    }
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX, float scaleY,
                         const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color) {
        drawSolidCircle(center, radius, angle, segments, 1.f, 1.f, color);
    }
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    void clear();

    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }

    size_t getTriangleCount() const;
    size_t getVertexCount() const;
    // Bounding box of everything drawn, in the node's space (zero rect when empty).
    Rect getDrawBounds() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

private:
    struct Batch {
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
    };
    // Room for `vertexCount` more vertices; returns the batch and its first free index.
    Batch& reserve(size_t vertexCount, uint16_t* base);
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, Color4B col);
    void addQuadSegment(const Vec2& a, const Vec2& b, float radius, Color4B col);

    std::vector<Batch> batches_;
    BlendFunc blend_ = BlendFunc::alphaNonPremultiplied();
    std::vector<Vertex> scratch_;
};

}  // namespace eng
