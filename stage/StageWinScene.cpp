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

constexpr const char* kStarKey = "win_star";
constexpr const char* kCountUpKey = "win_countup";
constexpr const char* kAfterCountUpKey = "win_after_countup";
constexpr const char* kLootStartKey = "win_loot_start";

// Field n (counted from 1) of a comma-separated row.
std::string field(const std::string& row, int n) { return getValueFromMemory(row, n - 1); }

// gotoLobby(true): the act stage map with its fade, the music stopped.
void goLobby() {
    RouteArgs args;
    args.flag = true;
    ScreenRoutes::get().go(routes::kLobby, args);
}

int percentOf(float value, float max) { return max < 1.f ? 0 : int(value / max * 100.f); }

void setGauge(eng::Node* gauge, int percent) {
    if (auto* bar = dynamic_cast<eng::ui::LoadingBar*>(gauge)) bar->setPercent(float(percent));
}

}  // namespace

eng::Scene* StageWinScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(StageWinScene::create(), 0, kScreenLayerTag);
    return scene;
}

StageWinScene* StageWinScene::fromScene(eng::Scene* scene) {
    return scene ? dynamic_cast<StageWinScene*>(scene->getChildByTag(kScreenLayerTag)) : nullptr;
}

bool StageWinScene::init() {
    if (!eng::Layer::init()) return false;
    nodeMoveToCenterPos(this, true);
    play_ = getStagePlayP();
    stage_ = lookUpStage(play_->stageId);
    leader_ = getBandHeroAt(0);

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/ui_stage_win.csb");
    if (!layout) return true;
    addChild(layout);
    base_ = need(layout, "base");
    eng::Node* base = base_.get();
    if (!base) return true;
    if (eng::Node* info = need(base, "panel_info")) {
        stage_ui::setTextOf(info, "text_item", getLocalString("Item"));
        stage_ui::setTextOf(info, "text_record", getLocalString("Record"));
        stage_ui::setTextOf(info, "text_exp", getLocalString("Exp"));
        if (eng::Node* total = need(info, "panel_totalscore")) {
            stage_ui::setTextOf(total, "text", getLocalString("Score"));
            stage_ui::setVisible(total, false);
        }
        stage_ui::onClick(info, [this] { pressWinSceneShowType(); });
    }
    if (eng::Node* illust = need(base, "illust_panel")) {
        for (int i = 0; i < 4; ++i) {
            eng::Node* image = need(illust, eng::formatText("illust_%d", i));
            const _ST_J_HERO_INFO* hero = getPartyHeroAt(i);
            stage_ui::setVisible(image, hero != nullptr);
            if (!hero) continue;
            if (eng::isPlainRelativePath(hero->portrait)) stage_ui::loadImage(image, "Res/illust/" + hero->portrait);
            else ENG_WARN("results: illustration '%s' is not a plain file name", hero->portrait.c_str());
        }
        stage_ui::onClick(illust, [this] { pressWinSceneShowType(); });
    }
    return true;
}

_ST_STAGE_OBJECT* StageWinScene::lookUpStage(const std::string& id) const {
    if (!play_) return nullptr;
    if (play_->playType == PLAY_ACT_DUNGEON) return getActDungeonObjectP(getGameProgressP()->actId, id);
    if (play_->playType == PLAY_STAGE) return getStageObjectP(id);
    return nullptr;
}

void StageWinScene::setResult(const StageResultRecord& result) {
    result_ = result;
    level_ = result.leaderLevel;
    exp_ = result.leaderExp;
    maxExp_ = result.leaderMaxExp > 0.f ? result.leaderMaxExp : 1.f;
    stars_ = result.stars.value_or(1.f);
    if (result.play) play_ = result.play;
    stage_ = lookUpStage(play_ ? play_->stageId : "-1");
}

