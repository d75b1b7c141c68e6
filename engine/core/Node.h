// The scene-graph node.
//
// Children are kept in order of arrival and drawn sorted by local z-order (stable, so
// children with the same z-order draw in order of arrival). A child is retained by its
// parent; removing it hands that reference to the autorelease pool, so a node removed
// from inside one of its own callbacks lives until the end of the frame.
//
// Coordinates: y up. A node's position is where its anchor point (a fraction of its
// content size) sits in the parent's space. Rotation is in degrees, clockwise on screen
// (positive rotation turns the node clockwise), scale multiplies around the anchor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace eng {

class Action;
class Renderer;
class Scheduler;
class ActionManager;
class EventDispatcher;

// Number of times for Node::schedule that means "until unscheduled".
constexpr unsigned kRepeatForever = 0;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static Node* create();
    Node();
    virtual bool init();
    ~Node() override;

    // ---- tree
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    // Room for `count` children in all, for a caller that knows how many it is about to add.
    void reserveChildren(size_t count) { children_.reserve(count); }
    // Direct children only; the first one added wins. Containers that keep their content in
    // an inner node (scroll views) look there.
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    template <class T>
    T* getChildByName(const std::string& name) const { return dynamic_cast<T*>(getChildByName(name)); }
    template <class T>
    T* getChildByTag(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
    // Depth-first search of the whole subtree (this node excluded).
    Node* findChildByName(const std::string& name) const;
    Node* findChildByTag(int tag) const;
    // Follows a path of child names, e.g. {"base", "panel", "button"}: each step is a child's
    // name, or, when no child has that name and the step is a whole number, a child's tag.
    // Null when a step is missing; `lastReached` (when given) is then the node that lacks it.
    // An empty path gives this node.
    Node* getChildByPath(const std::vector<std::string>& names, const Node** lastReached = nullptr) const;
    // Same with a path written "base/panel/button" (empty steps are skipped).
    Node* getChildByPath(const std::string& slashPath, const Node** lastReached = nullptr) const;

    // Removal. cleanup stops the removed node's actions and scheduled callbacks (recursively).
    void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // ---- identity
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name);
    const std::string& getName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    // A retained object carried by the node (released with it).
    void setUserObject(Ref* obj);
    Ref* getUserObject() const { return userObject_; }

    // ---- order
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void reorderChild(Node* child, int localZOrder);
    // Children in drawing order (z-order, then order of arrival).
    void sortAllChildren();
    unsigned getOrderOfArrival() const { return orderOfArrival_; }
    // A stamp that changes whenever the shape of this subtree (this node included) may have:
    // a node added or removed anywhere under it, a node in it renamed, a child list sorted
    // into a new drawing order. It never comes back to an earlier value, so whoever keeps
    // something made from the subtree (an index by name) keeps the stamp with it and knows it
    // is still good while the two are equal. Geometry, colour and the like leave it alone.
    uint64_t getTreeRevision() const { return treeRevision_; }

    // ---- geometry
    virtual void setPosition(const Vec2& pos);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const { return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height}; }
    // When set, position places the node's (0,0) corner, not its anchor (scenes and layers).
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    virtual void setScale(float s);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScale() const { return scaleX_; }  // scaleX; meaningful when both are equal
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    // Skew in degrees, applied after rotation and before scale (x shifted by tan(skewX) * y,
    // y by tan(skewY) * x).
    void setSkewX(float degrees);
    void setSkewY(float degrees);
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    // Visible and every ancestor visible.
    bool isVisibleInTree() const;

    // Rectangle of the content in the parent's space.
    Rect getBoundingBox() const;
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // ---- colour and opacity (cascade to children by default)
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return realOpacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return realColor_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    void setCascadeOpacityEnabled(bool on);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool on);
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    // What the parent passes down; nothing is redone when the displayed value stays the same.
    void updateDisplayedOpacity(uint8_t parentOpacity);
    void updateDisplayedColor(const Color3B& parentColor);

    // ---- life cycle
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and scheduled callbacks of this node and its subtree.
    virtual void cleanup();
    bool isRunning() const { return running_; }
    void setOnEnterCallback(std::function<void()> cb) { onEnterCallback_ = std::move(cb); }
    void setOnExitCallback(std::function<void()> cb) { onExitCallback_ = std::move(cb); }

    // ---- scheduling (through the director's scheduler)
    // Calls update(dt) every frame.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }
    // Calls `callback` every `interval` seconds (0: every frame) after `delay`, `times` times
    // in all (kRepeatForever: until unscheduled). A key already scheduled is replaced.
    void schedule(std::function<void(float)> callback, const std::string& key, float interval = 0.f,
                  unsigned times = kRepeatForever, float delay = 0.f);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Pauses / resumes this node's scheduled callbacks, actions and event listeners.
    virtual void pause();
    virtual void resume();

    // ---- actions
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // ---- drawing
    // Draws the subtree: children with z < 0, the node itself, then the other children.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
    // Draws this node only; `nodeToWorld` is its full world transform.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
        (void)renderer;
        (void)nodeToWorld;
    }

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;
    EventDispatcher* getEventDispatcher() const;

    // ---- copies (layouts built once and copied, see LayoutLoader)
    // A new node (autoreleased) of this node's exact type with its own properties, without
    // its children, or null when the type cannot copy itself: every type that can overrides
    // this, and a type that does not (a subclass made elsewhere) answers null, so the caller
    // builds instead. Nothing running is copied (actions, schedules, listeners, callbacks).
    virtual Node* cloneNode() const;

