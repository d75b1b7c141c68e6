// What nodes draw through. Coordinates are world (design-resolution) points with y up;
// the backend maps them to the frame through the view its driver gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Math.h"

namespace eng {

class Texture;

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
