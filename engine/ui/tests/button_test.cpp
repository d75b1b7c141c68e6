// Buttons act on a touch lifted over them, and only while enabled, shown and touchable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Widgets.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;
using eng::uitest::kScreen;
using eng::uitest::TouchLog;

TEST_F(UiFixture, ButtonActsOnTouchEndedInsideOnly) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);
    auto* btn = dynamic_cast<Button*>(find("1000000/base/panel/btn"));
    ASSERT_NE(btn, nullptr);
    TouchLog log;
    log.attach(btn);
    Vec2 c = centerOf(btn);

    driver_->touchDown(c);
    EXPECT_EQ(log.count(TouchEventType::Began), 1);
    EXPECT_EQ(btn->getDisplayedState(), 1);  // pressed look while held
    EXPECT_EQ(log.clicks, 0);                // nothing on touch began
    driver_->touchUp(c);
    EXPECT_EQ(log.count(TouchEventType::Ended), 1);
    EXPECT_EQ(log.clicks, 1);
    EXPECT_EQ(btn->getDisplayedState(), 0);

    // Dragged off and lifted outside: cancelled, no click.
    driver_->touchDown(c);
    driver_->touchMove(c + Vec2{200, 0});
    EXPECT_FALSE(btn->isHighlighted());
    driver_->touchUp(c + Vec2{200, 0});
    EXPECT_EQ(log.count(TouchEventType::Ended), 1);
    EXPECT_EQ(log.count(TouchEventType::Canceled), 1);
    EXPECT_EQ(log.clicks, 1);

    // A cancelled touch never clicks.
    driver_->touchDown(c);
    driver_->touchCancel();
    EXPECT_EQ(log.clicks, 1);

    // Disabled, hidden or touch-disabled buttons take no touches.
    btn->setEnabled(false);
    EXPECT_EQ(btn->getDisplayedState(), 2);
    driver_->tap(c);
    btn->setEnabled(true);
    btn->setVisible(false);
    driver_->tap(c);
    btn->setVisible(true);
    btn->setTouchEnabled(false);
    driver_->tap(c);
    EXPECT_EQ(log.clicks, 1);
    btn->setTouchEnabled(true);
    EXPECT_TRUE(driver_->tapPath("1000000/base/panel/btn"));
    EXPECT_EQ(log.clicks, 2);
}
