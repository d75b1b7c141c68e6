// One bullet applied to one touched unit, row by row: attack rows with immunity, the attack
// side effects (amplify, species, steal, reflect, combo blast, novas, knockback, falldown),
// death, the kill combo, the gold box and the last stand; buff, debuff and damage-over-time
// rows; then the closing hit effects.
#include <algorithm>
#include <cmath>

#include "battle/units/AttackBullet.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/progress/GameStatistic.h"
#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "engine/base/SafeFormat.h"

namespace {

// These numbers index the attribute arrays and also serve as attribute ids in buff lookups, so
// both uses must stay in step.
constexpr int kAttrHpSuck = 25, kAttrMpSuck = 26, kAttrHpHit = 31, kAttrMpHit = 32, kAttrComboBlast = 42;
constexpr int kAttrDotFirst = 44, kAttrDotLast = 47, kAttrAccNova = 50, kAttrHitNova = 51;
constexpr int kAttrKnockbackR = 52, kAttrKnockback = 53, kAttrReflect = 54, kAttrGoldBox = 64;
constexpr int kKillComboMax = 10;
constexpr int kAiTypeTransform = 8;

// Gives 0 for a null unit or one without a skill node, which lets callers pass an owner that has
// left the battle.
float unitBuff(const B2DBodyNode* u, int attribute) {
    return u && u->skillNode() ? u->skillNode()->buffValue(attribute) : 0.f;
}
// A unit without an AI node counts as dead, so alive() being true also proves that ai() is not
// null.
int stateOf(const B2DBodyNode* u) { return u && u->ai() ? u->ai()->state : AI_STAT_DEAD; }
bool alive(const B2DBodyNode* u) { return u && stateOf(u) != AI_STAT_DEAD && stateOf(u) != AI_STAT_VANISH; }
bool isPartyHero(const B2DBodyNode* u) { return u && u->kind == UNIT_KIND_HERO; }
bool isAttackRow(const _COMBAT_SKILL_DAMAGE_INFO& r) { return r.kind == "combat_attack" || r.kind == "magic_attack"; }

float angleFromTo(eng::Vec2 from, eng::Vec2 to) {
    // atan2 gives -180 to 180 degrees, and negative angles are shifted up: straight down is -90
    // and becomes 270.
    float a = std::atan2(to.y - from.y, to.x - from.x) * 180.f / float(M_PI);
    return a < 0.f ? a + 360.f : a;
}

eng::Vec2 hitBoxCentre(const B2DBodyNode* u) { return u->getPosition(); }

}  // namespace

