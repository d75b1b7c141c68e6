// The player's input on the battle map: the aim markers around the leader and their states,
// the three ways of steering the aim ball (pad, arrow keys, drag) with the 70-pixel ring, the
// skill disk the leader's ground skills are aimed with, the touch-began tests the battle scene
// asks, and the end of a touch (dash, move, attack). Units under a finger are found with their
// skeletons' "touch_box".
//
// Every step needs a leader: without one (giant mode with no giant, a party the script has not
// spawned yet) nothing moves, dashes or is aimed. Scene-space touch points become world points
// through the world's position and scale; at a scale of 0 nothing follows the finger.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillDiskNode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "data/records/IdLists.h"
#include "data/util/GameUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/Armature.h"

using eng::Vec2;

namespace {

constexpr float kRing = 70.f;            // the aim ball stays inside this distance of the base
constexpr float kGrabRadius = 40.f;      // times the world's scale: the ball and the base
constexpr float kDiskGrabRadius = 100.f;
constexpr float kDashDistance = 100.f;   // a release this far from the leader dashes
constexpr float kDiskAhead = 100.f;
constexpr float kDiskPadSpeed = 400.f;   // pixels per second
// Steps are world pixels per call, before the factor that grows with the time held. The pad and
// the arrow keys start at the same 5 pixels, and kDiagonal is the square root of 2.
constexpr float kPadStep = 5.f;
constexpr float kKeyStep = 5.f;
constexpr float kDiagonal = 1.4142135f;
constexpr float kMarkerSkew = 25.f, kMarkerRotation = 40.f;
constexpr int kAiTypeNpc = 12;
constexpr float kExclamationSeconds = 2.f;
const eng::Color3B kWhite(255, 255, 255), kMagenta(255, 0, 255);

// The order matters: setTouchPointAnimation() picks each marker's armature by its index here, and
// derives the file names of both the frames and the armature from the same entry.
const char* const kMarkerArmatures[5] = {"ani_disk_move_base", "ani_disk_move_ball", "ani_dst_way",
                                         "ani_disk_mob_target", "ani_dst_mob"};

// Turns an angle in degrees and a length into an offset, counter-clockwise from the positive x
// axis: along(0, 100) is (100, 0) and along(90, 70) is about (0, 70).
Vec2 along(float degrees, float distance) {
    const float r = degrees * 3.14159265f / 180.f;
    return {std::cos(r) * distance, std::sin(r) * distance};
}

// A null unit, or one without an AI node, reads as idle, so the tests for dead and vanished units
// below let it through.
int aiState(const B2DBodyNode* u) { return u && u->ai() ? u->ai()->state : AI_STAT_IDLE; }

// Facing is a free angle, while the animation knows only the directions getHeroMoveDirection()
// returns. The animation is changed only when the facing falls into another direction than the
// current one. The unit must not be null.
void turnToFacing(B2DBodyNode* u) {
    const int d = GameAINode::getHeroMoveDirection(u->facing);
    if (d != u->direction) u->changeMoveDirectionAnimation(d);
}

// The looping marker armature, or an empty node standing in for one that cannot be made (so
// the markers' states still hold), reported once per build.
eng::Node* makeMarker(const char* name) {
    if (eng::ui::Armature* a = eng::ui::Armature::create(name)) {
        a->getAnimation()->play("Animation1", -1, 1);
        return a;
    }
    eng::reportMissingLookup(eng::LookupKind::Animation, name, "battle aim markers");
    return eng::Node::create();
}

void skewed(eng::Node* n) {
    n->setSkewX(kMarkerSkew);
    n->setRotation(kMarkerRotation);
}

// The target is pulled back onto the ring when it lies on or beyond it, then truncated to
// whole pixels.
Vec2 keepInRing(const Vec2& base, Vec2 target) {
    // With the base at (100, 100) and a target at (200, 100) the distance is 100, the angle 0, and
    // the result (170, 100). If no angle can be had, the target stays where it is and is only
    // truncated. The angle runs from the second point passed to the first, so swapping them would
    // throw the ball to the opposite side.
    const float d = distanceP1toP2(base, target);
    if (d >= kRing) {
        float a = 0.f;
        if (getAngleTwoPoint(target, base, &a)) target = base + along(a, kRing);
    }
    return {std::trunc(target.x), std::trunc(target.y)};
}

// Puts the nodes at the point and shows them.
void showAt(std::initializer_list<eng::Node*> nodes, Vec2 point) {
    for (eng::Node* n : nodes) {
        // Markers may be absent, before they are built or after releaseMarkers(), so null entries
        // are skipped.
        if (!n) continue;
        n->setPosition(point);
        n->setVisible(true);
    }
}

_COMBAT_SKILL_INFO* dashRecord(B2DBodyNode* leader) { return leader ? leader->getDashSkillInfo() : nullptr; }

}  // namespace

