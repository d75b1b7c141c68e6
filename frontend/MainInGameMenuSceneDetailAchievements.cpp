/*
 * Turns the achievement table and the saved progress records into a list of rows, and pays out a
 * finished row's reward through a confirmation popup. Table lines and progress records are joined
 * by id in loadAchievementData, and each row keeps a pointer into the shared progress list, so a
 * change to its state is a change to the record that gets saved. The collect button opens the
 * popup, and the popup's button marks the record, grants the reward and then updates the row. Row
 * handlers carry an index into rows_, so rows must be loaded before the list is laid out and keep
 * their order afterwards.
 */
#include "frontend/MainInGameMenuSceneDetailAchievements.h"

#include <algorithm>

#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/MainSave.h"
#include "data/records/Boxes.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/TemplateRowList.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::seekByName;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
// Accepts null, so the result of a failed name lookup can be passed straight in.
void setShown(eng::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

// Finds the hub by tag among the running scene's children. The cast gives null when the tagged
// child is another kind of layer, so callers check the result.
InGameMenuScene* runningHub() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? dynamic_cast<InGameMenuScene*>(scene->getChildByTag(InGameMenuScene::kTag)) : nullptr;
}

// The highest level of the hero level table (the engine's cap when the table has no rows).
int topHeroLevel() {
    int top = 0;
    if (const auto* table = GameFileDataInfo::getInstance()->getTable("hero_level_exp_data"))
        for (const auto& [key, row] : *table) top = std::max(top, table_text::toInt(key));
    return top > 0 ? std::min(top, kHeroLevelCap) : kHeroLevelCap;
}
}  // namespace

void loadAchievementData(std::vector<_MIGMDA_ACHIEVEMENT_INFO>& rows) {
    std::vector<GAME_ACHIEVEMENT_INFO>* list = getGameAchievementInfoListP();
    // Taken before the first pass appends records; afterwards the list could no longer tell
    // whether it began empty.
    const bool wasEmpty = list->empty();
    const auto* lines = GameFileDataInfo::getInstance()->getLineList("achievement_data");
    if (lines) {
        // Records first, so the row pointers stay valid once the list stops growing.
        for (const std::string& line : *lines) {
            const std::string id = table_text::field(line, 0);
            // An id that already has a record is skipped, which keeps saved progress and gives a
            // repeated id in the table a single record.
            if (id.empty() || id == "-1" || getOneGameGameAchievementInfoData(id)) continue;
            GAME_ACHIEVEMENT_INFO info;
            initGameAchievementInfo(&info);
            info.id = id;
            // A new record starts with a target of 1. It keeps that when the list already held
            // records, because the target setup below runs only for a list that began empty.
            info.total = 1;
            list->push_back(info);
        }
        if (wasEmpty) setAchievementInfoTotalSetp();
        for (const std::string& line : *lines) {
            const std::string id = table_text::field(line, 0);
            GAME_ACHIEVEMENT_INFO* info = id.empty() ? nullptr : getOneGameGameAchievementInfoData(id);
            // A line without a record gets no row, so progress is non-null in each row built here.
            // The layout and collect code rely on that and dereference it unchecked.
            if (!info) continue;
            _MIGMDA_ACHIEVEMENT_INFO row;
            row.progress = info;
            row.googleId = table_text::field(line, 11);
            row.text10 = table_text::field(line, 10);
            row.nameKey = table_text::field(line, 1);
            row.descKey = table_text::field(line, 2);
            row.icon = table_text::field(line, 3);
            row.text4 = table_text::field(line, 4);
            row.rewardKind = table_text::field(line, 5);
            row.rewardValue = table_text::field(line, 6);
            // The clamp bounds the one-by-one item loop in addAchievementCollcetReward: 5000
            // becomes 999 and -5 becomes 0.
            row.rewardCount = std::clamp(table_text::toInt(table_text::field(line, 7)), 0,
                                         MainInGameMenuSceneDetailAchievements::kMaxRewardCount);
            // 30 steps of 40 give 75, and 50 of 40 stay at 100. A target of 0 skips the division
            // and leaves the gauge at 0.
            if (info->total > 0) row.percent = std::clamp(100.f * float(info->steps) / float(info->total), 0.f, 100.f);
            rows.push_back(std::move(row));
        }
    } else if (wasEmpty) {
        setAchievementInfoTotalSetp();
    }
}

