// A bar that shows a percentage by cutting its image from the left or from the right.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

class LoadingBar : public Widget {
public:
    // Left: the bar fills from its left edge; Right: from its right edge.
    enum class Direction { Left, Right };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& image, float percent = 0);
    LoadingBar();
    ~LoadingBar() override;
    bool init() override;

    void loadTexture(const std::string& name);
    const std::string& getImageFile() const { return file_; }
    Sprite* getVirtualRenderer() const { return sprite_.get(); }
    // Clamped to 0..100; NaN counts as 0.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction d);
    Direction getDirection() const { return direction_; }
    // Width of the shown part of the bar, in the bar's space.
    float getFilledWidth() const { return contentSize_.width * percent_ / 100.f; }

    const char* typeName() const override { return "LoadingBar"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    Node* cloneNode() const override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void updateBar();
    std::string file_;
    RefPtr<Sprite> sprite_;
    Rect fullRect_;
    float percent_ = 100;
    Direction direction_ = Direction::Left;
};

}  // namespace eng::ui