// ---- building the markers and the disk

void TileMapCombineNode::removeAimMarkers() {
    // aim_ still points at the old nodes when this returns. Both callers here, releaseMarkers()
    // and setTouchPointAnimation(), replace it afterwards, and a new caller must do the same.
    for (eng::RefPtr<eng::Node>* n : {&aimBase_, &aimBall_, &wayMarker_, &targetMarker_, &targetWayMarker_, &wayLine_,
                                      &directionArrowHolder_}) {
        // The node leaves the map while the reference still holds it; the reference is dropped
        // only after that.
        if (*n) (*n)->removeFromParent();
        n->reset();
    }
    // The arrow is a child of its holder and left the map with it, so only the reference remains
    // to be dropped.
    directionArrow_.reset();
}

void TileMapCombineNode::releaseMarkers() {
    removeAimMarkers();
    removeSkillDisk();
    aim_ = UnitAimMarkers();
    markedMonster_.reset();
}

// Rebuilds all the aim markers at the leader's position, or at the origin without a leader. It may
// be called again at any time: the old markers are removed first, and a drag under way is carried
// over.
void TileMapCombineNode::setTouchPointAnimation() {
    // The markers' files, named once.
    struct MarkerFiles {
        std::string frames, armature;
    };
    // Built on the first call and kept. The first entry holds
    // "Res/control/ani_disk_move_base0.plist" and "Res/control/ani_disk_move_base.ExportJson".
    static const std::array<MarkerFiles, std::size(kMarkerArmatures)> files = [] {
        std::array<MarkerFiles, std::size(kMarkerArmatures)> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = {std::string("Res/control/") + kMarkerArmatures[i] + "0.plist",
                      std::string("Res/control/") + kMarkerArmatures[i] + ".ExportJson"};
        return out;
    }();
    auto* frames = eng::SpriteFrameCache::getInstance();
    // The frames and armature data are loaded before makeMarker() runs below, because an armature
    // is created by name from what has been registered.
    for (const MarkerFiles& f : files) {
        frames->addSpriteFramesWithFile(f.frames);
        eng::ui::ArmatureDataManager::getInstance()->addArmatureFileInfo(f.armature);
    }
    // Remembered here because aim_ is replaced as a whole further down; without it a rebuild in
    // the middle of a drag would let go of the ball.
    const bool dragging = aim_.dragging;
    removeAimMarkers();
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    const Vec2 at = l ? l->getPosition() : Vec2();
    // The z order is derived from the map's top edge: 1285 gives 128 tens, doubled plus one, so
    // 257. The way markers get it to be drawn over siblings with a lower z, while the ball, base
    // and target marker stay at 0.
    const int overMap = 2 * int(topEdge_ / 10.f) + 1;
    // The slot takes its reference before the node joins the map, so the marker stays valid for
    // the methods below even if it is later removed from its parent.
    auto place = [&](eng::RefPtr<eng::Node>& slot, eng::Node* n, int z, bool skew, bool visible) {
        slot = n;
        if (skew) skewed(n);
        n->setPosition(at);
        n->setVisible(visible);
        addChild(n, z);
    };
    place(aimBase_, makeMarker(kMarkerArmatures[0]), 0, true, true);
    place(aimBall_, makeMarker(kMarkerArmatures[1]), 0, true, true);
    place(wayMarker_, makeMarker(kMarkerArmatures[2]), overMap, false, false);
    place(targetMarker_, makeMarker(kMarkerArmatures[3]), 0, true, false);
    place(targetWayMarker_, makeMarker(kMarkerArmatures[4]), overMap, false, false);
    place(wayLine_, eng::Node::create(), 0, false, true);
    place(directionArrowHolder_, eng::Node::create(), 0, true, true);
    // Overrides the leader position place() has just set, so the arrow's holder starts away from
    // the leader.
    directionArrowHolder_->setPosition(-100.f, -100.f);
    directionArrow_ = eng::Sprite::create("Res/control/direction_arrow.png");
    // If the image cannot be loaded the holder simply stays empty; code that uses the arrow itself
    // must allow for null.
    if (directionArrow_) directionArrowHolder_->addChild(directionArrow_.get());
    // Refilled only now that the new nodes exist. The way marker for targets and the direction
    // arrow are not handed on through aim_.
    aim_ = UnitAimMarkers();
    aim_.ball = aimBall_.get();
    aim_.base = aimBase_.get();
    aim_.wayMarker = wayMarker_.get();
    aim_.wayLine = wayLine_.get();
    aim_.targetMarker = targetMarker_.get();
    aim_.dragging = dragging;
    sameTargetTaps_ = 0;
    markedMonster_.reset();
}

