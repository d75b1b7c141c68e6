/*
 * Runs the leader choice: it merges the slot list with the unit table into slots_, draws one panel
 * per slot and turns touches into a selection, a band story, a purchase question or the start of
 * the game. init() fills slots_ before showHeroSlotInfo(true), because drawing and touch handlers
 * index slots_ by panel number. Changed slot types reach the save through saveSlotTypes(). A
 * chosen leader is stored first and prepareGame() follows, since it takes no slot argument. popup_
 * and helpPopup_ hold at most one popup each, and the back key closes them before it leaves the
 * screen.
 */
#include "frontend/HeroSlotSelectScene.h"

#include <cstdio>

#include "app/services/AdServices.h"
#include "data/store/GameFileDataInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/store/JsonHelpers.h"
#include "data/util/NodeUtils.h"
#include "data/store/PlayHeroSlot.h"
#include "data/progress/Progress.h"
#include "data/store/SaveFiles.h"
#include "data/progress/SlotStart.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeActions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/ActWorldScene.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/ScreenWidgets.h"
#include "stage/ScreenRoutes.h"

namespace {

using screen_widgets::onTouchEnded;
using screen_widgets::setText;

void show(eng::Node* root, const std::string& name, bool visible) { screen_widgets::setShown(root, name, visible); }

bool shown(eng::Node* root, const std::string& name) { return screen_widgets::isVisible(root, name); }

}  // namespace

// Returns null when the scene itself cannot be made; when just the layer fails, the caller gets an
// empty scene. The scene holds the layer as a child, so nothing else needs to keep it.
eng::Scene* HeroSlotSelectScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (auto* layer = HeroSlotSelectScene::create()) scene->addChild(layer);
    return scene;
}

// The members are reset first, then the stored choice and the slot list are read, and the panels
// are drawn last from both. A layout that does not load is logged and init() still succeeds, so
// the back key goes on working on the empty screen.
bool HeroSlotSelectScene::init() {
    if (!eng::Layer::init()) return false;
    slots_.clear();
    selectedHeroId_.clear();
    selectedSlot_ = 0;
    popup_ = helpPopup_ = nullptr;
    started_ = false;
    nodeMoveToCenterPos(this, true);
    // Both members are passed to be filled in; showHeroSlotInfo() later compares them with each
    // slot to find the panel to frame.
    loadHeroSlotActionHeroData(selectedHeroId_, selectedSlot_);
    loadDefaultSlotInof();

    base_ = eng::ui::LayoutLoader::createNode(kLayout);
    if (!base_) {
        ENG_WARN("slot select: the layout %s does not load", kLayout);
    } else {
        addChild(base_);
        if (auto* img = eng::ui::requireByPath<eng::ui::ImageView>(base_, "base_panel/heroselect"))
            img->loadTexture(getLocalImgFname("heroselect.png"));
        if (eng::Node* back = eng::ui::requireByPath(base_, "base_panel/button_back")) {
            onTouchEnded(back, [this] { ScreenRoutes::get().go(routes::kTitle); });
            nodeMoveToTopPos(back, false);
        }
        onTouchEnded(eng::ui::requireByPath(base_, "base/btn_help"), [this] { pressHelpButton(); });
    }
    showHeroSlotInfo(true);

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) pressBackButton();
    };
    // Scene-graph priority ties the listener to this layer, so it goes away with the layer and
    // needs no removal here.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

// Rebuilds slots_ in the order of buildHeroSlotList(), so position i is panel i. Column 0 of the
// unit row gives the id and column 1 the hero file. The remaining view fields stay at their
// defaults until showHeroPanelHeroIllust() loads them.
void HeroSlotSelectScene::loadDefaultSlotInof() {
    slots_.clear();
    auto* info = GameFileDataInfo::getInstance();
    for (const _HSS_HERO_SLOT_DATA& d : buildHeroSlotList()) {
        HeroSlotView v;
        const std::string* row = info->getValueDataFromKeyValMap("unit_data_list", d.heroId);
        if (!row) eng::reportMissingLookup(eng::LookupKind::TableRow, d.heroId, "unit_data_list");
        std::string id = info->getOneValueDataFromKeyValMap("unit_data_list", d.heroId, 0);
        // "-1" is the table's answer for a missing value; the id from the slot list is kept then,
        // so the slot still has an id to be matched and saved by.
        v.heroId = id == "-1" ? d.heroId : id;
        v.heroFile = info->getOneValueDataFromKeyValMap("unit_data_list", d.heroId, 1);
        v.slotType = d.hstype;
        slots_.push_back(std::move(v));
    }
    if (slots_.size() < size_t(kSlotCount))
        ENG_WARN("slot select: \"hero_slot_data\" names %zu leaders of %d; the others show as locked", slots_.size(),
                 kSlotCount);
    // The first leader can be played from the start: a closed type 0 becomes 1 in memory, and the
    // save learns of it with the next saveSlotTypes().
    if (!slots_.empty() && slots_[0].slotType == 0) slots_[0].slotType = 1;
}

