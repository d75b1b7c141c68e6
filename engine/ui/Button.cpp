/*
 * Draws one of three state images with an optional title on top, and scales the node while it is
 * highlighted if the pressed action is on. The button holds the images and the title itself
 * instead of adding them as children, so onSizeChanged has to fit them and draw has to draw them.
 * Loading the normal image updates the content size, while the other images and the title are only
 * refitted to the size already there. Every title setter goes through one lazily made Text.
 */
#include "engine/ui/Button.h"

#include "engine/nodes/Sprite.h"
#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

Button* Button::create() { return createAutoreleased<Button>(); }

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    Button* b = create();
    if (b) b->loadTextures(normal, pressed, disabled);
    return b;
}

// Until the widget is told to use a custom size, fit passes false as its last argument and images
// keep their own size.
Button::Button() { ignoreSize_ = true; }
Button::~Button() = default;

bool Button::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
}

void Button::loadTextureNormal(const std::string& name) {
    loadInto(normal_, normalFile_, name);
    updateContentSizeFromRenderer();
}

void Button::loadTexturePressed(const std::string& name) {
    loadInto(pressed_, pressedFile_, name);
    onSizeChanged();
}

void Button::loadTextureDisabled(const std::string& name) {
    loadInto(disabled_, disabledFile_, name);
    onSizeChanged();
}

Text* Button::getTitleRenderer() {
    if (!title_) {
        title_ = Text::create();
        // Fitted here because a caller such as setTitleColor never reaches onSizeChanged.
        fitCentered(title_.get(), contentSize_, false);
    }
    return title_.get();
}

void Button::setTitle(const std::string& text, const std::string& font, float fontSize) {
    if (!title_) {
        title_ = Text::create(text, font, fontSize);
    } else {
        title_->setFontName(font);
        title_->setFontSize(fontSize);
        title_->setString(text);
    }
    // New text, font or size changes the title's extent, so it must be centred again.
    onSizeChanged();
}

void Button::setTitleText(const std::string& text) {
    getTitleRenderer()->setString(text);
    onSizeChanged();
}

const std::string& Button::getTitleText() const {
    static const std::string empty;
    return title_ ? title_->getString() : empty;
}

void Button::setTitleFontName(const std::string& font) {
    getTitleRenderer()->setFontName(font);
    onSizeChanged();
}

const std::string& Button::getTitleFontName() const {
    static const std::string empty;
    return title_ ? title_->getFontName() : empty;
}

void Button::setTitleFontSize(float size) {
    getTitleRenderer()->setFontSize(size);
    onSizeChanged();
}

float Button::getTitleFontSize() const { return title_ ? title_->getFontSize() : 0.f; }

void Button::setTitleColor(const Color3B& c) { getTitleRenderer()->setTextColor(Color4B(c, 255)); }

Color3B Button::getTitleColor() const {
    if (!title_) return Color3B::white();
    const Color4B& c = title_->getTextColor();
    return {c.r, c.g, c.b};
}

int Button::getDisplayedState() const {
    // Disabled wins over pressed: a button that is both highlighted and not bright reports 2.
    if (!bright_) return 2;
    return highlighted_ ? 1 : 0;
}

void Button::setHighlighted(bool h) {
    if (h == highlighted_) return;
    Widget::setHighlighted(h);
    if (!pressedAction_) return;
    // The base scale is taken only when not yet zoomed, so the zoom cannot compound. With scale 2
    // and zoomScale_ 0.1, pressing gives 2.2 and releasing returns to exactly 2.
    if (h && !zoomed_) {
        baseScaleX_ = scaleX_;
        baseScaleY_ = scaleY_;
        zoomed_ = true;
        Node::setScale(baseScaleX_ * (1 + zoomScale_), baseScaleY_ * (1 + zoomScale_));
    } else if (!h && zoomed_) {
        zoomed_ = false;
        Node::setScale(baseScaleX_, baseScaleY_);
    }
}

void Button::setBright(bool b) { Widget::setBright(b); }

// The normal image decides the natural size, then the title for a button without one. The pressed
// and disabled images never count.
Size Button::getVirtualRendererSize() const {
    if (normal_) return normal_->getContentSize();
    if (title_) return title_->getContentSize();
    return Size();
}

void Button::fit(Sprite* s) { fitCentered(s, contentSize_, !ignoreSize_); }

void Button::onSizeChanged() {
    fit(normal_.get());
    fit(pressed_.get());
    fit(disabled_.get());
    // The title always gets false here, whatever ignoreSize_ says, unlike the images.
    if (title_) fitCentered(title_.get(), contentSize_, false);
}

void Button::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // The normal image is the fallback: state 1 without a pressed image, or state 2 without a
    // disabled one, still shows it.
    Sprite* shown = normal_.get();
    int state = getDisplayedState();
    if (state == 1 && pressed_) shown = pressed_.get();
    if (state == 2 && disabled_) shown = disabled_.get();
    drawRenderer(shown, renderer, nodeToWorld);
    if (title_ && !title_->getString().empty()) drawRenderer(title_.get(), renderer, nodeToWorld);
}

Node* Button::cloneNode() const {
    auto* b = newCopyOf(*this);
    if (!b) return nullptr;
    copyWidgetTo(*b);
    b->normalFile_ = normalFile_;
    b->pressedFile_ = pressedFile_;
    b->disabledFile_ = disabledFile_;
    b->pressedAction_ = pressedAction_;
    b->zoomScale_ = zoomScale_;
    // The zoom flag must travel with the base scales, since setHighlighted(false) restores them
    // only when it is set.
    b->zoomed_ = zoomed_;
    b->baseScaleX_ = baseScaleX_;
    b->baseScaleY_ = baseScaleY_;
    // The chain stops at the first renderer that fails to clone, and the whole clone is then given
    // up as null.
    bool ok = cloneRenderer(normal_, b->normal_) && cloneRenderer(pressed_, b->pressed_) &&
              cloneRenderer(disabled_, b->disabled_) && cloneRenderer(title_, b->title_);
    return ok ? b : nullptr;
}

}  // namespace eng::ui
