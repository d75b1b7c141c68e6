/*
 * Shows a single sprite that also gives the widget its natural size. Loading an image updates the
 * content size, and onSizeChanged fits the sprite to it.
 */
#include "engine/ui/ImageView.h"

#include "engine/nodes/Sprite.h"
#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

ImageView* ImageView::create() { return createAutoreleased<ImageView>(); }

ImageView* ImageView::create(const std::string& image) {
    ImageView* v = create();
    if (v) v->loadTexture(image);
    return v;
}

ImageView::ImageView() { ignoreSize_ = true; }
ImageView::~ImageView() = default;

bool ImageView::init() { return Widget::init(); }

void ImageView::loadTexture(const std::string& name) {
    // An empty name is ignored, so it cannot be used to clear the image.
    if (name.empty()) return;
    loadInto(sprite_, file_, name);
    updateContentSizeFromRenderer();
}

Size ImageView::getVirtualRendererSize() const { return sprite_ ? sprite_->getContentSize() : Size(); }

// Stretching is asked for only when ignoreSize_ is off; the constructor turns it on.
void ImageView::onSizeChanged() { fitCentered(sprite_.get(), contentSize_, !ignoreSize_); }

void ImageView::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    drawRenderer(sprite_.get(), renderer, nodeToWorld);
}

Node* ImageView::cloneNode() const {
    auto* v = newCopyOf(*this);
    if (!v) return nullptr;
    copyWidgetTo(*v);
    v->file_ = file_;
    return cloneRenderer(sprite_, v->sprite_) ? v : nullptr;
}

}  // namespace eng::ui
