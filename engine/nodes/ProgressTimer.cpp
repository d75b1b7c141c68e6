/*
 * Cuts a pie slice or a bar out of a sprite's quad and draws it with that sprite's texture and
 * blend function. Setters store their values and mark the geometry dirty; the vertex and index
 * getters rebuild it on the next request. Shape points are worked out as fractions of the quad,
 * which vertexAt() turns into positions and texture coordinates. draw() then moves the result to
 * world space and adds the colour.
 */
#include "engine/nodes/ProgressTimer.h"

#include <algorithm>
#include <cmath>

namespace eng {

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* p = new ProgressTimer();
    if (!p->initWithSprite(sprite)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!Node::init()) return false;
    anchorPoint_ = Vec2(0.5f, 0.5f);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size());
    markDirty();
}

void ProgressTimer::setType(Type t) {
    if (type_ != t) { type_ = t; markDirty(); }
}

void ProgressTimer::setPercentage(float p) {
    // NaN compares unequal even to itself, so once stored it would mark the shape dirty on every
    // call. Infinity also becomes 0 here, not 100.
    if (!std::isfinite(p)) p = 0;
    p = clampf(p, 0.f, 100.f);
    if (p != percentage_) { percentage_ = p; markDirty(); }
}

void ProgressTimer::setMidpoint(const Vec2& m) {
    midpoint_ = Vec2(clampf(m.x, 0.f, 1.f), clampf(m.y, 0.f, 1.f));
    markDirty();
}

void ProgressTimer::setBarChangeRate(const Vec2& r) {
    barChangeRate_ = Vec2(clampf(r.x, 0.f, 1.f), clampf(r.y, 0.f, 1.f));
    markDirty();
}

void ProgressTimer::setReverseDirection(bool r) {
    if (reverse_ != r) { reverse_ = r; markDirty(); }
}

void ProgressTimer::setColor(const Color3B& c) {
    Node::setColor(c);
    if (sprite_) sprite_->setColor(c);
}

void ProgressTimer::setOpacity(uint8_t o) {
    Node::setOpacity(o);
    if (sprite_) sprite_->setOpacity(o);
}

// Bilinear blend of the quad's corners: (0.5, 0) gives the middle of the bottom edge. Flips and
// sheet rotation are already in the corners, so the shape code can ignore them. The colour is left
// to draw().
Vertex ProgressTimer::vertexAt(const Vec2& a) const {
    const Sprite::Quad& q = sprite_->getQuad();
    auto mix = [&](const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr) {
        Vec2 bottom = bl.lerp(br, a.x), top = tl.lerp(tr, a.x);
        return bottom.lerp(top, a.y);
    };
    Vertex v;
    v.pos = mix(q.bl.pos, q.br.pos, q.tl.pos, q.tr.pos);
    v.uv = mix(q.bl.uv, q.br.uv, q.tl.uv, q.tr.uv);
    return v;
}

const std::vector<Vertex>& ProgressTimer::getVertices() const {
    if (dirty_) rebuild();
    return vertices_;
}

const std::vector<uint16_t>& ProgressTimer::getIndices() const {
    if (dirty_) rebuild();
    return indices_;
}

