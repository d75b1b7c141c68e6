/*
 * Builds the combat values of a hero or monster unit from its record and the data tables, and
 * works out what running a skill costs. The two entry functions look in a shared store first; on a
 * miss a blank set gets its attributes and skill ids, getCombatSkillInfo fills those skills from
 * the skill tables, and the result is kept and copied out. A change of the table version empties
 * the store. The drop is picked at random for each call and stays out of the store. Skill ids must
 * be listed before their rows are applied, and ranges read before the attack range is chosen.
 */
#include "battle/units/CombatValues.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "battle/units/SkillKeywords.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Medals.h"
#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "data/util/KeptValues.h"

using records::fieldCount;
using records::tableField;
using records::tableRow;
using records::toFloat;
using records::toInt;

namespace {

// In these tables "-1" marks an empty cell. fieldOf also returns it for a missing row, so isNone
// covers both cases.
constexpr const char* kNone = "-1";

bool isNone(const std::string& s) { return s.empty() || s == kNone; }

std::string fieldOf(const std::string* row, int n) { return row ? table_text::field(*row, n) : std::string(kNone); }
// A number field of a row, or the fallback when the row has no such field.
float numberOf(const std::string* row, int n, float fallback) {
    // The fallback stands in for a missing row or column; a cell that holds -1 is returned as -1.
    const std::optional<std::string_view> f = row ? table_text::fieldView(*row, n) : std::nullopt;
    return f ? toFloat(std::string(*f)) : fallback;
}

// A range of -1 cannot win in checkAtkDistBySkill, so a skill without table rows leaves the unit's
// attack range alone.
_COMBAT_SKILL_INFO newSkill(const std::string& id, int level, bool basicAttack) {
    _COMBAT_SKILL_INFO s;
    s.id = id;
    s.level = level;
    s.basicAttack = basicAttack;
    s.range = -1;
    return s;
}

// "char_data" columns shared by heroes and monsters (words 143 to 169), and column 12.
void readCharData(_ST_COMBAT_INFO* info, const std::string& unitId, CombatUnitFields* fields) {
    const std::string* row = tableRow("char_data", unitId);
    // Split once here, since many columns are read from the one row. A unit without a row gets 0
    // for its numbers.
    const std::vector<std::string_view> cells = row ? table_text::fieldViews(*row) : std::vector<std::string_view>();
    auto text = [&](int n) { return table_text::fieldAt(cells, n); };
    // A number field, or 0 when the row has no such field.
    auto number = [&](int n) { return size_t(n) < cells.size() ? toFloat(std::string(cells[size_t(n)])) : 0.f; };
    info->statTypeKey = text(4);
    info->equipOptionKey = text(6);
    const std::string aiText = text(8);
    info->aiType = setIntAiType(aiText);
    info->attackType = setIntAttackType(text(7));
    info->sight = number(10);
    if (fields) fields->slowWander = int(number(12));
    info->attackDelay1 = number(16);
    info->column17 = number(17);
    info->attackDelay2 = number(18);
    info->column19 = number(19);
    info->column20 = number(20);
    info->column21 = text(21);
    if (info->column21 == kNone) info->column21.clear();
    info->transformCount = int(number(23));
    info->splitMax = int(number(24));
    info->transformUnitId = text(25);
    info->attackRange = number(26);
    info->hpBarHeight = number(28);
    info->elite = int(number(29));
    info->goldGrade = int(number(31));
    info->aiTypeColumn1 = toInt(tableField("char_ai_type_data", aiText, 1));
    info->aiTypeStatic = toInt(tableField("char_ai_type_data", aiText, 2));
}

// The drop key of a unit: "char_data" column 30 ("-1" for none).
std::string dropKeyOf(const std::string& unitId) { return tableField("char_data", unitId, 30); }

// The drop of a drop key: one of its lines picked at random, so picked anew for every unit,
// never kept.
void pickDrop(_ST_COMBAT_INFO* info, const std::string& dropKey) {
    // Without a drop key the drop fields are left as they are, which is blank here because the
    // callers have just filled info with values that carry no drop.
    if (isNone(dropKey)) return;
    _ST_DROP_ITEM_INFO drop;
    getDropItemInfo(dropKey, &drop);
    info->dropItemId = drop.itemId;
    info->dropItemCount = drop.count;
    info->dropItemRate = drop.rate;
    if (!drop.itemId.empty()) {
        info->dropItemName = tableField("item_data", drop.itemId, 1);
        info->dropItemIcon = tableField("item_data", drop.itemId, 4);
    }
}

void copyRecordValues(_ST_COMBAT_INFO* info, const _ST_J_HERO_INFO* hero) {
    info->level = hero->level;
    info->hp = info->maxHp = getAttrFromUnit(hero, "hitpoint");
    info->mp = info->maxMp = getAttrFromUnit(hero, "manapoint");
    // loadedAttr keeps the value from the record while attr is the working one: the nova medal and
    // the upgrades change attr alone, and applyElementVariant reads loadedAttr.
    for (size_t i = 0; i < info->attr.size(); ++i) info->loadedAttr[i] = info->attr[i] = hero->finalAttr[i];
    for (size_t i = 0; i < info->stat.size(); ++i) info->stat[i] = hero->stat[i];
}

float workingAttr(const _ST_COMBAT_INFO* info, const char* key) {
    int i = getAttrNameKeyDbIndex(key);
    return i >= 0 ? info->attr[size_t(i)] : 0.f;
}
void addWorkingAttr(_ST_COMBAT_INFO* info, const char* key, float v, bool replace) {
    int i = getAttrNameKeyDbIndex(key);
    if (i < 0) return;
    info->attr[size_t(i)] = replace ? v : info->attr[size_t(i)] + v;
}

}  // namespace

