/*
 * Builds the weekly dungeon map from the shared game progress and routes the player on to the
 * start screen, the shops, the leaderboard or the main menu. init loads the layout and keeps its
 * "base" node in a weak reference; showDungeonList then settles the list count, reveals the
 * matching grid and fills its cells, and the countdown comes last. A collect button leads to
 * showWeeklyRewardPopup, which marks the entry and saves it before the popup opens. The reward
 * panels are rebuilt from the progress after that, so the screen holds no second copy of their
 * state.
 */
#include "stage/WeeklyDungeonScene.h"

#include <algorithm>
#include <chrono>

#include "data/progress/StagePlay.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/records/ItemInfo.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameSeams.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostBridge.h"
#include "stage/ScreenRoutes.h"
#include "stage/ScreenWidgets.h"
#include "stage/StageHooks.h"
#include "stage/WeeklyBackdrop.h"
#include "stage/WeeklyDungeonStartScene.h"

using stage_ui::need;

namespace {

// Each icon layout hangs under its cell with this tag, and dungeonIcon finds it again by the same
// tag.
constexpr int kIconTag = 1000;
// schedule and unschedule must use the same key, or the running countdown could not be stopped.
constexpr const char* kCountdownKey = "weekly_end_time";
// In seconds. The text shows whole minutes, so a tick this coarse keeps it close enough.
constexpr float kCountdownInterval = 10.f;

// A reward list entry is done when it is both collected and cleared.
const _EVT_WD_DATA* shownReward(const std::vector<_EVT_WD_DATA>& list) {
    // Takes the first entry, in list order, that still lacks one of the two flags. With (isGet,
    // clear) of (1,1), (0,1), (0,0) the second is returned, which is the one ready to collect.
    for (const auto& r : list)
        if (!(r.isGet && r.clear)) return &r;
    // A finished list keeps its last entry on show as collected; null is left for the empty list.
    // The pointer leads into the caller's vector, so it lasts only until that vector changes.
    return list.empty() ? nullptr : &list.back();
}

}  // namespace

eng::Scene* WeeklyDungeonScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(WeeklyDungeonScene::create(), 0, kScreenLayerTag);
    return scene;
}

// A missing layout or "base" node still returns true: the screen is then empty but exists. The
// builders called later check base_ themselves for that reason.
bool WeeklyDungeonScene::init() {
    if (!eng::Layer::init()) return false;
    nodeMoveToCenterPos(this, true);
    // Registered before the layout loads, so the back key also leaves a screen whose layout could
    // not be read.
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/ui_weekly_dungeon.csb");
    if (!layout) return true;
    addChild(layout);
    base_ = need(layout, "base");
    eng::Node* base = base_.get();
    if (!base) return true;

    // 1. The title of the language.
    if (eng::Node* info = need(base, "info_panel")) {
        const std::string& lang = getLanguageType();
        stage_ui::setVisible(need(info, "text_title_ko"), lang == "ko");
        stage_ui::setVisible(need(info, "text_title_jp"), lang == "jp");
        // The fallback for languages other than "ko" and "jp". The three conditions exclude one
        // another, so one title shows at a time.
        stage_ui::setVisible(need(info, "text_title"), lang != "ko" && lang != "jp");
    }
    // 2-6. Backdrop, way back, currencies, leaderboard, total score.
    addWeeklyBackdrop(base, need(base, "bg"));
    if (eng::Node* back = need(base, "button_back")) {
        nodeMoveToTopPos(back, false);
        stage_ui::onClick(back, [this] { pressBackButton(); });
    }
    if (eng::Node* vc = need(base, "panel_vc")) {
        nodeMoveToTopPos(vc, false);
        stage_hooks::fillCurrencyPanel(vc);
        stage_ui::onClick(need(vc, "box_vc1"), [this] { pressGoldShop(); });
        stage_ui::onClick(need(vc, "box_vc3"), [this] { pressGemShop(); });
    }
    stage_ui::onClick(need(base, "leaderboard_google"), [this] { pressLeaderboardButton(); });
    stage_ui::setTextOf(base, "text_score",
                        eng::formatText("%s %d", getLocalString("Total Score"), GameGoogleApiClient::getInstance()->weeklyScore));
    // 7.
    showDungeonList();
    calcWeeklyDungeonEndTime();
    return true;
}

