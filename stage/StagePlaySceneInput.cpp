// The battle scene's input and camera: the one followed touch and where its end goes, the
// held arrow keys, the back key's hook points, and where the map is put each frame.
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillDiskNode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/GameMsgEvent.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "stage/StagePlayScene.h"
#include "stage/hud/StageScreenEffects.h"
#include "stage/play/PlayBackKey.h"
#include "stage/play/StagePlayEndFlow.h"
#include "stage/play/StagePlayPauseMenu.h"

namespace {
// isArrow is a plain range check, so the arrow codes must stay consecutive: 26 to 29 pass, while
// 25 and 30 do not.
constexpr int kKeyLeft = 26, kKeyDown = 29, kKeyBack = 6;
bool isArrow(int code) { return code >= kKeyLeft && code <= kKeyDown; }
// Cleans a duration before it reaches an action: NaN, infinity and negative values become 0, so -1
// gives 0 and 0.5 stays 0.5.
float seconds(float s) { return std::isfinite(s) && s > 0.f ? s : 0.f; }
}  // namespace

// The callbacks capture a plain this, so neither listener may outlive the scene. Both fields keep
// the listeners reachable after this call.
void StagePlayScene::addInputListeners() {
    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return onTouchBegan(t); };
    touch->onTouchMoved = [this](eng::Touch* t, eng::Event*) { onTouchMoved(t); };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event*) { onTouchEnded(t); };
    touch->onTouchCancelled = [this](eng::Touch* t, eng::Event*) { onTouchCancelled(t); };
    getEventDispatcher()->addEventListenerWithFixedPriority(touch, 1);
    touchListener_ = touch;
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode code, eng::Event*) { onKeyPressed(int(code)); };
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) { onKeyReleased(int(code)); };
    getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
    keyListener_ = keys;
}

bool StagePlayScene::worldUsable() const { return world_.get() != nullptr; }

// Can be null, at least while there is no world, so callers test the result before using it.
B2DBodyNode* StagePlayScene::leader() const {
    const TileMapCombineNode* world = world_.get();
    return world ? world->getHeroLeaderB2DBodyNode() : nullptr;
}

// The result depends on where the map stands and how it is scaled at the moment of the call, so a
// kept world point does not follow the finger when the camera moves. Without a world the location
// comes back unconverted.
eng::Vec2 StagePlayScene::touchToWorld(const eng::Vec2& location) const {
    const TileMapCombineNode* world = world_.get();
    return world ? world->convertToNodeSpace(location) : location;
}

// ---------------------------------------------------------------- touches

bool StagePlayScene::onTouchBegan(eng::Touch* touch) {
    // Every touch is claimed; only one, begun in play, is followed.
    if (!touch || playState_ != 1 || activeTouch_ >= 0) return true;
    // Ids of 0 and above mean that a touch is followed and -1 means none; this is what makes the
    // test above turn away a second finger.
    activeTouch_ = touch->getId();
    // The previous point starts equal to the start point, so the first map drag step is measured
    // from where the finger went down.
    touchScene_ = touchStartScene_ = touchPrevScene_ = convertToNodeSpace(touch->getLocation());
    touchMoved_ = false;
    touchOnDisk_ = false;
    TileMapCombineNode* world = world_.get();
    // In last stand the touch is still followed, but it can take hold of neither the skill disk
    // nor the base ball.
    if (!world || world->getLastStandFlag()) return true;
    touchBeginWorld_ = touchToWorld(touch->getLocation());
    bool targeted = false;
    // With this flag on, the world is asked for a monster target between the base marker and the
    // touch. A hit keeps the touch from reaching checkBaseBallTouch below.
    if (debug_.flags[3]) {
        const UnitAimMarkers* markers = world->aimMarkers();
        const eng::Vec2 base = markers && markers->base ? markers->base->getPosition() : eng::Vec2();
        B2DBodyNode* found = nullptr;
        targeted = world->check_Move_Target_Monster_Point(base, touchBeginWorld_, &found, nullptr);
    }
    // The disk is asked first and wins: a touch that lands on it is never offered to the base
    // ball.
    touchOnDisk_ = world->checkSkillDiskTouch(touchScene_);
    if (!touchOnDisk_ && !targeted) world->checkBaseBallTouch(touchScene_);
    return true;
}

