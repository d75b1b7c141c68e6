// A renderer that draws nothing: it records what would be drawn, for tests and for
// running without a display.
#pragma once

#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

struct DrawRecord {
    std::string texturePath;  // "" for untextured triangles
    const Texture* texture = nullptr;  // for identity checks only; may be dead after the frame
    size_t vertexCount = 0;
    size_t indexCount = 0;
    BlendFunc blend;
    bool clipped = false;
    Rect clipRect;                 // world space, when clipped
    int mask = -1;                 // innermost alpha mask it shows through (index in the frame's masks)
    std::vector<Vertex> vertices;  // world space
    std::vector<uint16_t> indices;
    size_t triangleCount() const { return indexCount / 3; }
    // World-space bounding box of the vertices.
    Rect bounds() const;
};

// One alpha mask of a frame: what its stencil drew, and the mask it sits in.
struct MaskRecord {
    AlphaMask mask;
    std::vector<DrawRecord> stencilDraws;  // not in the frame's draws: they are never shown
    int parent = -1;                       // index of the enclosing mask, -1 for none
};

class HeadlessRenderer : public Renderer {
public:
    void beginFrame(Color4B clearColor) override;
    void endFrame() override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount, BlendFunc blend) override;
    void pushClipRect(const Rect& worldRect) override;
    void popClipRect() override;
    void beginMask(const AlphaMask& mask) override;
    void beginMaskedContent() override;
    void endMask() override;
    size_t drawCallCount() const override { return last_.size(); }
    size_t triangleCount() const override;
    const char* backendName() const override { return "headless"; }

    // Draws of the last finished frame, in order.
    const std::vector<DrawRecord>& lastFrame() const { return last_; }
    // Draws of the frame in progress.
    const std::vector<DrawRecord>& currentFrame() const { return current_; }
    // Alpha masks of the last finished frame, in the order they began.
    const std::vector<MaskRecord>& lastMasks() const { return lastMasks_; }
    Color4B lastClearColor() const { return clear_; }
    uint64_t framesDrawn() const { return frames_; }
    uint64_t totalDrawCalls() const { return totalDraws_; }
    uint64_t totalTriangles() const { return totalTriangles_; }
    size_t clipDepth() const { return clips_.size(); }
    // Keeps the vertex and index lists of each draw (on by default).
    void setKeepGeometry(bool keep) { keepGeometry_ = keep; }

private:
    std::vector<DrawRecord> current_, last_;
    std::vector<Rect> clips_;
    std::vector<MaskRecord> currentMasks_, lastMasks_;
    struct OpenMask { int index; bool writing; };
    std::vector<OpenMask> openMasks_;
    Color4B clear_{0, 0, 0, 255};
    uint64_t frames_ = 0, totalDraws_ = 0, totalTriangles_ = 0;
    bool keepGeometry_ = true;
};

// Intersection of two rectangles (zero size when they do not overlap).
Rect intersectRects(const Rect& a, const Rect& b);

}  // namespace eng
