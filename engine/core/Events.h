// Touches, keys and custom events, and the dispatcher that routes them to listeners.
//
// Touch listeners are one-by-one: a listener claims a touch by returning true from
// onTouchBegan and then receives its moves and its end (or cancel). A claiming listener
// that swallows stops the touch from reaching the listeners after it.
//
// Order for touches: fixed-priority listeners below 0 (lowest first), then scene-graph
// listeners from the node drawn on top down to the node drawn first, then fixed-priority
// listeners above 0. A scene-graph listener takes part only while its node is running
// and not paused.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace eng {

class Node;

// Key codes. The back key is 6 and the arrow keys are 26 to 29.
enum class KeyCode : int {
    None = 0,
    Back = 6,
    Menu = 15,
    Left = 26,
    Right = 27,
    Up = 28,
    Down = 29,
    Enter = 35,
    Space = 59,
    Escape = Back,
    A = 124, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0 = 76, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1 = 47, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

class Touch {
public:
    Touch(int id, Vec2 location) : id_(id), start_(location), previous_(location), location_(location) {}
    int getId() const { return id_; }
    // World (design-resolution) points, y up.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    void moveTo(Vec2 location) { previous_ = location_; location_ = location; }

private:
    int id_;
    Vec2 start_, previous_, location_;
};

class Event {
public:
    enum class Type { Touch, Keyboard, Custom };
    explicit Event(Type t) : type_(t) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* n) { currentTarget_ = n; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

class EventCustom : public Event {
public:
    explicit EventCustom(std::string name) : Event(Type::Custom), name_(std::move(name)) {}
    const std::string& getEventName() const { return name_; }
    void setUserData(void* d) { userData_ = d; }
    void* getUserData() const { return userData_; }

private:
    std::string name_;
    void* userData_ = nullptr;
};

class EventListener : public Ref {
public:
    enum class Kind { TouchOneByOne, Keyboard, Custom };
    Kind getKind() const { return kind_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    bool isRegistered() const { return registered_; }

protected:
    explicit EventListener(Kind k) : kind_(k) {}

private:
    friend class EventDispatcher;
    Kind kind_;
    bool enabled_ = true;
    bool registered_ = false;
    bool removed_ = false;
    bool paused_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned seq_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    EventListenerTouchOneByOne() : EventListener(Kind::TouchOneByOne) {}
    bool swallow_ = false;
    std::vector<int> claimed_;  // ids of the touches this listener took
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Kind::Keyboard) {}
};

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& name, std::function<void(EventCustom*)> fn);
    const std::string& getEventName() const { return name_; }
    std::function<void(EventCustom*)> onEvent;

private:
    EventListenerCustom() : EventListener(Kind::Custom) {}
    std::string name_;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The listener is retained until removed. A listener can be added only once.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListenerCustom* addCustomEventListener(const std::string& name, std::function<void(EventCustom*)> fn);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& name);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    void dispatchTouch(TouchPhase phase, Touch* touch);
    void dispatchKey(KeyCode code, bool pressed);
    void dispatchCustomEvent(const std::string& name, void* userData = nullptr);

    size_t listenerCount() const;

private:
    std::vector<EventListener*> touchOrder() const;
    void sweep();
    std::vector<EventListener*> listeners_;  // retained
    unsigned seq_ = 0;
    int depth_ = 0;
    bool enabled_ = true;
};

}  // namespace eng
