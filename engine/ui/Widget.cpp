/*
 * Turns raw touches into presses for a node and keeps its content size in step with what it shows.
 * A listener made once the widget is both touch-enabled and running feeds the onTouch handlers;
 * these test the point, inform the enclosing scroll view, and then call the press hooks that fire
 * the callbacks. The size code chooses between the explicit size and the renderer's own, then lets
 * subclasses refit through onSizeChanged. The image helpers at the end look for a sprite frame
 * first and a file second.
 */
#include "engine/ui/Widget.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrame.h"
#include "engine/ui/Layout.h"

namespace eng::ui {

Widget* Widget::create() { return createAutoreleased<Widget>(); }

Widget::Widget() { anchorPoint_ = Vec2{0.5f, 0.5f}; }

Widget::~Widget() { unregisterListener(); }

bool Widget::init() { return Node::init(); }

// ---------------------------------------------------------------- touches

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (enabled) registerListener();
    else unregisterListener();
}

void Widget::registerListener() {
    // Reached from both setTouchEnabled and onEnter; whichever comes second finds both conditions
    // true and makes the listener.
    if (!touchEnabled_ || !running_) return;
    if (listener_ && listener_->isRegistered()) return;
    // A fresh listener each time: one removed by cleanup may still sit in the dispatcher's
    // list until its next sweep.
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(swallow_);
    listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void Widget::unregisterListener() {
    if (!listener_) return;
    if (listener_->isRegistered())
        if (Director* d = Director::peekInstance()) d->getEventDispatcher()->removeEventListener(listener_.get());
    // The handlers capture a raw `this`, so they are cleared even if the listener is no longer
    // registered: another holder of the listener must not call into a destroyed widget.
    listener_->onTouchBegan = nullptr;
    listener_->onTouchMoved = nullptr;
    listener_->onTouchEnded = nullptr;
    listener_->onTouchCancelled = nullptr;
    listener_.reset();
}

void Widget::onEnter() {
    Node::onEnter();
    registerListener();
}

void Widget::onExit() {
    highlighted_ = false;
    Node::onExit();
}

void Widget::setSwallowTouches(bool swallow) {
    swallow_ = swallow;
    if (listener_) listener_->setSwallowTouches(swallow);
}

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    setBright(enabled);
    if (!enabled) highlighted_ = false;
}

void Widget::setBright(bool bright) { bright_ = bright; }

void Widget::setHighlighted(bool highlighted) { highlighted_ = highlighted; }

bool Widget::hitTest(const Vec2& worldPoint) const {
    // Testing in node space lets a plain rectangle work for a moved, scaled or rotated widget.
    Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    for (Node* n = parent_; n; n = n->getParent()) {
        if (auto* layout = dynamic_cast<Layout*>(n)) {
            if (layout->isClippingEnabled() && !layout->hitTest(worldPoint)) return false;
        } else if (auto* clip = dynamic_cast<ClippingNode*>(n)) {
            Rect box = clip->getStencilWorldBounds();
            bool inside = box.containsPoint(worldPoint);
            // An inverted clip shows what lies outside its stencil, so there a point inside the
            // stencil's bounds is the one rejected.
            if (clip->isInverted() ? inside : !inside) return false;
        }
    }
    return true;
}

ScrollView* Widget::findScrollParent() const {
    for (Node* n = parent_; n; n = n->getParent()) {
        auto* w = dynamic_cast<Widget*>(n);
        // The cast is unchecked: a class that answers true from isScrollContainer must derive from
        // ScrollView.
        if (w && w->isScrollContainer()) return static_cast<ScrollView*>(w);
    }
    return nullptr;
}

void Widget::propagateToParent(TouchEventType type, Touch* touch) {
    if (!propagate_) return;
    if (ScrollView* sv = findScrollParent()) {
        // Holds the scroll view for the length of the call, in case handling the touch removes it
        // from the scene.
        RefPtr<ScrollView> keep(sv);
        sv->interceptTouchEvent(type, this, touch);
    }
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    (void)type;
    (void)sender;
    (void)touch;
}

bool Widget::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    Vec2 p = touch->getLocation();
    if (!enabled_ || !touchEnabled_ || !isVisibleInTree()) return false;
    // Returning false leaves the touch unclaimed; the clipping test stops a row scrolled out of
    // its panel from taking touches at its hidden position.
    if (!hitTest(p) || !isClippingParentContainsPoint(p)) return false;
    // The scroll view or a callback may drop the last other reference to this widget; this one
    // keeps the members valid until the method returns.
    RefPtr<Widget> keep(this);
    touchBegan_ = touchMoved_ = touchEnded_ = p;
    touchStolen_ = false;
    setHighlighted(true);
    propagateToParent(TouchEventType::Began, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    RefPtr<Widget> keep(this);
    touchMoved_ = touch->getLocation();
    // Measured before the scroll view is told, since it may move this widget under the finger.
    // touchStolen_ is read after that call, since the scroll view may set it there.
    bool over = hitTest(touchMoved_) && isClippingParentContainsPoint(touchMoved_);
    propagateToParent(TouchEventType::Moved, touch);
    setHighlighted(over && !touchStolen_ && enabled_);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    RefPtr<Widget> keep(this);
    touchEnded_ = touch->getLocation();
    bool over = hitTest(touchEnded_) && isClippingParentContainsPoint(touchEnded_);
    propagateToParent(TouchEventType::Ended, touch);
    // Needs the highlight still on, so it is worked out before setHighlighted(false). A finger
    // that left the widget and came back counts again, because the last move over it turned the
    // highlight on.
    bool press = over && !touchStolen_ && enabled_ && highlighted_;
    setHighlighted(false);
    touchStolen_ = false;
    if (press) releaseUpEvent();
    else cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    RefPtr<Widget> keep(this);
    touchEnded_ = touch->getLocation();
    setHighlighted(false);
    touchStolen_ = false;
    propagateToParent(TouchEventType::Canceled, touch);
    cancelUpEvent();
}

