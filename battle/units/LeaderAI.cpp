// The party leader, steered by the player through the aim markers: it attacks the monster
// picked with the target marker, walks straight to the aim ball (giving up when it stalls
// against a wall), chases its target, dashes to the drag release point, and gathers dash
// charges over time.
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/records/IdLists.h"
#include "data/util/GameUtils.h"

namespace {

// Each state handler looks at the markers on the map and either attacks, takes a walking step or
// changes the state. The ball walk and the dash share lastDistance and stallTimer, so both are
// zeroed when a stall ends either of them. A dash lives in the skill node's currentSkill:
// checkAttackDashMove steps it, and endDash clears it and returns the unit to IDLE unless it died.
// The charge clock in checkDashSkillTime runs beside all this and depends only on the unit's state
// and the active emblems.
constexpr int kAttrMoveSpeed = 27;
constexpr float kArrive = 10.f;
constexpr float kStallGain = 5.f;
constexpr float kStallTime = 0.5f;

// A null unit or one without an AI counts as dead, so callers can pass a pointer that may be
// empty.
bool gone(const B2DBodyNode* u) {
    const int s = u && u->ai() ? u->ai()->state : AI_STAT_DEAD;
    return s == AI_STAT_DEAD || s == AI_STAT_VANISH;
}

void setVelocity(B2DBodyNode* u, float vy) {
    if (u->body) u->body->SetLinearVelocity({0.f, vy});
}

// The animation is changed only when the direction differs, so calling this every frame does not
// disturb a unit that keeps its facing.
void turnToFacing(B2DBodyNode* u) {
    const int d = GameAINode::getHeroMoveDirection(u->facing);
    if (d != u->direction) u->changeMoveDirectionAnimation(d);
}

void slowWhenSlowed(B2DBodyNode* u) {
    if (u->skillNode() && u->skillNode()->buffValue(kAttrMoveSpeed) < 0.f) u->changeAnimationSpeed(0.8f);
}

}  // namespace

void GameAINode::checkHeroLeaderAiIdleState(float, UnitWorld* world, B2DBodyNode* u) {
    if (!u || !world) return;
    // 1.
    if (world->isTargetMarkerVisible()) {
        // Type 1 means the target can be attacked from here. Any other type, even 0 for no usable
        // target, goes to MOVE_TARGET, whose handler decides whether to walk or give up.
        const ATK_TARGET_INFO r = getTargetDistTypeAngle(world, u, target.get());
        if (r.type == 1) {
            if (attackTimer >= getAttackDelayTime(u)) setAiAttackRunSkill(world, u, r);
        } else {
            changeAiStat(world, u, AI_STAT_MOVE_TARGET);
        }
        // The target marker takes priority over the ball: while it is visible the leader also
        // waits out its attack delay here, and the ball is not looked at.
        return;
    }
    // 2.
    UnitAimMarkers* aim = world->aimMarkers();
    // Ball and base at the same point means there is nothing to walk to.
    if (aim && aim->ball && aim->base && !(aim->ball->getPosition() == aim->base->getPosition())) {
        UnitScene* scene = world->getStagePlayScenePoint();
        if (scene && scene->padVisible()) {
            if (scene->padSteering()) {
                changeAiStat(world, u, AI_STAT_MOVE);
            } else {
                // With the pad shown but not steered, both markers go back to the unit, which
                // makes them equal and closes this branch on the next frame.
                aim->dragging = false;
                aim->base->setPosition(u->getPosition());
                aim->ball->setPosition(u->getPosition());
            }
        } else if (!aim->dragging) {
            aim->base->setPosition(u->getPosition());
            aim->ball->setPosition(u->getPosition());
        }
    }
    // 3.
    if (state == AI_STAT_IDLE) {
        // The state is tested again because the steps above may already have switched it to MOVE.
        u->delHeroAttackedTargetSymbol();
        turnToFacing(u);
    }
}

void GameAINode::checkHeroLeaderAiMoveState(float dt, UnitWorld* world, B2DBodyNode* u) {
    UnitAimMarkers* aim = world ? world->aimMarkers() : nullptr;
    if (!u || !aim || !aim->ball) return;
    slowWhenSlowed(u);
    const float d = straightWalkStep(dt, world, u, aim->ball->getPosition(), unitMoveSpeed(u));
    if (d <= kArrive) {
        world->showAniDistInit();
        changeAiStat(world, u, AI_STAT_IDLE);
        setVelocity(u, 0.f);
        return;
    }
    // In Box2D a non-zero velocity wakes the body, while zero does not. This one is far too small
    // to move the unit visibly.
    setVelocity(u, 0.0001f);
    // The stall check: a walk that gains less than 5 px in frames adding up to 0.5 s ends.
    UnitScene* scene = world->getStagePlayScenePoint();
    const OPTION_DATA* options = scene ? scene->hudOptions() : nullptr;
    if (!scene || !scene->hasHud() || (options && options->vc_pad == 1)) return;
    const float change = std::fabs(lastDistance - d);
    lastDistance = d;
    // A frame with enough gain does not reset the timer, so slow frames need not be consecutive.
    // With dt 0.0625, eight of them reach 0.5 and end the walk.
    if (change < kStallGain) stallTimer += dt;
    if (stallTimer >= kStallTime) {
        stallTimer = 0.f;
        lastDistance = 0.f;
        world->showAniDistInit();
        changeAiStat(world, u, AI_STAT_IDLE);
    }
}

