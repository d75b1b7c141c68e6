// The skill runner's casts: starting the queue head (checks, aim, casting step, effect
// animations, the disk, cost, statistics), advancing hold-touch casts, the fire animation,
// the step's effect skeletons, and making the bullets of the current skill with their
// placement by pattern.
#include <algorithm>
#include <cmath>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/AttackBullet.h"
#include "battle/units/AttackBulletAniEventNode.h"
#include "battle/units/B2DBodyNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitSkeletons.h"
#include "battle/units/UnitTargeting.h"
#include "battle/units/UnitWorld.h"
#include "data/progress/GameStatistic.h"
#include "data/util/GameUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/base/SafeFormat.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

constexpr int kAttrAttackRange = 49;

float rad(float deg) { return deg * float(M_PI) / 180.f; }
eng::Vec2 along(float deg, float length) { return {std::cos(rad(deg)) * length, std::sin(rad(deg)) * length}; }

bool isSelfBuff(int p) {
    return p == pattern_buff || p == pattern_area_buff || p == pattern_movable_area_buff || p == pattern_party_buff;
}
// A null unit or one without an AI reads as dead, so callers can pass an unchecked pointer.
int stateOf(const B2DBodyNode* u) { return u && u->ai() ? u->ai()->state : AI_STAT_DEAD; }
bool gone(const B2DBodyNode* u) { return stateOf(u) == AI_STAT_DEAD || stateOf(u) == AI_STAT_VANISH; }

float angleTo(eng::Vec2 from, eng::Vec2 to, float fallback) {
    // The value starts as the fallback, so that is what the caller gets if getAngleTwoPoint writes
    // nothing. Note the swapped arguments: the target point goes first.
    float a = fallback;
    getAngleTwoPoint(to, from, &a);
    return a;
}

// The first step at or after `from` whose unit animation is not "-1", or -1.
int nextPlayableStep(const _COMBAT_SKILL_CASTING_INFO& c, int from) {
    // With the animations "-1", "cast", "fire", a search from 0 gives 1 and a search from 3 gives
    // -1.
    for (int i = std::max(0, from); i < int(c.steps.size()); ++i)
        if (c.steps[size_t(i)].unitAnimation() != "-1") return i;
    return -1;
}

// The offset of a bone of the unit's shown skeleton: scale x (bone + root), or false.
bool boneOffset(B2DBodyNode* u, const char* bone, eng::Vec2* out) {
    eng::SkeletonNode* sk = u->shownSkeleton();
    if (!sk) return false;
    const eng::skel::Bone* b = sk->getSkeleton().findBone(bone);
    const eng::skel::Bone* root = sk->getSkeleton().findBone("root");
    if (!b) return false;
    eng::Vec2 p{b->x, b->y};
    // The root's own offset is added once; asking for "root" itself must not count it twice.
    if (root && root != b) p = p + eng::Vec2{root->x, root->y};
    *out = {p.x * sk->getScaleX(), p.y * sk->getScaleY()};
    return true;
}

// Plays a unit animation; an animation the shown skeleton lacks ends the action at once.
void playCastAnimation(B2DBodyNode* u, const std::string& name, bool loop) {
    u->changeUnitAnimation(name, loop);
    eng::SkeletonNode* sk = u->shownSkeleton();
    // A unit with no shown skeleton is treated like one whose animation is missing.
    if (u->listener() && (!sk || !sk->getSkeletonData().findAnimation(name))) u->listener()->actionFinished = true;
}

}  // namespace

// ---- starting a cast