void TileMapCombineNode::removeSkillDisk() {
    if (!skillDisk_) return;
    // The ground is a node of its own that is reached through the disk, so it is removed while the
    // disk is still held.
    if (eng::Node* g = skillDisk_->ground.get()) g->removeFromParent();
    skillDisk_->removeFromParent();
    skillDisk_.reset();
}

// Replaces the disk with a new hidden one at the leader. If none can be created skillDisk_ stays
// null, which the other disk methods accept: they do nothing, or report no disk.
void TileMapCombineNode::setSkillDiskAnimation() {
    removeSkillDisk();
    skillDisk_ = GameSkillDiskNode::create(this);
    if (!skillDisk_) return;
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    const Vec2 at = l ? l->getPosition() : Vec2();
    skillDisk_->setPosition(at);
    skillDisk_->setVisible(false);
    addChild(skillDisk_.get(), 2 * int(topEdge_ / 10.f) + 1);
    skillDisk_->load_disk_animation();
    skillDisk_->changeMapPos(at);
}

// ---- the skill disk

void TileMapCombineNode::showSkillDiskAnimation(int pattern, float size, B2DBodyNode* unit) {
    GameSkillDiskNode* d = skillDisk_.get();
    if (!d) return;
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    if (!unit && !l) return;  // nowhere to aim: no target and no leader to aim ahead of
    // The skill's pattern selects the disk's look. A pattern that is not listed keeps the type the
    // disk had before.
    switch (pattern) {
        case pattern_laser: d->diskType = DISK_LASER; break;
        case pattern_trap: d->diskType = DISK_TRAP; break;
        case pattern_bullet:
        case pattern_bullet_double: d->diskType = DISK_BULLET; break;
        case pattern_area_splash: case pattern_buff: case pattern_debuff: case pattern_area_buff:
        case pattern_area_debuff: case pattern_movable_area_buff: case pattern_movable_area_debuff:
        case pattern_party_buff: d->diskType = DISK_AREA; break;
        default: break;
    }
    d->size = size;
    // A given unit is aimed at directly. Otherwise the disk starts 100 pixels ahead of the leader:
    // at (300, 200) with facing 0 it appears at (400, 200).
    d->changeMapPos(unit ? unit->getPosition() : l->getPosition() + along(l->facing, kDiskAhead));
    d->showSkillDisk();
}

// Without a disk this gives (0, 0), which cannot be told from a real point, so ask
// skillDiskShown() first.
Vec2 TileMapCombineNode::skillDiskPoint() const { return skillDisk_ ? skillDisk_->getPosition() : Vec2(); }
bool TileMapCombineNode::skillDiskShown() const { return skillDisk_ && skillDisk_->isShowSkillDisk(); }
void TileMapCombineNode::hideSkillDisk() {
    if (skillDisk_) skillDisk_->hideSkillDisk();
}

