/*
 * Builds the stage map screen of the current act from the progress records: markers in the slots
 * of the act's map layout, a menu bar over it, and an info box for the chosen marker. A tap on a
 * marker only selects it; selectStage keeps the id and whether it is a dungeon, and the attack
 * button later starts what these two name. Cut-scenes, one-time notices and the help popup are
 * decided while the screen is built, with marks in the save slot that keep most of them from
 * coming back. Other screens are reached through ScreenRoutes, which this code also fills with the
 * ways into the lobby and the options layer.
 */
#include "frontend/LobbyScene.h"

#include <vector>

#include "app/services/AdServices.h"
#include "app/services/GameSound.h"
#include "app/services/ScreenHooks.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/IdLists.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/platform/AudioEngine.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/BandInfoPanel.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/OptionLayer.h"
#include "frontend/TitleScene.h"
#include "frontend/YesNoAskPopup.h"
#include "stage/ScreenRoutes.h"
#include "stage/ServerEventSymbol.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::seekByName;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
constexpr const char* kFeedbackLayout = "Res/popup_common_feedback.csb";
constexpr int kActMapLayoutField = 13;  // "map_layout" of "act_data"
// Serves both as the cut-scene's file name and as the save key that marks it as shown, so a new
// file name would also lose the mark in existing saves.
constexpr const char* kEpilogue = "cutscene_epliogue.json";
constexpr const char* kLastActEnding = "cutscene_act6_ending.json";
constexpr const char* kDunOpenKey = "msg_dunopen_popup";
// Saved states: 1 means the notice is waiting to be shown, 2 that it has been shown. The dungeon
// key above differs: there 1 already means shown.
constexpr const char* kSkillOpenKey = "msg_skillopen";
constexpr float kFadeSeconds = 1.f;
constexpr float kLoadingFadeSeconds = 0.3f;
// Default formation of a quick battle: grid places of party members 0 to 3.
constexpr int kDefaultFormation[4][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1}};

// Accepts null, so the result of a widget lookup can be passed straight in and a layout without
// that widget is simply skipped.
void setShown(eng::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

// Loads the act again when none is held or when the held one no longer matches actId, so callers
// see the right act after a change of id. The result can still be null, and callers have to test
// it.
_ST_ACT_DATA* currentAct() {
    _ST_GAME_PROGRESS* p = getGameProgressP();
    if (!p->currentAct || p->currentAct->id != p->actId) setCurrentAct(p->actId.c_str());
    return p->currentAct;
}

const std::string& currentActId() { return getGameProgressP()->actId; }

// Stages are searched before dungeons, so an id found in both counts as a stage. When nothing is
// found the result is null and the dungeon flag is false.
_ST_STAGE_OBJECT* findInAct(const std::string& id, bool* dungeon) {
    *dungeon = false;
    if (_ST_STAGE_OBJECT* s = getActStageObjectP(currentActId(), id)) return s;
    if (_ST_STAGE_OBJECT* d = getActDungeonObjectP(currentActId(), id)) {
        *dungeon = true;
        return d;
    }
    return nullptr;
}

// "Res/<name>" for a plain name from the data; "" (reported) otherwise.
std::string contentPath(const std::string& name, const std::string& suffix, const std::string& where) {
    // The name comes from a data table, where "-1" stands for no value. It is checked before it is
    // joined to "Res/", and callers must test for the empty result before they load anything.
    if (name.empty() || name == "-1" || !eng::isPlainRelativePath(name)) {
        eng::reportMissingLookup(eng::LookupKind::File, name, where);
        return "";
    }
    return "Res/" + name + suffix;
}

// The "cutscene_data" music of a cut-scene file ("" without one).
std::string cutsceneMusic(const std::string& file) {
    std::string key;
    removeFileExtension(file, key);
    // Only a ".json" ending is cut off: "cutscene_act6_ending.json" is looked up as
    // "cutscene_act6_ending", while a name with another ending is looked up whole. The length test
    // comes first because size() - 5 would wrap round for a shorter name.
    if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0) key = file;
    const std::string* line = GameFileDataInfo::getInstance()->getValueDataFromValList("cutscene_data", key);
    if (!line) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, key, "cutscene_data");
        return "";
    }
    std::string music = table_text::field(*line, 4);
    // "-1" means a cut-scene without music of its own; playMusic ignores the empty string, so the
    // music already playing goes on.
    return music == "-1" ? "" : music;
}

void playMusic(const std::string& key) {
    if (key.empty()) return;
    GameSound::getInstance()->setPlayBackgroundMusic(key, true);
    GameSound::getInstance()->gamePlayBackgroundMusic();
}
}  // namespace

// Reads the number after the last underscore: "stga0_3" gives 3. An id without an underscore, or
// without digits after it, gives 0. Ids count from zero, so the captions add 1.
int trailingIdNumber(const std::string& id) {
    size_t at = id.rfind('_');
    if (at == std::string::npos) return 0;
    return std::atoi(id.c_str() + at + 1);
}

// Gives the act's number within its episode: "act_id_e2_3" gives 3 with episodeTwo set, "act_id_4"
// gives 4 with it cleared. In the second form the seven characters of "act_id_" are skipped
// without being compared, and an id no longer than that gives 0.
int actButtonNumber(const std::string& actId, bool* episodeTwo) {
    static const std::string kE2 = "act_id_e2_";
    *episodeTwo = actId.compare(0, kE2.size(), kE2) == 0;
    if (*episodeTwo) return std::atoi(actId.c_str() + kE2.size());
    return actId.size() > 7 ? std::atoi(actId.c_str() + 7) : 0;
}

