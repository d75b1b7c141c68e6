/*
 * Records draw calls instead of drawing them: draws and masks gather in the lists of the current
 * frame, and endFrame moves them to the last-frame lists. Clip rects and open masks are stacks
 * whose top applies to a new draw. While the innermost mask is still being written, draws go to
 * its record and stay out of the frame and the totals.
 */
#include "engine/render/HeadlessRenderer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

namespace eng {

Rect intersectRects(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    // Rectangles that only touch count as apart: spans 0..10 and 10..20 give x0 = x1 = 10 and so a
    // zero size.
    if (x1 <= x0 || y1 <= y0) return Rect(x0, y0, 0, 0);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect DrawRecord::bounds() const {
    // This is also the case for draws recorded with geometry keeping turned off.
    if (vertices.empty()) return {};
    float x0 = vertices[0].pos.x, x1 = x0, y0 = vertices[0].pos.y, y1 = y0;
    for (const auto& v : vertices) {
        x0 = std::min(x0, v.pos.x); x1 = std::max(x1, v.pos.x);
        y0 = std::min(y0, v.pos.y); y1 = std::max(y1, v.pos.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void HeadlessRenderer::beginFrame(Color4B clearColor) {
    clear_ = clearColor;
    current_.clear();
    currentMasks_.clear();
    // Dropping leftovers keeps an unbalanced frame from masking or clipping the next one.
    if (!openMasks_.empty()) {
        ENG_WARN("HeadlessRenderer: %zu masks left open at frame start", openMasks_.size());
        openMasks_.clear();
    }
    if (!clips_.empty()) {
        ENG_WARN("HeadlessRenderer: %zu clip rects left pushed at frame start", clips_.size());
        clips_.clear();
    }
}

void HeadlessRenderer::endFrame() {
    // Swapping avoids copying the records, but leaves the older frame in current_, hence the
    // clear.
    last_.swap(current_);
    current_.clear();
    lastMasks_.swap(currentMasks_);
    currentMasks_.clear();
    ++frames_;
}

void HeadlessRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                                     const uint16_t* indices, size_t indexCount, BlendFunc blend) {
    if (!vertices || !indices || vertexCount == 0 || indexCount < 3) return;
    DrawRecord r;
    r.texture = texture;
    r.texturePath = texture ? texture->getPath() : "";
    r.vertexCount = vertexCount;
    // An incomplete last triangle is dropped: 7 indices count as 6.
    r.indexCount = indexCount - indexCount % 3;
    r.blend = blend;
    if (!clips_.empty()) {
        if (clips_.back().size.width <= 0 || clips_.back().size.height <= 0) return;  // clipped away
        r.clipped = true;
        r.clipRect = clips_.back();
    }
    if (!openMasks_.empty()) r.mask = openMasks_.back().index;
    if (keepGeometry_) {
        r.vertices.assign(vertices, vertices + vertexCount);
        r.indices.assign(indices, indices + r.indexCount);
    }
    // r.mask is the mask being written here, so the draw lands in that mask's own record.
    if (!openMasks_.empty() && openMasks_.back().writing) {
        currentMasks_[size_t(r.mask)].stencilDraws.push_back(std::move(r));
        return;
    }
    totalTriangles_ += r.indexCount / 3;
    ++totalDraws_;
    current_.push_back(std::move(r));
}

void HeadlessRenderer::pushClipRect(const Rect& worldRect) {
    // Storing the intersection means the top entry alone is the whole clip.
    clips_.push_back(clips_.empty() ? worldRect : intersectRects(clips_.back(), worldRect));
}

void HeadlessRenderer::popClipRect() {
    if (!clips_.empty()) clips_.pop_back();
}

void HeadlessRenderer::beginMask(const AlphaMask& mask) {
    MaskRecord m;
    m.mask = mask;
    m.parent = openMasks_.empty() ? -1 : openMasks_.back().index;
    currentMasks_.push_back(std::move(m));
    // An index stays valid when a nested mask makes currentMasks_ grow; a pointer might not.
    openMasks_.push_back({int(currentMasks_.size()) - 1, true});
}

void HeadlessRenderer::beginMaskedContent() {
    if (openMasks_.empty() || !openMasks_.back().writing) return;
    openMasks_.back().writing = false;
    pushClipRect(currentMasks_[size_t(openMasks_.back().index)].mask.worldBox);
}

void HeadlessRenderer::endMask() {
    if (openMasks_.empty()) return;
    // Only beginMaskedContent pushes the mask's box, so a mask ended before it has no clip to pop.
    if (!openMasks_.back().writing) popClipRect();
    openMasks_.pop_back();
}

size_t HeadlessRenderer::triangleCount() const {
    size_t n = 0;
    for (const auto& r : last_) n += r.indexCount / 3;
    return n;
}

}  // namespace eng