// The play-time row is matched by its progress id and divides both numbers by 60, so 150 of 600
// shows 2 and 10. The halved row shows 7 of 200 steps as 3 and 100. The two play-day rows use
// their own format with one number, the steps less one and never below 0, so 4 steps show 3. Other
// rows show both numbers unchanged.
std::string achievementProgressText(const _MIGMDA_ACHIEVEMENT_INFO& row) {
    const int steps = row.progress ? row.progress->steps : 0;
    const int total = row.progress ? row.progress->total : 0;
    const std::string fmt = getLocalString("acmt_progress_fmt");
    if (row.progress && row.progress->id == "acmt_total_play_time_1") return eng::formatText(fmt, steps / 60, total / 60);
    if (row.googleId == MainInGameMenuSceneDetailAchievements::kHalfStepsGoogleId)
        return eng::formatText(fmt, steps / 2, total / 2);
    if (row.googleId == MainInGameMenuSceneDetailAchievements::kWeekGoogleId)
        return eng::formatText(getLocalString("acmt_progress_week_fmt"), steps > 0 ? steps - 1 : 0);
    if (row.googleId == MainInGameMenuSceneDetailAchievements::kMonthGoogleId)
        return eng::formatText(getLocalString("acmt_progress_month_fmt"), steps > 0 ? steps - 1 : 0);
    return eng::formatText(fmt, steps, total);
}

bool MainInGameMenuSceneDetailAchievements::init(bool loadRows) {
    if (!Layer::init()) return false;
    rows_.clear();
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? requireByName(root, "base") : nullptr;
    if (!base) return true;
    addChild(root);
    root_ = root;
    base_ = base;
    setTouchEndedHandler(requireByPath(base, "box/btn_close"), [this](eng::ui::Widget*) { pressCloseButton(); });
    setTouchEndedHandler(requireByName(root, "btn_help"), [this](eng::ui::Widget*) { pressHelpButton(); });
    setTextOf(requireByPath(base, "box/text_title"), getLocalString("help_achievement_n"));
    social_ = requireByName(root, "panel_social");
    showAchievementBtn();
    // Loading comes before the layout call, which creates one item per entry present in rows_ at
    // that moment.
    if (loadRows) loadAchievementData(rows_);
    show_detail_acheivement_layout();
    return true;
}

void MainInGameMenuSceneDetailAchievements::showAchievementBtn() {
    if (eng::Node* social = social_.get()) {
        setShown(requireByName(social, "achievement_ios"), false);
        setShown(requireByName(social, "achievement_google"), false);
    }
}

void MainInGameMenuSceneDetailAchievements::show_detail_acheivement_layout() {
    eng::Node* base = base_.get();
    auto* list = base ? eng::ui::requireByName<eng::ui::ScrollView>(base, "list_panel") : nullptr;
    if (!list) return;
    // One marker per row under the same index, ready before any row can receive a touch.
    markers_.assign(rows_.size(), {});
    stackTemplateRows(list, rows_.size(), kRowLayout, [this](size_t i, eng::Node* item) {
        _MIGMDA_ACHIEVEMENT_INFO& r = rows_[i];
        const int index = int(i);
        r.row = item;
        setTextOf(requireByName(item, "text"), getLocalString(r.nameKey));
        setTextOf(requireByName(item, "text_desc"), getLocalString(r.descKey));
        if (auto* icon = eng::ui::requireByName<eng::ui::ImageView>(item, "icon_achiev_box")) {
            // The icon name comes from the table, so it must be a plain relative path before it is
            // joined to the folder. Otherwise the lookup is reported and the image of the row
            // layout stays.
            if (eng::isPlainRelativePath(r.icon) && r.icon != "-1") icon->loadTexture("Res/icon/achievement/" + r.icon);
            else eng::reportMissingLookup(eng::LookupKind::File, r.icon, "achievement " + r.progress->id);
        }
        setShown(requireByName(item, "select"), false);
        eng::Node* progress = requireByName(item, "panel_progress");
        setShown(progress, false);
        item->setTag(index);
        passRowTouches(item, [this, index](eng::ui::TouchEventType type) { pressListItemSelectButton(index, type); });
        eng::Node* collect = requireByName(item, "btn_collect_select");
        if (auto* b = dynamic_cast<eng::ui::Button*>(collect)) b->setTitleText(getLocalString("Collect"));
        if (collect) collect->setTag(index);
        setTouchEndedHandler(collect, [this, index](eng::ui::Widget*) { pressCollectButton(index); });
        setShown(requireByName(item, "btn_collect_dis"), false);
        // State 1 shows the collect button and state 2, already collected, shows neither button
        // nor gauge. Any other state shows the gauge with its progress text.
        const int state = r.progress->completed;
        setShown(collect, state == 1);
        if (state != 1 && state != 2 && progress) {
            progress->setVisible(true);
            setTextOf(requireByPath(progress, "gauge_progress_back/number_mp"), achievementProgressText(r));
            if (auto* bar = dynamic_cast<eng::ui::LoadingBar*>(requireByPath(progress, "gauge_progress_back/gauge_mp")))
                bar->setPercent(r.percent);
        }
    });
}

