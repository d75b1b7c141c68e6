/*
 * Checks the core engine from node geometry and tree order up to scene changes, input dispatch,
 * reference counting and the view mapping. Tests that need a running director create a
 * HeadlessDriver first and move time on with step() or advance(), while the scheduler and view
 * tests work on a bare object. Order is mostly checked by having callbacks append to a string or
 * log, which is then compared whole, so a missing, extra or misplaced call fails alike.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transition.h"
#include "engine/testing/HeadlessDriver.h"

using namespace eng;

namespace {

// Checks the axes separately, so a failure report tells which one is off, and lets the test go on
// afterwards.
void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

// A node that counts its life-cycle calls and can run a hook inside update().
class Probe : public Node {
public:
    static Probe* create() { return createAutoreleased<Probe>(); }
    void onEnter() override {
        Node::onEnter();
        log->push_back(getName() + ".enter");
    }
    void onExit() override {
        Node::onExit();
        log->push_back(getName() + ".exit");
    }
    void update(float) override {
        ++updates;
        if (onUpdate) onUpdate(this);
    }
    // The flag is written from the destructor, so the bool it points to has to outlive the probe.
    ~Probe() override {
        if (destroyed) *destroyed = true;
    }
    // Pointing at the probe's own log by default lets the life-cycle overrides write without a
    // null check. Tests that share a log between probes redirect it.
    std::vector<std::string>* log = &ownLog;
    std::vector<std::string> ownLog;
    std::function<void(Probe*)> onUpdate;
    int updates = 0;
    bool* destroyed = nullptr;
};

}  // namespace

TEST(NodeTransform, WorldPointsFollowPositionAnchorScaleAndRotation) {
    HeadlessDriver driver;
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2.f);
    Node* child = Node::create();
    child->setContentSize({40, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setRotation(90);  // clockwise on screen
    parent->addChild(child);
    // Held by the test until the release at the end, so the tree does not depend on the
    // autorelease pool alone. The child lives through its parent.
    parent->retain();

    // The anchor (centre) of the child lands at its position in the parent.
    expectNear(child->convertToWorldSpace({20, 10}), {100 + 2 * 10, 50 + 2 * 10});
    // The child's local +x points down (-y) after a clockwise quarter turn.
    expectNear(child->convertToWorldSpace({40, 10}), {120, 70 - 2 * 20});
    // Round trip.
    Vec2 w{133.f, 71.f};
    expectNear(child->convertToWorldSpace(child->convertToNodeSpace(w)), w);
    // AR conversions are relative to the anchor.
    expectNear(child->convertToWorldSpaceAR({0, 0}), {120, 70});
    // Bounding box in the parent: a 40x20 box turned upright becomes 20x40 around (10, 10).
    Rect bb = child->getBoundingBox();
    // The box is centred on the child's position (10, 10), so its minimum is 10 - 20 / 2 = 0
    // across and 10 - 40 / 2 = -10 up.
    EXPECT_NEAR(bb.getMinX(), 0, 1e-3);
    EXPECT_NEAR(bb.getMinY(), -10, 1e-3);
    EXPECT_NEAR(bb.size.width, 20, 1e-3);
    EXPECT_NEAR(bb.size.height, 40, 1e-3);
    parent->release();
}

TEST(NodeTransform, IgnoreAnchorPlacesCornerAndScaleIsAroundAnchor) {
    HeadlessDriver driver;
    Node* n = Node::create();
    n->setContentSize({100, 100});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setIgnoreAnchorPointForPosition(true);
    n->setPosition(10, 20);
    // With the anchor ignored, the local origin sits at the position instead of the centre of the
    // box.
    expectNear(n->convertToWorldSpace({0, 0}), {10, 20});
    n->setIgnoreAnchorPointForPosition(false);
    n->setScale(2.f, 0.5f);
    expectNear(n->convertToWorldSpace({50, 50}), {10, 20});
    // The corner is (50, 50) from the anchor. Scaled by 2 and 0.5 that is (100, 25), and added to
    // the position (10, 20) it gives (110, 45).
    expectNear(n->convertToWorldSpace({100, 100}), {110, 45});
    AffineTransform inv = n->getWorldToNodeTransform();
    expectNear(inv.apply(Vec2{110, 45}), {100, 100});
}

TEST(NodeTree, DrawOrderIsZThenArrivalAndLookupsFindFirstMatch) {
    HeadlessDriver driver;
    Node* root = Node::create();
    root->retain();
    std::vector<Node*> made;
    // Equal values are deliberate: n2 and n4 share z 0, n0 and n3 share z 1, so the expected order
    // also shows that ties keep the order of arrival.
    const int zs[] = {1, -1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        Node* c = Node::create();
        c->setName("n" + std::to_string(i));
        // Tags alternate between 100 and 101, so n1 and n3 share 101 and the lookup by tag below
        // has two candidates to choose from.
        root->addChild(c, zs[i], 100 + i % 2);
        made.push_back(c);
    }
    root->sortAllChildren();
    std::vector<std::string> names;
    for (Node* c : root->getChildren()) names.push_back(c->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"n1", "n2", "n4", "n0", "n3"}));

    // Reordering counts as a new arrival among equal z-orders.
    root->reorderChild(made[0], 1);
    root->sortAllChildren();
    EXPECT_EQ(root->getChildren().back()->getName(), "n0");

    EXPECT_EQ(root->getChildByTag(101), made[1]);
    Node* grand = Node::create();
    grand->setName("deep");
    made[2]->addChild(grand);
    // The lookup by name stops at direct children, so the grandchild is found only by the deep
    // search or by a path that spells out each level.
    EXPECT_EQ(root->getChildByName("deep"), nullptr);
    EXPECT_EQ(root->findChildByName("deep"), grand);
    EXPECT_EQ(root->getChildByPath("n2/deep"), grand);
    EXPECT_EQ(root->getChildByPath("n2/missing"), nullptr);
    root->release();
}

TEST(NodeTree, OpacityAndColourCascade) {
    HeadlessDriver driver;
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->retain();
    a->addChild(b);
    b->addChild(c);
    a->setOpacity(128);
    b->setOpacity(128);
    // The two half opacities multiply: 128 * 128 / 255 is about 64.25, which is stored as 64. The
    // child's own opacity is still full.
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    a->setColor({255, 0, 128});
    EXPECT_EQ(c->getDisplayedColor(), (Color3B{255, 0, 128}));
    // The switch is on the middle node, yet it is the grandchild that changes: b no longer hands
    // its opacity down, so c shows its own 255.
    b->setCascadeOpacityEnabled(false);
    EXPECT_EQ(c->getDisplayedOpacity(), 255);
    a->release();
}

// A node cannot be put under itself or under one of its own descendants (a loop in the tree).
TEST(NodeTree, AddingAnAncestorAsChildIsRefused) {
    HeadlessDriver driver;
    RefPtr<Node> a(Node::create());
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    // The pairs try a loop through a grandchild, one through a direct child, and a node added to
    // itself.
    for (auto [parent, child] : {std::pair<Node*, Node*>{c, a.get()}, {b, a.get()}, {a.get(), a.get()}}) {
        parent->addChild(child);
        EXPECT_EQ(a->getParent(), nullptr);
    }
    // A refused call has to leave the would-be parent unchanged too, so the child counts are
    // checked as well as the parent pointer.
    EXPECT_EQ(c->getChildrenCount(), 0u);
    EXPECT_EQ(b->getChildrenCount(), 1u);
}

TEST(NodeLife, EnterExitAndRemovalFromOwnCallbackIsSafe) {
    std::vector<std::string> log;  // outlives the driver, whose teardown still logs exits
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    Probe* p = Probe::create();
    p->setName("p");
    p->log = &log;
    bool destroyed = false;
    p->destroyed = &destroyed;
    scene->addChild(p);
    driver.runScene(scene);
    EXPECT_EQ(log, (std::vector<std::string>{"p.enter"}));

    p->scheduleUpdate();
    bool aliveAfterRemoval = false;
    // The node drops out of the tree while its own update() is still on the stack, so both the
    // scheduler and the caller's frame must cope with it.
    p->onUpdate = [&](Probe* self) {
        self->removeFromParent();
        // Still alive here: the parent's reference went to the pool.
        aliveAfterRemoval = !destroyed;
        // Using the node after its removal would touch freed memory if the parent's reference had
        // been dropped at once.
        self->setPosition(1, 1);
    };
    driver.step();
    EXPECT_TRUE(aliveAfterRemoval) << "freed inside its own callback";
    EXPECT_EQ(log.back(), "p.exit");
    // Being freed by the end of the step also shows that no leftover scheduler entry or listener
    // keeps the node alive.
    EXPECT_TRUE(destroyed) << "not freed at the end of the frame";
}

TEST(NodeLife, NodeRemovingItselfInTouchCallbackIsSafe) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    Node* n = Node::create();
    scene->addChild(n);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [n](Touch*, Event*) {
        n->removeFromParent();
        // Claiming the touch matters: without it the end would not be delivered anyway, and the
        // failing onTouchEnded below would prove nothing.
        return true;
    };
    l->onTouchEnded = [](Touch*, Event*) { ADD_FAILURE() << "a removed node's listener got the end"; };
    n->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    driver.runScene(scene);
    driver.tap({5, 5});
    driver.step(2);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST(SchedulerTest, IntervalTimesDelayAndUnscheduleFromInside) {
    Scheduler s;
    int a = 0, b = 0, c = 0, d = 0;
    // Only the address of this variable is used, as the target. The four timers share it and are
    // told apart by their key strings.
    int key = 0;
    s.schedule([&](float) { ++a; }, &key, "every-0.1", 0.1f, Scheduler::kForever, 0, false);
    s.schedule([&](float) { ++b; }, &key, "three", 0.f, 3, 0, false);
    s.schedule([&](float) { ++c; }, &key, "once-late", 0.f, 1, 0.5f, false);
    s.schedule(
        [&](float) {
            ++d;
            // The timer removes itself while it is being run. It was scheduled without a limit, so
            // a count of one shows that the removal took effect at once.
            s.unschedule("self", &key);
        },
        &key, "self", 0.f, Scheduler::kForever, 0, false);
    // Sixty frames make one second: the 0.1 s timer fires 10 times, the one limited to 3 stops
    // after three frames, and the 0.5 s delay passes once.
    for (int i = 0; i < 60; ++i) s.update(1.f / 60);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);
    // A timer that has used up its calls is dropped from the scheduler, while the unlimited one
    // stays.
    EXPECT_FALSE(s.isScheduled("three", &key));
    EXPECT_TRUE(s.isScheduled("every-0.1", &key));
}

TEST(SchedulerTest, OnceFiresOnTheFrameTheDelayIsReached) {
    Scheduler s;
    int key = 0, frame = 0, firedAt = -1;
    s.schedule([&](float) { firedAt = frame; }, &key, "k", 0.f, 1, 0.5f, false);
    // The loop counter is declared outside because the callback reads it by reference. 0.5 s at 60
    // frames a second is reached on frame 30, not one frame later.
    for (frame = 1; frame <= 40; ++frame) s.update(1.f / 60);
    EXPECT_EQ(firedAt, 30);
}

TEST(SchedulerTest, UpdatesRunByPriorityAndPauseStopsTarget) {
    Scheduler s;
    std::string order;
    int t1 = 0, t2 = 0;
    // The higher number is scheduled first, so the result "ab" can only come from sorting by
    // priority and not from the order of scheduling.
    s.scheduleUpdate(&t1, 5, false, [&](float) { order += "b"; });
    s.scheduleUpdate(&t2, -5, false, [&](float) { order += "a"; });
    s.update(0.1f);
    EXPECT_EQ(order, "ab");
    s.pauseTarget(&t2);
    s.update(0.1f);
    // Only "b" was added by this frame. After the resume below, both run again in the old order.
    EXPECT_EQ(order, "abb");
    s.resumeTarget(&t2);
    s.update(0.1f);
    EXPECT_EQ(order, "abbab");
}

TEST(SchedulerTest, WorkPostedFromAnotherThreadRunsOnlyWhenTheQueueDrains) {
    Scheduler s;
    std::atomic<int> value{0};
    std::thread worker([&] { s.performFunctionInMainThread([&] { value = 42; }); });
    // Joining first guarantees that the function has been posted, so a value still at 0 means it
    // is waiting in the queue and not that the thread was slow.
    worker.join();
    EXPECT_EQ(value.load(), 0);
    EXPECT_EQ(s.pendingFunctionCount(), 1u);
    // A zero time step is enough, since draining the queue does not depend on dt.
    s.update(0.f);
    EXPECT_EQ(value.load(), 42);
}

TEST(DirectorTest, PauseStopsTimersButNotInput) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    Probe* p = Probe::create();
    scene->addChild(p);
    int touches = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return true;
    };
    scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, p);
    driver.runScene(scene);
    p->scheduleUpdate();
    driver.step(3);
    EXPECT_EQ(p->updates, 3);
    Director::getInstance()->pause();
    driver.step(5);
    // The tap comes while the director is still paused, so the one touch counted proves that input
    // gets through.
    driver.tap({1, 1});
    EXPECT_EQ(p->updates, 3);
    EXPECT_EQ(touches, 1);
    Director::getInstance()->resume();
    driver.step(1);
    EXPECT_EQ(p->updates, 4);
}

TEST(DirectorTest, ScheduledCallbacksOfANodeOutsideTheSceneWaitUntilItEnters) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    driver.runScene(scene);
    Probe* p = Probe::create();
    p->scheduleUpdate();
    // The probe has no parent yet, and without this reference it would be freed when the pool
    // drains during the steps below.
    p->retain();
    driver.step(2);
    EXPECT_EQ(p->updates, 0);
    scene->addChild(p);
    driver.step(2);
    // Only the two steps after entering count. The two spent outside the scene are not made up
    // later.
    EXPECT_EQ(p->updates, 2);
    p->release();
}

TEST(DirectorTest, FadeReplaceSwapsScenesHalfWayAndFinishes) {
    std::vector<std::string> log;  // outlives the driver, whose teardown still logs exits
    HeadlessDriver driver;
    Scene* a = Scene::create();
    Probe* pa = Probe::create();
    pa->setName("a");
    pa->log = &log;
    a->addChild(pa);
    driver.runScene(a);

    Scene* b = Scene::create();
    Probe* pb = Probe::create();
    pb->setName("b");
    pb->log = &log;
    b->addChild(pb);
    // The second argument is the fade time, so the swap is due at 0.5 s and the end at 1 s.
    Director::getInstance()->replaceScene(b, 1.0f);
    driver.step();
    EXPECT_TRUE(Director::getInstance()->isInTransition());
    // Right after the start the old scene is still entered and the new one is not, since the swap
    // waits for the half-way point.
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter"}));
    driver.advance(0.5f);
    // The old scene's exit has to come before the new one's enter, the order in which reachHalf()
    // calls them.
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit", "b.enter"}));
    // Brings the total to at least 1.1 s, past the 1 s duration, so the fade is over with some
    // margin.
    driver.advance(0.6f);
    EXPECT_FALSE(Director::getInstance()->isInTransition());
    EXPECT_EQ(driver.runningScene(), b);
    // Replacing must not leave the old scene or the transition itself behind on the stack.
    EXPECT_EQ(Director::getInstance()->sceneStackSize(), 1u);
}

TEST(DirectorTest, PushAndPopReenterTheCoveredScene) {
    std::vector<std::string> log;  // outlives the driver, whose teardown still logs exits
    HeadlessDriver driver;
    Scene* a = Scene::create();
    Probe* pa = Probe::create();
    pa->setName("a");
    pa->log = &log;
    a->addChild(pa);
    driver.runScene(a);
    Scene* b = Scene::create();
    Director::getInstance()->pushScene(b);
    driver.step();
    EXPECT_EQ(driver.runningScene(), b);
    Director::getInstance()->popScene();
    driver.step();
    EXPECT_EQ(driver.runningScene(), a);
    // The second scene holds no probe, so the log shows only the covered scene leaving on push and
    // entering again on pop.
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit", "a.enter"}));
}

namespace {
// Records touches as text: a listener adds its lower-case letter when a touch begins and the
// upper-case one when it ends. The driver is declared first because members are built in that
// order and the scene is created after it.
struct TouchFixture {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    std::string hits;
    EventListenerTouchOneByOne* listen(Node* node, char name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            hits += name;
            // The return value decides whether this listener owns the touch. One that returns
            // false gets no end, so its capital letter stays out of the string.
            return claim;
        };
        l->onTouchEnded = [this, name](Touch*, Event*) { hits += static_cast<char>(std::toupper(name)); };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
};
}  // namespace

TEST(TouchDispatch, TopMostFirstSwallowStopsOthersAndFixedPrioritiesWrap) {
    struct Case {
        bool topSwallows;
        bool topClaims;
        std::string expected;
    };
    const Case cases[] = {
        // The fixed -10 listener claims without swallowing; the +10 one never claims.
        {true, true, "nbNB"},       // top claims and swallows: the lower one never sees it
        {false, true, "nbazNBA"},   // not swallowed: both claim, ends go in the same order
        {true, false, "nbazNA"},    // swallowing without claiming lets it through
    };
    for (const Case& c : cases) {
        // A new fixture for each case starts with an empty string and a fresh scene, so no
        // listener of one case can add letters to the next.
        TouchFixture f;
        Node* bottom = Node::create();
        Node* top = Node::create();
        f.scene->addChild(bottom, 0);
        // The higher z-order puts this node above the other, so its listener is asked first
        // although it is registered second.
        f.scene->addChild(top, 1);
        f.listen(bottom, 'a', true, false);
        f.listen(top, 'b', c.topClaims, c.topSwallows);
        auto* first = EventListenerTouchOneByOne::create();
        first->onTouchBegan = [&f](Touch*, Event*) {
            f.hits += 'n';
            return true;
        };
        first->onTouchEnded = [&f](Touch*, Event*) { f.hits += 'N'; };
        // A negative fixed priority runs before the listeners tied to nodes and a positive one
        // after them, so "n" leads each string and "z" closes the begin part when it is reached.
        f.scene->getEventDispatcher()->addEventListenerWithFixedPriority(first, -10);
        auto* last = EventListenerTouchOneByOne::create();
        last->onTouchBegan = [&f](Touch*, Event*) {
            f.hits += 'z';
            return false;
        };
        f.scene->getEventDispatcher()->addEventListenerWithFixedPriority(last, 10);
        f.driver.runScene(f.scene);
        f.driver.tap({10, 10});
        EXPECT_EQ(f.hits, c.expected) << "topSwallows=" << c.topSwallows << " topClaims=" << c.topClaims;
        // These two listeners belong to no node, and their callbacks refer to the fixture, so they
        // are taken off before it goes out of scope.
        f.scene->getEventDispatcher()->removeEventListener(first);
        f.scene->getEventDispatcher()->removeEventListener(last);
    }
}

TEST(TouchDispatch, ListenersOfNodesNotRunningOrDisabledAreSkipped) {
    TouchFixture f;
    Node* a = Node::create();
    f.scene->addChild(a);
    auto* l = f.listen(a, 'a', true, true);
    Node* offstage = Node::create();
    offstage->retain();
    // This listener claims and swallows, so if its node, which is never added to the scene, were
    // considered, "x" would show up in the string.
    f.listen(offstage, 'x', true, true);
    f.driver.runScene(f.scene);
    l->setEnabled(false);
    f.driver.tap({1, 1});
    EXPECT_EQ(f.hits, "");
    l->setEnabled(true);
    f.driver.tap({1, 1});
    EXPECT_EQ(f.hits, "aA");
    offstage->release();
}

TEST(KeyDispatch, BackAndArrowCodesReachKeyboardListeners) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    std::vector<int> pressed, released;
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [&](KeyCode k, Event*) { pressed.push_back(static_cast<int>(k)); };
    l->onKeyReleased = [&](KeyCode k, Event*) { released.push_back(static_cast<int>(k)); };
    scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, scene);
    driver.runScene(scene);
    driver.key(KeyCode::Back);
    // Pressed without being released, which is why the second code appears in the pressed list
    // only.
    driver.keyDown(KeyCode::Left);
    EXPECT_EQ(pressed, (std::vector<int>{6, 26}));
    EXPECT_EQ(released, (std::vector<int>{6}));
}

TEST(CustomEvents, ListenerGetsUserDataAndCanRemoveItself) {
    HeadlessDriver driver;
    EventDispatcher* d = Director::getInstance()->getEventDispatcher();
    int got = 0, calls = 0;
    // Declared before it is assigned so that the callback can capture the variable by reference.
    // It is read only when the event fires, by which time it holds the listener.
    EventListenerCustom* l = nullptr;
    l = d->addCustomEventListener("ping", [&](EventCustom* e) {
        got = *static_cast<int*>(e->getUserData());
        ++calls;
        d->removeEventListener(l);
    });
    int payload = 7;
    d->dispatchCustomEvent("ping", &payload);
    // The first dispatch removed the listener from inside its own callback, so this one must find
    // nobody and the count stays at 1.
    d->dispatchCustomEvent("ping", &payload);
    EXPECT_EQ(got, 7);
    EXPECT_EQ(calls, 1);
}

TEST(RefCounting, PoolReleasesAndWeakRefClears) {
    Node* n = Node::create();
    WeakRef<Node> weak(n);
    EXPECT_TRUE(AutoreleasePool::instance().contains(n));
    {
        RefPtr<Node> strong(n);
        // Drops the pool's reference, leaving the RefPtr as the only owner. When the scope closes
        // the node is freed and the weak reference turns null.
        AutoreleasePool::instance().drain();
        EXPECT_EQ(weak.get(), n);
    }
    EXPECT_EQ(weak.get(), nullptr);
}

TEST(ViewTest, PoliciesGiveScaleOffsetAndVisibleSize) {
    View v;
    v.setFrameSize(1280, 800);
    v.setDesignResolutionSize(1280, 720, ResolutionPolicy::ShowAll);
    EXPECT_FLOAT_EQ(v.getScaleX(), 1.f);
    // The scale is min(1280 / 1280, 800 / 720) = 1, which leaves 80 spare pixels, 40 on each side.
    // The design origin is therefore at frame y 800 - 40 = 760, counted downwards.
    EXPECT_FLOAT_EQ(v.getViewportOrigin().y, 40.f);
    expectNear(v.frameToDesign({0, 800 - 40}), {0, 0});
    v.setDesignResolutionSize(1280, 720, ResolutionPolicy::FixedWidth);
    EXPECT_FLOAT_EQ(v.getVisibleSize().height, 800.f);
    EXPECT_FLOAT_EQ(v.getDesignResolutionSize().height, 800.f);
    // The scale becomes 2560 / 1280 = 2 and the height 1440 / 2 = 720, worked out again for this
    // frame and not from the 800 of the one before.
    v.setFrameSize(2560, 1440);
    EXPECT_FLOAT_EQ(v.getDesignResolutionSize().height, 720.f);
    // The top right corner of the design maps to y 0 because frame coordinates run downwards: 1440
    // - 720 * 2 = 0.
    expectNear(v.designToFrame({1280, 720}), {2560, 0});
}

TEST(DirectorTest, StoppedAnimationTicksAndDrawsNothing) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    Probe* p = Probe::create();
    scene->addChild(p);
    driver.runScene(scene);
    p->scheduleUpdate();
    Director* d = Director::getInstance();
    d->stopAnimation();
    // Taken after the stop, so the comparison below covers just the five steps that must not count
    // as frames.
    uint64_t frames = d->getTotalFrames();
    driver.step(5);
    EXPECT_EQ(p->updates, 0);
    EXPECT_EQ(d->getTotalFrames(), frames);
    d->startAnimation();
    driver.step(1);
    // One step gives one update, so the steps skipped while stopped are not caught up.
    EXPECT_EQ(p->updates, 1);
}
