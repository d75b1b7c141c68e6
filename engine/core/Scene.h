// Scenes and layers.
#pragma once

#include "engine/core/Node.h"

namespace eng {

// The root of what the director shows; its size is the design resolution.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

// A full-screen node meant to hold a screen's content.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

// A layer filled with one colour (alpha taken from the colour, then the node opacity).
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    BlendFunc blend_ = BlendFunc::alphaNonPremultiplied();
};

}  // namespace eng
