// Effects attached to a unit: flashes and tints, the unbeatable aura, feedback effects,
// particles and revive lights, target markers, skill moves, summons, and the reset of a
// unit's running effects.
#include <algorithm>
#include <cmath>

#include "battle/units/B2DBodyNode.h"
#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitSkeletons.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Marks the flash action so that a new hit can find and stop the one still running.
constexpr int kFlashTag = 0x464c5348;
const eng::Color3B kRed{255, 0, 0};
const eng::Color3B kWhite{255, 255, 255};

// Removes the node after the time.
void removeAfter(eng::Node* node, float seconds) {
    node->runAction(eng::Sequence::create({eng::DelayTime::create(seconds), eng::RemoveSelf::create()}));
}

}  // namespace

// ---- flashes and tints

void B2DBodyNode::hitWhiteFlashActionRun() {
    eng::SkeletonNode* sk = shownSkeleton();
    if (!sk) return;
    // Without this, two flashes would run at once and their flips would cancel each other.
    sk->stopActionByTag(kFlashTag);
    eng::WeakRef<B2DBodyNode> self(this);
    eng::WeakRef<eng::SkeletonNode> skRef(sk);
    // Flips the destination blend between One, which adds the skeleton's colour to what is behind
    // it and looks bright, and the normal OneMinusSrcAlpha. The skeleton is held weakly, as it may
    // be gone before a step runs.
    auto toggle = [skRef] {
        eng::SkeletonNode* s = skRef.get();
        if (!s) return;
        eng::BlendFunc b = s->hasBlendFuncOverride() ? s->getBlendFuncOverride() : eng::BlendFunc::alphaNonPremultiplied();
        b.dst = b.dst == eng::BlendFactor::One ? eng::BlendFactor::OneMinusSrcAlpha : eng::BlendFactor::One;
        s->setBlendFuncOverride(b);
    };
    auto end = [self] {
        B2DBodyNode* u = self.get();
        if (!u) return;
        // Clears all directions, not just the skeleton that flashed.
        for (auto& d : u->directions)
            if (d.skeleton) d.skeleton->clearBlendFuncOverride();
    };
    std::vector<eng::FiniteTimeAction*> steps;
    // Four flips give bright for 0.15 s, normal for 0.1 s, and the same again; the end step then
    // drops the override after half a second in all.
    for (float pause : {0.15f, 0.1f, 0.15f, 0.1f}) {
        steps.push_back(eng::CallFunc::create(toggle));
        steps.push_back(eng::DelayTime::create(pause));
    }
    steps.push_back(eng::CallFunc::create(end));
    auto* seq = eng::Sequence::create(steps);
    seq->setTag(kFlashTag);
    sk->runAction(seq);
}

void B2DBodyNode::hitTintActionRun() {
    eng::SkeletonNode* sk = shownSkeleton();
    if (!sk) return;
    // A tint of zero duration switches the colour at once. The sequence has to end on white, or
    // the skeleton would stay red.
    sk->runAction(eng::Sequence::create({eng::TintTo::create(0.f, kRed), eng::DelayTime::create(0.15f),
                                         eng::TintTo::create(0.f, kWhite), eng::DelayTime::create(0.15f),
                                         eng::TintTo::create(0.f, kRed), eng::DelayTime::create(0.15f),
                                         eng::TintTo::create(0.f, kWhite)}));
}

// Multiplies the present scale, so repeated calls add up: 1.5 applied twice gives 2.25. With a
// positive factor, mirrored skeletons keep their sign.
void B2DBodyNode::changeHatchingAniNode(float scale, const eng::Color3B& colour) {
    for (auto& s : skeletons) {
        if (!s.skeleton) continue;
        s.skeleton->setScale(s.skeleton->getScaleX() * scale, s.skeleton->getScaleY() * scale);
        s.skeleton->setColor(colour);
    }
}

// ---- auras and feedback effects