eng::Scene* LobbyScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    LobbyScene* layer = create();
    // The option route finds the running screen by this tag, so a lobby added without it would get
    // no options layer.
    if (scene && layer) scene->addChild(layer, 0, kTag);
    return scene;
}

bool LobbyScene::init() {
    if (!Layer::init()) return false;
    nodeMoveToCenterPos(this, true);
    GameStatistic::getInstance()->saveStatisticInfo();
    // The order matters from here on. The map must exist before markers and medal panel can be
    // placed in it, and the menu before selectStage, which shows the attack button and the info
    // box that setupMenu hides.
    setStageInfo();
    buildMarkers(false);
    buildMarkers(true);
    checkActIntro();
    setGetMedalInfo();
    if (mapBase_) setTouchEndedHandler(seekByName(mapBase_.get(), "medal_panel"), [this](eng::ui::Widget*) { pressMedalButton(); });
    setupMenu();
    showBandInfo();
    // A running introduction keeps its own music. If no route played it, its end handler has
    // already run inside checkActIntro and cleared the flag, so the lobby music is set as usual.
    // Music that is already playing is not started again.
    if (!cutscenePlaying_) {
        GameSound::getInstance()->setPlayBackgroundMusic(kLobbyMusic, true);
        if (!eng::AudioEngine::getInstance()->isBackgroundMusicPlaying()) GameSound::getInstance()->gamePlayBackgroundMusic();
    }
    keys_ = eng::EventListenerKeyboard::create();
    keys_->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKeyReleased();
    };
    checkEpliogueCutsceneShow();
    checkOpenMsgShow();
    _ST_GAME_PROGRESS* progress = getGameProgressP();
    // "-1" means that no stage has been chosen yet. The act's first stage is then written into the
    // progress record itself, not just used for this screen.
    if (progress->stageId == "-1")
        if (_ST_ACT_DATA* act = currentAct()) progress->stageId = act->first;
    selectStage(progress->stageId);
    GamePlayCommonInfo* common = GamePlayCommonInfo::getInstance();
    // The flag is kept in the shared GamePlayCommonInfo and not in this layer, because the lobby
    // is built anew on each visit and would otherwise show the help every time.
    if (!common->actMenuHelpShown) {
        showHelpActMenuPopup();
        common->actMenuHelpShown = true;
    }
    return true;
}

void LobbyScene::onEnter() {
    Layer::onEnter();
    // The listener is made once in init but registered here and removed in onExit, so the back key
    // reaches this layer only while it is on stage. The two calls must stay paired.
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys_.get(), this);
}

void LobbyScene::onExit() {
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys_.get());
    Layer::onExit();
}

eng::Node* LobbyScene::cursor() const { return cursor_.get(); }

void LobbyScene::setStageInfo() {
    // The cursor is a child of this layer and not of the map, which is why selectStage has to
    // convert slot positions for it. It stays hidden until a stage is selected.
    if (eng::SkeletonNode* c = eng::SkeletonNode::createWithFiles(kCursorJson, kCursorAtlas, 1.f)) {
        c->setAnimation(0, "stand", true);
        c->setPosition({500, 300});
        c->setVisible(false);
        addChild(c);
        cursor_ = c;
    }
    const std::string& actId = currentActId();
    const std::string layout =
        GameFileDataInfo::getInstance()->getOneValueDataFromKeyValMap("act_data", actId, kActMapLayoutField);
    const std::string path = contentPath(layout, "", "act_data/" + actId + "/map_layout");
    eng::Node* map = path.empty() ? nullptr : eng::ui::LayoutLoader::createNode(path);
    if (!map) return;  // the screen goes on without a map
    // Order -1 puts the map below the cursor and the menu, which are added at the default order.
    // If the layout has no "base", mapBase_ stays empty and the later steps skip their work.
    addChild(map, -1);
    mapBase_ = requireByName(map, "base");
    eng::Node* info = mapBase_ ? requireByName(mapBase_.get(), "info_panel") : nullptr;
    if (!info) return;
    // The act id counts from zero, so "act_id_4" is captioned as act 5.
    setTextOf(requireByName(info, "text_act"), eng::formatText("%s %d", getLocalString("ACT"), trailingIdNumber(actId) + 1));
    setTextOf(requireByName(info, "text_act_name"), getLocalString(actId));
    setTextOf(requireByName(info, "text_stage"), getLocalString("Stage"));
    setTextOf(requireByName(info, "text_dun"), getLocalString("Dungeon"));
}

// A record's type is also the name of its marker layout without the extension. Each call loads a
// new copy, so the map marker and the info box can be changed separately.
eng::Node* LobbyScene::loadPart(const std::string& type, const std::string& where) const {
    const std::string path = contentPath(type, ".csb", where);
    return path.empty() ? nullptr : eng::ui::LayoutLoader::createNode(path);
}

void LobbyScene::showStars(eng::Node* part, const _ST_STAGE_OBJECT& stage) const {
    eng::Node* stars = seekByName(part, "star_panel");
    if (!stars) return;
    const int n = getStageStar(&stage);
    // With two stars, star0_on and star1_on are shown and star2_on is hidden. Hiding is explicit,
    // so the result does not depend on how the layout was saved.
    for (int i = 0; i < 3; ++i)
        if (eng::Node* s = seekByName(stars, eng::formatText("star%d_on", i))) s->setVisible(i < n);
}

