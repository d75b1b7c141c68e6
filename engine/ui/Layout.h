// Panels (Layout), scroll views and list views.
//
// A Layout is a rectangle that can fill itself with a colour and/or an image and clip its
// children to itself. Children keep their absolute positions (absolute layout).
//
// A ScrollView shows a part of its inner container, which holds the content: addChild on
// a scroll view adds to the inner container (so children of a scroll view are found with
// seekByName / findByPath, or through getInnerContainer()). The inner container is never
// smaller than the view; with its lower-left corner at (x, y) in the view, x runs from
// (view width - inner width) to 0 and y from (view height - inner height) (top shown) to
// 0 (bottom shown). Changing the inner size keeps the content's top-left corner in place.
//
// A ListView is a vertical (or horizontal) scroll view whose items are laid out one
// after another from the top (or left), `itemsMargin` apart; the inner size follows the
// items at once.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

class Layout : public Widget {
public:
    enum class BackGroundColorType { None, Solid, Gradient };
    enum class Type { Absolute, Vertical, Horizontal };

    static Layout* create();
    Layout();
    ~Layout() override;
    bool init() override;

    void setClippingEnabled(bool on) { clipping_ = on; }
    bool isClippingEnabled() const { return clipping_; }

    void setBackGroundColorType(BackGroundColorType t) { bgType_ = t; }
    BackGroundColorType getBackGroundColorType() const { return bgType_; }
    void setBackGroundColor(const Color3B& c) { bgColor_ = c; }
    // Gradient from `start` (top) to `end` (bottom).
    void setBackGroundColor(const Color3B& start, const Color3B& end);
    const Color3B& getBackGroundColor() const { return bgColor_; }
    void setBackGroundColorOpacity(uint8_t o) { bgOpacity_ = o; }
    uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }
    // Stretched over the whole panel; "" removes it.
    void setBackGroundImage(const std::string& name);
    const std::string& getBackGroundImageFile() const { return bgImageName_; }
    Sprite* getBackGroundImageRenderer() const { return bgImage_.get(); }

    void setLayoutType(Type t) { layoutType_ = t; }
    Type getLayoutType() const { return layoutType_; }

    const char* typeName() const override { return "Panel"; }
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    // World rectangle of the panel (bounding box of its transformed content rect).
    Rect getWorldRect() const;
    Node* cloneNode() const override;

protected:
    // What a panel holds of its own (with the widget's), copied into `to`.
    bool copyLayoutTo(Layout& to) const;
    void onSizeChanged() override;
    bool clipping_ = false;
    BackGroundColorType bgType_ = BackGroundColorType::None;
    Color3B bgColor_{255, 255, 255}, bgEndColor_{255, 255, 255};
    uint8_t bgOpacity_ = 255;
    std::string bgImageName_;
    RefPtr<Sprite> bgImage_;
    Type layoutType_ = Type::Absolute;
};

enum class ScrollDirection { None, Vertical, Horizontal, Both };

enum class ScrollViewEvent {
    ScrollToTop,
    ScrollToBottom,
    ScrollToLeft,
    ScrollToRight,
    Scrolling,
    BounceTop,
    BounceBottom,
    BounceLeft,
    BounceRight,
    ContainerMoved,
    ScrollingBegan,
    ScrollingEnded,
    AutoscrollEnded,
};

class ScrollView : public Layout {
public:
    using EventCallback = std::function<void(Ref* sender, ScrollViewEvent type)>;
    // A drag must move this far before the content follows it.
    static constexpr float kDragStartDistance = 5.f;
    // A touch of a child that moved farther than this (in x or y) while the view scrolls
    // no longer presses the child.
    static constexpr float kChildCancelDistance = 10.f;

    static ScrollView* create();
    ScrollView();
    ~ScrollView() override;
    bool init() override;

    void setDirection(ScrollDirection d) { direction_ = d; }
    ScrollDirection getDirection() const { return direction_; }
    void setBounceEnabled(bool on) { bounce_ = on; }
    bool isBounceEnabled() const { return bounce_; }
    void setInertiaScrollEnabled(bool on) { inertia_ = on; }
    bool isInertiaScrollEnabled() const { return inertia_; }

