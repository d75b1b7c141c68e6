// Monster logic: the IDLE, MOVE and MOVE_TARGET handlers of every unit driven as a monster
// (see, chase, attack, wander, walk home), the free-point search around a destination, the
// timed teleport of one monster, the green tint of the leader's target and the exclamation
// mark over a unit that starts a chase.
#include <algorithm>
#include <array>
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/UnitTargeting.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Every handler rates the target with getTargetDistTypeAngle: type 0 is unusable, 1 can be
// attacked and 2 must be chased. IDLE and MOVE look for a target and otherwise wander or walk
// home, while MOVE_TARGET follows the target until it can be attacked or is lost. Walks are
// requested through routeOnMap, and when no route is found the unit usually drops its target and
// goes back to IDLE. The handlers share target, attackTimer, homeMode with homePoint, and the
// alert flag, which MOVE sets and MOVE_TARGET uses up.
constexpr int kAttrMoveSpeed = 27;
constexpr float kDegToRad = 3.14159265f / 180.f;

bool gone(const B2DBodyNode* u) {
    const int s = u && u->ai() ? u->ai()->state : AI_STAT_DEAD;
    return s == AI_STAT_DEAD || s == AI_STAT_VANISH;
}

// The search of the unit's side: party logic for heroes, monster logic for the rest.
B2DBodyNode* searchCandidate(UnitWorld* world, B2DBodyNode* u) {
    return u->kind == UNIT_KIND_HERO ? getMonsterInHeroAtkDistSightDist(world, u) : getHeroInMonsterSightDist(world, u);
}

// This reads the loaded speed without asking buffValue, so running slow effects are not counted
// here.
bool canWalk(const B2DBodyNode* u) { return u->combat.loadedAttr[kAttrMoveSpeed] > 0.f; }

void turnToFacing(B2DBodyNode* u) {
    // The leader is left out because its own handlers turn it.
    if (u->leader) return;
    const int d = GameAINode::getHeroMoveDirection(u->facing);
    if (d != u->direction) u->changeMoveDirectionAnimation(d);
}

// A unit on no map is never routed.
bool routeOnMap(UnitWorld* world, B2DBodyNode* u, const eng::Vec2& p) {
    return world && u->map && world->checkMonTapWithPoint(p, u);
}

}  // namespace

// The point is both input and output: on success through a neighbour it holds that neighbour, and
// on failure it is unchanged. Callers must route to the returned value and not to the target's own
// position.
bool GameAINode::checkAvailableMonTapWithPoint(eng::Vec2& point, UnitWorld* world, B2DBodyNode* u) {
    if (!u || !u->map) return false;
    if (routeOnMap(world, u, point)) return true;
    std::array<eng::Vec2, 8> around;
    size_t n = 0;
    // The nine offsets without the centre fill the array's eight places exactly.
    for (int dx = -30; dx <= 30; dx += 30)
        for (int dy = -30; dy <= 30; dy += 30)
            if (dx != 0 || dy != 0) around[n++] = {float(dx), float(dy)};
    // Ten random swaps mix the order, so units sent to the same blocked point need not all try the
    // same neighbour first.
    for (int i = 0; i < 10; ++i) {
        const int a = uniformRand(0, 100000) % 8;
        const int b = uniformRand(0, 100000) % 8;
        std::swap(around[size_t(a)], around[size_t(b)]);
    }
    for (const eng::Vec2& o : around) {
        const eng::Vec2 p = point + o;
        if (routeOnMap(world, u, p)) {
            point = p;
            return true;
        }
    }
    return false;
}

void GameAINode::checkMonAutoMovePos(UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    const eng::Vec2 at = u->getPosition();
    for (int tries = 0; tries < 3;) {
        const int k = uniformRand(0, 100000) % 9;
        // The numbers 0 to 8 stand for the cells of a 3 by 3 grid around the unit. 4 is its own
        // cell and is drawn again without using up a try. For example, 5 gives 5 % 3 - 1 = 1 and 5
        // / 3 - 1 = 0, a step of 30 px to the right.
        if (k == 4) continue;
        ++tries;
        const eng::Vec2 dest{at.x + float(k % 3 - 1) * 30.f, at.y + float(k / 3 - 1) * 30.f};
        if (routeOnMap(world, u, dest)) return;
    }
    changeAiStat(world, u, AI_STAT_IDLE);
}

void GameAINode::setAtkPossibleCoerciveMove(eng::Vec2 point, UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    if (routeOnMap(world, u, point)) {
        // The home point is stored only once a route exists; after a failure the previous home
        // stays in force.
        homePoint = point;
        homeMode = 1;
        changeAiStat(world, u, AI_STAT_MOVE);
    } else {
        changeAiStat(world, u, AI_STAT_IDLE);
    }
}

int GameAINode::checkTargetExist(UnitWorld* world, B2DBodyNode* u) {
    // The unit is read here before it is looked up in the list, so the pointer must still be
    // valid.
    if (!world || !u || gone(u)) return 0;
    const auto& list = world->monsterList();
    return std::find(list.begin(), list.end(), u) != list.end() ? 1 : 0;
}