void GameSkillNode::runSkillAction() {
    // Handles at most the queue head per call. A rejected head is dropped so it cannot block the
    // entries behind it, while an accepted one stays queued until the last line, after it has
    // become currentSkill.
    B2DBodyNode* u = unit();
    if (!u || !u->ai()) return;
    UnitWorld* w = u->getWorld();
    GameAINode* ai = u->ai();
    // 1., 2.
    if (runQueue.empty()) {
        if (ai->state != AI_STAT_IDLE) ai->changeAiStat(w, u, AI_STAT_IDLE);
        return;
    }
    if (gone(u)) {
        runQueue.clear();
        return;
    }
    _COMBAT_SKILL_INFO* k = runQueue.front().skill;
    if (!k || k->casting.steps.empty()) {
        runQueue.pop_front();  // nothing to cast
        return;
    }
    UnitScene* s = w ? w->getStagePlayScenePoint() : nullptr;
    // 3.-7.
    u->swordCTime = k->pattern == pattern_sword_c_effect ? 0.5f : 0.f;
    // Collects the verdict of the checks below. Summons start with the spawn check, other patterns
    // start accepted.
    bool ok = k->pattern != pattern_summon || isAvailableMonSpawn(k);
    if (k->id == "skboss_dum_5" || k->id == "skdeassassin_drop" || k->id == "skgolem_boss_5") u->destroyBody();
    // While this mode runs and the unit has such skills, only the first of them passes; another
    // skill at the head is dropped by the check below. The HUD and screen changes happen only for
    // a skill that passed.
    if (w && w->vasharnData().running && !u->combat.vasharnSkills.empty()) {
        ok = ok && k->id == u->combat.vasharnSkills.front().id;
        if (ok && s) {
            if (s->hasHud()) s->hideHudMenu();
            s->screenVasharnSkillEffect();
        }
    }
    if ((k->pattern == pattern_dash && k->dashCharges < 1) || !ok) {
        runQueue.pop_front();
        return;
    }
    // 8.
    currentSkill = k;
    ai->changeAiStat(w, u, AI_STAT_ATTACK);
    // 9.
    if (k->pattern == pattern_dash && s && s->padVisible()) {
        // The dash aims 600 units ahead of the unit: facing 0 adds 600 to x, facing 90 adds 600 to
        // y.
        ai->dashTarget = u->getPosition() + along(u->facing, 600.f);
        if (w) w->setDashTargetMarker(ai->dashTarget);
    }
    // 10.
    B2DBodyNode* target = nullptr;
    // Self buffs search for no target and keep the unit's facing. For the rest, a visible target
    // marker means the target already set on the AI is used; otherwise heroes search among
    // monsters and other units among heroes.
    if (!isSelfBuff(k->pattern)) {
        if (w && w->isTargetMarkerVisible()) target = ai->target.get();
        else if (u->kind == UNIT_KIND_HERO) target = getMonsterInHeroAtkDistSightDist(w, u);
        else target = getHeroInMonsterSightDist(w, u);
        // Without a result ai->target is left as it was, and makeAttackBullet later reads that
        // same field.
        if (target) {
            ai->target = target;
            changeAttackDirection(u, target);
            if (u->kind == UNIT_KIND_HERO) B2DBodyNode::addHeroAttackedTargetSymbol(u, target);
        }
    }
    // 11.
    if ((k->pattern == pattern_area_splash || k->pattern == pattern_bomb_range) && k->control == release_button_type &&
        w)
        w->showAreaMarker(target ? target->getPosition() : u->getPosition() + along(u->facing, 300.f));
    // 12.
    if (u->kind == UNIT_KIND_HERO && k->slot != slot_combat_ai && k->pattern != pattern_dash && s) {
        s->showSkillName(u->unitId, k->id);
        s->showSkillCancelBtn(u->partySlot, k->id);
    }
    // 13. the casting step
    _COMBAT_SKILL_CASTING_INFO& c = k->casting;
    // The step is stored in the skill itself through the reference c, so hodTouchTypeSkillRun can
    // advance it later and getFireAnimationBySkill can read it.
    const int first = nextPlayableStep(c, 0);
    // If every step is "-1" the stored step is kept, and the clamp below brings it into range so
    // the indexing that follows is valid.
    if (first >= 0) c.step = first;
    c.step = std::clamp(c.step, 0, int(c.steps.size()) - 1);
    const int n = int(c.steps.size());
    const std::string& anim = c.steps[size_t(c.step)].unitAnimation();
    // The last step is tested before step 0, so a skill with a single step fires at once instead
    // of playing a casting pose. Only a dash loops its fire animation.
    if (c.step == n - 1) {
        playCastAnimation(u, getFireAnimationBySkill(*k), k->pattern == pattern_dash);
        if (k->pattern == pattern_dash) {
            ai->dashMoveCount = 0;
            ai->dashMoveTime = 0.f;
        }
    } else if (c.step == 0) {
        // The first step loops only for the "casting" kind, which holds the pose until a later
        // step replaces it.
        playCastAnimation(u, anim, c.kind == "casting" && anim != "-1");
    } else {
        playCastAnimation(u, anim, false);
    }
    // 14., 15.
    addSkillRunEffectAnimation(c);
    // The disk is shown only for the leader, and not for skills that are cast by releasing the
    // button.
    if (k->control != release_button_type && w && u->leader) w->showSkillDiskAnimation(k->pattern, k->areaScale, target);
    // 16.
    if (eng::SkeletonNode* sk = u->shownSkeleton()) {
        // Only the last two steps set a speed; on earlier ones the skeleton keeps the one it has.
        // With one step, n - 2 is -1 and cannot match, so lastTimeScale applies.
        if (c.step == n - 2) sk->setTimeScale(c.secondToLastTimeScale);
        else if (c.step == n - 1) sk->setTimeScale(c.lastTimeScale);
    }
    // 17. cost
    if (k->pattern == pattern_dash) {
        // A dash pays with one charge and restarts its recharge state, where other skills go
        // through applySkillRunValue. The charge was checked to be at least 1 above, and the max
        // keeps the count from going negative.
        k->dashCharges = std::max(0, k->dashCharges - 1);
        k->column7Timer = 0.f;
        k->dashRecharging = 0;
        if (s) {
            s->checkLeaderDashGaugeAni(u);
            s->hideHudMenu();
        }
        if (w) w->dashMapScaleActionRun();
    } else {
        u->applySkillRunValue(k->id);
    }
    // 18., 19.
    if (GameStatistic* st = GameStatistic::peekInstance()) st->addSkillRunUnitList(u->unitId, k->id, k->slot);
    // The head is compared again so that a queue changed by the calls above does not lose a
    // different entry.
    if (!runQueue.empty() && runQueue.front().skill == k) runQueue.pop_front();
}

