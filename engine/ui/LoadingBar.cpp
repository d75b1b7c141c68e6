/*
 * Shows a percentage by drawing only part of one sprite. The whole image area is kept in
 * fullRect_, since updateBar changes the sprite's own texture rect; every later cut and the
 * natural size of the widget are worked out from it. Changes of percent, direction or size all end
 * in updateBar.
 */
#include "engine/ui/LoadingBar.h"

#include "engine/nodes/Sprite.h"
#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

LoadingBar* LoadingBar::create() { return createAutoreleased<LoadingBar>(); }

LoadingBar* LoadingBar::create(const std::string& image, float percent) {
    LoadingBar* b = create();
    if (!b) return nullptr;
    b->loadTexture(image);
    b->setPercent(percent);
    return b;
}

LoadingBar::LoadingBar() { ignoreSize_ = true; }
LoadingBar::~LoadingBar() = default;

bool LoadingBar::init() { return Widget::init(); }

// An empty name or an image that cannot be made leaves the present bar as it is. fullRect_ is set
// before the size update, which reads it through getVirtualRendererSize.
void LoadingBar::loadTexture(const std::string& name) {
    if (name.empty()) return;
    Sprite* s = createImageSprite(name);
    if (!s) return;
    sprite_ = s;
    file_ = name;
    fullRect_ = s->getTextureRect();
    updateContentSizeFromRenderer();
}

void LoadingBar::setPercent(float percent) {
    if (std::isnan(percent)) percent = 0;
    percent_ = clampf(percent, 0, 100);
    updateBar();
}

void LoadingBar::setDirection(Direction d) {
    direction_ = d;
    updateBar();
}

Size LoadingBar::getVirtualRendererSize() const { return fullRect_.size; }

void LoadingBar::onSizeChanged() { updateBar(); }

void LoadingBar::updateBar() {
    if (!sprite_) return;
    float f = percent_ / 100.f;
    float fullW = fullRect_.size.width, fullH = fullRect_.size.height;
    sprite_->setAnchorPoint({0, 0});
    float sx = fullW > 0 ? contentSize_.width / fullW : 1, sy = fullH > 0 ? contentSize_.height / fullH : 1;
    if (sprite_->isTextureRectRotated()) {
        // A rotated sheet frame: squeeze instead of cutting.
        sprite_->setScale(sx * f, sy);
        sprite_->setPosition(direction_ == Direction::Left ? 0 : contentSize_.width * (1 - f), 0);
    } else {
        float w = fullW * f;
        // At 25 percent, a 200 wide image on a 400 wide bar has sx 2 and w 50. Filling from the
        // right, the cut starts 150 into the image and the sprite stands at 400 - 50 * 2 = 300.
        float x = direction_ == Direction::Left ? fullRect_.origin.x : fullRect_.origin.x + fullW - w;
        sprite_->setTextureRect(Rect(x, fullRect_.origin.y, w, fullH));
        sprite_->setScale(sx, sy);
        sprite_->setPosition(direction_ == Direction::Left ? 0 : contentSize_.width - w * sx, 0);
    }
    sprite_->setVisible(f > 0);
}

void LoadingBar::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    drawRenderer(sprite_.get(), renderer, nodeToWorld);
}

Node* LoadingBar::cloneNode() const {
    auto* b = newCopyOf(*this);
    if (!b) return nullptr;
    copyWidgetTo(*b);
    b->file_ = file_;
    b->fullRect_ = fullRect_;
    b->percent_ = percent_;
    b->direction_ = direction_;
    // A sprite that cannot be copied makes the whole copy fail with null.
    return cloneRenderer(sprite_, b->sprite_) ? b : nullptr;
}

}  // namespace eng::ui
