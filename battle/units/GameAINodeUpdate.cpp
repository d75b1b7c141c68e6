// The AI's per-frame update: the upkeep every unit runs whatever its state (appearance,
// drop, held bullet, end of an action, forced movement, damage over time, timers,
// regeneration, dash charges, life time, the leader's aim display) and then the handler of
// its state, chosen by AI type and boss id.
#include <algorithm>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// The life timer outranks the party slot: a unit with lifeTimerOn set gets the monster handlers
// even when its partySlot is 0 or more.
bool isPartyFollowerKind(const B2DBodyNode* u) { return !u->lifeTimerOn && u->partySlot >= 0; }

}  // namespace

// Returns true only when runStateHandler was reached; each early exit returns false and skips all
// the steps below it. The order of the steps is therefore a rule: a unit that is being pulled, for
// instance, gets no damage over time, regeneration or life time countdown in that frame.
bool GameAINode::gameAiUpdate(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u) return false;
    UnitScene* scene = world ? world->getStagePlayScenePoint() : nullptr;
    // 1. delayed appearance
    if (appearancePending) {
        // wanderTimer serves as the delay here. The second test comes after the subtraction, so
        // the unit appears in the very frame the delay runs out: 0.05 left with a dt of 0.1 gives
        // -0.05, which is reset to 0 before the unit is shown.
        if (wanderTimer > 0.f) wanderTimer -= dt;
        if (wanderTimer > 0.f) return false;
        wanderTimer = 0.f;
        u->setVisible(true);
        appearancePending = false;
        u->addVasharnRevieAni();
        setIdleStayTime();
        int d = getHeroMoveDirection(u->facing);
        if (d != u->direction || !u->shownSkeleton() || !u->shownSkeleton()->isVisible()) u->changeMoveDirectionAnimation(d);
        // A camera node that the scene already has is kept, so when several units appear one after
        // another only the first of them takes the camera and shakes the screen.
        if (scene && !scene->cameraMoveNode()) {
            eng::Node* cam = eng::Node::create();
            cam->setPosition(u->centre());
            u->addChild(cam);
            // The unit (and the node with it) may be removed by an event action: the scene
            // only ever holds the node weakly.
            scene->setCameraMoveNode(eng::WeakRef<eng::Node>(cam));
            scene->screenEffect_SoldierSkillRunCamAni(0.f, 3.0f);
            scene->screenEffect_Shake_b();
        }
        return false;
    }
    // 2. drop
    if (dropPoint.y > 0.f) {
        // dropPoint.y is the height still to fall, not a position. At a dt of 0.02 the step is 16,
        // so a height of 40 goes to 24, then 8; the last 8 is less than a step and is moved
        // exactly, which keeps the unit from sinking below its landing point.
        float step = 800.f * dt;
        if (dropPoint.y >= step) {
            u->setPositionY(u->getPositionY() - step);
            dropPoint.y -= step;
        } else {
            u->setPositionY(u->getPositionY() - dropPoint.y);
            dropPoint.y = 0.f;
        }
        if (dropPoint.y <= 0.f) {
            // Reached once per drop, because dropPoint.y is 0 from here on and the block is not
            // entered again.
            if (world) u->setReviveB2DBody(world->getPhysicsWorld());
            if (scene) scene->screenEffect_Shake_b();
        }
        return false;
    }
    // 3. the held bullet lives as long as the unit
    if (state != AI_STAT_DEAD && state != AI_STAT_VANISH)
        if (auto* b = dynamic_cast<AttackBullet*>(heldBullet.get())) b->remainingTime = b->lifeTime;
    // 4. end of an action
    if (isActionFinished(world, u)) TEST_endAiStat(world, u);
    // 5. the surprise monster runs away
    if (world && world->surpriseMonster() == u && world->surpriseState() == 3 &&
        (state == AI_STAT_IDLE || state == AI_STAT_MOVE || state == AI_STAT_MOVE_TARGET))
        changeAiStat(world, u, AI_STAT_DEAD);
    // 6. last-stand freeze
    if (world && world->vasharnData().running && !u->leader) return false;
    // 7. revive particle
    if (u->reviveParticleNode && u->reviveParticleTime > 0.f) u->checkRevieParticleTime(dt);
    // 8. forced movement, one a frame
    if (u->pullValues[1] > 0.f) {
        // A pull is tested before knockback, and knockback before the skill's own movement, so the
        // later ones wait while an earlier one is running.
        pullMove(dt, world, u);
        return false;
    }
    if (u->knockbackDistance > 0.f) {
        // This branch returns before the timers of step 13, so the attack timer has to be advanced
        // here to keep running during a knockback.
        attackTimer = std::min(attackTimer + dt, 10000.f);
        knockbackMove(dt, world, u);
        return false;
    }
    if (u->skMoveDistance > 0.f) {
        skAniMove(dt, world, u);
        return false;
    }
    // 9. damage over time
    if (!dots.empty()) checkDotAttacked(dt, world, u);
    // 10. timed teleport
    if (teleportTimer > 0.f && u->activity != 2 && u->activity != 3 && u->activity != 4)
        checkTeleportMvTime(dt, world, u);
    // 11. the leader's aim display
    if (u->leader && world) {
        // Done ahead of the pause test, so the aim display still follows the leader's state while
        // a screen effect holds up the rest of the update.
        leaderAimDisplay(world, u);
        checkHeroLeaderTeleportMove(world, u);
    }
    // 12. pause
    if (scene && (scene->screenEffectRunning() || scene->anyRunCheck())) return false;
    // 13. timers
    attackTimer = std::min(attackTimer + dt, 10000.f);
    if (idleStay > 0.f) idleStay = std::max(0.f, idleStay - dt);
    // The countdown is reset only in the frame the timer runs out; a timer already at 0 skips the
    // block and leaves comboCountdown alone.
    if (comboTimer > 0.f) {
        comboTimer -= dt;
        if (comboTimer <= 0.f) {
            comboTimer = 0.f;
            comboCountdown = 99999;
        }
    }
    if (resistLabelTimer > 0.f) resistLabelTimer = std::max(0.f, resistLabelTimer - dt);
    if (u->swordCTime > 0.f) u->swordCTime = std::max(0.f, u->swordCTime - dt);
    // 14. upkeep
    checkHpMpRegenTime(dt, world, u);
    checkSpawnDelayTime(dt, u);
    checkDashSkillTime(dt, world, u);
    checkLeaderTargetChangeColor(dt, world, u);
    // 15. life time
    if (u->lifeTimerOn && state != AI_STAT_DEAD && state != AI_STAT_VANISH) {
        // Life time is spent only in frames that get this far, so forced movement, a drop and
        // screen effects all hold it up. After the change to AI_STAT_DEAD the update goes on, and
        // the handler below reads the state as changeAiStat left it.
        u->lifeTime -= dt;
        if (u->lifeTime <= 0.f) changeAiStat(world, u, AI_STAT_DEAD);
    }
    // 16. the state's handler
    if (state == AI_STAT_IDLE && u->boss && idleStay > 0.f) return false;
    runStateHandler(dt, world, u);
    return true;
}