void GameAINode::checkMonAiIdleState(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u || u->activity == 3 || u->activity == 4) return;
    const int ai = u->combat.aiType;
    ATK_TARGET_INFO r;
    B2DBodyNode* t = target.get();
    bool usable = false;
    // 1.
    if (t) {
        r = getTargetDistTypeAngle(world, u, t);
        if (r.type == 0) {
            // The target is kept, so the next frame rates it again. Without any candidate the code
            // falls through to wandering.
            if (searchCandidate(world, u)) return;  // something else is near: wait a frame
        } else {
            usable = true;
        }
    } else {
        t = searchCandidate(world, u);
        target = t;
        r = getTargetDistTypeAngle(world, u, t);
        usable = r.type != 0;
    }
    // With homeMode 2 a unit does not start a chase from IDLE, but it still attacks a target of
    // type 1.
    if (usable && r.type == 2 && homeMode != 2) {
        // 2.
        if (ai == 10) {
            // Units with aiType 10 neither walk nor attack from here. A target of type 1 or 2
            // starts their transformation, and without one they stay idle.
            changeAiStat(world, u, AI_STAT_TRANSFORM_CASTING_KEEP);
            return;
        }
        eng::Vec2 p = t->getPosition();
        if (u->map && t->map == u->map && canWalk(u) && checkAvailableMonTapWithPoint(p, world, u)) {
            target = t;
            changeAiStat(world, u, AI_STAT_MOVE_TARGET);
            // The route is requested again after the state change, using the point that may have
            // been moved to a free neighbour.
            if (routeOnMap(world, u, p)) return;
        }
        target.reset();
        changeAiStat(world, u, AI_STAT_IDLE);
        return;
    }
    if (usable && r.type == 1) {
        // 3.
        if (ai == 10) changeAiStat(world, u, AI_STAT_TRANSFORM_CASTING_KEEP);
        else if (attackTimer >= getAttackDelayTime(u)) setAiAttackRunSkill(world, u, r);
        return;
    }
    // 4.
    if (ai == 10) return;
    // The frame in which the timer runs out already wanders: 0.01 left with dt 0.016 passes the
    // next test at once.
    if (wanderTimer > 0.f) wanderTimer -= dt;
    if (wanderTimer > 0.f) return;
    if (!canWalk(u)) {
        target.reset();
        changeAiStat(world, u, AI_STAT_IDLE);
        return;
    }
    // Coordinates of -1 mark that no home is set.
    if (homeMode == 1 && homePoint.x > 0.f && homePoint.y > 0.f) {
        const bool far = distanceP1toP2(u->getPosition(), homePoint) >= 200.f;
        // A unit at least 200 px from home walks back there. One that is nearer, or cannot be
        // routed, forgets its home and wanders from where it stands.
        if (!(far && routeOnMap(world, u, homePoint))) {
            homeMode = 0;
            homePoint = {-1.f, -1.f};
            checkMonAutoMovePos(world, u);
        }
    } else {
        checkMonAutoMovePos(world, u);
    }
    // MOVE is entered even if checkMonAutoMovePos found no point and chose IDLE. The MOVE handler
    // then tries again while autoMoveTime lasts.
    changeAiStat(world, u, AI_STAT_MOVE);
}

void GameAINode::checkMonAiMoveState(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    ATK_TARGET_INFO r;
    B2DBodyNode* t = target.get();
    bool candidate = false, waitFrame = false;
    if (t) {
        r = getTargetDistTypeAngle(world, u, t);
        if (r.type != 0) candidate = true;
        else if (searchCandidate(world, u)) waitFrame = true;
    } else if ((t = searchCandidate(world, u))) {
        target = t;
        r = getTargetDistTypeAngle(world, u, t);
        candidate = true;
    }
    if (candidate) {
        if (r.type == 1) {
            if (attackTimer >= getAttackDelayTime(u)) setAiAttackRunSkill(world, u, r);
            else changeAiStat(world, u, AI_STAT_IDLE);
        } else if (r.type == 2) {
            eng::Vec2 p = t->getPosition();
            bool routed = false;
            if (u->map && t->map == u->map && canWalk(u) && checkAvailableMonTapWithPoint(p, world, u)) {
                target = t;
                changeAiStat(world, u, AI_STAT_MOVE_TARGET);
                routed = routeOnMap(world, u, p);
            }
            if (!routed) {
                target.reset();
                changeAiStat(world, u, AI_STAT_IDLE);
            }
        }
    } else if (!waitFrame) {
        autoMoveTime -= dt;
        if (autoMoveTime > 0.f) {
            // A unit that reached its point early gets another one until the time is used up.
            if (!u->isMoving()) checkMonAutoMovePos(world, u);
        } else if ((homeMode == 1 || homeMode == 2) && u->isMoving()) {
            // A unit with a home keeps walking past its time and goes to IDLE only after it has
            // stopped.
            autoMoveTime = 0.f;
        } else {
            changeAiStat(world, u, AI_STAT_IDLE);
        }
    }
    if (state == AI_STAT_MOVE) {
        // Wandering arms the alert, so the next chase shows its mark once.
        alert = true;
        turnToFacing(u);
    }
}

