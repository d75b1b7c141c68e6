/*
 * Sets up window-sized nodes and a layer that draws itself as one coloured rectangle. Scene and
 * Layer read the director's window size once, in init(). For the coloured layer, init() and the
 * create overloads that take a colour end in initWithColor(), which runs Layer::init() and then
 * lays its own size and colour over the result. draw() later builds the quad from the displayed
 * colour, displayed opacity and content size.
 */
#include "engine/core/Scene.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace eng {

Scene* Scene::create() { return createAutoreleased<Scene>(); }

bool Scene::init() {
    // Position places the (0,0) corner, while the centre anchor remains the pivot for scale and
    // rotation.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer* Layer::create() { return createAutoreleased<Layer>(); }

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

LayerColor* LayerColor::create() { return createAutoreleased<LayerColor>(); }

LayerColor* LayerColor::create(const Color4B& color) {
    Size s = Director::getInstance()->getWinSize();
    return create(color, s.width, s.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (l->initWithColor(color, width, height)) {
        l->autorelease();
        return l;
    }
    // The pool has no reference on this path, so the object is deleted directly.
    delete l;
    return nullptr;
}

bool LayerColor::init() {
    Size s = Director::getInstance()->getWinSize();
    return initWithColor(Color4B{0, 0, 0, 0}, s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    // Must follow Layer::init(), which has just set the window size.
    setContentSize({width, height});
    realColor_ = displayedColor_ = Color3B{color.r, color.g, color.b};
    realOpacity_ = displayedOpacity_ = color.a;
    // Children always hold the values their parent gave them last.
    for (Node* c : children_) {
        // With a cascade switched off, children get the neutral value instead: white, or 255.
        c->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
        c->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    }
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (displayedOpacity_ == 0) return;
    Color4B c{displayedColor_, displayedOpacity_};
    float w = contentSize_.width, h = contentSize_.height;
    // Corners run counter-clockwise from (0,0); the two triangles share the diagonal from corner 0
    // to corner 2.
    Vertex v[4] = {{nodeToWorld.apply(Vec2{0, 0}), c, {0, 1}},
                   {nodeToWorld.apply(Vec2{w, 0}), c, {1, 1}},
                   {nodeToWorld.apply(Vec2{w, h}), c, {1, 0}},
                   {nodeToWorld.apply(Vec2{0, h}), c, {0, 0}}};
    static const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    renderer.drawTriangles(nullptr, v, 4, idx, 6, blend_);
}

}  // namespace eng