bool isMonBossId(const std::string& unitId) {
    static constexpr std::string_view kBosses[] = {"chmon_hmb1",  "chmon_deboss", "chmon_dfboss1",
                                                   "chmon_oc23",  "chmon_sk26",   "chmon_dem20",
                                                   "chmon_dem21", "chmon_moraks2", "chmon_bgglm_b"};
    return std::find(std::begin(kBosses), std::end(kBosses), std::string_view(unitId)) != std::end(kBosses);
}

namespace {

// The values of a hero as its record gives them, without the drop (opslotcount at least 1).
void computeHeroCombatValue(_ST_COMBAT_INFO* info, const _ST_J_HERO_INFO* hero, CombatUnitFields* fields) {
    *info = _ST_COMBAT_INFO();
    // Set before the skills are filled, because getCombatSkillInfo reads it to decide whether
    // element variants apply.
    if (fields) fields->partyHero = true;
    // 1..3: level, EXP, HP and MP full, attributes and stats.
    info->exp = hero->exp;
    info->maxExp = hero->maxExp;
    copyRecordValues(info, hero);
    // 4: "char_data", its two skills, AI type (the drop is the caller's).
    readCharData(info, hero->heroId, fields);
    std::string col22 = tableField("char_data", hero->heroId, 22);
    if (!isNone(col22)) info->skills.push_back(newSkill(col22, 1, false));
    std::string col27 = tableField("char_data", hero->heroId, 27);
    if (!isNone(col27)) info->skills.push_back(newSkill(col27, 1, true));
    // 5: last-stand skills.
    for (const auto& v : hero->vasharnSkills)
        info->vasharnSkills.push_back(newSkill(v.id, std::max(1, v.level + v.bonusLevel), true));
    // 6: quick slots.
    int open = std::min(hero->opslotcount, kQuickSlotCount);
    // A slot holds an index into hero->skills. A negative or too large index and a skill of level
    // 0 are passed over, so the list keeps the slot order without gaps.
    for (int q = 0; q < open; ++q) {
        int idx = hero->quickSlot[size_t(q)];
        if (idx < 0 || size_t(idx) >= hero->skills.size()) continue;
        const _ST_HERO_SKILL& s = hero->skills[size_t(idx)];
        if (s.level <= 0) continue;
        info->skills.push_back(newSkill(s.id, std::max(1, s.level + s.bonusLevel), false));
    }
    // 7: basic attacks.
    for (const auto& b : hero->batSkills) {
        // A basic attack that is already listed is marked in place, so findSkill, which stops at
        // the first match, does not meet two entries with one id.
        if (_COMBAT_SKILL_INFO* known = findSkill(info->skills, b.id)) {
            known->basicAttack = true;
            known->level = b.level + b.bonusLevel;
        } else {
            info->skills.push_back(newSkill(b.id, std::max(1, b.level + b.bonusLevel), true));
        }
    }
    // 8: dashes.
    const int maxCharges = isMedalOwned("emblem_id_6") ? kMaxDashChargesWithMedal : kMaxDashCharges;
    for (const auto& d : hero->dashSkills) {
        _COMBAT_SKILL_INFO* s = findSkill(info->skills, d.id);
        if (s) {
            s->level = d.level + d.bonusLevel;
        } else {
            info->skills.push_back(newSkill(d.id, std::max(1, d.level + d.bonusLevel), false));
            // Taken after push_back, which may move the whole vector; a pointer from before it
            // could no longer be used.
            s = &info->skills.back();
        }
        s->dashValue = d.value;
        s->dashValue2 = 0.f;
        s->dashCharges = 0;
        s->dashMaxCharges = maxCharges;
        s->dashRecharging = 0;
    }
    // 9: bombs of listed skills.
    for (const auto& s : info->skills) {
        // The bomb must be among the hero's own skills at level 1 or more. It goes to bombSkills,
        // a different vector from the one being walked, so the loop stays valid.
        const std::string bombId = s.id + "_bomb";
        const _ST_HERO_SKILL* bomb = nullptr;
        for (const auto& hs : hero->skills)
            if (hs.id == bombId) { bomb = &hs; break; }
        if (bomb && bomb->level >= 1)
            info->bombSkills.push_back(newSkill(bomb->id, std::max(1, bomb->level + bomb->bonusLevel), false));
    }
    // 10: novas.
    static const char* const kNovas[][3] = {{"sk_nova_water", "acc_nova_water", "hit_nova_water"},
                                            {"sk_nova_fire", "acc_nova_fire", "hit_nova_fire"},
                                            {"sk_nova_earth", "acc_nova_earth", "hit_nova_earth"},
                                            {"sk_nova_magic", "acc_nova_magic", "hit_nova_magic"}};
    for (const auto& n : kNovas) {
        // All four novas are added, whatever the hero has. The level is the larger of the two
        // attributes cut to a whole number: 2.7 and 1.0 give 2, while 0 and 0 still give 1.
        int lv = records::truncInt(std::max(workingAttr(info, n[1]), workingAttr(info, n[2])));
        info->bombSkills.push_back(newSkill(n[0], std::max(1, lv), false));
    }
    // 11: the nova medal.
    if (isMedalOwned("emblem_id_7")) {
        // Done after the nova levels are fixed, so the 10 added to hit_nova_fire does not raise
        // the level of sk_nova_fire. hit_nova_rate is set to 10, not added to.
        addWorkingAttr(info, "hit_nova_rate", 10.f, true);
        addWorkingAttr(info, "hit_nova_fire", 10.f, false);
    }
    // 12.
    getCombatSkillInfo(info, fields);
    // Needs the ranges that getCombatSkillInfo has just read; before that they are -1.
    checkAtkDistBySkill(info);
    info->upgradeRatio.fill(0.f);
    getCombatUpgradeInfo(info, hero);
}

}  // namespace