    Layout* getInnerContainer() const { return inner_.get(); }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& pos);
    const Vec2& getInnerContainerPosition() const;

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // 0 = top (left), 100 = bottom (right).
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);
    // Animated versions over `seconds`.
    void scrollToTop(float seconds, bool attenuated = true);
    void scrollToBottom(float seconds, bool attenuated = true);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated = true);
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated = true);
    void stopAutoScroll();
    bool isAutoScrolling() const { return autoScrolling_; }
    bool isScrolling() const { return dragging_; }
    // Where the view is now, 0..100 (0 at the top / left).
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;

    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }

    // Children go into the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    // Look in the inner container first (where added children live), then at the view's own.
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    bool isScrollContainer() const override { return true; }
    const char* typeName() const override { return "ScrollView"; }
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    // The view and a copy of its inner container's own properties, without the content: the
    // layout loader copies the content into the copy's inner container.
    Node* cloneNode() const override;

protected:
    // What a scroll view holds of its own (with the panel's), copied into `to`, which was made
    // without init: it gets a copy of this view's inner container.
    bool copyScrollViewTo(ScrollView& to) const;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onSizeChanged() override;

    void handlePress(Touch* touch);
    void handleMove(Touch* touch);
    void handleRelease(Touch* touch);
    // Limits of the inner container's position.
    Vec2 minPosition() const;
    Vec2 maxPosition() const { return {0, 0}; }
    Vec2 clampToBounds(const Vec2& p) const;
    bool isOutOfBounds(const Vec2& p) const;
    void moveInner(const Vec2& pos, bool fromUser);
    void startAutoScroll(const Vec2& target, float seconds, bool attenuated, bool bounceBack);
    void fire(ScrollViewEvent e);

    RefPtr<Layout> inner_;
    ScrollDirection direction_ = ScrollDirection::Vertical;
    bool bounce_ = false;
    bool inertia_ = true;
    EventCallback eventCallback_;

    int touchId_ = -1;  // the touch being followed, -1 none
    Vec2 pressPoint_, lastPoint_;
    bool dragging_ = false;
    Vec2 velocity_;  // points per move, smoothed, for inertia

    bool autoScrolling_ = false, autoBounce_ = false, autoAttenuated_ = true;
    Vec2 autoStart_, autoTarget_;
    float autoTime_ = 0, autoDuration_ = 0;
};

class ListView : public ScrollView {
public:
    enum class Gravity { Left, Right, CenterHorizontal, Top, Bottom, CenterVertical };

    static ListView* create();
    ListView();
    bool init() override;

    void pushBackCustomItem(Widget* item);
    void pushBackCustomItem(Node* item);
    void insertCustomItem(Node* item, size_t index);
    void removeItem(size_t index);
    void removeLastItem();
    void removeAllItems();
    // Null when out of range.
    Node* getItem(size_t index) const;
    std::vector<Node*> getItems() const;
    size_t getItemCount() const { return items_.size(); }
    // -1 when the node is not an item.
    int getIndex(const Node* item) const;

    void setItemsMargin(float m);
    float getItemsMargin() const { return margin_; }
    void setGravity(Gravity g);
    Gravity getGravity() const { return gravity_; }
    // Lays the items out again (after an item changed its size).
    void doLayout();
    void forceDoLayout() { doLayout(); }
    void requestDoLayout() { doLayout(); }

    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;
    const char* typeName() const override { return "ListView"; }
    // As a scroll view's copy: the items are pushed back by the caller.
    Node* cloneNode() const override;

protected:
    void onSizeChanged() override;
    // Items removed from the inner container behind the list's back are dropped.
    void pruneItems();
    std::vector<RefPtr<Node>> items_;
    float margin_ = 0;
    Gravity gravity_ = Gravity::CenterHorizontal;
    bool layingOut_ = false;
};

}  // namespace eng::ui