void StagePlayScene::onTouchMoved(eng::Touch* touch) {
    if (!touch || touch->getId() != activeTouch_ || playState_ != 1) return;
    touchScene_ = convertToNodeSpace(touch->getLocation());
    // The distance is taken from the start point and for each axis alone, and a drift of exactly
    // kTapSlop still counts as a tap. Once set, touchMoved_ stays set even if the finger returns
    // to its start.
    if (std::fabs(touchScene_.x - touchStartScene_.x) > kTapSlop || std::fabs(touchScene_.y - touchStartScene_.y) > kTapSlop)
        touchMoved_ = true;
}

// The touch is released at the bottom in any play state, with or without a world. Otherwise a
// touch begun in play and lifted after it would keep activeTouch_ taken and block every later one.
void StagePlayScene::onTouchEnded(eng::Touch* touch) {
    if (!touch || touch->getId() != activeTouch_) return;
    TileMapCombineNode* world = world_.get();
    if (playState_ == 1 && world) {
        touchEndWorld_ = touchToWorld(touch->getLocation());
        // While the scale action runs on the world, the end of the touch triggers nothing, but
        // manual movement is still switched off below.
        const bool zooming = world->getActionByTag(StageScreenEffects::kScaleTag) != nullptr;
        if (!world->getLastStandFlag() && !zooming) {
            if (touchOnDisk_) {
                // A touch that began on the shown, animating skill disk fires the leader's
                // pending skill at the end position; any other touch on it does nothing more.
                GameSkillDiskNode* disk = world->skillDisk();
                B2DBodyNode* lead = world->getHeroLeaderB2DBodyNode();
                GameSkillNode* skills = lead ? lead->skillNode() : nullptr;
                if (disk && disk->isShowSkillDisk() && disk->shown && skills && skills->currentSkill) {
                    disk->stopSkillDiskAnimation();
                    disk->skillDiskUseSkillRun(lead->index, touchEndWorld_);
                }
            } else if (touchMoved_) {
                // A drag goes straight to the map. A tap is offered to the event engine first and
                // reaches the map only when the answer is 0. One drag and one tap the events leave
                // alone therefore give worldTaps 2 and eventAsked 1.
                ++touchRoutes_.worldTaps;
                world->checkMapTouchRun();
            } else {
                ++touchRoutes_.eventAsked;
                if (GameMsgEvent::getInstance()->checkTouchPosEventTrage(*world, touchEndWorld_) == 0) {
                    ++touchRoutes_.worldTaps;
                    world->checkMapTouchRun();
                }
            }
        }
        world->setManualMove(false);
        touchOnDisk_ = false;
    }
    touchMoved_ = false;
    activeTouch_ = -1;
}

void StagePlayScene::onTouchCancelled(eng::Touch* touch) {
    // A cancelled touch reaches nobody, but the touch is no longer followed.
    if (!touch || touch->getId() != activeTouch_) return;
    touchMoved_ = false;
    touchOnDisk_ = false;
    activeTouch_ = -1;
}

// The pointer may be null when the caller only wants to know whether a touch is held. The point is
// left unwritten when the result is false.
bool StagePlayScene::currentTouchPoint(eng::Vec2* scenePoint) const {
    if (activeTouch_ < 0) return false;
    if (scenePoint) *scenePoint = touchScene_;
    return true;
}

void StagePlayScene::changePosDragCombineMapNode() {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    // Moves the map by the finger's travel since the last call: from (100, 50) to (110, 45) shifts
    // it by (10, -5). Advancing the previous point afterwards makes a call without new movement
    // add nothing.
    world->setPosition(world->getPosition() + (touchScene_ - touchPrevScene_));
    touchPrevScene_ = touchScene_;
}

// ---------------------------------------------------------------- keys

void StagePlayScene::listDelOneKeyCode(int code) {
    // Removing the first match is enough because onKeyPressed keeps each code in the list at most
    // once. The return must follow the erase, which invalidates the iterator.
    for (auto it = heldKeys_.begin(); it != heldKeys_.end(); ++it) {
        if (*it != code) continue;
        heldKeys_.erase(it);
        return;
    }
}