namespace {

// What the six skill tables give one skill id, read once: the values over a blank skill and
// which rows there were (a missing row leaves the skill's fields as they are).
struct KeptSkillRows {
    // Carries no id or level, so applySkillRows copies field by field; assigning the whole struct
    // would wipe the id and level of the unit's own skill.
    _COMBAT_SKILL_INFO values;
    bool skill = false, effect = false, hit = false, damage = false, casting = false, summon = false;
    std::vector<std::string> elementVariants;  // "skill_bullet_data" columns 2 to 5, when it has them
};

// A monster's values depend on nothing but the tables, its id and its level (the drop aside):
// they are worked out once per id and level and copied into every unit of that kind.
struct KeptMonsterValues {
    _ST_COMBAT_INFO info;  // without the drop
    std::string dropKey;
    int slowWander = 0;
    bool boss = false;
    bool immuneRead = false;  // false: the immune values were left as the caller had them
    int knockbackAllowed = 1, pullAllowed = 1;
};

// This limit also bounds the hero and name stores. A full store is emptied whole instead of
// dropping single entries.
constexpr size_t kMaxKeptMonsters = 1024;

// Everything of a hero record (and of the game) that its values are read from.
struct HeroValuesKey {
    struct Skill {
        std::string id;
        int level = 0, bonusLevel = 0;
        float value = 0.f;
    };
    int level = 0;
    float exp = 0.f, maxExp = 0.f;
    int opslotcount = 0;
    std::array<float, kAttrCount> finalAttr{};
    std::array<float, kStatCount> stat{};
    float hitpoint = 0.f, manapoint = 0.f;  // the two values read from the record's attribute table
    std::vector<Skill> batSkills, skills, vasharnSkills, dashSkills;
    std::array<int, kQuickSlotCount> quickSlot{};
    std::vector<std::pair<std::string, int>> upgrades;
    // Medals are not part of the hero record, but they change the dash charges and the nova
    // attributes, so a change of ownership has to count as a different key.
    bool dashMedal = false, novaMedal = false;

    // The record is compared where it stands: a battle asks for every hero it spawns, and
    // building a key to compare would cost about as much as the values themselves.
    static bool sameSkills(const std::vector<Skill>& kept, const std::vector<_ST_HERO_SKILL>& list) {
        // With both ends given, std::equal also compares the lengths. The order counts too, as
        // quickSlot refers to skills by position.
        return std::equal(kept.begin(), kept.end(), list.begin(), list.end(),
                          [](const Skill& k, const _ST_HERO_SKILL& s) {
                              return k.id == s.id && k.level == s.level && k.bonusLevel == s.bonusLevel &&
                                     k.value == s.value;
                          });
    }
    // Compares what of() stores, field for field. Whatever computeHeroCombatValue newly reads from
    // the record must be added to the struct, to of() and here, or an outdated set would be handed
    // out after that value changes.
    bool matches(const _ST_J_HERO_INFO& hero, bool dash, bool nova) const {
        return level == hero.level && exp == hero.exp && maxExp == hero.maxExp && opslotcount == hero.opslotcount &&
               dashMedal == dash && novaMedal == nova && finalAttr == hero.finalAttr && stat == hero.stat &&
               quickSlot == hero.quickSlot && hitpoint == getAttrFromUnit(&hero, "hitpoint") &&
               manapoint == getAttrFromUnit(&hero, "manapoint") && sameSkills(batSkills, hero.batSkills) &&
               sameSkills(skills, hero.skills) && sameSkills(vasharnSkills, hero.vasharnSkills) &&
               sameSkills(dashSkills, hero.dashSkills) &&
               std::equal(upgrades.begin(), upgrades.end(), hero.upgrades.begin(), hero.upgrades.end(),
                          [](const std::pair<std::string, int>& k, const _ST_HERO_UPGRADE& u) {
                              return k.first == u.id && k.second == u.value;
                          });
    }

