/*
 * Implements the concrete widgets: texts, buttons, images, bars, check boxes, sliders and text
 * fields. They hold their renderers in slots of their own; a change to a text or main image
 * updates the renderer and then applies the size rule, which asks getVirtualRendererSize for the
 * natural size and calls onSizeChanged to place the renderers. Drawing picks among the slots by
 * the current state and falls back to the normal image when a special one was not loaded. Presses
 * arrive through the hooks of Widget, which the check box, slider and text field extend with
 * events of their own.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace eng::ui {

// ---------------------------------------------------------------- UTF-8

static size_t utf8Step(const std::string& s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so 0xC3 starts a two-byte
    // sequence. A byte that fits no pattern, such as a stray continuation byte, steps by one.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the string is taken byte by byte; this also keeps s[i + k]
    // below within the string.
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Counts steps, not bytes: 'a' followed by 0xC3 0xA9 is three bytes but two steps.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += utf8Step(s, i)) ++n;
    return n;
}

// The cut falls between steps, so a whole sequence is not split. When n is larger than the number
// of code points, the loop stops at the end and the full text comes back.
std::string utf8Prefix(const std::string& s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) i += utf8Step(s, i);
    return s.substr(0, i);
}

// Places a renderer in the middle of the widget, stretched to it unless the widget
// follows the renderer's size.
static void fitCentered(Node* r, const Size& content, bool stretch) {
    if (!r) return;
    Size s = r->getContentSize();
    r->setAnchorPoint({0.5f, 0.5f});
    r->setPosition(content.width / 2, content.height / 2);
    // Width and height are scaled apart, so the proportions may change: 40x40 in a 80x20 widget
    // gives scales 2 and 0.5.
    if (stretch && s.width > 0 && s.height > 0) r->setScale(content.width / s.width, content.height / s.height);
    else r->setScale(1.f);
}

static Label* makeLabel(const std::string& text, const std::string& font, float size, const Size& area,
                        TextHAlignment h, TextVAlignment v) {
    // An empty name goes to the system font without asking the file system.
    bool isFile = !font.empty() && FileUtils::getInstance()->isFileExist(font);
    Label* l = isFile ? Label::createWithTTF(text, font, size, area, h, v)
                      : Label::createWithSystemFont(text, font, size, area, h, v);
    return l;
}

// ================================================================ Text

Text* Text::create() { return createAutoreleased<Text>(); }

// create() has already built a label with the default font, so the fields are assigned directly
// and one rebuild replaces it, where the setters would each update the label and size in turn.
Text* Text::create(const std::string& text, const std::string& font, float fontSize) {
    Text* t = create();
    if (!t) return nullptr;
    t->text_ = text;
    t->font_ = font;
    t->fontSize_ = fontSize;
    t->rebuildLabel();
    return t;
}

// Set in the constructor so that the first label, made in init, already gives the widget its size.
Text::Text() { ignoreSize_ = true; }
Text::~Text() = default;

bool Text::init() {
    if (!Widget::init()) return false;
    rebuildLabel();
    return true;
}

void Text::rebuildLabel() {
    // When the widget follows its text, the label is bounded by the text area; otherwise by the
    // explicit size. A new label does not know the chosen colour, so it is given again below.
    label_ = makeLabel(text_, font_, fontSize_, ignoreSize_ ? areaSize_ : customSize_, hAlign_, vAlign_);
    if (label_) label_->setTextColor(textColor_);
    updateContentSizeFromRenderer();
}

void Text::setString(const std::string& text) {
    // An unchanged string skips the new layout, which helps callers that set a score or timer on
    // each frame.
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

// Counted in code points, so an accented letter stored in two bytes adds one.
size_t Text::getStringLength() const { return utf8Length(text_); }

Size Text::getVirtualRendererSize() const { return label_ ? label_->getContentSize() : Size(); }

void Text::onSizeChanged() {
    if (!label_) return;
    if (!ignoreSize_) {
        Size d = label_->getDimensions();
        // Compared first, so the label is not given the same dimensions again on each pass through
        // the size rule.
        if (d != contentSize_) label_->setDimensions(contentSize_.width, contentSize_.height);
    }
    label_->getContentSize();
    // Text is centred but not stretched; an explicit size changes the area the text is laid out
    // in, not the scale of its letters.
    fitCentered(label_.get(), contentSize_, false);
}

void Text::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!label_) return;
    label_->getContentSize();
    drawRenderer(label_.get(), renderer, nodeToWorld);
}

// ================================================================ TextBMFont

TextBMFont* TextBMFont::create() { return createAutoreleased<TextBMFont>(); }

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fnt) {
    TextBMFont* t = create();
    if (!t) return nullptr;
    // Stored before setFntFile, which builds the label from text_.
    t->text_ = text;
    t->setFntFile(fnt);
    return t;
}

TextBMFont::TextBMFont() { ignoreSize_ = true; }
TextBMFont::~TextBMFont() = default;

bool TextBMFont::init() { return Widget::init(); }

// Changing the font replaces the label. Without a font file a system font label stands in, so the
// text can still be shown and measured.
void TextBMFont::setFntFile(const std::string& fnt) {
    fnt_ = fnt;
    label_ = fnt.empty() ? Label::createWithSystemFont(text_, "", 24) : Label::createWithBMFont(fnt, text_);
    updateContentSizeFromRenderer();
}

void TextBMFont::setString(const std::string& text) {
    text_ = text;
    // init makes no label, so a widget from the plain create() gets its first one here if no font
    // was set before.
    if (!label_) label_ = Label::createWithSystemFont(text_, "", 24);
    else label_->setString(text);
    updateContentSizeFromRenderer();
}

Size TextBMFont::getVirtualRendererSize() const { return label_ ? label_->getContentSize() : Size(); }

void TextBMFont::onSizeChanged() {
    if (!label_) return;
    label_->getContentSize();
    // Unlike Text, this label is stretched to an explicit size: a 100x20 label in a 200x40 widget
    // is drawn at twice its size.
    fitCentered(label_.get(), contentSize_, !ignoreSize_);
}

void TextBMFont::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!label_) return;
    label_->getContentSize();
    drawRenderer(label_.get(), renderer, nodeToWorld);
}

// ================================================================ TextAtlas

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
    // Negative cell sizes become zero, and rebuild makes no glyphs for a zero cell.
    itemW_ = std::max(0, itemWidth);
    itemH_ = std::max(0, itemHeight);
    // Only the first byte counts. It is read as unsigned so that values above 127 do not turn
    // negative in the index computed by rebuild.
    startChar_ = startChar.empty() ? '0' : static_cast<unsigned char>(startChar[0]);
    rebuild();
}

void TextAtlas::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

// Makes one entry per byte of the text, cut from a grid of equal cells that is read row by row,
// starting at startChar_. A missing texture or a zero cell size leaves no glyphs, but the size
// rule still runs.
void TextAtlas::rebuild() {
    glyphs_.clear();
    Texture* tex = charMap_.empty() ? nullptr : TextureCache::getInstance()->addImage(charMap_);
    if (tex && itemW_ > 0 && itemH_ > 0) {
        // At least one column and one row, so a texture smaller than a cell does not lead to a
        // division by zero below.
        int cols = std::max(1, tex->getPixelsWide() / itemW_);
        int rows = std::max(1, tex->getPixelsHigh() / itemH_);
        for (size_t i = 0; i < text_.size(); ++i) {
            int index = static_cast<unsigned char>(text_[i]) - startChar_;
            RefPtr<Sprite> g;
            // A character outside the grid leaves a null entry. drawRenderer skips it, and since
            // positions come from i, the gap stays one cell wide.
            if (index >= 0 && index < cols * rows) {
                // With '0' first, four columns and 16x20 cells, '7' has index 7: column 3, row 1,
                // so the rectangle starts at (48, 20).
                Rect r(float(index % cols * itemW_), float(index / cols * itemH_), float(itemW_), float(itemH_));
                g = Sprite::createWithTexture(tex, r);
            }
            if (g) {
                g->setAnchorPoint({0, 0});
                g->setPosition(float(i) * float(itemW_), 0);
            }
            glyphs_.push_back(g);
        }
    }
    updateContentSizeFromRenderer();
}

// Comes from the text and cell size alone, not from the glyphs: three characters of 16x20 make
// 48x20 even if some of them have no picture.
Size TextAtlas::getVirtualRendererSize() const {
    return {float(text_.size()) * float(itemW_), text_.empty() ? 0.f : float(itemH_)};
}

// Nothing to refit: glyphs keep their natural positions, and draw applies the stretch through the
// transform.
void TextAtlas::onSizeChanged() {}

void TextAtlas::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    Size natural = getVirtualRendererSize();
    AffineTransform m = nodeToWorld;
    // Scaling the whole run at once keeps the glyphs adjoining. A natural 48x20 shown at 96x20 is
    // scaled by 2 and 1; an empty text has no natural size and is left out of the division.
    if (!ignoreSize_ && natural.width > 0 && natural.height > 0)
        m = nodeToWorld * AffineTransform::scaling(contentSize_.width / natural.width, contentSize_.height / natural.height);
    for (auto& g : glyphs_) drawRenderer(g.get(), renderer, m);
}

// ================================================================ Button

Button* Button::create() { return createAutoreleased<Button>(); }

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    Button* b = create();
    if (b) b->loadTextures(normal, pressed, disabled);
    return b;
}

Button::Button() { ignoreSize_ = true; }
Button::~Button() = default;

bool Button::init() {
    if (!Widget::init()) return false;
    // The widget is not in a running scene yet, so this just sets the flag; the listener is made
    // in onEnter.
    setTouchEnabled(true);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
}

// Changes the sprite in place when there is one, else stores a new one. `file` changes only on
// success, so it keeps naming the image that is actually shown.
static void loadInto(RefPtr<Sprite>& slot, std::string& file, const std::string& name) {
    if (name.empty()) return;
    if (slot) {
        if (setSpriteImage(slot.get(), name)) file = name;
        return;
    }
    if (Sprite* s = createImageSprite(name)) {
        slot = s;
        file = name;
    }
}

void Button::loadTextureNormal(const std::string& name) {
    loadInto(normal_, normalFile_, name);
    // The normal image decides the button's natural size, so the size rule runs again; the pressed
    // and disabled images are merely fitted to the result.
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

// Makes the title on first use. The setters go through here, while the const getters answer with
// defaults and do not create one, so reading a property leaves a button without a title as it is.
Text* Button::getTitleRenderer() {
    if (!title_) {
        title_ = Text::create();
        fitCentered(title_.get(), contentSize_, false);
    }
    return title_.get();
}

void Button::setTitleText(const std::string& text) {
    getTitleRenderer()->setString(text);
    // A new text changes the title's own size, so the title is centred again.
    onSizeChanged();
}

const std::string& Button::getTitleText() const {
    // Static because the method returns a reference, which must outlive the call.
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

// 0 is normal, 1 pressed, 2 disabled. The disabled look wins over the pressed one.
int Button::getDisplayedState() const {
    if (!bright_) return 2;
    return highlighted_ ? 1 : 0;
}

void Button::setHighlighted(bool h) {
    // onTouchMoved calls this for each move, so repeated values must stop here, before the zoom
    // code.
    if (h == highlighted_) return;
    Widget::setHighlighted(h);
    if (!pressedAction_) return;
    if (h && !zoomed_) {
        // The scale at the moment of the press is saved and put back on release, so repeated
        // presses do not add up. With scale 2 and zoomScale_ 0.1 the pressed button is drawn at
        // 2.2 and returns to exactly 2. The saved values also replace any scale set in between.
        baseScaleX_ = scaleX_;
        baseScaleY_ = scaleY_;
        zoomed_ = true;
        // The qualified call goes straight to Node, past any override of setScale.
        Node::setScale(baseScaleX_ * (1 + zoomScale_), baseScaleY_ * (1 + zoomScale_));
    } else if (!h && zoomed_) {
        zoomed_ = false;
        Node::setScale(baseScaleX_, baseScaleY_);
    }
}

void Button::setBright(bool b) { Widget::setBright(b); }

// The title gives the size only when there is no normal image.
Size Button::getVirtualRendererSize() const {
    if (normal_) return normal_->getContentSize();
    if (title_) return title_->getContentSize();
    return Size();
}

void Button::fit(Sprite* s) { fitCentered(s, contentSize_, !ignoreSize_); }

// Hidden images are fitted too, so a change of state can show another sprite without any layout.
void Button::onSizeChanged() {
    fit(normal_.get());
    fit(pressed_.get());
    fit(disabled_.get());
    if (title_) fitCentered(title_.get(), contentSize_, false);
}

void Button::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Stays the choice when the image for the pressed or disabled state was not loaded.
    Sprite* shown = normal_.get();
    int state = getDisplayedState();
    if (state == 1 && pressed_) shown = pressed_.get();
    if (state == 2 && disabled_) shown = disabled_.get();
    drawRenderer(shown, renderer, nodeToWorld);
    if (title_ && !title_->getString().empty()) drawRenderer(title_.get(), renderer, nodeToWorld);
}

// ================================================================ ImageView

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
    // Returns before the size rule too, so an empty name leaves both image and size alone.
    if (name.empty()) return;
    loadInto(sprite_, file_, name);
    updateContentSizeFromRenderer();
}

Size ImageView::getVirtualRendererSize() const { return sprite_ ? sprite_->getContentSize() : Size(); }

void ImageView::onSizeChanged() { fitCentered(sprite_.get(), contentSize_, !ignoreSize_); }

void ImageView::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    drawRenderer(sprite_.get(), renderer, nodeToWorld);
}

// ================================================================ LoadingBar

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

void LoadingBar::loadTexture(const std::string& name) {
    if (name.empty()) return;
    // Always a new sprite, not the old one changed in place: updateBar cuts the rectangle of the
    // sprite in use, and fullRect_ has to come from an uncut one. It must also be read before the
    // size rule runs, because that ends in updateBar.
    Sprite* s = createImageSprite(name);
    if (!s) return;
    sprite_ = s;
    file_ = name;
    fullRect_ = s->getTextureRect();
    updateContentSizeFromRenderer();
}

void LoadingBar::setPercent(float percent) {
    // NaN fails every ordered comparison, so a clamp cannot be relied on to bring it into range.
    if (std::isnan(percent)) percent = 0;
    percent_ = clampf(percent, 0, 100);
    updateBar();
}

void LoadingBar::setDirection(Direction d) {
    direction_ = d;
    updateBar();
}

// Uses the uncut rectangle; the sprite's own size shrinks with the percentage and would shrink the
// widget with it.
Size LoadingBar::getVirtualRendererSize() const { return fullRect_.size; }

void LoadingBar::onSizeChanged() { updateBar(); }

// Shows the filled part by cutting the texture rectangle, so the picture is not distorted as it
// fills. Starts from fullRect_ each time, which lets the bar grow again after it was cut.
void LoadingBar::updateBar() {
    if (!sprite_) return;
    float f = percent_ / 100.f;
    float fullW = fullRect_.size.width, fullH = fullRect_.size.height;
    sprite_->setAnchorPoint({0, 0});
    // Scales compare the content size with the full image, not the cut one, so the percentage does
    // not affect them. A zero side gives 1 in place of a division by zero.
    float sx = fullW > 0 ? contentSize_.width / fullW : 1, sy = fullH > 0 ? contentSize_.height / fullH : 1;
    if (sprite_->isTextureRectRotated()) {
        // A rotated sheet frame: squeeze instead of cutting.
        sprite_->setScale(sx * f, sy);
        // Filling from the right moves the start instead: at 25 percent of a 300 wide bar the
        // squeezed sprite begins at 225 and ends at the right edge.
        sprite_->setPosition(direction_ == Direction::Left ? 0 : contentSize_.width * (1 - f), 0);
    } else {
        float w = fullW * f;
        // With a 200 wide rectangle starting at 10 and 25 percent, w is 50: Left shows 10 to 60 of
        // the texture, the other direction 160 to 210.
        float x = direction_ == Direction::Left ? fullRect_.origin.x : fullRect_.origin.x + fullW - w;
        sprite_->setTextureRect(Rect(x, fullRect_.origin.y, w, fullH));
        sprite_->setScale(sx, sy);
        sprite_->setPosition(direction_ == Direction::Left ? 0 : contentSize_.width - w * sx, 0);
    }
    // An empty bar is hidden outright, so a zero-width rectangle is not drawn.
    sprite_->setVisible(f > 0);
}

void LoadingBar::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    drawRenderer(sprite_.get(), renderer, nodeToWorld);
}

// ================================================================ CheckBox

CheckBox* CheckBox::create() { return createAutoreleased<CheckBox>(); }

CheckBox* CheckBox::create(const std::string& background, const std::string& cross) {
    CheckBox* c = create();
    // The empty names leave their slots null, and draw then uses the background and cross given
    // here for those states.
    if (c) c->loadTextures(background, "", cross, "", "");
    return c;
}

CheckBox::CheckBox() { ignoreSize_ = true; }
CheckBox::~CheckBox() = default;

bool CheckBox::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled) {
    // loadInto wants somewhere to write the loaded name; the check box does not keep it.
    std::string unused;
    loadInto(bg_, unused, background);
    loadInto(bgSelected_, unused, backgroundSelected);
    loadInto(cross_, unused, cross);
    loadInto(bgDisabled_, unused, backgroundDisabled);
    loadInto(crossDisabled_, unused, crossDisabled);
    // The size rule runs once, after the slots are filled, and its onSizeChanged fits the sprites
    // together.
    updateContentSizeFromRenderer();
}

void CheckBox::loadTextureBackGround(const std::string& name) {
    std::string unused;
    loadInto(bg_, unused, name);
    updateContentSizeFromRenderer();
}

void CheckBox::loadTextureFrontCross(const std::string& name) {
    std::string unused;
    loadInto(cross_, unused, name);
    // The cross does not take part in the natural size, so fitting it is enough.
    onSizeChanged();
}

// Fires no event; the event callback reports changes made by a tap.
void CheckBox::setSelected(bool selected) { selected_ = selected; }

// The touch and click callbacks run first and still see the old state; then the box flips and the
// event callback sees the new one. A setSelected made in a click callback is therefore flipped as
// well.
void CheckBox::releaseUpEvent() {
    RefPtr<CheckBox> keep(this);
    Widget::releaseUpEvent();
    selected_ = !selected_;
    if (eventCallback_) {
        // Called through a copy, so a callback that replaces eventCallback_ does not destroy the
        // function that is running.
        EventCallback cb = eventCallback_;
        cb(this, selected_ ? EventType::Selected : EventType::Unselected);
    }
}

Size CheckBox::getVirtualRendererSize() const { return bg_ ? bg_->getContentSize() : Size(); }

void CheckBox::onSizeChanged() {
    for (Sprite* s : {bg_.get(), bgSelected_.get(), cross_.get(), bgDisabled_.get(), crossDisabled_.get()})
        fitCentered(s, contentSize_, !ignoreSize_);
}

void CheckBox::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    Sprite* back = bg_.get();
    // The disabled background is preferred to the pressed one; without either image the normal
    // background is drawn.
    if (!bright_ && bgDisabled_) back = bgDisabled_.get();
    else if (highlighted_ && bgSelected_) back = bgSelected_.get();
    drawRenderer(back, renderer, nodeToWorld);
    if (selected_) drawRenderer(!bright_ && crossDisabled_ ? crossDisabled_.get() : cross_.get(), renderer, nodeToWorld);
}

// ================================================================ Slider

Slider* Slider::create() { return createAutoreleased<Slider>(); }

Slider::Slider() { ignoreSize_ = true; }
Slider::~Slider() = default;

bool Slider::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void Slider::loadBarTexture(const std::string& name) {
    std::string unused;
    loadInto(bar_, unused, name);
    updateContentSizeFromRenderer();
}

void Slider::loadProgressBarTexture(const std::string& name) {
    if (name.empty()) return;
    // A new sprite for each load, since onSizeChanged trims the one in use and progressRect_ must
    // hold the whole rectangle. If loading fails, the former sprite and rectangle stay together.
    if (Sprite* s = createImageSprite(name)) {
        progress_ = s;
        progressRect_ = s->getTextureRect();
    }
    onSizeChanged();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    std::string unused;
    loadInto(ball_, unused, normal);
    loadInto(ballPressed_, unused, pressed);
    loadInto(ballDisabled_, unused, disabled);
    onSizeChanged();
}

void Slider::setMaxPercent(int max) {
    // Never below 1, because onSizeChanged divides by it. The value is then clamped again: 80 with
    // a new maximum of 50 becomes 50.
    maxPercent_ = std::max(1, max);
    setPercent(percent_);
}

void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, maxPercent_);
    // The value is shown through the layout, so moving the ball and trimming the progress bar is
    // done by the same code as a resize. No event is fired from here.
    onSizeChanged();
}

// The ball is centred on the end of the filled part, so at either end of the range half of it
// sticks out of the content rectangle. Its box is tested as well so that this half can be grabbed.
bool Slider::hitTest(const Vec2& worldPoint) const {
    if (Widget::hitTest(worldPoint)) return true;
    if (!ball_) return false;
    Vec2 p = convertToNodeSpace(worldPoint);
    return ball_->getBoundingBox().containsPoint(p);
}

void Slider::setPercentFromPoint(const Vec2& world) {
    Vec2 p = convertToNodeSpace(world);
    float w = contentSize_.width;
    // The position is clamped before rounding, so dragging past an end gives 0 or the maximum.
    // With width 200, maximum 10 and x at 50 the product is 2.5, which lround takes to 3. A slider
    // without width gives 0.
    int pct = w > 0 ? static_cast<int>(std::lround(clampf(p.x / w, 0, 1) * float(maxPercent_))) : 0;
    // Moves that stay within the same step fire nothing. The new value is stored first, so the
    // callback reads it.
    if (pct != percent_) {
        setPercent(pct);
        fire(EventType::PercentChanged);
    }
}

void Slider::fire(EventType t) {
    if (eventCallback_) {
        EventCallback cb = eventCallback_;
        cb(this, t);
    }
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    if (!Widget::onTouchBegan(touch, event)) return false;
    RefPtr<Slider> keep(this);
    fire(EventType::SlideBallDown);
    // The value jumps to the touched point at once, so a tap on the bar sets it without a drag.
    setPercentFromPoint(touch->getLocation());
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchMoved(touch, event);
    setPercentFromPoint(touch->getLocation());
}

void Slider::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchEnded(touch, event);
    // Sent wherever the finger was lifted, even when Widget reported the touch as cancelled for
    // being off the slider. The value stays at that of the last move.
    fire(EventType::SlideBallUp);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchCancelled(touch, event);
    fire(EventType::SlideBallCancel);
}

Size Slider::getVirtualRendererSize() const { return bar_ ? bar_->getContentSize() : Size(); }

// Places the bar, the filled part and the balls from the current value, so it runs after a resize,
// a new image or a new value alike.
void Slider::onSizeChanged() {
    fitCentered(bar_.get(), contentSize_, !ignoreSize_);
    float f = float(percent_) / float(maxPercent_);
    if (progress_) {
        float fullW = progressRect_.size.width, fullH = progressRect_.size.height;
        progress_->setAnchorPoint({0, 0});
        progress_->setPosition(0, 0);
        // Trimmed from the full rectangle each time: at 30 of 100 a 200 wide image keeps its left
        // 60. A rotated frame keeps its whole rectangle and is squeezed through the scale below.
        if (!progress_->isTextureRectRotated())
            progress_->setTextureRect(Rect(progressRect_.origin.x, progressRect_.origin.y, fullW * f, fullH));
        float sx = fullW > 0 ? contentSize_.width / fullW : 1, sy = fullH > 0 ? contentSize_.height / fullH : 1;
        progress_->setScale(progress_->isTextureRectRotated() ? sx * f : sx, sy);
        progress_->setVisible(f > 0);
    }
    // The three ball images move together, so switching between them during a press does not make
    // the ball jump.
    for (Sprite* b : {ball_.get(), ballPressed_.get(), ballDisabled_.get()}) {
        if (!b) continue;
        b->setAnchorPoint({0.5f, 0.5f});
        b->setPosition(contentSize_.width * f, contentSize_.height / 2);
    }
}

void Slider::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // The order of the calls is the stacking order: bar, filled part, ball on top.
    drawRenderer(bar_.get(), renderer, nodeToWorld);
    drawRenderer(progress_.get(), renderer, nodeToWorld);
    Sprite* ball = ball_.get();
    if (!bright_ && ballDisabled_) ball = ballDisabled_.get();
    else if (highlighted_ && ballPressed_) ball = ballPressed_.get();
    drawRenderer(ball, renderer, nodeToWorld);
}

// ================================================================ TextField

TextField* TextField::create() { return createAutoreleased<TextField>(); }

TextField* TextField::create(const std::string& placeholder, const std::string& font, float fontSize) {
    TextField* t = create();
    if (!t) return nullptr;
    t->placeholder_ = placeholder;
    t->font_ = font;
    t->fontSize_ = fontSize;
    // Replaces the label that init made with the default font; refresh then puts in the
    // placeholder, as there is no text yet.
    t->label_ = makeLabel("", font, fontSize, Size(), TextHAlignment::Left, TextVAlignment::Center);
    t->refresh();
    return t;
}

TextField::TextField() { ignoreSize_ = true; }

TextField::~TextField() {
    // Removes the listener directly instead of calling detachWithIME, so no event goes out from an
    // object that is being destroyed. The director is only peeked at, since it may be gone by now.
    if (keys_ && keys_->isRegistered())
        if (Director* d = Director::peekInstance()) d->getEventDispatcher()->removeEventListener(keys_.get());
}

bool TextField::init() {
    if (!Widget::init()) return false;
    label_ = makeLabel("", font_, fontSize_, Size(), TextHAlignment::Left, TextVAlignment::Center);
    setTouchEnabled(true);
    refresh();
    return true;
}

// The one place that decides what the label shows: the placeholder in its own colour while the
// text is empty, otherwise the text or its mask. The setters change their field and come here.
void TextField::refresh() {
    if (!label_) return;
    if (text_.empty()) {
        label_->setString(placeholder_);
        label_->setTextColor(placeholderColor_);
    } else {
        // One asterisk per code point, so a two-byte letter shows a single one. text_ itself stays
        // unmasked.
        label_->setString(password_ ? std::string(utf8Length(text_), '*') : text_);
        label_->setTextColor(textColor_);
    }
    updateContentSizeFromRenderer();
}

void TextField::setString(const std::string& text) {
    // A limit of zero or less means no limit, even when the limit is switched on.
    text_ = (maxLengthEnabled_ && maxLength_ > 0) ? utf8Prefix(text, size_t(maxLength_)) : text;
    refresh();
}

void TextField::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void TextField::setPlaceHolderColor(const Color4B& c) {
    placeholderColor_ = c;
    refresh();
}

void TextField::setTextColor(const Color4B& c) {
    textColor_ = c;
    refresh();
}

void TextField::setFontName(const std::string& font) {
    font_ = font;
    // Made with an empty string because refresh fills in the text and colour.
    label_ = makeLabel("", font_, fontSize_, Size(), TextHAlignment::Left, TextVAlignment::Center);
    refresh();
}

void TextField::setFontSize(float size) {
    fontSize_ = size;
    if (label_) label_->setSystemFontSize(size);
    refresh();
}

void TextField::setMaxLengthEnabled(bool on) {
    maxLengthEnabled_ = on;
    setString(text_);
}

void TextField::setMaxLength(int n) {
    maxLength_ = n;
    // Sends the present text through the limit again: eight characters with a new limit of five
    // keep the first five. Raising the limit does not bring back what was cut.
    setString(text_);
}

void TextField::setPasswordEnabled(bool on) {
    password_ = on;
    refresh();
}

size_t TextField::getStringLength() const { return utf8Length(text_); }

void TextField::fire(EventType t) {
    if (eventCallback_) {
        EventCallback cb = eventCallback_;
        cb(this, t);
    }
}

// Adds text at the end, as far as the limit allows. Returns false, without an event, when there is
// nothing to add or no room; a text that fits in part is cut and still returns true.
bool TextField::insertText(const std::string& text) {
    if (text.empty()) return false;
    std::string add = text;
    if (maxLengthEnabled_ && maxLength_ > 0) {
        size_t have = utf8Length(text_);
        if (have >= size_t(maxLength_)) return false;
        // The room left is counted in code points: with a limit of 5 and 3 present, "abcd" adds
        // "ab". The test above keeps this unsigned subtraction from wrapping.
        add = utf8Prefix(add, size_t(maxLength_) - have);
    }
    text_ += add;
    refresh();
    fire(EventType::InsertText);
    return true;
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    size_t n = utf8Length(text_);
    // Drops the whole last code point, which may be several bytes. The text is not empty here, so
    // n is at least 1.
    text_ = utf8Prefix(text_, n - 1);
    refresh();
    fire(EventType::DeleteBackward);
}

void TextField::attachWithIME() {
    // A second tap on an active field must not add a second listener, or each key would be
    // inserted twice.
    if (attached_) return;
    attached_ = true;
    keys_ = EventListenerKeyboard::create();
    keys_->onKeyPressed = [this](KeyCode k, Event*) {
        int c = static_cast<int>(k);
        // Letters and digits are found by their distance from the first key, so C gives 'a' + 2,
        // which is 'c'. This needs A to Z and Num0 to Num9 to be consecutive in KeyCode.
        if (c >= static_cast<int>(KeyCode::A) && c <= static_cast<int>(KeyCode::Z))
            insertText(std::string(1, char('a' + (c - static_cast<int>(KeyCode::A)))));
        else if (c >= static_cast<int>(KeyCode::Num0) && c <= static_cast<int>(KeyCode::Num9))
            insertText(std::string(1, char('0' + (c - static_cast<int>(KeyCode::Num0)))));
        else if (k == KeyCode::Space) insertText(" ");
        else if (k == KeyCode::Enter) detachWithIME();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys_.get(), this);
    fire(EventType::AttachWithIME);
}

void TextField::detachWithIME() {
    if (!attached_) return;
    // Cleared first, so a nested call returns at the check above.
    attached_ = false;
    if (keys_) {
        keys_->onKeyPressed = nullptr;
        if (keys_->isRegistered())
            if (Director* d = Director::peekInstance()) d->getEventDispatcher()->removeEventListener(keys_.get());
        keys_.reset();
    }
    // Sent last, when the field is already detached, so a callback may attach it again.
    fire(EventType::DetachWithIME);
}

void TextField::onExit() {
    // Done before the base class leaves the scene, so a field taken off the screen stops receiving
    // keys; listeners of the field get the detach event here too.
    detachWithIME();
    Widget::onExit();
}

void TextField::releaseUpEvent() {
    RefPtr<TextField> keep(this);
    Widget::releaseUpEvent();
    // A completed press starts keyboard input, after the touch and click callbacks have run. A
    // press that ends off the field goes to cancelUpEvent and does not.
    attachWithIME();
}

Size TextField::getVirtualRendererSize() const { return label_ ? label_->getContentSize() : Size(); }

// The label sits at the left edge, centred in height, and is not stretched, so the text grows to
// the right as it is typed.
void TextField::onSizeChanged() {
    if (!label_) return;
    label_->getContentSize();
    label_->setAnchorPoint({0, 0.5f});
    label_->setPosition(0, contentSize_.height / 2);
}

void TextField::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!label_) return;
    label_->getContentSize();
    drawRenderer(label_.get(), renderer, nodeToWorld);
}

}  // namespace eng::ui
