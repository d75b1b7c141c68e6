// What every widget does with touches: hit tests inside clipping parents.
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

TEST_F(UiFixture, HitTestRespectsClippingParents) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);
    auto* half = dynamic_cast<Button*>(find("1000000/base/clip/half"));
    ASSERT_NE(half, nullptr);
    TouchLog log;
    log.attach(half);
    // The button spans x 860..940 in world space; the clipping panel ends at x 900.
    driver_->tap({920, 150});
    EXPECT_EQ(log.clicks, 0);
    EXPECT_TRUE(log.events.empty());
    driver_->tap({880, 150});
    EXPECT_EQ(log.clicks, 1);
}
