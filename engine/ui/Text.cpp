/*
 * Shows a string through one Label and keeps the wanted text, font, colour, alignment and area in
 * fields beside it. Setters store the value first and then pass it to the label if there is one,
 * so a value set without a label is picked up when rebuildLabel makes one. After init, a new font
 * name is what replaces the label; the other setters change it in place. Changes that can alter
 * the measured size end with updateContentSizeFromRenderer, while colour, alignment and shadow
 * skip it.
 */
#include "engine/ui/Text.h"

#include "engine/ui/Utf8.h"
#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

Text* Text::create() { return createAutoreleased<Text>(); }

Text* Text::create(const std::string& text, const std::string& font, float fontSize) {
    // The text and font go in before init, so its label is made once, with them.
    auto* t = new Text();
    t->text_ = text;
    t->font_ = font;
    t->fontSize_ = fontSize;
    // Until autorelease is called this function is the sole owner, so a failed init has to delete
    // the object here.
    if (!t->init()) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

// Set before init runs, because rebuildLabel reads it to choose the label's dimensions.
Text::Text() { ignoreSize_ = true; }
Text::~Text() = default;

bool Text::init() {
    if (!Widget::init()) return false;
    rebuildLabel();
    return true;
}

void Text::rebuildLabel() {
    // While the widget sizes itself to its text, the wrap area set by the caller applies. With a
    // fixed size, customSize_ takes its place and areaSize_ has no effect here.
    label_ = makeLabel(text_, font_, fontSize_, ignoreSize_ ? areaSize_ : customSize_, hAlign_, vAlign_);
    // makeLabel takes no colour, so a new label must be given the stored one.
    if (label_) label_->setTextColor(textColor_);
    updateContentSizeFromRenderer();
}

void Text::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    if (label_) label_->setString(text);
    updateContentSizeFromRenderer();
}

void Text::setFontName(const std::string& font) {
    if (font == font_) return;
    font_ = font;
    rebuildLabel();
}

void Text::setFontSize(float size) {
    fontSize_ = size;
    if (label_) label_->setSystemFontSize(size);
    updateContentSizeFromRenderer();
}

void Text::setTextColor(const Color4B& c) {
    textColor_ = c;
    if (label_) label_->setTextColor(c);
}

void Text::setTextHorizontalAlignment(TextHAlignment a) {
    hAlign_ = a;
    if (label_) label_->setHorizontalAlignment(a);
}

void Text::setTextVerticalAlignment(TextVAlignment a) {
    vAlign_ = a;
    if (label_) label_->setVerticalAlignment(a);
}

void Text::setTextAreaSize(const Size& size) {
    areaSize_ = size;
    if (label_) label_->setDimensions(size.width, size.height);
    updateContentSizeFromRenderer();
}

void Text::enableOutline(const Color4B& color, int size) {
    if (label_) label_->enableOutline(color, size);
    updateContentSizeFromRenderer();
}

void Text::enableShadow(const Color4B& color, const Size& offset) {
    if (label_) label_->enableShadow(color, offset);
}

void Text::disableEffect() {
    if (label_) label_->disableEffect();
    updateContentSizeFromRenderer();
}

// Counts code points, not bytes: "é" stored as two UTF-8 bytes counts as 1.
size_t Text::getStringLength() const { return utf8Length(text_); }

Size Text::getVirtualRendererSize() const { return label_ ? label_->getContentSize() : Size(); }

void Text::onSizeChanged() {
    if (!label_) return;
    // With a fixed size the text is laid out inside the widget's own box. The comparison avoids
    // setting dimensions the label already has.
    if (!ignoreSize_) {
        Size d = label_->getDimensions();
        if (d != contentSize_) label_->setDimensions(contentSize_.width, contentSize_.height);
    }
    label_->getContentSize();
    fitCentered(label_.get(), contentSize_, false);
}

void Text::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!label_) return;
    label_->getContentSize();
    drawRenderer(label_.get(), renderer, nodeToWorld);
}

Node* Text::cloneNode() const {
    auto* t = newCopyOf(*this);
    if (!t) return nullptr;
    // The fields are written directly instead of through the setters, so nothing is laid out per
    // field. The finished label is cloned last, and a failure there makes the whole clone fail.
    copyWidgetTo(*t);
    t->text_ = text_;
    t->font_ = font_;
    t->fontSize_ = fontSize_;
    t->textColor_ = textColor_;
    t->hAlign_ = hAlign_;
    t->vAlign_ = vAlign_;
    t->areaSize_ = areaSize_;
    return cloneRenderer(label_, t->label_) ? t : nullptr;
}

}  // namespace eng::ui
