// The party heroes that follow the leader: they keep their formation places around it, take
// the leader's target when the player insists on it, fight what comes into reach, and jump
// onto the leader's trail when they fall 400 pixels behind.
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/UnitTargeting.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"

namespace {

// A null unit, or one without an AI node, reads as DEAD, so gone() covers missing units as well as
// dead and vanished ones.
int stateOf(const B2DBodyNode* u) { return u && u->ai() ? u->ai()->state : AI_STAT_DEAD; }
bool gone(const B2DBodyNode* u) { return stateOf(u) == AI_STAT_DEAD || stateOf(u) == AI_STAT_VANISH; }

// Tests a square and not a circle: with half = 50 a point 50 px off on both axes is still inside,
// although it lies about 71 px away.
bool inBox(eng::Vec2 p, eng::Vec2 centre, float half) {
    return std::fabs(p.x - centre.x) <= half && std::fabs(p.y - centre.y) <= half;
}

bool routeParty(UnitWorld* world, B2DBodyNode* u, eng::Vec2 p) {
    return world && u->map && world->routePartyUnitToPoint(u, p);
}

// The animation is touched only when the facing falls into another of the eight directions, since
// the callers run this again on each update.
void turnToFacing(B2DBodyNode* u) {
    const int d = GameAINode::getHeroMoveDirection(u->facing);
    if (d != u->direction) u->changeMoveDirectionAnimation(d);
}

}  // namespace

eng::Vec2 GameAINode::formationPoint(UnitWorld* world, B2DBodyNode* l, B2DBodyNode* u) {
    return l->getPosition() + (world ? world->formationOffset(u->partySlot) : eng::Vec2{});
}

int GameAINode::check_Soldier_Spawn(B2DBodyNode* l, B2DBodyNode* u) {
    if (!l || !u) return 0;
    return distanceP1toP2(l->getPosition(), u->getPosition()) >= 400.f ? 1 : 0;
}

// Target and state are reset along with the position: entering IDLE also drops the old route,
// which would otherwise lead on from the new place.
void GameAINode::run_Soldier_Spawn(UnitWorld* world, B2DBodyNode* l, B2DBodyNode* u) {
    if (!l || !u || !u->ai()) return;
    placeUnitAt(world, u, l->secondPoint);
    u->ai()->target.reset();
    u->ai()->changeAiStat(world, u, AI_STAT_IDLE);
}

void GameAINode::checkHeroAiIdleState(float, UnitWorld* world, B2DBodyNode* u) {
    B2DBodyNode* l = world ? world->getHeroLeaderB2DBodyNode() : nullptr;
    if (!u || !l || !l->ai()) return;
    const bool marker = world->isTargetMarkerVisible();
    const int ls = l->ai()->state;
    // 1.
    if (ls == AI_STAT_MOVE) {
        B2DBodyNode* c = getMonsterInHeroAtkDistSightDist(world, u);
        const ATK_TARGET_INFO r = getTargetDistTypeAngle(world, u, c);
        // With the leader walking, a follower stays to fight only if a monster is in attack reach
        // and the leader is under 150 px from its thirdPoint. At 120 px it fights on, at 150 px it
        // follows.
        const bool holdPlace = r.type == 1 && distanceP1toP2(l->getPosition(), l->thirdPoint) < 150.f;
        if (!holdPlace) {
            changeAiStat(world, u, AI_STAT_MOVE);
            return;
        }
    } else if (ls == AI_STAT_MOVE_TARGET && marker) {
        changeAiStat(world, u, AI_STAT_MOVE);
        return;
    }
    // 2.
    if (marker && world->sameTargetTapCount() > 1) {
        // More than one tap on the same target overrides the follower's own choice, even in the
        // middle of a fight.
        B2DBodyNode* lt = l->ai()->target.get();
        if (lt && !gone(lt)) target = lt;
    }
    // 3.
    ATK_TARGET_INFO r;
    // Both branches fill r, which step 4 relies on. A candidate out of sight is dropped here, so
    // the follower goes on to the formation step in the same call.
    if (!target.get()) {
        B2DBodyNode* c = getMonsterInHeroAtkDistSightDist(world, u);
        target = c;
        r = getTargetDistTypeAngle(world, u, c);
        if (r.type == 0) {
            target.reset();
            l->delHeroAttackedTargetSymbol();
        }
    } else {
        r = getTargetDistTypeAngle(world, u, target.get());
    }
    // 4.
    if (B2DBodyNode* t = target.get(); t && !gone(t)) {
        if (r.type == 1) {
            if (alert) {
                alert = false;
                showExclamationmarkNode(world, u, "exclamationmark.png");
            }
            // Until the attack delay has passed the follower waits in IDLE; the return below keeps
            // it from walking back to its place meanwhile.
            if (attackTimer >= getAttackDelayTime(u)) setAiAttackRunSkill(world, u, r);
        } else if (marker || r.type == 2) {
            // A visible marker makes the follower pursue even a target that is out of sight;
            // without the marker such a target is given up.
            changeAiStat(world, u, AI_STAT_MOVE_TARGET);
        } else {
            target.reset();
        }
        return;
    }
    // 5. formation
    if (u->isMoving()) return;
    const eng::Vec2 place = formationPoint(world, l, u);
    if (inBox(u->getPosition(), place, 50.f)) return;
    // The leader's own position is the fallback when the formation place cannot be routed to, but
    // not within 100 px of the leader, where the follower is close enough.
    if (!routeParty(world, u, place) && !inBox(u->getPosition(), l->getPosition(), 100.f))
        routeParty(world, u, l->getPosition());
    // The route comes first and the state second: MOVE keeps a route while IDLE clears it, and a
    // follower that found no way stays in IDLE.
    if (u->isMoving()) changeAiStat(world, u, AI_STAT_MOVE);
}