void B2DBodyNode::changeUnbeatAniNode(bool force) {
    // Brings the aura in line with the unit's flags and the world's shield, so it must be called
    // after each change to them. force shows the aura without any flag, but only until a later
    // call without force finds no reason to keep it.
    const bool shield = world_ && world_->vasharnData().shieldOn;
    if (unbeatable[0] || unbeatable[1] || force || unbeatable[2] || shield) {
        // An aura already shown is kept; adding another would lose the pointer to the first, which
        // could then not be removed.
        if (auraNode) return;
        auraNode = createSkillEffectSkeleton(world_, "aura_unbeat");
        if (!auraNode) return;
        auraNode->setPosition(centre());
        if (eng::SkeletonNode* sk = shownSkeleton()) auraNode->setScale(sk->getScaleX(), sk->getScaleY());
        playSkeletonAnimation(auraNode, "stand", true);
        addChild(auraNode, -1);
    } else if (!unbeatable[1] && !unbeatable[2] && !shield && auraNode) {
        auraNode->removeFromParent();
        auraNode = nullptr;
    }
}

bool B2DBodyNode::checkShowStayElementalMonster(const std::string& id) {
    static const char* const kIds[] = {"chmon_cm4", "chmon_cm5", "chmon_cm6",  "chmon_cm7",
                                       "chmon_cm8", "chmon_cm9", "chmon_cm10", "chmon_cm11"};
    // Whole ids are compared, so "chmon_cm1" does not match through "chmon_cm10".
    for (const char* k : kIds)
        if (id == k) return true;
    return false;
}

void B2DBodyNode::showSkillElementalFeedbackType(const std::string& name, float seconds) {
    eng::SkeletonNode* fx = createSkillEffectSkeleton(world_, name);
    if (!fx) return;
    fx->setPosition(centre());
    playSkeletonAnimation(fx, "stand", false);
    addChild(fx, -1);
    // The effect goes after the given time, whether or not its animation has finished.
    removeAfter(fx, seconds);
}

void B2DBodyNode::showStayElementalFeedbackType(const std::string& name) {
    eng::SkeletonNode* fx = createSkillEffectSkeleton(world_, name);
    if (!fx) return;
    fx->setPosition(centre());
    // Loops and gets no removal time, unlike showSkillElementalFeedbackType. No pointer is kept
    // either, so each call adds one more effect.
    playSkeletonAnimation(fx, "stand", true);
    addChild(fx, -1);
}

// ---- particles and revive lights

void B2DBodyNode::addRecoverHpMpParticle(int kind) {
    // Any kind other than 1 takes the second particle file.
    const char* plist = kind == 1 ? "Res/dummy/ability_particle_cleric.plist" : "Res/dummy/ability_particle_druid_02.plist";
    eng::ParticleSystem* ps = eng::ParticleSystem::create(plist);
    if (!ps) return;
    eng::Node* holder = eng::Node::create();  // stands in for the particle batch
    ps->setAutoRemoveOnFinish(true);
    ps->setAnchorPoint({0.5f, 0.5f});
    ps->setPosition(centre());
    holder->addChild(ps);
    addChild(holder, 2);
    // Removing the holder takes the particles with it, so the effect is cut off after one second
    // even if it is still emitting.
    removeAfter(holder, 1.f);
}

void B2DBodyNode::addVasharnRevieAni() {
    eng::SkeletonNode* fx = createSkillEffectSkeleton(world_, "vasharn light");
    if (!fx) return;
    fx->setPosition(centre());
    if (eng::SkeletonNode* sk = shownSkeleton()) fx->setScale(sk->getScaleX(), sk->getScaleY());
    playSkeletonAnimation(fx, "stand", false);
    addChild(fx, 2);
    removeAfter(fx, 3.f);
}

void B2DBodyNode::addRevieParticle() {
    // Only one revive effect is kept; a second revive replaces the first and restarts its time.
    if (reviveParticleNode) {
        reviveParticleNode->removeFromParent();
        reviveParticleNode = nullptr;
    }
    eng::ParticleSystem* ps = eng::ParticleSystem::create("Res/effects/particle/zv_hero_alive.plist");
    if (!ps) return;
    eng::Node* holder = eng::Node::create();
    holder->setPosition(getContentSize().width * 0.5f, getContentSize().height);
    ps->setAutoRemoveOnFinish(true);
    ps->setAnchorPoint({0.5f, 0.5f});
    holder->addChild(ps);
    addChild(holder, 2);
    reviveParticleNode = holder;
    // The particle system removes only itself when it finishes. The holder stays until
    // checkRevieParticleTime has counted this time down.
    reviveParticleTime = ps->getDuration();
}

