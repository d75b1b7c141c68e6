/*
 * Pauses and resumes the battle, shows the pause popup with options, stage details and collected
 * rewards, and takes the player out through a quit confirmation. checkPauseBtnType is the switch:
 * it sets the host's flag, stops the director and opens the popup, or undoes all three. The option
 * buttons edit the HUD's option data in place, and saving waits for the resume or the quit. Both
 * ways of quitting go through leaveBattle, which restarts the director and clears the popups
 * before the host moves to another scene.
 */
#include "stage/play/StagePlayPauseMenu.h"

#include <algorithm>
#include <cstdlib>

#include "app/services/AdServices.h"
#include "app/services/EmptyScene.h"
#include "app/services/GameSound.h"
#include "data/progress/EventFlags.h"
#include "data/progress/Progress.h"
#include "data/records/IdLists.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/Language.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "stage/OptionButtons.h"
#include "stage/ScreenWidgets.h"
#include "stage/hud/StagePlayHUDLayer.h"
#include "stage/play/PlayEndHost.h"

using stage_ui::need;

namespace {

constexpr const char* kPauseLayout = "Res/ui_stage_pause.csb";
constexpr const char* kMessageLayout = "Res/popup_common_message.csb";
constexpr const char* kYesNoLayout = "Res/popup_common_yesno.csb";
constexpr const char* kLootLayout = "Res/part_loot_item_info.csb";
constexpr const char* kFullScreenAd = "fullscreen";
constexpr const char* kMenuEffect = "sdfx_menu";

eng::Node* loadLayout(const char* file) {
    eng::Node* n = eng::ui::LayoutLoader::createNode(file);
    if (!n) eng::reportMissingLookup(eng::LookupKind::File, file, "battle pause menu");
    return n;
}

// Clears the reference as well as the node, so a remove call may be repeated or made with nothing
// open.
void removeNode(eng::WeakRef<eng::Node>& ref) {
    if (eng::Node* n = ref.get()) n->removeFromParent();
    ref = nullptr;
}

// The number after the last "_" of an id ("act_id_2" -> 2); 0 without one.
int idNumber(const std::string& id) {
    // An id that ends in the underscore, such as "act_", also gives 0, and so does a tail that
    // does not start with a number, because atoi returns 0 for it.
    const size_t at = id.rfind('_');
    if (at == std::string::npos || at + 1 >= id.size()) return 0;
    return std::atoi(id.c_str() + at + 1);
}

// A damaged options save reads as all on: anything but 0 or 1 is on.
void normalizeOptions(OPTION_DATA& o) {
    for (int* v : {&o.vc_pad, &o.s_bgm, &o.s_eff, &o.sc_sk_eff})
        if (*v != 0) *v = 1;
}

int* optionOfTag(OPTION_DATA& o, int tag) {
    switch (tag) {
        case 0: return &o.vc_pad;
        case 1: return &o.s_bgm;
        case 2: return &o.s_eff;
        case 3: return &o.sc_sk_eff;
        default: return nullptr;
    }
}

// A name's position here is the tag that optionOfTag understands, so the two orders must change
// together.
const char* const kOptionButtons[4] = {"btn_control", "btn_bgm_on", "btn_effect_on", "btn_skill"};

}  // namespace

// Collects by item id: 2 of an item followed by 3 of the same give one entry of 5. The icon of the
// first call is kept, and new items go to the end, which is also the order they are shown in.
void addPlayingRewardItem(PlayingRewardList& list, const std::string& itemId, int count, const std::string& iconFile) {
    for (auto& e : list)
        if (e.itemId == itemId) {
            e.count += count;
            return;
        }
    _PLAYING_REWARD_ITEM item;
    item.itemId = itemId;
    item.count = count;
    item.icon = iconFile;
    list.push_back(item);
}

StagePlayPauseMenu::StagePlayPauseMenu(PlayEndHost& host, const PlayingRewardList* rewards)
    : host_(host), rewards_(rewards) {}