namespace {
// The type is used as an index into the disk's armatures, so it is checked against 0 to 3 before
// the lookup. The disk itself must not be null.
bool diskArmatureVisible(const GameSkillDiskNode* d) {
    const int t = d->diskType;
    return t >= 0 && t <= 3 && d->disks[size_t(t)] && d->disks[size_t(t)]->isVisible();
}
}  // namespace

// Decides at touch-began whether the finger takes hold of the disk; skillDiskMoveing() then moves
// it only while grabbed is set. With the pad on screen the answer is false and grabbed is left as
// it was.
bool TileMapCombineNode::checkSkillDiskTouch(const Vec2& point) {
    UnitScene* sc = getStagePlayScenePoint();
    if (sc && sc->padVisible()) return false;
    GameSkillDiskNode* d = skillDisk_.get();
    if (!d) return false;
    // Cleared before the tests, so a touch that misses the disk also ends an earlier grab.
    d->grabbed = false;
    const float s = getScale();
    // Written as a negation so that a NaN scale fails too; the second test stops an infinite one.
    if (!(s > 0.f) || !std::isfinite(s)) return false;
    // From scene to world: with the map at (-200, -100) and scale 0.5, a touch at (300, 200)
    // becomes (1000, 600).
    const Vec2 p = (point - getPosition()) / s;
    if (!d->shown || !d->isVisible() || !diskArmatureVisible(d)) return false;
    if (distanceP1toP2(p, d->getPosition()) > kDiskGrabRadius) return false;
    d->grabbed = true;
    return true;
}

void TileMapCombineNode::skillDiskMoveing(float dt) {
    GameSkillDiskNode* d = skillDisk_.get();
    if (!d || !d->isVisible() || !diskArmatureVisible(d) || !d->grabbed) return;
    UnitScene* sc = getStagePlayScenePoint();
    if (!sc) return;
    // Two ways to aim: with no pad the disk jumps to the finger, with the pad it glides in the
    // direction the pad is pushed.
    if (!sc->padVisible()) {
        Vec2 finger;
        const float s = getScale();
        if (!sc->currentTouchPoint(&finger) || !(s > 0.f) || !std::isfinite(s)) return;  // the disk stays put
        d->changeMapPos((finger - getPosition()) / s);
    } else {
        float a = 0.f;
        if (!getAngleTwoPoint(sc->padBallPosition(), sc->padBasePosition(), &a)) return;
        // Only the pad's angle counts, not how far it is pushed. The speed is independent of the
        // frame rate: a frame of 0.02 seconds moves the disk 8 pixels.
        d->changeMapPos(d->getPosition() + along(a, kDiskPadSpeed * dt));
    }
    // The leader keeps looking at the disk while it is moved. When no angle can be had between the
    // two, the facing stays.
    if (B2DBodyNode* l = getHeroLeaderB2DBodyNode()) {
        float a = l->facing;
        if (getAngleTwoPoint(d->getPosition(), l->getPosition(), &a)) {
            l->facing = a;
            turnToFacing(l);
        }
    }
}

// ---- steering

Vec2 TileMapCombineNode::getMoveFace(int keyCode) {
    // Codes 26 and 27 step left and right, 28 and 29 raise and lower y. Any other key gives a zero
    // step, so it does not move the ball.
    switch (keyCode) {
        case 26: return {-kKeyStep, 0.f};
        case 27: return {kKeyStep, 0.f};
        case 28: return {0.f, kKeyStep};
        case 29: return {0.f, -kKeyStep};
        default: return {};
    }
}

void TileMapCombineNode::virtualPadMoveing(UnitScene* scene, float dt) {
    if (!scene || !aimBall_ || !aimBase_ || !aimBall_->isVisible()) return;
    // While the disk is held the pad steers the disk, so the ball must not move as well.
    if (skillDisk_ && skillDisk_->grabbed) return;
    float a = 0.f;
    if (!getAngleTwoPoint(scene->padBallPosition(), scene->padBasePosition(), &a)) return;
    // The time held is kept in the scene between calls and speeds the ball up: the step is 5
    // pixels at first and 10 after one second.
    const float hold = scene->padValue() + dt;
    scene->setPadValue(hold);
    const Vec2 target = aimBall_->getPosition() + along(a, kPadStep * (1.f + hold));
    aimBall_->setPosition(keepInRing(aimBase_->getPosition(), target));
}

