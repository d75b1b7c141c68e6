/*
 * Draws text as a row of sprites cut from a grid image, one cell per byte of the string.
 * setProperty and setString store their input and call rebuild, which recreates all the glyph
 * sprites and then has the widget's size updated. Glyphs are laid out at their natural size from x
 * = 0, and draw stretches the whole row when the widget has a fixed size.
 */
#include "engine/ui/TextAtlas.h"

#include <algorithm>

#include "engine/nodes/Sprite.h"
#include "engine/render/TextureCache.h"

namespace eng::ui {

TextAtlas* TextAtlas::create() { return createAutoreleased<TextAtlas>(); }

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startChar) {
    TextAtlas* t = create();
    if (t) t->setProperty(text, charMapFile, itemWidth, itemHeight, startChar);
    return t;
}

TextAtlas::TextAtlas() { ignoreSize_ = true; }
TextAtlas::~TextAtlas() = default;

bool TextAtlas::init() { return Widget::init(); }

void TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startChar) {
    text_ = text;
    charMap_ = charMapFile;
    // A negative size becomes 0, which makes rebuild create no glyphs.
    itemW_ = std::max(0, itemWidth);
    itemH_ = std::max(0, itemHeight);
    // Only the first byte counts. The unsigned cast keeps bytes above 127 positive, matching the
    // cast in rebuild.
    startChar_ = startChar.empty() ? '0' : static_cast<unsigned char>(startChar[0]);
    rebuild();
}

void TextAtlas::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

void TextAtlas::rebuild() {
    glyphs_.clear();
    Texture* tex = charMap_.empty() ? nullptr : TextureCache::getInstance()->addImage(charMap_);
    if (tex && itemW_ > 0 && itemH_ > 0) {
        int cols = std::max(1, tex->getPixelsWide() / itemW_);
        int rows = std::max(1, tex->getPixelsHigh() / itemH_);
        for (size_t i = 0; i < text_.size(); ++i) {
            // With startChar_ '0' (48), the character '7' (55) gives index 7. In a grid of 4
            // columns with cells of 12 x 16 that is column 3, row 1, so the rectangle starts at
            // (36, 16).
            int index = static_cast<unsigned char>(text_[i]) - startChar_;
            RefPtr<Sprite> g;
            if (index >= 0 && index < cols * rows) {
                Rect r(float(index % cols * itemW_), float(index / cols * itemH_), float(itemW_), float(itemH_));
                g = Sprite::createWithTexture(tex, r);
            }
            if (g) {
                g->setAnchorPoint({0, 0});
                g->setPosition(float(i) * float(itemW_), 0);
            }
            // A character outside the grid still adds a null entry, so glyphs_ keeps one entry per
            // byte. Positions come from i, which leaves a blank cell there.
            glyphs_.push_back(g);
        }
    }
    updateContentSizeFromRenderer();
}

Size TextAtlas::getVirtualRendererSize() const {
    // Computed from the byte count, not from the glyphs: 5 bytes in 12 x 16 cells give 60 x 16
    // even if the image did not load.
    return {float(text_.size()) * float(itemW_), text_.empty() ? 0.f : float(itemH_)};
}

// Nothing to lay out again, as draw works out the scale from the current size each time.
void TextAtlas::onSizeChanged() {}

void TextAtlas::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    Size natural = getVirtualRendererSize();
    AffineTransform m = nodeToWorld;
    // A natural size of 60 x 16 in a widget of 120 x 16 is scaled by (2, 1). The checks for a
    // positive size prevent a division by zero.
    if (!ignoreSize_ && natural.width > 0 && natural.height > 0)
        m = nodeToWorld * AffineTransform::scaling(contentSize_.width / natural.width, contentSize_.height / natural.height);
    for (auto& g : glyphs_) drawRenderer(g.get(), renderer, m);
}

Node* TextAtlas::cloneNode() const {
    auto* t = newCopyOf(*this);
    if (!t) return nullptr;
    copyWidgetTo(*t);
    t->text_ = text_;
    t->charMap_ = charMap_;
    t->itemW_ = itemW_;
    t->itemH_ = itemH_;
    t->startChar_ = startChar_;
    t->glyphs_.reserve(glyphs_.size());
    // Copies the sprites as they are, without another rebuild or texture lookup.
    for (const RefPtr<Sprite>& g : glyphs_) {
        RefPtr<Sprite> copy;
        if (!cloneRenderer(g, copy)) return nullptr;
        t->glyphs_.push_back(std::move(copy));
    }
    return t;
}

}  // namespace eng::ui
