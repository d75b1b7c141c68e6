// Nodes: transforms, the tree and its draw order, life-cycle calls and reference counts.
#include <gtest/gtest.h>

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