protected:
    // Copies what a Node holds of its own into `to`: name, tag, user data and object, z-order,
    // geometry, visibility, colour, opacity and cascade flags. Not the tree (parent, children,
    // order of arrival: adding the copy to a parent gives it one), not the running state.
    void copyNodePropertiesTo(Node& to) const;
    // A new, autoreleased T for the copy of `self`, or null when `self` is of a type derived
    // from T (which must copy itself, or cannot).
    template <class T>
    static T* newCopyOf(const T& self) {
        if (typeid(self) != typeid(T)) return nullptr;
        T* copy = new T();
        copy->autorelease();  // a copy that fails goes with the pool
        return copy;
    }
    // ---- end of copies

protected:
    friend class ActionManager;
    friend class EventDispatcher;

    // Hook for subclasses when the transform-relevant state changes.
    virtual void onTransformChanged() {}
    void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool cleanup);
    // Gives this node and every ancestor a new tree revision.
    void touchTree();

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    bool childrenDirty_ = false;
    // Which of the director's services may hold something of this node (set when the node
    // hands them something, never cleared while it could still be there): pause, resume,
    // cleanup and the destructor skip the services a node never used, which is most nodes.
    bool usedScheduler_ = false, usedActions_ = false, usedListeners_ = false;
    int tag_ = kInvalidTag;
    std::string name_;
    void* userData_ = nullptr;
    Ref* userObject_ = nullptr;
    int localZOrder_ = 0;
    unsigned orderOfArrival_ = 0;
    uint64_t treeRevision_ = 0;

    Vec2 position_;
    Vec2 anchorPoint_;
    bool ignoreAnchor_ = false;
    Size contentSize_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float rotation_ = 0.f;
    float skewX_ = 0.f, skewY_ = 0.f;
    bool visible_ = true;

    uint8_t realOpacity_ = 255, displayedOpacity_ = 255;
    Color3B realColor_, displayedColor_;
    bool cascadeOpacity_ = true, cascadeColor_ = true;

    bool running_ = false;
    // Set by pause(), cleared by resume(): what is scheduled on a paused node starts paused.
    bool paused_ = false;
    std::function<void()> onEnterCallback_, onExitCallback_;
};

}  // namespace eng