namespace {
void applyBossImages(eng::Node* part, const std::string& type) {
    if (type != LobbyScene::kBossPart) return;
    if (auto* icon = seekByName<eng::ui::ImageView>(part, "icon")) icon->loadTexture(getLocalImgFname("stage_boss.png"));
    if (auto* clear = seekByName<eng::ui::ImageView>(part, "clear")) clear->loadTexture(getLocalImgFname("stage_boss_clear.png"));
}

void addServerBadges(eng::Node* node, const std::string& id) {
    GamePlayCommonInfo* common = GamePlayCommonInfo::getInstance();
    addSeverEventSymbol(node, common->getOneSeverGoldEventInfo(id), kServerEventGold);
    addSeverEventSymbol(node, common->getOneSeverExpEventInfo(id), kServerEventExp);
}
}  // namespace

// Matches the child names of the map's stage or dungeon layer against the record ids. A slot
// without a record stays empty, and a record without a slot is not drawn, so map layout and act
// data must use the same ids.
void LobbyScene::buildMarkers(bool dungeons) {
    eng::Node* base = mapBase_.get();
    eng::Node* layer = base ? requireByName(base, dungeons ? "dungeon_layer" : "stage_layer") : nullptr;
    _ST_ACT_DATA* act = currentAct();
    if (!layer || !act) return;
    const auto& records = dungeons ? act->dungeons : act->stages;
    std::vector<eng::Node*> slots(layer->getChildren().begin(), layer->getChildren().end());
    for (eng::Node* slot : slots) {
        auto it = records.find(slot->getName());
        if (it == records.end()) continue;
        const _ST_STAGE_OBJECT& stage = it->second;
        eng::Node* part = loadPart(stage.type, "marker " + stage.id);
        if (!part) continue;
        slot->addChild(part);
        eng::Node* pbase = requireByName(part, "base");
        if (!pbase) continue;
        // The marker takes the stage id as its name because the touch handlers get only the widget
        // and read the id back from it. From here on it can no longer be found as "base".
        pbase->setName(stage.id);
        // All state pictures start hidden, and the branches below show only those that fit. An
        // open entry has its icon until the best score reaches 1, then the clear picture. A closed
        // stage shows icon, lock and stars; a closed dungeon shows none of these.
        for (const char* n : {"clear", "lock", "passed_off", "people"}) setShown(requireByName(pbase, n), false);
        setShown(seekByName(pbase, "on"), false);
        applyBossImages(pbase, stage.type);
        eng::Node* icon = requireByName(pbase, "icon");
        eng::Node* clear = seekByName(pbase, "clear");
        eng::Node* stars = requireByName(pbase, "star_panel");
        if (dungeons) {
            setShown(icon, false);
            setShown(stars, false);
        }
        if (stage.open) {
            setShown(icon, stage.bestScore < 1);
            setShown(clear, stage.bestScore >= 1);
            setShown(stars, true);
            if (stage.condition.number > 0)
                setTextOf(requireByPath(pbase, "people/number"), std::to_string(stage.condition.number));
            showStars(pbase, stage);
        } else if (!dungeons) {
            setShown(icon, true);
            setShown(seekByName(pbase, "lock"), true);
            showStars(pbase, stage);
        }
        addServerBadges(pbase, stage.id);
        // A closed stage keeps its handler, so the player can select it and read about it;
        // selectStage then disables the attack button.
        if (!dungeons)
            setTouchEndedHandler(pbase, [this](eng::ui::Widget* w) { moveToStageStartScene(w); });
        else if (stage.open)
            setTouchEndedHandler(pbase, [this](eng::ui::Widget* w) { moveToDungeonStartScene(w); });
        else if (auto* w = dynamic_cast<eng::ui::Widget*>(pbase))
            w->setTouchEnabled(false);  // a closed dungeon cannot be chosen
    }
}

void LobbyScene::checkActIntro() {
    _ST_ACT_DATA* act = currentAct();
    if (!act || act->intro.empty() || act->intro == "-1") return;
    // The introduction's file name is its key in the save slot, so it is remembered separately for
    // each save.
    if (getIntegerForKey(act->intro, SAVE_SLOT_KEY_VALUE) == 1) return;
    cutscenePlaying_ = true;
    playMusic(cutsceneMusic(act->intro));
    // The mark is written before the cut-scene starts, so an introduction that is broken off does
    // not play again on the next visit.
    setIntegerForKey(act->intro, 1, SAVE_SLOT_KEY_VALUE);
    eng::LayerColor* black = eng::LayerColor::create(eng::Color4B(0, 0, 0, 255));
    if (black) {
        nodeMoveToBottomPos(black, false);
        // Order 5 lies above everything else this layer adds: the popup holder uses 4, the help 3
        // and the notices 1. The black cover hides the map until the introduction ends.
        addChild(black, 5);
        cutsceneBackdrop_ = black;
    }
    playCutscene(act->intro, false);
}

void LobbyScene::playCutscene(const std::string& file, bool epilogue) {
    // The route may keep the callback and call it after this layer is gone; the weak handle turns
    // such a late call into nothing.
    eng::WeakRef<LobbyScene> self(this);
    RouteArgs args;
    args.text = file;
    args.host = this;  // still being built: not the running screen yet
    args.done = [self, epilogue] {
        if (LobbyScene* l = self.get()) epilogue ? l->onEpilogueCutsceneEnd() : l->onIntroCutsceneEnd();
    };
    // Nobody to play it: the story goes on as if it had ended.
    if (!ScreenRoutes::get().go(routes::kCutscene, args)) args.done();
}

