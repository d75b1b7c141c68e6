#include "stage/StageWinScene.h"

#include <algorithm>
#include <cmath>

#include "app/services/GameSound.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Rewards.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/records/ItemInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Widget.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostBridge.h"
#include "stage/ScreenRoutes.h"
#include "stage/ScreenWidgets.h"
#include "stage/ServerEventSymbol.h"
#include "stage/StageWinActions.h"
#include "stage/overlay/EffColorLayer.h"
#include "stage/overlay/EmptyLayer.h"

using stage_ui::need;

namespace {



// gotoLobby(true): the act stage map with its fade, the music stopped.
void goLobby() {
    RouteArgs args;
    args.flag = true;
    ScreenRoutes::get().go(routes::kLobby, args);
}



}  // namespace


bool StageWinScene::init() {
    if (!eng::Layer::init()) return false;
    if (!initResultLayout("Res/ui_stage_win.csb")) return true;
    stage_ = lookUpStage(play_->stageId);
    eng::Node* base = base_.get();
    if (eng::Node* info = need(base, "panel_info")) {
        stage_ui::setTextOf(info, "text_record", getLocalString("Record"));
        stage_ui::onClick(info, [this] { pressWinSceneShowType(); });
    }
    stage_ui::onClick(need(base, "illust_panel"), [this] { pressWinSceneShowType(); });
    return true;
}

_ST_STAGE_OBJECT* StageWinScene::lookUpStage(const std::string& id) const {
    if (!play_) return nullptr;
    if (play_->playType == PLAY_ACT_DUNGEON) return getActDungeonObjectP(getGameProgressP()->actId, id);
    if (play_->playType == PLAY_STAGE) return getStageObjectP(id);
    return nullptr;
}

void StageWinScene::setResult(const StageResultRecord& result) {
    ResultScreenLayer::setResult(result);
    stars_ = result.stars.value_or(1.f);
    stage_ = lookUpStage(play_ ? play_->stageId : "-1");
}

void StageWinScene::showBoxReward() {
    if (eng::Node* win = showWinBanner()) {
        eng::Node* badge = eng::Node::create();
        const float scale = win->getScale();
        if (scale > 0.f && scale < 1.f) badge->setScale(1.f / scale);
        badge->setPosition(0.f, win->getContentSize().height * scale - 30.f);
        win->addChild(badge);
        badge_ = badge;
        GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
        if (stage_) {
            if (auto* e = info->getOneSeverGoldEventInfo(stage_->id)) addSeverEventSymbol(badge, e, 1);
            if (auto* e = info->getOneSeverExpEventInfo(stage_->id)) addSeverEventSymbol(badge, e, 2);
        }
    }
    checkWinSceneShowType();
}


void StageWinScene::checkWinSceneShowType() {
    if (step_ == 0) goStep(1);
    switch (step_) {
        case 1: showPopUpRewardRandombox(); break;
        case 4:
            if (!result_.rewards.empty()) showClearRewardPopup();
            else { goStep(2); checkWinSceneShowType(); }
            break;
        case 2:
            scheduleOnce([this](float) { showStageStarShow(); }, kStarSeconds, kStarKey);
            break;
        case 3: showStageWinReward(); break;
        case 6: showPopupMessage(); break;  // goes on at once without messages
        case 7: checkFeedbackPopupMsg(); break;
        default: popupNextStage(); break;
    }
}

// ---- step 1: the random box

void StageWinScene::showPopUpRewardRandombox() {
    if (!openRandomBoxPopup()) {
        goStep(4);
        checkWinSceneShowType();
    }
}

void StageWinScene::pressRandomBoxButton() { grantRandomBox(); }

void StageWinScene::popupBoxRewardBackButton() {
    removePopUpBoxOpenReward();
    goStep(4);
    checkWinSceneShowType();
}

// ---- step 4: the clear rewards



// ---- step 2: the stars

void StageWinScene::showStageStarShow() {
    if (starCounter_ > 3) {
        goStep(3);
        scheduleOnce([this](float) { checkWinSceneShowType(); }, kStarSeconds, kLootStartKey);
        return;
    }
    if (starCounter_ >= 0) {
        if (stars_ > float(starCounter_)) {
            if (eng::Node* base = base_.get())
                stage_ui::setVisible(need(base, eng::formatText("star_%d", starCounter_)), true);
        } else {
            starCounter_ = 4;
        }
    }
    scheduleOnce([this](float) { showStageStarShow(); }, kStarSeconds, kStarKey);
    ++starCounter_;
}

void StageWinScene::showAllStars() {
    eng::Node* base = base_.get();
    if (!base) return;
    for (int i = 0; i < 3; ++i)
        if (stars_ > float(i)) stage_ui::setVisible(need(base, eng::formatText("star_%d", i)), true);
}

void StageWinScene::pressWinSceneShowType() {
    if (step_ == 2 && starCounter_ <= 2) {
        showAllStars();
        starCounter_ = 4;
    }
}

// ---- step 3: loot and experience

void StageWinScene::fillCurrencies(eng::Node* info) {
    eng::Node* vc = need(info, "panel_vc");
    if (!vc) return;
    int gold = result_.gold;
    if (stage_)
        if (auto* e = GamePlayCommonInfo::getInstance()->getOneSeverGoldEventInfo(stage_->id))
            gold = int(float(gold) * float(e->num) / 100.f);
    if (play_) gold += play_->gold;
    if (eng::Node* box1 = need(vc, "box_vc1")) {
        stage_ui::setTextOf(box1, "bmfont_gold_number", eng::formatText("%d", gold));
        if (eng::Node* slot = need(box1, "clear_slot"))
            if (stage_ && float(stage_->bestScore) < stage_->reward.score.scr) stage_ui::setVisible(need(slot, "on"), false);
    }
    stage_ui::setTextOf(vc, "bmfont_mana_number", eng::formatText("%d / %d", result_.luckyCatsFound, result_.luckyCatsPlaced));
    stage_ui::setTextOf(vc, "bmfont_gem_number", eng::formatText("%d", (play_ ? play_->gem : 0) + result_.gems));
}


