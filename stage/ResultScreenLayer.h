// What the stage and weekly dungeon results screens share: the result record, the layout
// with the party's illustrations, the win banner, the clear reward popups, the dropped item
// list, the experience count-up across levels, the unlock message popups and the popups they
// hold. Each screen runs its own step sequence (checkWinSceneShowType) over these.
//
// cancelTimedSteps stops every pending step call and shows a running count-up at its end, so a
// jump to the last step leaves nothing that reopens an earlier one.
#pragma once

#include <string>
#include <vector>

#include "data/progress/Progress.h"
#include "data/progress/ScreenServices.h"
#include "data/records/HeroInfo.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "stage/CommonBasicPopup.h"

class ResultScreenLayer : public eng::Layer, public CommonPopupHost {
public:
    static constexpr float kStarSeconds = 1.f;
    static constexpr float kAfterCountUpSeconds = 3.5f;

    // A new scene holding a new T under tag 1000000, and the T of a scene.
    template <class T>
    static eng::Scene* sceneWith() {
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(T::create(), 0, kScreenLayerTag);
        return scene;
    }
    template <class T>
    static T* layerOf(eng::Scene* scene) {
        return scene ? dynamic_cast<T*>(scene->getChildByTag(kScreenLayerTag)) : nullptr;
    }

    // The booking's record (before showBoxReward).
    virtual void setResult(const StageResultRecord& result);
    virtual void showBoxReward() = 0;
    virtual void checkWinSceneShowType() = 0;
    virtual void onBackKey() = 0;

    void showClearRewardPopup();
    virtual void popupClearRewardCloseButton();
    void showPlayingRewardItemList();
    virtual void showTotalScore() = 0;
    void frameTickUpdate(float dt);
    void showPopupMessage();

    void replaceCommonPopup(eng::Node* popup) override;
    void pressPopUpCloseButton() override;
    void replaceBoxRewardPopup(eng::Node* popup);
    void removePopupNode();
    void removePopUpBoxOpenReward();
    void removePopUpRewardRandomBox();
    void removeFeedbackEmptyLayer();

    // ---- state, for tests
    int step() const { return step_; }
    int stepIndex() const { return index_; }
    float shownExp() const { return exp_; }
    int shownLevel() const { return level_; }
    eng::Node* base() const { return base_.get(); }
    eng::Node* commonPopup() const { return commonPopup_.get(); }
    eng::Node* boxOpenPopup() const { return boxPopup_.get(); }
    eng::Node* randomBoxPopup() const { return randomBox_.get(); }
    eng::Node* feedbackOverlay() const { return feedback_.get(); }
    eng::Node* nextStagePopup() const { return nextPopup_.get(); }

protected:
    static constexpr const char* kStarKey = "win_star";
    static constexpr const char* kCountUpKey = "win_countup";
    static constexpr const char* kAfterCountUpKey = "win_after_countup";
    static constexpr const char* kLootStartKey = "win_loot_start";

    static int percentOf(float value, float max);
    static void setGauge(eng::Node* gauge, int percent);

    // Loads the layout, keeps its "base", fills the panel titles and the illustrations, and
    // listens to the back key; false when the layout or its base is missing.
    bool initResultLayout(const std::string& file);
    // Music, the per-language banner "win" and its particles; the banner or null.
    eng::Node* showWinBanner();
    // Step 3: the loot, the screen's currencies, the experience panels, the count-up.
    void showLootAndStartCountUp();
    // The random box popup (z 1); false when its layout is missing.
    bool openRandomBoxPopup();
    // Its button: once per box, the play-gem bonus when due, else a clear random box reward,
    // shown in the box-open popup (host type 13) when the screen is a BoxRewardPopupHost.
    void grantRandomBox();
    virtual void fillCurrencies(eng::Node* info) { (void)info; }
    void showTotalScoreOf(int score);
    // Step 8: the feedback overlay and the random box go, "popup_nextstage" comes (z 3); null
    // when its layout is missing.
    eng::Node* openNextStagePopup();
    void updateExpWidgets();
    void goStep(int step);
    void cancelTimedSteps();
    // The host type of the unlock message popups (25 stage, 26 weekly).
    virtual int popupHostType() const = 0;
    // The step after the last clear reward.
    virtual int stepAfterClearRewards() const = 0;

    eng::WeakRef<eng::Node> commonPopup_, boxPopup_, randomBox_, feedback_, nextPopup_, base_;
    std::vector<_MMSDI_REWARD_NFO> boxRewards_;
    StageResultRecord result_;
    int level_ = 0;
    float exp_ = 0.f;
    float maxExp_ = 1.f;
    _ST_STAGE_PLAY* play_ = nullptr;
    _ST_STAGE_OBJECT* stage_ = nullptr;
    int choice_ = -1;
    int step_ = 0;
    int index_ = 0;
    float expStep_ = 1.f;
    bool countingUp_ = false;
    _ST_J_HERO_INFO* leader_ = nullptr;
};
