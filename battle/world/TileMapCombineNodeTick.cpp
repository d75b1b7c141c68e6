// The battle world's frame: the steering step, the leader, the followers and the monsters
// through their AI, the way line and the skill disk, the units' upkeep, one physics step with
// the copy from bodies to nodes, the bullet pass, the removal of the dead and the battle
// timers, always in that order (later steps read what earlier ones wrote in the same frame).
//
// Units remember the node position last synchronised with their body (spawnPoint), the
// leader also its position sampled every 0.8 s (secondPoint, timer positionValue) and where
// it last stood still (thirdPoint). A body is moved only when its node has moved since the
// last synchronisation and a node only when its body has: the comparisons are exact.
#include <algorithm>
#include <cmath>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/world/MapObjectList.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/util/GameUtils.h"
#include "data/util/PhysicsUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

using eng::Vec2;

namespace {

constexpr float kPreviousPositionPeriod = 0.8f;
constexpr float kAwakeVelocity = 0.0001f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 3.14159265f / 180.f;
constexpr float kArrowDistance = 70.f;
constexpr float kClickReach = 110.f;
constexpr float kLastStandCooldownSpan = 20.f;

bool finite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int aiState(const B2DBodyNode* u) { return u && u->ai() ? u->ai()->state : AI_STAT_IDLE; }

bool dashing(const B2DBodyNode* u) {
    const GameSkillNode* r = u->skillNode();
    return aiState(u) == AI_STAT_ATTACK && r && r->currentSkill && r->currentSkill->pattern == pattern_dash;
}

bool moving(const B2DBodyNode* u) {
    const int s = aiState(u);
    return s == AI_STAT_MOVE || s == AI_STAT_MOVE_TARGET;
}

void turnToFacing(B2DBodyNode* u) {
    const int d = GameAINode::getHeroMoveDirection(u->facing);
    if (d != u->direction) u->changeMoveDirectionAnimation(d);
}

// The arrows point along the facing on the skewed, rotated marker plane.
float arrowRotation(float facing) { return 360.f - facing - 40.f - 12.f; }

// A node that moved since the last synchronisation carries its body (kept awake by a tiny
// velocity so Box2D resolves its overlaps this frame) and takes the z-order of its new y.
void carryBody(TileMapCombineNode& world, B2DBodyNode* u) {
    const Vec2 p = u->getPosition();
    if (p == u->spawnPoint) return;
    if (!finite(p)) {
        ENG_WARN("battle: unit %d has a non-finite position; body and depth left alone", u->index);
        return;
    }
    u->spawnPoint = p;
    if (u->body) b2BodySetTransform(u->body, p, u->body);
    u->setLocalZOrder(world.zOrderForY(p.y));
    if (u->body) u->body->SetLinearVelocity(b2Vec2(0.f, kAwakeVelocity));
}

void think(TileMapCombineNode& world, B2DBodyNode* u, float dt) {
    if (u->ai()) u->ai()->gameAiUpdate(dt, &world, u);
}


}  // namespace

void TileMapCombineNode::IsometricTileMapTick(UnitScene* scene, float dt, const std::vector<int>& heldKeys) {
    // 1. steering
    if (scene && scene->hasVirtualPad() && scene->padDragging()) virtualPadMoveing(scene, dt);
    else if (!heldKeys.empty()) pressedKeyHeroForceMoveing(dt, heldKeys);
    else distBallMoveing();
    // 2.-4. the units
    heroLeaderMoveing(dt);
    heroLeaderFollowMoveing(dt);
    monsterMoveing(dt);
    // 5. the way line of the drag aim
    if (scene && scene->hasVirtualPad() && !scene->padVisible()) show_Hero_Move_Way_Line();
    // 6. the skill disk
    skillDiskMoveing(dt);
    // 7., 8. upkeep and physics
    check_Etc_posion_info(dt);
    check_b2dbody_posion_info(dt);
    // 9.-11.
    checkAttackBullets(dt);
    removeDeadMonster();
    removeDeadHero();
    // 12. timers
    checkUnbeatTime(dt);
    checkSurpriseMonsterTime(dt);
    checkHeroComboAtkTime(dt);
    checkVasharnSkillRunTextShowTime(dt);
}