void ProgressTimer::rebuild() const {
    // Cleared ahead of the early returns, so an empty shape also counts as built.
    dirty_ = false;
    vertices_.clear();
    indices_.clear();
    if (!sprite_ || percentage_ <= 0.f) return;
    const float alpha = percentage_ / 100.f;
    if (type_ == Type::Bar) {
        Vec2 mid = midpoint_;
        if (reverse_) {
            if (barChangeRate_.x > 0) mid.x = 1.f - mid.x;
            if (barChangeRate_.y > 0) mid.y = 1.f - mid.y;
        }
        // Visible extent per axis: full where the rate is 0, `alpha` where it is 1.
        Vec2 e(1.f - barChangeRate_.x * (1.f - alpha), 1.f - barChangeRate_.y * (1.f - alpha));
        // The hidden part is split around the midpoint. With mid.x 0.5 and e.x 0.25 the bar spans
        // 0.375 to 0.625; with mid.x 0 it spans 0 to 0.25.
        Vec2 lo(mid.x * (1.f - e.x), mid.y * (1.f - e.y));
        Vec2 hi(lo.x + e.x, lo.y + e.y);
        if (hi.x - lo.x <= 0 || hi.y - lo.y <= 0) return;
        vertices_ = {vertexAt(lo), vertexAt(Vec2(hi.x, lo.y)), vertexAt(Vec2(lo.x, hi.y)), vertexAt(hi)};
        indices_ = {0, 1, 2, 2, 1, 3};
        return;
    }
    // Radial: a fan around the midpoint from twelve o'clock, clockwise (or counter-clockwise).
    const Vec2 m = midpoint_;
    const float sweep = 2.f * kPi * alpha;
    const float dirSign = reverse_ ? -1.f : 1.f;
    // Angle of a point from twelve o'clock in the sweep direction, 0..2pi.
    auto angleOf = [&](const Vec2& p) {
        Vec2 d = p - m;
        // Passing x first puts zero at the top: a point straight to the right gives pi/2, or 3pi/2
        // when reversed.
        float a = std::atan2(dirSign * d.x, d.y);
        if (a < 0) a += 2.f * kPi;
        return a;
    };
    std::vector<Vec2> rim;
    rim.push_back(Vec2(m.x, 1.f));  // twelve o'clock
    std::vector<std::pair<float, Vec2>> corners;
    for (Vec2 c : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)}) {
        if (c == m) continue;
        float a = angleOf(c);
        // A corner straight above the midpoint would repeat the first rim point, and one at the
        // sweep's end is covered by `end`.
        if (a > 0 && a < sweep) corners.push_back({a, c});
    }
    std::sort(corners.begin(), corners.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& c : corners) rim.push_back(c.second);
    // Where the sweep ends on the border of the unit square.
    Vec2 end;
    if (alpha >= 1.f) {
        end = rim.front();
    } else {
        Vec2 d(dirSign * std::sin(sweep), std::cos(sweep));
        if (std::fabs(d.x) < 1e-6f) d.x = 0;  // exact quarters land exactly on the edges
        if (std::fabs(d.y) < 1e-6f) d.y = 0;
        // Finds the nearest side the ray from the midpoint runs into. At 25% with a centred
        // midpoint, d is (1, 0), t is 0.5 and the end is (1, 0.5); the rim is then (0.5, 1), (1,
        // 1), (1, 0.5), which makes two triangles.
        float t = 1e30f;
        if (d.x > 1e-6f) t = std::min(t, (1.f - m.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
        if (d.y > 1e-6f) t = std::min(t, (1.f - m.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
        if (t > 1e29f) t = 0;
        end = Vec2(clampf(m.x + d.x * t, 0.f, 1.f), clampf(m.y + d.y * t, 0.f, 1.f));
    }
    rim.push_back(end);
    vertices_.push_back(vertexAt(m));
    for (const Vec2& p : rim) vertices_.push_back(vertexAt(p));
    for (size_t i = 1; i + 1 < vertices_.size(); ++i)
        indices_.insert(indices_.end(), {0, uint16_t(i), uint16_t(i + 1)});
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& m) {
    if (!sprite_ || !sprite_->getTexture()) return;
    // The sprite may have changed its frame since the last draw.
    if (sprite_->getContentSize() != contentSize_) setContentSize(sprite_->getContentSize());
    // Rebuilds on every draw, because a flip or a new frame of equal size changes the sprite's
    // quad without this node being told.
    dirty_ = true;
    const auto& verts = getVertices();
    if (indices_.empty()) return;
    Color3B c = getDisplayedColor();
    uint8_t a = getDisplayedOpacity();
    BlendFunc blend = sprite_->getBlendFunc();
    Color4B col(c, a);
    if (blend.src == BlendFactor::One && blend.dst != BlendFactor::Zero)
        col = Color4B(uint8_t(c.r * a / 255), uint8_t(c.g * a / 255), uint8_t(c.b * a / 255), a);
    scratch_.resize(verts.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        scratch_[i] = verts[i];
        scratch_[i].pos = m.apply(verts[i].pos);
        scratch_[i].color = col;
    }
    renderer.drawTriangles(sprite_->getTexture(), scratch_.data(), scratch_.size(), indices_.data(), indices_.size(),
                           blend);
}

}  // namespace eng