    static std::vector<Skill> skillsOf(const std::vector<_ST_HERO_SKILL>& list) {
        std::vector<Skill> out;
        out.reserve(list.size());
        for (const auto& s : list) out.push_back({s.id, s.level, s.bonusLevel, s.value});
        return out;
    }
    static HeroValuesKey of(const _ST_J_HERO_INFO& hero, bool dash, bool nova) {
        HeroValuesKey k;
        k.level = hero.level;
        k.exp = hero.exp;
        k.maxExp = hero.maxExp;
        k.opslotcount = hero.opslotcount;
        k.finalAttr = hero.finalAttr;
        k.stat = hero.stat;
        k.hitpoint = getAttrFromUnit(&hero, "hitpoint");
        k.manapoint = getAttrFromUnit(&hero, "manapoint");
        k.batSkills = skillsOf(hero.batSkills);
        k.skills = skillsOf(hero.skills);
        k.vasharnSkills = skillsOf(hero.vasharnSkills);
        k.dashSkills = skillsOf(hero.dashSkills);
        k.quickSlot = hero.quickSlot;
        for (const auto& u : hero.upgrades) k.upgrades.emplace_back(u.id, u.value);
        k.dashMedal = dash;
        k.novaMedal = nova;
        return k;
    }
};

// A hero's values as its record (the key) gave them, with the unit fields beside them.
struct KeptHeroValues {
    HeroValuesKey key;
    _ST_COMBAT_INFO info;  // without the drop
    std::string dropKey;
    int slowWander = 0;
    bool immuneRead = false;
    int knockbackAllowed = 1, pullAllowed = 1;
};

struct KeptCombatValues {
    uint64_t version = 0;
    std::map<std::pair<std::string, int>, KeptMonsterValues> monsters;
    std::unordered_map<std::string, KeptHeroValues> heroes;  // the last record seen of each id
    std::unordered_map<std::string, KeptSkillRows> skills;
    std::unordered_map<std::string, UnitNameKeys> names;
    void clear() {
        monsters.clear();
        heroes.clear();
        skills.clear();
        names.clear();
    }
    // Everything goes once the tables have (or may have) changed.
    void checkVersion() {
        if (version == tableValuesVersion()) return;
        clear();
        version = tableValuesVersion();
    }
};

// The version check runs at each access, so a table change empties the store before anything old
// is returned. It also means that a reference taken earlier does not outlive such a change.
KeptCombatValues& kept() {
    static KeptCombatValues values;
    values.checkVersion();
    return values;
}

// The reference stays valid while further skills are added, because unordered_map does not move
// its elements; clear() ends it.
const KeptSkillRows& skillRows(const std::string& id) {
    auto& skills = kept().skills;
    auto it = skills.find(id);
    if (it != skills.end()) return it->second;
    KeptSkillRows k;
    _COMBAT_SKILL_INFO& v = k.values;
    k.skill = tableRow("skill_data", id) != nullptr;
    k.effect = tableRow("skill_effect_data", id) != nullptr;
    k.hit = tableRow("skill_hit_data", id) != nullptr;
    k.damage = tableRow("skill_damage_data", id) != nullptr;
    k.casting = tableRow("skill_casting_data", id) != nullptr;
    k.summon = tableRow("skill_summon_data", id) != nullptr;
    getCombatSkillInfoBySkillData(&v, id);
    // Null and false keep the element variant out, so the kept rows suit any unit. They also
    // prevent endless recursion: for a party hero this reader calls skillRows itself.
    getCombatSkillInfoBySkillEffectData(&v, id, nullptr, false);
    getCombatSkillInfoBySkillHitData(&v, id);
    getCombatSkillInfoBySkillDamageData(&v, id);
    getCombatSkillInfoBySkillcastingData(&v, id);
    getCombatSkillInfoBySkillSummonData(&v, id);
    // The row must reach column 5: six fields pass, as 6 - 1 > 4, and five do not. Then the list
    // stays empty and no variant applies.
    if (const std::string* variants = tableRow("skill_bullet_data", id); variants && fieldCount(*variants) - 1 > 4)
        for (int c = 2; c <= 5; ++c) k.elementVariants.push_back(table_text::field(*variants, c));
    return skills.emplace(id, std::move(k)).first->second;
}

// Exactly one positive loaded elemental attack picks its variant of the effect animation.
void applyElementVariant(_COMBAT_SKILL_INFO* skill, const std::vector<std::string>& variants,
                         const _ST_COMBAT_INFO* info) {
    if (variants.size() != 4) return;
    static const char* const kElements[] = {"attack_water", "attack_fire", "attack_earth", "attack_wind"};
    int chosen = -1, positives = 0;
    for (int e = 0; e < 4; ++e) {
        int i = getAttrNameKeyDbIndex(kElements[e]);
        if (i >= 0 && info->loadedAttr[size_t(i)] > 0.f) {
            ++positives;
            chosen = e;
        }
    }
    // Water 5 with the others at 0 picks variants[0] for all effects of the skill; water 5 and
    // fire 3 count as two and leave the names as they were.
    if (positives != 1) return;
    const std::string& variant = variants[size_t(chosen)];
    if (isNone(variant)) return;
    for (auto& e : skill->effects.edit()) e.name = variant;
}

// Sets the skill's fields from its kept rows, as the six readers would.
void applySkillRows(_COMBAT_SKILL_INFO* s, const KeptSkillRows& k, const _ST_COMBAT_INFO* info, bool partyHero) {
    const _COMBAT_SKILL_INFO& v = k.values;
    // A missing row leaves this group of fields as it was; the summon fields further down are
    // instead reset on each call.
    if (k.skill) {
        s->text1 = v.text1;
        s->text3 = v.text3;
        s->consumeType = v.consumeType;
        s->costBase = v.costBase;
        s->costPerLevel = v.costPerLevel;
        s->column7 = v.column7;
        s->column7Timer = v.column7Timer;
        s->pattern = v.pattern;
        s->control = v.control;
        s->slot = v.slot;
        s->areaScale = v.areaScale;
        s->fireSound = v.fireSound;
        s->range = v.range;
    }
    if (k.effect) {
        s->shots = v.shots;
        s->passThrough = v.passThrough;
        s->travelExtra = v.travelExtra;
        s->speed = v.speed;
        s->effects = v.effects;
        // The names have just been restored from the kept rows, so a variant from an earlier call
        // cannot linger.
        if (partyHero && info) applyElementVariant(s, k.elementVariants, info);
    }
    if (k.hit) {
        s->knockback = v.knockback;
        s->hitEffect1 = v.hitEffect1;
        s->hitEffect2 = v.hitEffect2;
        s->hitText = v.hitText;
    }
    if (k.damage) {
        s->percentFlag = v.percentFlag;
        s->damages = v.damages;
    }
    if (k.casting) s->casting = v.casting;
    s->castCount = -1;
    s->maxAlive = -1;
    s->summonColumn1 = -1;
    s->summonUnitId.clear();
    s->liveCount = 0;
    s->maySummon = 1;
    s->summonTime = 0.f;
    s->currentSummonTime = 0.f;
    // Tests the pattern copied in the first block, so that block has to come before this one. A
    // summon row on a skill of another pattern is ignored.
    if (s->pattern == pattern_summon && k.summon) {
        s->summonColumn1 = v.summonColumn1;
        s->castCount = v.castCount;
        s->maxAlive = v.maxAlive;
        s->summonUnitId = v.summonUnitId;
        s->summonTime = v.summonTime;
    }
}

void computeMonsterCombatValue(_ST_COMBAT_INFO* info, const std::string& monsterId, int level,
                               CombatUnitFields* fields) {
    *info = _ST_COMBAT_INFO();
    // A scratch hero record lets monsters share copyRecordValues with heroes. The basic attributes
    // and stats must be set before calcMonUnitStatAndAttribute runs, and its results before they
    // are copied.
    _ST_J_HERO_INFO record;
    resetJHeroInfo(&record);
    record.heroId = monsterId;
    record.level = level;
    record.party = 0;
    record.basicAttr.fill(0.f);
    setMonsterBasicAttrData(&record, monsterId);
    setMonsterBasicStatData(&record, monsterId);
    calcMonUnitStatAndAttribute(&record);
    copyRecordValues(info, &record);
    readCharData(info, monsterId, fields);
    std::string col22 = tableField("char_data", monsterId, 22);
    if (!isNone(col22)) info->skills.push_back(newSkill(col22, getFinalMonSkillLevel(col22, &record), false));
    std::string col27 = tableField("char_data", monsterId, 27);
    if (!isNone(col27)) info->skills.push_back(newSkill(col27, getFinalMonSkillLevel(col27, &record), true));
    bool boss = isMonBossId(monsterId);
    if (fields) {
        fields->boss = boss;
        fields->partyHero = false;
    }
    addMonsterCombatSkill(info, monsterId, level, boss);
    getCombatSkillInfo(info, fields);
    checkAtkDistBySkill(info);
    info->upgradeRatio.fill(0.f);
}

}  // namespace

