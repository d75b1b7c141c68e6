// The view: resolution policies give the scale, the letterbox offset and the visible size.
#include <gtest/gtest.h>

#include "engine/core/View.h"
#include "engine/core/tests/CoreTestUtil.h"

using namespace eng;
using eng::ctest::Probe;
using eng::ctest::expectNear;

// Each block changes one input of the same view, so later expectations rest on the frame and
// design sizes left by earlier ones.
TEST(ViewTest, PoliciesGiveScaleOffsetAndVisibleSize) {
    View v;
    v.setFrameSize(1280, 800);
    v.setDesignResolutionSize(1280, 720, ResolutionPolicy::ShowAll);
    EXPECT_FLOAT_EQ(v.getScaleX(), 1.f);
    // At scale 1, 800 - 720 leaves 80 spare units, split into 40 below and 40 above.
    EXPECT_FLOAT_EQ(v.getViewportOrigin().y, 40.f);
    expectNear(v.frameToDesign({0, 800 - 40}), {0, 0});
    v.setDesignResolutionSize(1280, 720, ResolutionPolicy::FixedWidth);
    EXPECT_FLOAT_EQ(v.getVisibleSize().height, 800.f);
    EXPECT_FLOAT_EQ(v.getDesignResolutionSize().height, 800.f);
    v.setFrameSize(2560, 1440);
    // Width scale is now 2560 / 1280 = 2, so the height becomes 1440 / 2 = 720.
    EXPECT_FLOAT_EQ(v.getDesignResolutionSize().height, 720.f);
    expectNear(v.designToFrame({1280, 720}), {2560, 0});
}