// Panels are named by position, so i = 2 looks up "base/slot_panel/panel_hero2". Callers test the
// result for null, as a layout may lack the panel.
eng::Node* HeroSlotSelectScene::panelAt(int i) const {
    char name[32];
    std::snprintf(name, sizeof name, "panel_hero%d", i);
    return eng::ui::requireByPath(base_, std::string("base/slot_panel/") + name);
}

// Draws the panels from slots_. With selectMode true it also loads the hero files, starts the
// frame animation and attaches the touch handlers; false redraws the state alone and keeps the
// handlers and loaded values of the first pass. Each panel is first stripped to a neutral state,
// then the parts its slot type needs are switched on.
void HeroSlotSelectScene::showHeroSlotInfo(bool selectMode) {
    bool selectionShown = false;
    for (int i = 0; i < kSlotCount; ++i) {
        eng::Node* panel = panelAt(i);
        if (!panel) continue;
        // slots_ may be shorter than kSlotCount. Such a panel shows its lock and gets no handlers,
        // and the loop moves on before anything indexes slots_.
        if (i >= int(slots_.size())) {  // no leader for this panel
            for (const char* n : {"box_select", "panel_progress", "btn_buy", "btn_select", "info", "buy", "playicon"})
                show(panel, n, false);
            show(panel, "panel_lock", true);
            continue;
        }
        showHeroPanelHeroIllust(panel, i, selectMode);
        for (const char* n : {"box_select", "panel_progress", "panel_lock", "btn_buy", "btn_select", "info", "buy"})
            show(panel, n, false);
        onTouchEnded(eng::ui::requireByName(panel, "buy"), [] {});
        panel->setTag(i);
        if (eng::Node* b = eng::ui::requireByName(panel, "btn_buy")) b->setTag(i);
        if (eng::Node* b = eng::ui::requireByName(panel, "btn_select")) b->setTag(i);
        if (selectMode) {
            show(panel, "playicon", false);
            if (eng::Node* box = eng::ui::requireByName(panel, "box_select")) {
                // The old animation is stopped first so that two never run on one frame. The loop
                // then starts from opacity 100: up to 255 in 0.5 s, held 0.7 s, back to 100 in 1
                // s, held 0.3 s, which makes 2.5 s a round.
                box->stopAllActions();
                box->setOpacity(100);
                box->runAction(eng::RepeatForever::create(eng::Sequence::create(
                    {eng::FadeTo::create(0.5f, 255), eng::DelayTime::create(0.7f), eng::FadeTo::create(1.0f, 100),
                     eng::DelayTime::create(0.3f)})));
            }
            setText(panel, "btn_select", getLocalString("Select"));
            // The handlers capture the panel number by value, so they stay right after the loop
            // ends and look the slot up anew at each touch.
            onTouchEnded(panel, [this, i] { panelHeroCallBack(i); });
            onTouchEnded(eng::ui::requireByName(panel, "btn_buy"), [this, i] { btnBuyCallBack(i); });
            onTouchEnded(eng::ui::requireByName(panel, "btn_select"), [this, i] { btnSelectCallBack(i); });
        }
        eng::Node* progress = eng::ui::requireByName(panel, "panel_progress");
        setText(progress, "text_prgress", getLocalString("Progress"));
        setText(progress, "text_level", getLocalString("Lv"));
        if (eng::Node* lock = eng::ui::requireByName(panel, "panel_lock"))
            if (eng::ui::seekByName(lock, "quest")) setText(lock, "quest", getLocalString("Quest"));

        const HeroSlotView& s = slots_[size_t(i)];
        // Slot number and hero id must both match. A stored id that no longer belongs to that slot
        // selects nothing, and the fallback below frames the first panel.
        const bool isSelected = i == selectedSlot_ && s.heroId == selectedHeroId_;
        // A slot not played yet has no progress to read, so types 0 and 1 show the fixed values
        // 0.00% and level 1. Type 2 reads the real ones, and other types show the lock.
        if (s.slotType == 0 || s.slotType == 1) {
            show(panel, "panel_progress", true);
            show(panel, "btn_select", true);
            setText(progress, "percent", "0.00%");
            setText(progress, "number_herolv", "1");
        } else if (s.slotType == 2) {
            show(panel, "panel_progress", true);
            show(panel, "btn_select", true);
            showSlotHeroLevel(i, progress);
            if (isSelected) show(panel, "playicon", true);
        } else {
            show(panel, "panel_lock", true);
        }
        if (isSelected) {
            show(panel, "box_select", true);
            show(panel, "info", true);
            selectionShown = true;
        }
    }
    // Without a matching selection the first panel gets the frame, while selectedSlot_ and
    // selectedHeroId_ stay as they are. As checkShowBoxSelect() goes by the visible frame, a first
    // touch on that panel opens its band story at once.
    if (!selectionShown) {
        if (eng::Node* first = panelAt(0)) {
            show(first, "box_select", true);
            show(first, "info", true);
        }
    }
}