// Moves the cast of the given unit, not of this node, to its next playable step. With the steps
// "hold", "-1", "fire" and the cast at 0, it jumps to 2, which is the last step and so plays the
// fire animation. Without a later playable step nothing changes.
void GameSkillNode::hodTouchTypeSkillRun(B2DBodyNode* u) {
    if (!u || !u->skillNode() || !u->skillNode()->currentSkill) return;
    GameSkillNode* r = u->skillNode();
    _COMBAT_SKILL_INFO* k = r->currentSkill;
    _COMBAT_SKILL_CASTING_INFO& c = k->casting;
    const int next = nextPlayableStep(c, c.step + 1);
    if (next < 0) return;
    c.step = next;
    const int n = int(c.steps.size());
    if (c.step == n - 1) playCastAnimation(u, r->getFireAnimationBySkill(*k), false);
    else playCastAnimation(u, c.steps[size_t(c.step)].unitAnimation(), false);
    if (eng::SkeletonNode* sk = u->shownSkeleton()) {
        if (c.step == n - 2) sk->setTimeScale(c.secondToLastTimeScale);
        else if (c.step == n - 1) sk->setTimeScale(c.lastTimeScale);
    }
    // This runs after c.step has moved, because the effects are picked from the step stored in c.
    r->addSkillRunEffectAnimation(c);
}

