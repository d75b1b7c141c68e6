// A unit's animation events: firing the current skill (pierce roll, bolt bonus, shuffled
// shot list), the shot fan, screen shakes and zooms, moves, status switches and the effect
// skeletons an event or a hit shows on the unit (sword effects, impacts, hit effects).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/AttackBullet.h"
#include "battle/units/AttackBulletAniEventNode.h"
#include "battle/units/B2DBodyNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitSkeletons.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/base/SafeFormat.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Both are attribute numbers, but they are read from different places: piercing comes from the
// unit's own combat.attr, the bolt bonus only from the running buffs through buffValue.
constexpr int kAttrMultipleBolt = 43, kAttrPiercing = 48;

float rad(float deg) { return deg * float(M_PI) / 180.f; }

bool boxCentre(const std::vector<eng::Vec2>& box, eng::Vec2* out) { return polygonBoundsCentre(box, out, nullptr); }

// The unit's position is preset as the fallback for a unit whose shown skeleton has no usable
// hit_box.
eng::Vec2 hitBoxCentre(B2DBodyNode* u) {
    eng::Vec2 c = u->getPosition();
    boxCentre(u->slotBoxOnMap("hit_box", "hit_box"), &c);
    return c;
}

// Compares ids, not pointers, so another copy of the same skill record still matches. A null skill
// or an empty list gives false.
bool isFirstVasharnSkill(const B2DBodyNode* u, const _COMBAT_SKILL_INFO* k) {
    return k && !u->combat.vasharnSkills.empty() && u->combat.vasharnSkills.front().id == k->id;
}

// A listener beside an effect skeleton on the unit.
void listenOnUnit(B2DBodyNode* u, eng::Node* holder, eng::SkeletonNode* sk) {
    auto* l = AttackBulletAniEventNode::create();
    l->world = u->getWorld();
    l->owner = u;
    // Only the leader's effects get the listener's screenEffect flag.
    l->screenEffect = u->leader;
    holder->addChild(l);
    l->listenTo(sk);
}

// Reads currentSkill again instead of taking it from the caller, so when the skill has gone by the
// end of the shots no button is touched.
void afterFire(B2DBodyNode* u, GameSkillNode* r) {
    r->checkSkillMovePointScreenEffectRun();
    UnitScene* s = u->getWorld() ? u->getWorld()->getStagePlayScenePoint() : nullptr;
    if (s && r->currentSkill) {
        s->initSkillBtnTouch(u->partySlot, r->currentSkill->id, true);
        s->initSoldierSkillBtnTouch(u->partySlot, r->currentSkill->id, true);
    }
}

}  // namespace

int rollPierceFlag(float piercing) {
    if (piercing <= 0.f) return 0;
    return float(uniformRand(0, 99999) % 100) > piercing ? 1 : 0;
}

// Counts the whole numbers below shots + bonus, which rounds a fractional bonus up: 3 shots with a
// bonus of 0.5 give 4, with no bonus 3. A sum of zero or less gives 0, and kMaxShotsPerFire bounds
// the loop whatever the tables hold.
int bulletCountOf(int shots, float bonus) {
    const float limit = float(shots) + bonus;
    int n = 0;
    while (float(n) < limit && n < kMaxShotsPerFire) ++n;
    return n;
}

// The leader aims at the skill disk even when it has a target. Other units aim at their target's
// position, and without one at a point 100 units ahead along facing, so there is an aim point in
// each case.
eng::Vec2 castAimPoint(B2DBodyNode* u) {
    UnitWorld* w = u->getWorld();
    if (u->leader && w) return w->skillDiskPoint();
    if (B2DBodyNode* t = u->ai() ? u->ai()->target.get() : nullptr) return t->getPosition();
    return u->getPosition() + eng::Vec2{std::cos(rad(u->facing)), std::sin(rad(u->facing))} * 100.f;
}

// Angles are in degrees and k counts from 0. The step is spread / shots, held to 5..20 unless the
// spread is a full circle. For aim 90, 3 shots and spread 120 the step of 40 is cut to 20, giving
// 70, 90 and 110.
float shotFanAngle(float aim, int shots, int k, float spread) {
    shots = std::max(1, shots);  // a fan of fewer than one shot counts as one
    float step = spread / float(shots);
    if (spread < 360.f) step = std::clamp(step, 5.f, 20.f);
    const float start = shots % 2 != 0 ? aim : aim - step * 0.5f;
    return start + step * float(k - shots / 2);
}