// With load set, reads the hero file and the slot's save into slots_[i]; in both modes it then
// puts the illustration on the panel. A failed read is reported and leaves the fields as they
// were, so the panel keeps the image from the layout. i must be a valid index into slots_, which
// the caller has checked.
void HeroSlotSelectScene::showHeroPanelHeroIllust(eng::Node* panel, int i, bool load) {
    HeroSlotView& s = slots_[size_t(i)];
    if (load) {
        // The name is joined to a folder path below, so "-1" and names that are not plain relative
        // paths are turned away before the file is looked for.
        if (s.heroFile == "-1" || !eng::isPlainRelativePath(s.heroFile)) {
            ENG_WARN("slot select: the hero file \"%s\" of %s is not a plain name", s.heroFile.c_str(), s.heroId.c_str());
        } else if (CJsonPtr hero = loadJsonDocument("Res/unitJson/" + s.heroFile)) {
            const cJSON* info = cJSON_GetObjectItem(hero.get(), "Info");
            if (info) {
                cJSON_GetObjectItemValue(info, "CharIllust", &s.illust);
                cJSON_GetObjectItemValue(info, "CharClass", &s.charClass);
                cJSON_GetObjectItemValue(info, "CharDesc", &s.descKey);
            } else {
                eng::reportMissingLookup(eng::LookupKind::Other, "Info", "Res/unitJson/" + s.heroFile);
            }
        } else {
            eng::reportMissingLookup(eng::LookupKind::File, "Res/unitJson/" + s.heroFile, "slot select");
        }
        // The level of this slot's own leader, read from this slot's main save; the active
        // slot is not touched.
        const std::string save = saveDataFilenameForSlot(SAVE_GUILD, i);
        // An empty save name or a save that does not load leaves the level untouched, which is 0
        // on the first pass. That number is not displayed for types 0 and 1.
        if (!save.empty()) {
            if (CJsonPtr doc = loadJsonDocument(eng::FileUtils::getInstance()->getWritablePath() + save)) {
                const cJSON* heroes = cJSON_GetObjectItem(doc.get(), "heroes");
                const cJSON* leader = nullptr;
                const cJSON* e = nullptr;
                // A missing or non-array "heroes" becomes a null list, over which the loop makes
                // no rounds.
                const cJSON* list = cJSON_IsArray(heroes) ? heroes : nullptr;
                cJSON_ArrayForEach(e, list) {
                    std::string id;
                    cJSON_GetObjectItemValue(e, "heroId", &id);
                    if (id == s.heroId) {
                        leader = e;
                        break;
                    }
                }
                // When no entry carries the leader's id, the first hero of the save supplies the
                // level. An empty array gives null here, and the level stays unchanged.
                if (!leader && cJSON_IsArray(heroes)) leader = cJSON_GetArrayItem(heroes, 0);
                if (leader) cJSON_GetObjectItemValue(leader, "level", &s.level);
            }
        }
    }
    if (auto* img = eng::ui::requireByName<eng::ui::ImageView>(panel, "hero_illust")) {
        if (!s.illust.empty() && eng::isPlainRelativePath(s.illust)) img->loadTexture("Res/illust/" + s.illust);
    }
}