void StagePlayScene::onKeyPressed(int code) {
    if (!isArrow(code)) return;
    // Removing before adding prevents duplicates and puts the latest press last: with 26 and 29
    // held, another press of 26 gives 29, 26.
    listDelOneKeyCode(code);
    heldKeys_.push_back(code);
    TileMapCombineNode* world = world_.get();
    // Movement time restarts only when this is the sole held arrow; a second arrow joining in
    // leaves it running.
    if (heldKeys_.size() == 1 && world) {
        world->setKeyMoveTime(0.f);
        world->setManualMove(true);
    }
}

void StagePlayScene::onKeyReleased(int code) {
    if (code == kKeyBack) {
        StagePlaySceneHooks& hooks = stagePlaySceneHooks();
        // The loading state picks the hook, and an installed hook replaces the built-in handling
        // completely. Without one, the key does nothing until both the pause menu and the end flow
        // exist.
        const auto& hook = loading_ ? hooks.backKeyWhileLoading : hooks.backKeyAfterLoading;
        if (hook)
            hook(*this);
        else if (pauseMenu_ && endFlow_)
            stagePlayBackKey(*this, *pauseMenu_, *endFlow_);
        return;
    }
    if (!isArrow(code)) return;
    listDelOneKeyCode(code);
    TileMapCombineNode* world = world_.get();
    // Letting go of one arrow while another is held must not end the movement, so only the last
    // release goes on.
    if (!heldKeys_.empty() || !world) return;
    world->setKeyMoveTime(0.f);
    releaseDragAim(false);
}

// Ends steering by pad or arrow keys. The pad passes true so that a busy leader is not
// interrupted; the keys pass false.
void StagePlayScene::releaseDragAim(bool keepBusyLeader) {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    B2DBodyNode* lead = leader();
    UnitAimMarkers* markers = world->aimMarkers();
    // A ball away from its base marks an aim in progress. With both at the same place there is
    // nothing to finish except clearing the leader's move points.
    if (markers && markers->ball && markers->base && markers->ball->getPosition() != markers->base->getPosition()) {
        if (markers->targetMarker) {
            markers->targetMarker->setPosition(markers->ball->getPosition());
            markers->targetMarker->setVisible(true);
        }
        world->setManualMove(false);
        // A missing leader or AI counts as idle, hence not busy.
        const int state = lead && lead->ai() ? lead->ai()->state : AI_STAT_IDLE;
        const bool busy = state == AI_STAT_DEAD || state == AI_STAT_VANISH || state == AI_STAT_ATTACK;
        // The hero tap is tried first, and if it takes the point the leader is not reset. If it
        // does not, a pad release during an attack leaves the attack running, while an arrow
        // release puts the leader to idle.
        if (!world->checkHeroTapWithPoint(markers->ball->getPosition()) && !(keepBusyLeader && busy)) {
            world->showAniDistInit();
            if (lead && lead->ai()) lead->ai()->changeAiStat(world, lead, AI_STAT_IDLE);
        }
    }
    if (lead) lead->removeMovePointInfoList();
}

// ---------------------------------------------------------------- the virtual pad

bool StagePlayScene::isSkillDiskShown() const {
    const TileMapCombineNode* world = world_.get();
    return world && world->skillDiskShown();
}

void StagePlayScene::padMoveStarted() {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    world->setManualMove(true);
    if (UnitAimMarkers* markers = world->aimMarkers()) {
        if (markers->wayMarker) markers->wayMarker->setVisible(false);
        if (markers->wayLine) markers->wayLine->setVisible(false);
    }
}

void StagePlayScene::hideTargetMarker() {
    TileMapCombineNode* world = world_.get();
    UnitAimMarkers* markers = world ? world->aimMarkers() : nullptr;
    if (markers && markers->targetMarker) markers->targetMarker->setVisible(false);
}