// The introduction leads straight into a battle: mode 1 tells the loading route to start at once.
// The epilogue's end, by contrast, only brings back the lobby music.
void LobbyScene::onIntroCutsceneEnd() {
    cutscenePlaying_ = false;
    if (eng::Node* b = cutsceneBackdrop_.get()) b->removeFromParent();
    cutsceneBackdrop_.reset();
    quickBattleStart(1);
}

void LobbyScene::onEpilogueCutsceneEnd() {
    cutscenePlaying_ = false;
    epiloguePlaying_ = false;
    playMusic(kLobbyMusic);
}

// Looks below "hide_bg" of the menu layout and gives null until setupMenu has stored the menu's
// base, or when loading it failed. Code that uses the result must allow for null.
eng::Node* LobbyScene::menuWidget(const std::string& name) const {
    eng::Node* base = menuBase_.get();
    eng::Node* hide = base ? seekByName(base, "hide_bg") : nullptr;
    return hide ? requireByName(hide, name) : nullptr;
}

void LobbyScene::setupMenu() {
    eng::Node* menu = eng::ui::LayoutLoader::createNode(kMenuLayout);
    if (!menu) return;
    addChild(menu);
    menuBase_ = requireByName(menu, "base");
    if (!menuBase_ || !requireByName(menuBase_.get(), "hide_bg")) return;
    if (auto* map = dynamic_cast<eng::ui::Button*>(menuWidget("btn_map"))) {
        setTouchEndedHandler(map, [this](eng::ui::Widget*) { moveToActSelectScene(); });
        nodeMoveToBottomPos(map, false);
        bool e2 = false;
        // The pictures count from 1 and the ids from 0: "act_id_4" loads "Res/act/act5.png" and
        // "act_id_e2_0" loads "Res/act/e2act1.png".
        const int n = actButtonNumber(currentActId(), &e2) + 1;
        map->loadTextureNormal(eng::formatText(e2 ? "Res/act/e2act%d.png" : "Res/act/act%d.png", n));
        map->ignoreContentAdaptWithSize(true);
        setTextOf(requireByName(map, "text"), getLocalString("Episode"));
    }
    if (eng::Node* panel = menuWidget("text_panel")) setShown(requireByName(panel, "acheivement_0_0_0_0_0"), false);
    setShown(menuWidget("btn_cheat"), false);
    if (auto* attack = dynamic_cast<eng::ui::Button*>(menuWidget("btn_attack"))) {
        attack->loadTextureNormal(getLocalImgFname("attack.png"));
        setTouchEndedHandler(attack, [this](eng::ui::Widget*) { pressAttackButton(); });
        // Hidden together with the info box below, until selectStage finds a slot for the chosen
        // stage and shows both.
        attack->setVisible(false);
        nodeMoveToBottomPos(attack, false);
    }
    if (eng::Node* box = menuWidget("box_start")) {
        box->setVisible(false);
        nodeMoveToBottomPos(box, false);
    }
    if (eng::Node* help = menuWidget("btn_help_stage")) {
        help->setTag(1);
        setTouchEndedHandler(help, [this](eng::ui::Widget*) { pressStageHelpButton(); });
    }
    if (eng::Node* vc = menuWidget("panel_vc")) {
        nodeMoveToTopPos(vc, false);
        eng::Node* gold = requireByName(vc, "box_vc1");
        eng::Node* gems = requireByName(vc, "box_vc3");
        setTextOf(requireByPath(gold, "bmfont_gold_number"), std::to_string(getGold()));
        setTextOf(requireByPath(gems, "bmfont_gem_number"), std::to_string(getGem()));
        setTouchEndedHandler(gold, [this](eng::ui::Widget*) { pressGoldShop(); });
        setTouchEndedHandler(gems, [this](eng::ui::Widget*) { pressGemShop(); });
    }
    if (eng::Node* back = menuWidget("btn_back")) {
        nodeMoveToTopPos(back, false);
        setTouchEndedHandler(back, [this](eng::ui::Widget*) { pressBandInfoButton(); });
    }
    if (eng::Node* band = menuWidget("band_info")) {
        nodeMoveToTopPos(band, false);
        setTouchEndedHandler(band, [this](eng::ui::Widget*) { pressMedalButton(); });
        setTouchEndedHandler(requireByName(band, "band_icon"), [this](eng::ui::Widget*) { pressMedalButton(); });
    }
}

void LobbyScene::showBandInfo() { fillBandInfoPanel(menuWidget("band_info")); }

void LobbyScene::setGetMedalInfo() {
    eng::Node* panel = mapBase_ ? requireByName(mapBase_.get(), "medal_panel") : nullptr;
    if (!panel) return;
    // Hidden first and shown only as the last step, so an act without a medal ends with no panel
    // at all.
    panel->setVisible(false);
    _MEDAL_INFO* medal = GamePlayCommonInfo::getInstance()->getOneMedalInfoByActId(currentActId());
    if (!medal) return;
    if (auto* icon = eng::ui::requireByName<eng::ui::ImageView>(panel, "icon")) {
        const std::string path = contentPath("bandrank/" + medal->image, "", "medal " + medal->id);
        if (!path.empty()) icon->loadTexture(path);
        icon->ignoreContentAdaptWithSize(true);
        icon->setVisible(true);
        icon->setColor(eng::Color3B::white());
    }
    setShown(requireByName(panel, "complete"), false);
    // The medal is reached through a pointer to the shared record, so a negative sum is corrected
    // there too and not only in this display.
    if (medal->starSum < 0) medal->starSum = 0;
    if (medal->starSum < medal->starGoal) {
        // Until the goal is reached the medal's picture is tinted black, which leaves only its
        // outline shape visible.
        if (eng::Node* icon = seekByName(panel, "icon")) icon->setColor(eng::Color3B::black());
        // The gauge is measured against starMax, not against the goal: 12 stars of 30 fill 40
        // percent, whatever the goal number beside it says. A maximum of zero or less gives an
        // empty gauge instead of a division by zero.
        if (auto* gauge = eng::ui::requireByName<eng::ui::LoadingBar>(panel, "gauge"))
            gauge->setPercent(medal->starMax > 0 ? float(medal->starSum) / float(medal->starMax) * 100.f : 0.f);
        setTextOf(requireByName(panel, "goal_number"), std::to_string(medal->starGoal));
    } else {
        for (const char* n : {"bg_gauge", "gauge", "goal_number"}) setShown(requireByName(panel, n), false);
        setShown(seekByName(panel, "complete"), true);
    }
    setTextOf(requireByName(panel, "gold_number"), std::to_string(medal->starSum));
    panel->setVisible(true);
}

