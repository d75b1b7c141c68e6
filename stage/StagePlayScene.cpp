/*
 * Runs one battle from loading to its end: it builds the map world, HUD and screen effects in
 * numbered steps, drives them from one frame tick, and relays calls between them so that none
 * needs to know the others. The tick handles events and the HUD, then moves the world only while
 * playState_ is 1, and last places the camera. World, HUD and effects may be absent early or late,
 * so the relays check for them and otherwise do nothing or return a neutral value. Loading steps
 * must run in order, and teardown ends the popups and listeners before the children go.
 */
#include "stage/StagePlayScene.h"

#include <cmath>

#include "app/services/GameSound.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "data/util/NodeUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/core/Director.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture.h"
#include "stage/LoadingLayer.h"
#include "stage/ScreenRoutes.h"
#include "stage/hud/StagePlayHUDLayer.h"
#include "stage/hud/StageScreenEffects.h"
#include "stage/overlay/DialogLayer.h"
#include "stage/overlay/EmptyLayer.h"
#include "stage/overlay/EmptyNode.h"
#include "stage/play/PlayBackKey.h"
#include "stage/play/StagePlayEndFlow.h"
#include "stage/play/StagePlayPauseMenu.h"

namespace {
// The tick is scheduled under this key in the last loading step and unscheduled by the same key on
// failure, release and at the end of play, so all of these must use the one constant.
constexpr const char* kFrameTickKey = "frameTickUpdate";
constexpr float kPlayMinute = 60.f;
// Serves both as the time the failure message stays up and as the delay before leaving, so the
// screen changes when the message has had its time.
constexpr float kLoadFailRouteDelay = 2.f;

// Seconds from data: negative or non-finite counts as 0.
float seconds(float s) { return std::isfinite(s) && s > 0.f ? s : 0.f; }
}  // namespace

// One set of hooks shared by all battle scenes, built on first use. It is returned by reference so
// that a caller can install its functions; an installed hook replaces the end flow's own handling
// in startFailScreenEffect and setGamePlayEndAni.
StagePlaySceneHooks& stagePlaySceneHooks() {
    static StagePlaySceneHooks hooks;
    return hooks;
}

// Finds the battle through the tag createScene gave it. The result is null when no scene runs,
// when the running scene has no child with that tag, or when that child is of another type, so
// callers have to check it.
StagePlayScene* runningBattleScene() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? dynamic_cast<StagePlayScene*>(scene->getChildByTag(StagePlayScene::kSceneTag)) : nullptr;
}

// The battle is a layer inside a plain scene, not the scene itself. If the layer cannot be created
// the scene is still returned, only empty, and runningBattleScene then finds nothing in it.
eng::Scene* StagePlayScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (StagePlayScene* layer = create()) scene->addChild(layer, 0, kSceneTag);
    return scene;
}

bool StagePlayScene::init() {
    if (!Layer::init()) return false;
    setName("StagePlayScene");
    // 1. every field at its start value (the members' initialisers), the lists emptied and
    // the event engine's loaded script forgotten
    init_debug_info();
    // A fresh record drops the flags, items and medals of an earlier play. It has to be in place
    // before the pause menu is built below, since that keeps a pointer to record_.items.
    record_ = BattleSceneRecord();
    GameMsgEvent::getInstance()->clearEventFileData();
    // Dialogs, cutscenes and other overlays report their end to the registered scene; the
    // destructor withdraws this registration again.
    setOverlayEventReports(this);

    // 2. the loading layer over everything
    nodeMoveToCenterPos(this, true);
    loading_ = true;
    winSize_ = eng::Director::getInstance()->getWinSize();
    if (LoadingLayer* layer = LoadingLayer::create()) {
        layer->loadingLayoutByScnType(1);
        addChild(layer, kLoadingZ);
        loadingLayer_ = layer;
    }

    // 3. input
    addInputListeners();

    // 4. the end-of-play parts: the HUD's interaction parts, the revive and end flow, the pause menu
    padHooks_ = std::make_unique<StagePlayPadHooks>(*this);
    // Must exist before loading step 2, which passes the pad hooks to the HUD and asks the pause
    // menu to set up its button.
    endFlow_ = std::make_unique<StagePlayEndFlow>(*this);
    pauseMenu_ = std::make_unique<StagePlayPauseMenu>(*this, &record_.items);
    return true;
}

// Tears down in dependency order: first the parts that own popups, then the global registrations
// and listeners, and the children last. The pad hooks are a member and so outlive this body, which
// keeps them valid while the HUD that was given their pointer is removed.
StagePlayScene::~StagePlayScene() {
    // The end-of-play parts take their popups away while the HUD still stands.
    pauseMenu_.reset();
    endFlow_.reset();
    // The overlays and the world are children: they go while this object is still whole, and
    // nothing reports to it or reaches it through the event engine any more.
    if (getOverlayEventReports() == this) setOverlayEventReports(nullptr);
    // Another battle may already have registered its own world, so the entry is cleared only when
    // it still points to this scene's world. Clearing it blindly would cut the newer battle off
    // from its events.
    GameMsgEvent* events = GameMsgEvent::getInstance();
    if (world_ && events->eventWorld() == static_cast<EventWorld*>(world_.get())) events->setEventWorld(nullptr);
    removeTouchListener();
    removekeyboardListener();
    heldKeys_.clear();
    record_.stageFlags.clear();
    events->clearEventFileData();
    removeAllChildrenWithCleanup(true);
}

// ---------------------------------------------------------------- loading