void AttackBullet::applyAttackDamage(B2DBodyNode* t, const AttackHitPoint& hit, bool* struckAlive) {
    if (!t) return;
    bool landed = false;
    const float elapsed = lifeTime - remainingTime;
    for (size_t i = 0; i < skill.damages.size(); ++i) {
        const _COMBAT_SKILL_DAMAGE_INFO& row = skill.damages[i];
        if (isAttackRow(row)) {
            // A row with active time 0 works for the bullet's whole life. Otherwise it stops once
            // the elapsed time passes it: with life 5 and 3 remaining, elapsed is 2, so a row of
            // 1.5 is skipped and one of 2 still applies.
            if (row.activeTime == 0.f || row.activeTime >= elapsed) applyAttackRow(t, hit, i, struckAlive, &landed);
            continue;
        }
        B2DBodyNode* o = owner.get();
        float v = 0.f;
        if (row.kind == "magic_buff") {
            // A disk-area release and the two area-buff patterns buff the touched unit; other
            // patterns buff the owner.
            if (skill.control == release_disk_area_type) {
                if (alive(t)) calcBuffOrDeBuffValue(t, int(i), BUFF_KIND_BUFF, &v);
            } else if (skill.pattern != pattern_area_buff && skill.pattern != pattern_movable_area_buff) {
                if (alive(o)) calcBuffOrDeBuffValue(o, int(i), BUFF_KIND_BUFF, &v);
                else owner.reset();
            } else if (alive(t)) {
                calcBuffOrDeBuffValue(t, int(i), BUFF_KIND_BUFF, &v);
            }
            const int p = skill.pattern;
            // The buff value doubles as the falldown chance, and the target's resistance gets its
            // own roll. The stay time is set before the state change and grows with level: base 1,
            // 0.2 per level and level 5 give 2 seconds.
            if (p != pattern_buff && p != pattern_area_buff && p != pattern_movable_area_buff &&
                p != pattern_party_buff && row.attribute == "falldown_ratio" && v > 0.f && isRunProtRatio(v) &&
                !isRunProtRatio(t->combat.loadedAttr[kAttrResistFalldown]) && t->ai() && alive(t)) {
                t->ai()->setFallDownStayTime(row.timeBase + float(skill.level) * row.timePerLevel);
                t->ai()->changeAiStat(world_, t, AI_STAT_FALLDOWN);
            }
        } else if (row.kind == "magic_debuff") {
            if (alive(t)) calcBuffOrDeBuffValue(t, int(i), BUFF_KIND_DEBUFF, &v);
        } else if (row.kind == "dot_attack") {
            if (alive(t)) addDotAttack(owner.get(), t, int(i), -1);
        }
    }
    // Damage over time from the owner's copied attributes is added once per application, not per
    // row; row -1 marks that no skill row stands behind it.
    if (!isBuffDebuffPattern(skill.pattern))
        for (int a = kAttrDotFirst; a <= kAttrDotLast; ++a)
            if (attr[size_t(a)] > 0.f) addDotAttack(owner.get(), t, -1, a);
    // Only an attack row that got past immunity and is not a dodge_ratio row sets this, so blocked
    // hits and pure buffs skip the flash, hit effect and sound.
    if (!landed) return;
    if (isPartyHero(t)) t->hitWhiteFlashActionRun();
    else t->hitTintActionRun();
    t->changeHpBarGauge();
    t->makeHitEffectAnimation(hit.point, this);
    UnitScene* s = world_ ? world_->getStagePlayScenePoint() : nullptr;
    if (s && !skill.hitText.empty() && skill.hitText != "-1") s->playEffectSound(skill.hitText);
    B2DBodyNode* o = owner.get();
    if (s && o && isPartyHero(o) && o->leader) s->showAttackedMonsterInfo(t);
}