void MainInGameMenuSceneDetailAchievements::pressListItemSelectButton(int index, eng::ui::TouchEventType type) {
    selectTappedRow(rows_, markers_, index, type);
}

// Opens the popup only; nothing is granted until pressPopupCollectButton. A row in state 2 is
// turned away here and checked once more there.
void MainInGameMenuSceneDetailAchievements::pressCollectButton(int index) {
    if (index < 0 || size_t(index) >= rows_.size() || rows_[size_t(index)].progress->completed == 2) return;
    showCollectPopup(index);
}

void MainInGameMenuSceneDetailAchievements::showCollectPopup(int index) {
    removeCollectPopup();
    if (index < 0 || size_t(index) >= rows_.size()) return;
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kCollectLayout);
    if (!popup) return;
    addChild(popup);
    collectPopup_ = popup;
    eng::Node* info = requireByPath(popup, "base/info_panel");
    if (!info) return;
    setTextOf(requireByName(info, "text_open"), getLocalString("Bonus"));
    eng::Node* button = requireByName(popup, "btn_close");
    if (button) button->setTag(index);
    if (auto* b = dynamic_cast<eng::ui::Button*>(button)) b->setTitleText(getLocalString("COLLECT"));
    setTouchEndedHandler(button, [this, index](eng::ui::Widget*) { pressPopupCollectButton(index); });
    setShown(requireByName(info, "vc_panel"), false);
    setShown(requireByName(info, "item_panel"), false);
    const _MIGMDA_ACHIEVEMENT_INFO& r = rows_[size_t(index)];
    // Describes the reward for display only. Items take their id from rewardValue and their number
    // from rewardCount, while gems and gold carry the amount in rewardValue itself, so "50" means
    // 50 gems. Other kinds keep the record as resetRewardInfo left it.
    _MMSDI_REWARD_NFO reward;
    resetRewardInfo(&reward);
    if (r.rewardKind == "rwt_item") {
        reward.type = REWARD_ITEM;
        reward.id = r.rewardValue;
        reward.count = r.rewardCount;
    } else if (r.rewardKind == "rwt_gem" || r.rewardKind == "rwt_gold") {
        reward.type = r.rewardKind == "rwt_gem" ? REWARD_GEM : REWARD_GOLD;
        reward.count = table_text::toInt(r.rewardValue);
    }
    showPopupReward(&reward, info);
}

void MainInGameMenuSceneDetailAchievements::pressPopupCollectButton(int index) {
    if (index >= 0 && size_t(index) < rows_.size() && rows_[size_t(index)].progress->completed != 2) {
        GAME_ACHIEVEMENT_INFO* p = rows_[size_t(index)].progress;
        const int before = p->completed;
        // The state is set before the grant because a successful grant ends by saving the progress
        // records, and that save has to contain the 2. The failing paths return before the save,
        // so putting the old state back is enough.
        p->completed = 2;
        if (addAchievementCollcetReward(index)) {
            // Moves the selection to the collected row and hides its button in place, without
            // rebuilding the list.
            for (size_t i = 0; i < rows_.size(); ++i)
                if (eng::Node* row = rows_[i].row.get()) {
                    setShown(seekByName(row, "select"), int(i) == index);
                    if (int(i) == index) setShown(seekByName(row, "btn_collect_select"), false);
                }
        } else {
            p->completed = before;  // nothing granted: the row stays collectable
        }
    }
    removeCollectPopup();
}

