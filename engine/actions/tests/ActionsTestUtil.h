// The fixture of the action tests: a running scene with one node in it; frames go through the
// director's main loop, so the actions run through the real manager and removed nodes die at
// the end of the frame.
#pragma once

#include <gtest/gtest.h>

#include "engine/actions/Actions.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace eng::atest {

constexpr float kFrame = 1.f / 60.f;

class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop(0.f);
        node = Node::create();
        scene->addChild(node);
    }
    void TearDown() override {
        Director::destroyInstance();
        AutoreleasePool::instance().drain();
    }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) director->mainLoop(dt);
    }
    size_t running() const { return node->getNumberOfRunningActions(); }

    Director* director = nullptr;
    Scene* scene = nullptr;
    Node* node = nullptr;
};

inline void expectVec(Vec2 actual, Vec2 expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

}  // namespace eng::atest