// ---- the units

void TileMapCombineNode::heroLeaderMoveing(float dt) {
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    if (!l) return;
    eng::RefPtr<B2DBodyNode> keep(l);
    think(*this, l, dt);
    if (aimBase_) aimBase_->setPosition(l->getPosition());
    if (isTargetMarkerVisible() && aimBall_) aimBall_->setPosition(l->getPosition());
    B2DBodyNode* t = l->ai() ? l->ai()->target.get() : nullptr;
    const int ts = aiState(t);
    if (t && ts != AI_STAT_DEAD && ts != AI_STAT_VANISH) {
        if (targetMarker_) targetMarker_->setPosition(t->getPosition());
        if (targetWayMarker_) targetWayMarker_->setPosition(t->getPosition());
    } else if (!markedMonster_ && isTargetMarkerVisible() && !t) {
        // the marked monster left the battle without dying: nothing is marked any more
        hideAniDistWayDistMonWay();
        if (targetMarker_) targetMarker_->setVisible(false);
    }
    if (moving(l)) {
        if (l->partyArrow) {
            UnitScene* sc = getStagePlayScenePoint();
            const bool pad = sc && sc->padVisible();
            l->partyArrow->setVisible(pad);
            if (aimBase_) aimBase_->setVisible(!pad);
        }
        turnToFacing(l);
    } else if (dashing(l)) {
        turnToFacing(l);
    }
    l->debugShowStatTTF();
    l->positionValue -= dt;
    if (l->positionValue <= 0.f) {
        l->positionValue += kPreviousPositionPeriod;
        l->secondPoint = l->getPosition();
    }
}

void TileMapCombineNode::heroLeaderFollowMoveing(float dt) {
    if (giantMode_) return;
    const std::vector<eng::RefPtr<B2DBodyNode>> party(heroes_.begin(), heroes_.end());
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    for (const eng::RefPtr<B2DBodyNode>& u : party) {
        if (u.get() == l || u->removed) continue;
        think(*this, u.get(), dt);
        if (u->partyArrow) u->partyArrow->setVisible(true);
        carryBody(*this, u.get());
    }
    for (const eng::RefPtr<B2DBodyNode>& u : party)
        if (!u->removed) u->debugShowStatTTF();
}

void TileMapCombineNode::monsterMoveing(float dt) {
    const std::vector<eng::RefPtr<B2DBodyNode>> monsters(monsters_.begin(), monsters_.end());
    for (const eng::RefPtr<B2DBodyNode>& u : monsters) {
        if (u->removed) continue;
        think(*this, u.get(), dt);
        u->debugShowStatTTF();
        carryBody(*this, u.get());
    }
}

void TileMapCombineNode::show_Hero_Move_Way_Line() {
    if (!targetMarker_ || !wayLine_ || !aimBase_ || !aimBall_) return;
    const bool target = targetMarker_->isVisible();
    if (!target && aimBall_->getPosition() == aimBase_->getPosition()) return;
    wayLine_->removeAllChildren();
    eng::DrawNode* line = eng::DrawNode::create();
    if (!line) return;
    const Vec2 to = target ? targetMarker_->getPosition() : aimBall_->getPosition();
    line->drawSegment(aimBase_->getPosition(), to, 1.f, eng::Color4F{1.f, 0.f, 0.f, 1.f});  // width 2
    wayLine_->addChild(line);
}

// ---- upkeep and physics