// Fills in the figures of a played slot. The ratio is scaled by 100 and printed with two decimals,
// so 0.1234 appears as "12.34%". The level must have been loaded by showHeroPanelHeroIllust()
// beforehand.
void HeroSlotSelectScene::showSlotHeroLevel(int i, eng::Node* panelProgress) {
    const HeroSlotView& s = slots_[size_t(i)];
    setText(panelProgress, "number_herolv", std::to_string(s.level));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", double(GameStatistic::getInstance()->getGameProgressRatio(i) * 100.f));
    setText(panelProgress, "percent", buf);
}

// Moves the selection to panel i and tells whether it was there already. The visible frame is the
// test, not selectedSlot_. The first touch therefore selects and returns false, and a second one
// returns true without changing anything. The new selection lives in the members alone;
// btnSelectCallBack() is what saves it.
bool HeroSlotSelectScene::checkShowBoxSelect(int i) {
    eng::Node* panel = panelAt(i);
    if (!panel) return false;
    const bool wasShown = shown(panel, "box_select");
    if (!wasShown) {
        show(panel, "box_select", true);
        show(panel, "info", true);
        show(panel, "buy", false);
        show(panel, "btn_buy", false);
        // Every other panel loses its frame: the previous selection, and the first panel's
        // frame shown when the stored selection matched no panel.
        for (int j = 0; j < kSlotCount; ++j) {
            if (j == i) continue;
            if (eng::Node* other = panelAt(j))
                for (const char* n : {"box_select", "info", "buy", "btn_buy"}) show(other, n, false);
        }
        selectedSlot_ = i;
        if (i < int(slots_.size())) selectedHeroId_ = slots_[size_t(i)].heroId;
    }
    return wasShown;
}

// Touching an unselected panel selects it, and touching the selected one opens its band story.
// Touches are ignored once the game is starting, and panels beyond slots_ do nothing.
void HeroSlotSelectScene::panelHeroCallBack(int tag) {
    if (started_) return;
    if (tag < 0 || tag >= int(slots_.size())) return;
    if (checkShowBoxSelect(tag)) showPopupBandInfo(tag);
}

// The pointer must be cleared along with the node, because pressBackButton() takes a non-null
// popup_ to mean that a popup is open. Calling it with none open has no effect.
void HeroSlotSelectScene::removePopup() {
    if (popup_) popup_->removeFromParent();
    popup_ = nullptr;
}

void HeroSlotSelectScene::removeHelpPopup() {
    if (helpPopup_) helpPopup_->removeFromParent();
    helpPopup_ = nullptr;
}

// Layout and name keys are picked by panel number, with 1 and 2 having their own and other numbers
// taking the first set. The description comes from the slot's loaded hero file instead. An open
// popup is replaced, and popup_ stays null when the layout does not load.
void HeroSlotSelectScene::showPopupBandInfo(int i) {
    removePopup();
    const char* file = "Res/popup_band_paprica.csb";
    const char *classKey = "Berserker", *heroKey = "chhero_3", *bandKey = "PAPRICA";
    if (i == 1) {
        file = "Res/popup_band_redmango.csb";
        classKey = "Fighter", heroKey = "chhero_10", bandKey = "RED MANGO";
    } else if (i == 2) {
        file = "Res/popup_band_papaya.csb";
        classKey = "Arch Mage", heroKey = "chhero_17", bandKey = "PAPAYA";
    }
    popup_ = eng::ui::LayoutLoader::createNode(file);
    if (!popup_) return;
    addChild(popup_, 2);
    eng::Node* story = eng::ui::requireByPath(popup_, "base/box_hero_story");
    setText(story, "text_band", getLocalString("Band"));
    setText(story, "band_name", getLocalString(bandKey));
    setText(story, "hero_name", getLocalString(heroKey));
    setText(story, "class_name", getLocalString(classKey));
    std::string desc;
    if (i >= 0 && i < int(slots_.size())) {
        const std::string& key = slots_[size_t(i)].descKey;
        if (!key.empty() && key != "-1") desc = getLocalString(key);
    }
    // "-1" can come from the hero file as the key or from the string lookup as the result; in both
    // cases the box is left empty instead of showing it.
    if (desc == "-1") desc.clear();
    if (eng::Node* in = eng::ui::requireByName(story, "box_hero_story_in")) setText(in, "desc", desc);
    onTouchEnded(eng::ui::requireByPath(popup_, "base/button_close"), [this] { removePopup(); });
}

