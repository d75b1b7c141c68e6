// Shows part of a sprite: a pie slice growing clockwise from twelve o'clock around the
// midpoint (radial), or a rectangle growing from the midpoint along the bar change rate
// (bar). Percentage is 0..100; reverse direction turns the radial one counter-clockwise
// and makes the bar grow from the opposite side.
#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Renderer.h"

namespace eng {

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    static ProgressTimer* create(Sprite* sprite);
    ProgressTimer() = default;
    bool initWithSprite(Sprite* sprite);

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }
    void setType(Type t);
    Type getType() const { return type_; }
    void setPercentage(float p);
    float getPercentage() const { return percentage_; }
    // Fraction of the sprite (0..1 each way). Radial: the centre; bar: where the bar starts.
    void setMidpoint(const Vec2& m);
    const Vec2& getMidpoint() const { return midpoint_; }
    // Bar only: (1, 0) grows horizontally, (0, 1) vertically, (1, 1) both.
    void setBarChangeRate(const Vec2& r);
    const Vec2& getBarChangeRate() const { return barChangeRate_; }
    void setReverseDirection(bool r);
    bool isReverseDirection() const { return reverse_; }

    void setColor(const Color3B& c) override;
    void setOpacity(uint8_t o) override;

    // The shape in the node's space (triangle list), rebuilt when anything changes.
    const std::vector<Vertex>& getVertices() const;
    const std::vector<uint16_t>& getIndices() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

private:
    void markDirty() { dirty_ = true; }
    void rebuild() const;
    // Position and texture coordinates of a point given as a fraction of the sprite's quad.
    Vertex vertexAt(const Vec2& alpha) const;

    RefPtr<Sprite> sprite_;
    Type type_ = Type::Radial;
    float percentage_ = 0.f;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1.f, 1.f};
    bool reverse_ = false;
    mutable bool dirty_ = true;
    mutable std::vector<Vertex> vertices_;
    mutable std::vector<uint16_t> indices_;
    std::vector<Vertex> scratch_;
};

}  // namespace eng
