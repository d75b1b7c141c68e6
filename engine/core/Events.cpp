/*
 * Keeps one list of listeners and delivers touches, key presses and named events to them. Adding a
 * listener retains it and stamps it with a rising number; a dispatch copies the matching
 * listeners, retains the copy, then calls them one after another until one stops the event or
 * swallows the touch. Removal only marks a listener, and sweep() drops the marked ones once the
 * dispatch depth is back at 0, so a callback may remove listeners or dispatch again while a loop
 * is running. Touches go in the order built by touchOrder(), keys and custom events in the order
 * of the list itself.
 */
#include "engine/core/Events.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace eng {

// The creator's reference goes to the pool, so a listener that is neither registered nor retained
// is lost when the pool drains.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerCustom* EventListenerCustom::create(const std::string& name, std::function<void(EventCustom*)> fn) {
    auto* l = new EventListenerCustom();
    l->name_ = name;
    l->onEvent = std::move(fn);
    l->autorelease();
    return l;
}

// Entries marked removed but not yet swept still hold a reference, so the loop releases every
// entry without testing removed_.
EventDispatcher::~EventDispatcher() {
    for (EventListener* l : listeners_) {
        l->registered_ = false;
        l->release();
    }
}

// The node is held by plain pointer and not retained. Setting usedListeners_ is what makes the
// node's destructor, cleanup, pause and resume come back to this dispatcher.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) return;
    if (listener->registered_) {
        ENG_WARN("event listener added twice");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    listener->removed_ = false;
    listener->node_ = node;
    node->usedListeners_ = true;
    listener->fixedPriority_ = 0;
    // A node that has not entered yet starts its listener paused; Node::onEnter() calls resume(),
    // which clears the flag.
    listener->paused_ = !node->isRunning();
    listener->seq_ = seq_++;
    listeners_.push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) return;
    if (listener->registered_) {
        ENG_WARN("event listener added twice");
        return;
    }
    if (priority == 0) {
        ENG_WARN("fixed priority 0 is kept for scene-graph listeners; using 1");
        priority = 1;
    }
    listener->retain();
    listener->registered_ = true;
    listener->removed_ = false;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->paused_ = false;
    // Breaks ties between equal fixed priorities in touchOrder(): the listener added first is
    // called first.
    listener->seq_ = seq_++;
    listeners_.push_back(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& name,
                                                            std::function<void(EventCustom*)> fn) {
    EventListenerCustom* l = EventListenerCustom::create(name, std::move(fn));
    // The list now holds the reference, so the returned pointer can be kept for a later
    // removeEventListener(). Custom events are not sorted by priority; the 1 only stays clear of
    // 0.
    addEventListenerWithFixedPriority(l, 1);
    return l;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    // The mark works at once, even inside a running dispatch, because the loops test removed_
    // before each call. The reference is dropped later, by sweep().
    listener->removed_ = true;
    listener->registered_ = false;
    listener->node_ = nullptr;
    if (depth_ == 0) sweep();
}

// Climbs from the node to its root, so the cost is the node's depth and not the size of the
// subtree. A node counts as part of its own subtree.
static bool isInSubtree(Node* node, Node* root) {
    for (Node* n = node; n; n = n->getParent())
        if (n == root) return true;
    return false;
}

// Node's destructor calls this, so node_ is cleared here and not left to sweep(), which may have
// to wait for a dispatch to end when the node is already gone.
void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    bool removed = false;
    for (EventListener* l : listeners_) {
        if (l->removed_ || !l->node_) continue;
        if (l->node_ == node || (recursive && isInSubtree(l->node_, node))) {
            l->removed_ = true;
            l->registered_ = false;
            l->node_ = nullptr;
            removed = true;
        }
    }
    // Outside a dispatch nothing removed is left over from before: only this call's need going.
    if (removed && depth_ == 0) sweep();
}

void EventDispatcher::removeCustomEventListeners(const std::string& name) {
    for (EventListener* l : listeners_) {
        if (l->kind_ == EventListener::Kind::Custom && static_cast<EventListenerCustom*>(l)->getEventName() == name) {
            l->removed_ = true;
            l->registered_ = false;
        }
    }
    if (depth_ == 0) sweep();
}