void TileMapCombineNode::check_Etc_posion_info(float dt) {
    if (!world_) return;
    // Units the upkeep reaches are kept alive for the pass (an event check may remove one).
    std::vector<eng::RefPtr<B2DBodyNode>> units;
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
        if (auto* u = reinterpret_cast<B2DBodyNode*>(b->GetUserData().pointer)) units.emplace_back(u);
    B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    for (const eng::RefPtr<B2DBodyNode>& ref : units) {
        B2DBodyNode* u = ref.get();
        if (u->removed) continue;
        const bool party = u->kind == UNIT_KIND_HERO;
        if (party && (moving(u) || dashing(u))) checkMoveTileMapNode(u);
        if (u == leader) {
            GameMsgEvent* events = GameMsgEvent::getInstance();
            if (UnitScene* sc = getStagePlayScenePoint()) {
                std::string id;
                if (checkDirectNpcClickMenuBtnShow(&id))
                    sc->setNpcCharClickMenuBtnShow(true, id, 3, true);
                else if (checkDirectCharClickMenuBtnShow(&id))
                    sc->setNpcCharClickMenuBtnShow(true, id, 4, true);
                else if (checkNpcClickMenuBtnShow(&id))
                    sc->setNpcCharClickMenuBtnShow(true, id, 1, sc->checNeedKeyEventRun(id));
                else if (checkCharClickMenuBtnShow(&id))
                    sc->setNpcCharClickMenuBtnShow(true, id, 2, sc->checNeedKeyEventRun(id));
                else
                    sc->setNpcCharClickMenuBtnShow(false, "", 0, true);
            }
            events->heroLeaderStepPosStageEventActionCheck(dt, *this);
            if (directionArrow_ && directionArrowHolder_) {
                const float r = u->facing * kDegreesToRadians;
                directionArrowHolder_->setPosition(u->spawnPoint.x + kArrowDistance * std::cos(r),
                                                   u->spawnPoint.y + kArrowDistance * std::sin(r));
                directionArrow_->setRotation(arrowRotation(u->facing));
            }
            if (u->removed) continue;
        }
        if (party && u->partyArrow) u->partyArrow->setRotation(arrowRotation(u->facing));
        // (the HP bar is a child of the unit and moves with it)
        if (u->skillNode()) u->skillNode()->skillBuffDebuffUpdate(dt);
        u->changeBarrierPosition();
        u->debugShowHitBoxNode();
    }
}

void TileMapCombineNode::check_b2dbody_posion_info(float dt) {
    if (!world_) return;
    world_->Step(dt, 8, 3);
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
        auto* u = reinterpret_cast<B2DBodyNode*>(b->GetUserData().pointer);
        if (!u) continue;
        const Vec2 p(b->GetPosition().x * kPixelsPerMetre, b->GetPosition().y * kPixelsPerMetre);
        if (p == u->spawnPoint) continue;
        if (!finite(p) || !std::isfinite(b->GetAngle())) {
            ENG_WARN("battle: body of unit %d has a non-finite place; its node is left alone", u->index);
            continue;
        }
        u->setPosition(p);
        u->setRotation(-b->GetAngle() * kRadiansToDegrees);
        u->setLocalZOrder(zOrderForY(p.y));
        u->spawnPoint = u->getPosition();
    }
    B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    if (l && aiState(l) != AI_STAT_MOVE) l->thirdPoint = l->getPosition();
}

// ---- bullets

void TileMapCombineNode::addAttackBullet(AttackBullet* bullet) {
    if (!bullet) return;
    if (std::any_of(bullets_.begin(), bullets_.end(), [&](const eng::RefPtr<AttackBullet>& b) { return b.get() == bullet; }))
        return;
    // A list node's place never moves, so a bullet made while the pass walks the list joins
    // at the end and is run in the same pass.
    bullets_.emplace_back(bullet);
    if (!bullet->getParent()) addChild(bullet, bullet->getLocalZOrder());
}

