// A bullet's skill applied to one touched unit: attack rows with their elemental damage and
// every side effect of a hit, buff, debuff and damage-over-time rows, the floating numbers
// and the closing hit effects.
#include <algorithm>
#include <cmath>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/progress/GameStatistic.h"
#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "data/util/GameUtils.h"
#include "data/util/Language.h"
#include "engine/actions/Actions.h"
#include "engine/base/SafeFormat.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"

namespace {

// Index e means the same element in the attribute tables, in kBeats and in slots 0 to 4 of the
// numbers array, so a new order has to be made in all of them together.
constexpr int kElements = 5;
// attack_<e>, defence_<e>, resist_<e> of normal, water, fire, earth, wind.
constexpr int kAttackAttr[kElements] = {4, 5, 6, 7, 8};
constexpr int kDefenceAttr[kElements] = {9, 10, 11, 12, 13};
constexpr int kResistAttr[kElements] = {14, 15, 16, 17, 18};
// The element each element beats: normal beats wind, water fire, fire normal, earth water,
// wind earth.
constexpr int kBeats[kElements] = {4, 2, 0, 1, 3};

// Block, dodge, critical chance and penetration are chances in percent that are rolled per hit,
// while critical damage is a factor in percent, so 150 multiplies by 1.5.
constexpr int kAttrBlock = 19, kAttrDodge = 20, kAttrCritChance = 21, kAttrCritDamage = 22, kAttrPenetrate = 23;

// A roll below p: float(uniformRand(0, 100000) mod 100) < p.
bool rollBelow(float p) { return isRunProtRatio(p); }

float unitBuff(const B2DBodyNode* u, int attribute) {
    return u && u->skillNode() ? u->skillNode()->buffValue(attribute) : 0.f;
}

bool isPartyHero(const B2DBodyNode* u) { return u && u->kind == UNIT_KIND_HERO; }

// calcBuffOrDeBuffValue asks this before it changes the hp of a leader.
bool inLastStand(UnitWorld* w) { return w && w->vasharnData().running; }

}  // namespace

// The middle test takes a whole range of enumerators, so it depends on their order: a pattern
// inserted between pattern_area_buff and pattern_movable_area_debuff counts as a buff or debuff
// too.
bool isBuffDebuffPattern(int p) {
    return p == pattern_buff || p == pattern_debuff || (p >= pattern_area_buff && p <= pattern_movable_area_debuff) ||
           p == pattern_party_buff;
}
// pattern_party_buff is left out here; showNumbersAt adds it by hand when it picks the healing
// colours.
bool isHealPattern(int p) { return p == pattern_buff || p == pattern_area_buff || p == pattern_movable_area_buff; }
bool isDrainPattern(int p) {
    return p == pattern_debuff || p == pattern_area_debuff || p == pattern_movable_area_debuff;
}

// Returns the place in the list plus 33, so "Human" gives 33 and "Object" 41. The match is exact
// and case-sensitive; an unknown name gives -1, which must be tested before it is used as an
// index.
int AttackBullet::getSpeciesIndex(const std::string& s) {
    static const char* const kSpecies[] = {"Human", "Undead", "Demon", "Beast", "Orc",
                                           "Dwarf", "Elf",    "Cyborg", "Object"};
    for (int i = 0; i < 9; ++i)
        if (s == kSpecies[i]) return 33 + i;
    return -1;
}

// Scales the element numbers and the total separately, both cut to whole values. The total stays
// at 1 or more: 3.7 with factor 0.5 becomes 1, and so does a damage that was 0.
void AttackBullet::changeAttackkDamage(AttackNumbers& numbers, float* damage, float factor) const {
    for (int i = 0; i < kElements; ++i) numbers[size_t(i)] = int(float(numbers[size_t(i)]) * factor);
    if (damage) *damage = std::max(1.f, std::trunc(*damage * factor));
}

