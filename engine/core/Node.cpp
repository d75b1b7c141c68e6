/*
 * Holds a tree of nodes and keeps each node's look and running state in step with its parent.
 * insertChild() and detachChild() are the way in and out: they move ownership and run the enter or
 * exit calls that spread through the subtree, and insertion also passes opacity and colour down.
 * Drawing walks the same tree and sorts children by z-order only when a dirty flag asks for it.
 * Timers, actions and input listeners live in the director's managers; flags on the node record
 * which of them it has used, so that pausing and destruction can skip the rest. Changes of name,
 * membership or sorted order stamp the node and its ancestors with a new revision.
 */
#include "engine/core/Node.h"

#include <cmath>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Scheduler.h"

namespace eng {
namespace {
// Shared by all parents and never reset, so a later arrival has the higher number whichever parent
// it joins. Both counters are plain globals without locking: trees must not be changed from two
// threads at once.
unsigned g_nextOrderOfArrival = 1;
uint64_t g_lastTreeRevision = 0;
constexpr size_t kFirstChildrenRoom = 4;

// The children of a node taken at one moment and retained while a life-cycle call walks them
// (the callbacks may add or remove children). Most nodes have a few children: those are held
// without a heap allocation.
class ChildSnapshot {
public:
    // Retaining each child keeps the pointers good even if a callback removes and releases one.
    // Whether a child still belongs to the node is for the caller to test.
    explicit ChildSnapshot(const std::vector<Node*>& kids) : size_(kids.size()) {
        if (size_ > kInline) {
            heap_.assign(kids.begin(), kids.end());
            data_ = heap_.data();
        } else {
            std::copy(kids.begin(), kids.end(), inline_);
        }
        for (size_t i = 0; i < size_; ++i) data_[i]->retain();
    }
    ~ChildSnapshot() {
        for (size_t i = 0; i < size_; ++i) data_[i]->release();
    }
    // A copy would point into the other object's inline_ array and release the same children a
    // second time.
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    Node* const* begin() const { return data_; }
    Node* const* end() const { return data_ + size_; }

private:
    static constexpr size_t kInline = 16;
    size_t size_;
    // Only the first size_ entries are ever written; the rest stay uninitialised, and with more
    // than 16 children the array is not used at all.
    Node* inline_[kInline];
    std::vector<Node*> heap_;
    Node** data_ = inline_;
};
}  // namespace

Node::Node() = default;

Node* Node::create() { return createAutoreleased<Node>(); }

bool Node::init() { return true; }

// The managers know this node by plain pointer, and the update callback captures it too, so their
// records must go before the memory does. peekInstance() may give null, in which case there is
// nothing to undo.
Node::~Node() {
    if (Director* d = Director::peekInstance()) {
        if (usedScheduler_) d->getScheduler()->unscheduleAllForTarget(this);
        if (usedActions_) d->getActionManager()->removeAllActionsFromTarget(this);
        if (usedListeners_) d->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    // Children are let go without exit callbacks. One that is retained elsewhere lives on as a
    // root, so its parent_ must not keep pointing here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    if (userObject_) userObject_->release();
}

// ---------------------------------------------------------------- tree

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        ENG_WARN("addChild: null child");
        return;
    }
    if (child->parent_) {
        ENG_WARN("addChild: node already has a parent");
        return;
    }
    // Every ancestor of this node has children: a leaf can only be this node itself.
    for (const Node* n = this; n; n = child->children_.empty() ? nullptr : n->parent_) {
        if (n == child) {
            ENG_WARN("addChild: a node cannot be a child of itself or of its own descendant");
            return;
        }
    }
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // Written before the child goes in, so the enter callbacks run by insertChild() already see
    // the tag.
    if (child) child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->name_ = name;
    addChild(child, localZOrder);
}

// One new number goes to this node and each ancestor, so comparing a node's revision with a
// remembered one shows whether something at or below it has changed. Siblings and descendants keep
// theirs.
void Node::touchTree() {
    const uint64_t revision = ++g_lastTreeRevision;
    for (Node* n = this; n; n = n->parent_) n->treeRevision_ = revision;
}

void Node::setName(const std::string& name) {
    if (name_ == name) return;
    name_ = name;
    touchTree();
}