// Finds the slot first among the stages, then among the dungeons. An id without a slot in this map
// returns early and leaves the earlier selection, cursor and info box untouched.
void LobbyScene::selectStage(const std::string& stageId) {
    eng::Node* base = mapBase_.get();
    if (!base) return;
    eng::Node* layer = seekByName(base, "stage_layer");
    eng::Node* slot = layer ? layer->getChildByName(stageId) : nullptr;
    if (!slot) {
        layer = seekByName(base, "dungeon_layer");
        slot = layer ? layer->getChildByName(stageId) : nullptr;
    }
    if (!slot) return;
    selectedId_ = stageId;
    dungeon_ = false;
    if (eng::Node* c = cursor_.get()) {
        // A slot's position counts from the lower left corner of its layer, while the layer's own
        // position is that of its anchor. With the layer at (700, 360), anchor (0.5, 0.5) and size
        // 1280 x 720, the corner is (60, 0), and a slot at (200, 100) puts the cursor at (260,
        // 100).
        const eng::Vec2 corner = layer->getPosition() - eng::Vec2{layer->getAnchorPoint().x * layer->getContentSize().width,
                                                                   layer->getAnchorPoint().y * layer->getContentSize().height};
        c->setPosition(slot->getPosition() + corner);
        c->setVisible(true);
    }
    eng::Node* attack = menuWidget("btn_attack");
    setShown(attack, true);
    bool dungeon = false;
    const _ST_STAGE_OBJECT* stage = findInAct(stageId, &dungeon);
    dungeon_ = dungeon;
    // Reads selectedId_, so it must run after the id has been stored above.
    showBottomStageInfoBox();
    // A slot may exist without a record, so null is tested as well; in both cases the button stays
    // visible but cannot be pressed.
    if (auto* w = dynamic_cast<eng::ui::Widget*>(attack)) w->setEnabled(stage && stage->open);
}

void LobbyScene::showBottomStageInfoBox() {
    eng::Node* box = menuWidget("box_start");
    if (!box) return;
    box->setVisible(true);
    eng::Node* info = requireByName(box, "stageinfo_panel");
    eng::Node* locked = requireByName(box, "locked_back");
    // Both panels are hidden before one is chosen, because the box is used again for each
    // selection and would otherwise keep the previous stage's panel.
    setShown(info, false);
    setShown(locked, false);
    if (!info) return;
    setShown(seekByName(info, "icon"), false);
    bool dungeon = false;
    const _ST_STAGE_OBJECT* stage = findInAct(selectedId_, &dungeon);
    eng::Node* vc2 = menuBase_ ? seekByName(menuBase_.get(), "box_vc2") : nullptr;
    // No record means the locked panel with a hint about what must come first. A record that is
    // merely closed still gets the full info panel. "stga0_3" has its own text; it is also the
    // stage whose opening checkOpenMsgShow watches.
    if (!stage) {
        setShown(locked, true);
        setTextOf(locked ? requireByName(locked, "text_upgrade_name") : nullptr,
                  getLocalString(selectedId_ == "stga0_3" ? "msg_req_pre_dun" : "msg_req_pre_stg"));
        setShown(vc2, false);
        return;
    }
    // A dungeon is titled by the translated name of its type, a stage by its number: "stga0_2"
    // reads as stage 3.
    if (dungeon)
        setTextOf(requireByName(info, "text_stage"), getLocalString(stage->type));
    else
        setTextOf(requireByName(info, "text_stage"),
                  eng::formatText("%s %d", getLocalString("Stage"), trailingIdNumber(stage->id) + 1));
    setTextOf(requireByName(info, "stage_name"), getLocalString(stage->name));
    // For a stage a score above 0 is required too, so a threshold of 0 does not light the mark
    // before the stage has been played. For a dungeon the threshold alone decides.
    const bool firstStar = dungeon ? float(stage->bestScore) >= stage->reward.score.scr
                                   : stage->bestScore > 0 && float(stage->bestScore) >= stage->reward.score.scr;
    setShown(requireByPath(info, "box_gold/clear_slot/on"), firstStar);
    if (eng::Node* iconPanel = requireByName(info, "icon_panel")) {
        iconPanel->removeAllChildren();  // only the newest copy is kept
        if (eng::Node* copy = loadPart(stage->type, "info box " + stage->id)) {
            iconPanel->addChild(copy);
            if (eng::Node* cbase = requireByName(copy, "base")) {
                cbase->setAnchorPoint({0.5f, 0.5f});
                cbase->setScale(1.2f);
                // The copy serves only as a picture. It does not carry the stage id as its name,
                // so it must not act as a marker.
                if (auto* w = dynamic_cast<eng::ui::Widget*>(cbase)) w->setTouchEnabled(false);
                for (const char* n : {"icon", "clear", "lock", "people"}) setShown(seekByName(cbase, n), false);
                if (dungeon) {
                    setShown(seekByName(cbase, "passed_off"), false);
                    setShown(seekByName(cbase, "on"), false);
                }
                applyBossImages(cbase, stage->type);
                setShown(seekByName(cbase, stage->bestScore > 0 ? "clear" : "icon"), true);
                setShown(seekByName(cbase, "star_panel"), true);
                showStars(cbase, *stage);
                if (dungeon) addServerBadges(cbase, stage->id);
            }
        }
    }
    showStars(info, *stage);
    setTextOf(requireByPath(info, "box_gold/bmfont_gold_number"), std::to_string(stage->highestGold));
    info->setVisible(true);
    // The box shows found and total lucky cats, such as "1 / 3" for three flags and one found. A
    // stage without flags has no cats, and the box is hidden.
    setShown(vc2, !stage->luckyCatFlags.empty());
    if (vc2 && !stage->luckyCatFlags.empty())
        setTextOf(requireByName(vc2, "bmfont_mana_number"),
                  eng::formatText("%d / %d", stage->luckyCatsFound, int(stage->luckyCatFlags.size())));
}

