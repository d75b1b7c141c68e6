/*
 * Shows the dungeon picked on the weekly map and starts its battle. The choice arrives through the
 * shared play record: stageId leads to the stage object with picture, name and points, while
 * weeklyNo leads to the event entry with experience and reward. The party panels, the message
 * popup and the entry conditions come from the StagePartyPanels base, whose init has to succeed
 * first. Starting completes the play record and then hands over to the base class for loading.
 */
#include "stage/WeeklyDungeonStartScene.h"

#include "data/progress/StagePlay.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/records/ItemInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenRoutes.h"
#include "stage/ScreenWidgets.h"
#include "stage/StageHooks.h"
#include "stage/WeeklyBackdrop.h"

using stage_ui::need;

eng::Scene* WeeklyDungeonStartScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(WeeklyDungeonStartScene::create(), 0, kScreenLayerTag);
    return scene;
}

bool WeeklyDungeonStartScene::init() {
    if (!StagePartyPanels::init()) return false;
    nodeMoveToCenterPos(this, true);
    // Looked up before the layout, because showBasicStagePlayInfo fills the panel from it. It may
    // stay null, and the screen then opens with a message in place of the dungeon.
    stage_ = getWeeklyDungeonObjectP(getStagePlayP()->stageId);
    if (!stage_) ENG_WARN("WeeklyDungeonStartScene: no weekly dungeon '%s'", getStagePlayP()->stageId.c_str());
    if (loadScreenLayout("Res/ui_weekly_dungeon_start.csb")) {
        eng::Node* base = this->base();
        eng::Node* bg = need(base, "bg");
        if (bg) stage_ui::setTextOf(bg, "text_title", getLocalString("Vasharn Dungeons"));
        addWeeklyBackdrop(base, need(base, "background"));
        moveTitleBarToTop();
        if (bg) stage_ui::onClick(need(bg, "button_back"), [this] { pressBackButton(); });
        if (eng::Node* start = need(base, "button_start")) {
            stage_ui::loadImage(start, getLocalImgFname("attack.png"));
            stage_ui::onClick(start, [this] { pressStartButton(); });
        }
        showBasicStagePlayInfo();
        showPartyPanels();
    }
    // Set outside the layout branch, so the back key works even when the layout could not be
    // loaded.
    listenToBackKey([this] { onBackKey(); });
    return true;
}