void TileMapCombineNode::pressedKeyHeroForceMoveing(float dt, const std::vector<int>& heldKeys) {
    if (heldKeys.empty() || !aimBall_ || !aimBase_ || !aimBall_->isVisible()) return;
    hideAniDistWayDistMonWay();
    // Only the first two held keys count. Left and up give (-5, 5) / 1.414, about (-3.5, 3.5), so
    // a diagonal is as long as a straight step; left and right cancel out.
    Vec2 step = getMoveFace(heldKeys[0]);
    if (heldKeys.size() >= 2) step = (step + getMoveFace(heldKeys[1])) / kDiagonal;
    // Adds up over calls like the pad's value, so the step grows while keys are held. A call with
    // no keys returns earlier and leaves it as it is.
    keyHoldTime_ += dt;
    const Vec2 target = aimBall_->getPosition() + step * (1.f + keyHoldTime_);
    aimBall_->setPosition(keepInRing(aimBase_->getPosition(), target));
}

// Moves the dragged ball to the finger, without the ring that limits pad and keys, so it can be
// pulled far enough for a dash. If the finger cannot be read the ball stays, but its colour is
// still updated.
void TileMapCombineNode::distBallMoveing() {
    if (!aim_.dragging || !aimBall_ || !aimBall_->isVisible()) return;
    UnitScene* sc = getStagePlayScenePoint();
    Vec2 finger;
    const float s = getScale();
    if (sc && sc->currentTouchPoint(&finger) && s > 0.f && std::isfinite(s))
        aimBall_->setPosition((finger - getPosition()) / s);
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    const _COMBAT_SKILL_INFO* dash = dashRecord(l);
    // The same charge and distance limits as in checkMapTouchRun(), so the colour announces what a
    // release would do. A dash record implies a leader, which is why it is tested before the
    // leader's position is read.
    const bool dashes = dash && dash->dashCharges >= 1 &&
                        distanceP1toP2(aimBall_->getPosition(), l->getPosition()) >= kDashDistance;
    aimBall_->setColor(dashes ? kMagenta : kWhite);
}

// ---- touch tests

bool TileMapCombineNode::checkAniDistBaseTouch(const Vec2& point) const {
    const float s = getScale();
    if (!aimBase_ || !(s > 0.f) || !std::isfinite(s)) return false;
    return distanceP1toP2((point - getPosition()) / s, aimBase_->getPosition()) <= kGrabRadius * s;
}

// Decides at touch-began whether a drag of the ball starts. With the pad on screen the touch is
// accepted at once and the drag flag is not touched; otherwise the flag is cleared first, so each
// touch starts afresh.
bool TileMapCombineNode::checkBaseBallTouch(const Vec2& point) {
    UnitScene* sc = getStagePlayScenePoint();
    if (sc && sc->padVisible()) return true;
    aim_.dragging = false;
    const float s = getScale();
    if (!(s > 0.f) || !std::isfinite(s)) return false;
    const Vec2 p = (point - getPosition()) / s;
    if (aimBall_ && aimBall_->isVisible() && distanceP1toP2(p, aimBall_->getPosition()) <= kGrabRadius * s) {
        aim_.dragging = true;
        if (wayMarker_) wayMarker_->setVisible(false);
        return true;
    }
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    const _COMBAT_SKILL_INFO* cur = l && l->skillNode() ? l->skillNode()->currentSkill : nullptr;
    // A touch on the base also starts a drag, but only while the leader's current skill is in the
    // slot_combat_ai slot. The ball may be elsewhere or hidden then, so showAniDistInit() first
    // brings it back to the leader.
    if (aimBase_ && checkAniDistBaseTouch(point) && cur && cur->slot == slot_combat_ai) {
        showAniDistInit();
        aim_.dragging = true;
        return true;
    }
    return false;
}

// The point must be in world space, as the unit's touch box is taken as it lies on the map.
bool TileMapCombineNode::check_One_Target_Point(const B2DBodyNode* unit, const Vec2& point) {
    if (!unit) return false;
    return posInPoly(point, unit->slotBoxOnMap("touch_box", "touch_box"));
}