// Expects a child without a parent that is not an ancestor of this node; addChild() checks both.
// Links, z-order and displayed values are all set before the enter calls, so callbacks see a
// finished child.
void Node::insertChild(Node* child, int z) {
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = z;
    // Gives equal z-orders a fixed sequence: the child added later is sorted, and so drawn, after
    // the earlier one.
    child->orderOfArrival_ = g_nextOrderOfArrival++;
    // A child whose z-order is not below the last one's keeps a sorted list sorted (its
    // order of arrival is the highest yet): the usual case needs no sort before drawing.
    if (!children_.empty() && z < children_.back()->localZOrder_) childrenDirty_ = true;
    // Room for a few children at once rather than one, then two, then four.
    if (children_.capacity() == 0) children_.reserve(kFirstChildrenRoom);
    children_.push_back(child);
    // The child's name may have been given on the way in (addChild with a name).
    child->touchTree();
    // Under a parent that passes nothing down, a child showing its own values has nothing to redo.
    const uint8_t parentOpacity = cascadeOpacity_ ? displayedOpacity_ : 255;
    // The second test catches a child that still shows values from an earlier parent. With real
    // opacity 200 and displayed 100, a parent passing 255 must bring it back to 200.
    if (parentOpacity != 255 || child->displayedOpacity_ != child->realOpacity_)
        child->updateDisplayedOpacity(parentOpacity);
    const Color3B parentColor = cascadeColor_ ? displayedColor_ : Color3B::white();
    if (parentColor != Color3B::white() || child->displayedColor_ != child->realColor_)
        child->updateDisplayedColor(parentColor);
    // Under a parent that is not running the child only waits; the parent's own onEnter() reaches
    // it later.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// Gives the first match in the current child order, which sorting can change when several children
// share a tag.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Looks at all direct children before going deeper, but then finishes one child's subtree before
// the next. A match three levels down under the first child therefore wins over one two levels
// down under the second.
Node* Node::findChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    for (Node* c : children_)
        if (Node* n = c->findChildByName(name)) return n;
    return nullptr;
}

Node* Node::findChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    for (Node* c : children_)
        if (Node* n = c->findChildByTag(tag)) return n;
    return nullptr;
}

// A path step that is a whole number in int's range (a tag).
static bool parseTag(const std::string& s, int* out) {
    // Eleven characters are enough for the longest int, -2147483648, and few enough that strtoll()
    // cannot overflow.
    if (s.empty() || s.size() > 11) return false;
    size_t i = (s[0] == '-') ? 1 : 0;
    // A lone minus sign has no digits and is no tag.
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    // Eleven digits can still be too large, such as 99999999999, so the range is tested on the
    // wide value before narrowing.
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
    *out = static_cast<int>(v);
    return true;
}

// Takes one child level per step. An empty list gives this node itself and leaves lastReached
// untouched. On failure lastReached holds the node whose children lacked the step; on success it
// holds the parent of the result.
Node* Node::getChildByPath(const std::vector<std::string>& names, const Node** lastReached) const {
    const Node* n = this;
    for (const std::string& name : names) {
        if (lastReached) *lastReached = n;
        const Node* next = n->getChildByName(name);
        int tag = 0;
        // A name wins over a tag: the step "12" finds a child named "12" first, and only without
        // one the child whose tag is 12.
        if (!next && parseTag(name, &tag)) next = n->getChildByTag(tag);
        if (!next) return nullptr;
        n = next;
    }
    return const_cast<Node*>(n);
}

// Empty parts are dropped, so "a//b/" means the same as "a/b", and a path of slashes alone gives
// this node.
Node* Node::getChildByPath(const std::string& slashPath, const Node** lastReached) const {
    std::vector<std::string> names;
    std::stringstream ss(slashPath);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (!part.empty()) names.push_back(part);
    return getChildByPath(names, lastReached);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    // A node that is not a direct child is ignored, so removing a child twice does nothing the
    // second time.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

// The index is only a hint that spares a search. The order is exit, cleanup, unlink: during its
// exit callbacks the child still has its parent.
void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // Keep the node alive through its own exit callbacks.
    child->retain();
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit callbacks may have changed our children; find the child again.
    if (index >= children_.size() || children_[index] != child) {
        auto it = std::find(children_.begin(), children_.end(), child);
        // A callback may already have removed the child. The index is then set to the size, which
        // skips the unlinking and keeps the parent's reference from being given up twice.
        index = it == children_.end() ? children_.size() : static_cast<size_t>(it - children_.begin());
    }
    if (index < children_.size()) {
        children_.erase(children_.begin() + static_cast<long>(index));
        child->parent_ = nullptr;
        touchTree();
        // The parent's reference goes to the pool: a node removed from inside its own
        // callback lives until the end of the frame.
        child->autorelease();
    }
    // Balances the retain at the top; the parent's own reference was handled above.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// Works from the back, so erasing shifts no other child, and reads the list anew each round
// because exit callbacks may change it.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup);
}