// Depends on gridCount_, which stays at 3 until showDungeonList has stored the clamped count.
eng::Node* WeeklyDungeonScene::gridPanel() const {
    eng::Node* base = base_.get();
    return base ? eng::ui::seekByName(base, eng::formatText("wd_%d", gridCount_)) : nullptr;
}

// Goes from grid to cell to icon: with gridCount_ 4, number 7 is sought as "wd_4", then "dun_7",
// then the child with kIconTag. The result is null until showDungeonList has filled the cell.
eng::Node* WeeklyDungeonScene::dungeonIcon(int no) const {
    eng::Node* grid = gridPanel();
    eng::Node* cell = grid ? eng::ui::seekByName(grid, eng::formatText("dun_%d", no)) : nullptr;
    return cell ? cell->getChildByTag(kIconTag) : nullptr;
}

// The dungeons open from the top left corner outwards. Positions outside the lists count as
// locked, so callers need no range check of their own.
bool WeeklyDungeonScene::isCellUnlocked(const std::vector<std::vector<_EVT_WD_DATA>>& lists, size_t l, size_t i) {
    if (l >= lists.size() || i >= lists[l].size()) return false;
    if (l == 0 && i == 0) return true;
    // The first list has nothing above it and opens from left to right.
    if (l == 0) return lists[0][i - 1].clear;
    // The first column opens from the entry above it. An empty list above keeps it locked.
    if (i == 0) return !lists[l - 1].empty() && lists[l - 1][0].clear;
    const bool left = lists[l][i - 1].clear;
    // The lists may differ in length, and a place the shorter list above lacks counts as cleared.
    // With lists of 2 and 3 entries, cell (1,2) needs just (1,1), while cell (1,1) needs both
    // (1,0) and (0,1).
    const bool above = i >= lists[l - 1].size() || lists[l - 1][i].clear;
    return left && above;
}