void AttackBullet::applyAttackRow(B2DBodyNode* t, const AttackHitPoint& hit, size_t i, bool* struckAlive,
                                  bool* landed) {
    const _COMBAT_SKILL_DAMAGE_INFO& row = skill.damages[i];
    UnitWorld* w = world_;
    UnitScene* s = w ? w->getStagePlayScenePoint() : nullptr;
    B2DBodyNode* o = owner.get();
    const float L = float(skill.level);
    const bool lastStand = w && w->vasharnData().running;
    // 1.
    AttackNumbers numbers{};
    float damage = 0.f;
    if (o && o->leader && s) s->screenEffect_Shake_s();
    // 2. immunity
    int result = ATK_RESULT_NORMAL;
    // Any one of these blocks the row: a flag on the unit, a decided battle, a play state other
    // than 1, or, for party heroes, the last stand, its shield or the debug switch.
    const bool immune = t->unbeatable[2] || t->unbeatable[0] || t->unbeatable[1] || (w && w->hasBattleResult()) ||
                        (s && s->playState() != 1) ||
                        (isPartyHero(t) && w && (lastStand || w->vasharnData().shieldOn)) ||
                        (isPartyHero(t) && s && s->debugSwitches().partyImmune);
    if (immune) {
        result = ATK_RESULT_BLOCK;
    } else if (row.attribute == "hitpoint") {
        // Point rows are flat and skip the damage formula: level 3 with 20 per level and base 50
        // gives 110.
        damage = L * float(row.perLevel) + float(row.base);
        numbers[6] = int(damage);
    } else if (row.attribute == "manapoint") {
        damage = L * float(row.perLevel) + float(row.base);
        numbers[7] = int(damage);
    } else if (row.attribute != "dodge_ratio") {
        result = calcAttackkDamage(t, numbers, &damage, row);
        if (result == ATK_RESULT_CRITICAL && o && o->leader && alive(o) && s) {
            if (skill.pattern == pattern_bullet || skill.pattern == pattern_sword_effect)
                s->setSkillScreenEffect(true, 5, "");
            s->screenEffect_Shake_s();
        }
    }
    // Leaves before any side effect and before the struck and landed flags are touched; only the
    // block result is shown.
    if (immune) {
        showAtkValue(t, numbers, 0.f, result, hit, row);
        return;
    }
    const bool mpRow = row.attribute == "manapoint";
    const int p = skill.pattern;
    if (isBuffDebuffPattern(p)) {
        // 4.
        if (damage > 0.f) showAtkValue(t, numbers, damage, result, hit, row);
    } else {
        // 5a. damage amplify
        const float amp = unitBuff(t, kAttrDmgAmplify);
        // A negative value means the target takes more damage: -0.2 turns 100 into 120. The value
        // was read before the entry is refreshed and stacked, so the new stack counts from the
        // next row or hit on.
        if (amp < 0.f && t->skillNode()) {
            if (_BUFF_DEBUFF_INFO* e = getOneBuffDebuffInfo(kAttrDmgAmplify, t->skillNode()->debuffs)) {
                e->remainingTime = e->duration;
                // The stack limit follows the level of the skill that hits now, so level 3 allows
                // up to 6 stacks.
                const int cap = 2 * skill.level;
                if (e->stackCount < cap) {
                    e->stackCount = std::min(e->stackCount + 1, cap);
                    e->value = e->baseValue * float(e->stackCount);
                }
            }
            damage = damage - damage * amp;
        }
        // 5b. species
        if (o) {
            const int sp = getSpeciesIndex(t->speciesKey);
            if (sp >= 33 && sp <= 41) {
                // Attribute and buff are percentages whose sum is capped at three times the
                // damage: 20 plus 10 gives 0.3, so 100 becomes 130.
                const float bonus = std::min(3.f, (o->combat.attr[size_t(sp)] + unitBuff(o, sp)) / 100.f);
                const float extra = damage * bonus;
                damage += extra;
                for (int k = 0; k < 8; ++k)
                    if (numbers[size_t(k)] > 0) {
                        // Element numbers are shown at ten times the damage, so 30 extra adds 300.
                        // Only the first positive number gets it, which keeps the bonus from being
                        // shown twice.
                        numbers[size_t(k)] += int(extra * 10.f);
                        break;
                    }
            }
        }
        // 5c.
        const float hpHit = unitBuff(t, kAttrHpHit), mpHit = unitBuff(t, kAttrMpHit);
        const float combo = o ? unitBuff(o, kAttrComboBlast) : 0.f;
        // The attribute comes from the bullet's copy and survives the owner, while the buff part
        // is read live and falls to 0 without one.
        const float stealHp = attr[kAttrHpSuck] + unitBuff(o, kAttrHpSuck);
        const float stealMp = attr[kAttrMpSuck] + unitBuff(o, kAttrMpSuck);
        // 5d. elemental feedback
        for (int k = 1; k <= 4; ++k)
            if (numbers[size_t(k)] > 0 && w) {
                const std::string f = w->getSkillElementalFeedbackFileName(k - 1);
                if (!f.empty()) t->showSkillElementalFeedbackType(f, 0.5f);
            }
        // 5e.
        if (t->combat.aiTypeColumn1 == 0 && t->ai() && stateOf(t) != AI_STAT_ATTACK && stateOf(t) != AI_STAT_HIT &&
            alive(t))
            t->ai()->changeAiStat(w, t, AI_STAT_HIT);
        // 5f. combo blast
        if (o && combo > 0.f && o->ai()) {
            GameAINode* oai = o->ai();
            oai->comboTimer = 1.f;
            // 99999 marks a countdown that has not begun. With a value of 5 the first hit loads 5,
            // the next five count down to 0 and the sixth hit fires; after the reload it fires on
            // every fifth hit.
            if (oai->comboCountdown == 99999) oai->comboCountdown = int(combo);
            else oai->comboCountdown -= 1;
            if (oai->comboCountdown < 1) {
                const _BUFF_DEBUFF_INFO* e = getOneBuffDebuffInfo(kAttrComboBlast, o->skillNode()->buffs);
                if (e && o->skillNode())
                    o->skillNode()->makeComboBombAttackBullet(eng::formatText("%s_bomb", e->skillId), this, o, t);
                oai->comboCountdown = int(combo);
            }
        }
        // 5g. steal
        if (o && !(o->leader && lastStand)) {
            if (stealHp > 0.f) {
                o->combat.hp += stealHp;
                o->changeHpBarGauge();
                o->hpBarBlankAni();
            }
            if (stealMp > 0.f) o->combat.mp = std::min(o->combat.maxMp, o->combat.mp + stealMp);
        }
        // 5h.
        t->combat.mp = std::min(t->combat.maxMp, t->combat.mp + mpHit);
        // Added before the damage is subtracted, so it can save the unit: 10 HP plus 5 against 12
        // damage leaves 3.
        if (!(t->leader && lastStand)) t->combat.hp += hpHit;
        // 5i. reflect
        const float reflect = t->combat.attr[kAttrReflect];
        // On a successful roll of 30 the target takes nothing, and the owner loses the given
        // percentage: 100 damage at 40 costs it 40. Bosses are exempt as owners. The floor of
        // 0.001 HP means reflection alone cannot kill.
        if (reflect > 0.f && isRunProtRatio(30.f) && o && !o->boss) {
            AttackHitPoint at{hitBoxCentre(o), o->getPosition().y + o->getContentSize().height};
            showNumbersAt(o, at.point, at.hitBoxTop, numbers, damage, result, row);
            const float reflected = damage * reflect / 100.f;
            if (mpRow) o->combat.mp = std::max(0.f, o->combat.mp - reflected);
            else o->combat.hp = std::max(0.001f, o->combat.hp - reflected);
            damage = 0.f;
        } else {
            showAtkValue(t, numbers, damage, result, hit, row);
        }
    }
    // 6. apply
    const bool pointRow = row.attribute == "hitpoint" || mpRow;
    if (pointRow && isHealPattern(p)) {
        // The leader cannot be healed out of its last stand by these rows.
        if (!(t->leader && lastStand)) {
            if (mpRow) t->combat.mp = std::min(t->combat.maxMp, t->combat.mp + damage);
            else t->combat.hp = std::min(t->combat.maxHp, t->combat.hp + damage);
        }
    } else if (pointRow && isDrainPattern(p)) {
        if (mpRow) t->combat.mp = std::max(0.f, t->combat.mp - damage);
        else t->combat.hp -= damage;
    } else {
        if (mpRow) t->combat.mp = std::max(0.f, t->combat.mp - damage);
        else t->combat.hp -= damage;
        // Positive damage from this branch moves a unit from activity 2 to 1 and restores its
        // physics body; heal and drain rows do not.
        if (damage > 0.f && t->activity == 2 && w) {
            t->activity = 1;
            t->setReviveB2DBody(w->getPhysicsWorld());
            t->changeAnimationColor();
        }
    }
    // 7. death
    if (t->combat.hp <= 0.f && alive(t)) applyDeath(o, t);
    else if (t->combat.hp <= 0.f) t->combat.hp = 0.f;
    // 8. boss
    if (t->boss) {
        if (t->ai()) t->ai()->checkMonBossActionType(w, t);
        if (s) s->setBossMonHpGauge();
    }
    // 9. transformation
    if (t->combat.aiType == kAiTypeTransform && alive(t) && t->hpRatio() < 0.3f) {
        t->activity = 0;
        if (stateOf(t) < AI_STAT_ATTACK) t->ai()->changeAiStat(w, t, AI_STAT_TRANSFORM_CASTING);
        t->changeAnimationColor();
    }
    // 10.
    if (isPartyHero(t) && s) {
        s->changeHeroHpBarRatio(t->unitId, t->hpRatio() * 100.f);
        s->changeHeroMpBarRatio(t->unitId, t->mpRatio() * 100.f);
    }
    // 11. knockback of the skill
    if (!isPartyHero(t) && t->combat.aiTypeStatic == 0 && t->knockbackAllowed == 1 && skill.knockback > 0.f) {
        // The angle runs from the bullet to the unit, so the push leads away from the bullet. A
        // unit killed by this hit is thrown a fixed 100.
        t->skMoveAngle = angleFromTo(getPosition(), t->getPosition());
        t->knockbackDistance = stateOf(t) == AI_STAT_DEAD ? 100.f : skill.knockback;
    }
    // 12.
    if (!isBuffDebuffPattern(p) && stateOf(t) != AI_STAT_DEAD) {
        if (o && o->ai()) {
            GameAINode* oai = o->ai();
            // Needs at least five counted hits, a successful chance roll and a failed resistance
            // roll. The counter is cleared only on success, so a failed roll can be repeated at
            // the next hit.
            if (oai->falldownHits > 4 && isRunProtRatio(attr[kAttrFalldownRatio] + unitBuff(o, kAttrFalldownRatio)) &&
                !isRunProtRatio(t->combat.loadedAttr[kAttrResistFalldown]) && alive(t)) {
                t->ai()->changeAiStat(w, t, AI_STAT_FALLDOWN);
                oai->falldownHits = 0;
            }
            // Runs after the skill's own knockback and overwrites its distance when the roll
            // succeeds.
            if (t->combat.aiTypeStatic == 0 && t->combat.aiTypeColumn1 == 1 && o->combat.attr[kAttrKnockbackR] > 0.f &&
                isRunProtRatio(o->combat.attr[kAttrKnockbackR])) {
                t->skMoveAngle = angleFromTo(getPosition(), t->getPosition());
                t->knockbackDistance = o->combat.attr[kAttrKnockback];
            }
            const float acc = o->combat.attr[kAttrAccNova];
            // The flag allows one such nova per bullet, however many units it touches.
            if (acc > 0.f && !novaFired && float(oai->accHits) >= acc) {
                novaFired = true;
                oai->accHits = 0;
                if (o->skillNode()) o->skillNode()->makeAccNovaBombAttackBullet(o, t);
            }
        }
        if (t->combat.attr[kAttrHitNova] > 0.f && t->ai()) {
            GameAINode* tai = t->ai();
            // From a counter of 0, six hits raise it to 6 and the seventh is the first that can
            // fire, and only at 30 percent HP or less. A failed roll keeps the counter growing, up
            // to 100.
            if (t->hpRatio() <= 0.3f && tai->hitNovaCounter >= 6 && isRunProtRatio(t->combat.attr[kAttrHitNova])) {
                tai->hitNovaCounter = 0;
                if (t->skillNode()) t->skillNode()->makeHitNovaBombAttackBullet(o, t);
            } else {
                tai->hitNovaCounter = std::min(100, tai->hitNovaCounter + 1);
            }
        }
        // Reached only if the unit is not dead after this row and the pattern is not a buff or
        // debuff.
        if (struckAlive) *struckAlive = true;
    }
    // 13.
    if (row.attribute != "dodge_ratio") *landed = true;
}