void GameAINode::checkHeroLeaderAiMoveTargetState(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u || !world) return;
    if (!world->isTargetMarkerVisible()) {
        world->showAniDistInit();
        changeAiStat(world, u, AI_STAT_IDLE);
        return;
    }
    const ATK_TARGET_INFO r = getTargetDistTypeAngle(world, u, target.get());
    if (r.type == 1) {
        if (attackTimer >= getAttackDelayTime(u)) setAiAttackRunSkill(world, u, r);
        return;
    }
    B2DBodyNode* t = target.get();
    // Type 0 alone does not end the chase: as long as the target still lives, the leader keeps
    // walking to the marker.
    if (r.type == 0 && (!t || gone(t))) {
        world->showAniDistInit();
        changeAiStat(world, u, AI_STAT_IDLE);
        return;
    }
    UnitAimMarkers* aim = world->aimMarkers();
    if (!aim || !aim->targetMarker) return;
    slowWhenSlowed(u);
    const float d = straightWalkStep(dt, world, u, aim->targetMarker->getPosition(), unitMoveSpeed(u));
    // The MOVE handler walks to the ball, so it is carried along and not left behind as an old
    // destination.
    if (aim->ball) aim->ball->setPosition(u->getPosition());
    if (d <= kArrive) {
        world->showAniDistInit();
        changeAiStat(world, u, AI_STAT_IDLE);
        setVelocity(u, 0.f);
    } else {
        setVelocity(u, 0.0001f);
    }
}

void GameAINode::checkAttackDashMove(float dt, UnitWorld* world, B2DBodyNode* u) {
    GameSkillNode* runner = u ? u->skillNode() : nullptr;
    _COMBAT_SKILL_INFO* s = runner ? runner->currentSkill : nullptr;
    if (!s || s->pattern != pattern_dash) return;
    // 1.
    const float d = distanceP1toP2(u->getPosition(), dashTarget);
    // The distance is measured before this frame's step, so the comparison shows what the previous
    // step gained. The stall test comes first, and a stalled dash ends without another step.
    if (std::fabs(lastDistance - d) < kStallGain) stallTimer += dt;
    lastDistance = d;
    if (stallTimer >= kStallTime) {
        endDash(world, u, false);
        return;
    }
    // 2., 3.
    const float before = straightWalkStep(dt, world, u, dashTarget, s->dashValue);
    if (before <= kArrive) endDash(world, u, true);
    else setVelocity(u, 0.0001f);
}

void GameAINode::endDash(UnitWorld* world, B2DBodyNode* u, bool normalEnd) {
    GameSkillNode* runner = u->skillNode();
    // The skill is kept in a local because currentSkill is cleared below, before vasharnSkillEnd
    // needs it.
    _COMBAT_SKILL_INFO* dash = runner ? runner->currentSkill : nullptr;
    stallTimer = 0.f;
    lastDistance = 0.f;
    if (runner) {
        runner->initSkilRunEffectAnimationNode();
        runner->currentSkill = nullptr;
    }
    if (world) world->showAniDistInit();
    // A leader brought to 0 HP during its dash ends it as any other action: its last stand
    // starts, or it dies. It never plays on at 0 HP.
    if (u->leader && u->combat.hp <= 0.f && dash) vasharnSkillEnd(world, u, dash);
    // vasharnSkillEnd can leave the unit DEAD, and switching it to IDLE would undo that.
    if (state != AI_STAT_DEAD) changeAiStat(world, u, AI_STAT_IDLE);
    if (normalEnd) setVelocity(u, 0.f);
    UnitScene* scene = world ? world->getStagePlayScenePoint() : nullptr;
    if (scene && scene->hasHud()) scene->showHudMenu();
    if (world) world->dashMapScaleActionRun();
}

void GameAINode::checkDashSkillTime(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u || !u->ai() || !world) return;
    const int st = u->ai()->state;
    if (st == AI_STAT_DEAD || st == AI_STAT_VANISH || !world->isMedalActive("emblem_id_0")) return;
    // With this emblem the clock runs in every state except DEAD and VANISH.
    const bool always = world->isMedalActive("emblem_id_8");
    UnitScene* scene = world->getStagePlayScenePoint();
    for (auto& s : u->combat.skills) {
        if (s.pattern != pattern_dash || s.dashCharges >= s.dashMaxCharges) continue;
        // 1.
        if (!always && st == AI_STAT_ATTACK) {
            // Attacking restarts the clock from 0 but keeps the charges already gathered.
            s.column7Timer = 0.f;
            s.dashRecharging = 0;
            continue;
        }
        // This relies on the order of the state values: states numbered above MOVE_TARGET pause
        // the clock without resetting it.
        if (!always && st > AI_STAT_MOVE_TARGET) continue;
        // 2.
        const float old = s.column7Timer;
        s.column7Timer += dt;
        // Counting from 0, the leader's gauge starts at 5 s and the first charge comes at 7 s. The
        // timer then drops back to 5, so further charges follow every 2 s, at 9 s and 11 s.
        if (old < 5.f && s.column7Timer >= 5.f) {
            if (u->leader) {
                s.dashRecharging = 1;
                if (scene) scene->checkLeaderDashGaugeAni(u);
            }
        } else if (old < 7.f && s.column7Timer >= 7.f) {
            // 3.
            s.column7Timer -= 2.f;
            s.dashCharges += 1;
            if (s.dashCharges >= s.dashMaxCharges) {
                // At the maximum the clock returns to 0, so after a charge is spent the next one
                // takes the full 7 s again.
                s.dashCharges = s.dashMaxCharges;
                s.dashRecharging = 0;
                s.column7Timer = 0.f;
            }
            if (u->leader && scene) scene->checkLeaderDashGaugeAni(u);
        }
    }
}