void StageWinScene::showTotalScore() { showTotalScoreOf(GameGoogleApiClient::getInstance()->mainBoardScore); }



// ---- step 6: unlock messages




// ---- step 7: feedback

void StageWinScene::checkFeedbackPopupMsg() {
    const std::string text = play_ ? play_->feedback : std::string();
    if (text.empty()) {
        goStep(8);
        checkWinSceneShowType();
        return;
    }
    removeFeedbackEmptyLayer();
    feedback_ = runCommonFeedbackPopup(getValueFromMemory(text, 0), getValueFromMemory(text, 1));
    if (!feedback_) {
        goStep(8);
        checkWinSceneShowType();
    }
}

// ---- step 8: the next-stage popup

void StageWinScene::popupNextStage() {
    eng::Node* popup = openNextStagePopup();
    if (!popup) return;
    if (eng::Node* panel = need(popup, "panel_nextstage")) {
        eng::Node* replay = need(panel, "button_replay");
        eng::Node* next = need(panel, "button_nextstage");
        eng::Node* lobby = need(panel, "button_lobby");
        stage_ui::loadImage(replay, getLocalImgFname("replay.png"));
        stage_ui::loadImage(next, getLocalImgFname("next.png"));
        stage_ui::loadImage(lobby, getLocalImgFname("backlobby.png"));
        stage_ui::onClick(replay, [this] { pressPopupkButton("button_replay"); });
        stage_ui::onClick(lobby, [this] { pressPopupkButton("button_lobby"); });
        // The next stage only when its id names a stage record.
        const _ST_STAGE_OBJECT* nextStage = nextStageObject(stage_);
        stage_ui::setVisible(next, nextStage != nullptr);
        if (nextStage) stage_ui::onClick(next, [this] { pressPopupkButton("button_nextstage"); });
        if (nextStage && stage_ && nextStage->actId != stage_->actId && lobby && next) {
            lobby->setVisible(false);
            next->setPosition(lobby->getPosition());
        }
    }
    showLeaderboardBtn(need(popup, "panel_social"));
    GameGoogleApiClient::getInstance()->checkIncrementalAchievement();
    GameGoogleApiClient::getInstance()->checkUnlockAchievement();
}

void StageWinScene::showLeaderboardBtn(eng::Node* panel) {
    if (!panel) return;
    stage_ui::setVisible(need(panel, "leaderboard_ios"), false);
    eng::Node* google = need(panel, "leaderboard_google");
    stage_ui::setVisible(google, false);
    if (googleApiClientIsConnectedMyJNI()) {
        stage_ui::setVisible(google, true);
        stage_ui::onClick(google, [this] { pressLeaderboardButton(); });
    }
}

void StageWinScene::pressLeaderboardButton() { displayingLeaderboard(g_stagePointsBoardId); }

void StageWinScene::pressPopupkButton(const std::string& buttonName) {
    if (choice_ != -1) return;
    if (eng::Node* popup = nextPopup_.get())
        for (const char* b : {"button_replay", "button_nextstage", "button_lobby"})
            if (auto* w = dynamic_cast<eng::ui::Widget*>(eng::ui::seekByName(popup, b))) w->setTouchEnabled(false);
    choice_ = buttonName == "button_replay" ? 0 : buttonName == "button_nextstage" ? 1 : 2;
    checkRunBtnType();
}

void StageWinScene::checkRunBtnType() {
    if (choice_ == 0) {
        if (::winScnStageReplay()) showEndCutscene();
    } else if (choice_ == 1) {
        if (::winScnGotoNextStage()) showEndCutscene();
    } else {
        const bool considered = nextStageInAnotherAct() ||
                                (stage_ && (stage_->id == "stga5_4" || stage_->id == "stg_e2a4_4"));
        if (considered && winScnCheckActEndingCutscenePlay(getActDataWithId(getGameProgressP()->actId))) {
            showEndCutscene();
        } else {
            goLobby();
        }
    }
}

void StageWinScene::showEndCutscene() {
    const auto size = eng::Director::getInstance()->getWinSize();
    if (auto* black = EffColorLayer::create()) {
        black->setColor({0, 0, 0});
        black->setOpacity(255);
        black->setContentSize(size);
        addChild(black, 5);
        nodeMoveToBottomPos(black, false);
    }
    runCutsceneAniLayerWithScene(getActDataWithId(getGameProgressP()->actId).ending, this);
}

void StageWinScene::checkEpliogueCutsceneShow() { runCutsceneAniLayerWithScene("cutscene_epliogue.json", this); }

void StageWinScene::winScnGotoNextStage() { ::winScnGotoNextStage(); }
bool StageWinScene::winScnStageReplay() { return ::winScnStageReplay(); }

// ---- removers and the back key



void StageWinScene::jumpToNextStagePopup() {
    cancelTimedSteps();
    goStep(8);
    checkWinSceneShowType();
}

void StageWinScene::onBackKey() {
    eng::WeakRef<eng::Node>* open[] = {&feedback_, &boxPopup_, &randomBox_, &commonPopup_};
    for (auto* p : open) {
        if (eng::Node* n = p->get()) {
            n->removeFromParent();
            p->reset();
            jumpToNextStagePopup();
            return;
        }
    }
    if (step_ == 8) goLobby();
    else jumpToNextStagePopup();
}