void clearCombatValueCache() { kept().clear(); }

// The reference lasts until the store is emptied, by a table change, by clearCombatValueCache or
// at the size limit; a caller that holds on to the names should copy them.
const UnitNameKeys& keptUnitNameKeys(const std::string& unitId) {
    auto& names = kept().names;
    auto it = names.find(unitId);
    if (it != names.end()) return it->second;
    if (names.size() >= kMaxKeptMonsters) names.clear();  // a long sitting
    return names.emplace(unitId, UnitNameKeys{tableField("char_data", unitId, 2), tableField("char_data", unitId, 13)})
        .first->second;
}

void getHeroCombatValue(_ST_COMBAT_INFO* info, _ST_J_HERO_INFO* hero, CombatUnitFields* fields) {
    if (!info || !hero) return;
    // Written back to the caller's record before the key is compared, so the kept key has the
    // corrected number as well.
    if (hero->opslotcount < 1) hero->opslotcount = 1;
    if (!fields) {  // without unit fields the skills are read as no party hero's: not kept
        computeHeroCombatValue(info, hero, nullptr);
        pickDrop(info, dropKeyOf(hero->heroId));
        return;
    }
    auto& heroes = kept().heroes;
    const bool dashMedal = isMedalOwned("emblem_id_6"), novaMedal = isMedalOwned("emblem_id_7");
    auto it = heroes.find(hero->heroId);
    // A record that differs in any compared value replaces the one kept for that id; a hero
    // spawned again unchanged costs the comparison and a copy.
    if (it == heroes.end() || !it->second.key.matches(*hero, dashMedal, novaMedal)) {
        KeptHeroValues v;
        CombatUnitFields f;
        // Computed into fresh fields, not the caller's, so nothing the caller had there gets into
        // the kept entry.
        computeHeroCombatValue(&v.info, hero, &f);
        v.key = HeroValuesKey::of(*hero, dashMedal, novaMedal);
        v.dropKey = dropKeyOf(hero->heroId);
        v.slowWander = f.slowWander;
        // The same condition as in getImmuneInfoByImmuneData, which writes the two flags for AI
        // type 0 or when the row exists. Otherwise f still has its defaults, and these must not
        // overwrite the caller's.
        v.immuneRead = v.info.aiType == 0 || tableRow("monster_immune_data", v.info.statTypeKey) != nullptr;
        v.knockbackAllowed = f.knockbackAllowed;
        v.pullAllowed = f.pullAllowed;
        // Replacing a known id does not grow the map, so the limit matters for a new id alone. The
        // iterator is set again on the next line, as clear() ends it.
        if (it == heroes.end() && heroes.size() >= kMaxKeptMonsters) heroes.clear();
        it = heroes.insert_or_assign(hero->heroId, std::move(v)).first;
    }
    const KeptHeroValues& v = it->second;
    *info = v.info;
    // After the copy, which would otherwise overwrite the drop.
    pickDrop(info, v.dropKey);
    fields->partyHero = true;
    fields->slowWander = v.slowWander;
    if (v.immuneRead) {
        fields->knockbackAllowed = v.knockbackAllowed;
        fields->pullAllowed = v.pullAllowed;
    }
}