void B2DBodyNode::checkRevieParticleTime(float dt) {
    if (!reviveParticleNode) return;
    reviveParticleTime -= dt;
    if (reviveParticleTime <= 0.f) {
        reviveParticleNode->removeFromParent();
        // Cleared together with the removal, because addRevieParticle would otherwise remove a
        // node that is already gone.
        reviveParticleNode = nullptr;
        reviveParticleTime = 0.f;
    }
}

// ---- target markers

void B2DBodyNode::addTargetSymbol(int slot) {
    static const char* const kMarkers[] = {"Res/control/target_waypoint_green.png", "Res/control/target_waypoint_yellow.png",
                                           "Res/control/target_waypoint_blue.png", "Res/control/target_waypoint_purple.png"};
    // The slot indexes both kMarkers and targetMarkers, so anything outside 0..3 must stop here.
    if (slot < 0 || slot > 3) return;
    // Replaces a marker of the same slot only; markers of other slots can stand on the unit beside
    // it.
    removeTargetSymbol(slot);
    eng::Sprite* m = eng::Sprite::create(kMarkers[slot]);
    if (!m) return;
    float top = 0.f;
    // The absolute scale keeps the height positive for a flipped skeleton. With a hit box top of
    // 120, a scale of 0.5 and a bar height of 8, the marker stands 60 + 8 + 10 = 78 above the
    // centre.
    if (eng::SkeletonNode* sk = shownSkeleton()) top = getPointHitBoxMaxY(sk->getSkeleton()) * std::abs(sk->getScaleY());
    const eng::Vec2 c = centre();
    m->setAnchorPoint({0.5f, 0.f});
    m->setPosition(c.x, c.y + top + combat.hpBarHeight + 10.f);
    addChild(m, 2);
    // The moves down and up cancel out, so the marker bobs without drifting away from its place.
    m->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveBy::create(0.3f, {0.f, -20.f}), eng::MoveBy::create(0.3f, {0.f, 20.f}), eng::DelayTime::create(0.1f)})));
    targetMarkers[size_t(slot)] = m;
}

void B2DBodyNode::removeTargetSymbol(int slot) {
    if (slot < 0 || slot > 3) return;
    if (eng::Sprite* m = targetMarkers[size_t(slot)]) m->removeFromParent();
    targetMarkers[size_t(slot)] = nullptr;
    // Slot 0 also carries the leader's target tint, which is cleared even if no marker was shown.
    if (slot == 0) leaderTargetTint = false;
}

void B2DBodyNode::addHeroAttackedTargetSymbol(B2DBodyNode* hero, B2DBodyNode* enemy) {
    // Marking the same enemy again does nothing, so its marker is not rebuilt and its bobbing not
    // restarted.
    if (!hero || !enemy || hero->markedTarget.get() == enemy) return;
    GameAINode* ai = enemy->ai();
    // A dead or vanishing enemy is refused before anything changes, so the hero's earlier mark
    // stays.
    if (!ai || ai->state == AI_STAT_DEAD || ai->state == AI_STAT_VANISH) return;
    // The old marker must go before markedTarget is overwritten, since that reference is how the
    // old enemy is found.
    if (B2DBodyNode* old = hero->markedTarget.get()) old->removeTargetSymbol(hero->partySlot);
    hero->markedTarget = enemy;
    enemy->addTargetSymbol(hero->partySlot);
}

void B2DBodyNode::delHeroAttackedTargetSymbol() {
    if (B2DBodyNode* t = markedTarget.get()) t->removeTargetSymbol(partySlot);
    markedTarget.reset();
}

// ---- skill moves

void B2DBodyNode::animation_Move(float distance) {
    skMoveAngle = facing;
    skMoveDistance = distance;
}

void B2DBodyNode::initSkAniMoveInfo() {
    skMoveAngle = 0.f;
    skMoveDistance = 0.f;
}

// The first value is the pull's angle, the second the distance left, which pullMove uses up.
void B2DBodyNode::initPullInfo() {
    pullValues[0] = 0.f;
    pullValues[1] = 0.f;
}

// ---- summons