void WeeklyDungeonScene::showDungeonList() {
    eng::Node* base = base_.get();
    if (!base) return;
    _ST_GAME_PROGRESS* progress = getGameProgressP();
    // Hides the three possible grids first, so that a repeated call with another list count does
    // not leave the former grid visible.
    for (int n = 3; n <= 5; ++n) stage_ui::setVisible(need(base, eng::formatText("wd_%d", n)), false);

    // The week's illustration: a plain file name from the server document.
    const std::string& illust = progress->weeklyValue;
    // An empty value and "-1" both mean that no illustration is set; the layout's own picture then
    // stays.
    if (!illust.empty() && illust != "-1") {
        if (!eng::isPlainRelativePath(illust)) {
            ENG_WARN("WeeklyDungeonScene: illustration '%s' is not a plain file name", illust.c_str());
        } else if (eng::Node* info = need(base, "info_panel")) {
            eng::Node* image = need(info, "illust");
            stage_ui::loadImage(image, "Res/illust/" + illust);
            // Lets the widget take the size of the loaded picture instead of the size given in the
            // layout.
            if (auto* w = dynamic_cast<eng::ui::Widget*>(image)) w->ignoreContentAdaptWithSize(true);
        }
    }

    // The reward panels.
    if (eng::Node* rewards = need(base, "reward_panel")) {
        if (progress->firstClearRewards.empty()) {
            stage_ui::setVisible(need(rewards, "flash_panel"), false);
            stage_ui::setVisible(need(rewards, "flash_title"), false);
        } else {
            if (eng::Node* title = need(rewards, "flash_title")) stage_ui::setTextOf(title, "text", getLocalString("wdn_flash_rwd"));
            showFlashRewardInfo();
        }
        if (!progress->scoreRewards.empty()) {
            // The "reward" node of the base follows the score rewards alone; first-clear rewards
            // have no effect on it.
            stage_ui::setVisible(need(base, "reward"), true);
            if (eng::Node* title = need(rewards, "score_title")) stage_ui::setTextOf(title, "text", getLocalString("wdn_score_rwd"));
            showScoreRewardInfo();
        } else {
            stage_ui::setVisible(need(base, "reward"), false);
            stage_ui::setVisible(need(rewards, "score_panel"), false);
            stage_ui::setVisible(need(rewards, "score_title"), false);
        }
    }

    // The grid of the clamped list count.
    int count = progress->weeklyListCount;
    // Only grids for 3, 4 and 5 lists are looked up. Counts of 2 or less, zero and negatives
    // included, become 3 and larger ones are cut: 0 gives 3, 4 stays 4, 9 gives 5.
    count = count <= 2 ? 3 : std::min(count, 5);
    progress->weeklyListCount = count;
    // Has to be set before gridPanel is called, since the panel's name is made from it.
    gridCount_ = count;
    eng::Node* grid = gridPanel();
    if (!grid) return;
    grid->setVisible(true);

    // The dungeon whose icon gets the "mark": the first uncleared first-clear reward. The test
    // here is on clear alone, so a reward that is cleared but not yet collected is passed over,
    // although the reward panel still shows it. With none left, -1 matches no dungeon numbered
    // from 0 up.
    int target = -1;
    for (const auto& r : progress->firstClearRewards)
        if (!r.clear) {
            target = r.no;
            break;
        }

    // Becomes true once a list has more than 3 entries. The grid then keeps the touch setting of
    // the layout; otherwise its touch is turned off after the loop.
    bool longList = false;
    const auto& lists = progress->weeklyLists;
    for (size_t l = 0; l < lists.size(); ++l) {
        longList = longList || lists[l].size() > 3;
        for (size_t i = 0; i < lists[l].size(); ++i) {
            const _EVT_WD_DATA& entry = lists[l][i];
            // Searched under the visible grid and not under the base, because the cell name
            // carries the dungeon number but not the grid it belongs to.
            eng::Node* cell = eng::ui::seekByName(grid, eng::formatText("dun_%d", entry.no));
            if (!cell) {
                ENG_WARN("WeeklyDungeonScene: dungeon number %d has no cell in %s; skipped", entry.no,
                         grid->getName().c_str());
                continue;
            }
            // The click belongs to the button inside the icon, so the cell around it must not take
            // the touch.
            if (auto* w = dynamic_cast<eng::ui::Widget*>(cell)) w->setTouchEnabled(false);
            eng::Node* icon = eng::ui::LayoutLoader::createNode("Res/part_weekly_icon.csb");
            if (!icon) continue;
            cell->addChild(icon, 0, kIconTag);
            eng::Node* iconBase = need(icon, "base");
            if (!iconBase) continue;
            auto* button = dynamic_cast<eng::ui::Widget*>(need(iconBase, "btn"));
            // Copied for the click handler, which runs long after this loop; the entry itself is a
            // reference into the progress lists.
            const int no = entry.no;
            if (button) {
                stage_ui::onClick(button, [this, no] { pressDungeonTypeButton(no); });
                button->setTag(no);
                // Buttons start disabled and are enabled below once isCellUnlocked agrees, so the
                // early continue leaves a locked dungeon visible but not pressable.
                button->setEnabled(false);
            }
            // An id without a stage object still gets its cell: the points read 0 and the button
            // keeps the picture of the layout.
            const _ST_STAGE_OBJECT* stage = getWeeklyDungeonObjectP(entry.id);
            stage_ui::setTextOf(iconBase, "point", eng::formatText("%d", stage ? stage->point : 0));
            if (stage && button) {
                if (eng::isPlainRelativePath(stage->icon)) {
                    stage_ui::loadImage(button, "Res/wd/" + stage->icon);
                    button->ignoreContentAdaptWithSize(true);
                } else {
                    ENG_WARN("WeeklyDungeonScene: icon '%s' is not a plain file name", stage->icon.c_str());
                }
            }
            stage_ui::setVisible(need(iconBase, "mark"), entry.no == target);

            if (!isCellUnlocked(lists, l, i)) continue;
            if (button) button->setEnabled(true);
            // A cleared dungeon stays enabled and can be entered again; the cursor is kept for
            // dungeons that are open and still to be cleared.
            if (entry.clear) continue;
            eng::SkeletonNode* cursor = eng::SkeletonNode::createWithFiles("Res/effects/skill_effect/actcursor.json",
                                                                           "Res/effects/skill_effect/actcursor.atlas");
            if (cursor) {
                cursor->setName("actcursor");
                cursor->setAnimation(0, "stand", true);
                const eng::Size size = cell->getContentSize();
                cursor->setPosition(size.width / 2, size.height / 2);
                // The cursor is a child of the cell, like the icon, and its order 1 draws it over
                // the icon at order 0.
                cell->addChild(cursor, 1);
            }
        }
    }
    if (!longList)
        if (auto* w = dynamic_cast<eng::ui::Widget*>(grid)) w->setTouchEnabled(false);
}

void WeeklyDungeonScene::showFlashRewardInfo() { showRewardPanel(true); }
void WeeklyDungeonScene::showScoreRewardInfo() { showRewardPanel(false); }