// Works out one attack row element by element. For a percent skill with base 100, 25 per level,
// level 2 and a normal attack of 200, the raw value is 300; armour makes it 30, a resist of 20
// makes it 24 and a normal defence of 200 makes it 22, stored as 220 in numbers[0]. On block or
// dodge the damage is 0 and numbers is left as the caller passed it.
int AttackBullet::calcAttackkDamage(B2DBodyNode* t, AttackNumbers& numbers, float* damage,
                                    const _COMBAT_SKILL_DAMAGE_INFO& row) {
    if (damage) *damage = 0.f;
    if (!t) return ATK_RESULT_BLOCK;
    const auto& ta = t->combat.attr;
    // 1., 2. block and dodge
    if (rollBelow(ta[kAttrBlock])) return ATK_RESULT_BLOCK;
    // Reached only when the block roll failed, so the chances don't add up: 20 block and 50 dodge
    // give 20% blocks and 40% dodges. Buffs raise the dodge chance but not the block chance.
    if (rollBelow(ta[kAttrDodge] + unitBuff(t, kAttrDodge))) return ATK_RESULT_DODGE;
    const float L = float(skill.level), B = float(row.base), P = float(row.perLevel);
    const bool percent = isPercentSkill();
    B2DBodyNode* o = owner.get();
    int result = ATK_RESULT_NORMAL;
    float sum = 0.f;
    for (int e = 0; e < kElements; ++e) {
        const int atk = kAttackAttr[e];
        float g = 0.f;
        // 3.
        if (percent)
            g = (buffValue(atk) + attr[size_t(atk)]) * (L * P + B) / 100.f;
        else if (row.attribute == ATTR_NAME_KEY_DB[atk])
            g = buffValue(atk) + B + L * P;
        // 4. armour
        if (!rollBelow(buffValue(kAttrPenetrate) + attr[kAttrPenetrate]) && g > 0.f) {
            // The penetration roll is made anew for each element, and when it succeeds this whole
            // block is skipped: the division by ten, resist, defence, the element bonus and the
            // resist result.
            g = g / 10.f;
            // Resist is a percentage of the value, buff and own attribute added; above 100 it
            // turns g negative, which the cut at step 6 brings back to 0.
            g = g - g * (unitBuff(t, kResistAttr[e]) + ta[size_t(kResistAttr[e])]) / 100.f;
            const float def = unitBuff(t, kDefenceAttr[e]) + ta[size_t(kDefenceAttr[e])];
            // Normal defence counts a hundredth per point, the other elements a full point: 200
            // normal defence takes off 2, 200 water defence takes off 200.
            g = e == 0 ? g - def / 100.f : g - def;
            const int beaten = kBeats[e];
            // The bonus needs the bullet to have this element itself and the target to show any
            // defence or resist of the element it beats. Only own attributes are looked at, not
            // buffs.
            if (attr[size_t(atk)] > 0.f &&
                (ta[size_t(kDefenceAttr[beaten])] > 0.f || ta[size_t(kResistAttr[beaten])] > 0.f))
                g *= 1.5f;
            // From 50 resist on the hit is reported as resisted, although its damage still counts.
            // A later critical or resist in this loop replaces the result.
            if (attr[size_t(atk)] > 0.f && ta[size_t(kResistAttr[e])] >= 50.f) result = ATK_RESULT_RESIST;
        }
        // 5. critical
        if (percent) {
            float bonus = 0.f;
            UnitWorld* w = world_;
            // With rolls from 0 to 99 a bonus of 100 makes the critical certain for a hero at a
            // tenth of its hp or less while this medal is active.
            if (o && isPartyHero(o) && o->hpRatio() <= 0.1f && w && w->isMedalActive("emblem_id_2")) bonus = 100.f;
            if (rollBelow(buffValue(kAttrCritChance) + attr[kAttrCritChance] + bonus)) {
                g *= (buffValue(kAttrCritDamage) + attr[kAttrCritDamage]) / 100.f;
                if (g > 0.f) result = ATK_RESULT_CRITICAL;
            }
        }
        // 6.
        if (g < 1.f) g = 0.f;
        // Anything under 1 was dropped to 0 just before, so many tiny element values can't add up
        // to a hit.
        sum += g;
        // Kept in tenths of a damage point; showNumbersAt divides by 10 again when it works out
        // what the elements leave over.
        numbers[size_t(e)] = int(g * 10.f);
    }
    // 7.
    if (sum > 1.f) {
        if (damage) *damage = sum;
        return result;
    }
    // Here the elements gave 1 or less together. A resist seen in the loop, or 100 resist to any
    // element, even one the bullet lacks, ends with no damage; otherwise the hit still costs 1.
    bool fullResist = result == ATK_RESULT_RESIST;
    for (int e = 0; e < kElements; ++e)
        if (ta[size_t(kResistAttr[e])] >= 100.f) fullResist = true;
    if (fullResist) return ATK_RESULT_RESIST;
    if (damage) *damage = 1.f;
    return result;
}

