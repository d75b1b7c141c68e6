// Nodes: transforms, the tree and its draw order, life-cycle calls and reference counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/tests/CoreTestUtil.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/testing/HeadlessDriver.h"

using namespace eng;
using eng::ctest::Probe;
using eng::ctest::expectNear;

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
    expectNear(n->convertToWorldSpace({0, 0}), {10, 20});
    n->setIgnoreAnchorPointForPosition(false);
    n->setScale(2.f, 0.5f);
    expectNear(n->convertToWorldSpace({50, 50}), {10, 20});
    expectNear(n->convertToWorldSpace({100, 100}), {110, 45});
    AffineTransform inv = n->getWorldToNodeTransform();
    expectNear(inv.apply(Vec2{110, 45}), {100, 100});
}

TEST(NodeTree, DrawOrderIsZThenArrivalAndLookupsFindFirstMatch) {
    HeadlessDriver driver;
    Node* root = Node::create();
    root->retain();
    std::vector<Node*> made;
    const int zs[] = {1, -1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        Node* c = Node::create();
        c->setName("n" + std::to_string(i));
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
    EXPECT_EQ(root->getChildByName("deep"), nullptr);
    EXPECT_EQ(root->findChildByName("deep"), grand);
    EXPECT_EQ(root->getChildByPath("n2/deep"), grand);
    EXPECT_EQ(root->getChildByPath("n2/missing"), nullptr);
    root->release();
}

// However the children arrive (ascending z, equal z, a lower z after a sort, a z changed in
// place), the drawing order is z first, then order of arrival.
TEST(NodeTree, DrawOrderHoldsForEveryWayOfArriving) {
    HeadlessDriver driver;
    struct Case {
        std::vector<int> zs;
        bool sortAfterEach;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, false}, {{-2, 0, 0, 3, 3}, true}, {{1, 1, 0, 2, -1, 1}, false},
        {{1, 1, 0, 2, -1, 1}, true}, {{5, 4, 3, 3, 4}, true},
    };
    for (const Case& c : cases) {
        RefPtr<Node> root = Node::create();
        std::vector<std::pair<int, std::string>> expected;
        for (size_t i = 0; i < c.zs.size(); ++i) {
            Node* n = Node::create();
            n->setName("n" + std::to_string(i));
            root->addChild(n, c.zs[i]);
            expected.emplace_back(c.zs[i], n->getName());
            if (c.sortAfterEach) root->sortAllChildren();
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        root->sortAllChildren();
        std::vector<std::string> got, want;
        for (Node* n : root->getChildren()) got.push_back(n->getName());
        for (const auto& e : expected) want.push_back(e.second);
        EXPECT_EQ(got, want) << c.zs.size() << " children, sorted after each: " << c.sortAfterEach;

        // A z-order changed in place keeps the child's arrival; a reorder is a new arrival.
        auto drawOrder = [](const Node* x, const Node* y) {
            if (x->getLocalZOrder() != y->getLocalZOrder()) return x->getLocalZOrder() < y->getLocalZOrder();
            return x->getOrderOfArrival() < y->getOrderOfArrival();
        };
        Node* first = root->getChildren().front();
        const int top = root->getChildren().back()->getLocalZOrder();
        first->setLocalZOrder(top);
        root->sortAllChildren();
        EXPECT_TRUE(std::is_sorted(root->getChildren().begin(), root->getChildren().end(), drawOrder));
        root->reorderChild(first, top);
        root->addChild(Node::create(), top);  // appended after the reorder: drawn after it
        root->sortAllChildren();
        const auto& kids = root->getChildren();
        ASSERT_GE(kids.size(), 2u);
        EXPECT_EQ(kids[kids.size() - 2], first);
        EXPECT_TRUE(std::is_sorted(kids.begin(), kids.end(), drawOrder));
    }
}

// A subtree built leaf first and then hung under a tinted, faded parent shows the parent's
// tint and fade at every depth; moving it, changing an ancestor or turning the cascade off on
// the way keeps every depth right, also where a level's own value happens not to change.
TEST(NodeTree, CascadeReachesEveryDepthOfATreeBuiltLeafFirst) {
    HeadlessDriver driver;
    RefPtr<Node> faded = Node::create(), plain = Node::create();
    faded->setOpacity(128);
    faded->setColor({128, 255, 0});
    Node* top = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    mid->addChild(leaf);
    top->addChild(mid);
    faded->addChild(top);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    EXPECT_EQ(leaf->getDisplayedColor(), (Color3B{128, 255, 0}));

    top->removeFromParentAndCleanup(false);
    plain->addChild(top);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B::white());

    // A fully transparent middle level stays at 0 whatever its parent does; its children follow
    // the middle level, not the top.
    mid->setOpacity(0);
    plain->setOpacity(100);
    EXPECT_EQ(mid->getDisplayedOpacity(), 0);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 0);
    mid->setOpacity(255);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 100);

    mid->setCascadeOpacityEnabled(false);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    plain->setOpacity(50);
    EXPECT_EQ(mid->getDisplayedOpacity(), 50);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    mid->setCascadeOpacityEnabled(true);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 50);
    top->setCascadeColorEnabled(false);
    plain->setColor({0, 0, 0});
    EXPECT_EQ(top->getDisplayedColor(), (Color3B{0, 0, 0}));
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B::white());
}