void getMonsterCombatValue(_ST_COMBAT_INFO* info, const std::string& monsterId, int level, CombatUnitFields* fields) {
    if (!info) return;
    auto& monsters = kept().monsters;
    auto it = monsters.find({monsterId, level});
    if (it == monsters.end()) {
        KeptMonsterValues v;
        CombatUnitFields f;
        computeMonsterCombatValue(&v.info, monsterId, level, &f);
        v.dropKey = dropKeyOf(monsterId);
        v.slowWander = f.slowWander;
        v.boss = f.boss;
        v.immuneRead = v.info.aiType == 0 || tableRow("monster_immune_data", v.info.statTypeKey) != nullptr;
        v.knockbackAllowed = f.knockbackAllowed;
        v.pullAllowed = f.pullAllowed;
        if (monsters.size() >= kMaxKeptMonsters) monsters.clear();  // a long sitting
        it = monsters.emplace(std::make_pair(monsterId, level), std::move(v)).first;
    }
    const KeptMonsterValues& v = it->second;
    *info = v.info;
    pickDrop(info, v.dropKey);
    // Monster values do not depend on whether the caller passed fields, unlike those of heroes, so
    // a null can use the kept entry too.
    if (!fields) return;
    fields->slowWander = v.slowWander;
    fields->boss = v.boss;
    fields->partyHero = false;
    if (v.immuneRead) {
        fields->knockbackAllowed = v.knockbackAllowed;
        fields->pullAllowed = v.pullAllowed;
    }
}

void addMonsterCombatSkill(_ST_COMBAT_INFO* info, const std::string& monsterId, int level, bool boss) {
    const std::string* row = tableRow("monster_skill_data", monsterId);
    if (!row) return;
    int lv = 1;
    if (!boss) {
        // Level 35 gives 35 / 10 + 1 = 4, and from level 90 on the result is 10. Bosses keep 1.
        lv = std::min(10, level / 10 + 1);
        if (lv < 0) lv = 1;
    }
    int n = fieldCount(*row);
    for (int c = 1; c < n; ++c) {
        std::string id = table_text::field(*row, c);
        if (!isNone(id)) info->skills.push_back(newSkill(id, lv, false));
    }
}

int getFinalMonSkillLevel(const std::string& skillId, const _ST_J_HERO_INFO* record) {
    if (!record) return 0;
    float sum = 0.f;
    auto range = record->equipSkillBonus.equal_range(skillId);
    // Summed before cutting: bonuses of 0.6 and 0.7 make 1.3 and so level 1, where cutting each
    // first would give 0.
    for (auto it = range.first; it != range.second; ++it) sum += it->second;
    return records::truncInt(sum);
}

void getCombatSkillInfo(_ST_COMBAT_INFO* info, CombatUnitFields* fields) {
    if (!info) return;
    // Ids must be in the lists before this call; levels are not touched. Without fields no element
    // variant is applied and no immunity is read.
    bool party = fields && fields->partyHero;
    for (auto* list : {&info->skills, &info->vasharnSkills, &info->bombSkills})
        for (auto& s : *list) applySkillRows(&s, skillRows(s.id), info, party);
    if (fields) getImmuneInfoByImmuneData(info, fields);
}