// Chooses by state first, then by AI type, then by leader or follower; the unit id matters only in
// the idle state.
void GameAINode::runStateHandler(float dt, UnitWorld* world, B2DBodyNode* u) {
    const int ai = u->combat.aiType;
    const std::string& id = u->unitId;
    switch (state) {
    case AI_STAT_IDLE: {
        GameSkillNode* runner = u->skillNode();
        // Queued skills come before any test of the AI type, so even types 11 and 12, which
        // otherwise do nothing when idle, work off their queue here.
        if (runner && !runner->runQueue.empty()) {
            runner->runSkillAction();
            return;
        }
        if (ai == 0) {
            // The leader must be tested first, since a leader with a party slot would pass the
            // follower test as well. A type 0 unit that is neither is run as a monster.
            if (u->leader) checkHeroLeaderAiIdleState(dt, world, u);
            else if (isPartyFollowerKind(u)) checkHeroAiIdleState(dt, world, u);
            else checkMonAiIdleState(dt, world, u);
            return;
        }
        if (ai == 8) {
            // The maxHp test guards the division. With 290 of 1000 hp the ratio is 0.29 and the
            // transformation starts; with 350 the unit stays idle.
            if (u->combat.maxHp > 0.f && u->combat.hp / u->combat.maxHp < 0.3f)
                changeAiStat(world, u, AI_STAT_TRANSFORM_CASTING);
            return;
        }
        if (ai == 11 || ai == 12) return;
        if (id == "chmon_dfboss1" || id == "chmon_bgglm_b") {
            if (bossMoveParity != 0) checkBossMonAiIdleState(dt, world, u);
            else checkMonAiIdleState(dt, world, u);
            return;
        }
        if (id == "chmon_deboss" || id == "chmon_sk26" || id == "chmon_dem20" || id == "chmon_dem21") {
            checkBossMonAiIdleState(dt, world, u);
            return;
        }
        checkMonAiIdleState(dt, world, u);
        return;
    }
    case AI_STAT_MOVE:
        if (ai == 0 && u->leader) checkHeroLeaderAiMoveState(dt, world, u);
        else if (ai == 0 && isPartyFollowerKind(u)) checkHeroAiMoveState(dt, world, u);
        else checkMonAiMoveState(dt, world, u);
        return;
    case AI_STAT_MOVE_TARGET:
        // Types 10, 11 and 12 do nothing in this state, although AI_STAT_MOVE still sends them to
        // checkMonAiMoveState.
        if (ai == 0 && u->leader) checkHeroLeaderAiMoveTargetState(dt, world, u);
        else if (ai == 0 && isPartyFollowerKind(u)) checkHeroAiMoveTargetState(dt, world, u);
        else if (ai == 10 || ai == 11 || ai == 12) return;
        else checkMonAiMoveTargetState(dt, world, u);
        return;
    case AI_STAT_ATTACK:
        if (ai == 0) checkAttackDashMove(dt, world, u);
        return;
    case AI_STAT_FALLDOWN:
        // A time of 0.05 with a dt of 0.03 leaves 0.02, then -0.01, so the unit gets up in the
        // second frame. A time that is already 0 ends the state in the first.
        if (falldownTime >= 0.f) falldownTime -= dt;
        if (falldownTime <= 0.f) {
            falldownTime = 0.f;
            changeAiStat(world, u, AI_STAT_IDLE);
        }
        return;
    case AI_STAT_COERCIVE_MOVE:
        if (ai != 0) checkMonAiCoerciveMoveState(dt, world, u);
        return;
    default:
        return;
    }
}