bool StagePlayScene::playDataLoaing(int step) {
    // Each step builds on the ones before it: 2 makes the map holder and HUD, 3 puts the world
    // into the holder, 4 loads the maps into the world, 5 fills the HUD from the heroes and 6
    // starts the music and the tick. The result is false only in steps 3 and 4, after
    // loadingFailed has been called; an unknown step number counts as done.
    switch (step) {
        case 1:
            initEventFlageArrayData(record_.stageFlags, "event_flag_data");
            return true;
        case 2: {
            eng::Node* holder = eng::Node::create();
            holder->setAnchorPoint(eng::Vec2(0.f, 0.f));
            holder->setPosition(eng::Vec2(0.f, 0.f));
            holder->setContentSize(winSize_);
            addChild(holder, 0);
            mapHolder_ = holder;
            StagePlayHUDLayer* hud = StagePlayHUDLayer::create(this, padHooks_.get(), getStagePlayP()->playType);
            if (hud) {
                addChild(hud, kHudZ);
                // The HUD stays hidden during loading and is shown again when play begins, in
                // loadingFinished or startStageAnimationEnded depending on the play type.
                hud->hideHudMenu();
                // Copies the developer switch as it stands now; later changes reach the HUD
                // through debugNoMpValChange.
                hud->noSkillCost = debug_.flags[8];
                hud_ = hud;
                if (pauseMenu_) pauseMenu_->setupPauseButton();
            }
            if (StageScreenEffects* effects = StageScreenEffects::create()) {
                addChild(effects, kEffectsZ);
                // The world does not exist yet, so the effects get null for it here and the real
                // one in step 3.
                effects->setTargets(holder, nullptr);
                effects->setHud(hud);
                effects->setOverlayHost(this);
                effects->setUnitViews(this, nullptr);
                effects->mapScale = debug_.mapScale;
                effects_ = effects;
            }
            return true;
        }
        case 3: {
            eng::Node* holder = mapHolder_.get();
            // A missing holder also ends in the null world, so one failure branch covers both
            // cases.
            TileMapCombineNode* world = holder ? TileMapCombineNode::create() : nullptr;
            if (!world) {
                loadingFailed("the battle world could not be created");
                return false;
            }
            world->setContentSize(eng::Size(100.f, 100.f));
            holder->addChild(world);
            world_ = world;
            // Registered before the maps are loaded in step 4, so the event engine already knows
            // the world by then.
            GameMsgEvent::getInstance()->setEventWorld(world);
            if (StageScreenEffects* effects = effects_.get()) {
                effects->setTargets(holder, world);
                effects->setUnitViews(this, world);
                // The callback is stored in the effects node, which is not a child of the world
                // and can outlive it. The weak reference turns a late call into a no-op instead of
                // a use of a deleted world.
                eng::WeakRef<TileMapCombineNode> weakWorld(world);
                effects->hideSkillDisk = [weakWorld] { if (weakWorld) weakWorld.get()->hideSkillDisk(); };
            }
            return true;
        }
        case 4: {
            TileMapCombineNode* world = world_.get();
            // A false return from the map loader is treated like a missing world: the play is
            // given up and the player is sent back.
            if (!world || !world->loadIsolTileMap()) {
                loadingFailed("the stage's maps could not be built");
                return false;
            }
            world->setScale(debug_.mapScale);
            return true;
        }
        case 5: {
            TileMapCombineNode* world = world_.get();
            if (!world) return true;
            if (!world->heroList().empty()) setStagePlayHUDBoxHeroSlot();
            // Aims the camera at the leader before the first tick, so the map does not open at the
            // holder's origin and then jump.
            moveMapPointToHeroLeader();
            if (StagePlayHUDLayer* hud = hud_.get()) hud->setDashGauge();
            world->showAniDistBase();
            return true;
        }
        case 6:
            checkGameBackgroundMusic();
            GameSound::getInstance()->gamePlayBackgroundMusic();
            // Scheduled in the last step so that no tick runs against a world whose maps or heroes
            // are not there yet.
            schedule([this](float dt) { frameTickUpdate(dt); }, kFrameTickKey);
            return true;
        default:
            return true;
    }
}

void StagePlayScene::loadingFinished() {
    if (TileMapCombineNode* world = world_.get()) world->addGiantHero(kGiantHeroId);
    loading_ = false;
    // Only types above PLAY_WEEKLY start at once. For PLAY_WEEKLY and the types below it the HUD
    // and state 1 wait for startStageAnimationEnded, so the world stands still while the start
    // animation plays.
    if (getStagePlayP()->playType > PLAY_WEEKLY) {
        showHudMenu();
        changeGamePlayState(1);
    }
}

// Logs the reason, shows the player a message and leaves the battle after a delay. The failed_
// flag makes a second failure return early, so there is one message and one change of screen
// however many steps report a problem.
void StagePlayScene::loadingFailed(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    const _ST_STAGE_PLAY* play = getStagePlayP();
    ENG_WARN("battle: stage \"%s\" (play type %d) cannot be played: %s", play->stageId.c_str(), play->playType,
             why.c_str());
    unschedule(kFrameTickKey);
    ::showShortMessage(getLocalString("str_battle_load_fail"), getCommonColor("color_white"), kLoadFailRouteDelay,
                       nullptr);
    // Decides the way back: PLAY_WEEKLY and above return to the weekly dungeon screen, lower types
    // to the lobby. The value is captured by copy, so the delayed call does not depend on the play
    // record still being the same.
    const bool weekly = play->playType >= PLAY_WEEKLY;
    scheduleOnce(
        [weekly](float) {
            RouteArgs args;
            args.flag = true;  // the screen's own music again
            ScreenRoutes::get().go(weekly ? routes::kWeeklyDungeon : routes::kLobby, args);
        },
        kLoadFailRouteDelay, "load_failed_route");
}

// Assigns heroes to the HUD boxes by their place in the world's hero list. There are four boxes,
// so with six heroes the indexes 0 to 3 get one and the last two are left out; with two heroes the
// boxes 2 and 3 are not touched.
void StagePlayScene::setStagePlayHUDBoxHeroSlot() {
    StagePlayHUDLayer* hud = hud_.get();
    TileMapCombineNode* world = world_.get();
    if (!hud || !world) return;
    const std::vector<B2DBodyNode*> heroes = world->heroList();
    for (size_t i = 0; i < heroes.size() && i < 4; ++i) hud->setBoxPartyHeroSlot(int(i), heroes[i]);
}

// Chooses the track for the current stage but does not start it; callers follow with
// gamePlayBackgroundMusic. The play type decides which list is searched for the stage id, and if
// the stage is not found the previously chosen track stays.
void StagePlayScene::checkGameBackgroundMusic() {
    const _ST_STAGE_PLAY* play = getStagePlayP();
    const _ST_STAGE_OBJECT* stage = nullptr;
    if (play->playType == PLAY_STAGE) {
        stage = getStageObjectP(play->stageId);
    } else if (play->playType == PLAY_ACT_DUNGEON) {
        const _ST_GAME_PROGRESS* progress = getGameProgressP();
        // The act in progress wins; the saved actId is the fallback when no current act is set.
        stage = getActDungeonObjectP(progress->currentAct ? progress->currentAct->id : progress->actId, play->stageId);
    } else {
        stage = getWeeklyDungeonObjectP(play->stageId);
    }
    if (!stage) return;
    GameSound::getInstance()->setPlayBackgroundMusic(stage->map.sound.empty() ? "sdbgm_stg0" : stage->map.sound, true);
}

