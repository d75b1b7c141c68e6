// Fixture of the unit tests: the sample content pack built once per test program into a
// temporary Res/ (tables enciphered, placeholder art generated), the tables loaded, a
// headless director with a running scene, and a test world on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "battle/units/testing/UnitTestWorld.h"
#include "engine/testing/HeadlessDriver.h"

class UnitTestContent : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Steps the engine n frames of 1/60 s (actions, skeletons, autorelease).
    void frames(int n);
    // Replaces one table for this test (header line first) and reloads it.
    void putTable(const std::string& name, const std::string& text);
    // A hero record as the band would hold it after the stat calculation: full attributes
    // from the hero's id, the given level and HP / MP.
    static _ST_J_HERO_INFO makeHero(const std::string& heroId, int level = 10);

    std::unique_ptr<eng::HeadlessDriver> driver;
    eng::Scene* stage = nullptr;
    std::unique_ptr<UnitTestWorld> world;
};