// What a paused node schedules stays paused until it resumes, however much was scheduled
// before the pause; dropping everything scheduled drops the pause too.
TEST(NodeLife, WhatAPausedNodeSchedulesWaitsForItsResume) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    Probe* fresh = Probe::create();
    Probe* busy = Probe::create();
    Probe* dropped = Probe::create();
    for (Probe* p : {fresh, busy, dropped}) scene->addChild(p);
    driver.runScene(scene);
    int ticks = 0;
    busy->schedule([&](float) { ++ticks; }, "tick");
    for (Probe* p : {fresh, busy, dropped}) p->pause();
    dropped->cleanup();
    for (Probe* p : {fresh, busy, dropped}) p->scheduleUpdate();
    driver.step(2);
    EXPECT_EQ(fresh->updates, 0);
    EXPECT_EQ(busy->updates, 0);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(dropped->updates, 2);
    for (Probe* p : {fresh, busy}) p->resume();
    driver.step(1);
    EXPECT_EQ(fresh->updates, 1);
    EXPECT_EQ(busy->updates, 1);
    EXPECT_EQ(ticks, 1);

    // A node leaving the scene pauses; entering again resumes.
    fresh->removeFromParentAndCleanup(false);
    fresh->retain();
    driver.step(1);
    EXPECT_EQ(fresh->updates, 1);
    scene->addChild(fresh);
    fresh->release();
    driver.step(1);
    EXPECT_EQ(fresh->updates, 2);
}

// A child's enter may remove or add siblings: the removed one is not entered, the added one
// is entered once, with few children and with many.
TEST(NodeLife, EnterSurvivesSiblingsChangingUnderIt) {
    for (size_t count : {size_t(3), size_t(40)}) {
        std::vector<std::string> log;
        HeadlessDriver driver;
        Scene* scene = Scene::create();
        Node* holder = Node::create();
        scene->addChild(holder);
        std::vector<Probe*> kids;
        for (size_t i = 0; i < count; ++i) {
            Probe* p = Probe::create();
            p->setName("k" + std::to_string(i));
            p->log = &log;
            holder->addChild(p);
            kids.push_back(p);
        }
        Probe* late = Probe::create();
        late->setName("late");
        late->log = &log;
        const std::string removed = kids.back()->getName();  // freed once the frame ends
        kids.front()->setOnEnterCallback([&] {
            kids.back()->removeFromParent();
            holder->addChild(late);
        });
        driver.runScene(scene);
        EXPECT_EQ(std::count(log.begin(), log.end(), "late.enter"), 1) << count;
        EXPECT_EQ(std::count(log.begin(), log.end(), removed + ".enter"), 0) << count;
        // Every other child entered once.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& e) { return e.ends_with(".enter"); }),
                  long(count))
            << count;
    }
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
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    a->setColor({255, 0, 128});
    EXPECT_EQ(c->getDisplayedColor(), (Color3B{255, 0, 128}));
    b->setCascadeOpacityEnabled(false);
    EXPECT_EQ(c->getDisplayedOpacity(), 255);
    a->release();
}