void getCombatSkillInfoBySkillData(_COMBAT_SKILL_INFO* skill, const std::string& skillId) {
    const std::string* row = tableRow("skill_data", skillId);
    if (!skill || !row) return;
    skill->text1 = fieldOf(row, 1);
    skill->text3 = fieldOf(row, 3);
    skill->consumeType = getSkillConsumeType(fieldOf(row, 4));
    skill->costBase = numberOf(row, 5, 0.f);
    skill->costPerLevel = numberOf(row, 6, 0.f);
    skill->column7 = numberOf(row, 7, 0.f);
    skill->column7Timer = 0.f;
    skill->pattern = getSkillPatternType(fieldOf(row, 8));
    skill->control = getSkillControlType(fieldOf(row, 9));
    skill->slot = getSkillSlotType(fieldOf(row, 10));
    skill->areaScale = numberOf(row, 12, 1.f);
    skill->fireSound = fieldOf(row, 14);
    skill->range = int(numberOf(row, 18, -1.f));
}

void getCombatSkillInfoBySkillEffectData(_COMBAT_SKILL_INFO* skill, const std::string& skillId,
                                         const _ST_COMBAT_INFO* info, bool partyHero) {
    const std::string* row = tableRow("skill_effect_data", skillId);
    if (!skill || !row) return;
    skill->shots = int(numberOf(row, 1, -1.f));
    skill->passThrough = numberOf(row, 2, 0.f);
    skill->travelExtra = numberOf(row, 3, -1.f);
    skill->speed = numberOf(row, 4, 0.f);
    skill->effects.clear();
    int n = fieldCount(*row);
    // Effects come in threes from column 5. A short last group is still taken, with 0 for what it
    // lacks: with 10 fields, the second has its name in column 8, value1 in 9 and value2 at 0.
    for (int c = 5; c < n; c += 3) {
        _COMBAT_SKILL_EFFECT_INFO e;
        e.name = table_text::field(*row, c);
        e.value1 = int(numberOf(row, c + 1, 0.f));
        e.value2 = int(numberOf(row, c + 2, 0.f));
        skill->effects.push_back(e);
    }
    if (!partyHero || !info) return;
    applyElementVariant(skill, skillRows(skillId).elementVariants, info);
}

void getCombatSkillInfoBySkillHitData(_COMBAT_SKILL_INFO* skill, const std::string& skillId) {
    const std::string* row = tableRow("skill_hit_data", skillId);
    if (!skill || !row) return;
    skill->knockback = numberOf(row, 1, 0.f);
    skill->hitEffect1 = fieldOf(row, 2);
    skill->hitEffect2 = fieldOf(row, 3);
    skill->hitText = fieldOf(row, 4);
}

void getCombatSkillInfoBySkillDamageData(_COMBAT_SKILL_INFO* skill, const std::string& skillId) {
    const std::string* row = tableRow("skill_damage_data", skillId);
    if (!skill || !row) return;
    skill->percentFlag = int(numberOf(row, 1, 0.f));
    skill->damages.clear();
    // Sixteen fields give groups at columns 2 and 9. With fifteen, the second would need column
    // 15, which is not there, so one group is read.
    int n = fieldCount(*row);
    // Whole groups of seven only: a short last group is skipped.
    for (int c = 2; c + 6 < n; c += 7) {
        _COMBAT_SKILL_DAMAGE_INFO d;
        d.kind = table_text::field(*row, c);
        d.attribute = table_text::field(*row, c + 1);
        d.icon = table_text::field(*row, c + 2);
        d.base = toInt(table_text::field(*row, c + 3));
        d.perLevel = toInt(table_text::field(*row, c + 4));
        d.timeBase = toFloat(table_text::field(*row, c + 5));
        d.timePerLevel = toFloat(table_text::field(*row, c + 6));
        skill->damages.push_back(d);
    }
}

void getCombatSkillInfoBySkillcastingData(_COMBAT_SKILL_INFO* skill, const std::string& skillId) {
    const std::string* row = tableRow("skill_casting_data", skillId);
    if (!skill || !row) return;
    // Reset first, or the three steps below would be added to those of an earlier read.
    skill->casting = _COMBAT_SKILL_CASTING_INFO();
    skill->casting.kind = fieldOf(row, 1);
    for (int step = 0; step < 3; ++step) {
        _COMBAT_SKILL_ACTION_ANIMATION_INFO a;
        // Step 0 reads columns 2 to 5, step 1 columns 6 to 9 and step 2 columns 10 to 13, which is
        // why the time scales begin at 14.
        for (int t = 0; t < 4; ++t) a.texts[size_t(t)] = fieldOf(row, 2 + step * 4 + t);
        skill->casting.steps.push_back(a);
    }
    skill->casting.secondToLastTimeScale = numberOf(row, 14, 1.f);
    skill->casting.lastTimeScale = numberOf(row, 15, 1.f);
    skill->casting.step = 0;
}