// Builds either reward panel; the flag picks the node, the list and the handler of the collect
// button. Old content is removed first, so repeated calls replace the part and do not stack it.
// When the list is empty or the part cannot be loaded, the panel stays empty.
void WeeklyDungeonScene::showRewardPanel(bool firstClear) {
    eng::Node* base = base_.get();
    eng::Node* rewards = base ? need(base, "reward_panel") : nullptr;
    eng::Node* panel = rewards ? need(rewards, firstClear ? "flash_panel" : "score_panel") : nullptr;
    if (!panel) return;
    panel->removeAllChildren();
    const _ST_GAME_PROGRESS* progress = getGameProgressP();
    const _EVT_WD_DATA* entry = shownReward(firstClear ? progress->firstClearRewards : progress->scoreRewards);
    if (!entry) return;
    eng::Node* node = eng::ui::LayoutLoader::createNode("Res/part_weekly_score.csb");
    eng::Node* nodeBase = node ? need(node, "base") : nullptr;
    if (!nodeBase) return;
    eng::Node* btnBg = need(nodeBase, "btn_bg_panel");
    // Hidden by default and shown again below for a cleared entry, so a reward still to be earned
    // has neither button nor label.
    stage_ui::setVisible(btnBg, false);

    // The reward itself; an unknown type leaves the cell as the layout has it.
    const int kind = getRewardType(entry->rwdt);
    if (eng::Node* cell = eng::ui::requireByPath(nodeBase, "reward_panel")) {
        eng::Node* icon = need(cell, "icon");
        eng::Node* num = need(cell, "num");
        auto showCount = [&] {
            // A single piece is shown without a number; counts from 2 up are written out.
            stage_ui::setVisible(num, entry->num > 1);
            if (num && entry->num > 1) stage_ui::setText(num, eng::formatText("%d", entry->num));
        };
        // The branches tell the kinds apart: 1 is an item described by its file record, 4 is gold
        // and 5 is gems, with fixed pictures and names.
        if (kind == 1) {
            _MMSDI_ITEM_INFO item;
            getItemInfoFromFile(&item, entry->value);
            if (eng::isPlainRelativePath(item.icon)) stage_ui::loadImage(icon, "Res/icon/itemicon/" + item.icon);
            showCount();
            stage_ui::setTextOf(cell, "name", item.nameKey);
        } else if (kind == 4 || kind == 5) {
            stage_ui::loadImage(icon, kind == 4 ? "Res/icon/icon_gold_0.png" : "Res/icon/icon_gem_0.png");
            showCount();
            stage_ui::setTextOf(cell, "name", getLocalString(kind == 4 ? "Gold" : "Gem"));
        }
    }

    eng::Node* score = eng::ui::requireByPath(nodeBase, "text_score");
    if (firstClear) {
        // Hidden first and shown again once the chain from dungeon number to event entry to stage
        // object is complete, so a broken link leaves no stale layout text.
        stage_ui::setVisible(score, false);
        const _EVT_WD_DATA* wd = getOneEventWdData(entry->no);
        const _ST_STAGE_OBJECT* stage = wd ? getWeeklyDungeonObjectP(wd->id) : nullptr;
        if (score && stage) {
            stage_ui::setText(score, eng::formatText("%s(%d)", getLocalString(stage->name), stage->point));
            score->setVisible(true);
        }
    } else if (score) {
        // For score rewards the field no holds the score to reach, not a dungeon number.
        stage_ui::setText(score, eng::formatText("%s %d", getLocalString("required_score"), entry->no));
    }

    // An item counts as collected on this panel only while searchItem finds it; gold and gems need
    // no such lookup and go by the flags alone.
    const bool owned = kind != 1 || searchItem(0, entry->value) != nullptr;
    if (entry->isGet && entry->clear && owned) {
        stage_ui::setVisible(btnBg, true);
        if (eng::Node* collected = need(nodeBase, "collected_panel")) {
            collected->setVisible(true);
            stage_ui::setTextOf(collected, "collected", getLocalString("collected"));
        }
    } else if (entry->clear && !entry->isGet) {
        stage_ui::setVisible(btnBg, true);
        if (auto* button = dynamic_cast<eng::ui::Widget*>(need(nodeBase, "btn_close"))) {
            button->setVisible(true);
            // The key is a dungeon number for first-clear rewards and a score for score rewards.
            // It is copied so that the handler does not hold on to the entry.
            const int key = entry->no;
            button->setTag(key);
            stage_ui::setText(button, getLocalString("Collect"));
            if (firstClear)
                stage_ui::onClick(button, [this, key] { pressFlashRwdBtn(key); });
            else
                stage_ui::onClick(button, [this, key] { pressScoreRwdBtn(key); });
        }
    }
    panel->addChild(node);
}