void GameAINode::checkHeroAiMoveState(float, UnitWorld* world, B2DBodyNode* u) {
    B2DBodyNode* l = world ? world->getHeroLeaderB2DBodyNode() : nullptr;
    if (!u || !l || !l->ai()) return;
    // 1. catch-up
    if (check_Soldier_Spawn(l, u)) {
        run_Soldier_Spawn(world, l, u);
        return;
    }
    const int ls = l->ai()->state;
    // 2.
    if (ls == AI_STAT_IDLE || ls == AI_STAT_ATTACK) {
        B2DBodyNode* c = getMonsterInHeroAtkDistSightDist(world, u);
        if (getTargetDistTypeAngle(world, u, c).type != 0) {
            // The fight is not started here. IDLE clears the target, and the idle handler then
            // searches again and chooses between attack and pursuit.
            changeAiStat(world, u, AI_STAT_IDLE);
            return;
        }
    }
    // 3.
    if (!u->isMoving()) {
        const eng::Vec2 place = formationPoint(world, l, u);
        if (!inBox(u->getPosition(), place, 50.f)) {
            if (!routeParty(world, u, place)) {
                if (!inBox(u->getPosition(), l->getPosition(), 100.f)) routeParty(world, u, l->getPosition());
                else if (ls == AI_STAT_IDLE || ls == AI_STAT_ATTACK) changeAiStat(world, u, AI_STAT_IDLE);
            }
        } else if (state != AI_STAT_IDLE && ls != AI_STAT_MOVE && ls != AI_STAT_MOVE_TARGET) {
            // While the leader walks, a follower that has reached its place stays in MOVE, because
            // the idle handler would mostly send it straight back.
            changeAiStat(world, u, AI_STAT_IDLE);
        }
    }
    // 4.
    if (state == AI_STAT_MOVE) {
        // Walking rearms the exclamation mark, so it shows once for the next fight. The state is
        // tested again because the steps above may have ended the walk.
        alert = true;
        turnToFacing(u);
    }
}

void GameAINode::checkHeroAiMoveTargetState(float, UnitWorld* world, B2DBodyNode* u) {
    B2DBodyNode* l = world ? world->getHeroLeaderB2DBodyNode() : nullptr;
    if (!u || !l || !l->ai()) return;
    // 1.
    if (check_Soldier_Spawn(l, u)) {
        run_Soldier_Spawn(world, l, u);
        return;
    }
    // 2.
    if (world->isTargetMarkerVisible() && l->ai()->state == AI_STAT_MOVE_TARGET) {
        // Entering MOVE does not clear the route, and the move handler plans a new one only for a
        // standing unit, so the path to the old target must go first.
        u->removeMovePointInfoList();
        changeAiStat(world, u, AI_STAT_MOVE);
        return;
    }
    // 3.
    B2DBodyNode* t = target.get();
    if (!t || gone(t)) {
        target.reset();
        changeAiStat(world, u, AI_STAT_IDLE);
        return;
    }
    // 4.
    const ATK_TARGET_INFO r = getTargetDistTypeAngle(world, u, t);
    if (r.type == 1 && attackTimer >= getAttackDelayTime(u)) {
        setAiAttackRunSkill(world, u, r);
        return;
    }
    // 5.
    if (!u->isMoving()) {
        // The target is read again because the reach test above clears an invalid one. A new route
        // is planned only when the last has ended, towards where the target stands now.
        t = target.get();
        if (!t || !routeParty(world, u, t->getPosition())) changeAiStat(world, u, AI_STAT_IDLE);
    }
    // 6.
    if (state == AI_STAT_MOVE_TARGET) {
        if (alert) {
            alert = false;
            showExclamationmarkNode(world, u, "exclamationmark.png");
        }
        turnToFacing(u);
    }
}