// Order matters here: events and HUD run in every tick, also before play begins, the world moves
// only in state 1, and the camera is placed last so that it follows the positions of this frame
// and not those of the previous one.
void StagePlayScene::frameTickUpdate(float dt) {
    GameMsgEvent::getInstance()->gmMsgEventAction();
    if (StagePlayHUDLayer* hud = hud_.get()) hud->hudframeTickUpdate(dt, int(heldKeys_.size()));
    if (playState_ == 1) {
        if (TileMapCombineNode* world = world_.get()) {
            // With developer flag 7 a drag moves the map. It is applied before the world's own
            // tick.
            if (debug_.flags[7] && touchMoved_) changePosDragCombineMapNode();
            world->IsometricTileMapTick(this, dt, heldKeys_);
            if (statistic_) {
                // The play clock stands still while a cutscene (bit 0), a dialog (bit 1) or the
                // dungeon info popup (bit 2) is up, although the world keeps ticking.
                if (!anyRunCheck()) {
                    playSeconds_ += dt;
                    GamePlayCommonInfo::getInstance()->playGemTimeOneMinutePasses(dt);
                }
                // Subtracting a minute instead of setting the counter to zero keeps the remainder:
                // 59.99 plus a frame of 0.03 gives 60.02, which counts one minute and carries 0.02
                // into the next.
                if (playSeconds_ >= kPlayMinute) {
                    statistic_->play_time += 1.0;
                    playSeconds_ -= kPlayMinute;
                }
            }
        }
    }
    // The camera has three sources in falling priority: the camera move node, the fixed point and
    // the leader. The parent check matters because a node can be alive yet already taken out of
    // the scene, and such a node must no longer hold the camera.
    if (cameraMoveNode() && camMoveNode_.get()->getParent())
        moveMapPointToCamMoveNode();
    else if (fixedPoint_)
        moveMapPointToCamFixedPoint();
    else
        moveMapPointToHeroLeader();
}

// May be called repeatedly: detachListeners, releaseBattleResources and the destructor all come
// through here, and the reset handle makes the later calls return at once.
void StagePlayScene::removeTouchListener() {
    if (!touchListener_) return;
    getEventDispatcher()->removeEventListener(touchListener_.get());
    touchListener_.reset();
}

void StagePlayScene::removekeyboardListener() {
    if (!keyListener_) return;
    getEventDispatcher()->removeEventListener(keyListener_.get());
    keyListener_.reset();
}

// ---------------------------------------------------------------- services

void StagePlayScene::setIsRunCheck(int bit, bool on) {
    // The range test comes before the cast to size_t, which would turn -1 into a huge index.
    if (bit < 0 || bit >= int(runCheck_.size())) return;
    runCheck_[size_t(bit)] = on;
}

bool StagePlayScene::anyRunCheck() const {
    for (bool b : runCheck_)
        if (b) return true;
    return false;
}

// Runs an event after a delay by using an invisible node as the timer. The node carries the event
// id in its text, and since it is a child of this scene, a pending event disappears with the
// scene. Several timers can wait side by side.
void StagePlayScene::addNextEventDataNode(const std::string& eventId, float delay) {
    EmptyNode* timer = EmptyNode::create();
    if (!timer) return;
    timer->text = eventId;
    timer->setVisible(false);
    addChild(timer, kEventTimerZ);
    // Weak references are used because the action is owned by the timer, which this scene owns; a
    // strong reference back would keep the scene alive through its own child.
    eng::WeakRef<StagePlayScene> self(this);
    eng::WeakRef<eng::Node> node(timer);
    timer->runAction(eng::Sequence::create({eng::DelayTime::create(seconds(delay)), eng::CallFunc::create([self, node] {
        if (self && node) self.get()->checkNextEventDataNode(node.get());
    }), eng::RemoveSelf::create()}));
}

void StagePlayScene::checkNextEventDataNode(eng::Node* timer) {
    // The timer's own sequence removes it after this call.
    auto* node = dynamic_cast<EmptyNode*>(timer);
    // The id is read from the node's text, so a node of another type cannot name an event and is
    // skipped.
    if (!node) return;
    if (TileMapCombineNode* world = world_.get()) GameMsgEvent::getInstance()->checkRunCallEvent(*world, node->text);
}

// Removes whichever background is present, colour or image. Both setters begin with this call, so
// there is at most one background at a time.
void StagePlayScene::delCombineMapBg() {
    if (eng::Node* n = bgImage_.get()) n->removeFromParent();
    if (eng::Node* n = bgColor_.get()) n->removeFromParent();
    bgImage_.reset();
    bgColor_.reset();
}

void StagePlayScene::setCombineMapBgColorLayer(const eng::Color3B& color) {
    // The old background goes before the new one is made, so a failed creation leaves the battle
    // with none rather than with the previous one.
    delCombineMapBg();
    eng::LayerColor* layer = eng::LayerColor::create(eng::Color4B(color.r, color.g, color.b, 255), winSize_.width,
                                                     winSize_.height);
    if (!layer) return;
    addChild(layer, kBackgroundZ);
    bgColor_ = layer;
}

void StagePlayScene::setCombineMapBgImgNode(const std::string& imageName) {
    delCombineMapBg();
    // The name is joined to a folder path below, so it is refused unless it is a plain relative
    // one; otherwise it could lead outside Res/map.
    if (!eng::isPlainRelativePath(imageName)) {
        ENG_WARN("battle: the background \"%s\" is not a plain relative name; no background", imageName.c_str());
        return;
    }
    const std::string file = "Res/map/" + imageName;
    eng::Sprite* sprite = eng::Sprite::create(file);
    const eng::Size size = sprite ? sprite->getContentSize() : eng::Size();
    // The size is used as a divisor below. Writing the tests as a negated greater-than refuses
    // zero and negative sizes and also NaN, for which a plain less-or-equal test would be false.
    if (!sprite || !(size.width > 0.f) || !(size.height > 0.f)) {
        eng::reportMissingLookup(eng::LookupKind::File, file, "battle background");
        return;
    }
    sprite->setAnchorPoint(eng::Vec2(0.f, 0.f));
    sprite->setPosition(eng::Vec2(0.f, 0.f));
    // Stretches the image over the whole window, each axis on its own: a 640 by 360 image in a
    // 1280 by 960 window is scaled by 2 across and about 2.67 upwards, so the proportions may
    // change.
    sprite->setScale(winSize_.width / size.width, winSize_.height / size.height);
    addChild(sprite, kBackgroundZ);
    nodeMoveToBottomPos(sprite, false);
    bgImage_ = sprite;
}