// Does not always kill: it settles kill rewards and then picks the unit's fate. The caller must
// have checked alive(t), since the AI node is used below without a test.
void AttackBullet::applyDeath(B2DBodyNode* o, B2DBodyNode* t) {
    UnitWorld* w = world_;
    UnitScene* s = w ? w->getStagePlayScenePoint() : nullptr;
    t->combat.hp = 0.f;
    if (t->combat.aiType == kAiTypeTransform) {
        // Returns before any reward, so the first form gives no combo, gold box or kill count.
        t->combat.hp = 0.001f;
        return;
    }
    // kill combo
    if (o && isPartyHero(o) && !t->summoned && w) {
        if (UnitKillCombo* kc = w->killComboRecord()) {
            // A kill while the timer still runs extends the combo, a later one restarts it at 1,
            // and either sets the timer back to 5.
            kc->count = kc->timer > 0.f ? kc->count + 1 : 1;
            kc->timer = 5.f;
            int cap = 5;
            if (B2DBodyNode* l = w->getHeroLeaderB2DBodyNode())
                cap = int(100.f * l->combat.upgradeRatio[15]) + int(100.f * l->combat.upgradeRatio[16]) + 5;
            kc->count = std::min({kc->count, cap, kKillComboMax});
            t->killCombo = kc->count;
            w->showKillComboCount(t, kc->count);
        }
    }
    // gold box
    if (o && o->combat.attr[kAttrGoldBox] > 0.f && o->ai()) {
        o->ai()->goldBoxKills += 1;
        // With an attribute of 20 the twentieth counted kill gives the box and the count starts
        // over.
        if (float(o->ai()->goldBoxKills) >= o->combat.attr[kAttrGoldBox]) {
            o->ai()->goldBoxKills = 0;
            if (w)
                w->showNoticeText(eng::formatText(getLocalString("msg_loot_item"),
                                                  getLocalString(records::tableField("item_data", "ithbox0", 1))),
                                  "color_gold", 3.f);
            if (s) {
                s->addPlayingRewardItem("ithbox0", 1, "icon_hbox_0.png");
                s->showGetItemInfo("ithbox0", "icon_hbox_0.png");
            }
        }
    }
    const bool lastStand = w && w->vasharnData().running;
    if (lastStand && t->kind == UNIT_KIND_MONSTER) {
        w->vasharnData().kills += 1;
        if (t->boss || t == w->stageBossUnit()) {
            if (GameStatistic* st = GameStatistic::peekInstance()) st->addVasharnSkillBossMonKill();
            GamePlayCommonInfo::getInstance()->checkAchievementVasharnSkillBossMonsterKill();
        }
    }
    GameAINode* ai = t->ai();
    // Others die at once. A leader that is not attacking starts the last stand if its cooldown is
    // over, and dies otherwise; while the last stand already runs, its state is left alone.
    if (!t->leader) {
        ai->changeAiStat(w, t, AI_STAT_DEAD);
    } else if (ai->state == AI_STAT_ATTACK) {
        // The leader keeps 0 HP and its attack; the end of the action decides.
    } else if (w && !lastStand) {
        if (w->vasharnData().cooldown <= 0.f) startLastStand(w, t);
        else ai->changeAiStat(w, t, AI_STAT_DEAD);
    }
    if (isPartyHero(t) && t->skillNode()) t->skillNode()->onPartyHeroDown();
}