// The marker's name is the stage id that buildMarkers gave it. Despite the method's name no screen
// changes here; the battle needs a further press on the attack button.
void LobbyScene::moveToStageStartScene(eng::ui::Widget* marker) {
    if (marker) selectStage(marker->getName());
}

void LobbyScene::moveToDungeonStartScene(eng::ui::Widget* marker) {
    if (marker) selectStage(marker->getName());
}

void LobbyScene::pressAttackButton() {
    if (selectedId_.empty()) return;
    // Looks the record up again, in the list that dungeon_ names, and tests that it is open, so
    // the start does not rest on the button's disabled state alone.
    _ST_STAGE_OBJECT* stage = dungeon_ ? getActDungeonObjectP(currentActId(), selectedId_)
                                       : getActStageObjectP(currentActId(), selectedId_);
    if (!stage || !stage->open) return;
    pressBottomStageBoxStageStartButton();
}

void LobbyScene::pressBottomStageBoxStageStartButton() {
    if (selectedId_.empty()) return;
    auto* attack = dynamic_cast<eng::ui::Widget*>(menuWidget("btn_attack"));
    // Touch is off while the route runs, so a second tap cannot start the stage twice.
    if (attack) attack->setTouchEnabled(false);
    const int type = dungeon_ ? PLAY_ACT_DUNGEON : PLAY_STAGE;
    setStagePlay(selectedId_, type);
    RouteArgs args;
    args.text = selectedId_;
    args.number = type;
    // The route may replace the screen and destroy the button, so it is held weakly. If it still
    // exists afterwards it takes touches again, and the player can retry when no screen was
    // opened.
    eng::WeakRef<eng::ui::Widget> keep(attack);
    ScreenRoutes::get().go(routes::kStageStart, args);  // gotoStageStartScene
    if (eng::ui::Widget* a = keep.get()) a->setTouchEnabled(true);
}

void LobbyScene::pressBottomStageBoxHideButton() { setShown(menuWidget("box_start"), false); }

// Picks a battle without asking. The first open stage with no score wins; with scores of 500 and 0
// the second is taken. A closed stage ends the search, and if all before it have scores, nothing
// is started. The map is walked in text order, in which "stga0_10" comes before "stga0_2".
void LobbyScene::quickBattleStart(int mode) {
    const std::map<std::string, _ST_STAGE_OBJECT> stages = getStageMapList();
    const std::map<std::string, _ST_STAGE_OBJECT> dungeons = getActDungeonList();
    std::string target;
    bool dungeon = false;
    bool allOpen = true;
    for (const auto& [id, s] : stages) {
        if (!s.open) {
            allOpen = false;
            break;
        }
        if (s.bestScore <= 0) {
            target = id;
            break;
        }
    }
    if (target.empty() && allOpen && !stages.empty()) {
        // With every stage open and played, the last one is the fallback, but an open dungeon
        // without a score, listed by one of the stages, is preferred. The first such dungeon ends
        // both loops through found.
        target = stages.rbegin()->first;
        bool found = false;
        for (const auto& [id, s] : stages) {
            if (!s.open || s.bestScore <= 0) continue;
            for (const std::string& d : s.opendungeon) {
                auto it = dungeons.find(d);
                if (it != dungeons.end() && it->second.open && it->second.bestScore <= 0) {
                    target = d;
                    dungeon = found = true;
                    break;
                }
            }
            if (found) break;
        }
    }
    if (target.empty()) return;
    setStagePlay(target, dungeon ? PLAY_ACT_DUNGEON : PLAY_STAGE);
    startStagePlay();
    const int party = int(getPartyListP()->size());
    // A saved formation is kept only if it has as many heroes as the party. Otherwise a default
    // one replaces it: a party of three stands at (2, 2), (2, 1) and (1, 2). The table has four
    // places, so members beyond the fourth are left out.
    if (getFormationHeroCount() != party) {
        std::vector<FORMATION_HERO_NODE> entries;
        for (int i = 0; i < party && i < 4; ++i) {
            FORMATION_HERO_NODE e;
            e.partyIndex = i;
            e.x = kDefaultFormation[i][0];
            e.y = kDefaultFormation[i][1];
            entries.push_back(e);
        }
        saveHeroFormationInfo(entries, 0);
    }
    RouteArgs args;
    args.number = 1;          // LoadingScene::createScene(1)
    args.flag = mode == 1;    // at once after the act introduction, else a fade
    args.text = target;
    ScreenRoutes::get().go(routes::kStageLoading, args);
}