// A node moved from a tinted, faded parent to a plain one shows its own values again, and its
// subtree with it; moved back, it takes the parent's once more.
TEST(NodeTree, AMovedNodeShowsWhatItsNewParentPassesDown) {
    HeadlessDriver driver;
    RefPtr<Node> tinted(Node::create());
    RefPtr<Node> plain(Node::create());
    tinted->setOpacity(100);
    tinted->setColor({200, 100, 0});
    RefPtr<Node> moved(Node::create());
    Node* leaf = Node::create();
    moved->addChild(leaf);
    moved->setOpacity(200);
    tinted->addChild(moved.get());
    EXPECT_EQ(leaf->getDisplayedOpacity(), 200 * 100 / 255);
    EXPECT_EQ(leaf->getDisplayedColor(), (Color3B{200, 100, 0}));
    moved->removeFromParent();
    plain->addChild(moved.get());
    EXPECT_EQ(moved->getDisplayedOpacity(), 200);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 200);
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B::white());
    moved->removeFromParent();
    tinted->addChild(moved.get());
    EXPECT_EQ(leaf->getDisplayedOpacity(), 200 * 100 / 255);
    EXPECT_EQ(leaf->getDisplayedColor(), (Color3B{200, 100, 0}));
}

// A node cannot be put under itself or under one of its own descendants (a loop in the tree).
TEST(NodeTree, AddingAnAncestorAsChildIsRefused) {
    HeadlessDriver driver;
    RefPtr<Node> a(Node::create());
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    for (auto [parent, child] : {std::pair<Node*, Node*>{c, a.get()}, {b, a.get()}, {a.get(), a.get()}}) {
        parent->addChild(child);
        EXPECT_EQ(a->getParent(), nullptr);
    }
    // A leaf under itself (the check takes a short way for leaves).
    Node* leaf = Node::create();
    leaf->addChild(leaf);
    EXPECT_EQ(leaf->getParent(), nullptr);
    EXPECT_EQ(leaf->getChildrenCount(), 0u);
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
    p->onUpdate = [&](Probe* self) {
        self->removeFromParent();
        // Still alive here: the parent's reference went to the pool.
        aliveAfterRemoval = !destroyed;
        self->setPosition(1, 1);
    };
    driver.step();
    EXPECT_TRUE(aliveAfterRemoval) << "freed inside its own callback";
    EXPECT_EQ(log.back(), "p.exit");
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
        return true;
    };
    l->onTouchEnded = [](Touch*, Event*) { ADD_FAILURE() << "a removed node's listener got the end"; };
    n->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    driver.runScene(scene);
    driver.tap({5, 5});
    driver.step(2);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST(RefCounting, PoolReleasesAndWeakRefClears) {
    Node* n = Node::create();
    WeakRef<Node> weak(n);
    EXPECT_TRUE(AutoreleasePool::instance().contains(n));
    {
        RefPtr<Node> strong(n);
        AutoreleasePool::instance().drain();
        EXPECT_EQ(weak.get(), n);
    }
    EXPECT_EQ(weak.get(), nullptr);
}

