// The screen on which one battle is played. It owns the battle world (under its map holder),
// the HUD, the screen effects and the battle's popups, and it is what the units, the world,
// the stage event engine, the HUD, the pad and the overlays report to: it implements each of
// their small scene interfaces and forwards the HUD's and the screen effects' requests to
// the nodes that do them.
//
// Life: LoadingScene switches to createScene(); the scene shows a LoadingLayer that counts
// to 100 and runs the six loading steps (playDataLoaing) on the way; from step 6 the frame
// tick runs. Play state 0 lasts until the start animation's "start_ani_end" (or count 100
// for the weekly wave dungeon), then 1 (playing), 2 (leader down), 3 (quitting).
//
// Ownership: the world, the HUD, the effects and every popup are children of this layer (or
// of the map holder) and are kept as weak references, so a popup that closed itself or a
// world that was never built reads as none. The camera-move node is weak too: a node that
// left the battle frees the camera. Input and camera are in StagePlaySceneInput.cpp.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/units/UnitScene.h"
#include "battle/world/BattleWorldScene.h"
#include "battle/world/event/EventWorld.h"
#include "data/progress/EventFlags.h"
#include "data/records/IdLists.h"
#include "engine/base/Ref.h"
#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "stage/VirtualPadLayer.h"
#include "stage/hud/HudBattleWorld.h"
#include "stage/overlay/OverlayHosts.h"
#include "stage/play/PlayEndHost.h"
#include "stage/play/StagePlayEndFlow.h"
#include "stage/play/StagePlayPadHooks.h"
#include "stage/play/StagePlayPauseMenu.h"
#include "app/services/ScreenHooks.h"

class EmptyLayer;
class LoadingLayer;
class StagePlayHUDLayer;
class StageScreenEffects;
class TileMapCombineNode;
struct _STATISTIC_STAGE_PLAY_INFO;

// What the end-of-play screens (pause, revive, quit; built apart) do at the scene's hook
// points. Each empty function leaves that moment without effect; the app fills them.
struct StagePlaySceneHooks {
    // The back key while the loading layer counts (the HUD's invisible pause toggle).
    std::function<void(class StagePlayScene&)> backKeyWhileLoading;
    // The back key after loading (the gem-buy popup closes, or the open revive offer is declined).
    std::function<void(class StagePlayScene&)> backKeyAfterLoading;
    // The leader fell: state 2 and the revive offer.
    std::function<void(class StagePlayScene&)> startFailScreenEffect;
    // The event script ended the stage (won or lost).
    std::function<void(class StagePlayScene&)> setGamePlayEndAni;
};
StagePlaySceneHooks& stagePlaySceneHooks();

