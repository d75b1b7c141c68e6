// The screen after a lost stage or act dungeon: nothing found is granted, so it shows zero
// gold and gems and the lucky cats found, and after 2 s offers a retry or the act stage map.
// Tapping the illustration makes it talk, and pays a small gold bonus at the 100th and the
// 1000th tap of this screen.
#pragma once

#include <string>
#include <vector>

#include "data/progress/ScreenServices.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

// Taps on the illustration of the lost screen; 0 when a lost screen is created.
extern int talkIndex;

class StageFailScene : public eng::Layer {
public:
    static constexpr float kRetryDelay = 2.f;

    static StageFailScene* create() { return eng::createAutoreleased<StageFailScene>(); }
    // A new scene holding the layer under tag 1000000.
    static eng::Scene* createScene();
    static StageFailScene* fromScene(eng::Scene* scene);
    bool init() override;

    // The booking's counters (before showStageFailReward).
    void setResult(const StageResultRecord& result);
    void showStageFailReward();
    void popupNextStage();
    void pressPopupButton(const std::string& buttonName);
    void pressRabbit();

    eng::Node* base() const { return base_.get(); }
    eng::Node* retryPopup() const { return retry_.get(); }

private:
    eng::WeakRef<eng::Node> base_, retry_;
    int gold_ = 0, gems_ = 0, luckyCatsFound_ = 0, luckyCatsPlaced_ = 0;
    std::vector<_PLAYING_REWARD_ITEM> items_;
};

// Starts the same stage again at once, from a fresh stage play record.
void stageReplay();
