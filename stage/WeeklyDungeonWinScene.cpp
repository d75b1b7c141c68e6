/*
 * Walks the player through the results of a won weekly dungeon as a state machine on step_.
 * checkWinSceneShowType acts on the current step; closing a popup moves the step and calls it
 * again. Steps 1, 4 for clear rewards, 5 for event rewards and 3 for the stage reward are chained
 * here, with empty reward lists passed over, and step 8 is the closing lobby popup. The layout,
 * the result data and the shared popups come from ResultScreenLayer.
 */
#include "stage/WeeklyDungeonWinScene.h"

#include "data/progress/StagePlay.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostBridge.h"
#include "stage/ScreenRoutes.h"
#include "stage/ScreenWidgets.h"
#include "stage/WeeklyBackdrop.h"

using stage_ui::need;

namespace {
// Stands in when the progress names no illustration or one that is not a plain file name.
constexpr const char* kDefaultIllust = "illust_full_15.png";
}  // namespace


bool WeeklyDungeonWinScene::init() {
    if (!eng::Layer::init()) return false;
    if (!initResultLayout("Res/ui_weekly_dungeon_win.csb")) return true;
    stage_ = getWeeklyDungeonObjectP(play_->stageId);
    eng::Node* base = base_.get();
    addWeeklyBackdrop(base, need(base, "bg"));
    return true;
}

void WeeklyDungeonWinScene::showBoxReward() {
    // Looked up again because init returns before its own lookup when the result layout is
    // missing.
    stage_ = play_ ? getWeeklyDungeonObjectP(play_->stageId) : nullptr;
    showWinBanner();
    checkWinSceneShowType();
}

// Steps without anything to show call this method again at once. With both reward lists empty, one
// call runs from 0 through 1, 4 and 5 to 3.
void WeeklyDungeonWinScene::checkWinSceneShowType() {
    if (step_ == 0) goStep(1);
    switch (step_) {
        // The step numbers are not the order of play: 4 and 5 come before 3.
        case 1: goStep(4); checkWinSceneShowType(); break;
        case 4:
            if (!result_.rewards.empty()) showClearRewardPopup();
            else { goStep(5); checkWinSceneShowType(); }
            break;
        case 5:
            if (!result_.eventRewards.empty()) showEventRewardPopup();
            else { goStep(3); checkWinSceneShowType(); }
            break;
        case 3: showStageWinReward(); break;
        case 6: showPopupMessage(); break;  // goes on at once without messages
        case 7: checkFeedbackPopupMsg(); break;
        // Takes step 8 and other numbers without a case, so the sequence ends in the lobby popup.
        default: popupNextStage(); break;
    }
}

void WeeklyDungeonWinScene::showEventRewardPopup() {
    // Several event rewards follow one another through the same commonPopup_, so the former one
    // has to go first.
    removePopupNode();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_common_feedback.csb");
    if (!popup) return;
    commonPopup_ = popup;
    addChild(popup, 1);
    // The week's illustration: a plain file name from the server document.
    std::string illust = getGameProgressP()->weeklyValue;
    if (illust.empty() || illust == "-1") illust = kDefaultIllust;
    if (!eng::isPlainRelativePath(illust)) {
        ENG_WARN("weekly results: illustration '%s' is not a plain file name", illust.c_str());
        illust = kDefaultIllust;
    }
    stage_ui::loadImage(need(popup, "character"), "Res/illust/" + illust);
    if (eng::Node* box = need(popup, "box_popup_message")) {
        // Both buttons lead to the same step forward; closing the popup does not skip the
        // remaining rewards.
        for (const char* b : {"button_ok", "button_close"})
            stage_ui::onClick(need(box, b), [this] { popupClearRewardCloseButton(); });
        std::string contents;
        // index_ is the place in the event rewards. Outside the list, or with a mark other than 1
        // or 2, the text is set empty.
        if (index_ >= 0 && size_t(index_) < result_.eventRewards.size()) {
            const int mark = result_.eventRewards[size_t(index_)].mark;
            if (mark == 1) contents = getLocalString("wdn_flash_rwd_collect");
            else if (mark == 2) contents = getLocalString("wdn_score_rwd_collect");
        }
        stage_ui::setTextOf(box, "text_contents", contents);
    }
}

void WeeklyDungeonWinScene::popupClearRewardCloseButton() {
    // The close handler is shared with the popups of other steps, which the base class handles;
    // only event rewards are counted here.
    if (step_ != 5) {
        ResultScreenLayer::popupClearRewardCloseButton();
        return;
    }
    removePopupNode();
    // With two rewards and index_ at 0, the first close shows the second popup and the next close
    // goes on to step 3.
    ++index_;
    if (size_t(index_) < result_.eventRewards.size()) {
        showEventRewardPopup();
    } else {
        goStep(3);
        checkWinSceneShowType();
    }
}

