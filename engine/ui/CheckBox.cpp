/*
 * Draws a background with a cross over it when selected, and flips the selection each time a touch
 * is released on it. Five optional sprites cover the looks; draw picks among them from the bright,
 * highlighted and selected flags. Only the background sets the natural size, and the other sprites
 * are fitted to the content size.
 */
#include "engine/ui/CheckBox.h"

#include "engine/nodes/Sprite.h"
#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

CheckBox* CheckBox::create() { return createAutoreleased<CheckBox>(); }

CheckBox* CheckBox::create(const std::string& background, const std::string& cross) {
    CheckBox* c = create();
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
    // Receives the file names loadInto asks for; this class keeps none of them.
    std::string unused;
    loadInto(bg_, unused, background);
    loadInto(bgSelected_, unused, backgroundSelected);
    loadInto(cross_, unused, cross);
    loadInto(bgDisabled_, unused, backgroundDisabled);
    loadInto(crossDisabled_, unused, crossDisabled);
    // Runs once after all five loads, so the new sprites are fitted together.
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
    onSizeChanged();
}

void CheckBox::setSelected(bool selected) { selected_ = selected; }

void CheckBox::releaseUpEvent() {
    // Holds a reference so that this object outlives handlers that drop the last outside one.
    RefPtr<CheckBox> keep(this);
    Widget::releaseUpEvent();
    // Flipped after the base call, so code run from there still sees the old state, while the
    // callback below sees the new one.
    selected_ = !selected_;
    if (eventCallback_) {
        // Calls a copy, because the handler may replace eventCallback_ through addEventListener
        // while it runs.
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
    // Disabled is tested first, but without a disabled background a highlighted box can still show
    // bgSelected_. That sprite follows the highlight, not selected_.
    if (!bright_ && bgDisabled_) back = bgDisabled_.get();
    else if (highlighted_ && bgSelected_) back = bgSelected_.get();
    drawRenderer(back, renderer, nodeToWorld);
    // The condition groups as (!bright_ && crossDisabled_), so a disabled box without its own
    // cross uses the normal one.
    if (selected_) drawRenderer(!bright_ && crossDisabled_ ? crossDisabled_.get() : cross_.get(), renderer, nodeToWorld);
}

Node* CheckBox::cloneNode() const {
    auto* c = newCopyOf(*this);
    if (!c) return nullptr;
    copyWidgetTo(*c);
    c->selected_ = selected_;
    // Any sprite that fails to clone makes the result null.
    bool ok = cloneRenderer(bg_, c->bg_) && cloneRenderer(bgSelected_, c->bgSelected_) &&
              cloneRenderer(cross_, c->cross_) && cloneRenderer(bgDisabled_, c->bgDisabled_) &&
              cloneRenderer(crossDisabled_, c->crossDisabled_);
    return ok ? c : nullptr;
}

}  // namespace eng::ui
