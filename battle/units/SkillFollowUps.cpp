// The follow-up bullets that hits fire: the combo bomb and the two novas, each placed at one
// unit and taken from a unit's own bomb skills (nothing is fired for a skill it lacks).
#include <cmath>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitWorld.h"
#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "engine/base/SafeFormat.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// The combo bomb and nova methods look up a skill among one unit's own bomb skills and hand it to
// fireBomb, which builds the bullet, places it on the map and registers it with the world. The
// splash method builds its bullet from an existing one instead. getAtkBulletExistTime supplies the
// lifetime of the bombs. The last two methods stand apart: one clears a fallen hero's displays,
// the other moves a boss through its phases.
constexpr int kAttrAttackRange = 49;
constexpr int kAttrAccNovaFirst = 56;  // acc_nova_water, _fire, _earth, _magic
constexpr int kAttrHitNovaFirst = 60;  // hit_nova_water, _fire, _earth, _magic

// The nova id of the largest positive of four attributes (the first wins ties), "" for none.
std::string novaIdOf(const B2DBodyNode* u, int first) {
    static const char* const kIds[4] = {"sk_nova_water", "sk_nova_fire", "sk_nova_earth", "sk_nova_magic"};
    int best = -1;
    // Starting at 0 with a strict comparison means zero and negative values never win. Values 5,
    // 8, 8, 0 pick the second entry, fire. The order of kIds has to match the order of the
    // attributes.
    float value = 0.f;
    for (int i = 0; i < 4; ++i) {
        const float v = u->combat.attr[size_t(first + i)];
        if (v > value) {
            value = v;
            best = i;
        }
    }
    return best < 0 ? std::string() : kIds[best];
}

// Builds a bullet of a bomb skill of `from` at `at`, owned by `owner`, aimed at `aim`.
void fireBomb(_COMBAT_SKILL_INFO* skill, B2DBodyNode* from, B2DBodyNode* owner, B2DBodyNode* aim,
              B2DBodyNode* at, const GameSkillNode* runner) {
    UnitWorld* w = from ? from->getWorld() : nullptr;
    if (!skill || !w || !at) return;
    AttackBullet* b = AttackBullet::create();
    // This has to run before the lines below, which read the bullet's own skill and attributes.
    b->setupFromOwner(from, *skill);
    b->copyBuffs(runner);
    b->owner = owner;
    b->target = aim;
    b->setWorld(w);
    b->setPosition(at->getPosition());
    b->travel = skill->travelExtra + b->attr[kAttrAttackRange];
    // The row times are written into the bullet's skill and not into the unit's record.
    b->lifeTime = b->remainingTime = GameSkillNode::getAtkBulletExistTime(b->skill);
    b->facing = owner ? owner->facing : 0.f;
    w->addToObjectLayer(at->map, b, 0);
    b->makeBulletAnimation(0);
    w->addAttackBullet(b);
    UnitScene* s = w->getStagePlayScenePoint();
    // An empty name or "-1" means the skill is silent.
    if (s && !skill->fireSound.empty() && skill->fireSound != "-1") s->playEffectSound(skill->fireSound);
}

// The nova message: "activate_nova" with the nova's localized name, in gold for 3 s.
void showNovaMessage(UnitWorld* w, const std::string& novaId) {
    UnitScene* s = w ? w->getStagePlayScenePoint() : nullptr;
    if (!s) return;
    const std::string name = getLocalString(records::tableField("skill_data", novaId, 1));
    s->showShortMessageB(eng::formatText(getLocalString("activate_nova"), name), "color_gold", 3.f);
}

}  // namespace

float GameSkillNode::getAtkBulletExistTime(_COMBAT_SKILL_INFO& skill) {
    float longest = 0.f;
    for (auto& r : skill.damages) {
        // Every row gets its time, but only the two attack kinds count for the result. A base of
        // 2, level 3 and 0.5 per level give 3.5 s.
        r.activeTime = r.timeBase + float(skill.level) * r.timePerLevel;
        if ((r.kind == "combat_attack" || r.kind == "magic_attack") && r.activeTime > longest) longest = r.activeTime;
    }
    return longest;
}

void GameSkillNode::makeComboBombAttackBullet(const std::string& bombId, AttackBullet*, B2DBodyNode* attacker,
                                              B2DBodyNode* hit) {
    if (!attacker) return;
    // A skill the attacker lacks comes back as null, and fireBomb then does nothing. The hit unit
    // is both the target and the place.
    fireBomb(attacker->getComboBombSkillInfo(bombId), attacker, attacker, hit, hit, this);
}