void WeeklyDungeonScene::pressFlashRwdBtn(int dungeonNo) { showWeeklyRewardPopup(1, dungeonNo); }
void WeeklyDungeonScene::pressScoreRwdBtn(int score) { showWeeklyRewardPopup(2, score); }

// An older popup is removed before the new one is made. An unknown type or a key without an entry
// ends here, with no flag changed and nothing saved.
void WeeklyDungeonScene::showWeeklyRewardPopup(int type, int key) {
    removeRwdPopupNode();
    _EVT_WD_DATA* entry = type == 1 ? getOneFlashRwdDataByNo(key) : type == 2 ? getOneScoreRwdData(key) : nullptr;
    if (!entry) return;
    rewardPopupType_ = type;
    entry->isGet = true;
    // The collected flag is saved at once: leaving the screen before the next weekly win
    // must not offer the reward again.
    saveWeeklyDungeonClearInfo();
    // Holds just the reward of the latest popup. It is not emptied on closing, so boxRewards()
    // still returns that reward until the next one is collected.
    boxRewards_.clear();
    _MMSDI_REWARD_NFO reward;
    reward.type = getRewardType(entry->rwdt);
    reward.id = entry->value;
    reward.count = entry->num;
    boxRewards_.push_back(reward);
    eng::Node* popup = stage_hooks::makeBoxRewardPopup(boxRewards_, type == 1 ? "wdn_flash_rwd" : "wdn_score_rwd",
                                                       [this] { pressPopupCloseButton(); });
    if (!popup) {
        // Nothing to close: the panels show the collected state now.
        rewardPopupType_ = 0;
        showFlashRewardInfo();
        showScoreRewardInfo();
        return;
    }
    // Order 10 puts the popup over the layout, which was added with the default order. The layer
    // owns the popup as its parent, and rewardPopup_ merely observes it.
    addChild(popup, 10);
    rewardPopup_ = popup;
}

// May be called with no popup open. It leaves rewardPopupType_ untouched, so a caller that wants 0
// there has to set it.
void WeeklyDungeonScene::removeRwdPopupNode() {
    if (eng::Node* popup = rewardPopup_.get()) popup->removeFromParent();
    rewardPopup_ = nullptr;
}

void WeeklyDungeonScene::pressPopupCloseButton() {
    // A second click after the popup is gone ends here, without another rebuild of the panels.
    if (!rewardPopup_.get()) return;
    rewardPopupType_ = 0;
    removeRwdPopupNode();
    // The collected entry is now finished, so shownReward may move on to the next one; without the
    // rebuild the old collect button would stay.
    refreshRewardPanels();
}

void WeeklyDungeonScene::refreshRewardPanels() {
    const _ST_GAME_PROGRESS* progress = getGameProgressP();
    // Empty lists are skipped because showDungeonList has already hidden their panels.
    if (!progress->firstClearRewards.empty()) showFlashRewardInfo();
    if (!progress->scoreRewards.empty()) showScoreRewardInfo();
}

// The first press closes an open popup and stays on the map; the next one leaves for the main
// menu.
void WeeklyDungeonScene::onBackKey() {
    if (rewardPopup_.get()) {
        removeRwdPopupNode();  // the popup type stays as it was
        refreshRewardPanels();
        return;
    }
    pressBackButton();
}

bool WeeklyDungeonScene::weekEndSeconds(int yyyymmdd, long long* seconds) {
    using namespace std::chrono;
    // Splits the decimal digits: 20240315 gives year 2024, month 3, day 15, and the result is
    // 1710514799, which is 14:59:59 UTC on that day.
    const year_month_day date{year{yyyymmdd / 10000}, month{unsigned(yyyymmdd / 100 % 100)},
                              day{unsigned(yyyymmdd % 100)}};
    // ok() turns away dates such as 20230229 or a month 13. The range check handles negative
    // numbers and years beyond four digits, whose split parts mean nothing. On failure the output
    // is left unwritten.
    if (yyyymmdd < 19700101 || yyyymmdd > 99991231 || !date.ok()) return false;
    const auto end = sys_days{date} + hours{14} + minutes{59} + std::chrono::seconds{59};
    if (seconds) *seconds = duration_cast<std::chrono::seconds>(end.time_since_epoch()).count();
    return true;
}