// What a drain's releases autorelease waits for the next drain, and drains that follow one
// another (the pool keeps its list between frames) release each object exactly once.
TEST(RefCounting, WhatADrainAutoreleasesWaitsForTheNextDrain) {
    AutoreleasePool& pool = AutoreleasePool::instance();
    pool.drain();
    // An object freed by the drain removes a child, whose parent's reference goes to the pool.
    Node* parent = Node::create();
    Node* handedOn = Node::create();
    parent->addChild(handedOn);
    parent->retain();
    pool.drain();
    ASSERT_EQ(handedOn->getReferenceCount(), 1u);
    WeakRef<Node> weakHandedOn(handedOn);
    struct Remover : Ref {
        Node* parent = nullptr;
        ~Remover() override {
            parent->removeAllChildren();
            parent->release();
        }
    };
    auto* remover = new Remover();
    remover->parent = parent;
    remover->autorelease();
    pool.drain();  // the remover and the parent go; the child is handed on
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_TRUE(pool.contains(handedOn));
    EXPECT_TRUE(weakHandedOn);
    pool.drain();
    EXPECT_FALSE(weakHandedOn);
    EXPECT_EQ(pool.size(), 0u);
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<WeakRef<Node>> made;
        for (int i = 0; i < 20; ++i) made.emplace_back(Node::create());
        EXPECT_EQ(pool.size(), 20u);
        pool.drain();
        for (const auto& w : made) EXPECT_FALSE(w);
    }
}

namespace {
// A node that draws one triangle and writes its name into a shared log as it draws.
class DrawLogger : public Node {
public:
    static DrawLogger* create(const std::string& name, std::vector<std::string>* log) {
        DrawLogger* n = createAutoreleased<DrawLogger>();
        n->setName(name);
        n->log_ = log;
        return n;
    }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override {
        log_->push_back(getName());
        Vertex v[3] = {{nodeToWorld.apply(Vec2(0, 0)), {}, {}}, {nodeToWorld.apply(Vec2(1, 0)), {}, {}},
                       {nodeToWorld.apply(Vec2(0, 1)), {}, {}}};
        const uint16_t idx[3] = {0, 1, 2};
        renderer.drawTriangles(nullptr, v, 3, idx, 3, BlendFunc::alphaPremultiplied());
    }

private:
    std::vector<std::string>* log_ = nullptr;
};
}  // namespace

// A node draws after its children of negative z and before those of z 0 and above (z 0
// included), at every depth; hidden nodes draw nothing, their children neither.
TEST(NodeTree, VisitDrawsNegativeZChildrenThenTheNodeThenTheRest) {
    HeadlessDriver driver;
    std::vector<std::string> log;
    RefPtr<DrawLogger> root = DrawLogger::create("root", &log);
    root->addChild(DrawLogger::create("z1", &log), 1);
    root->addChild(DrawLogger::create("z0a", &log), 0);
    root->addChild(DrawLogger::create("zm1", &log), -1);
    root->addChild(DrawLogger::create("z0b", &log), 0);
    root->addChild(DrawLogger::create("zm2", &log), -2);
    Node* z0a = root->getChildByName("z0a");
    z0a->addChild(DrawLogger::create("z0a.under", &log), -1);
    z0a->addChild(DrawLogger::create("z0a.over", &log), 0);
    DrawLogger* hidden = DrawLogger::create("hidden", &log);
    hidden->setVisible(false);
    hidden->addChild(DrawLogger::create("hidden.child", &log), 0);
    root->addChild(hidden, 2);

    HeadlessRenderer renderer;
    renderer.beginFrame(Color4B(0, 0, 0, 255));
    root->visit(renderer, AffineTransform::identity());
    renderer.endFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"zm2", "zm1", "root", "z0a.under", "z0a", "z0a.over", "z0b", "z1"}));
    EXPECT_EQ(renderer.drawCallCount(), log.size());
}

