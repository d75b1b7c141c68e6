/*
 * Draws the engine's triangles with SDL's 2D renderer, adding clip rectangles, alpha masks and
 * frame capture. Between beginFrame and endFrame, toTarget maps each vertex to pixels of the
 * current target, and textureFor uploads a texture the first time it is drawn. Clips and masks are
 * stacks. An open mask normally sends drawing to textures kept for its nesting depth: first its
 * shape, then its content, which endMask filters on the CPU and copies onto the enclosing target.
 * If those textures cannot be created or the shape cannot be read back, a mask becomes a plain
 * clip to its box.
 */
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

// Premultiplied colours already contain their alpha, so the source is added at full strength and
// only the destination is scaled. Half-transparent red (128, 0, 0, 128) over white gives red 128 +
// 127 = 255, and 127 for green and blue.
SDL_BlendMode premultipliedMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

// The closest SDL mode; `custom` is set when the driver must compose it.
SDL_BlendMode toSdlBlend(BlendFunc b, bool* custom) {
    *custom = false;
    using F = BlendFactor;
    if (b.src == F::One && b.dst == F::Zero) return SDL_BLENDMODE_NONE;
    // SDL's additive mode multiplies the source by its alpha, which matches (SrcAlpha, One)
    // exactly and (One, One) where the source is opaque.
    if (b.dst == F::One) return SDL_BLENDMODE_ADD;  // (SrcAlpha, One), (One, One)
    if (b.src == F::DstColor && b.dst == F::Zero) return SDL_BLENDMODE_MOD;
    if (b.src == F::DstColor && b.dst == F::OneMinusSrcAlpha) return SDL_BLENDMODE_MUL;
    if (b.src == F::One && b.dst == F::OneMinusSrcAlpha) {
        *custom = true;
        return premultipliedMode();
    }
    // A pair not matched above gets ordinary alpha blending.
    return SDL_BLENDMODE_BLEND;
}