void WeeklyDungeonScene::calcWeeklyDungeonEndTime() {
    // Stops an earlier countdown first, so that a repeated call with a passed or missing date does
    // not leave the old timer running.
    unschedule(kCountdownKey);
    eng::Node* base = base_.get();
    eng::Node* panel = base ? need(base, "time_panel") : nullptr;
    const int date = getGameProgressP()->weeklyNum;
    long long end = 0;
    // A number below 1 means that no end date is set and hides the panel silently; a positive
    // number that is no date is logged as well.
    if (date < 1 || !weekEndSeconds(date, &end)) {
        if (date >= 1) ENG_WARN("WeeklyDungeonScene: end date %d is not a calendar date", date);
        stage_ui::setVisible(panel, false);
        return;
    }
    secondsLeft_ = double(end - game_seams::nowSeconds());
    // Writes the text at once instead of after the first interval, and hides the panel if the week
    // is already over.
    endTimeCheckUpdate(0.f);
    if (secondsLeft_ <= 0) return;
    stage_ui::setVisible(panel, true);
    schedule([this](float dt) { endTimeCheckUpdate(dt); }, kCountdownKey, kCountdownInterval);
}

void WeeklyDungeonScene::endTimeCheckUpdate(float elapsed) {
    // Counts down by the elapsed time without reading the clock again, and stops at 0 so the text
    // cannot turn negative.
    secondsLeft_ = std::max(0.0, secondsLeft_ - double(elapsed));
    eng::Node* base = base_.get();
    eng::Node* panel = base ? need(base, "time_panel") : nullptr;
    // Whole seconds split by remainders: 93784 s gives 1 day, 2 hours and 3 minutes.
    const long long left = (long long)secondsLeft_;
    const long long days = left / 86400;
    const long long hours = left % 86400 / 3600;
    long long minutes = left % 3600 / 60;
    // While time is left a minute value of 0 is raised to 1, so the last 30 s read "0d 0h 1m" and
    // not all zeros.
    if (minutes < 1) minutes = secondsLeft_ > 0 ? 1 : 0;
    if (panel) stage_ui::setTextOf(panel, "text_time", eng::formatText("%dd %dh %dm", days, hours, minutes));
    if (secondsLeft_ <= 0) {
        unschedule(kCountdownKey);
        stage_ui::setVisible(panel, false);
    }
}

void WeeklyDungeonScene::pressDungeonTypeButton(int dungeonNo) {
    _ST_STAGE_PLAY* play = getStagePlayP();
    // The start screen reads this number back to find the event entry. It is stored even when the
    // lookup below fails, in which case the map stays open.
    play->weeklyNo = dungeonNo;
    play->playType = PLAY_WEEKLY;
    if (const _EVT_WD_DATA* entry = getOneEventWdData(dungeonNo)) {
        setStagePlay(entry->id, PLAY_WEEKLY);
        ScreenRoutes::get().go(routes::kWeeklyDungeonStart);
    }
}

void WeeklyDungeonScene::pressBackButton() {
    RouteArgs args;
    args.flag = false;
    ScreenRoutes::get().go(routes::kMainMenu, args);
}

void WeeklyDungeonScene::pressGoldShop() {
    RouteArgs args;
    args.number = 2;  // the gold tab
    ScreenRoutes::get().go(routes::kGemShop, args);
}

void WeeklyDungeonScene::pressGemShop() {
    RouteArgs args;
    args.number = 0;
    ScreenRoutes::get().go(routes::kPremiumShop, args);
}

void WeeklyDungeonScene::pressLeaderboardButton() { displayingLeaderboard(g_weeklyBoardId); }

void gotoWeeklyDungeonScene(bool restartMusic) {
    if (restartMusic) stage_hooks::restartLobbyMusic();
    // The new scene runs init again, so progress made in a battle shows up without any update of
    // an older map.
    eng::Director::getInstance()->replaceScene(WeeklyDungeonScene::createScene(), 1.f);
}

void gotoWeeklyDungeonScene2(bool restartMusic) {
    if (restartMusic) stage_hooks::restartLobbyMusic();
    eng::Director::getInstance()->replaceScene(WeeklyDungeonScene::createScene());
}