// The popups hang on the HUD and their buttons call back into this object, so they must not
// outlive it.
StagePlayPauseMenu::~StagePlayPauseMenu() {
    removePausePopup();
    removeQuitPopUp();
}

// ---------------------------------------------------------------- pausing

void StagePlayPauseMenu::setupPauseButton() {
    StagePlayHUDLayer* hud = host_.hud();
    if (!hud || !hud->panelRoot()) return;
    stage_ui::onClick(need(hud->panelRoot(), "button_pause"), [this] { pauseBtnCallBack(); });
}

void StagePlayPauseMenu::checkPauseBtnType() {
    eng::Director* director = eng::Director::getInstance();
    // An unpaused call without a battle world also takes the resume path below: it closes the
    // popup and restarts the director.
    if (!host_.isPausedFlag() && host_.hasBattleWorld()) {
        if (host_.leaderPendingLastStand()) return;
        host_.setPausedFlag(true);
        director->pause();
        showPausePopup();
        return;
    }
    removePausePopup();
    // The option buttons change only the data in memory, and the popup reads the file again at
    // each opening, so a change not saved here would be lost.
    if (StagePlayHUDLayer* hud = host_.hud()) saveOptionData(&hud->options());
    host_.setPausedFlag(false);
    director->resume();
}

void StagePlayPauseMenu::checkPauseAppForeground() {
    // showPausePopup returns early while loading, which leaves a paused game with no popup to
    // resume it from. This releases that case; a pause outside loading stays in place for the
    // player to end.
    if (!host_.isPausedFlag() || !host_.isLoadingFlag()) return;
    host_.setPausedFlag(false);
    eng::Director::getInstance()->resume();
}

