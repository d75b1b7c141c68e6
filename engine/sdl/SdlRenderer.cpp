#include "engine/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/View.h"
#include "engine/platform/ImageInfo.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/Texture.h"

namespace eng {

namespace {
// Marks a texture whose pixels could not be decoded, so it is not tried every frame.
void* const kFailedHandle = reinterpret_cast<void*>(uintptr_t(1));

SDL_BlendMode premultipliedMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

// The closest SDL mode; `custom` is set when the driver must compose it.
SDL_BlendMode toSdlBlend(BlendFunc b, bool* custom) {
    *custom = false;
    using F = BlendFactor;
    if (b.src == F::One && b.dst == F::Zero) return SDL_BLENDMODE_NONE;
    if (b.dst == F::One) return SDL_BLENDMODE_ADD;  // (SrcAlpha, One), (One, One)
    if (b.src == F::DstColor && b.dst == F::Zero) return SDL_BLENDMODE_MOD;
    if (b.src == F::DstColor && b.dst == F::OneMinusSrcAlpha) return SDL_BLENDMODE_MUL;
    if (b.src == F::One && b.dst == F::OneMinusSrcAlpha) {
        *custom = true;
        return premultipliedMode();
    }
    return SDL_BLENDMODE_BLEND;
}

bool g_imgInit = false;
}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::create(const SdlRendererOptions& options, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<SdlRenderer> {
        std::string msg = what + ": " + SDL_GetError();
        if (error) *error = msg;
        ENG_WARN("SdlRenderer: %s", msg.c_str());
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    int w = std::max(1, options.width), h = std::max(1, options.height);
    r->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!r->window_) {
        r.reset();  // quits the video subsystem
        return fail("cannot open a window");
    }
    Uint32 rflags = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!options.software) r->renderer_ = SDL_CreateRenderer(r->window_, -1, rflags | SDL_RENDERER_ACCELERATED);
    if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer_) {
        r.reset();
        return fail("cannot create an SDL renderer");
    }
    if (!g_imgInit) {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        g_imgInit = true;
    }
    ENG_LOG("SdlRenderer: %dx%d window, driver '%s', video '%s'", w, h, r->driverName(), SDL_GetCurrentVideoDriver());
    return r;
}

SdlRenderer::~SdlRenderer() {
    for (const Texture* t : textures_) {
        void* h = t->getBackendHandle(this);
        if (h && h != kFailedHandle) SDL_DestroyTexture(static_cast<SDL_Texture*>(h));
        t->clearBackendHandle();
    }
    textures_.clear();
    if (captured_) SDL_FreeSurface(captured_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* SdlRenderer::driverName() const {
    static thread_local SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
    return "?";
}

void SdlRenderer::outputSize(int* w, int* h) const {
    *w = *h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, w, h);
}

void SdlRenderer::releaseTexture(Texture* texture) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    void* h = texture->getBackendHandle(this);
    if (h && h != kFailedHandle) SDL_DestroyTexture(static_cast<SDL_Texture*>(h));
    texture->clearBackendHandle();
    textures_.erase(it);
}

SDL_Texture* SdlRenderer::textureFor(const Texture* t) {
    void* h = t->getBackendHandle(this);
    if (h) return h == kFailedHandle ? nullptr : static_cast<SDL_Texture*>(h);
    if (Renderer* other = t->getBackendHandleOwner()) other->releaseTexture(const_cast<Texture*>(t));
    SDL_Surface* surface = nullptr;
    if (!t->getRGBA().empty()) {
        surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(t->getRGBA().data()), t->getPixelsWide(),
                                                     t->getPixelsHigh(), 32, t->getPixelsWide() * 4,
                                                     SDL_PIXELFORMAT_RGBA32);
    } else {
        std::vector<uint8_t> bytes;
        Image img;
        if (t->loadEncodedBytes(&bytes) && decodeImageRGBA(bytes, &img) && img.width > 0 && img.height > 0) {
            surface = SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 32, SDL_PIXELFORMAT_RGBA32);
            if (surface) {
                for (int y = 0; y < img.height; ++y)
                    std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                                img.rgba.data() + size_t(y) * size_t(img.width) * 4, size_t(img.width) * 4);
            }
        }
    }
    SDL_Texture* tex = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!tex) ENG_ERROR("SdlRenderer: cannot make a texture of '%s': %s", t->getPath().c_str(), SDL_GetError());
    t->setBackendHandle(this, tex ? static_cast<void*>(tex) : kFailedHandle);
    textures_.insert(t);
    return tex;
}

