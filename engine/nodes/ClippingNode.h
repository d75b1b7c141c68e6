// Shows its children only inside (or, inverted, outside) the shape of a stencil node.
//
// The stencil is not a child: it is never shown, and is placed in the clipping node's space.
// With an alpha threshold below 1 the stencil is drawn into an alpha mask (Renderer::beginMask)
// and the children show only where its alpha is above the threshold: a round image over a
// square icon leaves the corners clear. With the threshold at 1 (the default) there is no
// alpha test and the shape is the world-space bounding box of the stencil and its subtree
// (for a draw node, of what it drew). Inverted, the children are drawn in the (up to four)
// bands around that box and, with an alpha test, inside it where the stencil's alpha is at or
// below the threshold.
#pragma once

#include "engine/core/Node.h"

namespace eng {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ClippingNode() = default;
    ~ClippingNode() override;

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    // 0..1; stencil pixels whose alpha is at or below it do not count (1: no alpha test).
    void setAlphaThreshold(float t) { alphaThreshold_ = clampf(t, 0.f, 1.f); }
    float getAlphaThreshold() const { return alphaThreshold_; }

    // World-space rectangle the children are clipped to (zero size without a stencil).
    Rect getStencilWorldBounds() const;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;

private:
    void visitContent(Renderer& renderer, const AffineTransform& world);
    void visitMasked(Renderer& renderer, const AffineTransform& world, const Rect& box);
    Rect stencilBounds(const AffineTransform& clipNodeToWorld) const;

    RefPtr<Node> stencil_;
    bool inverted_ = false;
    float alphaThreshold_ = 1.f;
};

}  // namespace eng