void StagePlayPauseMenu::showPausePopup() {
    if (host_.isLoadingFlag()) return;
    StagePlayHUDLayer* hud = host_.hud();
    if (!hud) return;
    host_.removeDeungeonInfoPopup();
    removePausePopup();
    eng::Node* layout = loadLayout(kPauseLayout);
    if (!layout) return;
    hud->addChild(layout, kPausePopupZ);
    pause_ = layout;
    OPTION_DATA& options = hud->options();
    // The order matters: initial values, then the saved ones over them, then the normalizing,
    // since the toggles compare with exactly 1.
    initOptionData(&options);
    loadOptionDataFromFile(&options);
    normalizeOptions(options);

    eng::Node* base = need(layout, "base");
    if (!base) return;
    stage_ui::loadImage(need(base, "pause"), getLocalImgFname("pause.png"));
    // options
    if (eng::Node* panel = need(base, "panel_option")) {
        stage_ui::setTextOf(panel, "menu_control", getLocalString("Control"));
        stage_ui::setTextOf(panel, "menu_bgm", getLocalString("BGM"));
        stage_ui::setTextOf(panel, "menu_effect", getLocalString("Sound Effects"));
        stage_ui::setTextOf(panel, "menu_skill", getLocalString("Skill Effects"));
        for (int tag = 0; tag < 4; ++tag) {
            auto* button = dynamic_cast<eng::ui::Button*>(need(panel, kOptionButtons[tag]));
            if (!button) continue;
            button->setTag(tag);
            stage_ui::onClick(button, [this, tag] { pressOptionOnOffButton(tag); });
            checkOptionOnOffButtonImage(button, *optionOfTag(options, tag));
        }
        stage_ui::onClick(need(panel, "btn_help"), [this] { pressHelpButton(); });
    }
    // resume and quit
    if (eng::Node* panel = need(base, "panel_button")) {
        eng::Node* resume = need(panel, "btn_resume");
        stage_ui::loadImage(resume, getLocalImgFname("resume.png"));
        stage_ui::onClick(resume, [this] { pauseBtnCallBack(); });
        eng::Node* lobby = need(panel, "btn_lobby");
        stage_ui::loadImage(lobby, getLocalImgFname("quit.png"));
        stage_ui::onClick(lobby, [this] { pressLobbyButton(); });
    }
    // the stage's name, gold and lucky figures
    eng::Node* info = need(base, "panel_stage_info");
    const _ST_STAGE_OBJECT* stage = hud->hudStageObject();
    // The play type picks the heading: 0 is a numbered stage with a details button, 1 shows the
    // act with "Dungeon", and 2 or more shows the weekly dungeon title without act or stage
    // number.
    const int type = host_.playType();
    if (eng::Node* name = info ? need(info, "stage_name_panel") : nullptr) {
        eng::Node* more = need(name, "btn_more");
        stage_ui::setVisible(more, type == 0);
        if (type == 0) stage_ui::onClick(more, [this] { pressStageMoreButton(); });
        const std::string act = stage ? stage->actId : "";
        const std::string id = stage ? stage->id : "";
        if (type >= 2) {
            stage_ui::setVisible(need(name, "icon_weekly"), true);
            stage_ui::setVisible(need(name, "text_stage"), false);
            stage_ui::setTextOf(name, "text_act", getLocalString("Vasharn Dungeons"));
        } else {
            stage_ui::setVisible(need(name, "icon_weekly"), false);
            // The ids count from 0 and the screen from 1: "act_id_2" shows as ACT 3. With no stage
            // object the id is empty, so the number shown is 1.
            stage_ui::setTextOf(name, "text_act", eng::formatText("%s %d", getLocalString("ACT").c_str(), idNumber(act) + 1));
            stage_ui::setTextOf(name, "text_stage",
                                type == 0 ? eng::formatText("%s %d", getLocalString("Stage").c_str(), idNumber(id) + 1)
                                          : getLocalString("Dungeon"));
        }
        stage_ui::setTextOf(name, "text_stage_title", stage ? getLocalString(stage->name) : "");
    }
    if (eng::Node* vc = info ? need(info, "panel_vc") : nullptr) {
        if (eng::Node* gold = need(vc, "box_gold"))
            stage_ui::setTextOf(gold, "bmfont_gold_number", eng::formatText("%d", host_.earnedGold()));
        if (eng::Node* lucky = need(vc, "box_luckydragon"))
            stage_ui::setTextOf(lucky, "bmfont_mana_number",
                                eng::formatText("%d / %d", host_.luckyFound(), host_.luckyCount()));
    }
    // Has to come after pause_ is set, because the list looks for its panel in that popup.
    showPlayingRewardItemList();
}

void StagePlayPauseMenu::removePausePopup() {
    // The details node is a child of the pause popup, so it goes first, while its parent is still
    // there.
    removePausePopupMoreNode();
    removeNode(pause_);
}

// ---------------------------------------------------------------- controls

void StagePlayPauseMenu::pressOptionOnOffButton(int tag) {
    StagePlayHUDLayer* hud = host_.hud();
    if (!hud) return;
    // The pointer leads into the HUD's own option data, so the later save picks up the flipped
    // value without a copy back.
    int* value = optionOfTag(hud->options(), tag);
    if (!value) return;
    *value = *value == 1 ? 0 : 1;
    GameSound* sound = GameSound::getInstance();
    switch (tag) {
        case 0:
            // This option touches more than the pad: the aim markers are reset, and the leader
            // skill slots are placed again after the pad's visibility has changed.
            host_.resetDragAimMarkers();
            stage_ui::setVisible(hud->virtualPadLayer(), *value == 1);
            hud->changeHeroLeaderSkillSlotPos();
            break;
        case 1:
            sound->musicOn = *value == 1;
            if (*value == 1) sound->gamePlayBackgroundMusic();
            else sound->gameStopBackgroundMusic(false);
            break;
        case 2:
            sound->effectsOn = *value == 1;
            if (*value == 1) sound->gamePlayEffect(kMenuEffect, false);
            break;
        default:
            break;  // the skill screen effects only read the option
    }
    if (eng::Node* popup = pause_.get())
        checkOptionOnOffButtonImage(dynamic_cast<eng::ui::Button*>(eng::ui::seekByName(popup, kOptionButtons[tag])), *value);
}

