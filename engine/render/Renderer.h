// What nodes draw through. Coordinates are world (design-resolution) points with y up;
// the backend maps them to the frame through the view its driver gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Math.h"

namespace eng {

class Texture;

// A clipping mask drawn from the alpha of what a stencil draws.
struct AlphaMask {
    Rect worldBox;           // world-space box of the stencil: the content never shows outside it
    float threshold = 0.f;   // 0..1: a mask pixel lets the content through when its alpha is above it
    bool inverted = false;   // through where the alpha is at or below the threshold instead
};

struct Vertex {
    Vec2 pos;
    Color4B color;
    Vec2 uv;  // texture coordinates, 0..1, v down from the top of the image
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame(Color4B clearColor) = 0;
    virtual void endFrame() = 0;
    // Indexed triangles; `texture` may be null for plain coloured triangles.
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount, BlendFunc blend) = 0;
    // Restricts drawing to a world-space rectangle (nested pushes intersect).
    virtual void pushClipRect(const Rect& worldRect) = 0;
    virtual void popClipRect() = 0;
    // Alpha masks. The draws between beginMask and beginMaskedContent write the mask and are
    // not shown; the draws between beginMaskedContent and endMask show only inside the mask's
    // box, where the alpha the mask draws left there passes its threshold. Masks nest: an inner
    // mask's content shows only through the outer ones too. Every beginMask gets both calls.
    virtual void beginMask(const AlphaMask& mask) = 0;
    virtual void beginMaskedContent() = 0;
    virtual void endMask() = 0;
    // Writes the last finished frame to a PNG file; false when the backend cannot.
    virtual bool saveScreenshot(const std::string& path) { (void)path; return false; }
    // Number of draw calls in the last finished frame.
    virtual size_t drawCallCount() const { return 0; }
    // Number of triangles in the last finished frame.
    virtual size_t triangleCount() const { return 0; }
    // Called by a texture that holds a backend handle made by this renderer, as it dies.
    virtual void releaseTexture(Texture* texture) { (void)texture; }
    // Short name of the backend ("headless", "sdl").
    virtual const char* backendName() const { return "none"; }
};

}  // namespace eng
