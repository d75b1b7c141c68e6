// An image widget: a sprite frame or an image file, at its own size or stretched to the widget.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& image);
    ImageView();
    ~ImageView() override;
    bool init() override;

    // A missing image logs and keeps the previous one.
    void loadTexture(const std::string& name);
    const std::string& getImageFile() const { return file_; }
    Sprite* getVirtualRenderer() const { return sprite_.get(); }

    const char* typeName() const override { return "ImageView"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    Node* cloneNode() const override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    std::string file_;
    RefPtr<Sprite> sprite_;
};

}  // namespace eng::ui