void Widget::pushDownEvent() {
    if (touchCallback_) touchCallback_(this, TouchEventType::Began);
}

void Widget::moveEvent() {
    if (touchCallback_) touchCallback_(this, TouchEventType::Moved);
}

void Widget::releaseUpEvent() {
    // Copies: a callback may replace the listeners or remove the widget.
    TouchCallback touch = touchCallback_;
    ClickCallback click = clickCallback_;
    if (touch) touch(this, TouchEventType::Ended);
    // The click follows the Ended callback, and both run after the highlight and the stolen flag
    // were reset.
    if (click) click(this);
}

void Widget::cancelUpEvent() {
    if (touchCallback_) touchCallback_(this, TouchEventType::Canceled);
}

// ---------------------------------------------------------------- size

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    ignoreSize_ = ignore;
    updateContentSizeFromRenderer();
}

// Remembers the requested size even when it is not the one applied. With ignoreSize_ on and a
// 100x40 image, asking for 200x50 stores 200x50 in customSize_ but gives a content size of 100x40;
// switching ignoreSize_ off later brings back 200x50. When the renderer has no size, the requested
// one is used.
void Widget::setContentSize(const Size& size) {
    if (!settingSize_) customSize_ = size;
    Size renderer = getVirtualRendererSize();
    bool fromRenderer = ignoreSize_ && (renderer.width > 0 || renderer.height > 0);
    Node::setContentSize(fromRenderer ? renderer : size);
    onSizeChanged();
}

void Widget::updateContentSizeFromRenderer() {
    // Marks the nested call as internal, so that customSize_ keeps holding what was set from
    // outside.
    settingSize_ = true;
    setContentSize(customSize_);
    settingSize_ = false;
}

void Widget::drawRenderer(Node* node, Renderer& r, const AffineTransform& nodeToWorld) const {
    if (!node || !node->isVisible()) return;
    // The renderer is not a child, so the widget's displayed colour and opacity are handed to it
    // here, at each draw.
    node->updateDisplayedColor(displayedColor_);
    node->updateDisplayedOpacity(displayedOpacity_);
    node->visit(r, nodeToWorld);
}

// ---------------------------------------------------------------- images

static SpriteFrame* frameFor(const std::string& name) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // A leading '#' is a marker and not part of the frame's name: "#ok.png" looks up "ok.png".
    if (!name.empty() && name[0] == '#') return cache->getSpriteFrameByName(name.substr(1));
    return cache->getSpriteFrameByName(name);
}

bool imageExists(const std::string& name) {
    if (name.empty()) return false;
    if (frameFor(name)) return true;
    // A '#' name stands for a frame alone and does not fall back to a file.
    return name[0] != '#' && FileUtils::getInstance()->isFileExist(name);
}

Sprite* createImageSprite(const std::string& name) {
    if (name.empty()) return nullptr;
    if (SpriteFrame* f = frameFor(name)) return Sprite::createWithSpriteFrame(f);
    if (name[0] == '#') {
        ENG_WARN("ui: sprite frame '%s' not found", name.c_str() + 1);
        return nullptr;
    }
    return Sprite::create(name);
}

bool setSpriteImage(Sprite* sprite, const std::string& name) {
    if (!sprite || name.empty()) return false;
    if (SpriteFrame* f = frameFor(name)) {
        sprite->setSpriteFrame(f);
        return true;
    }
    if (name[0] == '#') {
        ENG_WARN("ui: sprite frame '%s' not found", name.c_str() + 1);
        return false;
    }
    // A temporary sprite does the file loading; its texture and rectangle move to the existing
    // sprite, which is left untouched until the load is known to have worked.
    Sprite* tmp = Sprite::create(name);
    if (!tmp || !tmp->getTexture()) return false;
    sprite->setTexture(tmp->getTexture());
    sprite->setTextureRect(tmp->getTextureRect());
    return true;
}

// ---------------------------------------------------------------- copies

Node* Widget::cloneNode() const {
    auto* w = newCopyOf(*this);
    if (!w) return nullptr;
    copyWidgetTo(*w);
    return w;
}

void Widget::copyWidgetTo(Widget& to) const {
    copyNodePropertiesTo(to);
    // Not running: the listener is made when the copy enters a running scene.
    to.touchEnabled_ = touchEnabled_;
    // The fields are written directly, so no virtual setter runs and the size rule is not applied
    // here; touch positions and the stolen flag keep the copy's own values.
    to.enabled_ = enabled_;
    to.bright_ = bright_;
    to.highlighted_ = highlighted_;
    to.swallow_ = swallow_;
    to.propagate_ = propagate_;
    to.ignoreSize_ = ignoreSize_;
    to.customSize_ = customSize_;
    to.callbackName_ = callbackName_;
}

}  // namespace eng::ui