void getCombatSkillInfoBySkillSummonData(_COMBAT_SKILL_INFO* skill, const std::string& skillId) {
    const std::string* row = tableRow("skill_summon_data", skillId);
    if (!skill || !row) return;
    skill->summonColumn1 = int(numberOf(row, 1, -1.f));
    skill->castCount = int(numberOf(row, 2, -1.f));
    skill->maxAlive = int(numberOf(row, 3, -1.f));
    skill->summonUnitId = fieldOf(row, 4);
    skill->summonTime = numberOf(row, 5, 0.f);
}

void getCombatUpgradeInfo(_ST_COMBAT_INFO* info, const _ST_J_HERO_INFO* hero) {
    if (!info || !hero) return;
    for (const auto& u : hero->upgrades) {
        if (u.value <= 0) continue;
        int i = getCombatUpgradeInfoIndex(u.id);
        if (i < 0 || i >= kCombatUpgradeCount) continue;
        // The table gives a percentage, kept here as a fraction: 15 becomes 0.15. The upgrade's
        // own value decides whether it counts but does not scale the ratio.
        info->upgradeRatio[size_t(i)] = toFloat(tableField("upgrade_data", u.id, 8)) / 100.f;
    }
    // Turned back into percent: 0.15 adds 15 to the attribute. Since this adds, a second call on
    // the same info would count the two upgrades twice.
    addWorkingAttr(info, "criticalchance_ratio", info->upgradeRatio[6] * 100.f, false);
    addWorkingAttr(info, "criticaldamage_ratio", info->upgradeRatio[7] * 100.f, false);
}

void checkAtkDistBySkill(_ST_COMBAT_INFO* info) {
    if (!info) return;
    int best = 0;
    for (const auto& s : info->skills) best = std::max(best, s.range);
    // Ranges of -1, 120 and 300 give 300, whatever "char_data" said. Without a positive skill
    // range the value from that table stays.
    if (best > 0) info->attackRange = float(best);
}

void initImmuneInfo(CombatUnitFields* fields) {
    if (!fields) return;
    fields->knockbackAllowed = 1;
    fields->pullAllowed = 1;
}

void getImmuneInfoByImmuneData(const _ST_COMBAT_INFO* info, CombatUnitFields* fields) {
    if (!info || !fields) return;
    if (info->aiType == 0) {
        fields->knockbackAllowed = 0;
        fields->pullAllowed = 0;
        return;
    }
    const std::string* row = tableRow("monster_immune_data", info->statTypeKey);
    // Returns with both flags as the caller had them, the case that immuneRead records for the
    // kept values.
    if (!row) return;
    fields->knockbackAllowed = toInt(fieldOf(row, 1));
    fields->pullAllowed = toInt(fieldOf(row, 2));
}

// The pointer goes into the vector itself: edits reach the unit's skill, and adding to the list
// may make the pointer invalid. Null when no entry has the id.
_COMBAT_SKILL_INFO* findSkill(std::vector<_COMBAT_SKILL_INFO>& list, const std::string& id) {
    for (auto& s : list)
        if (s.id == id) return &s;
    return nullptr;
}

_COMBAT_SKILL_INFO* getDashSkillInfo(_ST_COMBAT_INFO* info) {
    if (!info) return nullptr;
    for (auto& s : info->skills)
        if (s.pattern == pattern_dash) return &s;
    return nullptr;
}

float skillRunCost(const _COMBAT_SKILL_INFO& skill, const _ST_COMBAT_INFO& info, bool leader) {
    // The level counts up to 10: level 12 with 2 per level and a base of 5 costs 10 * 2 + 5 = 25.
    // For the leader a ratio of 0.2 brings that to 20.
    float cost = float(std::min(skill.level, 10)) * skill.costPerLevel + skill.costBase;
    if (leader && info.upgradeRatio[0] > 0.f) cost = std::max(0.f, cost - cost * info.upgradeRatio[0]);
    return cost;
}

bool isSkillRunEnoughValue(const _COMBAT_SKILL_INFO& skill, const _ST_COMBAT_INFO& info, bool leader, bool noCost) {
    if (skill.consumeType == consume_free || noCost) return true;
    float cost = skillRunCost(skill, info, leader);
    // A cost equal to what is left is enough, so a hitpoint skill may spend the last of hp.
    if (skill.consumeType == consume_manapoint) return cost <= info.mp;
    if (skill.consumeType == consume_hitpoint) return cost <= info.hp;
    return true;
}

bool applySkillRunValue(const _COMBAT_SKILL_INFO& skill, _ST_COMBAT_INFO* info, bool leader) {
    if (!info) return false;
    // Does not check that the pool is large enough: a shortfall just empties it to 0, so
    // isSkillRunEnoughValue has to be asked first. Pass the same leader flag to both, or the cost
    // tested is not the cost taken.
    float cost = skillRunCost(skill, *info, leader);
    if (skill.consumeType == consume_manapoint) {
        info->mp = std::max(0.f, info->mp - cost);
        return true;
    }
    if (skill.consumeType == consume_hitpoint) {
        info->hp = std::max(0.f, info->hp - cost);
        return true;
    }
    // False tells the caller that nothing was taken, as for a free skill.
    return false;
}