void StagePlayScene::showDeungeonInfoPopup(const std::string& titleKey, const std::string& textKey) {
    // Taking the old popup away first keeps it to one and also clears run bit 2, so if the new
    // popup cannot be created the play clock is not left standing.
    removeDeungeonInfoPopup();
    EmptyLayer* popup = EmptyLayer::create();
    if (!popup) return;
    addChild(popup, kDungeonInfoZ);
    dungeonInfo_ = popup;
    popup->showDungeonInfoPopup(titleKey, textKey);
    setIsRunCheck(2, true);
}

void StagePlayScene::removeDeungeonInfoPopup() {
    if (EmptyLayer* popup = dungeonInfo_.get()) {
        eng::RefPtr<EmptyLayer> keep(popup);  // may be the caller
        popup->removeFromParent();
    }
    dungeonInfo_.reset();
    // Cleared even when no popup was up, so that the play clock cannot stay held by a popup that
    // went away by itself.
    setIsRunCheck(2, false);
}

// Shows a help popup and pauses the Director. Asking for the help that is already up does nothing,
// while a different id replaces it. The dungeon info popup is closed first, so the two are not
// shown together.
void StagePlayScene::showHelpPopup(const std::string& helpId) {
    if (helpPopup_ && helpPopupId_ == helpId) return;
    removeDeungeonInfoPopup();
    removeHelpPopup();
    EmptyLayer* popup = EmptyLayer::create();
    if (!popup) return;
    addChild(popup, kHudZ + 1);
    helpPopup_ = popup;
    helpPopupId_ = helpId;
    popup->showHelpPopup(helpId);
    eng::Director::getInstance()->pause();
}

// Takes the popup away but leaves the Director paused; resumeFromPopup is the call that resumes
// it.
void StagePlayScene::removeHelpPopup() {
    if (EmptyLayer* popup = helpPopup_.get()) {
        // Removing the popup may drop its last reference while one of its own methods is still
        // running, so it is held until this block ends.
        eng::RefPtr<EmptyLayer> keep(popup);
        popup->removeFromParent();
    }
    helpPopup_.reset();
    helpPopupId_.clear();
}

void StagePlayScene::addPlayingRewardItem(const std::string& itemId, int count, const std::string& icon) {
    ::addPlayingRewardItem(record_.items, itemId, count, icon);
}

// The leading :: picks the free function; without it this method would call itself without end.
void StagePlayScene::runDialog(const std::string& dialogId) { ::runDialog(dialogId); }

void StagePlayScene::runCutsceneAniLayerWithScene(const std::string& name) { ::runCutsceneAniLayerWithScene(name, this); }

// An installed hook replaces the end flow completely; both are never run for one call.
void StagePlayScene::startFailScreenEffect() {
    if (stagePlaySceneHooks().startFailScreenEffect)
        stagePlaySceneHooks().startFailScreenEffect(*this);
    else if (endFlow_)
        endFlow_->startFailScreenEffect();
}

void StagePlayScene::setGamePlayEndAni() {
    if (stagePlaySceneHooks().setGamePlayEndAni)
        stagePlaySceneHooks().setGamePlayEndAni(*this);
    else if (endFlow_)
        endFlow_->setGamePlayEndAni();
}

void StagePlayScene::checkVasharnCommonMsgPopupShow() {
    if (endFlow_) endFlow_->checkVasharnCommonMsgPopupShow();
}

// ---------------------------------------------------------------- the end of play as its parts see the scene

int StagePlayScene::playType() const { return getStagePlayP()->playType; }

// Returns 0 without a world, the same value clearCheatMenuBtnCallBack takes as a play that is not
// decided yet.
int StagePlayScene::battleResult() const {
    const TileMapCombineNode* world = world_.get();
    return world ? world->getPlayResult() : 0;
}

// True when the skill at the front of the leader's run queue is the first of the leader's vasharn
// skills, compared by id. Only the front entry counts; the same skill waiting further back gives
// false. A missing leader, skill node or skill, or an empty queue, also gives false.
bool StagePlayScene::leaderPendingLastStand() const {
    const B2DBodyNode* lead = leader();
    const GameSkillNode* skills = lead ? lead->skillNode() : nullptr;
    if (!skills || lead->combat.vasharnSkills.empty() || skills->runQueue.empty()) return false;
    const _COMBAT_SKILL_INFO* pending = skills->runQueue.front().skill;
    return pending && pending->id == lead->combat.vasharnSkills.front().id;
}

int StagePlayScene::luckyFound() const { return record_.luckyCatsFound; }
int StagePlayScene::luckyCount() const { return record_.luckyCatsPlaced; }

void StagePlayScene::unscheduleFrameTick() { unschedule(kFrameTickKey); }

void StagePlayScene::detachListeners() {
    removeTouchListener();
    removekeyboardListener();
}

void StagePlayScene::removeChildrenAndPurge() {
    // The children go first so that they have let go of what they hold by the time the memory
    // cleanup runs.
    removeAllChildrenWithCleanup(true);
    getScreenServices()->allCleanupMemory();
}

void StagePlayScene::resetDragAimMarkers() {
    if (TileMapCombineNode* world = world_.get()) world->showAniDistInit();
}

void StagePlayScene::removePausePopup() {
    if (pauseMenu_) pauseMenu_->removePausePopup();
}

void StagePlayScene::initScrColorEffRun() {
    if (StageScreenEffects* fx = effects_.get()) fx->initScrColorEffRun();
}

void StagePlayScene::allHeroRevive() {
    if (TileMapCombineNode* world = world_.get()) world->allHeroRevive();
}