void Node::setUserObject(Ref* obj) {
    // Retain comes before release: setting the object already held would otherwise drop what may
    // be its last reference.
    if (obj) obj->retain();
    if (userObject_) userObject_->release();
    userObject_ = obj;
}

// ---------------------------------------------------------------- order

void Node::setLocalZOrder(int z) {
    if (localZOrder_ == z) return;
    localZOrder_ = z;
    // Only marks the parent; the sort waits until the children are next visited. The order of
    // arrival is kept, unlike in reorderChild().
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    // A new order of arrival puts the child behind its equals even when the z-order stays the
    // same. With A and B both at 0, reordering A to 0 draws it after B.
    child->orderOfArrival_ = g_nextOrderOfArrival++;
    child->localZOrder_ = localZOrder;
    childrenDirty_ = true;
}

void Node::sortAllChildren() {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
    // The order of children decides which of several equal names or tags is found first, so a sort
    // counts as a tree change.
    touchTree();
}

// ---------------------------------------------------------------- geometry

void Node::setPosition(const Vec2& pos) {
    position_ = pos;
    onTransformChanged();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    onTransformChanged();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    onTransformChanged();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    onTransformChanged();
}

void Node::setScale(float s) { setScale(s, s); }

// The single-axis setters come through here with the other axis unchanged, so each change of scale
// ends in onTransformChanged().
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    onTransformChanged();
}

void Node::setScaleX(float sx) { setScale(sx, scaleY_); }
void Node::setScaleY(float sy) { setScale(scaleX_, sy); }

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    onTransformChanged();
}

// Covers the node and its ancestors only. It does not ask whether the node is running or part of a
// scene.
bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

void Node::setSkewX(float degrees) {
    skewX_ = degrees;
    onTransformChanged();
}

void Node::setSkewY(float degrees) {
    skewY_ = degrees;
    onTransformChanged();
}