void StagePlayScene::padReleased() {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    // Clearing touchOnDisk_ here keeps a later onTouchEnded from firing the disk skill a second
    // time. The drag aim is not released on this path.
    if (touchOnDisk_) {
        // The pad aimed the skill disk: its shot goes to the event engine.
        touchOnDisk_ = false;
        if (B2DBodyNode* lead = leader())
            GameMsgEvent::getInstance()->addSkillDiskTouchStageEvent(world->skillDiskPoint(), lead->index);
        return;
    }
    releaseDragAim(true);
}

// ---------------------------------------------------------------- camera

void StagePlayScene::centreCameraOn(const eng::Vec2& point) {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    // The point is scaled before it is subtracted. With a width of 1000, scale 0.5 and x 800, the
    // map goes to 500 - 400 = 100, and the point appears at 100 + 400 = 500, the middle.
    world->setPosition(eng::Vec2(winSize_.width * 0.5f - point.x * world->getScaleX(),
                                 winSize_.height * 0.5f - point.y * world->getScaleY()));
}

void StagePlayScene::moveMapPointToHeroLeader() {
    // Following the leader pauses while the player drags the map or a camera move holds the lock.
    if (touchMoved_ || camLocked_ || !worldUsable()) return;
    if (B2DBodyNode* lead = leader()) centreCameraOn(lead->getPosition());
}

void StagePlayScene::moveMapPointToCamFixedPoint() {
    if (worldUsable()) centreCameraOn(fixedCamPoint_);
}

void StagePlayScene::moveMapPointToCamMoveNode() {
    eng::Node* node = camMoveNode_.get();
    if (!node || !node->getParent() || !worldUsable()) return;
    // The node's offset is subtracted from its parent's position: a parent at (300, 200) with the
    // node at (20, -10) centres on (280, 210).
    centreCameraOn(node->getParent()->getPosition() - node->getPosition());
}

// Only records the point; the map moves when moveMapPointToCamFixedPoint is called.
void StagePlayScene::setCamFixedPoint(eng::Vec2 point) {
    fixedPoint_ = true;
    fixedCamPoint_ = point;
}

void StagePlayScene::freeCamFixedPoint() {
    fixedPoint_ = false;
    B2DBodyNode* lead = worldUsable() ? leader() : nullptr;
    fixedCamPoint_ = lead ? lead->getPosition() : eng::Vec2();
}

void StagePlayScene::setCamMoveAni(int tag, eng::Vec2 point, float moveTime, float holdTime) {
    TileMapCombineNode* world = world_.get();
    if (!world) return;
    // The old move is stopped first, or two moves would fight over the map position and the old
    // one's last step could release the new lock.
    if (eng::Action* running = camAction_.get()) world->stopAction(running);
    camAction_.reset();
    camLocked_ = true;
    // Same formula as centreCameraOn, but the scale is read once here, so a zoom during the move
    // does not shift the target.
    const eng::Vec2 target(winSize_.width * 0.5f - point.x * world->getScaleX(),
                           winSize_.height * 0.5f - point.y * world->getScaleY());
    // The action runs on the world, so its callback holds the scene weakly and does nothing once
    // the scene is gone.
    eng::WeakRef<StagePlayScene> self(this);
    auto* move = eng::Sequence::create({eng::MoveTo::create(seconds(moveTime), target),
                                        eng::DelayTime::create(seconds(holdTime)), eng::CallFunc::create([self] {
                                            // The sequence ends by itself: forget it, stop nothing.
                                            StagePlayScene* scene = self.get();
                                            if (!scene) return;
                                            // Tag 1 keeps the camera locked after its move, which
                                            // holds off moveMapPointToHeroLeader; other tags free
                                            // it.
                                            scene->camLocked_ = scene->camActionTag_ == 1 + kCamMoveTagBase;
                                            scene->camAction_.reset();
                                        })});
    move->setTag(tag + kCamMoveTagBase);
    camActionTag_ = tag + kCamMoveTagBase;
    world->runAction(move);
    camAction_ = move;
}

void StagePlayScene::delCamMoveAni() {
    // Applies the same tag rule as a move that ends by itself. Stopping midway leaves the map
    // where it has got to.
    camLocked_ = camActionTag_ == 1 + kCamMoveTagBase;
    TileMapCombineNode* world = world_.get();
    if (eng::Action* running = camAction_.get())
        if (world) world->stopAction(running);
    camAction_.reset();
}