void WeeklyDungeonStartScene::showBasicStagePlayInfo() {
    eng::Node* base = this->base();
    if (!base) return;
    showPanelTexts();
    stage_ui::setVisible(need(base, "text_event"), false);
    eng::Node* panel = need(base, "stage_info_panel");
    if (!panel) return;
    // The panel's own widgets are its children (the reward icon has a "num" too).
    auto child = [](eng::Node* root, const std::string& name) { return eng::ui::requireByPath(root, name); };
    // Off by default; it comes on below just for an uncleared dungeon that is listed among the
    // first-clear rewards.
    stage_ui::setVisible(child(panel, "text_event"), false);
    if (!stage_) {
        // The play record names no weekly dungeon: say so; the start stays disabled.
        stage_ui::setTextOf(panel, "text_title", getLocalString("msg_stage_not_found"));
        for (const char* name : {"dun_icon", "exp_icon", "reward_icon", "btn_more"})
            stage_ui::setVisible(child(panel, name), false);
        return;
    }
    if (eng::Node* icon = child(panel, "dun_icon")) {
        if (eng::isPlainRelativePath(stage_->icon))
            stage_ui::loadImage(icon, "Res/wd/" + stage_->icon);
        else
            ENG_WARN("WeeklyDungeonStartScene: icon '%s' is not a plain file name", stage_->icon.c_str());
        if (auto* w = dynamic_cast<eng::ui::Widget*>(icon)) w->ignoreContentAdaptWithSize(true);
    }
    stage_ui::setTextOf(panel, "text_title", getLocalString(stage_->name));
    stage_ui::setTextOf(panel, "text_point", getLocalString("Point"));
    stage_ui::setTextOf(panel, "score_num", eng::formatText("%d", stage_->point));
    stage_ui::setVisible(child(panel, "btn_more"), false);

    // Found by the number the map stored on the click, not by the stage id. Without an entry the
    // experience and reward parts stay as the layout has them.
    const _EVT_WD_DATA* entry = getOneEventWdData(getStagePlayP()->weeklyNo);
    if (!entry) return;
    if (eng::Node* exp = child(panel, "exp_icon")) stage_ui::setTextOf(exp, "num", eng::formatText("%d", entry->exp));
    eng::Node* reward = child(panel, "reward_icon");
    if (!reward) return;
    // A cleared dungeon has no reward left to show. Returning here also keeps the first-clear text
    // hidden.
    if (entry->clear) {
        reward->setVisible(false);
        return;
    }
    // The list serves only to decide whether the text appears. The reward drawn below is taken
    // from the event entry itself.
    for (const _EVT_WD_DATA& first : getGameProgressP()->firstClearRewards) {
        if (first.no != entry->no) continue;
        if (eng::Node* flash = child(panel, "text_event")) {
            stage_ui::setText(flash, getLocalString("msg_flash_event"));
            flash->setVisible(true);
        }
        break;
    }
    eng::Node* name = child(reward, "text_name");
    const std::string count = eng::formatText("%d", entry->num);
    // Compares the type names directly, where the map uses the numbers of getRewardType. Another
    // type leaves the icon as it is in the layout.
    if (entry->rwdt == "rwt_item") {
        _MMSDI_ITEM_INFO item;
        getItemInfoFromFile(&item, entry->value);
        if (eng::isPlainRelativePath(item.icon)) stage_ui::loadImage(reward, "Res/icon/itemicon/" + item.icon);
        if (name) stage_ui::setText(name, item.nameKey);
        stage_ui::setTextOf(reward, "num", count);
    } else if (entry->rwdt == "rwt_gem" || entry->rwdt == "rwt_gold") {
        stage_ui::loadImage(reward, entry->rwdt == "rwt_gem" ? "Res/icon/icon_crystal.png" : "Res/icon/icon_gold.png");
        // Gold and gems are told by their picture and count, so the name line is used for items
        // alone.
        stage_ui::setVisible(name, false);
        stage_ui::setTextOf(reward, "num", count);
    }
}

void WeeklyDungeonStartScene::pressBackButton() {
    RouteArgs args;
    args.flag = false;
    ScreenRoutes::get().go(routes::kWeeklyDungeon, args);
}

void WeeklyDungeonStartScene::pressStartButton() {
    // The entry conditions are checked first, so whatever that check does also happens when no
    // stage was found; the missing stage then stops the start.
    if (!checkBattleAttackCondition() || !stage_) return;
    _ST_STAGE_PLAY* play = getStagePlayP();
    // The map stored PLAY_WEEKLY for whichever dungeon was picked; here a stage of type "wave" is
    // told apart from the rest.
    play->playType = stage_->type == "wave" ? PLAY_WEEKLY_WAVE : PLAY_WEEKLY;
    // The play record outlives this screen, so targets from an earlier play are cleared before the
    // battle reads it.
    play->targetTotal = 0;
    play->targetCount = 0;
    stage_hooks::logPlayStart(stage_->id, stage_->name, 3);
    // Comes last: by now the play type and targets have been written to the record.
    startPlayAndLoad();
}

void WeeklyDungeonStartScene::onBackKey() {
    // An open message is closed first, and the screen is left with the next press.
    if (messagePopup())
        removePopuCmdMsg();
    else
        pressBackButton();
}

void gotoWeeklyDungeonStartScene() {
    eng::Director::getInstance()->replaceScene(WeeklyDungeonStartScene::createScene(), 1.f);
}
