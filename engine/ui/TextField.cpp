/*
 * Edits a line of text held in text_ and mirrors it in a label, which shows the text, a mask or
 * the placeholder. Changes to the content, colours or mask go through refresh, so the label never
 * has to be read back. A released touch attaches a keyboard listener whose handler feeds
 * insertText, and Enter or leaving the scene detaches it. Attaching, detaching and user edits fire
 * events, while setString changes the text silently.
 */
#include "engine/ui/TextField.h"

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

TextField* TextField::create() { return createAutoreleased<TextField>(); }

TextField* TextField::create(const std::string& placeholder, const std::string& font, float fontSize) {
    TextField* t = create();
    if (!t) return nullptr;
    t->placeholder_ = placeholder;
    t->font_ = font;
    t->fontSize_ = fontSize;
    // init has already made a label with the default font, so it is replaced by one in the
    // requested font.
    t->label_ = makeLabel("", font, fontSize, Size(), TextHAlignment::Left, TextVAlignment::Center);
    t->refresh();
    return t;
}

TextField::TextField() { ignoreSize_ = true; }

TextField::~TextField() {
    // The key handler captures a raw this, so the listener must not outlive the field.
    // peekInstance may give null, in which case there is no dispatcher to remove it from.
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

void TextField::refresh() {
    if (!label_) return;
    if (text_.empty()) {
        label_->setString(placeholder_);
        label_->setTextColor(placeholderColor_);
    } else {
        // The mask has one star per code point, so a three-character password shows "***" whatever
        // its byte length. text_ itself stays unmasked.
        label_->setString(password_ ? std::string(utf8Length(text_), '*') : text_);
        label_->setTextColor(textColor_);
    }
    updateContentSizeFromRenderer();
}

void TextField::setString(const std::string& text) {
    // With the limit on and set to 3, "hello" is stored as "hel".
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
    label_ = makeLabel("", font_, fontSize_, Size(), TextHAlignment::Left, TextVAlignment::Center);
    // The new label was made with an empty string, so refresh has to put the text and colour back.
    refresh();
}

void TextField::setFontSize(float size) {
    fontSize_ = size;
    if (label_) label_->setSystemFontSize(size);
    refresh();
}

void TextField::setMaxLengthEnabled(bool on) {
    maxLengthEnabled_ = on;
    // Setting the text to itself applies the limit to what is already there. The cut is permanent:
    // turning the limit off again does not bring the characters back.
    setString(text_);
}

void TextField::setMaxLength(int n) {
    maxLength_ = n;
    setString(text_);
}

void TextField::setPasswordEnabled(bool on) {
    password_ = on;
    refresh();
}

size_t TextField::getStringLength() const { return utf8Length(text_); }

void TextField::fire(EventType t) {
    if (eventCallback_) {
        // Calls a copy, so a listener may replace eventCallback_ while it is running.
        EventCallback cb = eventCallback_;
        cb(this, t);
    }
}

bool TextField::insertText(const std::string& text) {
    if (text.empty()) return false;
    std::string add = text;
    if (maxLengthEnabled_ && maxLength_ > 0) {
        size_t have = utf8Length(text_);
        if (have >= size_t(maxLength_)) return false;
        // Keeps just what still fits: with 4 characters present and a maximum of 5, inserting
        // "abc" adds "a". The check above ensures this subtraction cannot go below 1.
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
    // Drops the last code point, not the last byte, so a multi-byte character is removed whole.
    text_ = utf8Prefix(text_, n - 1);
    refresh();
    fire(EventType::DeleteBackward);
}

void TextField::attachWithIME() {
    // Makes a repeated touch harmless: no second listener is registered and no second event fires.
    if (attached_) return;
    attached_ = true;
    keys_ = EventListenerKeyboard::create();
    keys_->onKeyPressed = [this](KeyCode k, Event*) {
        int c = static_cast<int>(k);
        // Relies on the key codes for A to Z, and for 0 to 9 below, being consecutive. KeyCode::C
        // is 2 past A and types 'c'; letters are entered in lower case.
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
    // Cleared before the event fires, so a listener sees the field as detached and a nested call
    // returns at once.
    attached_ = false;
    if (keys_) {
        keys_->onKeyPressed = nullptr;
        if (keys_->isRegistered())
            if (Director* d = Director::peekInstance()) d->getEventDispatcher()->removeEventListener(keys_.get());
        keys_.reset();
    }
    fire(EventType::DetachWithIME);
}

void TextField::onExit() {
    detachWithIME();
    Widget::onExit();
}

void TextField::releaseUpEvent() {
    // Holds a reference because a touch handler run by the base call could release the field
    // before attachWithIME uses it.
    RefPtr<TextField> keep(this);
    Widget::releaseUpEvent();
    attachWithIME();
}

Size TextField::getVirtualRendererSize() const { return label_ ? label_->getContentSize() : Size(); }

void TextField::onSizeChanged() {
    if (!label_) return;
    label_->getContentSize();
    // Anchors the label at its left middle: in a field 40 high it sits at (0, 20). It is not
    // scaled, so long text runs on to the right.
    label_->setAnchorPoint({0, 0.5f});
    label_->setPosition(0, contentSize_.height / 2);
}

void TextField::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!label_) return;
    label_->getContentSize();
    drawRenderer(label_.get(), renderer, nodeToWorld);
}

}  // namespace eng::ui