void GameSkillNode::makeAccNovaBombAttackBullet(B2DBodyNode* attacker, B2DBodyNode* hit) {
    if (!attacker) return;
    // The attacker's own attributes choose the nova, which goes off at the unit it hit.
    const std::string id = novaIdOf(attacker, kAttrAccNovaFirst);
    if (id.empty()) return;
    _COMBAT_SKILL_INFO* nova = attacker->getComboBombSkillInfo(id);
    if (!nova) return;  // a nova the unit does not have fires nothing
    fireBomb(nova, attacker, attacker, hit, hit, attacker->skillNode());
    showNovaMessage(attacker->getWorld(), id);
}

void GameSkillNode::makeHitNovaBombAttackBullet(B2DBodyNode* attacker, B2DBodyNode* hit) {
    if (!hit) return;
    // Here the roles are reversed: the unit that was hit chooses and owns the nova, and the
    // attacker is its target.
    const std::string id = novaIdOf(hit, kAttrHitNovaFirst);
    if (id.empty()) return;
    _COMBAT_SKILL_INFO* nova = hit->getComboBombSkillInfo(id);
    if (!nova) return;
    // Without an attacker the nova goes off at the hit unit itself and has no target.
    fireBomb(nova, hit, hit, attacker, attacker ? attacker : hit, hit->skillNode());
    showNovaMessage(hit->getWorld(), id);
}

void GameSkillNode::makeHitSplashAttackBullet(eng::SkeletonNode* effect, AttackBullet* source) {
    B2DBodyNode* u = unit();
    UnitWorld* w = source ? source->getWorld() : nullptr;
    if (!source || !w || !effect) return;
    AttackBullet* b = AttackBullet::create();
    b->skill = source->skill;
    // The skill was copied by value, so the source bullet keeps its own pattern.
    b->skill.pattern = pattern_area_splash;
    b->attr = source->attr;
    b->buffs = source->buffs;
    b->debuffs = source->debuffs;
    b->owner = source->owner.get();
    b->target = source->target.get();
    b->ownerKind = source->ownerKind;
    b->ownerLeader = source->ownerLeader;
    b->attackType = 3;
    b->splash = true;
    b->setWorld(w);
    b->travel = b->lifeTime = b->remainingTime = 0.f;
    b->setPosition(source->getPosition());
    // The splash shares the source's parent and drawing order. The map of this node's unit is used
    // only when the source has no parent.
    w->addToObjectLayer(source->getParent() ? source->getParent() : (u ? u->map : nullptr), b,
                        source->getLocalZOrder());
    b->adoptAnimation(effect);
    w->addAttackBullet(b);
}

void GameSkillNode::onPartyHeroDown() {
    B2DBodyNode* u = unit();
    if (!u) return;
    if (UnitWorld* w = u->getWorld(); w && w->skillDiskShown()) w->hideSkillDisk();
    if (u->effectsOn) u->effectsOn->removeAllChildren();
    if (eng::Node* under = u->effectsUnder.get()) under->removeAllChildren();
}

void GameAINode::checkMonBossActionType(UnitWorld*, B2DBodyNode* boss) {
    if (!boss) return;
    const float r = boss->hpRatio();
    const std::string& id = boss->unitId;
    // A phase only moves forward, and by one step per call. A boss with three thresholds that
    // drops from full health to 20% needs three calls to get from phase 0 to 3.
    int next = bossPhase;
    if (id == "chmon_hmb1") {
        if (bossPhase == 0 && r <= 0.5f) next = 1;
    } else if (id == "chmon_deboss" || id == "chmon_oc23" || id == "chmon_dem21") {
        if (bossPhase == 0 && r <= 0.6f) next = 1;
        else if (bossPhase == 1 && r <= 0.3f) next = 2;
    } else if (id == "chmon_dfboss1" || id == "chmon_sk26" || id == "chmon_bgglm_b") {
        if (bossPhase == 0 && r <= 0.75f) next = 1;
        else if (bossPhase == 1 && r <= 0.5f) next = 2;
        else if (bossPhase == 2 && r <= 0.25f) next = 3;
    }
    if (next != bossPhase) {
        bossPhase = next;
        // Each new phase starts counting its skills from 0.
        skillCounter = 0;
    }
}