// The rightmost factor acts first: a point is moved by the anchor, scaled, skewed, rotated and
// then placed in the parent. Factors that would change nothing are skipped to save
// multiplications.
AffineTransform Node::getNodeToParentTransform() const {
    Vec2 ap = getAnchorPointInPoints();
    // With the anchor ignored, position_ names the lower-left corner. For an anchor of (50, 25)
    // points and position (200, 100), an unturned, unscaled node has its corner at (200, 100);
    // otherwise at (150, 75).
    Vec2 origin = ignoreAnchor_ ? position_ + ap : position_;
    AffineTransform t = AffineTransform::translation(origin.x, origin.y);
    // The angle is negated, so positive degrees turn the opposite way to a positive angle given to
    // AffineTransform::rotation().
    if (rotation_ != 0.f) t = t * AffineTransform::rotation(-degToRad(rotation_));
    if (skewX_ != 0.f || skewY_ != 0.f)
        t = t * AffineTransform{1, std::tan(degToRad(skewY_)), std::tan(degToRad(skewX_)), 1, 0, 0};
    if (scaleX_ != 1.f || scaleY_ != 1.f) t = t * AffineTransform::scaling(scaleX_, scaleY_);
    if (ap.x != 0.f || ap.y != 0.f) t = t * AffineTransform::translation(-ap.x, -ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, because its transform acts after those of the nodes
    // below it.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

// The result is in the parent's coordinates and covers the node's own content size; children that
// reach outside it are not counted.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// Measures from the anchor point instead of the node's origin; convertToWorldSpaceAR() adds the
// same offset back before converting.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// ---------------------------------------------------------------- colour

void Node::setOpacity(uint8_t opacity) {
    realOpacity_ = opacity;
    // 255 is the neutral value, used for a root or under a parent that does not cascade.
    uint8_t parentOpacity = 255;
    if (parent_ && parent_->cascadeOpacity_) parentOpacity = parent_->displayedOpacity_;
    updateDisplayedOpacity(parentOpacity);
}

// A node's children always hold the displayed values it gave them last: when its own
// displayed value does not change, its subtree has nothing to redo.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Integer division rounds down: 128 under a parent showing 128 gives 16384 / 255 = 64. The
    // product is formed as int, so it does not overflow eight bits.
    const auto displayed = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255);
    if (displayed == displayedOpacity_) return;
    displayedOpacity_ = displayed;
    // The node's own value has changed, but its children were given 255 and so need no update.
    if (!cascadeOpacity_) return;
    for (Node* c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& color) {
    realColor_ = color;
    Color3B parentColor = Color3B::white();
    if (parent_ && parent_->cascadeColor_) parentColor = parent_->displayedColor_;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled like opacity, with white as the neutral parent: 200 under 100 gives
    // 20000 / 255 = 78.
    const Color3B displayed{static_cast<uint8_t>(realColor_.r * parentColor.r / 255),
                            static_cast<uint8_t>(realColor_.g * parentColor.g / 255),
                            static_cast<uint8_t>(realColor_.b * parentColor.b / 255)};
    if (displayed.r == displayedColor_.r && displayed.g == displayedColor_.g && displayed.b == displayedColor_.b)
        return;
    displayedColor_ = displayed;
    if (!cascadeColor_) return;
    for (Node* c : children_) c->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeOpacityEnabled(bool on) {
    cascadeOpacity_ = on;
    // Switching off hands the children the neutral 255, which returns each to its own real
    // opacity; switching on applies this node's displayed value at once.
    uint8_t forChildren = on ? displayedOpacity_ : 255;
    for (Node* c : children_) c->updateDisplayedOpacity(forChildren);
}

void Node::setCascadeColorEnabled(bool on) {
    cascadeColor_ = on;
    Color3B forChildren = on ? displayedColor_ : Color3B::white();
    for (Node* c : children_) c->updateDisplayedColor(forChildren);
}

// ---------------------------------------------------------------- life cycle

// Most nodes entered are leaves: they take no snapshot of their (no) children.
void Node::onEnter() {
    // Set before the children are walked: a child added by a callback then enters through
    // insertChild(), and the running_ test below keeps it from entering twice.
    running_ = true;
    resume();
    if (!children_.empty()) {
        ChildSnapshot kids(children_);
        for (Node* c : kids)
            if (c->parent_ == this && !c->running_) c->onEnter();
    }
    // Runs after the children have entered, so the callback finds the whole subtree running.
    if (onEnterCallback_) onEnterCallback_();
}

void Node::onEnterTransitionDidFinish() {
    if (children_.empty()) return;
    // The parent_ test passes over children that an earlier callback in this walk has taken away.
    ChildSnapshot kids(children_);
    for (Node* c : kids)
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    ChildSnapshot kids(children_);
    for (Node* c : kids)
        if (c->parent_ == this) c->onExitTransitionDidStart();
}

void Node::onExit() {
    // Called while the node still counts as running and before its children leave, the reverse of
    // onEnter().
    if (onExitCallback_) onExitCallback_();
    pause();
    running_ = false;
    ChildSnapshot kids(children_);
    for (Node* c : kids)
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (Director* d = Director::peekInstance(); d && usedListeners_)
        d->getEventDispatcher()->removeEventListenersForTarget(this);
    // Cleanup goes through the whole subtree, whether or not the nodes are running.
    ChildSnapshot kids(children_);
    for (Node* c : kids) c->cleanup();
}

// ---------------------------------------------------------------- scheduling

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
// Unlike the teardown paths, these getters go through getInstance() and use the result without a
// null test.
ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }
EventDispatcher* Node::getEventDispatcher() const { return Director::getInstance()->getEventDispatcher(); }

void Node::scheduleUpdate(int priority) {
    usedScheduler_ = true;
    // A node outside the running scene, or a paused one, registers its update paused; resume()
    // starts it on entering. The callback captures this, which is why the destructor unschedules.
    getScheduler()->scheduleUpdate(this, priority, !running_ || paused_, [this](float dt) { update(dt); });
}

// A node that never scheduled anything has nothing there to remove or find.
void Node::unscheduleUpdate() {
    if (usedScheduler_) getScheduler()->unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval,
                    unsigned times, float delay) {
    usedScheduler_ = true;
    getScheduler()->schedule(std::move(callback), this, key, interval, times, delay, !running_ || paused_);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // One call after the delay: an interval of 0 and a count of 1.
    schedule(std::move(callback), key, 0.f, 1, delay);
}

// The scheduler files callbacks under key and node together, so other nodes may use the same key.
void Node::unschedule(const std::string& key) {
    if (usedScheduler_) getScheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return usedScheduler_ && getScheduler()->isScheduled(key, this);
}

// Like the scheduler's own record, the pause is dropped with everything scheduled.
void Node::unscheduleAllCallbacks() {
    Director* d = Director::peekInstance();
    if (!d) return;
    paused_ = false;
    if (usedScheduler_) d->getScheduler()->unscheduleAllForTarget(this);
}

// The scheduler is told of a pause only once the node has scheduled something; until then
// paused_ carries it, and what the node schedules later starts paused.
void Node::pause() {
    // Without a director nothing is recorded, not even paused_.
    Director* d = Director::peekInstance();
    if (!d) return;
    paused_ = true;
    if (usedScheduler_) d->getScheduler()->pauseTarget(this);
    if (usedActions_) d->getActionManager()->pauseTarget(this);
    if (usedListeners_) d->getEventDispatcher()->pauseEventListenersForTarget(this);
}

// onEnter() calls this, so a pause set before the node enters does not last past entering.
void Node::resume() {
    Director* d = Director::peekInstance();
    if (!d) return;
    paused_ = false;
    if (usedScheduler_) d->getScheduler()->resumeTarget(this);
    if (usedActions_) d->getActionManager()->resumeTarget(this);
    if (usedListeners_) d->getEventDispatcher()->resumeEventListenersForTarget(this);
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // An action given to a node that is not running is added paused and waits for resume() on
    // entering.
    getActionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    if (!usedActions_) return;
    // Destructors and cleanup can come here when the director is gone, hence peekInstance().
    if (Director* d = Director::peekInstance()) d->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) { getActionManager()->removeAction(action); }
// A node that never ran an action has none to stop or find (the manager marks each node it gets one for).
void Node::stopActionByTag(int tag) {
    if (usedActions_) getActionManager()->removeActionByTag(tag, this);
}
void Node::stopAllActionsByTag(int tag) {
    if (usedActions_) getActionManager()->removeAllActionsByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return usedActions_ ? getActionManager()->getActionByTag(tag, this) : nullptr;
}
size_t Node::getNumberOfRunningActions() const {
    return usedActions_ ? getActionManager()->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---------------------------------------------------------------- drawing

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Returning here hides the whole subtree, since children are drawn only from their parent's
    // visit.
    if (!visible_) return;
    AffineTransform world = parentToWorld * getNodeToParentTransform();
    sortAllChildren();
    size_t i = 0;
    // Children with a negative z-order are drawn behind the node. With z-orders -1, 0 and 2 the
    // sequence is -1, the node, 0, 2.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

// ---------------------------------------------------------------- copies

Node* Node::cloneNode() const {
    // newCopyOf() may give null, which is passed on to the caller. Children, parent and running
    // state are not copied here, nor are scheduled callbacks, actions and listeners.
    Node* n = newCopyOf(*this);
    if (n) copyNodePropertiesTo(*n);
    return n;
}

void Node::copyNodePropertiesTo(Node& to) const {
    to.tag_ = tag_;
    to.name_ = name_;
    to.userData_ = userData_;
    // Goes through the setter so that the shared object gains a reference for the copy and the
    // target's old one is released.
    to.setUserObject(userObject_);
    to.localZOrder_ = localZOrder_;
    to.position_ = position_;
    to.anchorPoint_ = anchorPoint_;
    to.ignoreAnchor_ = ignoreAnchor_;
    to.contentSize_ = contentSize_;
    to.scaleX_ = scaleX_;
    to.scaleY_ = scaleY_;
    to.rotation_ = rotation_;
    to.skewX_ = skewX_;
    to.skewY_ = skewY_;
    to.visible_ = visible_;
    to.realOpacity_ = realOpacity_;
    // Taken over as last shown under the original's parent; insertChild() works the value out
    // again when the copy gets a parent of its own.
    to.displayedOpacity_ = displayedOpacity_;
    to.realColor_ = realColor_;
    to.displayedColor_ = displayedColor_;
    to.cascadeOpacity_ = cascadeOpacity_;
    to.cascadeColor_ = cascadeColor_;
    to.touchTree();  // its name is new
}
// ---------------------------------------------------------------- end of copies

}  // namespace eng