// Stops the music before choosing and playing the track again, whereas resumeBattleMusic chooses
// and plays without a stop.
void StagePlayScene::restartBattleMusic() {
    GameSound::getInstance()->gameStopBackgroundMusic(false);
    checkGameBackgroundMusic();
    GameSound::getInstance()->gamePlayBackgroundMusic();
}

EventWorld* StagePlayScene::eventWorld() { return world_.get(); }

void StagePlayScene::setNpcCharClickMenuBtnShow(bool show, const std::string& eventId, int kind, bool enabled) {
    if (padHooks_) padHooks_->setNpcCharClickMenuBtnShow(show, eventId, kind, enabled);
}

bool StagePlayScene::checNeedKeyEventRun(const std::string& eventId) {
    // Without the pad hooks the answer is true, so no event is held back waiting for a key that
    // nothing could report.
    return padHooks_ ? padHooks_->checNeedKeyEventRun(eventId) : true;
}

void StagePlayScene::checkPauseBtnType() {
    if (pauseMenu_) pauseMenu_->checkPauseBtnType();
}

void StagePlayScene::checkPauseAppForeground() {
    if (pauseMenu_) pauseMenu_->checkPauseAppForeground();
}

void StagePlayScene::onRewardedVideoEarned(int purpose) {
    if (endFlow_) endFlow_->onRewardedVideoEarned(purpose);
}

void StagePlayScene::hudCheckWeeklyTargetInfo(const std::string& flagName) {
    if (StagePlayHUDLayer* hud = hud_.get()) hud->checkWeeklyTargetInfo(flagName);
}

void StagePlayScene::showFeedbackMessage(const std::string& key) {
    ::showShortMessage(getLocalString(key), getCommonColor("color_white"), 2.f, nullptr);
}

// Cuts the battle off from ticks, input and events but leaves its children in place. The
// destructor repeats these steps, which is harmless because each one checks whether there is still
// something to undo.
void StagePlayScene::releaseBattleResources(int mode) {
    (void)mode;
    unschedule(kFrameTickKey);
    removeTouchListener();
    removekeyboardListener();
    heldKeys_.clear();
    GameMsgEvent* events = GameMsgEvent::getInstance();
    if (world_ && events->eventWorld() == static_cast<EventWorld*>(world_.get())) events->setEventWorld(nullptr);
}

// ---------------------------------------------------------------- overlays and reports

void StagePlayScene::resumeBattleMusic() {
    checkGameBackgroundMusic();
    GameSound::getInstance()->gamePlayBackgroundMusic();
}

int StagePlayScene::hudControlType() const {
    const StagePlayHUDLayer* hud = hud_.get();
    return hud && hud->hudOptions()->vc_pad == 1 ? 1 : 0;
}

// The point where play begins for types up to PLAY_WEEKLY; loadingFinished has already done the
// same two calls for the types above it.
void StagePlayScene::startStageAnimationEnded() {
    showHudMenu();
    changeGamePlayState(1);
    // Act stages arm the surprise monster once the wins owed before it are used up.
    const _ST_STAGE_PLAY* play = getStagePlayP();
    if (TileMapCombineNode* world = world_.get();
        world && play->playType < PLAY_WEEKLY && getGameProgressP()->exeCount == 0)
        world->setSurpriseMonsterSpawnTime();
}

void StagePlayScene::bossCombatAnimationEnded() {}

void StagePlayScene::overlayAnimationEvent(const std::string& name, const std::string& text) {
    if (StageScreenEffects* effects = effects_.get()) effects->runAnimationEvent(name, text);
}

void StagePlayScene::checkDialogEndTrage(const std::string& dialogId) {
    // The bit is cleared before the event engine is told, so if the event that follows sets it
    // again for a further dialog, that setting is not wiped out.
    setIsRunCheck(1, false);
    GameMsgEvent::getInstance()->checkDialogEndTrage(dialogId);
}

void StagePlayScene::checkCutSceneAnimationEndTrage(const std::string& name) {
    setIsRunCheck(0, false);
    GameMsgEvent::getInstance()->checkCutSceneAnimationEndTrage(name);
}

// ---------------------------------------------------------------- the world as the HUD sees it

UnitWorld* StagePlayScene::unitWorld() { return world_.get(); }

void StagePlayScene::oneSoldierRevive(const std::string& unitId) {
    if (TileMapCombineNode* world = world_.get()) world->oneSoldierRevive(unitId);
}

void StagePlayScene::checkMoveStopSkillRun(B2DBodyNode* unit) {
    if (TileMapCombineNode* world = world_.get()) world->checkMoveStopSkillRun(unit);
}

void StagePlayScene::showGiantHero() {
    if (TileMapCombineNode* world = world_.get()) world->showGiantHero();
}

B2DBodyNode* StagePlayScene::firstGiant() {
    TileMapCombineNode* world = world_.get();
    // Null covers both a missing world and an empty list; front() on an empty list would be
    // undefined.
    return world && !world->giantList().empty() ? world->giantList().front() : nullptr;
}

void StagePlayScene::setBossId(const std::string& unitId) {
    if (TileMapCombineNode* world = world_.get()) world->setBossId(unitId);
}

void StagePlayScene::waveReadyAniEnd() {
    if (TileMapCombineNode* world = world_.get()) world->startNextWave();
}

// The counterpart of showCommonMsgPopup, undoing both the paused_ flag and the Director's pause.
// Resuming only the Director would leave the scene still marked as paused.
void StagePlayScene::resumeFromPopup() {
    paused_ = false;
    eng::Director::getInstance()->resume();
}

void StagePlayScene::skillNameCameraPan(B2DBodyNode* hero, const std::string& skillId) {
    if (StageScreenEffects* effects = effects_.get()) effects->runSkillNamePan(hero, skillId);
}

// ---------------------------------------------------------------- forwarding: screen effects

bool StagePlayScene::screenEffectRunning() const {
    const StageScreenEffects* effects = effects_.get();
    if (!effects) return false;
    const TileMapCombineNode* world = world_.get();
    if (world && world->getActionByTag(StageScreenEffects::kScaleTag)) return true;
    const eng::Node* colour = effects->colorLayer();
    if (colour && colour->getActionByTag(StageScreenEffects::kColorTag)) return true;
    return effects->focusBezel() != nullptr;
}

// Expands to an if without an else. Within an if/else it needs its own braces, as in
// setMapScaleAni below, or the following else would bind to the hidden if. Commas inside the
// call's parentheses do not split the macro argument.
#define STAGE_EFFECTS(call) \
    if (StageScreenEffects* fx = effects_.get()) fx->call

