// The transit screen between a screen that starts a battle and the battle: it clears the
// weekly target counters, waits 0.7 s, then stops the music, purges the engine's caches,
// asks the host for a garbage collection and replaces itself with the battle scene at once.
#pragma once

#include "engine/core/Scene.h"

class LoadingScene : public eng::Layer {
public:
    static constexpr float kDelay = 0.7f;
    // The target type: 1 the battle scene (the only one; the scene does not branch on it).
    static eng::Scene* createScene(int targetSceneType);
    static LoadingScene* create() { return eng::createAutoreleased<LoadingScene>(); }
    bool init() override;
    void goPlayScene();
};
