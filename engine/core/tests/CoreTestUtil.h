// Helpers shared by the core tests: a near-equality check for points and a node that logs
// its life-cycle calls, and a scene with one such node.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace eng::ctest {

inline void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

// A node that counts its life-cycle calls and can run a hook inside update().
class Probe : public Node {
public:
    static Probe* create() { return createAutoreleased<Probe>(); }
    void onEnter() override {
        Node::onEnter();
        log->push_back(getName() + ".enter");
    }
    void onExit() override {
        Node::onExit();
        log->push_back(getName() + ".exit");
    }
    void update(float) override {
        ++updates;
        if (onUpdate) onUpdate(this);
    }
    ~Probe() override {
        if (destroyed) *destroyed = true;
    }
    std::vector<std::string>* log = &ownLog;
    std::vector<std::string> ownLog;
    std::function<void(Probe*)> onUpdate;
    int updates = 0;
    bool* destroyed = nullptr;
};

// A new scene holding one probe named `name` that writes its enter and exit calls into `log`.
inline Scene* sceneWithProbe(const std::string& name, std::vector<std::string>* log) {
    Scene* scene = Scene::create();
    Probe* probe = Probe::create();
    probe->setName(name);
    probe->log = log;
    scene->addChild(probe);
    return scene;
}

}  // namespace eng::ctest
