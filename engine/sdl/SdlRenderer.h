// The SDL2 backend: a window with an SDL_Renderer, triangles through SDL_RenderGeometry.
//
// World (design) points map to the frame through the View its driver sets (runWindowed sets
// the director's): scale, letterbox origin, y up to y down. Blend functions map to SDL's modes:
// non-premultiplied alpha, premultiplied alpha (where the driver can compose it, plain
// alpha otherwise), additive, multiply and none.
//
// Alpha masks draw the stencil and then the content into two target textures the size of the
// mask's box on the frame, read both back and keep the content's pixels where the mask's alpha
// passes; the result is blended onto whatever was the target before (the frame, or the content
// of an enclosing mask). A driver without target textures clips the content to the box.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

class View;

struct SdlRendererOptions {
    std::string title = "Game";
    int width = 1280;
    int height = 720;
    bool hidden = false;
    bool vsync = false;
    bool software = false;  // ask for SDL's software renderer
};

class SdlRenderer : public Renderer {
public:
    // Opens the window; null with `error` filled when SDL's video or the window cannot start.
    static std::unique_ptr<SdlRenderer> create(const SdlRendererOptions& options, std::string* error = nullptr);
    ~SdlRenderer() override;

    void beginFrame(Color4B clearColor) override;
    void endFrame() override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount, BlendFunc blend) override;
    void pushClipRect(const Rect& worldRect) override;
    void popClipRect() override;
    void beginMask(const AlphaMask& mask) override;
    void beginMaskedContent() override;
    void endMask() override;
    // The last finished frame: the one captured by requestScreenshot/captureNextFrame when
    // there is one, else what the output holds now.
    bool saveScreenshot(const std::string& path) override;
    size_t drawCallCount() const override { return lastDraws_; }
    size_t triangleCount() const override { return lastTriangles_; }
    void releaseTexture(Texture* texture) override;
    const char* backendName() const override { return "sdl"; }

    // Keeps a copy of the next finished frame for saveScreenshot.
    void captureNextFrame() { captureNext_ = true; }
    // Writes the next finished frame to `path` as it ends.
    void requestScreenshot(const std::string& path) { pendingShot_ = path; captureNext_ = true; }
    bool lastScreenshotOk() const { return lastShotOk_; }

    // View used for the mapping, not owned (null: design points are frame pixels).
    void setView(const View* view) { view_ = view; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    const char* driverName() const;
    void outputSize(int* w, int* h) const;

private:
    SdlRenderer() = default;
    SDL_Texture* textureFor(const Texture* t);
    Vec2 toFrame(const Vec2& world) const;
    // Frame point to the current target's pixels (masks draw into textures placed on the frame).
    Vec2 toTarget(const Vec2& world) const;
    void applyClip();
    SDL_Surface* readPixels() const;
    // The targets of the mask at `depth`, at least w x h; false when the driver cannot make them.
    bool maskTargets(size_t depth, int w, int h);
    void setTarget(SDL_Texture* target);
    bool readTarget(int w, int h, std::vector<uint8_t>* rgba);
    void freeMaskTargets();

    struct MaskTargets {
        SDL_Texture* mask = nullptr;     // the stencil's draws
        SDL_Texture* content = nullptr;  // the content's draws
        SDL_Texture* result = nullptr;   // the masked content, blended onto the outer target
        int w = 0, h = 0;
    };
    struct OpenMask {
        AlphaMask mask;
        int x = 0, y = 0, w = 0, h = 0;  // box on the frame, in output pixels
        bool writing = true;             // the stencil's draws, not yet the content's
        bool empty = false;              // the box is off the frame: nothing is drawn
        bool direct = false;             // no target textures: the content is clipped to the box
        std::vector<uint8_t> maskRGBA;
    };

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    const View* view_ = nullptr;
    std::unordered_set<const Texture*> textures_;  // textures holding one of our handles
    std::vector<Rect> clips_;
    std::vector<MaskTargets> maskTargets_;  // by nesting depth, kept between frames
    std::vector<OpenMask> masks_;
    std::vector<uint8_t> contentRGBA_;
    int outW_ = 0, outH_ = 0;  // output size of the frame in progress
    bool targetsFailed_ = false;
    size_t draws_ = 0, triangles_ = 0, lastDraws_ = 0, lastTriangles_ = 0;
    bool captureNext_ = false;
    std::string pendingShot_;
    bool lastShotOk_ = false;
    SDL_Surface* captured_ = nullptr;
    std::vector<float> xy_;
    std::vector<int> idx_;
    std::vector<uint8_t> rgba_;
    std::vector<float> uv_;
};

}  // namespace eng