// Returns the spawn point as an offset from the unit's position, not as a map point; the shot's
// direction in degrees goes to angle, which may be null.
eng::Vec2 getAttackBulletMakePoint(B2DBodyNode* u, AttackBullet* b, const std::string& attackBox, int index,
                                   eng::Vec2 aim, float* angle) {
    const eng::Vec2 at = u->getPosition();
    eng::Vec2 spawn = at;
    // Tries the named attack box first, then the hit box; the preset unit position is left for a
    // skeleton with neither.
    if (!boxCentre(u->slotBoxOnMap("attack_box", attackBox.c_str()), &spawn)) boxCentre(u->slotBoxOnMap("hit_box", "hit_box"), &spawn);
    float a = u->facing;
    // Skills of this control type ignore the aim point and turn towards the centre of the target's
    // hit box. Without a target the shot keeps the unit's facing.
    if (b->skill.control == release_button_type) {
        if (B2DBodyNode* t = u->ai() ? u->ai()->target.get() : nullptr) getAngleTwoPoint(hitBoxCentre(t), spawn, &a);
    } else {
        getAngleTwoPoint(aim, spawn, &a);
    }
    if (b->skill.pattern == pattern_bullet) {
        const float spread = isFirstVasharnSkill(u, u->skillNode() ? u->skillNode()->currentSkill : nullptr) ? 360.f : 120.f;
        a = shotFanAngle(a, b->skill.shots, index, spread);
    } else if (b->skill.pattern == pattern_bullet_double) {
        // Moves the start 30 units back along the shot's own direction, so this has to come after
        // the angle is settled.
        spawn = spawn - eng::Vec2{std::cos(rad(a)), std::sin(rad(a))} * 30.f;
    }
    if (angle) *angle = a;
    return spawn - at;
}

// Works from the target alone and takes no aim point. Fewer than two shots fly straight at it;
// more are spread by shotFanAngle over 120 degrees, with no full-circle case here.
float checkAttackBulletMoveAngle(B2DBodyNode* u, AttackBullet* b, eng::Vec2 point, int index) {
    float a = u->facing;
    if (B2DBodyNode* t = u->ai() ? u->ai()->target.get() : nullptr) getAngleTwoPoint(hitBoxCentre(t), point, &a);
    if (b->skill.shots < 2) return a;
    return shotFanAngle(a, b->skill.shots, index, 120.f);
}

void fireCurrentSkill(B2DBodyNode* u, const std::string& attackBox, bool shuffle) {
    GameSkillNode* r = u ? u->skillNode() : nullptr;
    if (!r || !r->currentSkill || !u->getWorld()) return;
    const _COMBAT_SKILL_INFO& k = *r->currentSkill;
    // Rolled once before the loops, so all shots of one firing share the same pierce result.
    const int pierce = rollPierceFlag(u->combat.attr[kAttrPiercing]);
    const eng::Vec2 aim = castAimPoint(u);
    if (shuffle) {
        // The bolt bonus counts only for the two bullet patterns; other patterns fire their table
        // count.
        const float bonus = (k.pattern == pattern_bullet || k.pattern == pattern_bullet_double) ? r->buffValue(kAttrMultipleBolt) : 0.f;
        const int n = bulletCountOf(k.shots, bonus);
        if (n >= 1) {
            std::vector<int> list(static_cast<size_t>(n));
            // The list holds 1 to n in random order. Every shot gets the whole list together with
            // its own index i, so the list must be complete before the first bullet is made.
            for (int i = 0; i < n; ++i) list[size_t(i)] = i + 1;
            shuffleRndLocationIndexArray(list);
            // currentSkill is tested before each shot, so the volley stops as soon as the skill is
            // cleared.
            for (int i = 0; i < n && r->currentSkill; ++i) {
                r->makeAttackBullet(attackBox, i, aim, &list, pierce);
                u->debugShowAtkBoxNode(attackBox);
            }
        } else {
            // A count of zero still fires one shot, without a list.
            r->makeAttackBullet(attackBox, 0, aim, nullptr, pierce);
        }
    } else {
        // This path takes no bolt bonus and no shuffle, and fires at least one shot even when the
        // table says 0.
        const int n = std::clamp(k.shots, 1, kMaxShotsPerFire);
        for (int i = 0; i < n && r->currentSkill; ++i) r->makeAttackBullet(attackBox, i, aim, nullptr, pierce);
    }
    afterFire(u, r);
}