void StagePlayScene::screenEffect_Shake(const std::string& text) { STAGE_EFFECTS(screenEffect_Shake(text)); }
void StagePlayScene::screenEffect_Color(const std::string& text) { STAGE_EFFECTS(screenEffect_Color(text)); }
void StagePlayScene::screenEffect_Color_white_out() { STAGE_EFFECTS(screenEffect_Color_white_out()); }
void StagePlayScene::screenEffect_Focusline(const std::string& text) { STAGE_EFFECTS(screenEffect_Focusline(text)); }
void StagePlayScene::setSkillScreenEffect(bool on, int type, const std::string& parameters) {
    STAGE_EFFECTS(setSkillScreenEffect(on, type, parameters));
}
void StagePlayScene::screenEffect_Scale(const std::string& text) { STAGE_EFFECTS(screenEffect_Scale(text)); }
void StagePlayScene::screenEffect_SoldierSkillRunCamAni(float moveTime, float holdTime) {
    STAGE_EFFECTS(screenEffect_SoldierSkillRunCamAni(moveTime, holdTime));
}
// A lasting change: the hold time is 0 and the scale to go back to is the new scale itself, so the
// map stays where it arrives.
void StagePlayScene::setMapScaleAni(float scale, float time) { STAGE_EFFECTS(setMapScaleAni(scale, time, 0.f, scale)); }
void StagePlayScene::setMapScaleAni(const std::vector<float>& v, float currentScale) {
    // EVENT_RUN_SCALE: scale, time, hold (back to the scale it had); EVENT_SHUTTLE_SCALE adds
    // the time of the way back.
    if (v.size() == 3) {
        // For example 1.5, 0.5, 2 with a current scale of 1 goes to 1.5 in 0.5 seconds, holds for
        // 2 and returns to 1. A list with fewer than three values does nothing.
        STAGE_EFFECTS(setMapScaleAni(v[0], v[1], v[2], currentScale));
    } else if (v.size() >= 4) {
        STAGE_EFFECTS(setMapScaleAni(v[0], v[1], v[2], v[3], currentScale));
    }
}
void StagePlayScene::screenVasharnSkillEffect() { STAGE_EFFECTS(screenVasharnSkillEffect()); }
void StagePlayScene::removeScrVasharnSkillEffect() { STAGE_EFFECTS(removeScrVasharnSkillEffect()); }
void StagePlayScene::setFullScreenFadeInOutAni(int mode, float time, const std::string& colour, int hold) {
    STAGE_EFFECTS(setFullScreenFadeInOutAni(mode, time, colour, hold));
}
void StagePlayScene::showSpineAnimation(int which) { STAGE_EFFECTS(showSpineAnimation(which)); }
// The effects remove the node when they exist; the scene does it through its own handle only
// without them. Once the node is gone the tick falls back to the fixed point or the leader.
void StagePlayScene::removeCamMoveNode() {
    if (StageScreenEffects* fx = effects_.get()) {
        fx->removeCamMoveNode();
        return;
    }
    if (eng::Node* node = camMoveNode_.get()) node->removeFromParent();
    camMoveNode_.reset();
}
#undef STAGE_EFFECTS

void StagePlayScene::playEffectSound(const std::string& name) { GameSound::getInstance()->gamePlayEffect(name, false); }

// ---------------------------------------------------------------- forwarding: the HUD

#define STAGE_HUD(call) \
    if (StagePlayHUDLayer* h = hud_.get()) h->call

