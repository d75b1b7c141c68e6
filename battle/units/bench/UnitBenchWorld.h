// The units' test fixture (sample content and a test world over a real physics world),
// driven outside a test by the benchmarks: start() sets it up, stop() tears it down.
#pragma once

#include "battle/units/testing/UnitTestContent.h"

class UnitBenchWorld : public UnitTestContent {
public:
    void TestBody() override {}
    using UnitTestContent::makeHero;
    void start() {
        SetUpTestSuite();
        SetUp();
    }
    void stop() {
        TearDown();
        TearDownTestSuite();
    }
    UnitTestWorld* w() { return world.get(); }
};
