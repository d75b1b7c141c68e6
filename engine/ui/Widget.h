// Base of the UI widgets that layouts are built from.
//
// A widget is a node that can take touches: with touch enabled it claims a touch that
// begins inside its content rectangle (and inside every clipping ancestor), follows it,
// and reports began / moved / ended / cancelled to its touch callback. "Ended" means the
// finger was lifted over the widget; lifted elsewhere, the callback gets Canceled and
// the click callback does not run. A swallowing widget (the default) keeps the touch
// from the widgets below it.
//
// A widget inside a scroll view hands every phase of its touches to that scroll view too
// (propagateTouchEvents, on by default), so the list scrolls when a drag starts on a row;
// once the drag has moved too far the row's touch no longer counts as a press.
//
// Images and texts of widgets are drawn by renderer nodes that the widget owns but does
// not put among its children, so a widget's children are exactly those the layout or the
// game gave it.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Events.h"
#include "engine/core/Node.h"

namespace eng {
class Sprite;
class SpriteFrame;
}

namespace eng::ui {

enum class TouchEventType { Began, Moved, Ended, Canceled };

class ScrollView;

class Widget : public Node {
public:
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    static Widget* create();
    Widget();
    ~Widget() override;
    bool init() override;

    // ---- touches
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void addTouchEventListener(TouchCallback cb) { touchCallback_ = std::move(cb); }
    void addClickEventListener(ClickCallback cb) { clickCallback_ = std::move(cb); }
    // A disabled widget takes no touches (and shows its disabled look, see setBright).
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Normal (bright) or disabled look; setEnabled sets it too.
    virtual void setBright(bool bright);
    bool isBright() const { return bright_; }
    // Pressed look while a touch is held over the widget.
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }
    void setPropagateTouchEvents(bool on) { propagate_ = on; }
    bool isPropagateTouchEvents() const { return propagate_; }

    // True when the world point lies in the content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // False when some clipping ancestor (a clipping panel, a scroll view, a clipping
    // node) does not contain the point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;

    Vec2 getTouchBeganPosition() const { return touchBegan_; }
    Vec2 getTouchMovePosition() const { return touchMoved_; }
    Vec2 getTouchEndPosition() const { return touchEnded_; }

    // Called by a child widget for each phase of its touches (scroll views act on it).
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    // ---- size
    // When on, the content size follows the widget's image or text (the default for
    // images and texts); when off, the content size is the one set and images stretch.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }
    void setContentSize(const Size& size) override;
    // The size last set explicitly.
    const Size& getCustomSize() const { return customSize_; }

    // Type name as written in layout files ("Widget", "Button", ...).
    virtual const char* typeName() const { return "Widget"; }
    // Scroll views and lists answer true.
    virtual bool isScrollContainer() const { return false; }

    // Callback name given by the layout file (kept for the game's use).
    void setCallbackName(const std::string& n) { callbackName_ = n; }
    const std::string& getCallbackName() const { return callbackName_; }

    void onEnter() override;
    void onExit() override;

    // The widget's own properties and copies of its renderers (see Node::cloneNode); touch
    // and click callbacks are not copied.
    Node* cloneNode() const override;

protected:
    // What a widget holds of its own (with the Node's), copied into `to`.
    void copyWidgetTo(Widget& to) const;
    // `to` becomes a copy of renderer `from` (null when `from` is); false when it cannot be copied.
    template <class T>
    static bool cloneRenderer(const RefPtr<T>& from, RefPtr<T>& to) {
        if (!from) {
            to.reset();
            return true;
        }
        // A copy has the exact type of what it copies (see Node::cloneNode): a T.
        to = static_cast<T*>(from->cloneNode());
        return bool(to);
    }
    // Touch handlers of the listener; subclasses extend them.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Press life cycle (the default ones fire the callbacks).
    virtual void pushDownEvent();
    virtual void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    // Size of what the widget shows (image or text); zero when nothing.
    virtual Size getVirtualRendererSize() const { return Size(); }
    // Called after the content size changed so renderers can be fitted.
    virtual void onSizeChanged() {}
    // Re-applies the content size rule after the image or text changed.
    void updateContentSizeFromRenderer();
    // Draws an owned renderer node (not a child) with the widget's world transform.
    void drawRenderer(Node* renderer, Renderer& r, const AffineTransform& nodeToWorld) const;
    void registerListener();
    void unregisterListener();
    ScrollView* findScrollParent() const;
    void propagateToParent(TouchEventType type, Touch* touch);

    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool swallow_ = true;
    bool propagate_ = true;
    bool ignoreSize_ = false;
    bool settingSize_ = false;
    // Set by a scroll view that took over the drag: the touch no longer presses the widget.
    bool touchStolen_ = false;
    Size customSize_;
    Vec2 touchBegan_, touchMoved_, touchEnded_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    std::string callbackName_;
    RefPtr<EventListenerTouchOneByOne> listener_;

    friend class ScrollView;
};

// Image loading for widgets: "#name" or a name known to the sprite-frame cache gives a
// frame, anything else a file through the search paths. Null (logged) when missing.
Sprite* createImageSprite(const std::string& name);
// True when `name` is a loaded sprite frame ("#name" or "name") or, without "#", an image file
// on the search paths: what createImageSprite can show.
bool imageExists(const std::string& name);
// Same, setting the image of an existing sprite; false (sprite unchanged) when missing.
bool setSpriteImage(Sprite* sprite, const std::string& name);

}  // namespace eng::ui