// The leader needs both an AI node and a skill node here.
void AttackBullet::startLastStand(UnitWorld* w, B2DBodyNode* leader) {
    VASHARN_DATA_INFO& v = w->vasharnData();
    GameAINode* ai = leader->ai();
    const _COMBAT_SKILL_INFO* first = leader->combat.vasharnSkills.empty() ? nullptr : &leader->combat.vasharnSkills.front();
    // Without a usable first skill there is nothing to run, so the leader dies normally and the
    // last stand is never marked as running.
    if (!first || first->id.empty() || first->id == "-1") {
        ai->changeAiStat(w, leader, AI_STAT_DEAD);
        return;
    }
    // From here on, attack rows treat party heroes as immune and withhold healing from the leader.
    v.running = true;
    v.value0 += 1;
    if (GameStatistic* st = GameStatistic::peekInstance()) st->addVasharnSkillRunUnitList(leader->unitId);
    if (ai->state != AI_STAT_IDLE) {
        w->showAniDistInit();
        ai->changeAiStat(w, leader, AI_STAT_IDLE);
    }
    GameSkillNode* r = leader->skillNode();
    // Skills still waiting are dropped so that the last-stand skill is the only one queued.
    r->clearRunQueue();
    r->addRunSkill(&leader->combat.vasharnSkills.front());
    if (UnitScene* s = w->getStagePlayScenePoint()) s->checkVasharnCommonMsgPopupShow();
}