// Skill events fire only while the unit is in its attack state, so one that arrives after the
// state has changed is dropped. Names not handled here go on to the scene when there is one.
void handleUnitAnimationEvent(B2DBodyNode* u, const std::string& name, const std::string& text) {
    if (!u || !u->ai()) return;
    UnitWorld* w = u->getWorld();
    UnitScene* s = w ? w->getStagePlayScenePoint() : nullptr;
    const bool attacking = u->ai()->state == AI_STAT_ATTACK;
    if (name == "attack" || name == "ext_skill") {
        if (attacking) fireCurrentSkill(u, text, true);
    } else if (name == "sword_c_effect" || name == "int_skill") {
        if (attacking) fireCurrentSkill(u, text, false);
    } else if (name == "sword_effect") {
        u->makeSwordEffectAnimation(text);
    } else if (name == "move") {
        char* end = nullptr;
        const float d = std::strtof(text.c_str(), &end);
        // The whole text must be one finite number: "120" moves the unit, while an empty text,
        // "120px" or "inf" is ignored.
        if (end && end != text.c_str() && *end == 0 && std::isfinite(d)) u->animation_Move(d);
    } else if (name == "move_s") {
        u->animation_Move_s();
    } else if (name == "move_m") {
        u->animation_Move_m();
    } else if (name == "move_b") {
        u->animation_Move_b();
    } else if (name == "summon") {
        u->childUnitSummonRun();
        if (u->kind == UNIT_KIND_HERO && s && u->skillNode() && u->skillNode()->currentSkill)
            s->initSkillBtnTouch(u->partySlot, u->skillNode()->currentSkill->id, true);
    } else if (name == "change_status") {
        if (text == "unbeat_on") u->unbeatable[0] = true;
        else if (text == "unbeat_off") u->unbeatable[0] = false;
        else return;
        // The flag has to be set first, because the aura is added or removed from the flags'
        // present values.
        u->changeUnbeatAniNode(false);
    } else if (name == "impact_down" || name == "impact_up") {
        u->addImpactDownUpEffect(text, name == "impact_up", {}, 0);
    } else if (s) {
        handleSceneEffectEvent(s, name, text, true, true, u->kind == UNIT_KIND_HERO);
    }
}

// ---- effect skeletons on the unit

void B2DBodyNode::makeSwordEffectAnimation(const std::string& name) {
    eng::SkeletonNode* sk = createSkillEffectSkeleton(world_, name);
    eng::SkeletonNode* dir = shownSkeleton();
    if (!sk || !effectsOn) return;
    eng::Vec2 at = centre();
    if (dir) {
        // Taking over the shown skeleton's scale also takes over its mirroring. The bone's
        // coordinates are unscaled, so they are multiplied by the same scale to land on the
        // visible point.
        sk->setScale(dir->getScaleX(), dir->getScaleY());
        if (const eng::skel::Bone* b = dir->getSkeleton().findBone("sword_skill_point"))
            at = at + eng::Vec2{b->x * dir->getScaleX(), b->y * dir->getScaleY()};
    }
    sk->setPosition(at);
    playSkeletonAnimation(sk, "stand", false);
    effectsOn->addChild(sk);
    listenOnUnit(this, effectsOn, sk);
}

void B2DBodyNode::addImpactDownUpEffect(const std::string& name, bool up, eng::Vec2 offset, int mode) {
    eng::SkeletonNode* sk = createSkillEffectSkeleton(world_, name);
    if (!sk) return;
    eng::SkeletonNode* dir = shownSkeleton();
    float sx = dir ? dir->getScaleX() : 1.f, sy = dir ? dir->getScaleY() : 1.f;
    const _COMBAT_SKILL_INFO* cur = skillNode_ ? skillNode_->currentSkill : nullptr;
    // For this skill the signs are dropped, so the effect is never mirrored with the unit; the
    // offsets below use the same positive scale.
    if (cur && cur->id == "sk_sf_pk1") {
        sx = std::abs(sx);
        sy = std::abs(sy);
    }
    eng::Vec2 at = centre();
    // Mode 1 places the effect by the caller's offset; any other mode ignores the offset and uses
    // pos_bone, or the unit's centre if that bone is missing.
    if (mode == 1) {
        at = at + eng::Vec2{offset.x * sx, offset.y * sy};
    } else if (dir) {
        if (const eng::skel::Bone* b = dir->getSkeleton().findBone("pos_bone")) at = at + eng::Vec2{b->x * sx, b->y * sy};
    }
    sk->setScale(sx, sy);
    sk->setPosition(at);
    playSkeletonAnimation(sk, "stand", false);
    addChild(sk, up ? 1 : -1);
    listenOnUnit(this, this, sk);
}

void B2DBodyNode::makeHitEffectAnimation(eng::Vec2 point, AttackBullet* bullet) {
    if (kind == UNIT_KIND_HERO || !bullet) return;
    // A splash bullet shows the second effect name, a direct one the first. An empty name or "-1"
    // means no effect.
    const std::string& name = bullet->splash ? bullet->skill.hitEffect2 : bullet->skill.hitEffect1;
    if (name.empty() || name == "-1") return;
    eng::SkeletonNode* sk = createSkillEffectSkeleton(world_, name);
    if (!sk) return;
    playSkeletonAnimation(sk, "stand", false);
    std::vector<eng::Vec2> splash;
    // An attack_box in the effect's skeleton turns the effect into a splash bullet. Only direct
    // bullets are tested, otherwise a splash could start another splash without end.
    if (!bullet->splash) getDefaultSkinBoundingboxPoint(sk->getSkeleton(), "attack_box", "attack_box", splash);
    if (!splash.empty() && skillNode_) {
        sk->setPosition(point);
        // The skeleton is handed over here, so it must not also be added to the unit below.
        skillNode_->makeHitSplashAttackBullet(sk, bullet);
        return;
    }
    sk->setPosition(centre());
    addChild(sk, 3);
    listenOnUnit(this, this, sk);
}
