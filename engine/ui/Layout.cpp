/*
 * Draws panels with an optional colour, image and clipping, scrolls content inside a view, and
 * lines items up in a list. Scrolling works by moving one inner container: jumps, drags and the
 * timed scroll advanced by update all go through moveInner, which fires the events, while
 * setInnerContainerSize repositions it silently. Touches reach handlePress, handleMove and
 * handleRelease from the view itself or from its children through interceptTouchEvent. A list
 * recomputes everything in doLayout and hands the total length to setInnerContainerSize. Most
 * scroll view methods use inner_ unchecked, so init or copyScrollViewTo must have set it first.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Renderer.h"

namespace eng::ui {

// ================================================================ Layout

Layout* Layout::create() { return createAutoreleased<Layout>(); }

// With the anchor at (0, 0), a panel's position is that of its lower-left corner.
Layout::Layout() { anchorPoint_ = Vec2{0, 0}; }
Layout::~Layout() = default;

bool Layout::init() { return Widget::init(); }

void Layout::setBackGroundColor(const Color3B& start, const Color3B& end) {
    bgColor_ = start;
    bgEndColor_ = end;
}

// The new sprite is fitted at once through onSizeChanged, as the panel's size may not change
// again. That call is virtual: on a scroll view it also clamps the inner container again, and on a
// list it lays the items out.
void Layout::setBackGroundImage(const std::string& name) {
    bgImageName_ = name;
    if (name.empty()) {
        bgImage_.reset();
        return;
    }
    bgImage_ = createImageSprite(name);
    onSizeChanged();
}

void Layout::onSizeChanged() {
    if (bgImage_) {
        Size s = bgImage_->getContentSize();
        bgImage_->setAnchorPoint({0.5f, 0.5f});
        bgImage_->setPosition(contentSize_.width / 2, contentSize_.height / 2);
        // The scale is per axis, so the image's proportions are not kept: a 50x20 image in a
        // 100x60 panel is scaled by 2 and 3. An image with a zero side keeps its scale, which
        // avoids dividing by zero.
        if (s.width > 0 && s.height > 0) bgImage_->setScale(contentSize_.width / s.width, contentSize_.height / s.height);
    }
}

Rect Layout::getWorldRect() const {
    return getNodeToWorldTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

void Layout::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!visible_) return;
    if (!clipping_) {
        Widget::visit(renderer, parentToWorld);
        return;
    }
    // The clip rectangle is needed in world space, so the panel's own transform is applied here.
    // Widget::visit below still gets parentToWorld, not world, or the panel's transform would
    // count twice. Every push needs its pop, or the clip would stay on for nodes drawn later.
    AffineTransform world = parentToWorld * getNodeToParentTransform();
    renderer.pushClipRect(world.apply(Rect(0, 0, contentSize_.width, contentSize_.height)));
    Widget::visit(renderer, parentToWorld);
    renderer.popClipRect();
}

void Layout::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (bgType_ != BackGroundColorType::None && contentSize_.width > 0 && contentSize_.height > 0) {
        // The panel's own opacity is multiplied by the displayed one: 128 and 128 give 128 * 128 /
        // 255 = 64. The products are computed as int, so they don't overflow before the cast back
        // to 8 bits.
        auto alpha = static_cast<uint8_t>(bgOpacity_ * displayedOpacity_ / 255);
        auto tint = [&](const Color3B& c) {
            return Color4B(static_cast<uint8_t>(c.r * displayedColor_.r / 255),
                           static_cast<uint8_t>(c.g * displayedColor_.g / 255),
                           static_cast<uint8_t>(c.b * displayedColor_.b / 255), alpha);
        };
        Color4B top = tint(bgColor_);
        Color4B bottom = bgType_ == BackGroundColorType::Gradient ? tint(bgEndColor_) : top;
        float w = contentSize_.width, h = contentSize_.height;
        // The first two corners are the lower edge (y = 0) and the last two the upper one. The
        // gradient comes from blending the corner colours across the two triangles; a solid fill
        // uses the same colour at all four.
        Vertex v[4] = {
            {nodeToWorld.apply(Vec2{0, 0}), bottom, {0, 1}},
            {nodeToWorld.apply(Vec2{w, 0}), bottom, {1, 1}},
            {nodeToWorld.apply(Vec2{0, h}), top, {0, 0}},
            {nodeToWorld.apply(Vec2{w, h}), top, {1, 0}},
        };
        static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        if (alpha > 0) renderer.drawTriangles(nullptr, v, 4, idx, 6, BlendFunc::alphaNonPremultiplied());
    }
    // Drawn after the colour so that the image lies on top of it, and also when there is no colour
    // at all.
    drawRenderer(bgImage_.get(), renderer, nodeToWorld);
}

// ================================================================ ScrollView

ScrollView* ScrollView::create() { return createAutoreleased<ScrollView>(); }

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    if (!Layout::init()) return false;
    clipping_ = true;
    inner_ = Layout::create();
    inner_->setAnchorPoint({0, 0});
    inner_->setPosition(0, 0);
    // insertChild attaches the container to the view itself. addChild can't be used here: it is
    // overridden to forward to inner_, so the container would be added to itself.
    insertChild(inner_.get(), 0);
    setTouchEnabled(true);
    return true;
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Timed scrolls advance in update, so without this they would never move.
    scheduleUpdate();
}

void ScrollView::onExit() {
    // A touch that was still held ends here; the next one starts afresh.
    touchId_ = -1;
    dragging_ = false;
    Layout::onExit();
}

void ScrollView::addChild(Node* child) { inner_->addChild(child); }
void ScrollView::addChild(Node* child, int z) { inner_->addChild(child, z); }
void ScrollView::addChild(Node* child, int z, int tag) { inner_->addChild(child, z, tag); }
void ScrollView::addChild(Node* child, int z, const std::string& name) { inner_->addChild(child, z, name); }

// A content node is removed from the inner container, and any other node is passed to the base
// class. A request to remove the inner container itself is ignored, since the rest of the class
// depends on it.
void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child && child->getParent() == inner_.get()) inner_->removeChild(child, cleanup);
    else if (child != inner_.get()) Layout::removeChild(child, cleanup);
}

Node* ScrollView::getChildByTag(int tag) const {
    if (inner_)
        if (Node* n = inner_->getChildByTag(tag)) return n;
    return Layout::getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const {
    if (inner_)
        if (Node* n = inner_->getChildByName(name)) return n;
    return Layout::getChildByName(name);
}

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }
// Empties the inner container but leaves the container itself in place.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { inner_->removeAllChildrenWithCleanup(cleanup); }

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    // Passing the current inner size again makes it grow to at least the new view size and clamps
    // its position. inner_ is null until init or copyScrollViewTo has set it, hence the check.
    if (inner_) setInnerContainerSize(inner_->getContentSize());
}

const Size& ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }
const Vec2& ScrollView::getInnerContainerPosition() const { return inner_->getPosition(); }

// Each side is raised to at least the view's, then y is chosen so that the top edge stays put.
// With a view 100 high and an inner height of 300 at y = -200, the top is at 100; growing to 400
// gives y = 100 - 400 = -300, again the top position. The position is set directly, so no scroll
// events fire.
void ScrollView::setInnerContainerSize(const Size& size) {
    Size old = inner_->getContentSize();
    Size s{std::max(size.width, contentSize_.width), std::max(size.height, contentSize_.height)};
    Vec2 pos = inner_->getPosition();
    float top = pos.y + old.height;
    inner_->setContentSize(s);
    pos.y = top - s.height;
    inner_->setPosition(clampToBounds(pos));
}

// The most negative position allowed: a view 100 high with 300 of content gives 100 - 300 = -200.
// The cap at 0 keeps the lower limit from passing the upper one, which clampToBounds relies on.
Vec2 ScrollView::minPosition() const {
    Size in = inner_->getContentSize();
    return {std::min(0.f, contentSize_.width - in.width), std::min(0.f, contentSize_.height - in.height)};
}

Vec2 ScrollView::clampToBounds(const Vec2& p) const {
    Vec2 lo = minPosition();
    return {clampf(p.x, lo.x, 0.f), clampf(p.y, lo.y, 0.f)};
}

bool ScrollView::isOutOfBounds(const Vec2& p) const {
    Vec2 c = clampToBounds(p);
    // The small tolerance keeps float rounding from counting as being past an edge, which would
    // start a bounce on release.
    return std::fabs(c.x - p.x) > 0.01f || std::fabs(c.y - p.y) > 0.01f;
}

void ScrollView::fire(ScrollViewEvent e) {
    if (eventCallback_) {
        // The callback is copied first because a listener may call addEventListener, which would
        // otherwise destroy the function while it is running.
        EventCallback cb = eventCallback_;
        cb(this, e);
    }
}

void ScrollView::setInnerContainerPosition(const Vec2& pos) { moveInner(pos, false); }

// Moves the container without clamping, so callers choose whether it may pass an edge, and then
// reports the move. Moving to the current position fires nothing.
void ScrollView::moveInner(const Vec2& pos, bool fromUser) {
    Vec2 old = inner_->getPosition();
    if (old == pos) return;
    // A listener may drop the last reference to the view; this one keeps it alive until the
    // remaining events have fired.
    RefPtr<ScrollView> keep(this);
    inner_->setPosition(pos);
    Vec2 lo = minPosition();
    constexpr float eps = 0.01f;
    if (fromUser) fire(ScrollViewEvent::Scrolling);
    fire(ScrollViewEvent::ContainerMoved);
    // Edge events fire on arrival, not while resting there: with a limit of -200, going from -150
    // to -200 fires ScrollToTop, but going on from -200 to -210 does not.
    if (pos.y <= lo.y + eps && old.y > lo.y + eps) fire(ScrollViewEvent::ScrollToTop);
    if (pos.y >= -eps && old.y < -eps) fire(ScrollViewEvent::ScrollToBottom);
    if (pos.x >= -eps && old.x < -eps) fire(ScrollViewEvent::ScrollToLeft);
    if (pos.x <= lo.x + eps && old.x > lo.x + eps) fire(ScrollViewEvent::ScrollToRight);
}

void ScrollView::jumpToTop() {
    stopAutoScroll();
    moveInner({inner_->getPositionX(), minPosition().y}, false);
}
void ScrollView::jumpToBottom() {
    stopAutoScroll();
    moveInner({inner_->getPositionX(), 0}, false);
}
void ScrollView::jumpToLeft() {
    stopAutoScroll();
    moveInner({0, inner_->getPositionY()}, false);
}
void ScrollView::jumpToRight() {
    stopAutoScroll();
    moveInner({minPosition().x, inner_->getPositionY()}, false);
}
void ScrollView::jumpToPercentVertical(float percent) {
    stopAutoScroll();
    float p = clampf(percent, 0, 100) / 100.f;
    // Vertical percentages count from the top, which is the lowest y, so they are reversed: with a
    // limit of -200, 25 percent gives -200 * 0.75 = -150. The horizontal version needs no
    // reversal, because the left edge is at x = 0.
    moveInner({inner_->getPositionX(), minPosition().y * (1 - p)}, false);
}
void ScrollView::jumpToPercentHorizontal(float percent) {
    stopAutoScroll();
    float p = clampf(percent, 0, 100) / 100.f;
    moveInner({minPosition().x * p, inner_->getPositionY()}, false);
}
void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    stopAutoScroll();
    float px = clampf(percent.x, 0, 100) / 100.f, py = clampf(percent.y, 0, 100) / 100.f;
    Vec2 lo = minPosition();
    moveInner({lo.x * px, lo.y * (1 - py)}, false);
}

// The inverse of jumpToPercentVertical: y = -150 with a limit of -200 gives (1 - 0.75) * 100 = 25.
// Content that fits the view has a limit of 0 and reports 0, which also avoids dividing by it.
// Positions past an edge are clamped to 0 or 100.
float ScrollView::getScrolledPercentVertical() const {
    float lo = minPosition().y;
    if (lo >= 0) return 0;
    return clampf((1 - inner_->getPositionY() / lo) * 100.f, 0, 100);
}

float ScrollView::getScrolledPercentHorizontal() const {
    float lo = minPosition().x;
    if (lo >= 0) return 0;
    return clampf(inner_->getPositionX() / lo * 100.f, 0, 100);
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScroll({inner_->getPositionX(), minPosition().y}, seconds, attenuated, false);
}
void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScroll({inner_->getPositionX(), 0}, seconds, attenuated, false);
}
void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    float p = clampf(percent, 0, 100) / 100.f;
    startAutoScroll({inner_->getPositionX(), minPosition().y * (1 - p)}, seconds, attenuated, false);
}
void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated) {
    float p = clampf(percent, 0, 100) / 100.f;
    startAutoScroll({minPosition().x * p, inner_->getPositionY()}, seconds, attenuated, false);
}

// Records the start, target and duration for update to work from, replacing any scroll under way.
// A duration of zero or less moves at once and fires no AutoscrollEnded; it also means update
// never divides by a zero duration.
void ScrollView::startAutoScroll(const Vec2& target, float seconds, bool attenuated, bool bounceBack) {
    if (seconds <= 0) {
        autoScrolling_ = false;
        moveInner(target, false);
        return;
    }
    autoScrolling_ = true;
    autoBounce_ = bounceBack;
    autoAttenuated_ = attenuated;
    autoStart_ = inner_->getPosition();
    autoTarget_ = target;
    autoTime_ = 0;
    autoDuration_ = seconds;
}

void ScrollView::stopAutoScroll() { autoScrolling_ = false; }

void ScrollView::update(float dt) {
    if (!autoScrolling_) return;
    autoTime_ += dt;
    float f = std::min(1.f, autoTime_ / autoDuration_);
    // The attenuated curve starts fast and slows towards the target: at half the time (f = 0.5) it
    // has covered 1 - 0.125 = 0.875 of the way.
    float e = autoAttenuated_ ? 1 - (1 - f) * (1 - f) * (1 - f) : f;
    // moveInner's own reference ends when it returns, and the view is still used after that, so
    // update needs one too.
    RefPtr<ScrollView> keep(this);
    moveInner(autoStart_.lerp(autoTarget_, e), false);
    if (f >= 1) {
        autoScrolling_ = false;
        fire(ScrollViewEvent::AutoscrollEnded);
    }
}

// ---------------------------------------------------------------- dragging

static Vec2 maskFor(ScrollDirection d) {
    switch (d) {
        case ScrollDirection::Vertical: return {0, 1};
        case ScrollDirection::Horizontal: return {1, 0};
        case ScrollDirection::Both: return {1, 1};
        case ScrollDirection::None: break;
    }
    return {0, 0};
}

// Starts following a touch and catches content that is still gliding. Nothing moves or fires until
// handleMove sees enough movement.
void ScrollView::handlePress(Touch* touch) {
    if (touchId_ != -1) return;  // already following a touch (or this one, seen twice)
    touchId_ = touch->getId();
    pressPoint_ = lastPoint_ = touch->getLocation();
    dragging_ = false;
    velocity_ = {0, 0};
    stopAutoScroll();
}

// Turns finger movement into container movement. Seeing the same move twice is harmless:
// lastPoint_ already equals the location, so the second delta is zero.
void ScrollView::handleMove(Touch* touch) {
    if (touch->getId() != touchId_) return;
    Vec2 loc = touch->getLocation();
    Vec2 mask = maskFor(direction_);
    Vec2 delta = loc - lastPoint_;
    // Updated even before the drag starts, so the content doesn't jump when it does. For a press
    // at 0 and moves to 4 and then 7, the move to 4 is ignored, and the one to 7 passes the 5
    // point threshold and scrolls by 3, not 7.
    lastPoint_ = loc;
    delta = {delta.x * mask.x, delta.y * mask.y};
    if (!dragging_) {
        Vec2 moved = loc - pressPoint_;
        if (std::fabs(moved.x * mask.x) <= kDragStartDistance && std::fabs(moved.y * mask.y) <= kDragStartDistance)
            return;
        dragging_ = true;
        fire(ScrollViewEvent::ScrollingBegan);
    }
    if (delta == Vec2{0, 0}) return;
    Vec2 pos = inner_->getPosition();
    Vec2 next = pos + delta;
    if (bounce_) {
        // Past an edge the content follows at half speed, at most half a view far.
        Vec2 c = clampToBounds(pos);
        if (std::fabs(c.x - pos.x) > 0.01f || clampToBounds(next).x != next.x) next.x = pos.x + delta.x * 0.5f;
        if (std::fabs(c.y - pos.y) > 0.01f || clampToBounds(next).y != next.y) next.y = pos.y + delta.y * 0.5f;
        // With a view 100 high and 300 of content, y may range from -200 - 50 = -250 to 50 during
        // a drag. handleRelease then brings it back within -200 to 0.
        Vec2 lo = minPosition();
        next.x = clampf(next.x, lo.x - contentSize_.width / 2, contentSize_.width / 2);
        next.y = clampf(next.y, lo.y - contentSize_.height / 2, contentSize_.height / 2);
    } else {
        next = clampToBounds(next);
    }
    // Averages the latest move with the earlier ones: two moves of 20 from rest give 10 and then
    // 15. The finger's delta is used, not the halved step taken past an edge.
    velocity_ = velocity_ * 0.5f + delta * 0.5f;
    moveInner(next, true);
}

// Ends the drag, then either springs back from past an edge or glides on. A press that never
// became a drag fires nothing. touchId_ is cleared first, so a second call for the same touch
// returns at the top.
void ScrollView::handleRelease(Touch* touch) {
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    if (!dragging_) return;
    dragging_ = false;
    // The listeners called below may release the view, which is still used after each of them.
    RefPtr<ScrollView> keep(this);
    fire(ScrollViewEvent::ScrollingEnded);
    Vec2 pos = inner_->getPosition();
    if (isOutOfBounds(pos)) {
        Vec2 target = clampToBounds(pos);
        Vec2 lo = minPosition();
        if (pos.y < lo.y) fire(ScrollViewEvent::BounceTop);
        if (pos.y > 0) fire(ScrollViewEvent::BounceBottom);
        if (pos.x > 0) fire(ScrollViewEvent::BounceLeft);
        if (pos.x < lo.x) fire(ScrollViewEvent::BounceRight);
        startAutoScroll(target, 0.3f, true, true);
    } else if (inertia_ && (std::fabs(velocity_.x) > 2 || std::fabs(velocity_.y) > 2)) {
        // Glides ten times the smoothed velocity: 15 points per move gives 150 points over half a
        // second. The target is clamped, so gliding stops at the edge and doesn't bounce.
        startAutoScroll(clampToBounds(pos + velocity_ * 10.f), 0.5f, true, false);
    }
}

// Receives a child's touches so that a drag starting on a button, say, can still scroll the view.
void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    switch (type) {
        case TouchEventType::Began: handlePress(touch); break;
        case TouchEventType::Moved: {
            handleMove(touch);
            Vec2 moved = touch->getLocation() - touch->getStartLocation();
            // The distance counts from where the touch started, and the view must be dragging too.
            // After 8 points the content already scrolls but the child is still pressed; after 11
            // the child loses the touch and its highlight.
            if (dragging_ && sender && (std::fabs(moved.x) > kChildCancelDistance || std::fabs(moved.y) > kChildCancelDistance)) {
                sender->touchStolen_ = true;
                sender->setHighlighted(false);
            }
            break;
        }
        case TouchEventType::Ended:
        case TouchEventType::Canceled: handleRelease(touch); break;
    }
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) return false;
    handlePress(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    handleMove(touch);
    // Set before the base call, so that Layout::onTouchMoved already sees the touch as taken by
    // the scroll.
    if (dragging_) touchStolen_ = true;
    Layout::onTouchMoved(touch, event);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    handleRelease(touch);
    Layout::onTouchEnded(touch, event);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    handleRelease(touch);
    Layout::onTouchCancelled(touch, event);
}

// ================================================================ ListView

ListView* ListView::create() { return createAutoreleased<ListView>(); }

ListView::ListView() = default;

bool ListView::init() {
    if (!ScrollView::init()) return false;
    direction_ = ScrollDirection::Vertical;
    return true;
}

// The cast selects the Node overload; without it this method would call itself without end.
void ListView::pushBackCustomItem(Widget* item) { pushBackCustomItem(static_cast<Node*>(item)); }

void ListView::pushBackCustomItem(Node* item) { insertCustomItem(item, items_.size()); }

void ListView::insertCustomItem(Node* item, size_t index) {
    if (!item) return;
    if (item->getParent()) {
        ENG_WARN("ListView: item already has a parent");
        return;
    }
    // Stale entries are dropped before the index is limited, so the index counts just the items
    // still in the container. An index past the end appends.
    pruneItems();
    index = std::min(index, items_.size());
    inner_->addChild(item);
    items_.insert(items_.begin() + static_cast<long>(index), RefPtr<Node>(item));
    doLayout();
}

void ListView::removeItem(size_t index) {
    pruneItems();
    if (index >= items_.size()) return;
    // Holds the item while it is erased from the list and then detached, since the list's
    // reference may be the last besides the container's.
    RefPtr<Node> item = items_[index];
    items_.erase(items_.begin() + static_cast<long>(index));
    if (item->getParent() == inner_.get()) inner_->removeChild(item.get(), true);
    doLayout();
}

void ListView::removeLastItem() {
    pruneItems();
    if (!items_.empty()) removeItem(items_.size() - 1);
}

// Removes the items only; other nodes added to the inner container stay, unlike with
// removeAllChildrenWithCleanup. The swap empties items_ first, so code run by a removal sees an
// empty list.
void ListView::removeAllItems() {
    std::vector<RefPtr<Node>> old;
    old.swap(items_);
    for (auto& it : old)
        if (it->getParent() == inner_.get()) inner_->removeChild(it.get(), true);
    doLayout();
}

void ListView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    items_.clear();
    inner_->removeAllChildrenWithCleanup(cleanup);
    doLayout();
}

// Items go through removeItem, so that items_ stays in step with the container and the remaining
// items close the gap.
void ListView::removeChild(Node* child, bool cleanup) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == child) {
            removeItem(i);
            return;
        }
    }
    ScrollView::removeChild(child, cleanup);
}

Node* ListView::getItem(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }

std::vector<Node*> ListView::getItems() const {
    std::vector<Node*> out;
    out.reserve(items_.size());
    for (auto& it : items_) out.push_back(it.get());
    return out;
}

int ListView::getIndex(const Node* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

void ListView::setItemsMargin(float m) {
    margin_ = m;
    doLayout();
}

void ListView::setGravity(Gravity g) {
    gravity_ = g;
    doLayout();
}

// An item belongs to the list as long as its parent is the inner container. Insertion, removal by
// index and doLayout run this before they rely on items_.
void ListView::pruneItems() {
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [this](const RefPtr<Node>& n) { return n->getParent() != inner_.get(); }),
                 items_.end());
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    if (inner_) doLayout();
}

// Measures the items, resizes the inner container, then places each item. It reads direction_
// afresh on each call, so after setDirection the items move only at the next layout. A nested call
// returns at once through layingOut_.
void ListView::doLayout() {
    if (layingOut_ || !inner_) return;
    layingOut_ = true;
    pruneItems();
    bool horizontal = direction_ == ScrollDirection::Horizontal;
    float total = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        Node* n = items_[i].get();
        // The absolute scale is used so that a mirrored item (negative scale) still takes up its
        // room. Margins go only between items: three items 40 high with a margin of 10 make 3 * 40
        // + 2 * 10 = 140.
        total += horizontal ? n->getContentSize().width * std::fabs(n->getScaleX())
                            : n->getContentSize().height * std::fabs(n->getScaleY());
        if (i + 1 < items_.size()) total += margin_;
    }
    if (horizontal) setInnerContainerSize({total, contentSize_.height});
    else setInnerContainerSize({contentSize_.width, total});
    // Read back after resizing because the container may be larger than the total. With a view 200
    // high and a total of 140, the cursor starts at 200, so a short list sits at the top of the
    // view, not at the bottom.
    Size in = inner_->getContentSize();
    float cursor = horizontal ? 0 : in.height;
    for (auto& ref : items_) {
        Node* n = ref.get();
        float w = n->getContentSize().width * std::fabs(n->getScaleX());
        float h = n->getContentSize().height * std::fabs(n->getScaleY());
        // A node that ignores its anchor is positioned by its lower-left corner, so it is treated
        // as having the anchor (0, 0).
        Vec2 a = n->isIgnoreAnchorPointForPosition() ? Vec2{0, 0} : n->getAnchorPoint();
        float x = 0, y = 0;
        if (horizontal) {
            x = cursor + w * a.x;
            switch (gravity_) {
                case Gravity::Top: y = in.height - h + h * a.y; break;
                case Gravity::Bottom: y = h * a.y; break;
                default: y = (in.height - h) / 2 + h * a.y; break;
            }
            cursor += w + margin_;
        } else {
            // The cursor is the item's upper edge, and the position is that of its anchor. From a
            // cursor of 200, an item 40 high with a centre anchor gets y = 200 - 40 + 20 = 180;
            // with a margin of 10 the cursor moves to 150 and the next such item gets 130.
            y = cursor - h + h * a.y;
            // Gravity acts across the scroll direction. A value meant for the other direction,
            // such as Top in a vertical list, falls to the default and centres the item.
            switch (gravity_) {
                case Gravity::Left: x = w * a.x; break;
                case Gravity::Right: x = in.width - w + w * a.x; break;
                default: x = (in.width - w) / 2 + w * a.x; break;
            }
            cursor -= h + margin_;
        }
        n->setPosition(x, y);
    }
    layingOut_ = false;
}

// ================================================================ copies

Node* Layout::cloneNode() const {
    auto* l = newCopyOf(*this);
    if (!l) return nullptr;
    return copyLayoutTo(*l) ? l : nullptr;
}

// Copies the widget's part first, then the panel's fields and its image. The result is that of
// copying the image, and on false cloneNode returns null.
bool Layout::copyLayoutTo(Layout& to) const {
    copyWidgetTo(to);
    to.clipping_ = clipping_;
    to.bgType_ = bgType_;
    to.bgColor_ = bgColor_;
    to.bgEndColor_ = bgEndColor_;
    to.bgOpacity_ = bgOpacity_;
    to.bgImageName_ = bgImageName_;
    to.layoutType_ = layoutType_;
    return cloneRenderer(bgImage_, to.bgImage_);
}

Node* ScrollView::cloneNode() const {
    auto* s = newCopyOf(*this);
    if (!s) return nullptr;
    return copyScrollViewTo(*s) ? s : nullptr;
}

// Copies only a view whose sole child is its inner container; any other child makes it fail, so
// that the copy doesn't silently lack a node. The position and state of a drag or timed scroll are
// copied as well, but eventCallback_ is not.
bool ScrollView::copyScrollViewTo(ScrollView& to) const {
    if (!copyLayoutTo(to) || !inner_ || children_.size() != 1 || children_[0] != inner_.get()) return false;
    to.inner_ = dynamic_cast<Layout*>(inner_->cloneNode());
    if (!to.inner_) return false;
    // As in init, insertChild is used because addChild would forward to the inner container.
    to.insertChild(to.inner_.get(), inner_->getLocalZOrder());
    to.direction_ = direction_;
    to.bounce_ = bounce_;
    to.inertia_ = inertia_;
    to.touchId_ = touchId_;
    to.pressPoint_ = pressPoint_;
    to.lastPoint_ = lastPoint_;
    to.dragging_ = dragging_;
    to.velocity_ = velocity_;
    to.autoScrolling_ = autoScrolling_;
    to.autoBounce_ = autoBounce_;
    to.autoAttenuated_ = autoAttenuated_;
    to.autoStart_ = autoStart_;
    to.autoTarget_ = autoTarget_;
    to.autoTime_ = autoTime_;
    to.autoDuration_ = autoDuration_;
    return true;
}

Node* ListView::cloneNode() const {
    auto* l = newCopyOf(*this);
    if (!l) return nullptr;
    // Shares the scroll view's copying and its failure cases, then adds the list's margin and
    // gravity. No layout runs here; inserting items into the copy triggers it.
    if (!copyScrollViewTo(*l)) return nullptr;
    l->margin_ = margin_;
    l->gravity_ = gravity_;
    return l;
}

}  // namespace eng::ui