void StagePlayScene::changeHeroHpBarRatio(const std::string& heroId, float percent) {
    STAGE_HUD(changeHeroHpBarRatio(heroId, percent));
}
void StagePlayScene::changeHeroMpBarRatio(const std::string& heroId, float percent) {
    STAGE_HUD(changeHeroMpBarRatio(heroId, percent));
}
eng::Node* StagePlayScene::getBoxPartyHero(int partySlot) {
    StagePlayHUDLayer* h = hud_.get();
    return h ? h->getBoxPartyHero(partySlot) : nullptr;
}
B2DBodyNode* StagePlayScene::hudBossUnit() const {
    const StagePlayHUDLayer* h = hud_.get();
    return h ? h->hudBossUnit() : nullptr;
}
void StagePlayScene::forgetHudBossUnit() { STAGE_HUD(forgetHudBossUnit()); }
const _ST_STAGE_OBJECT* StagePlayScene::hudStageObject() const {
    const StagePlayHUDLayer* h = hud_.get();
    return h ? h->hudStageObject() : nullptr;
}
const OPTION_DATA* StagePlayScene::hudOptions() const {
    const StagePlayHUDLayer* h = hud_.get();
    return h ? h->hudOptions() : nullptr;
}
void StagePlayScene::showGetGoldInfo(int gold, int killCombo) { STAGE_HUD(showGetGoldInfo(gold, killCombo)); }
void StagePlayScene::showWaveKillMonsterNum() { STAGE_HUD(showWaveKillMonsterNum()); }
void StagePlayScene::showGetItemInfo(const std::string& itemId, const std::string& icon) {
    STAGE_HUD(showGetItemInfo(itemId, icon));
}
void StagePlayScene::setBossMonHpGauge() { STAGE_HUD(setBossMonHpGauge()); }
void StagePlayScene::showAttackedMonsterInfo(B2DBodyNode* unit) { STAGE_HUD(showAttackedMonsterInfo(unit)); }
void StagePlayScene::showHudMenu() { STAGE_HUD(showHudMenu()); }
void StagePlayScene::hideHudMenu() { STAGE_HUD(hideHudMenu()); }
void StagePlayScene::initSkillBtnTouch(int partySlot, const std::string& skillId, bool start) {
    STAGE_HUD(initSkillBtnTouch(partySlot, skillId, start));
}
void StagePlayScene::initSoldierSkillBtnTouch(int partySlot, const std::string& skillId, bool start) {
    STAGE_HUD(initSoldierSkillBtnTouch(partySlot, skillId, start));
}
void StagePlayScene::showSkillName(const std::string& unitId, const std::string& skillId) {
    STAGE_HUD(showSkillName(unitId, skillId));
}
void StagePlayScene::showSkillCancelBtn(int partySlot, const std::string& skillId) {
    STAGE_HUD(showSkillCancelBtn(partySlot, skillId));
}
void StagePlayScene::checkLeaderDashGaugeAni(B2DBodyNode* leader) { STAGE_HUD(checkLeaderDashGaugeAni(leader)); }
void StagePlayScene::showBossCombatInfo(const std::string& unitId) { STAGE_HUD(showBossCombatInfo(unitId)); }
void StagePlayScene::setVasharnSkillCooldownProgress(float fraction) { STAGE_HUD(setVasharnSkillCooldownProgress(fraction)); }
void StagePlayScene::showTargetMonsterInfo(B2DBodyNode* unit) { STAGE_HUD(showTargetMonsterInfo(unit)); }
void StagePlayScene::hideTargetMonsterInfo() { STAGE_HUD(hideTargetMonsterInfo()); }
bool StagePlayScene::hudVisible() const {
    const StagePlayHUDLayer* h = hud_.get();
    return h && h->isVisible();
}
// Passes on only the unit's id, and ignores null; forgetHudBossUnit is the call for letting go of
// the boss.
void StagePlayScene::setHudBossUnit(B2DBodyNode* unit) {
    if (unit) STAGE_HUD(showBossCombatInfo(unit->unitId));
}
void StagePlayScene::showHeroStatusTextSprite(const std::string& heroId, int status) {
    // Only status 1 becomes true; every other number is treated as false.
    STAGE_HUD(showHeroStatusTextSprite(heroId, status == 1));
}
void StagePlayScene::changeHeroStatus(const std::string& heroId, bool down) { STAGE_HUD(changeHeroStatus(heroId, down)); }
bool StagePlayScene::stopHeroBoxReviveCountdown(const std::string& heroId) {
    StagePlayHUDLayer* h = hud_.get();
    return h && h->stopHeroBoxReviveCountdown(heroId);
}
void StagePlayScene::hideHeroBoxReviveGauge(const std::string& heroId) { STAGE_HUD(hideHeroBoxReviveGauge(heroId)); }
void StagePlayScene::initSoldierSkillCooldTime(const std::string& heroId) { STAGE_HUD(initSoldierSkillCooldTime(heroId)); }
void StagePlayScene::runSkillCancel() {
    if (StageScreenEffects* fx = effects_.get()) fx->runSkillCancel();
}
void StagePlayScene::changeHeroLeaderSkillSlotPos() { STAGE_HUD(changeHeroLeaderSkillSlotPos()); }
void StagePlayScene::setHudChildVisible(const std::string& name, bool visible) {
    STAGE_HUD(setHudChildVisible(name, visible));
}
void StagePlayScene::changeSkillCollTimeByRunRecoverMp() { STAGE_HUD(changeSkillCollTimeByRunRecoverMp()); }
void StagePlayScene::showWaveInfoPopUp() { STAGE_HUD(showWaveInfoPopUp()); }
void StagePlayScene::showWeeklyTargetInfo(const std::vector<std::string>& flags, const std::string& title) {
    STAGE_HUD(showWeeklyTargetInfo(flags, title));
}
#undef STAGE_HUD

// Shows the popup through the HUD and pauses the game. False means there is no HUD, and then
// nothing was shown or paused, so the caller must not wait for resumeFromPopup.
bool StagePlayScene::showCommonMsgPopup(const std::string& a, const std::string& b, const std::string& c) {
    StagePlayHUDLayer* h = hud_.get();
    if (!h) return false;
    h->showHudMenu();
    h->showCommonMsgPopup(a, b, c);
    paused_ = true;
    eng::Director::getInstance()->pause();
    return true;
}

// Notes a medal won in this play at most once, so repeated reveals do not list it twice. The dash
// gauge is refreshed in either case.
void StagePlayScene::revealDashMedal(const std::string& medalId) {
    bool listed = false;
    for (const std::string& m : record_.newMedals) listed = listed || m == medalId;
    if (!listed) record_.newMedals.push_back(medalId);
    if (StagePlayHUDLayer* h = hud_.get()) h->setDashGauge();
}

void StagePlayScene::showShortMessageB(const std::string& text, const std::string& colour, float secs) {
    ::showShortMessageB(text, getCommonColor(colour), secs, nullptr);
}

void StagePlayScene::showShortMessage(const std::string& text, const std::string& colour, float secs,
                                      const std::string& icon) {
    ::showShortMessage(text, getCommonColor(colour), secs, icon.empty() ? nullptr : icon.c_str());
}

// The cast keeps the bit pattern, so a colour whose top bit is set survives being carried as a
// negative int: -1 becomes 0xFFFFFFFF.
void StagePlayScene::showShortMessageColor(const std::string& text, int colour, float secs) {
    ::showShortMessage(text, uint32_t(colour), secs, nullptr);
}

// ---------------------------------------------------------------- the pad as the world reads it

namespace {
// The single way from the HUD to its pad, used by all pad getters below. It gives null without a
// HUD, without a pad, or when the HUD's node is of another type.
virtualPadLayer* padOf(const StagePlayHUDLayer* hud) {
    return hud ? dynamic_cast<virtualPadLayer*>(hud->virtualPadLayer()) : nullptr;
}
}  // namespace

bool StagePlayScene::padVisible() const {
    const virtualPadLayer* pad = padOf(hud_.get());
    // A pad that was found proves that the HUD exists, so the HUD can be used here without a
    // check. Both must be visible, since hiding the HUD does not change the pad's own flag.
    return pad && pad->isVisible() && hud_.get()->isVisible();
}
// Held arrow keys steer the leader as a pulled pad does (they push the aim ball ahead of it).
bool StagePlayScene::padSteering() const {
    // Held keys count only while the pad is visible, so they do not steer while the HUD is hidden.
    return padVisible() && (padOf(hud_.get())->isMoving() || !heldKeys_.empty());
}
bool StagePlayScene::hasVirtualPad() const { return padOf(hud_.get()) != nullptr; }
bool StagePlayScene::padDragging() const {
    const virtualPadLayer* pad = padOf(hud_.get());
    return pad && pad->isPressed();
}
// Gives the zero vector when there is no pad or no ball, as padBallPosition does, so the
// difference between the two is then zero as well.
eng::Vec2 StagePlayScene::padBasePosition() const {
    const virtualPadLayer* pad = padOf(hud_.get());
    return pad && pad->stopBall() ? pad->stopBall()->getPosition() : eng::Vec2();
}
eng::Vec2 StagePlayScene::padBallPosition() const {
    const virtualPadLayer* pad = padOf(hud_.get());
    return pad && pad->moveBall() ? pad->moveBall()->getPosition() : eng::Vec2();
}
float StagePlayScene::padValue() const {
    const virtualPadLayer* pad = padOf(hud_.get());
    return pad ? pad->padValue() : 0.f;
}