// Turns row r into one value and hands it to the target's skill node. *out is 0 for a bad row or
// unknown attribute, otherwise it holds the value even when no buff was added.
void AttackBullet::calcBuffOrDeBuffValue(B2DBodyNode* t, int r, int kind, float* out) {
    if (out) *out = 0.f;
    if (!t || r < 0 || size_t(r) >= skill.damages.size()) return;
    const _COMBAT_SKILL_DAMAGE_INFO& row = skill.damages[size_t(r)];
    const int a = getAttrNameKeyDbIndex(row.attribute);
    if (a < 0 || a >= kAttrCount) return;
    const float L = float(skill.level);
    // This skill changes hp directly instead of adding a buff. changeHpBarGauge has to follow the
    // addition, because it cuts hp back to maxHp.
    if (skill.id == "sk_sc_swd2") {
        const float v = float(row.base) + L * float(row.perLevel);
        if (!(t->leader && inLastStand(world_))) {
            t->combat.hp += v;
            t->changeHpBarGauge();
            t->hpBarBlankAni();
        }
        if (out) *out = v;
        return;
    }
    float v = L * float(row.perLevel) + float(row.base);
    // Percent skills take a share of the bullet's own attribute: level 2 with 5 per level and base
    // 10 gives 20, and of an attribute of 50 that is 10. The two exceptions use the 20 as it is.
    if (isPercentSkill() && skill.id != "sk_sf_pk1" && skill.pattern != pattern_dash) v = v * attr[size_t(a)] / 100.f;
    if (out) *out = v;
    // Values of 0 or less add nothing. The two falldown attributes become buffs only for the buff
    // and debuff patterns.
    if (v > 0.f && (isBuffDebuffPattern(skill.pattern) || (a != kAttrFalldownRatio && a != kAttrResistFalldown)))
        if (t->skillNode()) t->skillNode()->addBuffOrDeBuffSkill(skill, r, a, v, kind);
}

// Takes its numbers from row r if that row exists. Otherwise, say with r at -1, it uses the given
// attribute with the bullet's full value for 3 seconds, which the rounding below makes 3.3.
void AttackBullet::addDotAttack(B2DBodyNode* o, B2DBodyNode* t, int r, int attribute) {
    if (!t || !t->ai()) return;
    int a = -1;
    float value = 0.f, time = 0.f;
    if (r >= 0 && size_t(r) < skill.damages.size()) {
        const _COMBAT_SKILL_DAMAGE_INFO& row = skill.damages[size_t(r)];
        a = getAttrNameKeyDbIndex(row.attribute);
        if (a < 0 || a >= kAttrCount) return;
        const float L = float(skill.level);
        value = L * float(row.perLevel) + float(row.base);
        if (isPercentSkill()) value = value * attr[size_t(a)] / 100.f;
        time = row.timeBase + L * row.timePerLevel;
    } else if (attribute >= 0 && attribute < kAttrCount) {
        a = attribute;
        value = attr[size_t(a)];
        time = 3.f;
    } else {
        return;
    }
    // A whole number of seconds gets 0.3 s more, so the last tick still falls inside.
    if (time == std::floor(time)) time += 0.3f;
    if (o) {
        // The same attacker and attribute refresh the running entry instead of stacking a second
        // one. Without an owner this search is skipped, and a new entry is added with attacker -1.
        if (_DOT_ATK_INFO* d = t->getOneDotInfo(o->index, a)) {
            d->remainingTime = time;
            d->value = value;
            d->tickTimer = 0.f;
            return;
        }
    }
    _DOT_ATK_INFO d;
    d.attacker = o ? o->index : -1;
    d.skillId = skill.id;
    d.remainingTime = time;
    d.value = value;
    d.attribute = a;
    d.tickTimer = 0.f;
    std::string auraName = records::tableField("skill_buff_aura_data", getAttrKeyWithNumber(a), 2);
    // The aura is written into d, so this has to come before push_back copies d into the list.
    if (!auraName.empty() && auraName != "-1" && t->skillNode()) t->skillNode()->addBuffDebuffAuraAni(&d.aura, auraName);
    t->ai()->dots.push_back(d);
}

// ---- numbers

void AttackBullet::showAtkValue(B2DBodyNode* t, const AttackNumbers& numbers, float damage, int result,
                                const AttackHitPoint& hit, const _COMBAT_SKILL_DAMAGE_INFO& row) {
    if (!t) return;
    showNumbersAt(t, hit.point, hit.hitBoxTop, numbers, damage, result, row);
}