void StageWinScene::showBoxReward() {
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_clear", false);
    leader_ = getBandHeroAt(0);
    eng::Node* base = base_.get();
    if (base) stage_ui::setVisible(need(base, "panel_info"), false);
    if (eng::Node* win = base ? need(base, "win") : nullptr) {
        stage_ui::loadImage(win, getLocalImgFname("win.png"));
        eng::Node* badge = eng::Node::create();
        const float s = win->getScale();
        if (s > 0.f && s < 1.f) badge->setScale(1.f / s);
        badge->setPosition(0.f, win->getContentSize().height * s - 30.f);
        win->addChild(badge);
        badge_ = badge;
        GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
        if (stage_) {
            if (auto* e = info->getOneSeverGoldEventInfo(stage_->id)) addSeverEventSymbol(badge, e, 1);
            if (auto* e = info->getOneSeverExpEventInfo(stage_->id)) addSeverEventSymbol(badge, e, 2);
        }
        if (auto* particles = eng::ParticleSystem::create("Res/effects/particle/win_particle.plist")) {
            particles->setBlendAdditive(true);
            particles->setAnchorPoint({0.5f, 0.5f});
            particles->setScale(2.f);
            const auto size = win->getContentSize();
            particles->setPosition(size.width / 2.f, size.height / 2.f);
            win->addChild(particles);
        }
    }
    checkWinSceneShowType();
}

void StageWinScene::goStep(int step) {
    step_ = step;
    index_ = 0;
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
        case 6:
            if (!result_.messages.empty()) showPopupMessage();
            else { goStep(7); checkWinSceneShowType(); }
            break;
        case 7: checkFeedbackPopupMsg(); break;
        default: popupNextStage(); break;
    }
}

// ---- step 1: the random box

void StageWinScene::showPopUpRewardRandombox() {
    removePopUpRewardRandomBox();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/ui_rewrard_randombox.csb");
    if (!popup) {
        goStep(4);
        checkWinSceneShowType();
        return;
    }
    randomBox_ = popup;
    addChild(popup, 1);
    if (eng::Node* panel = need(popup, "panel_randombox")) {
        if (eng::Node* todo = need(panel, "design_todo")) stage_ui::setText(todo, getLocalString(eng::ui::textOf(todo)));
        stage_ui::onClick(need(panel, "button_randombox"), [this] { pressRandomBoxButton(); });
    }
}

void StageWinScene::pressRandomBoxButton() {
    if (!randomBox_) return;  // one grant per box
    removePopUpRewardRandomBox();
    removeFeedbackEmptyLayer();
    initBoxOpenRewardArray(boxRewards_);
    GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
    _MMSDI_REWARD_NFO reward;
    resetRewardInfo(&reward);
    if (info->kind == 2 && info->secondsLeft <= 0.f) {
        addGem(info->gemCount);
        reward.type = REWARD_GEM;
        reward.count = info->gemCount;
        info->setPlayGemInfo();
    } else {
        _CLEAR_RN_BOX_OPEN_INFO box;
        winStageClearRndBoxReward(play_, stage_, &box, nullptr);
        const int count = std::atoi(box.value.c_str());
        if (box.type == "rwt_item" && box.itemPK != -1) {
            reward.type = REWARD_ITEM;
            reward.itemPK = box.itemPK;
            reward.id = box.item;
            reward.count = count;
        } else if (box.type == "rwt_recipe" && !box.item.empty() && box.item != "-1") {
            reward.type = REWARD_RECIPE;
            reward.id = box.item;
        } else if (box.type == "rwt_gold") { reward.type = REWARD_GOLD; reward.count = count; }
        else if (box.type == "rwt_stone") { reward.type = REWARD_STONE; reward.count = count; }
        else if (box.type == "rwt_gem") { reward.type = REWARD_GEM; reward.count = count; }
        else if (box.type == "rwt_exp") { reward.type = REWARD_EXP; reward.count = count; }
    }
    boxRewards_.push_back(reward);
    showPopupBoxOpenReward(this, 13);
    GameSound::getInstance()->gamePlayEffect("sdfx_boxopen", false);
}