// Shared by the whole process, so a second renderer does not start SDL_image again.
bool g_imgInit = false;
}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::create(const SdlRendererOptions& options, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<SdlRenderer> {
        std::string msg = what + ": " + SDL_GetError();
        if (error) *error = msg;
        ENG_WARN("SdlRenderer: %s", msg.c_str());
        return nullptr;
    };
    // SDL counts the starts of a subsystem, and the destructor undoes this one. The renderer
    // object is therefore created only after the start has succeeded.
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
    // The software driver serves both as the requested choice and as the fallback when no
    // accelerated renderer can be made. The vsync flag goes only to the accelerated one.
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

// Textures belong to the SDL renderer and the renderer to the window, so they are destroyed in
// that order. Clearing each handle keeps Texture objects that outlive this renderer from holding a
// dead pointer. The set holds plain pointers, so a Texture must go through releaseTexture before
// it is freed.
SdlRenderer::~SdlRenderer() {
    for (const Texture* t : textures_) {
        void* h = t->getBackendHandle(this);
        if (h && h != kFailedHandle) SDL_DestroyTexture(static_cast<SDL_Texture*>(h));
        t->clearBackendHandle();
    }
    textures_.clear();
    freeMaskTargets();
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

// Returns the SDL texture for t, making it on first use, or null when that failed. The failure is
// remembered as a handle too, so a broken image is decoded and logged once and not on every draw,
// until its handle is cleared.
SDL_Texture* SdlRenderer::textureFor(const Texture* t) {
    void* h = t->getBackendHandle(this);
    if (h) return h == kFailedHandle ? nullptr : static_cast<SDL_Texture*>(h);
    // A Texture has room for one backend handle, so another renderer must free its own before this
    // one is stored.
    if (Renderer* other = t->getBackendHandleOwner()) other->releaseTexture(const_cast<Texture*>(t));
    SDL_Surface* surface = nullptr;
    if (!t->getRGBA().empty()) {
        // This surface borrows the texture's pixels without copying them. That is enough, because
        // creating the SDL texture copies them before the surface is freed.
        surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(t->getRGBA().data()), t->getPixelsWide(),
                                                     t->getPixelsHigh(), 32, t->getPixelsWide() * 4,
                                                     SDL_PIXELFORMAT_RGBA32);
    } else {
        std::vector<uint8_t> bytes;
        Image img;
        if (t->loadEncodedBytes(&bytes) && decodeImageRGBA(bytes, &img) && img.width > 0 && img.height > 0) {
            surface = SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 32, SDL_PIXELFORMAT_RGBA32);
            if (surface) {
                // Rows are copied one at a time because a surface's pitch may be larger than width
                // * 4.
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
    // Failed textures are listed too, so that releaseTexture and the destructor clear their
    // marker.
    textures_.insert(t);
    return tex;
}

// Converts a world point to pixels of the window's output. The view works in its own frame size,
// and the result is scaled when the real output differs, as on high-density displays: with a
// 1280x720 frame and a 2560x1440 output, frame point (100, 50) becomes (200, 100).
Vec2 SdlRenderer::toFrame(const Vec2& world) const {
    static const View kIdentity;  // no view given: design points are frame pixels
    const View& v = view_ ? *view_ : kIdentity;
    Vec2 f = v.designToFrame(world);
    // While a mask's texture is the target, SDL reports the texture's size: use the frame's.
    int ow = outW_, oh = outH_;
    if (masks_.empty()) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    Size fs = v.getFrameSize();
    if (fs.width > 0 && fs.height > 0 && (ow != int(fs.width) || oh != int(fs.height))) {
        f.x *= float(ow) / fs.width;
        f.y *= float(oh) / fs.height;
    }
    return f;
}

// A mask's texture covers just its box, so its corner is subtracted: frame point (120, 80) in a
// mask at (100, 50) lands on (20, 30).
Vec2 SdlRenderer::toTarget(const Vec2& world) const {
    Vec2 f = toFrame(world);
    if (!masks_.empty()) {
        f.x -= float(masks_.back().x);
        f.y -= float(masks_.back().y);
    }
    return f;
}

void SdlRenderer::beginFrame(Color4B c) {
    draws_ = triangles_ = 0;
    clips_.clear();
    if (!masks_.empty()) {
        ENG_WARN("SdlRenderer: %zu masks left open at frame start", masks_.size());
        masks_.clear();
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    // Read after a leftover mask target has been dropped, because SDL would otherwise report the
    // size of that texture. toFrame and beginMask rely on these values while masks are open.
    SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
    if (!masks_.empty()) {
        ENG_WARN("SdlRenderer: %zu masks left open at frame end", masks_.size());
        masks_.clear();
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    clips_.clear();
    if (captureNext_) {
        captureNext_ = false;
        if (captured_) SDL_FreeSurface(captured_);
        // The pixels must be read before SDL_RenderPresent, after which the back buffer's contents
        // are no longer defined.
        captured_ = readPixels();
        if (!pendingShot_.empty()) {
            lastShotOk_ = captured_ && IMG_SavePNG(captured_, pendingShot_.c_str()) == 0;
            if (!lastShotOk_) ENG_ERROR("SdlRenderer: cannot write '%s': %s", pendingShot_.c_str(), SDL_GetError());
            pendingShot_.clear();
        }
    }
    SDL_RenderPresent(renderer_);
    // The totals are copied when the frame is complete, so the next beginFrame can reset the
    // running counters without losing them.
    lastDraws_ = draws_;
    lastTriangles_ = triangles_;
}

void SdlRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                                const uint16_t* indices, size_t indexCount, BlendFunc blend) {
    if (!vertices || !indices || vertexCount == 0 || indexCount < 3) return;
    // applyClip leaves SDL's old rectangle in place for an empty clip, so this test is what keeps
    // such draws off the target.
    if (!clips_.empty() && (clips_.back().size.width <= 0 || clips_.back().size.height <= 0)) return;
    // Without a mask texture the mask's shape has nowhere to go. Drawing it would put it visibly
    // on the outer target, so it is dropped.
    if (!masks_.empty() && (masks_.back().empty || (masks_.back().direct && masks_.back().writing))) return;
    // Leftover indices that make no whole triangle are cut off: 8 become 6.
    indexCount -= indexCount % 3;
    SDL_Texture* tex = texture ? textureFor(texture) : nullptr;
    if (texture && !tex) return;
    xy_.resize(vertexCount * 2);
    for (size_t i = 0; i < vertexCount; ++i) {
        // Only positions need converting and go to a buffer reused between draws. Colours and
        // texture coordinates are read in place from the vertices.
        Vec2 f = toTarget(vertices[i].pos);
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
    // SDL steps through the array by sizeof(Vertex), starting at the field's offset. The assert
    // checks the size alone; the channels must also be in SDL_Color's order of r, g, b, a.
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
    // The final 2 is the size of one index in bytes and must match uint16_t.
    if (SDL_RenderGeometryRaw(renderer_, tex, xy_.data(), sizeof(float) * 2, colors, sizeof(Vertex), uv,
                              sizeof(Vertex), int(vertexCount), indices, int(indexCount), 2) != 0) {
        ENG_WARN("SdlRenderer: draw failed: %s", SDL_GetError());
        return;
    }
    ++draws_;
    triangles_ += indexCount / 3;
}

// Sets SDL's clip from the top of the stack. The rectangle is relative to the current target, so
// this has to run again whenever the target changes, not just when a clip is pushed or popped.
void SdlRenderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& r = clips_.back();
    if (r.size.width <= 0 || r.size.height <= 0) return;  // draws are skipped instead
    Vec2 a = toTarget(Vec2(r.getMinX(), r.getMaxY()));
    Vec2 b = toTarget(Vec2(r.getMaxX(), r.getMinY()));
    SDL_Rect rect;
    // Taking the smaller and larger of both corners works whichever way the y axis runs. Rounding
    // goes outwards so that partly covered pixels stay: 10.2 to 19.6 becomes x = 10, w = 10.
    rect.x = int(std::floor(std::min(a.x, b.x)));
    rect.y = int(std::floor(std::min(a.y, b.y)));
    rect.w = std::max(1, int(std::ceil(std::max(a.x, b.x))) - rect.x);
    rect.h = std::max(1, int(std::ceil(std::max(a.y, b.y))) - rect.y);
    SDL_RenderSetClipRect(renderer_, &rect);
}

// Each entry is already cut by those below it, so the top one alone is the clip in force and a pop
// brings the former one back without recalculating.
void SdlRenderer::pushClipRect(const Rect& worldRect) {
    clips_.push_back(clips_.empty() ? worldRect : intersectRects(clips_.back(), worldRect));
    applyClip();
}

void SdlRenderer::popClipRect() {
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

// ---- alpha masks

void SdlRenderer::freeMaskTargets() {
    for (MaskTargets& t : maskTargets_)
        for (SDL_Texture* tex : {t.mask, t.content, t.result})
            if (tex) SDL_DestroyTexture(tex);
    maskTargets_.clear();
}

// Ensures that the textures for one nesting depth are at least w by h. Each depth needs its own
// set, because the enclosing mask's textures are still in use. Sizes only grow: asking for 100x200
// where 150x100 exists makes 150x200. After one failure, later calls return false at once.
bool SdlRenderer::maskTargets(size_t depth, int w, int h) {
    if (targetsFailed_) return false;
    if (maskTargets_.size() <= depth) maskTargets_.resize(depth + 1);
    // The reference is taken after the resize, which may move the elements.
    MaskTargets& t = maskTargets_[depth];
    if (t.mask && t.w >= w && t.h >= h) return true;
    w = std::max(w, t.w);
    h = std::max(h, t.h);
    for (SDL_Texture* tex : {t.mask, t.content, t.result})
        if (tex) SDL_DestroyTexture(tex);
    // Forgets the destroyed textures, so that the failure path below cannot destroy them a second
    // time.
    t = MaskTargets{};
    if (SDL_RenderTargetSupported(renderer_)) {
        t.mask = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        t.content = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        // The result is filled from memory by endMask and never drawn into, so it is a streaming
        // texture and not a target.
        t.result = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    }
    if (!t.mask || !t.content || !t.result) {
        ENG_WARN("SdlRenderer: no target textures (%s); alpha masks clip to their boxes", SDL_GetError());
        for (SDL_Texture* tex : {t.mask, t.content, t.result})
            if (tex) SDL_DestroyTexture(tex);
        t = MaskTargets{};
        targetsFailed_ = true;
        return false;
    }
    SDL_SetTextureBlendMode(t.result, SDL_BLENDMODE_BLEND);
    t.w = w;
    t.h = h;
    return true;
}

// Switches to a target and clears it to transparent, since mask textures are reused and still hold
// earlier pixels. The mask being targeted must already be on the stack, because applyClip maps the
// clip through its origin.
void SdlRenderer::setTarget(SDL_Texture* target) {
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (target) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
    }
    applyClip();
}

// Reads the top left w by h pixels in tightly packed rows. The texture may be larger than the
// mask, so its full size is not used.
bool SdlRenderer::readTarget(int w, int h, std::vector<uint8_t>* rgba) {
    rgba->resize(size_t(w) * size_t(h) * 4);
    SDL_Rect r{0, 0, w, h};
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, rgba->data(), w * 4) == 0) return true;
    ENG_WARN("SdlRenderer: cannot read a mask back: %s", SDL_GetError());
    return false;
}

// Opens a mask and sends the following draws, which form its shape, to a texture the size of its
// box. Each beginMask needs an endMask, including for a mask that turns out empty, because an
// entry is pushed either way.
void SdlRenderer::beginMask(const AlphaMask& mask) {
    OpenMask m;
    m.mask = mask;
    // The box on the frame, within the enclosing mask's box (or the frame).
    int bx0 = 0, by0 = 0, bx1 = outW_, by1 = outH_;
    if (!masks_.empty()) {
        const OpenMask& outer = masks_.back();
        bx0 = outer.x;
        by0 = outer.y;
        bx1 = outer.x + outer.w;
        by1 = outer.y + outer.h;
        m.empty = outer.empty;
        m.direct = outer.direct;
    }
    const Rect& box = mask.worldBox;
    Vec2 a = toFrame(Vec2(box.getMinX(), box.getMaxY()));
    Vec2 b = toFrame(Vec2(box.getMaxX(), box.getMinY()));
    // The box is rounded outwards to whole pixels and cut to the enclosing area: 90.5 to 210.2
    // within 100 to 200 gives x0 = 100 and x1 = 200.
    const int x0 = std::max(bx0, int(std::floor(std::min(a.x, b.x))));
    const int y0 = std::max(by0, int(std::floor(std::min(a.y, b.y))));
    const int x1 = std::min(bx1, int(std::ceil(std::max(a.x, b.x))));
    const int y1 = std::min(by1, int(std::ceil(std::max(a.y, b.y))));
    if (x1 <= x0 || y1 <= y0 || box.size.width <= 0 || box.size.height <= 0) m.empty = true;
    if (!m.empty && !m.direct && !maskTargets(masks_.size(), x1 - x0, y1 - y0)) m.direct = true;
    if (m.empty || m.direct) {
        // Draws go where they went before (or nowhere): keep the outer target's origin.
        if (!masks_.empty()) {
            m.x = masks_.back().x;
            m.y = masks_.back().y;
        }
        masks_.push_back(std::move(m));
        return;
    }
    m.x = x0;
    m.y = y0;
    m.w = x1 - x0;
    m.h = y1 - y0;
    const size_t depth = masks_.size();
    masks_.push_back(std::move(m));
    setTarget(maskTargets_[depth].mask);
}

// Ends the shape and starts the content. The shape's pixels are read back and kept, then drawing
// moves to the second texture of the same depth. A repeated call does nothing, because writing is
// already false.
void SdlRenderer::beginMaskedContent() {
    if (masks_.empty() || !masks_.back().writing) return;
    OpenMask& m = masks_.back();
    m.writing = false;
    if (m.empty) return;
    if (!m.direct) {
        if (readTarget(m.w, m.h, &m.maskRGBA)) {
            setTarget(maskTargets_[masks_.size() - 1].content);
            return;
        }
        // Fall back to the box: draw straight onto the outer target.
        m.direct = true;
        const bool nested = masks_.size() > 1;
        const OpenMask* outer = nested ? &masks_[masks_.size() - 2] : nullptr;
        // Drawing returns to the outer target, so its origin has to be restored before
        // pushClipRect converts the box.
        m.x = outer ? outer->x : 0;
        m.y = outer ? outer->y : 0;
        SDL_Texture* before = nullptr;
        if (outer) before = outer->writing ? maskTargets_[masks_.size() - 2].mask : maskTargets_[masks_.size() - 2].content;
        // The target is set directly because setTarget would clear it and wipe out what the outer
        // level has drawn so far.
        SDL_SetRenderTarget(renderer_, before);
    }
    // endMask pops this clip in its direct branch; the two must stay paired.
    pushClipRect(m.mask.worldBox);
}

// Closes the innermost mask, keeps the content pixels that its shape lets through and copies them
// onto the enclosing target.
void SdlRenderer::endMask() {
    if (masks_.empty()) return;
    // If the content was never started, that step is run now, so the cases below find the same
    // state, including the clip pushed in direct mode.
    if (masks_.back().writing) beginMaskedContent();
    OpenMask m = std::move(masks_.back());
    if (m.empty) {
        masks_.pop_back();
        return;
    }
    if (m.direct) {
        masks_.pop_back();
        popClipRect();
        return;
    }
    // SDL reads from the current target, so the content must be fetched before the outer target is
    // restored.
    const bool read = readTarget(m.w, m.h, &contentRGBA_);
    masks_.pop_back();
    SDL_Texture* before = nullptr;
    if (!masks_.empty()) {
        const MaskTargets& t = maskTargets_[masks_.size() - 1];
        before = masks_.back().writing ? t.mask : t.content;
    }
    SDL_SetRenderTarget(renderer_, before);
    applyClip();
    // The outer target and clip are already back in place, so a failed read loses only this mask's
    // content.
    if (!read) return;
    // The content was blended onto clear pixels, so its colours are premultiplied: undo that
    // where the mask lets it through, clear the rest.
    const size_t n = size_t(m.w) * size_t(m.h);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = contentRGBA_.data() + i * 4;
        // The comparison is strict: with a threshold of 0.5, a mask alpha of 200 gives 0.78 and
        // passes, while with a threshold of 0 an alpha of 0 still fails. An inverted mask swaps
        // the outcome.
        const bool through = (float(m.maskRGBA[i * 4 + 3]) / 255.f > m.mask.threshold) != m.mask.inverted;
        const unsigned alpha = p[3];
        if (!through || alpha == 0) {
            p[0] = p[1] = p[2] = p[3] = 0;
        } else if (alpha < 255) {
            // Adding alpha / 2 rounds to the nearest value: a colour of 64 at alpha 128 becomes
            // (16320 + 64) / 128 = 128. The minimum catches colours that exceed their alpha.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255u, (unsigned(p[c]) * 255u + alpha / 2) / alpha));
        }
    }
    // The mask has been popped, so the stack's size is now the depth it had.
    SDL_Texture* result = maskTargets_[masks_.size()].result;
    SDL_Rect src{0, 0, m.w, m.h};
    if (SDL_UpdateTexture(result, &src, contentRGBA_.data(), m.w * 4) != 0) {
        ENG_WARN("SdlRenderer: cannot fill a mask's texture: %s", SDL_GetError());
        return;
    }
    const int ox = masks_.empty() ? 0 : masks_.back().x, oy = masks_.empty() ? 0 : masks_.back().y;
    // The mask's position is in frame pixels, so the outer mask's origin is taken off: (120, 80)
    // inside one at (100, 50) goes to (20, 30).
    SDL_Rect dst{m.x - ox, m.y - oy, m.w, m.h};
    if (SDL_RenderCopy(renderer_, result, &src, &dst) == 0) {
        ++draws_;
        triangles_ += 2;
    }
}

// Copies the current target into a new surface, which the caller must free. The result is null
// when the size or the pixels cannot be read.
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

// Prefers the frame captured by endFrame, since after presenting the back buffer may no longer
// hold it. A surface read here is freed here; the captured one remains the renderer's.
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
