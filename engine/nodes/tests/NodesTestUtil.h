// The scene the node tests draw: a running scene under a headless renderer at a fixed frame
// time, with fresh caches and a temporary folder first in the search paths.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/tests/RenderTestUtil.h"

namespace eng {


// A running scene drawn by a headless renderer at a fixed frame time.
class NodesTest : public rtest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        director = Director::getInstance();
        director->getView().setDesignResolutionSize(640, 360, ResolutionPolicy::ShowAll);
        director->getView().setFrameSize(640, 360);
        director->setRenderer(&renderer);
        scene = Scene::create();
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        director->setRenderer(nullptr);
        RenderFixture::TearDown();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) director->mainLoop(1.f / 60.f);
    }
    Director* director = nullptr;
    Scene* scene = nullptr;
    HeadlessRenderer renderer;
};

}  // namespace eng