void StageWinScene::popupBoxRewardBackButton() {
    removePopUpBoxOpenReward();
    goStep(4);
    checkWinSceneShowType();
}

// ---- step 4: the clear rewards

void StageWinScene::showClearRewardPopup() {
    removePopupNode();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_common_reward.csb");
    if (!popup) return;
    commonPopup_ = popup;
    addChild(popup, 1);
    if (eng::Node* info = need(popup, "info_panel")) {
        if (eng::Node* close = need(info, "btn_close")) {
            stage_ui::setText(close, getLocalString("Collect"));
            stage_ui::onClick(close, [this] { popupClearRewardCloseButton(); });
        }
        stage_ui::setTextOf(info, "text_open", getLocalString("Special Bonus"));
        if (index_ >= 0 && size_t(index_) < result_.rewards.size()) showPopupReward(&result_.rewards[size_t(index_)], info);
    }
}

void StageWinScene::popupClearRewardCloseButton() {
    removePopupNode();
    ++index_;
    if (step_ != 4) return;
    if (size_t(index_) < result_.rewards.size()) {
        showClearRewardPopup();
    } else {
        goStep(2);
        checkWinSceneShowType();
    }
}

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

void StageWinScene::showStageWinReward() {
    eng::Node* base = base_.get();
    eng::Node* info = base ? need(base, "panel_info") : nullptr;
    if (info) {
        stage_ui::setVisible(info, true);
        showPlayingRewardItemList();
        if (eng::Node* vc = need(info, "panel_vc")) {
            int gold = result_.gold;
            if (stage_)
                if (auto* e = GamePlayCommonInfo::getInstance()->getOneSeverGoldEventInfo(stage_->id))
                    gold = int(float(gold) * float(e->num) / 100.f);
            if (play_) gold += play_->gold;
            if (eng::Node* box1 = need(vc, "box_vc1")) {
                stage_ui::setTextOf(box1, "bmfont_gold_number", eng::formatText("%d", gold));
                if (eng::Node* slot = need(box1, "clear_slot"))
                    if (stage_ && float(stage_->bestScore) < stage_->reward.score.scr)
                        stage_ui::setVisible(need(slot, "on"), false);
            }
            stage_ui::setTextOf(vc, "bmfont_mana_number",
                                eng::formatText("%d / %d", result_.luckyCatsFound, result_.luckyCatsPlaced));
            stage_ui::setTextOf(vc, "bmfont_gem_number", eng::formatText("%d", (play_ ? play_->gem : 0) + result_.gems));
        }
        updateExpWidgets();
        if (eng::Node* band = need(info, "panel_band")) {
            stage_ui::setTextOf(band, "number_herolv", eng::formatText("%d", level_));
            setGauge(need(band, "exp_gauge"), percentOf(exp_, maxExp_));
            stage_ui::setVisible(need(band, "levelup"), false);
        }
    }
    const int currentLevel = leader_ ? leader_->level : level_;
    const float currentExp = leader_ ? leader_->exp : exp_;
    const float r = currentLevel == level_ ? 0.f : maxExp_ - exp_;
    expStep_ = std::max(1, int(r + currentExp) / 60);
    countingUp_ = true;
    schedule([this](float dt) { frameTickUpdate(dt); }, kCountUpKey);
    showTotalScore();
}

void StageWinScene::updateExpWidgets() {
    eng::Node* base = base_.get();
    eng::Node* exp = base ? need(base, "panel_exp") : nullptr;
    if (!exp) return;
    stage_ui::setTextOf(exp, "exp_number", eng::formatText("%d", int(exp_)));
    setGauge(need(exp, "exp_gauge"), percentOf(exp_, maxExp_));
}

void StageWinScene::showTotalScore() {
    eng::Node* base = base_.get();
    eng::Node* total = base ? need(base, "panel_totalscore") : nullptr;
    if (!total) return;
    stage_ui::setVisible(total, true);
    stage_ui::setTextOf(total, "score_number", eng::formatText("%d", GameGoogleApiClient::getInstance()->mainBoardScore));
}

