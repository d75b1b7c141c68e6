/*
 * Runs the lost screen from its layout to the player's choice. init builds the layout and starts
 * the music, setResult stores the counters, and showStageFailReward shows them and starts the
 * timer for the retry popup. The popup's buttons empty the screen before they start the stage
 * again or take the lobby route. Taps on the illustration go their own way through talkIndex,
 * which picks the line and the bonus.
 */
#include "stage/StageFailScene.h"

#include "app/services/GameSound.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/SafeFormat.h"
#include "engine/ui/LayoutLoader.h"
#include "stage/ScreenRoutes.h"
#include "stage/ScreenWidgets.h"

using stage_ui::need;

// A global, so the count belongs to the last screen created: init sets it back to 0.
int talkIndex = 0;

namespace {
constexpr const char* kRetryKey = "fail_retry";
constexpr float kToastSeconds = 3.f;
}  // namespace

eng::Scene* StageFailScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(StageFailScene::create(), 0, kScreenLayerTag);
    return scene;
}

StageFailScene* StageFailScene::fromScene(eng::Scene* scene) {
    return scene ? dynamic_cast<StageFailScene*>(scene->getChildByTag(kScreenLayerTag)) : nullptr;
}

bool StageFailScene::init() {
    if (!eng::Layer::init()) return false;
    nodeMoveToCenterPos(this, true);
    talkIndex = 0;
    if (eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/ui_stage_loose.csb")) {
        addChild(layout);
        base_ = need(layout, "base");
    }
    if (eng::Node* info = base_ ? need(base_.get(), "panel_info") : nullptr) {
        stage_ui::loadImage(need(info, "win"), getLocalImgFname("fail.png"));
        if (eng::Node* illust = need(info, "illust")) {
            stage_ui::onClick(illust, [this] { pressRabbit(); });
            stage_ui::setTextOf(illust, "text", getLocalString("fail_0"));
        }
    }
    GameSound::getInstance()->gameStopBackgroundMusic(true);
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_fail", false);
    return true;
}

void StageFailScene::setResult(const StageResultRecord& result) {
    gold_ = result.gold;
    gems_ = result.gems;
    luckyCatsFound_ = result.luckyCatsFound;
    luckyCatsPlaced_ = result.luckyCatsPlaced;
    items_ = result.items;
}

void StageFailScene::showStageFailReward() {
    if (eng::Node* vc = base_ ? need(base_.get(), "panel_vc") : nullptr) {
        stage_ui::setTextOf(vc, "bmfont_gold_number", "0");
        stage_ui::setTextOf(vc, "bmfont_gem_number", "0");
        stage_ui::setTextOf(vc, "bmfont_mana_number", eng::formatText("%d", luckyCatsFound_));
        // The zeros above are therefore seen only when at least one cat was found; otherwise the
        // whole panel goes.
        if (luckyCatsFound_ < 1) vc->setVisible(false);
    }
    scheduleOnce([this](float) { popupNextStage(); }, kRetryDelay, kRetryKey);
}

void StageFailScene::popupNextStage() {
    // The timer and a direct call can both arrive here; while one popup is open, a second is not
    // added.
    if (retry_) return;
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_retry.csb");
    if (!popup) return;
    retry_ = popup;
    addChild(popup, 999);
    if (eng::Node* panel = need(popup, "panel_nextstage")) {
        eng::Node* replay = need(panel, "button_replay");
        eng::Node* lobby = need(panel, "button_lobby");
        stage_ui::loadImage(replay, getLocalImgFname("replay.png"));
        stage_ui::loadImage(lobby, getLocalImgFname("backlobby.png"));
        stage_ui::onClick(replay, [this] { pressPopupButton("button_replay"); });
        stage_ui::onClick(lobby, [this] { pressPopupButton("button_lobby"); });
    }
}

void StageFailScene::pressPopupButton(const std::string& buttonName) {
    // The screen is emptied and its references cleared before allCleanupMemory runs and before the
    // next screen is asked for. Nothing after this line may use a widget of the layout.
    removeAllChildren();
    retry_.reset();
    base_.reset();
    allCleanupMemory();
    if (buttonName == "button_replay") {
        stageReplay();
    } else if (buttonName == "button_lobby") {
        RouteArgs args;
        args.number = 1;  // gotoLobby2(true): at once, the music stopped
        args.flag = true;
        ScreenRoutes::get().go(routes::kLobby, args);
    }
}

void StageFailScene::pressRabbit() {
    eng::Node* illust = base_ ? need(base_.get(), "illust") : nullptr;
    if (!illust) return;
    // n is the number of taps before this one: the first tap has n 0 and shows fail_0, the line
    // init already put there. Values 0 to 9 pick a spoken line, and later ones show the number
    // itself, so n 57 shows "57". The tests for 100 and 1000 must come before the general n < 1000
    // case, or 100 would show as a plain number without its bonus.
    const int n = talkIndex;
    std::string line;
    int bonus = 0;
    if (n < 10) line = getLocalString(eng::formatText("fail_%d", n));
    else if (n == 100) line = getLocalString("fail_100"), bonus = 100;
    else if (n == 1000) line = getLocalString("fail_1000"), bonus = 1000;
    else if (n < 1000) line = eng::formatText("%d", n);
    // Past 1000 there is no line left, so the illustration is hidden instead of getting an empty
    // text.
    if (n > 1000) {
        illust->setVisible(false);
    } else {
        stage_ui::setTextOf(illust, "text", line);
    }
    if (bonus > 0) {
        addGold(bonus);
        showShortMessage(eng::formatText("%d Gold", bonus), getCommonColor("color_gold"), kToastSeconds, nullptr);
    }
    ++talkIndex;
}

void stageReplay() {
    const _ST_STAGE_PLAY* play = getStagePlayP();
    // The stage id and play type are read from the current record and handed back to select the
    // same stage. startStagePlay follows before the loading route, so the play has been started
    // when the loading screen is asked for.
    setStagePlay(play->stageId, play->playType);
    startStagePlay();
    RouteArgs args;
    args.number = 1;
    args.flag = true;  // no fade
    ScreenRoutes::get().go(routes::kStageLoading, args);
}