void LobbyScene::removePopupNode() {
    if (eng::Node* p = popupHolder_.get()) p->removeFromParent();
    popupHolder_.reset();
}

void LobbyScene::pressMedalButton() {
    removePopupNode();
    eng::Node* holder = eng::Node::create();
    addChild(holder, 4);
    // The holder must be stored before the route is called, because the route fills it through
    // popupHolder(). Removing the earlier holder first keeps it to one popup at a time.
    popupHolder_ = holder;
    RouteArgs args;
    args.text = currentActId();
    ScreenRoutes::get().go(routes::kMedalPopup, args);  // fills popupHolder()
}

void LobbyScene::removeAskPopup() {
    if (eng::Node* p = askPopup_.get()) p->removeFromParent();
    askPopup_.reset();
}

void LobbyScene::removeHelpPopup() {
    if (eng::Node* p = helpPopup_.get()) p->removeFromParent();
    helpPopup_.reset();
}

// Shows at most one notice per call. The dungeon notice goes first and returns; closing it calls
// this method again, which is when the skill notice gets its turn. Each is marked in the save slot
// as it is shown.
void LobbyScene::checkOpenMsgShow() {
    if (getIntegerForKey(kDunOpenKey, SAVE_SLOT_KEY_VALUE) != 1) {
        const _ST_STAGE_OBJECT* s2 = getStageObjectP("stga0_2");
        const _ST_STAGE_OBJECT* s3 = getStageObjectP("stga0_3");
        // The notice belongs to the time between two events: "stga0_2" is open and has a score,
        // but "stga0_3" is still closed. Once "stga0_3" is open it no longer appears.
        if (s2 && s3 && !s3->open && s2->open && s2->bestScore > 0) {
            showCommonFeedbackMessage("msg_dunopen");
            setIntegerForKey(kDunOpenKey, 1, SAVE_SLOT_KEY_VALUE);
            return;
        }
    }
    if (getIntegerForKey(kSkillOpenKey, SAVE_SLOT_KEY_VALUE) == 1) {
        showCommonFeedbackMessage("msg_skillopen");
        setIntegerForKey(kSkillOpenKey, 2, SAVE_SLOT_KEY_VALUE);
    }
}

void LobbyScene::showCommonFeedbackMessage(const std::string& key) {
    // Notices share the ask popup's handle, so a new one replaces whatever is shown there.
    removeAskPopup();
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kFeedbackLayout);
    if (!popup) return;
    addChild(popup, 1);
    askPopup_ = popup;
    eng::Node* box = requireByPath(popup, "base/box_popup_message");
    if (!box) return;
    setTextOf(requireByName(box, "text_contents"), getLocalString(key));
    setTouchEndedHandler(requireByName(box, "button_ok"), [this](eng::ui::Widget*) { pressPopUpCloseButton(); });
    setTouchEndedHandler(requireByName(box, "button_close"), [this](eng::ui::Widget*) { pressPopUpCloseButton(); });
}

void LobbyScene::pressPopUpCloseButton() {
    removeAskPopup();
    checkOpenMsgShow();
}

// Plays once per save slot, in an act of episode 0, after the last act's ending has been marked
// with 1. As with the introduction, the mark is set before playing; no black cover is laid over
// the map here.
void LobbyScene::checkEpliogueCutsceneShow() {
    _ST_ACT_DATA* act = currentAct();
    if (!act || act->episode != 0) return;
    if (getIntegerForKey(kLastActEnding, SAVE_SLOT_KEY_VALUE) != 1) return;
    if (getIntegerForKey(kEpilogue, SAVE_SLOT_KEY_VALUE) != 0) return;
    cutscenePlaying_ = true;
    epiloguePlaying_ = true;
    playMusic(cutsceneMusic(kEpilogue));
    setIntegerForKey(kEpilogue, 1, SAVE_SLOT_KEY_VALUE);
    playCutscene(kEpilogue, true);
}

void LobbyScene::showHelpActMenuPopup() {
    removeHelpPopup();
    const std::string& lang = getLanguageType();
    const char* file = lang == "ko"   ? "Res/part_help_actmenu_kr.csb"
                       : lang == "jp" ? "Res/part_help_actmenu_jp.csb"
                                      : "Res/part_help_actmenu.csb";
    eng::Node* popup = eng::ui::LayoutLoader::createNode(file);
    if (!popup) return;
    addChild(popup, 3);
    helpPopup_ = popup;
    setTouchEndedHandler(requireByName(popup, "bg_panel"), [this](eng::ui::Widget*) { pressCommonHelpPopupCloseBtn(); });
    setTouchEndedHandler(requireByPath(popup, "base/btn_close"), [this](eng::ui::Widget*) { pressCommonHelpPopupCloseBtn(); });
    nodeMoveToBottomPos(requireByPath(popup, "base/bg_panel_pad/bottom_panel"), false);
    // The popup removes itself after kHelpSeconds if the player does nothing. The action runs on
    // the popup, so closing it earlier leaves no timer on this layer.
    popup->runAction(eng::Sequence::create({eng::DelayTime::create(kHelpSeconds), eng::RemoveSelf::create()}));
}

void LobbyScene::pressCommonHelpPopupCloseBtn() { removeHelpPopup(); }