bool TileMapCombineNode::check_Move_Target_Monster_Point(const Vec2& basePoint, const Vec2& touchPoint,
                                                         B2DBodyNode** out, std::vector<B2DBodyNode*>* list) {
    (void)basePoint;
    // The outputs are cleared before the giant-mode exit, so callers never read a result from an
    // earlier touch.
    if (out) *out = nullptr;
    if (list) list->clear();
    if (giantMode_) return false;
    UnitScene* sc = getStagePlayScenePoint();
    bool found = false;
    for (B2DBodyNode* m : monsters_) {
        const int st = aiState(m);
        if (m->removed || m->combat.aiType == kAiTypeNpc || st == AI_STAT_DEAD || st == AI_STAT_VANISH) continue;
        // Only monsters whose activity is 1 or 2 can be picked; the party test below accepts 1
        // alone.
        if (m->activity != 1 && m->activity != 2) continue;
        if (!check_One_Target_Point(m, touchPoint)) continue;
        found = true;
        if (list) list->push_back(m);
        // The test has side effects: the target markers move to the monster without being shown,
        // and the scene is told its index. With overlapping monsters the last match wins for these
        // and for out, while list receives them all.
        if (targetMarker_) targetMarker_->setPosition(m->getPosition());
        if (targetWayMarker_) targetWayMarker_->setPosition(m->getPosition());
        if (sc) sc->setTouchedMonsterSerial(m->index);
        if (out) *out = m;
    }
    return found;
}

// Collects the living party members under a world point, leaving out soldiers and units of the NPC
// type. Unlike the monster test it changes no marker and tells the scene nothing.
bool TileMapCombineNode::TEST_check_Hero_Point(const Vec2& touchPoint, B2DBodyNode** out,
                                               std::vector<B2DBodyNode*>* list) {
    if (out) *out = nullptr;
    if (list) list->clear();
    bool found = false;
    for (B2DBodyNode* h : heroes_) {
        const int st = aiState(h);
        if (h->removed || h->soldier || h->combat.aiType == kAiTypeNpc || h->activity != 1) continue;
        if (st == AI_STAT_DEAD || st == AI_STAT_VANISH || h->combat.hp <= 0.f) continue;
        if (!check_One_Target_Point(h, touchPoint)) continue;
        found = true;
        if (list) list->push_back(h);
        if (out) *out = h;
    }
    return found;
}

// Looser than the test above: it stops at the first unit hit and excludes only removed ones, so a
// dead hero or a soldier can be returned.
bool TileMapCombineNode::check_Hero_Target_Point(const Vec2& point, B2DBodyNode** out) {
    if (out) *out = nullptr;
    for (B2DBodyNode* h : heroes_) {
        if (h->removed || !check_One_Target_Point(h, point)) continue;
        if (out) *out = h;
        return true;
    }
    return false;
}