void StageWinScene::frameTickUpdate(float) {
    if (!countingUp_) return;
    const int leaderLevel = leader_ ? leader_->level : level_;
    const float leaderExp = leader_ ? std::trunc(leader_->exp) : exp_;
    if (level_ != leaderLevel) {
        exp_ = std::min(exp_ + expStep_, maxExp_);
        updateExpWidgets();
        if (exp_ >= maxExp_) {
            level_ = leaderLevel;
            maxExp_ = leader_ ? std::max(1.f, std::trunc(leader_->maxExp)) : maxExp_;
            exp_ = 0.f;
        }
        return;
    }
    exp_ = std::min(exp_ + expStep_, leaderExp);
    updateExpWidgets();
    if (exp_ < leaderExp) return;
    eng::Node* base = base_.get();
    if (eng::Node* band = base ? need(base, "panel_band") : nullptr) {
        stage_ui::setTextOf(band, "number_herolv", eng::formatText("%d", leaderLevel));
        setGauge(need(band, "exp_gauge"), percentOf(exp_, maxExp_));
        if (play_ && play_->levelled) {
            eng::Node* up = need(band, "levelup");
            stage_ui::loadImage(up, getLocalImgFname("text_levelup.png"));
            stage_ui::setVisible(up, true);
        }
    }
    countingUp_ = false;
    unschedule(kCountUpKey);
    goStep(6);
    scheduleOnce([this](float) { checkWinSceneShowType(); }, kAfterCountUpSeconds, kAfterCountUpKey);
}

void StageWinScene::showPlayingRewardItemList() {
    eng::Node* base = base_.get();
    eng::Node* panel = base ? need(base, "item_panel") : nullptr;
    auto* scroll = dynamic_cast<eng::ui::ScrollView*>(panel ? need(panel, "item_scroll") : nullptr);
    if (!scroll) return;
    if (result_.items.empty()) {
        scroll->setVisible(false);
        return;
    }
    eng::Node* row0 = need(scroll, "item0");
    eng::Node* row1 = need(scroll, "item1");
    if (!row0 || !row1) return;
    row0->setVisible(false);
    row1->setVisible(false);
    const float left = row0->getPositionX(), y = row0->getPositionY();
    const float spacing = row1->getPositionX() - left;
    eng::Node* holder = eng::Node::create();
    holder->setAnchorPoint({0.f, 0.f});
    scroll->addChild(holder);
    float right = 0.f;
    for (size_t n = 0; n < result_.items.size(); ++n) {
        const auto& drop = result_.items[n];
        eng::Node* cell = eng::ui::LayoutLoader::createNode("Res/part_loot_item_info.csb");
        if (!cell) break;
        if (eng::Node* cellBase = need(cell, "base")) {
            cellBase->setOpacity(0);
            if (auto* w = dynamic_cast<eng::ui::Widget*>(need(cellBase, "item0"))) w->setTouchEnabled(false);
            _MMSDI_ITEM_INFO item;
            getItemInfoFromFile(&item, drop.itemId);
            if (eng::isPlainRelativePath(item.icon)) {
                stage_ui::loadImage(need(cellBase, "icon"), eng::formatText("Res/icon/itemicon/%s", item.icon));
            } else {
                eng::reportMissingLookup(eng::LookupKind::TableRow, drop.itemId, "item_data");
            }
            stage_ui::setTextOf(cellBase, "num", eng::formatText("%d", drop.count));
        }
        cell->setPosition(left + float(n) * spacing, y);
        holder->addChild(cell);
        right = left + float(n + 1) * spacing;
    }
    auto inner = scroll->getInnerContainerSize();
    if (right > inner.width) scroll->setInnerContainerSize({right, inner.height});
}

// ---- step 6: unlock messages