// The caller has checked that world is set and that the unit is the leader; the markers may be
// null, so each one is tested before use.
void GameAINode::leaderAimDisplay(UnitWorld* world, B2DBodyNode* u) {
    if (state == AI_STAT_DEAD || state == AI_STAT_VANISH) {
        world->hideAniDistBase();
        return;
    }
    UnitAimMarkers* aim = world->aimMarkers();
    if (state == AI_STAT_ATTACK) {
        const _COMBAT_SKILL_INFO* s = u->skillNode() ? u->skillNode()->currentSkill : nullptr;
        const bool dash = s && s->pattern == pattern_dash;
        // Outside a dash the ball is brought back to the leader and the drawn way is emptied;
        // during a dash the ball keeps its place.
        if (aim && aim->ball && !(aim->ball->getPosition() == u->getPosition()) && !dash) {
            aim->ball->setPosition(u->getPosition());
            if (aim->wayLine) aim->wayLine->removeAllChildren();
        }
        // The base stays visible for a dash and for a skill in slot_combat_ai, and is hidden for
        // the rest or when there is no current skill.
        if (!s || (s->slot != slot_combat_ai && !dash)) {
            world->hideAniDistBase();
        } else {
            world->showAniDistBase();
            if (aim && aim->dragging) u->skMoveDistance = 0.f;
        }
    } else {
        // With the ball on the base there is no way to show. Hiding the marker makes this test
        // fail in the next frame, so the line is not emptied again and again.
        if (aim && aim->ball && aim->base && aim->wayMarker && aim->ball->isVisible() &&
            aim->ball->getPosition() == aim->base->getPosition() && aim->wayMarker->isVisible()) {
            aim->wayMarker->setVisible(false);
            if (aim->wayLine) aim->wayLine->removeAllChildren();
        }
        world->showAniDistBase();
    }
    if (aim && aim->targetMarker && aim->targetMarker->isVisible()) {
        B2DBodyNode* t = target.get();
        // A target without an AI counts as dead, so the marker does not stay on a unit whose state
        // cannot be read.
        const int ts = t && t->ai() ? t->ai()->state : AI_STAT_DEAD;
        if (!t || ts == AI_STAT_DEAD || ts == AI_STAT_VANISH) world->showAniDistWay(u->getPosition());
    }
}
