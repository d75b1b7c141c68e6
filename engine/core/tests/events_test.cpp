// Event dispatch: touches by draw order and priority, keys and custom events.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/testing/HeadlessDriver.h"

using namespace eng;

namespace {
// These tests send taps, keys and custom events and check which listeners were called and in what
// order. The fixture's listeners append a lower-case letter to one shared string when a touch
// begins and its capital when it ends, so a single comparison shows the order of calls and who
// claimed the touch. Its driver is the first member, so it exists before the scene is created.
// Listeners capture the fixture by address, so it must stay in place while they can be called.
struct TouchFixture {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    std::string hits;
    EventListenerTouchOneByOne* listen(Node* node, char name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            hits += name;
            return claim;
        };
        l->onTouchEnded = [this, name](Touch*, Event*) { hits += static_cast<char>(std::toupper(name)); };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
};
}  // namespace

// Negative fixed priorities are called first, then node listeners from the topmost down, then
// positive ones. In the second case n, b, a and z all see the begin, but z returns false, so only
// N, B and A follow. In the first case b swallows the touch, which hides it from z as well as from
// a.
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
        TouchFixture f;
        Node* bottom = Node::create();
        Node* top = Node::create();
        f.scene->addChild(bottom, 0);
        f.scene->addChild(top, 1);
        f.listen(bottom, 'a', true, false);
        // Returning false from the begin also costs the listener its end call: the third case has
        // a b but no B.
        f.listen(top, 'b', c.topClaims, c.topSwallows);
        auto* first = EventListenerTouchOneByOne::create();
        first->onTouchBegan = [&f](Touch*, Event*) {
            f.hits += 'n';
            return true;
        };
        first->onTouchEnded = [&f](Touch*, Event*) { f.hits += 'N'; };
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
        // These two are tied to no node, and their callbacks refer to f, which ends with this pass
        // of the loop, so they are removed by hand.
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
    // With no parent to hold it, offstage needs this reference to live through the frames; the
    // release at the end balances it.
    offstage->retain();
    // It would claim and swallow, so a call to it by mistake would leave an x in the string.
    f.listen(offstage, 'x', true, true);
    f.driver.runScene(f.scene);
    l->setEnabled(false);
    f.driver.tap({1, 1});
    EXPECT_EQ(f.hits, "");
    l->setEnabled(true);
    f.driver.tap({1, 1});
    // Enabling the listener again is enough; it did not have to be added anew.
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
    driver.keyDown(KeyCode::Left);
    // The numbers pin the key codes themselves, Back as 6 and Left as 26. Back was pressed and
    // released, Left only pressed, so 26 is missing from the released list.
    EXPECT_EQ(pressed, (std::vector<int>{6, 26}));
    EXPECT_EQ(released, (std::vector<int>{6}));
}

TEST(CustomEvents, ListenerGetsUserDataAndCanRemoveItself) {
    HeadlessDriver driver;
    EventDispatcher* d = Director::getInstance()->getEventDispatcher();
    int got = 0, calls = 0;
    // Declared before the callback, which captures the variable by reference and reads it only
    // when called, after the assignment below has filled it.
    EventListenerCustom* l = nullptr;
    l = d->addCustomEventListener("ping", [&](EventCustom* e) {
        // User data travels as an untyped pointer, so this cast must match the type the sender
        // passed, here the address of an int.
        got = *static_cast<int*>(e->getUserData());
        ++calls;
        // The listener is removed while its own event is being dispatched. The second dispatch
        // then finds no listener, and calls stays at 1.
        d->removeEventListener(l);
    });
    int payload = 7;
    d->dispatchCustomEvent("ping", &payload);
    d->dispatchCustomEvent("ping", &payload);
    EXPECT_EQ(got, 7);
    EXPECT_EQ(calls, 1);
}