void StagePlayPauseMenu::pressHelpButton() {
    GameFileDataInfo* info = GameFileDataInfo::getInstance();
    const std::string helpId = info->getOneValueDataFromKeyValMap("help_data", "help_playhud", 1);
    // Tested before anything closes: without a help id the pause popup stays up and the game stays
    // paused.
    if (helpId.empty() || helpId == "-1") {
        eng::reportMissingLookup(eng::LookupKind::TableRow, "help_playhud", "help_data");
        return;
    }
    removePausePopup();
    // The director is not resumed here. With the flag off, the next checkPauseBtnType call during
    // a battle pauses again instead of resuming.
    host_.setPausedFlag(false);
    host_.showHelpPopup(helpId);
}

void StagePlayPauseMenu::pressStageMoreButton() {
    if (host_.playType() != 0 || !pause_.get()) return;
    removePausePopupMoreNode();
    eng::Node* layout = loadLayout(kMessageLayout);
    if (!layout) return;
    pause_.get()->addChild(layout, 1);
    more_ = layout;
    const _ST_STAGE_OBJECT* stage = host_.hud() ? host_.hud()->hudStageObject() : nullptr;
    eng::Node* box = eng::ui::requireByPath(layout, "base/box_popup_message");
    if (!box) return;
    stage_ui::setTextOf(box, "text_title", stage ? getLocalString(stage->name) : "");
    stage_ui::setTextOf(box, "text_contents", stage ? getLocalString(stage->desc) : "");
    stage_ui::onClick(need(box, "button_ok"), [this] { pressPausePopupMoreCloseButton(); });
    stage_ui::onClick(need(box, "button_close"), [this] { pressPausePopupMoreCloseButton(); });
}

void StagePlayPauseMenu::removePausePopupMoreNode() { removeNode(more_); }

void StagePlayPauseMenu::showPlayingRewardItemList() {
    eng::Node* popup = pause_.get();
    eng::Node* panel = popup ? eng::ui::seekByName(popup, "item_panel") : nullptr;
    auto* scroll = panel ? dynamic_cast<eng::ui::ScrollView*>(need(panel, "item_scroll")) : nullptr;
    if (!scroll) return;
    // These two are only patterns for the row: item0 gives the start and the cell width, and the
    // distance between them gives the step. With no rewards, or with either pattern missing, the
    // whole scroll is hidden.
    eng::Node* item0 = need(scroll, "item0");
    eng::Node* item1 = need(scroll, "item1");
    stage_ui::setVisible(item0, false);
    stage_ui::setVisible(item1, false);
    if (!rewards_ || rewards_->empty() || !item0 || !item1) {
        scroll->setVisible(false);
        return;
    }
    scroll->setVisible(true);
    eng::ui::Layout* inner = scroll->getInnerContainer();
    // The cells share one tagged holder, so a refresh removes the old row in a single step instead
    // of laying a second one over it.
    if (eng::Node* old = inner ? inner->getChildByTag(kRewardHolderTag) : nullptr) old->removeFromParent();
    auto* holder = eng::Node::create();
    holder->setAnchorPoint({0.f, 0.f});
    holder->setContentSize({scroll->getInnerContainerSize().width, scroll->getInnerContainerSize().height});
    holder->setTag(kRewardHolderTag);
    scroll->addChild(holder);
    const eng::Rect r0 = item0->getBoundingBox();
    const float step = item1->getPositionX() - item0->getPositionX();
    float right = 0.f;
    for (size_t i = 0; i < rewards_->size(); ++i) {
        const _PLAYING_REWARD_ITEM& e = (*rewards_)[i];
        eng::Node* cell = loadLayout(kLootLayout);
        if (!cell) return;
        if (auto* base = dynamic_cast<eng::ui::Layout*>(need(cell, "base"))) {
            base->setBackGroundColorOpacity(0);
            if (auto* item = dynamic_cast<eng::ui::Widget*>(need(base, "item0"))) item->setTouchEnabled(false);
        }
        if (eng::Node* icon = eng::ui::seekByName(cell, "icon")) {
            stage_ui::loadImage(icon, "Res/icon/itemicon/" + e.icon);
            icon->setScale(1.f);
        }
        stage_ui::setTextOf(cell, "num", eng::formatText("%d", e.count));
        // With item0 starting at 10 and 90 wide, and item1 placed 100 further on, the third cell
        // (i = 2) sits at 210 and right becomes 300.
        cell->setPosition({r0.getMinX() + float(i) * step, r0.getMinY()});
        holder->addChild(cell);
        right = cell->getPositionX() + r0.size.width;
    }
    const eng::Size inner0 = scroll->getInnerContainerSize();
    // Widens only: in that example an inner width of 250 grows to 300, while one of 400 stays.
    // Without this the last cells could lie beyond the scroll range.
    if (right > inner0.width) scroll->setInnerContainerSize({right, inner0.height});
}