void GameSkillNode::changeAttackDirection(B2DBodyNode* u, B2DBodyNode* t) {
    if (!u || !t || gone(t)) return;
    float sy = 1.f;
    if (eng::SkeletonNode* sk = t->shownSkeleton()) sy = sk->getScaleY();
    // The aim point lies 50 units above the target's position, scaled with its skeleton: a target
    // at (100, 0) with scale 1.2 is aimed at (100, 60).
    const eng::Vec2 aim = t->getPosition() + eng::Vec2{0.f, 50.f * sy};
    float a = 0.f;
    if (!getAngleTwoPoint(aim, u->getPosition(), &a)) return;
    u->facing = a;
    const int d = GameAINode::getHeroMoveDirection(a);
    // The animation is changed only when the new angle falls into another direction, so small
    // corrections update the facing alone and do not disturb what is playing.
    if (d != u->direction) u->changeMoveDirectionAnimation(d);
}

// Picks a random variant for the listed skills and the current step's animation for others. The
// returned reference is to the member fireAnimation, so the next call overwrites it; a caller that
// needs the name for longer must copy it.
const std::string& GameSkillNode::getFireAnimationBySkill(const _COMBAT_SKILL_INFO& k) {
    struct Variant {
        const char* id;
        const char* format;
        int count;
    };
    static const Variant kVariants[] = {
        {"sk_sc_swd0", "attack_slash_%d", 4},       {"sk_sf_pk0", "attack_ironfist_%d", 4},
        {"sk_ar_mg0", "attack_bolt_%d", 3},         {"skkncm_0", "attack_mon_sword%d", 2},
        {"skbkcm_0", "attack_mon_gsword%d", 2},     {"skbkcm_1", "attack_mon_hammer%d", 2},
        {"skbkcm_0e", "attack_bigmon_gsword%d", 2}, {"skbkcm_1e", "attack_bigmon_hammer%d", 2},
        {"skmgcm_0", "attack_mon_staff%d", 2},
    };
    for (const Variant& v : kVariants)
        if (k.id == v.id) {
            // The remainder numbers the variants from 0: with a count of 4, a random 7 gives
            // "attack_slash_3".
            fireAnimation = eng::formatText(v.format, uniformRand(0, 100000) % v.count);
            return fireAnimation;
        }
    const auto& c = k.casting;
    // The clamp keeps a stale step inside the list, and a skill without steps yields "-1".
    fireAnimation = c.steps.empty() ? std::string("-1") : c.steps[size_t(std::clamp(c.step, 0, int(c.steps.size()) - 1))].unitAnimation();
    return fireAnimation;
}

// ---- effect animations of a step

void GameSkillNode::initSkilRunEffectAnimationNode() {
    B2DBodyNode* u = unit();
    if (!u) return;
    if (eng::Node* under = u->effectsUnder.get()) under->removeAllChildren();
    if (u->effectsOn) u->effectsOn->removeAllChildren();
}

void GameSkillNode::addSkillRunEffectAnimation(const _COMBAT_SKILL_CASTING_INFO& c) {
    // The previous step's effects are removed first, so effects never pile up from step to step.
    // This happens even if the new step adds none.
    initSkilRunEffectAnimationNode();
    B2DBodyNode* u = unit();
    if (!u || c.steps.empty()) return;
    const int step = std::clamp(c.step, 0, int(c.steps.size()) - 1);
    // Only effects of the last step follow the skill's time scale; the second to last step slows
    // or speeds the unit alone.
    const float timeScale = step == int(c.steps.size()) - 1 ? c.lastTimeScale : 1.f;
    eng::SkeletonNode* dir = u->shownSkeleton();
    // The first text is an effect below the unit, placed at its origin; the other two are drawn on
    // it, at its centre. An empty text or "-1" leaves that place unused.
    for (int i = 0; i < 3; ++i) {
        const std::string& name = c.steps[size_t(step)].texts[size_t(i)];
        if (name == "-1" || name.empty()) continue;
        eng::Node* holderParent = i == 0 ? u->effectsUnder.get() : u->effectsOn;
        if (!holderParent) continue;
        eng::SkeletonNode* sk = createSkillEffectSkeleton(u->getWorld(), name);
        if (!sk) continue;
        auto* holder = eng::Node::create();
        holder->setPosition(i == 0 ? eng::Vec2{} : u->centre());
        holderParent->addChild(holder);
        // Copies the unit's scale, so the effect grows with it and is mirrored if the unit is.
        if (dir) sk->setScale(dir->getScaleX(), dir->getScaleY());
        sk->setTimeScale(timeScale);
        playSkeletonAnimation(sk, "stand", true);
        holder->addChild(sk);
        auto* l = AttackBulletAniEventNode::create();
        l->mode = 1;
        l->holderKind = i == 0 ? 0 : 1;
        l->runner = this;
        l->world = u->getWorld();
        l->owner = u;
        l->screenEffect = u->leader;
        holder->addChild(l);
        // The listener is connected last, when its fields are filled and it already has a parent.
        l->listenTo(sk);
    }
}