// Pays by reward kind. Failures return false before the progress save at the end, so a true result
// lets the caller keep the collected state. An amount of zero or less in a gem or gold row adds
// nothing but still counts as collected.
bool MainInGameMenuSceneDetailAchievements::addAchievementCollcetReward(int index) {
    if (index < 0 || size_t(index) >= rows_.size()) return false;
    const _MIGMDA_ACHIEVEMENT_INFO& r = rows_[size_t(index)];
    if (r.rewardKind == "rwt_gem" || r.rewardKind == "rwt_gold") {
        const int n = table_text::toInt(r.rewardValue);
        if (n > 0) {
            if (r.rewardKind == "rwt_gem") addGem(n);
            else addGold(n);
        }
        if (InGameMenuScene* hub = runningHub()) hub->showGoldGemInfo();
    } else if (r.rewardKind == "rwt_item") {
        _ST_ITEM_INVEN* inven = getItemInvenP(0);
        if (!inven) return false;
        // A copy of the whole inventory, because pieces are added one at a time and a later one
        // can be refused. With three pieces and the third refused, restoring the copy also takes
        // back the first two.
        const _ST_ITEM_INVEN backup = *inven;
        for (int i = 0; i < r.rewardCount; ++i) {
            int pk = -1, accepted = 0;
            if (addItemToInven(0, r.rewardValue, 1, &pk, &accepted) != kInvenOk || accepted != 1) {
                *inven = backup;  // all pieces or none
                return false;
            }
        }
        saveGuild();
    } else if (r.rewardKind == "rwt_lvup") {
        auto* party = getPartyListP();
        _ST_J_HERO_INFO* leader = party && !party->empty() ? party->front() : nullptr;
        if (!leader) return false;
        // A leader already at the top level gains nothing, yet the row still counts as collected.
        if (leader->level < topHeroLevel()) {
            leader->level += 1;
            // Order matters: the stats are recalculated for the new level first, then hp and mp
            // are filled from the new values. The call for the other units comes last, once the
            // leader's level has changed.
            resetEquipStatAttr(leader);
            calcUnitStatAndAttribute(leader);
            leader->hp = getAttrFromUnit(leader, "hitpoint");
            leader->mp = getAttrFromUnit(leader, "manapoint");
            allSolderLevelSameHeroLeaderLevel();
        }
        saveGuild();
    } else if (r.rewardKind == "rwt_titleskin") {
        IdList titles;
        loadOpenTitleDataFromFileData(titles);
        // The list is written back only when adding the id reports true.
        if (addOpenTitleId(titles, r.rewardValue)) saveOpenTitleData(titles);
    } else if (r.rewardKind == "rwt_emblem") {
        IdList emblems;
        loadOpenEmblemDataFromFileData(emblems);
        if (addOpenEmblemId(emblems, r.rewardValue)) saveOpenEmblemData(emblems);
    } else {
        return true;  // no reward of this kind: collected, nothing granted
    }
    // Reached by the branches that handle a known reward kind, after their own data is saved. It
    // stores the state 2 that pressPopupCollectButton has already set.
    saveGameAchievementInfoData();
    return true;
}

void MainInGameMenuSceneDetailAchievements::pressCloseButton() {
    if (InGameMenuScene* hub = runningHub()) hub->removePopupNode();
}

void MainInGameMenuSceneDetailAchievements::pressHelpButton() {
    // Dropping the old popup first keeps at most one help text open. The new popup's close
    // callback goes through the same removal.
    removeHelpPopup();
    helpPopup_ = showHelpMessagePopup(this, "help_achievement", 3, [this] { removeHelpPopup(); });
}

// The parent node keeps the popup alive and the member is only a weak reference, so calling this
// with no popup open does nothing.
void MainInGameMenuSceneDetailAchievements::removeCollectPopup() {
    if (eng::Node* p = collectPopup_.get()) p->removeFromParent();
    collectPopup_.reset();
}

void MainInGameMenuSceneDetailAchievements::removeHelpPopup() {
    if (eng::Node* p = helpPopup_.get()) p->removeFromParent();
    helpPopup_.reset();
}
