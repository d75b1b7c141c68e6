// The transit scene of a full-screen ad: shows the ad, waits for it to be dismissed, then
// goes on to the next screen. (The full-screen placement is never available, so the screens
// that could use it go on directly.)
#pragma once

#include "engine/core/Scene.h"

class EmptyScene : public eng::Layer {
public:
    static constexpr int kTag = 1000000;
    enum NextAction { kNone = 0, kGotoLobby = 1, kGotoWeeklyDungeon = 2, kReplayStage = 3, kNextStage = 4 };
    enum AdState { kIdle = 0, kAdShown = 1, kAdDismissed = 2, kDone = 3 };

    static eng::Scene* createScene();
    static EmptyScene* create() { return eng::createAutoreleased<EmptyScene>(); }
    bool init() override;

    void showFullScreenAd(int nextAction);
    void showEndCutscene();

    int getNextAction() const { return nextAction_; }
    int getAdState() const { return adState_; }
    void setAdState(int state) { adState_ = state; }
    // One frame's check (scheduled by showFullScreenAd).
    void checkAdState(float dt);

private:
    int nextAction_ = kNone;
    int adState_ = kIdle;
};