class StagePlayScene : public eng::Layer,
                       public UnitScene,
                       public EventScene,
                       public BattleWorldScene,
                       public OverlayBattleScene,
                       public OverlayEventReports,
                       public HudBattleWorld,
                       public VirtualPadWorld,
                       public PlayEndHost,
                       public PlayPadHost,
                       public BattleSceneLifecycle,
                       public RewardedVideoReceiver {
public:
    static constexpr int kSceneTag = 1000000;
    static constexpr int kLoadingZ = 100;
    static constexpr int kHudZ = 1;
    static constexpr int kEffectsZ = 2;
    static constexpr int kDungeonInfoZ = 3;
    static constexpr int kBackgroundZ = -1;
    static constexpr int kEventTimerZ = -1;
    static constexpr int kCamMoveTagBase = 100;
    static constexpr int kRevivePrice = 10;
    static constexpr float kDefaultMapScale = 1.2f;
    // A followed touch that wanders more than this (scene points, x or y) is a drag.
    static constexpr float kTapSlop = 5.f;
    static constexpr const char* kGiantHeroId = "chmon_df11";

    static StagePlayScene* create() { return eng::createAutoreleased<StagePlayScene>(); }
    // A new scene holding a new battle layer under the screen tag.
    static eng::Scene* createScene();
    bool init() override;
    ~StagePlayScene() override;

    // ---- life and loading
    int getPlayState() const { return playState_; }
    void changeGamePlayState(int state) { playState_ = state; }
    bool isLoading() const { return loading_; }
    void setLoading(bool on) { loading_ = on; }
    // One of the six loading steps (1..6); false when the step could not do its work (a world
    // that cannot be built ends the loading with a message and the route back).
    bool playDataLoaing(int step);
    // The loading layer reached 100: the giant hero, the loading flag, the wave dungeon's start.
    void loadingFinished();
    // The loading stopped for good (no world): message, then the route back after a moment.
    void loadingFailed(const std::string& why);
    void frameTickUpdate(float dt);
    static void checkGameBackgroundMusic();
    void setStagePlayHUDBoxHeroSlot() override;
    void removePlayEventFlageArrayData() { record_.stageFlags.clear(); }
    void removeTouchListener();
    void removekeyboardListener();

    // ---- the record
    BattleSceneRecord& record() override { return record_; }
    std::vector<EVENT_FLAGE_DATA>& eventFlags() { return record_.stageFlags; }
    const std::array<bool, 4>& runCheckBits() const { return runCheck_; }
    float playSeconds() const { return playSeconds_; }
    _STATISTIC_STAGE_PLAY_INFO* stageStatistic() const { return statistic_; }
    bool isPaused() const { return paused_; }
    void setPaused(bool on) { paused_ = on; }
    bool isFeedbackPaused() const { return feedbackPaused_; }
    void setFeedbackPaused(bool on) { feedbackPaused_ = on; }
    int revivePrice() const { return revivePrice_; }

    // ---- nodes
    TileMapCombineNode* world() const { return world_.get(); }
    StagePlayHUDLayer* hud() const { return hud_.get(); }
    StageScreenEffects* effects() const { return effects_.get(); }
    eng::Node* mapHolder() const { return mapHolder_.get(); }
    eng::Node* backgroundImage() const { return bgImage_.get(); }
    eng::Node* backgroundColorLayer() const { return bgColor_.get(); }
    EmptyLayer* dungeonInfoPopup() const { return dungeonInfo_.get(); }
    EmptyLayer* helpPopup() const { return helpPopup_.get(); }
    LoadingLayer* loadingLayer() const { return loadingLayer_.get(); }

    // ---- input and camera (StagePlaySceneInput.cpp)
    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);
    void onTouchCancelled(eng::Touch* touch);
    void onKeyPressed(int code);
    void onKeyReleased(int code);
    void listDelOneKeyCode(int code);
    const std::vector<int>& heldKeys() const { return heldKeys_; }
    bool hasActiveTouch() const { return activeTouch_ >= 0; }
    void changePosDragCombineMapNode();
    // Places the world so that the point (world space) is in the middle of the screen.
    void centreCameraOn(const eng::Vec2& point);
    void moveMapPointToHeroLeader();
    void moveMapPointToCamFixedPoint();
    void moveMapPointToCamMoveNode();
    void moveMapPointToSkillDisk() {}
    void moveMapPointToSkillScreenEffect() {}
    // The world's teleport of the party holds the camera on a point until it is freed.
    void setCamFixedPoint(eng::Vec2 point) override;
    void freeCamFixedPoint() override;
    bool isCamFixed() const { return fixedPoint_; }
    eng::Vec2 camFixedPoint() const { return fixedCamPoint_; }
    bool isCamLocked() const { return camLocked_; }
    void setCamMoveAni(int tag, eng::Vec2 point, float moveTime, float holdTime) override;
    void delCamMoveAni();
    void removeCamMoveNode();
    // How the ended touches were routed (the player's taps as the world and script saw them).
    struct TouchRoutes {
        int eventAsked = 0;  // checkTouchPosEventTrage
        int worldTaps = 0;   // checkMapTouchRun
    };
    const TouchRoutes& touchRoutes() const { return touchRoutes_; }

    // ---- services of the world and the event engine
    void setIsRunCheck(int bit, bool on) override;
    void setIsRunCheck(int bit, int on) override { setIsRunCheck(bit, on != 0); }
    void addNextEventDataNode(const std::string& eventId, float delay) override;
    void checkNextEventDataNode(eng::Node* timer);
    void delCombineMapBg() override;
    void setCombineMapBgImgNode(const std::string& imageName) override;
    void setCombineMapBgColorLayer(const eng::Color3B& color) override;
    void setStageLuckyCatsPlaced(int count) override { record_.luckyCatsPlaced = count; }
    void setStageStatisticInfo(_STATISTIC_STAGE_PLAY_INFO* info) override { statistic_ = info; }
    void showDeungeonInfoPopup(const std::string& titleKey, const std::string& textKey) override;
    void removeDeungeonInfoPopup() override;
    void showHelpPopup(const std::string& helpId) override;
    void removeHelpPopup() override;
    void addPlayingRewardItem(const std::string& itemId, int count, const std::string& icon) override;
    void runDialog(const std::string& dialogId) override;
    void runCutsceneAniLayerWithScene(const std::string& name) override;
    void startFailScreenEffect() override;
    void setGamePlayEndAni() override;
    void checkVasharnCommonMsgPopupShow() override;

    // ---- BattleSceneLink
    bool hasHud() const override { return hud_.get() != nullptr; }
    void hudCheckWeeklyTargetInfo(const std::string& flagName) override;
    void showFeedbackMessage(const std::string& key) override;
    void releaseBattleResources(int mode) override;

    // ---- UnitScene: state
    int playState() const override { return playState_; }
    bool anyRunCheck() const override;
    bool screenEffectRunning() const override;
    const UnitSceneDebugSwitches& debugSwitches() const override { return unitSwitches_; }
    float mapScale() const override { return debugMapScale_; }
    eng::Node* cameraMoveNode() const override { return camMoveNode_.get(); }
    void setCameraMoveNode(const eng::WeakRef<eng::Node>& node) override { camMoveNode_ = node.get(); }
    // ---- UnitScene: screen effects (forwarded to StageScreenEffects)
    void screenEffect_Shake(const std::string& text) override;
    void screenEffect_Color(const std::string& text) override;
    void screenEffect_Color_white_out() override;
    void screenEffect_Focusline(const std::string& text) override;
    void startAniEnd() override { startStageAnimationEnded(); }
    void bossAniEnd() override { bossCombatAnimationEnded(); }
    void readyAniEnd() override { waveReadyAniEnd(); }
    void playEffectSound(const std::string& name) override;
    void setSkillScreenEffect(bool on, int type, const std::string& parameters) override;
    void screenEffect_Scale(const std::string& text) override;
    void screenEffect_SoldierSkillRunCamAni(float moveTime, float holdTime) override;
    void setMapScaleAni(float scale, float time) override;
    void setMapScaleAni(const std::vector<float>& values, float currentScale) override;
    void screenVasharnSkillEffect() override;
    void removeScrVasharnSkillEffect() override;
    void setFullScreenFadeInOutAni(int mode, float time, const std::string& colour, int hold) override;
    // ---- UnitScene and EventScene: the HUD (forwarded to StagePlayHUDLayer)
    void changeHeroHpBarRatio(const std::string& heroId, float percent) override;
    void changeHeroMpBarRatio(const std::string& heroId, float percent) override;
    eng::Node* getBoxPartyHero(int partySlot) override;
    B2DBodyNode* hudBossUnit() const override;
    void forgetHudBossUnit() override;
    const _ST_STAGE_OBJECT* hudStageObject() const override;
    const OPTION_DATA* hudOptions() const override;
    void showGetGoldInfo(int gold, int killCombo) override;
    void showWaveKillMonsterNum() override;
    void showGetItemInfo(const std::string& itemId, const std::string& icon) override;
    void setBossMonHpGauge() override;
    void showAttackedMonsterInfo(B2DBodyNode* unit) override;
    void showHudMenu() override;
    void hideHudMenu() override;
    void initSkillBtnTouch(int partySlot, const std::string& skillId, bool start) override;
    void initSoldierSkillBtnTouch(int partySlot, const std::string& skillId, bool start) override;
    void showSkillName(const std::string& unitId, const std::string& skillId) override;
    void showSkillCancelBtn(int partySlot, const std::string& skillId) override;
    void checkLeaderDashGaugeAni(B2DBodyNode* leader) override;
    void showShortMessageB(const std::string& text, const std::string& colour, float seconds) override;
    bool padVisible() const override;
    bool padSteering() const override;
    void showBossCombatInfo(const std::string& unitId) override;
    void showWaveInfoPopUp() override;
    void showWeeklyTargetInfo(const std::vector<std::string>& flags, const std::string& title) override;
    bool showCommonMsgPopup(const std::string& a, const std::string& b, const std::string& c) override;
    void showShortMessage(const std::string& text, const std::string& colour, float seconds,
                          const std::string& icon) override;
    void showShortMessageColor(const std::string& text, int colour, float seconds) override;
    void showSpineAnimation(int which) override;
    void revealDashMedal(const std::string& medalId) override;
    // ---- UnitScene: the input as the world reads it
    bool currentTouchPoint(eng::Vec2* scenePoint) const override;
    eng::Vec2 touchBeginWorldPoint() const override { return touchBeginWorld_; }
    eng::Vec2 touchEndWorldPoint() const override { return touchEndWorld_; }
    bool touchMoved() const override { return touchMoved_; }
    bool hasVirtualPad() const override;
    bool padDragging() const override;
    eng::Vec2 padBasePosition() const override;
    eng::Vec2 padBallPosition() const override;
    float padValue() const override;
    // The HUD's last-stand gauge and target panel, and the monster the last touch found (the
    // world's calls of the running battle).
    void setVasharnSkillCooldownProgress(float fraction) override;
    void showTargetMonsterInfo(B2DBodyNode* unit) override;
    void hideTargetMonsterInfo() override;
    void setTouchedMonsterSerial(int serial) override { touchedMonsterSerial_ = serial; }
    // ---- UnitScene: what the world's spawns, deaths, waves and revives ask of the HUD
    bool hudVisible() const override;
    void setHudBossUnit(B2DBodyNode* unit) override;
    void showHeroStatusTextSprite(const std::string& heroId, int status) override;
    void changeHeroStatus(const std::string& heroId, bool down) override;
    bool stopHeroBoxReviveCountdown(const std::string& heroId) override;
    void hideHeroBoxReviveGauge(const std::string& heroId) override;
    void initSoldierSkillCooldTime(const std::string& heroId) override;
    void runSkillCancel() override;
    void changeHeroLeaderSkillSlotPos() override;
    void setHudChildVisible(const std::string& name, bool visible) override;
    void changeSkillCollTimeByRunRecoverMp() override;
    int touchedMonsterSerial() const { return touchedMonsterSerial_; }

    // ---- OverlayBattleScene
    void resumeBattleMusic() override;
    int hudControlType() const override;
    bool isBattlePausedFlag() const override { return paused_; }
    TileMapCombineNode* battleWorld() override { return world_.get(); }
    void startStageAnimationEnded() override;
    void bossCombatAnimationEnded() override;
    void overlayAnimationEvent(const std::string& name, const std::string& text) override;
    // ---- OverlayEventReports: the run-check bit of the overlay is cleared once, then the
    // script's end triggers run.
    void checkDialogEndTrage(const std::string& dialogId) override;
    void checkCutSceneAnimationEndTrage(const std::string& name) override;

    // ---- HudBattleWorld
    UnitWorld* unitWorld() override;
    void oneSoldierRevive(const std::string& unitId) override;
    void checkMoveStopSkillRun(B2DBodyNode* unit) override;
    void showGiantHero() override;
    B2DBodyNode* firstGiant() override;
    void setBossId(const std::string& unitId) override;
    void waveReadyAniEnd() override;
    int earnedGold() const override { return record_.gold; }
    void resumeFromPopup() override;
    void skillNameCameraPan(B2DBodyNode* hero, const std::string& skillId) override;

    // ---- VirtualPadWorld (the pad's skill-disk touch flag is the followed touch's)
    void padMoveStarted() override;
    bool isSkillDiskShown() const override;
    bool skillDiskTouchFlag() const override { return touchOnDisk_; }
    void setSkillDiskTouchFlag(bool on) override { touchOnDisk_ = on; }
    void hideTargetMarker() override;
    void padReleased() override;

    // ---- developer state
    struct DebugState {
        float mapScale = kDefaultMapScale;
        std::array<bool, 9> flags{};  // 1..8 used
        int monsterIndex = -1;
    };
    const DebugState& debugState() const { return debug_; }
    void init_debug_info();
    void check_apply_map_info(float scale, const std::array<bool, 8>& flags1to7);
    void check_debug_b2d_line_show();
    void check_debug_astar_block_show();
    void debugNoMpValChange(bool on);
    void debugHeroFullHpMp();
    void debugMonsterStateChangeDead();
    void changeHeroFormationInfo(const std::vector<FORMATION_HERO_NODE>& formation, int leaderIndex);