void StageWinScene::showPopupMessage() {
    removePopupNode();
    while (index_ >= 0 && size_t(index_) < result_.messages.size()) {
        const _ST_REWARD_DATA_INFO& m = result_.messages[size_t(index_)];
        const char* table = nullptr;
        const char* folder = nullptr;
        const char* messageKey = nullptr;
        int titleField = 2, contentsField = 3, iconField = 4;
        if (m.type == "msg_mastery_add") {
            table = "upgrade_data", folder = "Res/icon/rndicon/", messageKey = "mastery_unlock";
        } else if (m.type == "msg_skill_add") {
            table = "skill_data", folder = "Res/icon/skillicon/", messageKey = "msg_skill_unlock";
        } else if (m.type == "msg_medal_add") {
            table = "emblem_data", folder = "Res/bandrank/", messageKey = "msg_medal_unlock";
            titleField = 3, contentsField = 4, iconField = 2;
        }
        const std::string* row =
            table ? GameFileDataInfo::getInstance()->getValueDataFromKeyValMap(table, m.item) : nullptr;
        if (row) {
            const std::string icon = field(*row, iconField);
            std::string iconPath;
            if (eng::isPlainRelativePath(icon)) iconPath = folder + icon;
            else ENG_WARN("results: icon '%s' is not a plain file name", icon.c_str());
            showPopUpCommonBasic(this, 25, getLocalString(field(*row, titleField)),
                                 getLocalString(field(*row, contentsField)), iconPath, getLocalString(messageKey));
            return;
        }
        // A message without a row is skipped instead of stopping the sequence.
        if (table) eng::reportMissingLookup(eng::LookupKind::TableRow, m.item, table);
        else ENG_WARN("results: unknown unlock message '%s'", m.type.c_str());
        ++index_;
    }
    goStep(7);
    checkWinSceneShowType();
}

void StageWinScene::replaceCommonPopup(eng::Node* popup) {
    removePopupNode();
    commonPopup_ = popup;
}

void StageWinScene::pressPopUpCloseButton() {
    removePopupNode();
    ++index_;
    if (step_ != 6) return;
    if (size_t(index_) < result_.messages.size()) {
        showPopupMessage();
    } else {
        goStep(7);
        checkWinSceneShowType();
    }
}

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
    step_ = 8;
    removeFeedbackEmptyLayer();
    removePopUpRewardRandomBox();
    if (eng::Node* old = nextPopup_.get()) old->removeFromParent();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_nextstage.csb");
    if (!popup) return;
    nextPopup_ = popup;
    addChild(popup, 3);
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

void StageWinScene::removePopupNode() {
    if (eng::Node* p = commonPopup_.get()) p->removeFromParent();
    commonPopup_.reset();
}
void StageWinScene::removePopUpBoxOpenReward() {
    if (eng::Node* p = boxPopup_.get()) p->removeFromParent();
    boxPopup_.reset();
}
void StageWinScene::replaceBoxRewardPopup(eng::Node* popup) {
    removePopUpBoxOpenReward();
    boxPopup_ = popup;
}
void StageWinScene::removePopUpRewardRandomBox() {
    if (eng::Node* p = randomBox_.get()) p->removeFromParent();
    randomBox_.reset();
}
void StageWinScene::removeFeedbackEmptyLayer() {
    if (eng::Node* p = feedback_.get()) p->removeFromParent();
    feedback_.reset();
}

void StageWinScene::cancelTimedSteps() {
    unschedule(kStarKey);
    unschedule(kLootStartKey);
    unschedule(kAfterCountUpKey);
    if (countingUp_) {
        // Show the count-up at its end.
        countingUp_ = false;
        unschedule(kCountUpKey);
        if (leader_) {
            level_ = leader_->level;
            maxExp_ = std::max(1.f, std::trunc(leader_->maxExp));
            exp_ = std::trunc(leader_->exp);
        }
        updateExpWidgets();
        if (eng::Node* base = base_.get())
            stage_ui::setTextOf(base, "number_herolv", eng::formatText("%d", level_));
    }
}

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
