/*
 * Common base of the results screens, run as numbered steps with index_ as the position in the
 * current step's list. goStep records a step and checkWinSceneShowType is then called to act on
 * it. Step 4 shows the clear rewards one by one, the end of the experience count-up leads to step
 * 6 with the unlock messages, and those lead to step 7. initResultLayout and setResult supply the
 * nodes and data that the other methods use. Popups are held in member handles, and the old one is
 * removed before a new one opens.
 */
#include "stage/ResultScreenLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/services/GameSound.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Rewards.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "stage/BoxOpenRewardPopup.h"
#include "data/records/ItemInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenWidgets.h"

using stage_ui::need;

namespace {

// Field n (counted from 1) of a comma-separated row.
std::string field(const std::string& row, int n) { return getValueFromMemory(row, n - 1); }

// The row of a key-value table or of a value list ("emblem_data").
std::optional<std::string> rowOf(const std::string& table, const std::string& key) {
    // The key-value map is tried first, then the line list; the result is empty when neither has
    // the table.
    const GameFileDataInfo* data = GameFileDataInfo::getInstance();
    if (const std::string* row = data->getValueDataFromKeyValMap(table, key)) return *row;
    if (const std::vector<std::string>* list = data->getLineList(table)) return getKeyLineFromMemoryData(*list, key);
    return std::nullopt;
}

}  // namespace

// A maximum below 1 gives 0 instead of dividing by it. The result is cut, not rounded: 59 of 60
// gives 98.
int ResultScreenLayer::percentOf(float value, float max) { return max < 1.f ? 0 : int(value / max * 100.f); }

void ResultScreenLayer::setGauge(eng::Node* gauge, int percent) {
    if (auto* bar = dynamic_cast<eng::ui::LoadingBar*>(gauge)) bar->setPercent(float(percent));
}

// Returns false when the layout or its "base" node is missing. Later methods look up their widgets
// under base_ and test it each time.
bool ResultScreenLayer::initResultLayout(const std::string& file) {
    nodeMoveToCenterPos(this, true);
    play_ = getStagePlayP();
    leader_ = getBandHeroAt(0);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    eng::Node* layout = eng::ui::LayoutLoader::createNode(file);
    if (!layout) return false;
    addChild(layout);
    base_ = need(layout, "base");
    eng::Node* base = base_.get();
    if (!base) return false;
    if (eng::Node* info = need(base, "panel_info")) {
        stage_ui::setTextOf(info, "text_item", getLocalString("Item"));
        stage_ui::setTextOf(info, "text_exp", getLocalString("Exp"));
        if (eng::Node* total = need(info, "panel_totalscore")) {
            stage_ui::setTextOf(total, "text", getLocalString("Score"));
            // The total stays hidden until showTotalScoreOf shows it with a number.
            stage_ui::setVisible(total, false);
        }
    }
    if (eng::Node* illust = need(base, "illust_panel")) {
        // The four images match party places 0 to 3, and a place without a hero hides its image.
        for (int i = 0; i < 4; ++i) {
            eng::Node* image = need(illust, eng::formatText("illust_%d", i));
            const _ST_J_HERO_INFO* hero = getPartyHeroAt(i);
            stage_ui::setVisible(image, hero != nullptr);
            if (!hero) continue;
            if (eng::isPlainRelativePath(hero->portrait)) stage_ui::loadImage(image, "Res/illust/" + hero->portrait);
            else ENG_WARN("results: illustration '%s' is not a plain file name", hero->portrait.c_str());
        }
    }
    return true;
}

// The shown level and experience start from the values in the record, while leader_ holds the
// values the count-up runs towards. A maximum of 0 or less becomes 1 so the gauge has a usable
// divisor, and play_ keeps its earlier value when the record brings none.
void ResultScreenLayer::setResult(const StageResultRecord& result) {
    result_ = result;
    level_ = result.leaderLevel;
    exp_ = result.leaderExp;
    maxExp_ = result.leaderMaxExp > 0.f ? result.leaderMaxExp : 1.f;
    if (result.play) play_ = result.play;
}

// Returns the banner, or null when it is missing. The info panel is hidden here and comes back in
// showLootAndStartCountUp.
eng::Node* ResultScreenLayer::showWinBanner() {
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_clear", false);
    leader_ = getBandHeroAt(0);
    eng::Node* base = base_.get();
    if (base) stage_ui::setVisible(need(base, "panel_info"), false);
    eng::Node* win = base ? need(base, "win") : nullptr;
    if (!win) return nullptr;
    stage_ui::loadImage(win, getLocalImgFname("win.png"));
    if (auto* particles = eng::ParticleSystem::create("Res/effects/particle/win_particle.plist")) {
        particles->setBlendAdditive(true);
        particles->setAnchorPoint({0.5f, 0.5f});
        particles->setScale(2.f);
        const auto size = win->getContentSize();
        // Half the banner's size puts the particles at its centre: a 400 by 200 banner gives 200,
        // 100.
        particles->setPosition(size.width / 2.f, size.height / 2.f);
        win->addChild(particles);
    }
    return win;
}