void GameAINode::checkMonAiMoveTargetState(float, UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    B2DBodyNode* t = target.get();
    const ATK_TARGET_INFO r = getTargetDistTypeAngle(world, u, t);
    if (r.type == 0) {
        target.reset();
        changeAiStat(world, u, AI_STAT_IDLE);
    } else if (r.type == 1) {
        if (attackTimer >= getAttackDelayTime(u)) setAiAttackRunSkill(world, u, r);
        else changeAiStat(world, u, AI_STAT_IDLE);
    } else if (!u->isMoving()) {
        eng::Vec2 p = t->getPosition();
        bool routed = false;
        if (u->map && t->map == u->map && checkAvailableMonTapWithPoint(p, world, u)) {
            target = t;
            if (state != AI_STAT_MOVE_TARGET) changeAiStat(world, u, AI_STAT_MOVE_TARGET);
            routed = routeOnMap(world, u, p);
        }
        if (!routed) {
            target.reset();
            changeAiStat(world, u, AI_STAT_IDLE);
        }
    }
    if (state == AI_STAT_MOVE_TARGET) {
        if (alert && !u->leader) {
            alert = false;
            showExclamationmarkNode(world, u, "exclamationmark.png");
        }
        turnToFacing(u);
    }
}

void GameAINode::checkTeleportMvTime(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u || (state != AI_STAT_IDLE && state != AI_STAT_MOVE && state != AI_STAT_MOVE_TARGET)) return;
    teleportTimer -= dt;
    // The timer runs for every unit in these states, but only this one id acts when it expires.
    if (teleportTimer > 0.f || u->unitId != "chmon_deupmw") return;
    if (B2DBodyNode* l = world ? world->getHeroLeaderB2DBodyNode() : nullptr) {
        float a = u->facing;
        getAngleTwoPoint(u->getPosition(), l->getPosition(), &a);
        // The unit lands half its bodyScale plus 10 px from the leader: a bodyScale of 40 gives 30
        // px.
        const float d = u->bodyScale * 0.5f + 10.f;
        placeUnitAt(world, u, l->getPosition() + eng::Vec2{std::cos(a * kDegToRad), std::sin(a * kDegToRad)} * d);
        u->addVasharnRevieAni();
    }
    // The unit has to wait through its attack delay again after arriving.
    attackTimer = 0.f;
    changeAiStat(world, u, AI_STAT_IDLE);
    // The next teleport comes after 20 to 39 whole seconds, also when there was no leader to go
    // to.
    teleportTimer = float(uniformRand(0, 100000) % 20 + 20);
}

void GameAINode::checkLeaderTargetChangeColor(float, UnitWorld* world, B2DBodyNode* u) {
    if (!u || u->kind == UNIT_KIND_HERO) return;
    B2DBodyNode* l = world ? world->getHeroLeaderB2DBodyNode() : nullptr;
    // Bosses are never tinted. The tint flag is compared below so that the colour is set only when
    // the mark appears or goes away.
    const bool marked = world && world->isTargetMarkerVisible() && l && l->ai() && l->ai()->target.get() == u && !u->boss;
    if (marked) {
        if (!u->leaderTargetTint) u->chagneColorLeaderTarget({0, 255, 0});
    } else if (u->leaderTargetTint) {
        u->chagneColorLeaderTarget({255, 255, 255});
    }
}

void GameAINode::showExclamationmarkNode(UnitWorld*, B2DBodyNode* u, const std::string& image) {
    if (!u) return;
    float top = -100000000.f;
    const std::vector<eng::Vec2> box = u->slotBoxOnMap("hit_box", "hit_box");
    // Back from the map into the unit's own space.
    const float toLocal = u->getAnchorPoint().y * u->getContentSize().height - u->getPositionY();
    // With height 100, anchor 0.5 and the unit at y 300, toLocal is 50 - 300 = -250. A box point
    // at map y 380 becomes 130, and the mark stands at 180.
    for (const eng::Vec2& p : box) top = std::max(top, p.y + toLocal);
    // This also covers an empty box, where top still has its very low starting value.
    if (top < 0.f) top = 0.f;
    eng::Sprite* mark = eng::Sprite::create("Res/control/" + image);
    if (!mark) return;
    mark->setName("exclamation_mark");
    mark->setAnchorPoint({0.5f, 0.f});
    mark->setPosition({u->getContentSize().width * 0.5f, top + 50.f});
    u->addChild(mark, 2);
    mark->runAction(eng::Sequence::create({eng::DelayTime::create(2.f), eng::RemoveSelf::create()}));
}
