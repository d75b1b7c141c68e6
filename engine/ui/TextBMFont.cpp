/*
 * Shows a string through a Label made from a bitmap font file, or from a system font when no file
 * is named. Plain creation makes no label: the first setFntFile or setString does, and until then
 * the size is zero and draw does nothing.
 */
#include "engine/ui/TextBMFont.h"

#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

TextBMFont* TextBMFont::create() { return createAutoreleased<TextBMFont>(); }

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fnt) {
    TextBMFont* t = create();
    if (!t) return nullptr;
    // The text must be stored first, since setFntFile builds the label from text_.
    t->text_ = text;
    t->setFntFile(fnt);
    return t;
}

TextBMFont::TextBMFont() { ignoreSize_ = true; }
TextBMFont::~TextBMFont() = default;

bool TextBMFont::init() { return Widget::init(); }

void TextBMFont::setFntFile(const std::string& fnt) {
    fnt_ = fnt;
    // A label is tied to its font here, so each call makes a new one, even for the same file.
    label_ = fnt.empty() ? Label::createWithSystemFont(text_, "", 24) : Label::createWithBMFont(fnt, text_);
    updateContentSizeFromRenderer();
}

// An existing label keeps its font and just gets the new text.
void TextBMFont::setString(const std::string& text) {
    text_ = text;
    if (!label_) label_ = Label::createWithSystemFont(text_, "", 24);
    else label_->setString(text);
    updateContentSizeFromRenderer();
}

Size TextBMFont::getVirtualRendererSize() const { return label_ ? label_->getContentSize() : Size(); }

void TextBMFont::onSizeChanged() {
    if (!label_) return;
    label_->getContentSize();
    fitCentered(label_.get(), contentSize_, !ignoreSize_);
}

void TextBMFont::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!label_) return;
    label_->getContentSize();
    drawRenderer(label_.get(), renderer, nodeToWorld);
}

Node* TextBMFont::cloneNode() const {
    auto* t = newCopyOf(*this);
    if (!t) return nullptr;
    copyWidgetTo(*t);
    t->text_ = text_;
    t->fnt_ = fnt_;
    return cloneRenderer(label_, t->label_) ? t : nullptr;
}

}  // namespace eng::ui
