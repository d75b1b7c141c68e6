/*
 * Draws a node's children through a stencil node that it holds but does not list as a child.
 * Because of that, enter and exit events are passed on to the stencil by hand, guarded by its
 * running state. Each visit measures the stencil's world box and then picks a path: a plain clip
 * rectangle, an alpha mask, or, when inverted, four bands around the box plus an optional mask
 * inside it. The content can therefore be visited several times in one frame.
 */
#include "engine/nodes/ClippingNode.h"

#include <algorithm>

#include "engine/nodes/DrawNode.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {
// Union of the node's own drawn area and its visible descendants', in world space.
void accumulate(const Node* n, const AffineTransform& parentToWorld, bool* any, Rect* out, int depth) {
    // A hidden node takes its whole subtree out of the box, and the depth limit bounds the
    // recursion.
    if (!n->isVisible() || depth > 64) return;
    AffineTransform world = parentToWorld * n->getNodeToParentTransform();
    Rect local;
    if (auto* d = dynamic_cast<const DrawNode*>(n)) local = d->getDrawBounds();
    else local = Rect(Vec2{}, n->getContentSize());
    // One non-zero side is enough to count, so a flat node still widens the box. A node of no size
    // adds nothing itself, but its children are still measured.
    if (local.size.width > 0 || local.size.height > 0) {
        Rect w = world.apply(local);
        *out = *any ? out->unionWithRect(w) : w;
        *any = true;
    }
    for (const Node* c : n->getChildren()) accumulate(c, world, any, out, depth + 1);
}
}  // namespace

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* c = new ClippingNode();
    c->init();
    c->setStencil(stencil);
    // The new node is handed to the autorelease pool, so a caller that wants to keep it must
    // retain it or add it to a parent.
    c->autorelease();
    return c;
}

ClippingNode::~ClippingNode() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil_.get() == stencil) return;
    // The old stencil must exit while it is still held; the assignment below drops this node's
    // reference to it.
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    stencil_ = stencil;
    // A stencil set before this node is running is not entered here; onEnter() does it later.
    if (stencil_ && isRunning() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    // The stencil is told before the base class, the reverse of the order used on entering.
    if (stencil_) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

Rect ClippingNode::stencilBounds(const AffineTransform& clipNodeToWorld) const {
    if (!stencil_) return {};
    bool any = false;
    Rect r;
    accumulate(stencil_.get(), clipNodeToWorld, &any, &r, 0);
    return any ? r : Rect();
}

Rect ClippingNode::getStencilWorldBounds() const { return stencilBounds(getNodeToWorldTransform()); }

void ClippingNode::visitContent(Renderer& renderer, const AffineTransform& world) {
    sortAllChildren();
    size_t i = 0;
    // Children with negative z go behind the node's own drawing. The index carries on into the
    // second loop, so each child is visited once, and the sort above must come first.
    for (; i < children_.size() && children_[i]->getLocalZOrder() < 0; ++i) children_[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

void ClippingNode::visitMasked(Renderer& renderer, const AffineTransform& world, const Rect& box) {
    AlphaMask mask;
    mask.worldBox = box;
    mask.threshold = alphaThreshold_;
    mask.inverted = inverted_;
    // The call order matters: what is visited between beginMask and beginMaskedContent forms the
    // mask, and what follows up to endMask is filtered by it.
    renderer.beginMask(mask);
    stencil_->visit(renderer, world);
    renderer.beginMaskedContent();
    visitContent(renderer, world);
    renderer.endMask();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!visible_) return;
    AffineTransform world = parentToWorld * getNodeToParentTransform();
    Rect box = stencilBounds(world);
    // Either side being zero counts as empty, since such a box covers no area.
    bool empty = box.size.width <= 0 || box.size.height <= 0;
    const bool alphaTest = alphaThreshold_ < 1.f && !empty;
    if (!inverted_) {
        if (empty) return;  // nothing to show through
        if (alphaTest) {
            visitMasked(renderer, world, box);
            return;
        }
        renderer.pushClipRect(box);
        visitContent(renderer, world);
        renderer.popClipRect();
        return;
    }
    if (empty) {
        // Inverted with nothing to cut out: the content is drawn unclipped.
        visitContent(renderer, world);
        return;
    }
    // Everything outside the box: bands below, above, left and right of it.
    constexpr float kFar = 1e7f;
    // The bands do not overlap, so no spot is painted twice. For a box from (10, 20) to (30, 50),
    // the first two cover everything below y 20 and above y 50 at full width; the others cover x
    // below 10 and x above 30, only between y 20 and 50.
    const Rect bands[4] = {
        Rect(-kFar, -kFar, 2 * kFar, box.getMinY() + kFar),
        Rect(-kFar, box.getMaxY(), 2 * kFar, kFar - box.getMaxY()),
        Rect(-kFar, box.getMinY(), box.getMinX() + kFar, box.size.height),
        Rect(box.getMaxX(), box.getMinY(), kFar - box.getMaxX(), box.size.height),
    };
    for (const Rect& b : bands) {
        renderer.pushClipRect(b);
        visitContent(renderer, world);
        renderer.popClipRect();
    }
    // Inside the box, where the stencil leaves room.
    if (alphaTest) visitMasked(renderer, world, box);
}

}  // namespace eng