// The panel is first filled with the starting level and experience, then frameTickUpdate is
// scheduled to raise them. The count-up is scheduled even without a panel, because its end is what
// moves the sequence on to step 6.
void ResultScreenLayer::showLootAndStartCountUp() {
    eng::Node* base = base_.get();
    eng::Node* info = base ? need(base, "panel_info") : nullptr;
    if (info) {
        stage_ui::setVisible(info, true);
        showPlayingRewardItemList();
        fillCurrencies(info);
        updateExpWidgets();
        if (eng::Node* band = need(info, "panel_band")) {
            stage_ui::setTextOf(band, "number_herolv", eng::formatText("%d", level_));
            setGauge(need(band, "exp_gauge"), percentOf(exp_, maxExp_));
            stage_ui::setVisible(need(band, "levelup"), false);
        }
    }
    const int currentLevel = leader_ ? leader_->level : level_;
    const float currentExp = leader_ ? leader_->exp : exp_;
    // On a level change the part missing from the old bar is added to the distance. From 80 of 100
    // to the next level at 580, r is 20 and the sum 600, so each tick adds 10. Sums below 120 give
    // 1, and the lower limit of 1 keeps the count moving when the division yields 0.
    const float r = currentLevel == level_ ? 0.f : maxExp_ - exp_;
    expStep_ = std::max(1, int(r + currentExp) / 60);
    countingUp_ = true;
    schedule([this](float dt) { frameTickUpdate(dt); }, kCountUpKey);
    showTotalScore();
}

void ResultScreenLayer::showTotalScoreOf(int score) {
    eng::Node* base = base_.get();
    eng::Node* total = base ? need(base, "panel_totalscore") : nullptr;
    if (!total) return;
    stage_ui::setVisible(total, true);
    stage_ui::setTextOf(total, "score_number", eng::formatText("%d", score));
}

// index_ restarts with the step because it points into a different list each time: rewards in step
// 4, messages in step 6.
void ResultScreenLayer::goStep(int step) {
    step_ = step;
    index_ = 0;
}

void ResultScreenLayer::showClearRewardPopup() {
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
        // An index outside the list leaves the popup open without a reward in it.
        if (index_ >= 0 && size_t(index_) < result_.rewards.size()) showPopupReward(&result_.rewards[size_t(index_)], info);
    }
}

// Closing one reward opens the next. With three rewards, closing the one at index 2 makes index_
// 3, which ends the list and moves to the step the screen names in stepAfterClearRewards. Outside
// step 4 the popup is only removed and the index advanced.
void ResultScreenLayer::popupClearRewardCloseButton() {
    removePopupNode();
    ++index_;
    if (step_ != 4) return;
    if (size_t(index_) < result_.rewards.size()) {
        showClearRewardPopup();
    } else {
        goStep(stepAfterClearRewards());
        checkWinSceneShowType();
    }
}

void ResultScreenLayer::updateExpWidgets() {
    eng::Node* base = base_.get();
    eng::Node* exp = base ? need(base, "panel_exp") : nullptr;
    if (!exp) return;
    stage_ui::setTextOf(exp, "exp_number", eng::formatText("%d", int(exp_)));
    setGauge(need(exp, "exp_gauge"), percentOf(exp_, maxExp_));
}

// One tick of the count-up. While the levels differ, the bar fills to its maximum, then takes the
// leader's level and restarts at 0; after that it climbs to the leader's experience. level_ jumps
// straight to the final level, so a gain of several levels fills the old bar only once.
void ResultScreenLayer::frameTickUpdate(float) {
    if (!countingUp_) return;
    const int leaderLevel = leader_ ? leader_->level : level_;
    // Without a leader the target is the shown value itself, so the count ends on its first tick.
    const float leaderExp = leader_ ? std::trunc(leader_->exp) : exp_;
    if (level_ != leaderLevel) {
        // Capped at the maximum: 95 of 100 with a step of 10 stops at 100, and the level changes
        // in the same tick.
        exp_ = std::min(exp_ + expStep_, maxExp_);
        updateExpWidgets();
        if (exp_ >= maxExp_) {
            level_ = leaderLevel;
            maxExp_ = leader_ ? std::max(1.f, std::trunc(leader_->maxExp)) : maxExp_;
            exp_ = 0.f;
        }
        return;
    }
    // The cap also makes the end test below exact: 38 with a step of 5 and a target of 40 lands on
    // 40.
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
    // The step is set at once but acted on only after the delay. The timer has its own key so that
    // cancelTimedSteps can drop it.
    goStep(6);
    scheduleOnce([this](float) { checkWinSceneShowType(); }, kAfterCountUpSeconds, kAfterCountUpKey);
}