// A path step names a child; a whole number that names none is a tag; a failed step leaves the
// node that lacks it as the last reached.
TEST(NodeTree, PathStepsAreNamesThenTagsAndAFailureNamesWhereItStopped) {
    HeadlessDriver driver;
    RefPtr<Node> root = Node::create();
    Node* tagged = Node::create();
    tagged->setTag(7);
    root->addChild(tagged);
    Node* named7 = Node::create();
    named7->setName("-7");
    named7->setTag(8);
    root->addChild(named7);
    Node* leaf = Node::create();
    leaf->setName("leaf");
    tagged->addChild(leaf);

    EXPECT_EQ(root->getChildByPath("7/leaf"), leaf);
    EXPECT_EQ(root->getChildByPath("-7"), named7);  // the name comes first
    EXPECT_EQ(root->getChildByPath("8"), named7);
    EXPECT_EQ(root->getChildByPath("//7//leaf/"), leaf);
    EXPECT_EQ(root->getChildByPath(""), root.get());
    for (const char* bad : {"9", "7x", "+7", "99999999999", "-"}) EXPECT_EQ(root->getChildByPath(bad), nullptr) << bad;

    const Node* last = nullptr;
    EXPECT_EQ(root->getChildByPath("7/leaf/none/deeper", &last), nullptr);
    EXPECT_EQ(last, leaf);
}

// The tree revision moves on the node changed and every ancestor, and only for what changes a
// lookup by name or the child order: a sibling subtree keeps its stamp, geometry keeps all.
TEST(NodeTree, TreeRevisionMovesUpFromEveryChangeOfShapeOrName) {
    struct Case {
        const char* what;
        std::function<void(Node* root, Node* a, Node* b)> change;
        bool rootMoves, aMoves, bMoves;
    };
    auto child = [](Node* n, const char* name) { return n->getChildByName(name); };
    const std::vector<Case> cases = {
        {"add under a grandchild", [&](Node*, Node* a, Node*) { child(a, "a1")->addChild(Node::create()); },
         true, true, false},
        {"remove a grandchild", [&](Node*, Node* a, Node*) { child(a, "a1")->removeFromParent(); }, true, true,
         false},
        {"rename a grandchild", [&](Node*, Node*, Node* b) { child(b, "b1")->setName("b9"); }, true, false, true},
        {"same name again", [&](Node*, Node*, Node* b) { child(b, "b1")->setName("b1"); }, false, false, false},
        {"add with a name", [&](Node*, Node*, Node* b) { b->addChild(Node::create(), 0, std::string("b2")); }, true,
         false, true},
        {"a new z-order, then the sort", [&](Node*, Node* a, Node*) {
             child(a, "a1")->setLocalZOrder(-1);
             a->sortAllChildren();
         },
         true, true, false},
        {"move b under a", [&](Node* root, Node* a, Node* b) {
             b->retain();
             root->removeChild(b);
             a->addChild(b);
             b->release();
         },
         true, true, true},
        {"geometry, colour, tag", [&](Node*, Node* a, Node* b) {
             a->setPosition(3, 4);
             b->setOpacity(10);
             b->setColor({1, 2, 3});
             a->setTag(7);
         },
         false, false, false},
    };
    for (const Case& c : cases) {
        HeadlessDriver driver;
        Node* root = Node::create();
        root->retain();
        Node* a = Node::create();
        Node* b = Node::create();
        a->setName("a");
        b->setName("b");
        root->addChild(a);
        root->addChild(b);
        Node* a1 = Node::create();
        a1->setName("a1");
        a->addChild(a1);
        Node* b1 = Node::create();
        b1->setName("b1");
        b->addChild(b1);
        const uint64_t before[3] = {root->getTreeRevision(), a->getTreeRevision(), b->getTreeRevision()};
        c.change(root, a, b);
        EXPECT_EQ(root->getTreeRevision() != before[0], c.rootMoves) << c.what;
        EXPECT_EQ(a->getTreeRevision() != before[1], c.aMoves) << c.what;
        EXPECT_EQ(b->getTreeRevision() != before[2], c.bMoves) << c.what;
        // A new stamp is later than any the tree had: never one seen before.
        if (c.rootMoves) {
            EXPECT_GT(root->getTreeRevision(), std::max({before[0], before[1], before[2]})) << c.what;
        }
        root->release();
    }
}