// ---------------------------------------------------------------- quitting

void StagePlayPauseMenu::showQuitPopup() {
    StagePlayHUDLayer* hud = host_.hud();
    if (!hud) return;
    removeQuitPopUp();
    eng::Node* layout = loadLayout(kYesNoLayout);
    if (!layout) return;
    hud->addChild(layout, kQuitPopupZ);
    quit_ = layout;
    eng::Node* box = eng::ui::requireByPath(layout, "base/box_popup_message");
    if (!box) return;
    stage_ui::setTextOf(box, "text_contents", getLocalString("msg_quit_game"));
    stage_ui::onClick(need(box, "button_no"), [this] { pressPopUpCloseButton(); });
    stage_ui::onClick(need(box, "button_yes"), [this] { lobbyGoBtnCallBack(); });
}

void StagePlayPauseMenu::removeQuitPopUp() { removeNode(quit_); }

void StagePlayPauseMenu::lobbyGoBtnCallBack() {
    if (host_.playState() == 3) return;  // already leaving
    // With both buttons off, a second answer cannot arrive while the quit is under way.
    if (eng::Node* popup = quit_.get())
        for (const char* name : {"button_yes", "button_no"})
            if (auto* b = dynamic_cast<eng::ui::Widget*>(eng::ui::seekByName(popup, name))) b->setTouchEnabled(false);
    // Both saves come before the teardown, while the HUD that holds the options is still there.
    saveGlobalEventFlagData();
    if (StagePlayHUDLayer* hud = host_.hud()) saveOptionData(&hud->options());
    host_.changeGamePlayState(3);
    host_.detachListeners();
    // With no full-screen ad available the player leaves at once. Otherwise the battle is torn
    // down first, and the host gets the destination to go to by way of the ad.
    if (!adMobIsAvailable(kFullScreenAd)) {
        runPlayQuit();
        return;
    }
    leaveBattle();
    host_.quitThroughFullScreenAd(host_.playType() < 2 ? EmptyScene::kGotoLobby : EmptyScene::kGotoWeeklyDungeon);
}

void StagePlayPauseMenu::leaveBattle() {
    // The director is shared by all scenes, so a pause left on would freeze the next one.
    eng::Director::getInstance()->resume();
    // When the quit comes from lobbyGoBtnCallBack, the state and listener calls have been made
    // already, so the host has to accept them twice.
    host_.changeGamePlayState(3);
    host_.unscheduleFrameTick();
    host_.detachListeners();
    removePausePopup();
    removeQuitPopUp();
    host_.removeChildrenAndPurge();
}

void StagePlayPauseMenu::runPlayQuit() {
    hideAdMobScreen(kFullScreenAd);
    leaveBattle();
    // Types 0 and 1 return to the lobby, 2 and above to the weekly dungeon. lobbyGoBtnCallBack
    // makes the same split for the ad route, so the two must change together.
    if (host_.playType() < 2) host_.quitToLobby();
    else host_.quitToWeeklyDungeon();
}