// Shows one cell per dropped item in a row, or hides the scroll view when nothing dropped. The
// layout's item0 and item1 serve only as position marks and are hidden.
void ResultScreenLayer::showPlayingRewardItemList() {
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
    // The distance between the two marks sets the spacing. With item0 at 50 and item1 at 150, the
    // third cell stands at 250 and right becomes 350.
    const float spacing = row1->getPositionX() - left;
    eng::Node* holder = eng::Node::create();
    holder->setAnchorPoint({0.f, 0.f});
    scroll->addChild(holder);
    float right = 0.f;
    for (size_t n = 0; n < result_.items.size(); ++n) {
        const auto& drop = result_.items[n];
        eng::Node* cell = eng::ui::LayoutLoader::createNode("Res/part_loot_item_info.csb");
        // A cell that cannot be loaded ends the list, and right still covers the cells already
        // placed.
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
    // The scroll area is only ever widened, so a short list keeps the layout's width.
    if (right > inner.width) scroll->setInnerContainerSize({right, inner.height});
}

// Shows the first message from index_ onwards that has a table row and returns with its popup up;
// pressPopUpCloseButton continues from there. When no message is left, the sequence goes to step
// 7.
void ResultScreenLayer::showPopupMessage() {
    removePopupNode();
    while (index_ >= 0 && size_t(index_) < result_.messages.size()) {
        const _ST_REWARD_DATA_INFO& m = result_.messages[size_t(index_)];
        const char* table = nullptr;
        const char* folder = nullptr;
        const char* messageKey = nullptr;
        // Field numbers count from 1. Emblem rows hold the icon in field 2, ahead of title and
        // contents, so that case changes all three.
        int titleField = 2, contentsField = 3, iconField = 4;
        if (m.type == "msg_mastery_add") {
            table = "upgrade_data", folder = "Res/icon/rndicon/", messageKey = "mastery_unlock";
        } else if (m.type == "msg_skill_add") {
            table = "skill_data", folder = "Res/icon/skillicon/", messageKey = "msg_skill_unlock";
        } else if (m.type == "msg_medal_add") {
            table = "emblem_data", folder = "Res/bandrank/", messageKey = "msg_medal_unlock";
            titleField = 3, contentsField = 4, iconField = 2;
        }
        std::optional<std::string> row;
        if (table) row = rowOf(table, m.item);
        // A row is looked up only when a table was chosen, so folder and messageKey are set
        // whenever this branch runs.
        if (row) {
            const std::string icon = field(*row, iconField);
            std::string iconPath;
            if (eng::isPlainRelativePath(icon)) iconPath = folder + icon;
            else ENG_WARN("results: icon '%s' is not a plain file name", icon.c_str());
            // An empty iconPath hides the icon, so a bad icon name does not hold back the message.
            // The popup reaches commonPopup_ through replaceCommonPopup.
            showPopUpCommonBasic(this, popupHostType(), getLocalString(field(*row, titleField)),
                                 getLocalString(field(*row, contentsField)), iconPath, getLocalString(messageKey));
            return;
        }
        // A message without a row is skipped instead of stopping the sequence.
        if (table) eng::reportMissingLookup(eng::LookupKind::TableRow, m.item, table);
        else ENG_WARN("results: unknown unlock message '%s'", m.type.c_str());
        // No popup opens for this entry, so no close button will advance the index; without this
        // line the loop would stay on it.
        ++index_;
    }
    goStep(7);
    checkWinSceneShowType();
}

// Clear rewards and unlock messages share this one handle, so opening either kind removes the
// other.
void ResultScreenLayer::replaceCommonPopup(eng::Node* popup) {
    removePopupNode();
    commonPopup_ = popup;
}

void ResultScreenLayer::pressPopUpCloseButton() {
    removePopupNode();
    ++index_;
    // Only step 6 continues the message list. In any other step the popup just closes and the
    // sequence is left alone.
    if (step_ != 6) return;
    if (size_t(index_) < result_.messages.size()) {
        showPopupMessage();
    } else {
        goStep(7);
        checkWinSceneShowType();
    }
}

// Does nothing when no popup is held, so callers need not check first.
void ResultScreenLayer::removePopupNode() {
    if (eng::Node* p = commonPopup_.get()) p->removeFromParent();
    commonPopup_.reset();
}

void ResultScreenLayer::removePopUpBoxOpenReward() {
    if (eng::Node* p = boxPopup_.get()) p->removeFromParent();
    boxPopup_.reset();
}

void ResultScreenLayer::replaceBoxRewardPopup(eng::Node* popup) {
    removePopUpBoxOpenReward();
    boxPopup_ = popup;
}

void ResultScreenLayer::removePopUpRewardRandomBox() {
    if (eng::Node* p = randomBox_.get()) p->removeFromParent();
    randomBox_.reset();
}

void ResultScreenLayer::removeFeedbackEmptyLayer() {
    if (eng::Node* p = feedback_.get()) p->removeFromParent();
    feedback_.reset();
}

// Stops the pending timers and brings a running count-up to its final values. Since
// frameTickUpdate is stopped before its end, its move to step 6 does not happen, and the caller
// has to choose the next step itself.
void ResultScreenLayer::cancelTimedSteps() {
    unschedule(kStarKey);
    unschedule(kLootStartKey);
    unschedule(kAfterCountUpKey);
    if (countingUp_) {
        // Show the count-up at its end.
        countingUp_ = false;
        unschedule(kCountUpKey);
        if (leader_) {
            level_ = leader_->level;
            // Same truncation and lower limit as in frameTickUpdate, so a skipped count-up shows
            // the same numbers as a finished one.
            maxExp_ = std::max(1.f, std::trunc(leader_->maxExp));
            exp_ = std::trunc(leader_->exp);
        }
        updateExpWidgets();
        if (eng::Node* base = base_.get())
            stage_ui::setTextOf(base, "number_herolv", eng::formatText("%d", level_));
    }
}

// Returns false when the layout does not load, which tells the caller that no box is waiting for a
// click.
bool ResultScreenLayer::openRandomBoxPopup() {
    removePopUpRewardRandomBox();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/ui_rewrard_randombox.csb");
    if (!popup) return false;
    randomBox_ = popup;
    addChild(popup, 1);
    if (eng::Node* panel = need(popup, "panel_randombox")) {
        // The label's own text in the layout serves as the string key and is replaced by its
        // localized form.
        if (eng::Node* todo = need(panel, "design_todo")) stage_ui::setText(todo, getLocalString(eng::ui::textOf(todo)));
        stage_ui::onClick(need(panel, "button_randombox"), [this] { grantRandomBox(); });
    }
    return true;
}

// Works out the reward of the clicked box, puts it in the list and opens the box reward popup on
// it.
void ResultScreenLayer::grantRandomBox() {
    if (!randomBox_) return;  // one grant per box
    // Emptying the handle before granting is what makes a second click stop at the test above.
    removePopUpRewardRandomBox();
    removeFeedbackEmptyLayer();
    initBoxOpenRewardArray(boxRewards_);
    GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
    _MMSDI_REWARD_NFO reward;
    resetRewardInfo(&reward);
    // Kind 2 with its time used up pays its own gem count, added directly here. Every other case
    // takes its reward from winStageClearRndBoxReward.
    if (info->kind == 2 && info->secondsLeft <= 0.f) {
        addGem(info->gemCount);
        reward.type = REWARD_GEM;
        reward.count = info->gemCount;
        info->setPlayGemInfo();
    } else {
        _CLEAR_RN_BOX_OPEN_INFO box;
        winStageClearRndBoxReward(play_, stage_, &box, nullptr);
        // The amount arrives as text, and text that does not start with a number counts as 0.
        const int count = std::atoi(box.value.c_str());
        // An item needs a key other than -1, and a recipe needs an id that is neither empty nor
        // "-1". When no case matches, the entry stays as resetRewardInfo left it and is still
        // added to the list.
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
    // The reward has to be in the list before this call, because the popup draws the host's list.
    showPopupBoxOpenReward(this, 13);
    GameSound::getInstance()->gamePlayEffect("sdfx_boxopen", false);
}

// Clears away the feedback layer, the random box and any earlier next-stage popup, then opens a
// new one at z 3, above the popups added at z 1. Step 8 is set directly, so index_ keeps its
// value, and it stays set even when the layout fails and null is returned.
eng::Node* ResultScreenLayer::openNextStagePopup() {
    step_ = 8;
    removeFeedbackEmptyLayer();
    removePopUpRewardRandomBox();
    if (eng::Node* old = nextPopup_.get()) old->removeFromParent();
    nextPopup_.reset();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_nextstage.csb");
    if (!popup) return nullptr;
    nextPopup_ = popup;
    addChild(popup, 3);
    return popup;
}