void GameSkillNode::checkSkillMovePointScreenEffectRun() {
    B2DBodyNode* u = unit();
    if (!u || !u->screenEffectOnSkillMove || stateOf(u) != AI_STAT_ATTACK || !currentSkill) return;
    const auto& c = currentSkill->casting;
    // Nothing is shown before the cast has reached its last step.
    if (c.steps.empty() || c.step != int(c.steps.size()) - 1) return;
    UnitScene* s = u->getWorld() ? u->getWorld()->getStagePlayScenePoint() : nullptr;
    if (!s) return;
    const int p = currentSkill->pattern;
    // Area splash is tested first, so it keeps its own effect even when its control is
    // release_disk_area_type.
    if (p == pattern_area_splash) s->setSkillScreenEffect(true, 6, "");
    else if (isBuffDebuffPattern(p) || currentSkill->control == release_disk_area_type) s->setSkillScreenEffect(true, 101, "");
}

// ---- making bullets

std::vector<eng::Vec2> GameSkillNode::getAttackBoxPtArray(B2DBodyNode* u, const std::string& name) {
    // The result is empty when the unit, its shown skeleton or the "attack_box" slot is missing.
    std::vector<eng::Vec2> out;
    eng::SkeletonNode* sk = u ? u->shownSkeleton() : nullptr;
    if (!sk) return out;
    const eng::skel::Slot* slot = sk->getSkeleton().findSlot("attack_box");
    if (!slot) return out;
    std::vector<eng::Vec2> pts;
    getDefaultSkinBoundingboxPoint(sk->getSkeleton(), "attack_box", name.c_str(), pts);
    const eng::Vec2 bone = slot->bone().worldPosition();
    const float sx = sk->getScaleX(), sy = sk->getScaleY();
    const eng::Vec2 at = u->getPosition();
    // Box points are relative to the slot's bone, so both are scaled and added to the unit's
    // position. On one axis, a unit at 100 with scale 2, bone 10 and point 5 gives 100 + 20 + 10 =
    // 130.
    for (const auto& p : pts) out.push_back({at.x + sx * bone.x + sx * p.x, at.y + sy * bone.y + sy * p.y});
    return out;
}

// Keeps the target point between 45% and 100% of the attack range, along the line to the target.
// With a range of 400, a target at 100 is hit at 180, one at 300 exactly where it stands, and one
// at 500 at 400. Without a target the unit's own position is used.
eng::Vec2 GameSkillNode::getMonTowerGiantTargetPoint(B2DBodyNode* u) {
    B2DBodyNode* t = u && u->ai() ? u->ai()->target.get() : nullptr;
    if (!t) return u ? u->getPosition() : eng::Vec2{};
    const float r = u->combat.attackRange;
    const float d = distanceP1toP2(u->getPosition(), t->getPosition());
    const float a = angleTo(u->getPosition(), t->getPosition(), u->facing);
    if (d <= 0.45f * r) return u->getPosition() + along(a, 0.45f * r);
    if (d >= r) return u->getPosition() + along(a, r);
    return t->getPosition();
}

