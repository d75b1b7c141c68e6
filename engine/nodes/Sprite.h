// A textured quad: a whole texture, a rectangle of it, or a sprite frame of a sheet.
//
// The content size is the frame's original (untrimmed) size; a trimmed frame's quad sits
// inside it at the frame's offset. Sizes come from the image header, so they are right
// without a GPU.
#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"

namespace eng {

class Sprite : public Node {
public:
    // Corners in the sprite's own space with their texture coordinates.
    struct Quad {
        Vertex bl, br, tl, tr;
    };

    static Sprite* create();  // no texture: draws nothing
    // Null (logged) when the image is missing or unreadable.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A frame of the sprite-frame cache (a leading '#' is accepted and ignored).
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    bool initWithTexture(Texture* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // The whole texture becomes the rectangle. A missing file logs and keeps the old texture.
    void setTexture(const std::string& file);
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }
    void setTextureRect(const Rect& rect);
    // `untrimmedSize` becomes the content size; the rectangle is centred in it.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }

    void setSpriteFrame(SpriteFrame* frame);
    // From the sprite-frame cache; a missing name logs and keeps the current frame.
    void setSpriteFrame(const std::string& name);
    // The frame shown (one is made for a plain texture rectangle).
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool f);
    void setFlippedY(bool f);
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

    void setBlendFunc(BlendFunc b) { blend_ = b; blendSet_ = true; }
    BlendFunc getBlendFunc() const { return blend_; }

    const Quad& getQuad() const { return quad_; }
    // Quad corners and colours in world space, as draw() submits them (bl, br, tl, tr).
    void worldVertices(const AffineTransform& nodeToWorld, Vertex out[4]) const;
    // Colour of the vertices from the displayed colour and opacity (premultiplied when the
    // blend function asks for it).
    Color4B vertexColor() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    // The same image (texture and frame held by reference), rectangle, flips and blend.
    Node* cloneNode() const override;

    Sprite() = default;

protected:
    // What a sprite holds of its own (with the Node's), copied into `to`.
    void copySpriteTo(Sprite& to) const;
    // The node and anchor, without the quad (init makes an empty one).
    bool initNode();
    void updateQuad();
    void setTextureInternal(Texture* t);

    RefPtr<Texture> texture_;
    RefPtr<SpriteFrame> frame_;  // the frame last set, if any
    Rect rect_;
    bool rectRotated_ = false;
    Vec2 frameOffset_;
    Size untrimmed_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_ = BlendFunc::alphaNonPremultiplied();
    bool blendSet_ = false;
    Quad quad_;
};

}  // namespace eng