// Writes the whole list, not just the changed slot, in the order of slots_. The level travels in
// the field called value.
void HeroSlotSelectScene::saveSlotTypes() const {
    std::vector<_HSS_HERO_SLOT_DATA> data;
    for (const HeroSlotView& s : slots_) {
        _HSS_HERO_SLOT_DATA d;
        d.heroId = s.heroId;
        d.unitFile = s.heroFile;
        d.value = s.level;
        d.hstype = s.slotType;
        data.push_back(std::move(d));
    }
    saveHeroSlotTypeData(data);
}

// Starts the game with slot tag. started_ is set before any saving and stays set, so a second
// touch during the scene change cannot run the start twice. The slot becomes type 2 (played), and
// types and active leader are stored before prepareGame() builds the records.
void HeroSlotSelectScene::btnSelectCallBack(int tag) {
    if (started_ || tag < 0 || tag >= int(slots_.size())) return;
    const int type = slots_[size_t(tag)].slotType;
    if (type < 0 || type > 2) return;  // a locked slot cannot be chosen
    started_ = true;
    if (eng::Node* panel = panelAt(tag))
        if (auto* b = eng::ui::seekByName<eng::ui::Widget>(panel, "btn_select")) b->setTouchEnabled(false);
    slots_[size_t(tag)].slotType = 2;
    saveSlotTypes();
    saveHeroSlotActionHeroData(slots_[size_t(tag)].heroId, tag);
    selectedSlot_ = tag;
    selectedHeroId_ = slots_[size_t(tag)].heroId;
    prepareGame();
}

// Asks before opening slot i; the texts differ between slot 1 and the rest. It shares popup_ with
// the band story, so showing one closes the other.
void HeroSlotSelectScene::showHeroLeaderBuyAskPopup(int i) {
    removePopup();
    popup_ = eng::ui::LayoutLoader::createNode("Res/popup_common_yesno.csb");
    if (!popup_) return;
    addChild(popup_, 2);
    eng::Node* box = eng::ui::requireByPath(popup_, "base/box_popup_message");
    setText(box, "text_contents", getLocalString(i == 1 ? "ask_buy_fang" : "ask_buy_aria"));
    setText(box, "text_title", getLocalString(i == 1 ? "title_buy_fang" : "title_buy_aria"));
    if (eng::Node* yes = eng::ui::requireByName(box, "button_yes")) {
        yes->setTag(i);
        onTouchEnded(yes, [this, i] {
            removePopup();
            heroSlotBuyOk(i);
        });
    }
    onTouchEnded(eng::ui::requireByName(box, "button_no"), [this] { removePopup(); });
}

void HeroSlotSelectScene::heroSlotBuyOk(int i) {
    if (i < 0 || i >= int(slots_.size())) return;
    slots_[size_t(i)].slotType = 1;
    saveSlotTypes();
    selectedSlot_ = i;
    selectedHeroId_ = slots_[size_t(i)].heroId;
    // The handlers and hero data from the first pass still hold, so false is enough to redraw the
    // types and move the frame.
    showHeroSlotInfo(false);
    googleAnalyticsHeroBuyLogEvent(selectedHeroId_, 1);
}

void HeroSlotSelectScene::pressHelpButton() {
    removeHelpPopup();
    helpPopup_ = showHelpMessagePopup(this, "help_save_slot", 3, [this] { removeHelpPopup(); });
}

// Closes one thing per press: the band story or question first, then the help popup, and with
// neither open it returns to the title.
void HeroSlotSelectScene::pressBackButton() {
    if (popup_) return removePopup();
    if (helpPopup_) return removeHelpPopup();
    ScreenRoutes::get().go(routes::kTitle);
}

// Opens the act world on the episode of the current act, or on episode 0 when there is no progress
// or no current act. The leader's records are prepared first because the progress is read from
// them right after. The change of scene takes one second.
int HeroSlotSelectScene::prepareGame() {
    prepareLeaderSlotRecords();
    int episode = 0;
    if (_ST_GAME_PROGRESS* p = getGameProgressP(); p && p->currentAct) episode = p->currentAct->episode;
    eng::Scene* scene = ActWorldScene::createScene();
    if (auto* world = scene ? scene->getChildByTag<ActWorldScene>(ActWorldScene::kTag) : nullptr)
        world->showEpisodeActList(episode);
    if (scene) eng::Director::getInstance()->replaceScene(scene, 1.0f);
    return 1;
}