void GameSkillNode::party_buff_run(AttackBullet* b, UnitWorld* w) {
    if (!b || !w) return;
    for (B2DBodyNode* h : w->heroList()) {
        const int st = stateOf(h);
        // A null hero already reads as dead through stateOf. Heroes in state 9 get no buff either.
        if (!h || st == AI_STAT_DEAD || st == AI_STAT_VANISH || st == 9) continue;
        for (size_t i = 0; i < b->skill.damages.size(); ++i)
            if (b->skill.damages[i].kind == "magic_buff") {
                float v = 0.f;
                // The index i tells the call which damage entry to use. The value written to v is
                // not read here.
                b->calcBuffOrDeBuffValue(h, int(i), BUFF_KIND_BUFF, &v);
            }
    }
}

namespace {

// Places a laser at a bone of its owner and turns it toward the target. The draw order is raised
// to just above the owner when a bone was found; otherwise the caller's order stays, except for
// one boss that is raised regardless.
void placeLaser(B2DBodyNode* u, AttackBullet* b, int* order) {
    B2DBodyNode* t = b->target.get();
    eng::Vec2 off;
    // Bosses choose the bone by unit and skill id. When no bone is chosen or found, the laser
    // stays at the owner's position that makeAttackBullet set.
    if (u->boss) {
        const std::string& id = u->unitId;
        const std::string& sk = b->skill.id;
        const char* bone = nullptr;
        if (id == "chmon_hmb1") bone = "pos_bal_1";
        else if ((id == "chmon_dfboss1" && sk == "skboss_dum_2" && t) || (id == "chmon_bgglm_b" && sk == "skgolem_boss_2" && t))
            bone = "pos_dum_2";
        else if (id == "chmon_bgglm_b")
            return;
        b->facing = u->facing;
        if (id == "chmon_dem21") *order = u->getLocalZOrder() + 1;
        if (bone && boneOffset(u, bone, &off)) {
            b->boneOffset = off;
            b->setPosition(u->getPosition() + off);
            // The angle is measured from the bone, not from the owner's position, so that the beam
            // starting there passes through the target.
            if (id != "chmon_hmb1" && t) b->facing = angleTo(b->getPosition(), t->getPosition(), u->facing);
            *order = u->getLocalZOrder() + 1;
        }
        return;
    }
    if (boneOffset(u, "pos_bone", &off)) {
        b->boneOffset = off;
        b->setPosition(u->getPosition() + off);
        // The position must be set before this line, since the angle starts from it.
        b->facing = t ? angleTo(b->getPosition(), t->getPosition(), u->facing) : u->facing;
        *order = u->getLocalZOrder() + 1;
    } else {
        b->facing = t ? angleTo(u->getPosition(), t->getPosition(), u->facing) : u->facing;
    }
}

// Places a boss's bomb by unit and skill id. The value v is passed through to setHideTimePos
// unchanged. A boss that matches no branch keeps the position already set by makeAttackBullet.
void placeBossBomb(B2DBodyNode* u, AttackBullet* b, int v) {
    UnitWorld* w = u->getWorld();
    B2DBodyNode* t = b->target.get();
    const std::string& id = u->unitId;
    const std::string& sk = b->skill.id;
    const eng::Vec2 tp = t ? t->getPosition() : u->getPosition();
    // Skills with several shots use only this block; the return keeps them out of the single-shot
    // placement below.
    if (b->skill.shots > 1) {
        if (id == "chmon_deboss" && sk == "skboss_sel_2" && w) {
            static const char* const kPoints[] = {"BAP11", "BAP12", "BAP13"};
            b->setHideTimePos(2.f, 100.f, w->getDummyObjectPosition(kPoints[getRandom(3)]), v);
        } else if (id == "chmon_sk26") {
            b->setHideTimePos(0.f, 70.f, u->getPosition(), v);
        } else if (id == "chmon_dem20" || id == "chmon_dem21") {
            b->setHideTimePos(0.f, 10.f, tp, v);
        }
        return;
    }
    if (id == "chmon_deboss") {
        eng::Vec2 p = tp;
        if (sk == "skboss_sel_1" && distanceP1toP2(u->getPosition(), p) > 250.f)
            p = u->getPosition() + along(angleTo(u->spawnPoint, p, u->facing), 250.f);
        b->setPosition(p);
    } else if (id == "chmon_dfboss1") {
        eng::Vec2 off;
        if (sk != "skboss_dum_1") b->setPosition(u->getPosition());
        else if (t) b->setPosition(t->getPosition());
        else b->setPosition(boneOffset(u, "pos_dum_1", &off) ? u->getPosition() + off : u->getPosition());
    } else if (id == "chmon_dem20") {
        b->setHideTimePos(2.f, 50.f, tp, v);
    } else if (id == "chmon_dem21") {
        eng::Vec2 off;
        if (sk == "skboss_amol_b_1" && boneOffset(u, "pos_amol_b_1", &off)) {
            // Scatters the bomb around the bone, up to 200 units to either side and up to 100
            // downward. The second draw decides the side, each with about even odds.
            float rx = float(getRandom(200));
            if (getRandom(100) < 50) rx = -rx;
            b->setPosition(u->getPosition() + off + eng::Vec2{rx, -float(getRandom(100))});
        } else {
            b->setPosition(u->getPosition());
        }
    } else if (id == "chmon_bgglm_b") {
        b->setPosition(u->getPosition());
    }
}

}  // namespace

