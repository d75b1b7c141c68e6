#include "app/services/EngineAnimation.h"

#include "engine/core/Director.h"

namespace {
bool g_stopped = false;
bool g_pausedByStop = false;
}  // namespace

void stopEngineAnimation() {
    if (g_stopped) return;
    g_stopped = true;
    eng::Director* d = eng::Director::getInstance();
    g_pausedByStop = !d->isPaused();
    if (g_pausedByStop) d->pause();
}

void startEngineAnimation() {
    if (!g_stopped) return;
    g_stopped = false;
    if (g_pausedByStop) eng::Director::getInstance()->resume();
    g_pausedByStop = false;
}

bool isEngineAnimationStopped() { return g_stopped; }