Vec2 SdlRenderer::toFrame(const Vec2& world) const {
    static const View kIdentity;  // no view given: design points are frame pixels
    const View& v = view_ ? *view_ : kIdentity;
    Vec2 f = v.designToFrame(world);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    Size fs = v.getFrameSize();
    if (fs.width > 0 && fs.height > 0 && (ow != int(fs.width) || oh != int(fs.height))) {
        f.x *= float(ow) / fs.width;
        f.y *= float(oh) / fs.height;
    }
    return f;
}

void SdlRenderer::beginFrame(Color4B c) {
    draws_ = triangles_ = 0;
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    clips_.clear();
    if (captureNext_) {
        captureNext_ = false;
        if (captured_) SDL_FreeSurface(captured_);
        captured_ = readPixels();
        if (!pendingShot_.empty()) {
            lastShotOk_ = captured_ && IMG_SavePNG(captured_, pendingShot_.c_str()) == 0;
            if (!lastShotOk_) ENG_ERROR("SdlRenderer: cannot write '%s': %s", pendingShot_.c_str(), SDL_GetError());
            pendingShot_.clear();
        }
    }
    SDL_RenderPresent(renderer_);
    lastDraws_ = draws_;
    lastTriangles_ = triangles_;
}

void SdlRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                                const uint16_t* indices, size_t indexCount, BlendFunc blend) {
    if (!vertices || !indices || vertexCount == 0 || indexCount < 3) return;
    if (!clips_.empty() && (clips_.back().size.width <= 0 || clips_.back().size.height <= 0)) return;
    indexCount -= indexCount % 3;
    SDL_Texture* tex = texture ? textureFor(texture) : nullptr;
    if (texture && !tex) return;
    xy_.resize(vertexCount * 2);
    for (size_t i = 0; i < vertexCount; ++i) {
        Vec2 f = toFrame(vertices[i].pos);
        xy_[i * 2] = f.x;
        xy_[i * 2 + 1] = f.y;
    }
    bool custom = false;
    SDL_BlendMode mode = toSdlBlend(blend, &custom);
    if (tex) {
        if (SDL_SetTextureBlendMode(tex, mode) != 0 && custom) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    } else if (SDL_SetRenderDrawBlendMode(renderer_, mode) != 0 && custom) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    static_assert(sizeof(Color4B) == sizeof(SDL_Color), "vertex colours are passed to SDL as they are");
    const SDL_Color* colors = reinterpret_cast<const SDL_Color*>(reinterpret_cast<const char*>(vertices) + offsetof(Vertex, color));
    const float* uv = tex ? reinterpret_cast<const float*>(reinterpret_cast<const char*>(vertices) + offsetof(Vertex, uv)) : nullptr;
    // Indices outside the vertex list are dropped by SDL with an error; check them here so a
    // bad draw is skipped whole.
    for (size_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            ENG_WARN("SdlRenderer: index %u out of %zu vertices; draw skipped", unsigned(indices[i]), vertexCount);
            return;
        }
    }
    if (SDL_RenderGeometryRaw(renderer_, tex, xy_.data(), sizeof(float) * 2, colors, sizeof(Vertex), uv,
                              sizeof(Vertex), int(vertexCount), indices, int(indexCount), 2) != 0) {
        ENG_WARN("SdlRenderer: draw failed: %s", SDL_GetError());
        return;
    }
    ++draws_;
    triangles_ += indexCount / 3;
}

void SdlRenderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& r = clips_.back();
    if (r.size.width <= 0 || r.size.height <= 0) return;  // draws are skipped instead
    Vec2 a = toFrame(Vec2(r.getMinX(), r.getMaxY()));
    Vec2 b = toFrame(Vec2(r.getMaxX(), r.getMinY()));
    SDL_Rect rect;
    rect.x = int(std::floor(std::min(a.x, b.x)));
    rect.y = int(std::floor(std::min(a.y, b.y)));
    rect.w = std::max(1, int(std::ceil(std::max(a.x, b.x))) - rect.x);
    rect.h = std::max(1, int(std::ceil(std::max(a.y, b.y))) - rect.y);
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlRenderer::pushClipRect(const Rect& worldRect) {
    clips_.push_back(clips_.empty() ? worldRect : intersectRects(clips_.back(), worldRect));
    applyClip();
}

void SdlRenderer::popClipRect() {
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

SDL_Surface* SdlRenderer::readPixels() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        ENG_ERROR("SdlRenderer: cannot read pixels: %s", SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool SdlRenderer::saveScreenshot(const std::string& path) {
    SDL_Surface* s = captured_;
    bool own = false;
    if (!s) {
        s = readPixels();
        own = true;
    }
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) ENG_ERROR("SdlRenderer: cannot write '%s': %s", path.c_str(), SDL_GetError());
    if (own) SDL_FreeSurface(s);
    return ok;
}

}  // namespace eng