void TileMapCombineNode::checkAttackBullets(float dt) {
    for (auto it = bullets_.begin(); it != bullets_.end();) {
        eng::RefPtr<AttackBullet> b = *it;  // the bullet's own run may drop its last other owner
        b->checkBulletStateRun(dt);
        if (!b->isSpent()) {
            ++it;
            continue;
        }
        const int p = b->skill.pattern;
        if (p == pattern_barrier || p == pattern_sword_c_effect || p == pattern_movable_area_buff ||
            p == pattern_movable_area_debuff)
            removeBarrierAtkBullet(b.get());
        b->removeFromParentAndCleanup(true);
        it = bullets_.erase(it);
    }
}

void TileMapCombineNode::removeBarrierAtkBullet(AttackBullet* bullet) {
    if (!bullet) return;
    const std::vector<B2DBodyNode*>* side = &monsters_;
    if (bullet->ownerKind == UNIT_KIND_HERO) side = giantMode_ && !giant_.empty() ? &giant_ : &heroes_;
    for (B2DBodyNode* u : *side) {
        auto& list = u->barrierBullets;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const eng::WeakRef<eng::Node>& r) { return !r.get() || r.get() == bullet; }),
                   list.end());
    }
}

bool TileMapCombineNode::isAttackBulletListUnit(const B2DBodyNode* unit) const {
    if (!unit) return false;
    return std::any_of(bullets_.begin(), bullets_.end(),
                       [&](const eng::RefPtr<AttackBullet>& b) { return b->owner.get() == unit; });
}

bool TileMapCombineNode::checkHeroLeaderRunSkill(const std::string& skillId) const {
    const B2DBodyNode* l = getHeroLeaderB2DBodyNode();
    if (!l) return false;
    return std::any_of(bullets_.begin(), bullets_.end(), [&](const eng::RefPtr<AttackBullet>& b) {
        return b->owner.get() == l && b->skill.id == skillId && b->skill.pattern == pattern_sword_c_effect;
    });
}

void TileMapCombineNode::releaseBullets() {
    // Bullets go before the units and the physics world: their skeletons live on the map.
    for (const eng::RefPtr<AttackBullet>& b : bullets_) {
        b->removeAttackBulletInfo();
        b->removeFromParentAndCleanup(true);
    }
    bullets_.clear();
}

// ---- timers

void TileMapCombineNode::checkUnbeatTime(float dt) {
    UnitScene* sc = getStagePlayScenePoint();
    if (vasharn_.cooldown > 0.f) {
        vasharn_.cooldown -= dt;
        if (sc) sc->setVasharnSkillCooldownProgress(vasharn_.cooldown / kLastStandCooldownSpan);
        if (vasharn_.cooldown < 0.f) vasharn_.cooldown = 0.f;
    }
    if (vasharn_.shieldTime > 0.f) {
        if (vasharn_.shieldTime - dt <= 0.f) {
            vasharn_.shieldTime = 0.f;
            vasharn_.shieldOn = false;
            const std::vector<B2DBodyNode*> party = heroes_;
            for (B2DBodyNode* u : party) u->changeUnbeatAniNode(false);
        } else {
            vasharn_.shieldTime -= dt;
        }
    }
}

void TileMapCombineNode::checkHeroComboAtkTime(float dt) {
    if (killCombo_.timer <= 0.f) return;
    killCombo_.timer -= dt;
    if (killCombo_.timer <= 0.f) killCombo_ = UnitKillCombo();
}

void TileMapCombineNode::setVasharnSkillRunText(eng::Node* banner, float seconds) {
    if (eng::Node* old = lastStandBanner_.get(); old && old != banner) old->removeFromParent();
    lastStandBanner_ = banner;
    lastStandBannerTime_ = banner ? seconds : 0.f;
}

void TileMapCombineNode::checkVasharnSkillRunTextShowTime(float dt) {
    eng::Node* banner = lastStandBanner_.get();
    if (!banner || lastStandBannerTime_ <= 0.f) return;
    lastStandBannerTime_ -= dt;
    if (lastStandBannerTime_ > 0.f) return;
    lastStandBannerTime_ = 0.f;
    banner->removeFromParent();
    lastStandBanner_ = nullptr;
}
