/*
 * Keeps one textured quad up to date and draws it. Factories and setters end up storing a texture,
 * a rectangle in it and the untrimmed size, from which updateQuad() computes local corners and
 * texture coordinates. Drawing only transforms that stored quad and colours it, so a change to the
 * rectangle, offset, flips or texture size shows only after updateQuad() has run. Colour and
 * opacity are read at draw time and need no rebuild.
 */
#include "engine/nodes/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {
// Two triangles sharing the br-tl diagonal, for vertices in the order bl, br, tl, tr that
// worldVertices() writes.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
}

Sprite* Sprite::create() { return createAutoreleased<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
    Texture* t = TextureCache::getInstance()->addImage(file);
    if (!t) {
        ENG_ERROR("Sprite: cannot load '%s'", file.c_str());
        return nullptr;
    }
    return createWithTexture(t);
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    Texture* t = TextureCache::getInstance()->addImage(file);
    if (!t) {
        ENG_ERROR("Sprite: cannot load '%s'", file.c_str());
        return nullptr;
    }
    return createWithTexture(t, rect);
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    if (!texture) return nullptr;
    return createWithTexture(texture, Rect(Vec2{}, texture->getContentSize()));
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect, bool rotated) {
    if (!texture) return nullptr;
    auto* s = new Sprite();
    if (!s->initWithTexture(texture, rect, rotated)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    auto* s = new Sprite();
    if (!s->initWithSpriteFrame(frame)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    std::string n = (!name.empty() && name[0] == '#') ? name.substr(1) : name;
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(n);
    if (!f) {
        ENG_ERROR("Sprite: no sprite frame '%s'", n.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(f);
}

bool Sprite::initNode() {
    if (!Node::init()) return false;
    anchorPoint_ = Vec2(0.5f, 0.5f);
    return true;
}

bool Sprite::init() {
    if (!initNode()) return false;
    updateQuad();
    return true;
}

// Both set the rectangle, which makes the quad.
bool Sprite::initWithTexture(Texture* texture, const Rect& rect, bool rotated) {
    if (!initNode()) return false;
    // The texture has to come first: setting the rectangle builds the quad, which divides by the
    // texture's pixel size.
    setTextureInternal(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    // Null is refused here because setSpriteFrame() ignores it silently, and init would then
    // report success without an image.
    if (!frame || !initNode()) return false;
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTextureInternal(Texture* t) {
    texture_ = t;
    // Follows each new texture's default until setBlendFunc() has been called; from then on the
    // caller's choice survives texture changes.
    if (!blendSet_ && t) blend_ = t->defaultBlendFunc();
}

void Sprite::setTexture(const std::string& file) {
    Texture* t = TextureCache::getInstance()->addImage(file);
    if (!t) {
        ENG_ERROR("Sprite: cannot load '%s'", file.c_str());
        return;
    }
    setTexture(t);
}

void Sprite::setTexture(Texture* texture) {
    frame_.reset();
    setTextureInternal(texture);
    Rect r = texture ? Rect(Vec2{}, texture->getContentSize()) : Rect();
    // A whole texture has no trim, so an offset left from an earlier frame would shift the quad.
    // It must be cleared before setTextureRect() reads it through updateQuad().
    frameOffset_ = Vec2{};
    setTextureRect(r, false, r.size);
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rect_ = rect;
    rectRotated_ = rotated;
    untrimmed_ = untrimmedSize;
    setContentSize(untrimmedSize);
    updateQuad();
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    RefPtr<SpriteFrame> keep(frame);  // the frame may be the one held now
    frame_ = frame;
    setTextureInternal(frame->getTexture());
    frameOffset_ = frame->getOffset();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

void Sprite::setSpriteFrame(const std::string& name) {
    std::string n = (!name.empty() && name[0] == '#') ? name.substr(1) : name;
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(n);
    if (!f) {
        ENG_ERROR("Sprite: no sprite frame '%s'", n.c_str());
        return;
    }
    setSpriteFrame(f);
}

// A frame made for a plain rectangle is not stored, so repeated calls build new ones. Use
// isFrameDisplayed() to compare, not the pointer.
SpriteFrame* Sprite::getSpriteFrame() const {
    if (frame_) return frame_.get();
    if (!texture_) return nullptr;
    return SpriteFrame::create(texture_.get(), rect_, rectRotated_, frameOffset_, untrimmed_);
}

// Compares by content, so two separate frames cut from the same place match. Offset and original
// size are not considered.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    return frame->getTexture() == texture_.get() && frame->getRect() == rect_ && frame->isRotated() == rectRotated_;
}

void Sprite::setFlippedX(bool f) {
    if (flipX_ == f) return;
    flipX_ = f;
    updateQuad();
}

void Sprite::setFlippedY(bool f) {
    if (flipY_ == f) return;
    flipY_ = f;
    updateQuad();
}

void Sprite::updateQuad() {
    // Position of the (trimmed) rectangle inside the untrimmed content, y up.
    float w = rect_.size.width, h = rect_.size.height;
    // The offset is measured from the centred position: a 60 wide rectangle in 100 wide content
    // with offset 5 starts at 5 + 20 = 25 and ends at 85.
    float x0 = frameOffset_.x + (untrimmed_.width - w) * 0.5f;
    float y0 = frameOffset_.y + (untrimmed_.height - h) * 0.5f;
    float x1 = x0 + w, y1 = y0 + h;
    if (flipX_) {
        // Mirrors within the untrimmed width, so the trimmed margins change sides: 25..85 in 100
        // becomes 15..75. x0 stays the left edge; the image itself is mirrored by the texture
        // coordinate swap further down.
        float a = untrimmed_.width - x1, b = untrimmed_.width - x0;
        x0 = a;
        x1 = b;
    }
    if (flipY_) {
        float a = untrimmed_.height - y1, b = untrimmed_.height - y0;
        y0 = a;
        y1 = b;
    }
    // Without a usable texture the coordinates stay 0, which also avoids dividing by a zero size.
    float left = 0, right = 0, top = 0, bottom = 0;
    if (texture_ && texture_->getPixelsWide() > 0 && texture_->getPixelsHigh() > 0) {
        float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
        // The rectangle's size is that of the upright image: a rotated 40 x 20 one covers 20
        // across and 40 down in the sheet.
        float rw = rectRotated_ ? h : w, rh = rectRotated_ ? w : h;  // extent in the sheet
        left = rect_.origin.x / tw;
        right = (rect_.origin.x + rw) / tw;
        top = rect_.origin.y / th;
        bottom = (rect_.origin.y + rh) / th;
    }
    Vec2 uvBL, uvBR, uvTL, uvTR;
    if (rectRotated_) {
        // Stored turned a quarter clockwise: the image's left edge runs along the sheet's top.
        uvBL = {left, top};
        uvBR = {left, bottom};
        uvTL = {right, top};
        uvTR = {right, bottom};
    } else {
        uvBL = {left, bottom};
        uvBR = {right, bottom};
        uvTL = {left, top};
        uvTR = {right, top};
    }
    if (flipX_) {
        std::swap(uvBL, uvBR);
        std::swap(uvTL, uvTR);
    }
    if (flipY_) {
        std::swap(uvBL, uvTL);
        std::swap(uvBR, uvTR);
    }
    quad_.bl = {Vec2(x0, y0), Color4B(), uvBL};
    quad_.br = {Vec2(x1, y0), Color4B(), uvBR};
    quad_.tl = {Vec2(x0, y1), Color4B(), uvTL};
    quad_.tr = {Vec2(x1, y1), Color4B(), uvTR};
}

Color4B Sprite::vertexColor() const {
    Color3B c = getDisplayedColor();
    uint8_t a = getDisplayedOpacity();
    // With a source factor of One the blend does not multiply by alpha, so it is done here: red
    // 200 at opacity 128 becomes 100. One with Zero simply overwrites the target and keeps the
    // plain colour.
    if (blend_.src == BlendFactor::One && blend_.dst != BlendFactor::Zero)
        return Color4B(uint8_t(c.r * a / 255), uint8_t(c.g * a / 255), uint8_t(c.b * a / 255), a);
    return Color4B(c, a);
}

void Sprite::worldVertices(const AffineTransform& m, Vertex out[4]) const {
    Color4B col = vertexColor();
    const Vertex* src[4] = {&quad_.bl, &quad_.br, &quad_.tl, &quad_.tr};
    for (int i = 0; i < 4; ++i) {
        out[i].pos = m.apply(src[i]->pos);
        out[i].uv = src[i]->uv;
        out[i].color = col;
    }
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    Vertex v[4];
    worldVertices(nodeToWorld, v);
    renderer.drawTriangles(texture_.get(), v, 4, kQuadIndices, 6, blend_);
}

Node* Sprite::cloneNode() const {
    auto* s = newCopyOf(*this);
    if (!s) return nullptr;
    copySpriteTo(*s);
    return s;
}

// Copies fields directly, including the finished quad, so no rebuild is needed and `blendSet_`
// keeps its meaning in the copy. Texture and frame are shared, not duplicated. A new field that
// affects the image has to be added here too, or clones will lose it.
void Sprite::copySpriteTo(Sprite& to) const {
    copyNodePropertiesTo(to);
    to.texture_ = texture_;
    to.frame_ = frame_;
    to.rect_ = rect_;
    to.rectRotated_ = rectRotated_;
    to.frameOffset_ = frameOffset_;
    to.untrimmed_ = untrimmed_;
    to.flipX_ = flipX_;
    to.flipY_ = flipY_;
    to.blend_ = blend_;
    to.blendSet_ = blendSet_;
    to.quad_ = quad_;
}

}  // namespace eng