void LobbyScene::pressDungeonHelpButton() {
    removeHelpPopup();
    const std::string layout = GameFileDataInfo::getInstance()->getOneValueDataFromKeyValMap("help_data", "help_dungeon", 1);
    if (layout == "-1") eng::reportMissingLookup(eng::LookupKind::TableRow, "help_dungeon", "help_data");
    // contentPath would report "-1" a second time as a missing file, so it is called only for a
    // real name. By then the previous help popup is already gone, even if no new one can be
    // loaded.
    const std::string path = layout == "-1" ? "" : contentPath(layout, "", "help_data/help_dungeon");
    eng::Node* popup = path.empty() ? nullptr : eng::ui::LayoutLoader::createNode(path);
    if (!popup) return;
    addChild(popup, 3);
    helpPopup_ = popup;
    setTouchEndedHandler(requireByPath(popup, "base/btn_close"), [this](eng::ui::Widget*) { pressCommonHelpPopupCloseBtn(); });
}

void LobbyScene::pressCheatButton() {
    // The developer tools are not reachable from the game's screens.
    ENG_LOG("LobbyScene: the developer cheat menu has no entry here");
}

void LobbyScene::pressAskPopupYesButton() { eng::Director::getInstance()->end(); }

void LobbyScene::moveToActSelectScene() {
    GameSound::getInstance()->gameStopBackgroundMusic(true);
    RouteArgs args;
    _ST_ACT_DATA* act = currentAct();
    // The act world opens on the episode of the current act, or on episode 0 when the act could
    // not be loaded.
    args.number = act ? act->episode : 0;  // showEpisodeActList
    ScreenRoutes::get().go(routes::kActWorld, args);
}

void LobbyScene::pressGoldShop() {
    RouteArgs args;
    args.text = "gold";  // the gold tab
    ScreenRoutes::get().go(routes::kGemShop, args);
}

void LobbyScene::pressGemShop() {
    RouteArgs args;
    args.number = 0;  // the first tier
    ScreenRoutes::get().go(routes::kDollarShop, args);
}

// Leads to the main menu and is wired to the back button; the band panel itself opens the medal
// popup. Unlike the back key, it stops the lobby music first.
void LobbyScene::pressBandInfoButton() {
    GameSound::getInstance()->gameStopBackgroundMusic(true);
    RouteArgs args;
    args.number = 1;  // gotoInGameMenu(1)
    ScreenRoutes::get().go(routes::kMainMenu, args);
}

void LobbyScene::onBackKeyReleased() {
    // Each press closes one thing, in this fixed order, and only a press with nothing open leaves
    // for the main menu.
    if (popupHolder_) {
        removePopupNode();
    } else if (askPopup_) {
        hideQuitBanners();
        removeAskPopup();  // no next notice
    } else if (helpPopup_) {
        removeHelpPopup();
    } else if (eng::Node* options = optionLayer_.get()) {
        hideQuitBanners();
        options->removeFromParent();
        optionLayer_.reset();
    } else {
        removeAskPopup();
        RouteArgs args;
        args.number = 1;  // the menu restarts its music; ours is not stopped first
        ScreenRoutes::get().go(routes::kMainMenu, args);
    }
}

// Builds the new lobby before replacing the running scene, with a fade of 1 second; if no scene
// can be made, the old one stays. gotoLobby2 does the same without the fade.
void gotoLobby(bool stopMusic) {
    if (stopMusic) GameSound::getInstance()->gameStopBackgroundMusic(true);
    if (eng::Scene* scene = LobbyScene::createScene()) eng::Director::getInstance()->replaceScene(scene, kFadeSeconds);
}

void gotoLobby2(bool stopMusic) {
    if (stopMusic) GameSound::getInstance()->gameStopBackgroundMusic(true);
    if (eng::Scene* scene = LobbyScene::createScene()) eng::Director::getInstance()->replaceScene(scene);
}

void registerFrontendRoutesC() {
    ScreenRoutes& r = ScreenRoutes::get();
    // number 1: at once (gotoLobby2), else with the fade; flag: stop the music first.
    r.set(routes::kLobby, [](const RouteArgs& a) { a.number == 1 ? gotoLobby2(a.flag) : gotoLobby(a.flag); });
    // The options layer on the running screen. The title and the hub open their own, which
    // close through them; on any other screen, number gives the host kind (1 the title's
    // variant, 2 the main menu's, else the act stage map's) of a layer that closes itself.
    r.set(routes::kOption, [](const RouteArgs& a) {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        // A running screen without this tag is not known as a host, and the request is dropped.
        // The title and the hub are tested before a layer is created, because they make and hold
        // their own.
        eng::Node* screen = scene ? scene->getChildByTag(LobbyScene::kTag) : nullptr;
        if (!screen) return;
        if (auto* title = dynamic_cast<TitleScene*>(screen)) {
            title->pressOptionButton();
            return;
        }
        if (auto* hub = dynamic_cast<InGameMenuScene*>(screen)) {
            hub->pressOptionButton();
            return;
        }
        OptionLayer* layer = OptionLayer::create();
        if (a.number == OptionLayer::kHostTitle) {
            eng::Node* holder = eng::Node::create();
            screen->addChild(holder, 3);
            holder->addChild(layer);
            layer->showOptionPopUp();
        } else {
            screen->addChild(layer, 3);
            if (a.number == OptionLayer::kHostMainMenu) layer->showIngameMenuOptionPopUp();
            else layer->showLobbyOptionPopUp();
        }
    });
    // Gives the transit scene its way into the lobby through a shared hook, so this registration
    // has to run before that scene uses it.
    transitSceneActions().gotoLobby2 = gotoLobby2;
}