namespace {

struct BossSummonRule {
    const char* summoner;
    const char* skill;  // null: any skill not listed before for the summoner
    std::vector<const char*> points;
    // True takes the points in turn by cast number, false picks one at random.
    bool byCast;
};

// The dummy points a scripted boss sends its summons to; null when the summon stays.
const BossSummonRule* bossSummonRule(const std::string& summoner, const std::string& skill, const std::string& summoned) {
    // The first matching row wins, so a summoner's row with a null skill must come after its rows
    // for named skills, or it would hide them.
    static const std::vector<BossSummonRule> kRules = {
        {"chmon_hmb1", nullptr, {"BAP1", "BAP2"}, false},
        {"chmon_deboss", nullptr, {"BAP21", "BAP22", "BAP23", "BAP24"}, false},
        {"chmon_dfboss1", "skboss_dum_3", {"BAP1", "BAP2", "BAP3", "BAP4"}, false},
        {"chmon_dfboss1", "skboss_dum_4", {"BAP11", "BAP12"}, true},
        {"chmon_sk26", "skboss_lich_2", {"BAP1", "BAP2", "BAP3"}, false},
        {"chmon_sk26", "skboss_lich_3", {"BAP1", "BAP2", "BAP3"}, false},
        {"chmon_sk26", nullptr, {"BAP11", "BAP12", "BAP13", "BAP14", "BAP15", "BAP16"}, true},
        {"chmon_dem20", "skboss_amol_a_2", {"BAP1", "BAP2", "BAP3"}, false},
        {"chmon_dem20", "skboss_amol_a_3", {"BAP11", "BAP13"}, false},
        {"chmon_dem20", nullptr, {"BAP12", "BAP14"}, true},
        {"chmon_dem21", "skboss_amol_a_2", {"BAP1", "BAP2", "BAP3"}, false},
        {"chmon_dem21", "skboss_amol_a_3", {"BAP11", "BAP13"}, false},
        {"chmon_dem21", "skboss_amol_a_4", {"BAP12", "BAP14"}, true},
        {"chmon_dem21", nullptr, {"BAP11", "BAP13"}, true},
        {"chmon_bgglm_b", "skgolem_boss_3", {"BAP1", "BAP2", "BAP3", "BAP4"}, false},
        {"chmon_bgglm_b", "skgolem_boss_4", {"BAP11", "BAP12"}, true},
    };
    // Checked before the table, because the null-skill row of this summoner would otherwise match.
    if (summoner == "chmon_sk26" && summoned == "chmon_hm15") return nullptr;
    for (const auto& r : kRules) {
        if (summoner != r.summoner) continue;
        if (!r.skill || skill == r.skill) return &r;
    }
    return nullptr;
}

constexpr int kMaxSummonCast = 16;
constexpr int kMaxSummonAlive = 32;

}  // namespace

// Works on the current skill record itself, so the clamped counts, the live count and maySummon
// carry over to the next run.
void B2DBodyNode::childUnitSummonRun() {
    _COMBAT_SKILL_INFO* s = skillNode_ ? skillNode_->currentSkill : nullptr;
    if (!s || s->pattern != pattern_summon || !world_) return;
    // 1. (counts from the tables are capped)
    s->castCount = std::clamp(s->castCount, 1, kMaxSummonCast);
    s->maxAlive = std::clamp(s->maxAlive, 1, kMaxSummonAlive);
    // Restarted on each run, even when the limit then lets no unit appear.
    s->currentSummonTime = s->summonTime;
    // Set only when a cast is still due at the limit. With 3 alive, a limit of 4 and 2 casts, the
    // first spawns and the second sets it; with 1 cast the limit is reached but summoning is
    // blocked only by the next run.
    bool full = false;
    for (int i = 0; i < s->castCount; ++i) {
        if (!s->maySummon) break;
        if (s->liveCount >= s->maxAlive) {
            full = true;
            break;
        }
        // 2. offset
        eng::Vec2 offset;
        // This skill puts its summons 150 units ahead of the unit, along its facing.
        if (s->id == "skmcny_kf_3") {
            float r = facing * 3.14159265f / 180.f;
            offset = {std::cos(r) * 150.f, std::sin(r) * 150.f};
        } else {
            // Up to 4 units either way on each axis, so several summons seldom stand on exactly
            // the same spot.
            float dx = float(uniformRand(0, 4)), dy = float(uniformRand(0, 4));
            if (uniformRand(0, 100000) % 100 < 50) dx = -dx;
            if (uniformRand(0, 100000) % 100 < 50) dy = -dy;
            offset = {dx, dy};
        }
        UnitSpawnRequest req;
        req.unitId = s->summonUnitId;
        req.level = combat.level;
        req.position = getPosition() + offset;
        req.map = map;
        req.summonerIndex = index;
        B2DBodyNode* spawned = world_->addEvtOneMonster(req);
        // A failed spawn uses up its cast but is not counted as alive.
        if (!spawned) continue;
        spawned->summoned = true;
        spawned->summonerIndex = index;
        s->liveCount += 1;
        // The rest is for bosses only; the summons of other units stay at the offset.
        if (!boss) continue;
        if (unitId == "chmon_sk26" && s->summonUnitId == "chmon_hm15") {
            // This summon makes the boss unbeatable through its own flag, apart from the one
            // animation events switch, so an "unbeat_off" event does not end it.
            unbeatable[1] = true;
            changeUnbeatAniNode(false);
            continue;
        }
        const BossSummonRule* rule = bossSummonRule(unitId, s->id, s->summonUnitId);
        if (!rule || rule->points.empty()) continue;
        // With two points, casts 0, 1 and 2 take the first, the second and the first again. The
        // random pick ends at size - 1 because the upper bound is included.
        size_t pick = rule->byCast ? size_t(i) % rule->points.size()
                                   : size_t(uniformRand(0, int(rule->points.size()) - 1));
        eng::Vec2 p = world_->getDummyObjectPosition(rule->points[pick]);
        // A missing dummy point reads (0, 0): the summon stays where it spawned.
        if (p.x == 0.f && p.y == 0.f) continue;
        spawned->setPosition(p);
        // The physics body has to be moved along with the node, or it would remain at the spawn
        // point.
        if (spawned->body) b2BodySetTransform(spawned->body, spawned);
    }
    // 3.
    if (full) s->maySummon = 0;
}