// Runs at the end of a touch and does at most one thing, tried in this order: a dash, a move to
// empty ground, an attack on the monster touched, or a reset of the markers when the base was
// touched.
void TileMapCombineNode::checkMapTouchRun() {
    UnitScene* sc = getStagePlayScenePoint();
    if (!sc || sc->playState() != 1) return;
    if (aimBall_) aimBall_->setColor(kWhite);
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    GameAINode* ai = l ? l->ai() : nullptr;
    if (!ai) return;
    // Ending effects and AI states may run code that lets go of the leader; this reference keeps
    // it alive to the end of the method.
    eng::RefPtr<B2DBodyNode> keep(l);
    const Vec2 end = sc->touchEndWorldPoint();
    // dash: a drag released far enough from the leader, with a charge left
    _COMBAT_SKILL_INFO* dash = dashRecord(l);
    if (sc->touchMoved() && aim_.dragging && dash && dash->dashCharges >= 1 &&
        distanceP1toP2(end, l->getPosition()) >= kDashDistance) {
        showAniDistInit();
        l->resetEffects();
        // The running state is ended before the new one is entered, here and in the move below.
        ai->TEST_endAiStat(this, l);
        ai->changeAiStat(this, l, AI_STAT_IDLE);
        float a = l->facing;
        if (getAngleTwoPoint(end, l->getPosition(), &a)) {
            l->facing = a;
            turnToFacing(l);
        }
        // The target is stored before the dash is handed to the skill node. The ball is placed
        // after showAniDistInit(), which would otherwise put it back on the leader.
        ai->dashTarget = end;
        if (aimBall_) aimBall_->setPosition(end);
        if (l->skillNode()) l->skillNode()->addRunSkill(dash);
        return;
    }
    B2DBodyNode* monster = nullptr;
    std::vector<B2DBodyNode*> monsters, party;
    check_Move_Target_Monster_Point(aimBase_ ? aimBase_->getPosition() : l->getPosition(), end, &monster, &monsters);
    TEST_check_Hero_Point(end, nullptr, &party);
    const OPTION_DATA* options = sc->hudOptions();
    const bool padControl = options && options->vc_pad == 1;
    // Open ground only: a party member under the finger prevents the move, and so does the pad
    // control option, under which the leader is steered by the pad.
    if (monsters.empty() && party.empty() && !padControl) {
        showAniDistInit();
        l->resetEffects();
        ai->TEST_endAiStat(this, l);
        if (aimBall_) aimBall_->setPosition(end);
        ai->changeAiStat(this, l, AI_STAT_MOVE);
        return;
    }
    if (monster) {
        // The first tap on a new target counts 1. The second on the same monster makes the party
        // show exclamation marks; a third counts 3 and shows nothing more.
        if (ai->target.get() == monster) {
            if (++sameTargetTaps_ == 2) allHeroShowExclamationMark();
        } else {
            sameTargetTaps_ = 1;
        }
        ai->target = monster;
        showAniDistMonWay(end, monster);
        return;
    }
    // Reached with no monster hit, when a party member was touched or pad control is on. The world
    // point is turned back into scene space because checkAniDistBaseTouch() does its own
    // conversion.
    if (checkAniDistBaseTouch(getPosition() + end * getScale())) showAniDistInit();
}

// Stops a walking unit and leaves one in another state alone. The current skill is cleared before
// the change to idle, and for the leader the markers return to its position.
void TileMapCombineNode::checkMoveStopSkillRun(B2DBodyNode* unit) {
    if (!unit || !unit->ai()) return;
    const int st = aiState(unit);
    if (st != AI_STAT_MOVE && st != AI_STAT_MOVE_TARGET) return;
    if (GameSkillNode* r = unit->skillNode()) r->currentSkill = nullptr;
    unit->ai()->changeAiStat(this, unit, AI_STAT_IDLE);
    if (unit == getHeroLeaderB2DBodyNode()) showAniDistInit();
}

void TileMapCombineNode::allHeroShowExclamationMark() {
    // A copy is walked, so the loop stays valid if heroes_ changes meanwhile. It holds plain
    // pointers and does not keep the units alive.
    const std::vector<B2DBodyNode*> party = heroes_;
    for (B2DBodyNode* u : party) {
        const int st = aiState(u);
        if (st == AI_STAT_DEAD || st == AI_STAT_VANISH || st == 9) continue;
        GameAINode::showExclamationmarkNode(this, u, "emo.png");
    }
}

// ---- marker states

// Nothing is marked any more: the target markers hidden, the taps and the way line cleared,
// the HUD's target panel hidden.
void TileMapCombineNode::dropTargetMarkers() {
    if (targetWayMarker_) targetWayMarker_->setVisible(false);
    if (targetMarker_) targetMarker_->setVisible(false);
    sameTargetTaps_ = 0;
    markedMonster_.reset();
    if (wayLine_) wayLine_->removeAllChildren();
    if (UnitScene* sc = getStagePlayScenePoint()) sc->hideTargetMonsterInfo();
}

bool TileMapCombineNode::isTargetMarkerVisible() const { return targetMarker_ && targetMarker_->isVisible(); }