#if GAME_DEVTOOLS
    // Openers of the developer popups (no control of the game is bound to them).
    void debugMapInfoCallBack();
    void debugFormationInfoCallBack();
    void cheatMenuBtnCallBack(eng::Node* pressed);
    void clearCheatMenuBtnCallBack();
    // Makers of the developer popups (the developer tools install them).
    struct DevPopupMakers {
        std::function<eng::Node*(StagePlayScene&)> mapInfo, formation, mainMenu;
    };
    static DevPopupMakers& devPopupMakers();
#endif

    // ---- the end of play: pause, quit, revive (stage/play); the scene owns the components
    StagePlayEndFlow* endFlow() const { return endFlow_.get(); }
    StagePlayPauseMenu* pauseMenu() const { return pauseMenu_.get(); }
    StagePlayPadHooks* padHooks() const { return padHooks_.get(); }
    // PlayEndHost
    int playType() const override;
    bool isPausedFlag() const override { return paused_; }
    void setPausedFlag(bool on) override { paused_ = on; }
    bool isLoadingFlag() const override { return loading_; }
    bool hasBattleWorld() const override { return world_.get() != nullptr; }
    int battleResult() const override;
    bool leaderPendingLastStand() const override;
    int luckyFound() const override;
    int luckyCount() const override;
    eng::Node* sceneNode() override { return this; }
    int hudZOrder() const override { return kHudZ; }
    void unscheduleFrameTick() override;
    void detachListeners() override;
    void removeChildrenAndPurge() override;
    void resetDragAimMarkers() override;
    void removePausePopup() override;
    void initScrColorEffRun() override;
    void allHeroRevive() override;
    void restartBattleMusic() override;
    // PlayPadHost
    EventWorld* eventWorld() override;
    VirtualPadWorld* padWorld() override { return this; }
    // The world's interaction offers reach the HUD's interaction button.
    void setNpcCharClickMenuBtnShow(bool show, const std::string& eventId, int kind, bool enabled) override;
    bool checNeedKeyEventRun(const std::string& eventId) override;
    // BattleSceneLifecycle and the rewarded revive video
    bool isBattlePaused() const override { return paused_; }
    void checkPauseBtnType() override;
    void checkPauseAppForeground() override;
    void onRewardedVideoEarned(int purpose) override;