void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : listeners_) {
        l->removed_ = true;
        l->registered_ = false;
        l->node_ = nullptr;
    }
    if (depth_ == 0) sweep();
}

// Each dispatch reads the flag just before a call, so pausing from a callback already holds for
// the listeners still to come in that dispatch.
void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    for (EventListener* l : listeners_)
        if (l->node_ && (l->node_ == node || (recursive && isInSubtree(l->node_, node)))) l->paused_ = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    for (EventListener* l : listeners_)
        if (l->node_ && (l->node_ == node || (recursive && isInSubtree(l->node_, node)))) l->paused_ = false;
}

size_t EventDispatcher::listenerCount() const {
    return static_cast<size_t>(
        std::count_if(listeners_.begin(), listeners_.end(), [](const EventListener* l) { return !l->removed_; }));
}

void EventDispatcher::sweep() {
    // The partition below takes a buffer from the heap: most calls have nothing to drop.
    if (std::none_of(listeners_.begin(), listeners_.end(), [](const EventListener* l) { return l->removed_; }))
        return;
    // The partition is stable because keys and custom events are delivered in list order.
    auto it = std::stable_partition(listeners_.begin(), listeners_.end(),
                                    [](const EventListener* l) { return !l->removed_; });
    std::vector<EventListener*> dead(it, listeners_.end());
    listeners_.erase(it, listeners_.end());
    // Released last, when the list is whole again: a dying listener frees what its callbacks
    // captured, and that code could call back into the dispatcher.
    for (EventListener* l : dead) l->release();
}

namespace {
// Visiting order of every node in the running scene (the order they are drawn in).
void collectDrawOrder(Node* node, std::vector<Node*>& out) {
    // Sorting here makes the order current even when a z-order changed after the last draw. The
    // walk then follows Node::visit(): children below 0, the node, the other children.
    node->sortAllChildren();
    const auto& kids = node->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(kids[i], out);
    out.push_back(node);
    for (; i < kids.size(); ++i) collectDrawOrder(kids[i], out);
}
}  // namespace

