/*
 * A draggable bar whose value is a whole number from 0 to maxPercent_. Touches are turned into a
 * value by setPercentFromPoint, setPercent clamps it, and onSizeChanged places the progress image
 * and the balls to match. The event callback hears of the press, the release or cancel, and value
 * changes made by touch; a direct setPercent call fires nothing.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/Sprite.h"
#include "engine/ui/WidgetRenderers.h"

namespace eng::ui {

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
    if (Sprite* s = createImageSprite(name)) {
        progress_ = s;
        // The uncut area is remembered because onSizeChanged shortens the sprite's texture rect
        // with the value.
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
    // At least 1, as onSizeChanged divides by it. The value is then clamped again: 80 with a new
    // maximum of 50 becomes 50.
    maxPercent_ = std::max(1, max);
    setPercent(percent_);
}

void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, maxPercent_);
    onSizeChanged();
}

bool Slider::hitTest(const Vec2& worldPoint) const {
    if (Widget::hitTest(worldPoint)) return true;
    // The ball is centred on the end of the progress, so at either end half of it lies outside the
    // widget's own area and needs its own test.
    if (!ball_) return false;
    Vec2 p = convertToNodeSpace(worldPoint);
    return ball_->getBoundingBox().containsPoint(p);
}

void Slider::setPercentFromPoint(const Vec2& world) {
    Vec2 p = convertToNodeSpace(world);
    float w = contentSize_.width;
    // On a 200 wide slider with a maximum of 50, a touch at x 61 gives 15.25, rounded to 15.
    // Touches beyond the ends count as the ends, and a slider without width gives 0.
    int pct = w > 0 ? static_cast<int>(std::lround(clampf(p.x / w, 0, 1) * float(maxPercent_))) : 0;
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
    // The callback may release the slider, and setPercentFromPoint still uses it afterwards.
    RefPtr<Slider> keep(this);
    fire(EventType::SlideBallDown);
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
    fire(EventType::SlideBallUp);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchCancelled(touch, event);
    fire(EventType::SlideBallCancel);
}

Size Slider::getVirtualRendererSize() const { return bar_ ? bar_->getContentSize() : Size(); }

void Slider::onSizeChanged() {
    fitCentered(bar_.get(), contentSize_, !ignoreSize_);
    // The value 25 of 100 on a 200 wide slider gives f = 0.25: the progress image is cut to its
    // left quarter and the balls stand at x = 50.
    float f = float(percent_) / float(maxPercent_);
    if (progress_) {
        float fullW = progressRect_.size.width, fullH = progressRect_.size.height;
        progress_->setAnchorPoint({0, 0});
        progress_->setPosition(0, 0);
        if (!progress_->isTextureRectRotated())
            progress_->setTextureRect(Rect(progressRect_.origin.x, progressRect_.origin.y, fullW * f, fullH));
        float sx = fullW > 0 ? contentSize_.width / fullW : 1, sy = fullH > 0 ? contentSize_.height / fullH : 1;
        // A rotated sheet frame is not cut above, so its width is squeezed by f instead.
        progress_->setScale(progress_->isTextureRectRotated() ? sx * f : sx, sy);
        progress_->setVisible(f > 0);
    }
    // All three balls are moved together, so draw can switch between them without placing them
    // again.
    for (Sprite* b : {ball_.get(), ballPressed_.get(), ballDisabled_.get()}) {
        if (!b) continue;
        b->setAnchorPoint({0.5f, 0.5f});
        b->setPosition(contentSize_.width * f, contentSize_.height / 2);
    }
}

void Slider::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    drawRenderer(bar_.get(), renderer, nodeToWorld);
    drawRenderer(progress_.get(), renderer, nodeToWorld);
    Sprite* ball = ball_.get();
    // The disabled look goes before the pressed one. When the image for a state was not loaded,
    // the normal ball is drawn.
    if (!bright_ && ballDisabled_) ball = ballDisabled_.get();
    else if (highlighted_ && ballPressed_) ball = ballPressed_.get();
    drawRenderer(ball, renderer, nodeToWorld);
}

Node* Slider::cloneNode() const {
    auto* s = newCopyOf(*this);
    if (!s) return nullptr;
    copyWidgetTo(*s);
    s->progressRect_ = progressRect_;
    s->percent_ = percent_;
    s->maxPercent_ = maxPercent_;
    // Stops at the first sprite that cannot be copied, and the result is then null rather than a
    // slider lacking a part.
    bool ok = cloneRenderer(bar_, s->bar_) && cloneRenderer(progress_, s->progress_) &&
              cloneRenderer(ball_, s->ball_) && cloneRenderer(ballPressed_, s->ballPressed_) &&
              cloneRenderer(ballDisabled_, s->ballDisabled_);
    return ok ? s : nullptr;
}

}  // namespace eng::ui