// ---- reset

void B2DBodyNode::resetEffects() {
    if (effectsOn) effectsOn->removeAllChildren();
    // Held weakly, since this node can disappear before the unit does.
    if (eng::Node* under = effectsUnder.get()) under->removeAllChildren();
    if (auraNode) {
        auraNode->removeFromParent();
        // The unbeatable flags are left as they are, so the next changeUnbeatAniNode call can
        // bring the aura back.
        auraNode = nullptr;
    }
    const _COMBAT_SKILL_INFO* s = skillNode_ ? skillNode_->currentSkill : nullptr;
    // Needs the dash to be still the current skill: if currentSkill is cleared before the reset,
    // the HUD menu and map scale are not touched.
    if (s && s->pattern == pattern_dash && world_) {
        if (UnitScene* scene = world_->getStagePlayScenePoint()) {
            scene->showHudMenu();
            scene->setMapScaleAni(1.2f, 0.5f);
        }
    }
}

// The pointer leads into the AI's own list, so use it at once and do not keep it while entries are
// added or removed. Null means no entry matches both values.
_DOT_ATK_INFO* B2DBodyNode::getOneDotInfo(int attacker, int attribute) {
    if (!ai_) return nullptr;
    for (auto& d : ai_->dots)
        if (d.attacker == attacker && d.attribute == attribute) return &d;
    return nullptr;
}

// ---- barrier bullets

void B2DBodyNode::changeBarrierPosition() {
    // Drops the references to bullets that no longer exist before walking the list.
    std::erase_if(barrierBullets, [](const eng::WeakRef<eng::Node>& r) { return !r.get(); });
    for (const auto& ref : barrierBullets) {
        auto* b = dynamic_cast<AttackBullet*>(ref.get());
        // Skips a bullet that has run out: no life time, no remaining time and no animations left.
        if (!b || (b->lifeTime <= 0.f && b->remainingTime <= 0.f && b->animations.empty())) continue;
        // This pattern keeps its distance from the unit by the stored bone offset; the others sit
        // on the unit's position.
        const eng::Vec2 to = b->skill.pattern == pattern_sword_c_effect ? getPosition() + b->boneOffset : getPosition();
        // Must be taken before the bullet moves, or it would be zero and the skeletons outside the
        // bullet would be left behind. If the unit went 10 to the right, they are shifted by 10
        // too.
        const eng::Vec2 delta = to - b->getPosition();
        b->setPosition(to);
        b->setLocalZOrder(getLocalZOrder() + 1);
        for (const BulletAnimation& a : b->animations) {
            eng::SkeletonNode* sk = a.skeleton.get();
            if (!sk || sk->getParent() == b) continue;  // the bullet's own children move with it
            sk->setPosition(sk->getPosition() + delta);
            if (a.layerKind == 1) sk->setLocalZOrder(getLocalZOrder() + 1);
        }
    }
}