// ---------------------------------------------------------------- developer state

void StagePlayScene::init_debug_info() {
    debug_ = DebugState();
    debugMapScale_ = debug_.mapScale;
    unitSwitches_ = UnitSceneDebugSwitches();
}

// Stores the developer settings and passes them on to whatever already exists; parts built later
// read them while loading. A scale that is zero, negative or not finite is dropped and the old one
// kept.
void StagePlayScene::check_apply_map_info(float scale, const std::array<bool, 8>& flags1to7) {
    if (std::isfinite(scale) && scale > 0.f) debug_.mapScale = scale;
    // Element 0 of the array is not read, so that an index matches its flag number. Flag 8 is not
    // part of the set and changes only through debugNoMpValChange.
    for (size_t i = 1; i <= 7; ++i) debug_.flags[i] = flags1to7[i];
    debugMapScale_ = debug_.mapScale;
    unitSwitches_.drawBoxes = debug_.flags[4];
    unitSwitches_.partyImmune = debug_.flags[5];
    if (StageScreenEffects* fx = effects_.get()) fx->mapScale = debug_.mapScale;
    if (TileMapCombineNode* world = world_.get()) world->setScale(debug_.mapScale);
    check_debug_b2d_line_show();
    check_debug_astar_block_show();
    eng::Director::getInstance()->setDisplayStats(debug_.flags[6]);
    // The new scale moves every point of the map on the screen, so the camera is set on the leader
    // again.
    moveMapPointToHeroLeader();
}

void StagePlayScene::check_debug_b2d_line_show() {
    if (TileMapCombineNode* world = world_.get()) world->setShowB2DebugDrawLayer(debug_.flags[1]);
}

void StagePlayScene::check_debug_astar_block_show() {
    if (TileMapCombineNode* world = world_.get())
        for (const eng::RefPtr<TileMapNode>& map : world->maps()) map->setShwoAStarBlock(debug_.flags[2]);
}

// The switch is kept in three places that must agree: debug_ for a HUD built later, the unit
// switches, and the HUD that is already there.
void StagePlayScene::debugNoMpValChange(bool on) {
    debug_.flags[8] = on;
    unitSwitches_.noSkillCost = on;
    if (StagePlayHUDLayer* h = hud_.get()) h->noSkillCost = on;
}

void StagePlayScene::debugHeroFullHpMp() {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    for (B2DBodyNode* hero : world->heroList()) {
        if (!hero || !hero->isVisible()) continue;
        // A hero without an AI counts as idle and is refilled. Dead and vanished ones are skipped,
        // because filling their hp would leave them dead with a full bar.
        const int state = hero->ai() ? hero->ai()->state : AI_STAT_IDLE;
        if (state == AI_STAT_DEAD || state == AI_STAT_VANISH) continue;
        hero->combat.hp = hero->combat.maxHp;
        hero->combat.mp = hero->combat.maxMp;
        hero->changeHpBarGauge();
        changeHeroHpBarRatio(hero->unitId, 100.f);
        changeHeroMpBarRatio(hero->unitId, 100.f);
    }
}

// Kills through the AI state change rather than by setting hp to 0. Every monster whose index
// equals the chosen one is affected, not just the first.
void StagePlayScene::debugMonsterStateChangeDead() {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    for (B2DBodyNode* monster : world->monsterList())
        if (monster && monster->index == debug_.monsterIndex && monster->ai())
            monster->ai()->changeAiStat(world, monster, AI_STAT_DEAD);
}

void StagePlayScene::changeHeroFormationInfo(const std::vector<FORMATION_HERO_NODE>& formation, int leaderIndex) {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    // The heroes are stopped first, so that they do not go on towards places of the old formation.
    world->moveHeroAllStop();
    // The world keeps the saved formation: the popup's choice is saved, then read back.
    std::vector<FORMATION_HERO_NODE> kept;
    // Only the party indexes 0 to 3 are kept; an entry with -1 or 4 is left out of the saved
    // formation.
    for (const FORMATION_HERO_NODE& f : formation)
        if (f.partyIndex >= 0 && f.partyIndex < 4) kept.push_back(f);
    saveHeroFormationInfo(kept, leaderIndex);
    world->getHeroFormationInfo();
    world->changeHeroLeader();
}

#if GAME_DEVTOOLS
// Popup makers set from outside. One that is not set makes its callback do nothing, and one may
// also return null to show no popup.
StagePlayScene::DevPopupMakers& StagePlayScene::devPopupMakers() {
    static DevPopupMakers makers;
    return makers;
}

void StagePlayScene::debugMapInfoCallBack() {
    if (!devPopupMakers().mapInfo) return;
    if (eng::Node* popup = devPopupMakers().mapInfo(*this)) addChild(popup, 10);
}

void StagePlayScene::debugFormationInfoCallBack() {
    if (!devPopupMakers().formation) return;
    if (eng::Node* popup = devPopupMakers().formation(*this)) addChild(popup, 10);
}

void StagePlayScene::cheatMenuBtnCallBack(eng::Node* pressed) {
    if (!devPopupMakers().mainMenu) return;
    // Opens one level above the pressed button so that the button does not cover it; a button at
    // 20 gives 21, and a call without a button uses 10.
    if (eng::Node* popup = devPopupMakers().mainMenu(*this)) addChild(popup, pressed ? pressed->getLocalZOrder() + 1 : 10);
}

void StagePlayScene::clearCheatMenuBtnCallBack() {
    TileMapCombineNode* world = world_.get();
    // Goes on only while the result is still 0, so a play already won or lost is not ended a
    // second time.
    if (!world || world->getPlayResult() != 0) return;
    saveGlobalEventFlagData();
    world->changeHeroPartyHp();
    // The result has to be set before the end animation starts, because the end flow reads it from
    // the world through battleResult.
    world->setPlayResult(1);
    setGamePlayEndAni();
}
#endif