private:
    void addInputListeners();
    // The drag-aim ball let go (arrow keys, pad): the target marker on it or the leader stops;
    // keepBusyLeader leaves a dead, vanished or attacking leader as it is.
    void releaseDragAim(bool keepBusyLeader);
    bool worldUsable() const;
    B2DBodyNode* leader() const;
    eng::Vec2 touchToWorld(const eng::Vec2& location) const;

    int playState_ = 0;
    BattleSceneRecord record_;
    bool paused_ = false;
    bool feedbackPaused_ = false;
    bool loading_ = false;
    bool buttonBusy_ = false;
    eng::WeakRef<TileMapCombineNode> world_;
    eng::WeakRef<StagePlayHUDLayer> hud_;
    eng::WeakRef<StageScreenEffects> effects_;
    eng::WeakRef<eng::Node> mapHolder_;
    eng::WeakRef<eng::Node> camMoveNode_;
    eng::WeakRef<eng::Node> bgImage_, bgColor_;
    eng::WeakRef<EmptyLayer> dungeonInfo_, helpPopup_;
    std::string helpPopupId_;
    eng::WeakRef<LoadingLayer> loadingLayer_;
    eng::Size winSize_;
    // the followed touch
    int activeTouch_ = -1;
    eng::Vec2 touchScene_, touchStartScene_, touchPrevScene_;
    bool touchMoved_ = false;
    eng::Vec2 touchBeginWorld_, touchEndWorld_;
    bool touchOnDisk_ = false;
    TouchRoutes touchRoutes_;
    std::array<bool, 4> runCheck_{};
    _STATISTIC_STAGE_PLAY_INFO* statistic_ = nullptr;
    float playSeconds_ = 0.f;
    DebugState debug_;
    UnitSceneDebugSwitches unitSwitches_;
    float debugMapScale_ = kDefaultMapScale;
    eng::RefPtr<eng::EventListenerTouchOneByOne> touchListener_;
    eng::RefPtr<eng::EventListenerKeyboard> keyListener_;
    std::vector<int> heldKeys_;
    eng::WeakRef<eng::Action> camAction_;  // run by the world; forgotten when it ends or is stopped
    int camActionTag_ = -1;
    std::unique_ptr<StagePlayPadHooks> padHooks_;
    std::unique_ptr<StagePlayEndFlow> endFlow_;
    std::unique_ptr<StagePlayPauseMenu> pauseMenu_;
    int revivePrice_ = kRevivePrice;
    bool camLocked_ = false;
    bool fixedPoint_ = false;
    eng::Vec2 fixedCamPoint_;
    bool failed_ = false;
    int touchedMonsterSerial_ = -1;
};

// The running scene's battle layer, or null when the running screen is not a battle.
StagePlayScene* runningBattleScene();