// Makes bullet i of currentSkill: fills it from the owner, places it by pattern, then adds it to
// the layer and the world. It does nothing unless the unit has a world and a parent node and a
// skill is current.
void GameSkillNode::makeAttackBullet(const std::string& attackBox, int i, eng::Vec2 point, const std::vector<int>* shots,
                                     int pierce) {
    B2DBodyNode* u = unit();
    UnitWorld* w = u ? u->getWorld() : nullptr;
    if (!u || !w || !currentSkill || !u->getParent()) return;
    // The entry for this bullet, or -1 without a list or with an index outside it: for {3, 5}, i =
    // 1 gives 5 and i = 2 gives -1.
    const int v = shots ? (i >= 0 && size_t(i) < shots->size() ? (*shots)[size_t(i)] : -1) : -1;
    // 1.-4.
    AttackBullet* b = AttackBullet::create();
    b->setupFromOwner(u, *currentSkill);
    b->pierce = pierce;
    b->setPosition(u->getPosition());
    // Self buffs target the caster; others take the AI's target, which may be null.
    b->target = isSelfBuff(currentSkill->pattern) ? u : u->ai()->target.get();
    b->travel = currentSkill->travelExtra + b->attr[kAttrAttackRange];
    b->lifeTime = b->remainingTime = getAtkBulletExistTime(*currentSkill);
    b->skill.damages = currentSkill->damages;
    b->facing = u->facing;
    // 5. placement
    const int p = currentSkill->pattern;
    // Defaults that the cases below override: kDefaultOrder stands for the owner's own order, and
    // animate is cleared by patterns that skip the common bullet animation.
    int order = AttackBullet::kDefaultOrder;
    bool animate = true;
    auto followOwner = [&] { u->barrierBullets.emplace_back(b); };
    switch (p) {
    case pattern_area_splash:
    case pattern_trap:
        b->setPosition(point);
        break;
    case pattern_barrier:
        b->setPosition(point);
        followOwner();
        break;
    case pattern_buff: case pattern_area_buff: case pattern_movable_area_buff: case pattern_party_buff:
    case pattern_debuff: case pattern_area_debuff: case pattern_movable_area_debuff:
        // For these two AI types the bullet is handed to the AI and stays at the unit. Otherwise a
        // disk skill puts it at the chosen point, while a button skill leaves it at the unit.
        if (u->combat.aiType == 3 || u->combat.aiType == 13) u->ai()->heldBullet = b;
        else if (currentSkill->control != release_button_type) b->setPosition(point);
        if (p == pattern_movable_area_buff || p == pattern_movable_area_debuff) followOwner();
        break;
    case pattern_bullet:
    case pattern_bullet_double: {
        float angle = u->facing;
        // The helper returns an offset from the unit, not a position, and may replace the angle,
        // which starts as the unit's facing.
        b->setPosition(u->getPosition() + getAttackBulletMakePoint(u, b, attackBox, i, point, &angle));
        b->facing = angle;
        break;
    }
    case pattern_laser:
        placeLaser(u, b, &order);
        break;
    case pattern_summon:
        animate = false;
        break;
    case pattern_sword_effect:
        // The box is taken in world coordinates from the unit's pose and position at this moment.
        b->attackBox = getAttackBoxPtArray(u, attackBox);
        animate = false;
        break;
    case pattern_bomb:
    case pattern_bomb_self:
    case pattern_bomb_range:
        // The order of tests matters: AI type 7 wins over the boss rules, and both win over the
        // common split between several shots and one.
        if (u->combat.aiType == 7) b->setHideTimePos(2.f, 100.f, getMonTowerGiantTargetPoint(u), v);
        else if (u->boss) placeBossBomb(u, b, v);
        else if (currentSkill->shots > 1) b->setHideTimePos(2.f, 100.f, p == pattern_bomb_range ? point : u->getPosition(), v);
        else b->setPosition(p == pattern_bomb_range && currentSkill->id != "skdeassassin_drop" ? point : u->getPosition());
        b->facing = u->facing;
        order = 0;
        break;
    case pattern_sword_c_effect: {
        eng::Vec2 off;
        // When the bone is missing the bullet stays at the unit and boneOffset is not set here.
        if (boneOffset(u, u->unitId == "chmon_dem21" ? "pos_amol_b_0" : "pos_bone", &off)) {
            b->boneOffset = off;
            b->setPosition(u->getPosition() + off);
        }
        animate = false;
        break;
    }
    case pattern_move_bomb:
        // The random part varies the reach from bomb to bomb: with travelExtra 50 and range 300
        // they travel between 350 and 450.
        b->travel = currentSkill->travelExtra + float(getRandom(100)) + b->attr[kAttrAttackRange];
        b->facing = checkAttackBulletMoveAngle(u, b, u->getPosition(), i);
        break;
    default:
        break;
    }
    // The default marker is replaced by the owner's order only for the layer; makeBulletAnimation
    // below receives the marker itself.
    w->addToObjectLayer(u->getParent(), b, order == AttackBullet::kDefaultOrder ? u->getLocalZOrder() : order);
    if (animate) b->makeBulletAnimation(order);
    // This pattern builds its own animation from the attack box name, once the bullet is in the
    // layer. One boss draws it at order 0 and does not add it to barrierBullets.
    if (p == pattern_sword_c_effect) {
        b->makeSwordCBulletAnimation(attackBox, u);
        if (u->unitId == "chmon_dem21") b->setLocalZOrder(0);
        else followOwner();
        if (u->unitId == "chmon_deboss" && u->ai()) u->ai()->bossMovePoint = "BMP2";
    }
    // The buff reaches the party as soon as the bullet is made, without waiting for a hit, and
    // only when a hero casts it.
    if (p == pattern_party_buff && u->kind == UNIT_KIND_HERO) party_buff_run(b, w);
    // 6.-8.
    w->addAttackBullet(b);
    UnitScene* s = w->getStagePlayScenePoint();
    // Only bullet 0 plays the sound, so a volley is heard once.
    if (i == 0 && s && !currentSkill->fireSound.empty() && currentSkill->fireSound != "-1")
        s->playEffectSound(currentSkill->fireSound);
    if (u->leader && !u->combat.vasharnSkills.empty() && currentSkill->id == u->combat.vasharnSkills.front().id && s)
        s->removeScrVasharnSkillEffect();
}
