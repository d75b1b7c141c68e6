// Eased actions keep their ends exact and shape the middle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/actions/tests/ActionsTestUtil.h"
#include "engine/core/ActionManager.h"

using namespace eng;
using eng::atest::ActionsTest;
using eng::atest::expectVec;
using eng::atest::kFrame;

TEST_F(ActionsTest, EasesKeepTheEndsExactAndShapeTheMiddle) {
    struct Case {
        const char* name;
        std::function<ActionInterval*(ActionInterval*)> wrap;
        float at25;  // eased progress at a quarter of the time
    };
    // The expected values follow from the curves: with rate 2, In gives 0.25 * 0.25 = 0.0625 and
    // Out is its mirror, 1 - 0.75 * 0.75 = 0.4375. BackIn and ElasticIn are negative because they
    // first swing behind the start.
    const std::vector<Case> cases = {
        {"In", [](ActionInterval* a) { return EaseIn::create(a, 2); }, 0.0625f},
        {"Out", [](ActionInterval* a) { return EaseOut::create(a, 2); }, 0.4375f},
        {"InOut", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.125f},
        {"SineIn", [](ActionInterval* a) { return EaseSineIn::create(a); }, 0.0761205f},
        {"SineOut", [](ActionInterval* a) { return EaseSineOut::create(a); }, 0.3826834f},
        {"SineInOut", [](ActionInterval* a) { return EaseSineInOut::create(a); }, 0.1464466f},
        {"ExpIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); }, 0.0045522f},
        {"ExpOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); }, 0.8240280f},
        {"ExpInOut", [](ActionInterval* a) { return EaseExponentialInOut::create(a); }, 0.0151515f},
        {"BackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, -0.0641365f},
        {"BackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.8174097f},
        {"BounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, 0.4726563f},
        {"BounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, 0.0273438f},
        {"ElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); }, 0.9116117f},
        {"ElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a); }, -0.0055243f},
    };
    // The cases share one node without stopping actions in between; that works because each one
    // must have finished by its last frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setPosition(0, 0);
        node->runAction(c.wrap(MoveTo::create(1.f, {100, 0})));
        // Fifteen of 60 frames are a quarter of the 1 s move, so x is 100 times the eased
        // progress, for example 6.25 for In.
        frames(15);
        EXPECT_NEAR(node->getPositionX(), 100.f * c.at25, 1e-2f);
        frames(45);
        EXPECT_EQ(running(), 0u);
        // The end is compared exactly, since a curve evaluated at full time could otherwise leave
        // a small rounding error in the final position.
        EXPECT_EQ(node->getPositionX(), 100.f);
    }
}
