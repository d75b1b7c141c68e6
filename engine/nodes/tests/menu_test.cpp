// Menus: touches that end on an item fire it; a callback may remove the menu.
#include <gtest/gtest.h>

#include "engine/core/Events.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/tests/NodesTestUtil.h"

namespace eng {
namespace {

// Puts one 40 x 20 image item under a menu and sends it touches through the director's event
// dispatcher. The tests judge the outcome by fired, which the item's callback raises.
class MenuTest : public NodesTest {
protected:
    void SetUp() override {
        NodesTest::SetUp();
        dir.png("btn.png", 40, 20);
        dir.png("btn_on.png", 40, 20);
        item = MenuItemImage::create("btn.png", "btn_on.png", [this](Ref*) { ++fired; });
        ASSERT_NE(item, nullptr);
        Menu* menu = Menu::create({item});
        menu->setPosition(Vec2(0, 0));
        item->setPosition(100, 100);  // covers 80..120 x 90..110
        scene->addChild(menu);
        frame();
    }
    // Began makes a new Touch and the other phases move that same one, so each sequence must start
    // with Began: t is null before the first.
    void touch(TouchPhase phase, Vec2 at) {
        if (phase == TouchPhase::Began) t = std::make_unique<Touch>(0, at);
        else t->moveTo(at);
        director->getEventDispatcher()->dispatchTouch(phase, t.get());
    }
    MenuItemImage* item = nullptr;
    int fired = 0;
    std::unique_ptr<Touch> t;
};

TEST_F(MenuTest, FiresOnlyWhenTouchEndsOnTheItem) {
    touch(TouchPhase::Began, {100, 100});
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    // Still inside 80..120 x 90..110, so the lift that follows counts as a tap.
    touch(TouchPhase::Moved, {105, 102});
    EXPECT_EQ(fired, 0);  // not on began or moved
    touch(TouchPhase::Ended, {105, 102});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(item->isSelected());

    // Dragged off before lifting: nothing.
    touch(TouchPhase::Began, {100, 100});
    // Leaving the item drops the selection at the move, before the finger lifts.
    touch(TouchPhase::Moved, {300, 300});
    EXPECT_FALSE(item->isSelected());
    touch(TouchPhase::Ended, {300, 300});
    // Cancelled: nothing.
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Cancelled, {100, 100});
    // Began outside, ended inside: nothing.
    touch(TouchPhase::Began, {10, 10});
    touch(TouchPhase::Ended, {100, 100});
    // One check covers the three sequences above: the count is still 1 from the first tap.
    EXPECT_EQ(fired, 1);

    item->setEnabled(false);
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(MenuItemImage::create("none.png", "", nullptr), nullptr);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    // Replaces the callback from SetUp, so it has to count for itself.
    item->setCallback([this](Ref*) {
        ++fired;
        // The item's parent is the menu, which is taken out of the scene while its Ended touch is
        // still being handled.
        item->getParent()->removeFromParent();
    });
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(fired, 1);
    frame();
    // The same spot is tapped again, and with the menu gone nothing may fire.
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace eng