// Fixed priorities 2 and -5 with nodes at draw positions 3 and 7 come out as -5, node 7, node 3,
// 2.
std::vector<EventListener*> EventDispatcher::touchOrder() const {
    std::vector<EventListener*> neg, graph, pos;
    for (EventListener* l : listeners_) {
        if (l->removed_ || l->kind_ != EventListener::Kind::TouchOneByOne) continue;
        if (l->node_) graph.push_back(l);
        else if (l->fixedPriority_ < 0) neg.push_back(l);
        else pos.push_back(l);
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->fixedPriority_ != b->fixedPriority_) return a->fixedPriority_ < b->fixedPriority_;
        return a->seq_ < b->seq_;
    };
    std::stable_sort(neg.begin(), neg.end(), byPriority);
    std::stable_sort(pos.begin(), pos.end(), byPriority);
    if (!graph.empty()) {
        std::vector<Node*> order;
        // With no director or no running scene the order stays empty, and the loop below then
        // drops each scene-graph listener.
        if (Director* d = Director::peekInstance())
            if (Scene* s = d->getRunningScene()) collectDrawOrder(s, order);
        std::vector<std::pair<size_t, EventListener*>> ranked;
        for (EventListener* l : graph) {
            auto it = std::find(order.begin(), order.end(), l->node_);
            if (it == order.end()) continue;  // not in the running scene
            ranked.emplace_back(static_cast<size_t>(it - order.begin()), l);
        }
        // Top-most node first; for one node, the listener added last first.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second->seq_ > b.second->seq_;
        });
        graph.clear();
        for (auto& r : ranked) graph.push_back(r.second);
    }
    std::vector<EventListener*> all;
    all.reserve(neg.size() + graph.size() + pos.size());
    all.insert(all.end(), neg.begin(), neg.end());
    all.insert(all.end(), graph.begin(), graph.end());
    all.insert(all.end(), pos.begin(), pos.end());
    return all;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch* touch) {
    if (!enabled_ || !touch) return;
    ++depth_;
    std::vector<EventListener*> order = touchOrder();
    // The copy is walked because a callback may add listeners and so move the storage of
    // listeners_; those added now first see the next event.
    for (EventListener* l : order) l->retain();
    Event event(Event::Type::Touch);
    for (EventListener* base : order) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        if (l->removed_) continue;
        int id = touch->getId();
        auto claimedIt = std::find(l->claimed_.begin(), l->claimed_.end(), id);
        bool claimed = claimedIt != l->claimed_.end();
        bool active = l->enabled_ && !l->paused_ && (!l->node_ || l->node_->isRunning());
        event.setCurrentTarget(l->node_);
        if (phase == TouchPhase::Began) {
            if (claimed) l->claimed_.erase(claimedIt);  // a stale claim of a reused id
            if (!active || !l->onTouchBegan) continue;
            if (l->onTouchBegan(touch, &event)) {
                // A callback may remove its own listener and still return true: no claim is noted
                // then, but a swallowing listener still ends the walk.
                if (!l->removed_) l->claimed_.push_back(id);
                if (l->swallow_) break;
            }
        } else {
            if (!claimed) continue;
            // The claim goes before the active test and the callback: a paused listener does not
            // keep the id of a finished touch, and claimedIt is not used after a callback that
            // could change claimed_.
            if (phase != TouchPhase::Moved) l->claimed_.erase(claimedIt);
            if (!active) continue;
            if (phase == TouchPhase::Moved && l->onTouchMoved) l->onTouchMoved(touch, &event);
            else if (phase == TouchPhase::Ended && l->onTouchEnded) l->onTouchEnded(touch, &event);
            else if (phase == TouchPhase::Cancelled && l->onTouchCancelled) l->onTouchCancelled(touch, &event);
            // Reached even when no callback is set for this phase, so a claiming listener swallows
            // moves it does not handle.
            if (l->swallow_) break;
        }
        if (event.isStopped()) break;
    }
    for (EventListener* l : order) l->release();
    --depth_;
    // After a nested dispatch the depth is still above 0, and the sweep is left to the outermost
    // one.
    if (depth_ == 0) sweep();
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    if (!enabled_) return;
    ++depth_;
    std::vector<EventListener*> order;
    for (EventListener* l : listeners_)
        if (!l->removed_ && l->kind_ == EventListener::Kind::Keyboard) order.push_back(l);
    for (EventListener* l : order) l->retain();
    Event event(Event::Type::Keyboard);
    for (EventListener* base : order) {
        auto* l = static_cast<EventListenerKeyboard*>(base);
        bool active = !l->removed_ && l->enabled_ && !l->paused_ && (!l->node_ || l->node_->isRunning());
        if (!active) continue;
        event.setCurrentTarget(l->node_);
        if (pressed && l->onKeyPressed) l->onKeyPressed(code, &event);
        if (!pressed && l->onKeyReleased) l->onKeyReleased(code, &event);
        // Tested after the call, so the listener that stops the event is the last to get it.
        if (event.isStopped()) break;
    }
    for (EventListener* l : order) l->release();
    --depth_;
    if (depth_ == 0) sweep();
}

// Does not consult the dispatcher's own enabled_ flag, so custom events still go out while touches
// and keys are switched off. The user data is passed on as a bare pointer and must outlive the
// call.
void EventDispatcher::dispatchCustomEvent(const std::string& name, void* userData) {
    ++depth_;
    std::vector<EventListener*> order;
    for (EventListener* l : listeners_)
        if (!l->removed_ && l->kind_ == EventListener::Kind::Custom &&
            static_cast<EventListenerCustom*>(l)->getEventName() == name)
            order.push_back(l);
    for (EventListener* l : order) l->retain();
    EventCustom event(name);
    event.setUserData(userData);
    for (EventListener* base : order) {
        auto* l = static_cast<EventListenerCustom*>(base);
        if (l->removed_ || !l->enabled_ || l->paused_) continue;
        if (l->onEvent) l->onEvent(&event);
        if (event.isStopped()) break;
    }
    for (EventListener* l : order) l->release();
    --depth_;
    if (depth_ == 0) sweep();
}

}  // namespace eng
