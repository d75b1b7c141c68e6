// Shows its children only inside (or, inverted, outside) the shape of a stencil node.
//
// The stencil is not a child: it is drawn nowhere and placed in the clipping node's space.
// The backends clip to rectangles, so the shape used is the world-space bounding box of the
// stencil and its subtree (for a draw node, of what it drew). The alpha threshold is kept
// for callers but a sprite stencil clips to its whole rectangle, transparent parts included.
// Inverted, the children are drawn in the (up to four) bands around that box.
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
    // 0..1; pixels of a sprite stencil at or below it would not count.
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
    Rect stencilBounds(const AffineTransform& clipNodeToWorld) const;

    RefPtr<Node> stencil_;
    bool inverted_ = false;
    float alphaThreshold_ = 1.f;
};

}  // namespace eng