// Slots 0 to 4 hold the elements, 6 and 7 the hp and mp amounts, and slot 5 is not read but filled
// with the damage the elements don't explain. A minimum hit of 1 with empty element slots
// therefore shows as "1".
void AttackBullet::showNumbersAt(B2DBodyNode* t, eng::Vec2 at, float top, const AttackNumbers& numbers,
                                 float damage, int result, const _COMBAT_SKILL_DAMAGE_INFO& row) {
    UnitWorld* w = world_;
    if (!w || !t->map) return;
    const bool heal = isHealPattern(skill.pattern) || skill.pattern == pattern_party_buff;
    const bool pointRow = row.attribute == "hitpoint" || row.attribute == "manapoint";
    const int z = t->getLocalZOrder();
    auto place = [&](eng::Node* holder) {
        int j = getRandom(20);
        if (getRandom(100) < 50) j = -j;
        // One random offset moves both coordinates, so numbers that appear together spread along a
        // diagonal above the hit box.
        holder->setPosition({at.x + float(j), top + 50.f + float(j)});
        holder->setScale(0.5f);
        w->addToObjectLayer(t->map, holder, z);
        holder->runAction(eng::ScaleTo::create(0.3f, 1.f));
        // The holder takes itself off the layer at the end of this sequence.
        holder->runAction(eng::Sequence::create({eng::MoveBy::create(0.4f, {0.f, 30.f + float(getRandom(10))}),
                                                 eng::DelayTime::create(0.1f), eng::RemoveSelf::create()}));
    };
    static const char* const kColourKeys[5] = {"attack_normal", "attack_water", "attack_fire", "attack_earth",
                                               "attack_wind"};
    static const char* const kIcons[5] = {nullptr, "Res/icon/attributeicon/waterdamage.png",
                                          "Res/icon/attributeicon/firedamage.png",
                                          "Res/icon/attributeicon/earthdamage.png",
                                          "Res/icon/attributeicon/winddamage.png"};
    float rest = damage;
    for (int s = 0; s < 8; ++s) {
        int n = numbers[size_t(s)];
        if (s == 5) {
            // Reached after slots 0 to 4 have been subtracted: damage 30 with 220 in slot 0 leaves
            // 8. Rows for hitpoint or manapoint show nothing here.
            n = pointRow ? 0 : int(rest);
        } else {
            if (n <= 0) continue;
            rest -= float(n) / 10.f;
        }
        if (n <= 0) continue;
        eng::Color3B colour{0, 0, 0};
        const char* icon = nullptr;
        if (s < 5) {
            colour = getAttriColor(kColourKeys[s]);
            icon = kIcons[s];
        } else if (s == 6) {
            colour = heal ? eng::Color3B{0, 255, 0} : eng::Color3B{255, 0, 255};
            icon = heal ? "Res/icon/attributeicon/hp.png" : nullptr;
        } else if (s == 7) {
            colour = heal ? eng::Color3B{0, 200, 200} : eng::Color3B{0, 0, 255};
            icon = "Res/icon/attributeicon/mp.png";
        }
        // Damage taken by heroes is red whatever its element, while the icon and the hp and mp
        // colours stay.
        if (s != 6 && s != 7 && isPartyHero(t)) colour = {255, 0, 0};
        auto* holder = eng::Node::create();
        float x = 0.f;
        if (icon) {
            auto* sp = eng::Sprite::create(icon);
            sp->setAnchorPoint({0.f, 0.5f});
            holder->addChild(sp);
            x = sp->getContentSize().width;
        }
        auto* label = eng::Label::createWithBMFont("Res/font/font_koolbeans.fnt", eng::formatText("%d", n));
        label->setAnchorPoint({0.f, 0.5f});
        label->setColor(colour);
        label->setPosition({x, 0.f});
        label->setName("atk_value");
        holder->addChild(label);
        holder->setName("atk_value_holder");
        place(holder);
    }
    const char* image = nullptr;
    if (result == ATK_RESULT_BLOCK) image = "block.png";
    else if (result == ATK_RESULT_DODGE) image = "miss.png";
    else if (result == ATK_RESULT_CRITICAL) image = "critical.png";
    else if (result == ATK_RESULT_RESIST && t->ai() && t->ai()->resistLabelTimer <= 0.f) {
        image = "resist.png";
        // Holds back further resist labels on this unit until its timer has run down to 0, so
        // rapid hits don't pile them up.
        t->ai()->resistLabelTimer = 1.f;
    }
    if (image) {
        auto* holder = eng::Node::create();
        holder->setName(std::string("atk_result_") + image);
        holder->addChild(eng::Sprite::create(getLocalImgFname(image)));
        place(holder);
    }
}