void WeeklyDungeonWinScene::showTotalScore() { showTotalScoreOf(GameGoogleApiClient::getInstance()->weeklyScore); }

void WeeklyDungeonWinScene::checkFeedbackPopupMsg() {
    // No feedback overlay shows over this screen: go on to the lobby popup either way.
    if (play_ && !play_->feedback.empty()) ENG_LOG("weekly results: feedback '%s' is not shown here", play_->feedback.c_str());
    goStep(8);
    checkWinSceneShowType();
}

void WeeklyDungeonWinScene::popupNextStage() {
    eng::Node* popup = openNextStagePopup();
    if (!popup) return;
    if (eng::Node* panel = need(popup, "panel_nextstage")) {
        eng::Node* next = need(panel, "button_nextstage");
        eng::Node* lobby = need(panel, "button_lobby");
        stage_ui::setVisible(need(panel, "button_replay"), false);
        stage_ui::setVisible(next, false);
        stage_ui::loadImage(lobby, getLocalImgFname("backlobby.png"));
        stage_ui::onClick(lobby, [this] { pressPopupkButton("button_lobby"); });
        // The lobby button takes the place of the hidden next-stage button, so the popup has no
        // gap there.
        if (lobby && next) lobby->setPosition(next->getPosition());
    }
    showLeaderboardBtn(need(popup, "panel_social"));
}

void WeeklyDungeonWinScene::showLeaderboardBtn(eng::Node* panel) {
    if (!panel) return;
    stage_ui::setVisible(need(panel, "leaderboard_ios"), false);
    stage_ui::setVisible(need(panel, "leaderboard_google"), false);
}

void WeeklyDungeonWinScene::pressLeaderboardButton() { displayingLeaderboard(g_stagePointsBoardId); }

void WeeklyDungeonWinScene::pressPopupkButton(const std::string& buttonName) {
    // choice_ is -1 until a button has been accepted. The first press sets it to 2, so another
    // press during the scene change is ignored.
    if (buttonName != "button_lobby" || choice_ != -1) return;
    if (eng::Node* popup = nextPopup_.get())
        if (auto* w = dynamic_cast<eng::ui::Widget*>(eng::ui::seekByName(popup, buttonName))) w->setTouchEnabled(false);
    choice_ = 2;
    checkRunBtnType();
}

void WeeklyDungeonWinScene::checkRunBtnType() {
    RouteArgs args;
    args.flag = true;  // gotoWeeklyDungeonScene(true): the lobby music restarts
    ScreenRoutes::get().go(routes::kWeeklyDungeon, args);
}

void WeeklyDungeonWinScene::showPopUpRewardRandombox() { openRandomBoxPopup(); }
void WeeklyDungeonWinScene::pressRandomBoxButton() { grantRandomBox(); }
void WeeklyDungeonWinScene::popupBoxRewardBackButton() { removePopUpBoxOpenReward(); }

// Looks at what is open from the top down: an overlay first, then the common popup, then the
// closing step. Each press handles one of these and returns.
void WeeklyDungeonWinScene::onBackKey() {
    eng::WeakRef<eng::Node>* overlays[] = {&feedback_, &boxPopup_, &randomBox_};
    for (auto* p : overlays) {
        if (eng::Node* n = p->get()) {
            n->removeFromParent();
            p->reset();
            // Pending timed steps must be cancelled before the jump to 8, or one of them could
            // still fire and move the sequence again.
            cancelTimedSteps();
            goStep(8);
            checkWinSceneShowType();
            return;
        }
    }
    if (eng::Node* popup = commonPopup_.get()) {
        popup->removeFromParent();
        commonPopup_.reset();
        int next = step_;
        // From the clear rewards the sequence goes on to the event rewards. From an event reward
        // it jumps to the lobby popup, skipping the remaining event rewards and step 3. Any other
        // step is kept and run again.
        if (step_ == 4) next = 5;
        else if (step_ == 5) next = 8;
        goStep(next);
        checkWinSceneShowType();
        return;
    }
    // In the lobby popup the back key does the same as the lobby button.
    if (step_ == 8) {
        checkRunBtnType();
        return;
    }
    // With nothing open in the middle of the sequence, the back key skips the rest and brings up
    // the lobby popup.
    cancelTimedSteps();
    goStep(8);
    checkWinSceneShowType();
}