void TileMapCombineNode::showAniDistInit() {
    // Must come before dropTargetMarkers(), which hides this marker: its visibility is the sign
    // that a target was chosen, and only then do the heroes lose their targets.
    if (targetWayMarker_ && targetWayMarker_->isVisible()) {
        for (B2DBodyNode* u : heroes_)
            if (u->ai()) u->ai()->target.reset();
    }
    // Without a leader the markers keep their places, but the visibility changes below still
    // apply.
    if (B2DBodyNode* l = getHeroLeaderB2DBodyNode()) {
        for (eng::Node* n : {aimBase_.get(), aimBall_.get(), wayMarker_.get()})
            if (n) n->setPosition(l->getPosition());
    }
    if (wayMarker_) wayMarker_->setVisible(false);
    if (aimBall_) aimBall_->setVisible(true);
    dropTargetMarkers();
}

void TileMapCombineNode::showAniDistBase() {
    UnitScene* sc = getStagePlayScenePoint();
    const bool pad = sc && sc->padVisible();
    if (aimBase_) aimBase_->setVisible(!pad);
    // With the pad up these are made transparent rather than hidden, since virtualPadMoveing()
    // works only while the ball counts as visible.
    for (eng::Node* n : {aimBall_.get(), wayMarker_.get(), directionArrow_.get()})
        if (n) n->setOpacity(pad ? 0 : 255);
    if (B2DBodyNode* l = getHeroLeaderB2DBodyNode(); l && l->partyArrow) l->partyArrow->setVisible(pad);
    // The ball and the target marker exclude each other, so the ball stays hidden while a monster
    // is marked.
    if (aimBall_) aimBall_->setVisible(!isTargetMarkerVisible());
    if (directionArrowHolder_) directionArrowHolder_->setVisible(true);
    if (wayLine_) wayLine_->setVisible(true);
}

// Hiding the ball also switches off steering, as pad, keys and drag all return when it is not
// visible. The way and target markers are left alone.
void TileMapCombineNode::hideAniDistBase() {
    for (eng::Node* n : {aimBase_.get(), aimBall_.get(), directionArrowHolder_.get(), wayLine_.get()})
        if (n) n->setVisible(false);
}

// Marks a walk to a point and drops the marked target, but unlike showAniDistInit() leaves the
// heroes' AI targets in place.
void TileMapCombineNode::showAniDistWay(Vec2 position) {
    showAt({aimBall_.get(), wayMarker_.get()}, position);
    dropTargetMarkers();
}

// The counterpart of showAniDistWay(): the target markers are shown, while the ball and way marker
// are hidden and wait at the leader. The markers go to the given point, which for a tap is where
// the finger was lifted, not the monster's position.
void TileMapCombineNode::showAniDistMonWay(Vec2 point, B2DBodyNode* monster) {
    showAt({targetMarker_.get(), targetWayMarker_.get()}, point);
    if (wayMarker_) wayMarker_->setVisible(false);
    if (aimBall_) aimBall_->setVisible(false);
    if (B2DBodyNode* l = getHeroLeaderB2DBodyNode()) {
        for (eng::Node* n : {aimBall_.get(), wayMarker_.get()})
            if (n) n->setPosition(l->getPosition());
    }
    if (wayLine_) wayLine_->removeAllChildren();
    markedMonster_ = monster;
    UnitScene* sc = getStagePlayScenePoint();
    // A boss gets no target panel here, and a null monster only has the point marked.
    if (sc && monster && !monster->boss) sc->showTargetMonsterInfo(monster);
}

// Lighter than dropTargetMarkers(): the target marker, the way line and markedMonster_ are left as
// they are. Key steering calls it on each step.
void TileMapCombineNode::hideAniDistWayDistMonWay() {
    if (wayMarker_) wayMarker_->setVisible(false);
    if (targetWayMarker_) targetWayMarker_->setVisible(false);
    sameTargetTaps_ = 0;
    if (UnitScene* sc = getStagePlayScenePoint()) sc->hideTargetMonsterInfo();
}

// Borrows the way marker to show a point; the ball and the target markers do not change.
void TileMapCombineNode::showAreaMarker(Vec2 position) {
    if (!wayMarker_) return;
    wayMarker_->setPosition(position);
    wayMarker_->setVisible(true);
}

// Only moves the ball; whether it is visible and its colour stay as they were.
void TileMapCombineNode::setDashTargetMarker(Vec2 position) {
    if (aimBall_) aimBall_->setPosition(position);
}
