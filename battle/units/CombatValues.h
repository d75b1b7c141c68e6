// A unit's combat values and its fully loaded skills: the record the AI, the skill runner,
// bullets and damage read. Heroes fill it from their hero record, units built from monster
// data from a temporary record computed from the monster tables; every skill is then
// completed from the six skill tables. Nothing here is saved.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "battle/units/SharedRows.h"
#include "battle/units/SharedText.h"
#include "data/progress/BattleLookups.h"
#include "data/records/HeroInfo.h"
#include "engine/base/Math.h"

struct _COMBAT_SKILL_EFFECT_INFO {
    std::string name;
    int value1 = 0, value2 = 0;
    bool operator==(const _COMBAT_SKILL_EFFECT_INFO&) const = default;
};

// One damage, buff or debuff row of a skill.
struct _COMBAT_SKILL_DAMAGE_INFO {
    std::string kind;  // "combat_attack", "magic_attack", "magic_buff", "magic_debuff", "dot_attack"
    std::string attribute, icon;
    int base = 0, perLevel = 0;
    float timeBase = 0.f, timePerLevel = 0.f;
    float activeTime = 0.f;  // 0 when loaded; base + level x per level when applied
    bool operator==(const _COMBAT_SKILL_DAMAGE_INFO&) const = default;
};

struct _COMBAT_SKILL_ACTION_ANIMATION_INFO {
    std::array<std::string, 4> texts{"-1", "-1", "-1", "-1"};  // the fourth is the unit animation
    const std::string& unitAnimation() const { return texts[3]; }
    bool operator==(const _COMBAT_SKILL_ACTION_ANIMATION_INFO&) const = default;
};

struct _COMBAT_SKILL_CASTING_INFO {
    int step = 0;
    SharedText kind;  // "casting" loops the first step
    SharedRows<_COMBAT_SKILL_ACTION_ANIMATION_INFO> steps;  // as loaded: every copy of the skill shares them
    float secondToLastTimeScale = 1.f, lastTimeScale = 1.f;
    bool operator==(const _COMBAT_SKILL_CASTING_INFO&) const = default;
};

struct _COMBAT_SKILL_INFO {
    std::string id;
    int level = 1;
    bool basicAttack = false;
    int consumeType = 0;
    float costBase = 0.f, costPerLevel = 0.f;
    float column7 = 0.f, column7Timer = 0.f;
    SharedText text1, text3;  // the loaded texts are shared by every copy of the skill
    int pattern = -1, control = -1, slot = -1;
    float areaScale = 1.f;
    int range = -1;
    // "skill_effect_data"
    int shots = -1;
    float passThrough = 0.f;    // not zero: a flying bullet goes on past the units it hits
    float travelExtra = -1.f;   // added to the attack range to give the travel distance
    float speed = 0.f;          // metres per second (times 32 for pixels)
    // "skill_summon_data"
    int castCount = -1, maxAlive = -1, summonColumn1 = -1;
    std::string summonUnitId;
    int liveCount = 0;
    int maySummon = 1;
    float summonTime = 0.f;
    float currentSummonTime = 0.f;
    // dash
    float dashValue = 0.f, dashValue2 = 0.f;
    int dashCharges = 0, dashMaxCharges = 0, dashRecharging = 0;
    _COMBAT_SKILL_CASTING_INFO casting;
    SharedRows<_COMBAT_SKILL_EFFECT_INFO> effects;  // as loaded (and given the unit's element variant)
    int percentFlag = 0;
    std::vector<_COMBAT_SKILL_DAMAGE_INFO> damages;
    float knockback = 0.f;
    SharedText hitEffect1, hitEffect2;
    SharedText fireSound;
    SharedText hitText;
    bool operator==(const _COMBAT_SKILL_INFO&) const = default;
};

constexpr int kCombatAttrCount = kAttrCount;
constexpr int kMaxDashCharges = 5;
constexpr int kMaxDashChargesWithMedal = 8;

// The combat values of a unit (fields in the order of the record's words).
struct _ST_COMBAT_INFO {
    int level = 0;
    float exp = 0.f, maxExp = 0.f;
    std::array<float, kCombatAttrCount> loadedAttr{};  // as loaded; never changed
    std::array<float, kStatCount> stat{};
    std::array<float, kCombatAttrCount> attr{};        // working values read by combat
    float hp = 0.f, mp = 0.f, maxHp = 0.f, maxMp = 0.f;
    std::string statTypeKey;     // "char_data" column 4, also the "monster_immune_data" key
    std::string equipOptionKey;  // "char_data" column 6: equipment option and costume key
    int aiType = 0;
    int attackType = 0;
    float attackDelay1 = 0.f;    // "char_data" column 16
    float attackDelay2 = 0.f;    // column 18
    float column17 = 0.f, column19 = 0.f;
    float column20 = 0.f;        // with column 21 empty, the spawner sets the point below
    std::string column21;
    eng::Vec2 column20Point;
    int transformCount = 0;      // column 23: transformation count, minimum split count
    int splitMax = 0;            // column 24
    std::string transformUnitId; // column 25
    int aiTypeColumn1 = 0, aiTypeStatic = 0;  // "char_ai_type_data" columns 1 and 2
    float sight = 0.f;           // column 10
    float attackRange = 0.f;     // column 26, then the largest skill range
    float hpBarHeight = 0.f;     // column 28
    int elite = 0;               // column 29
    std::string dropItemId, dropItemName, dropItemIcon;  // drop key (column 30) and its "item_data" columns 1, 4
    int dropItemCount = 0, dropItemRate = 0;  // of the drop row: pieces dropped and the chance in percent
    float word167 = 0.f, word168 = 0.f;
    int goldGrade = 0;           // column 31
    std::vector<_COMBAT_SKILL_INFO> skills;         // all usable skills
    std::vector<_COMBAT_SKILL_INFO> vasharnSkills;  // last-stand skills
    std::vector<_COMBAT_SKILL_INFO> bombSkills;     // bomb and nova skills
    std::array<float, kCombatUpgradeCount> upgradeRatio{};
    bool operator==(const _ST_COMBAT_INFO&) const = default;
};

// Unit fields the combat set-up fills beside the record.
struct CombatUnitFields {
    int slowWander = 0;       // "char_data" column 12
    bool boss = false;
    int knockbackAllowed = 1; // immune values
    int pullAllowed = 1;
    bool partyHero = false;   // element variants of effect animations apply
    bool operator==(const CombatUnitFields&) const = default;
};

// Ids of the scripted bosses.
bool isMonBossId(const std::string& unitId);

// A hero's values are worked out once per hero record (every field they are read from: level,
// EXP, attributes, stats, skills, quick slots, upgrades) and the two medals they depend on,
// and kept; a changed record or medal works them out again (the drop is picked anew).
void getHeroCombatValue(_ST_COMBAT_INFO* info, _ST_J_HERO_INFO* hero, CombatUnitFields* fields);
// A monster's values are worked out once per id and level and kept (the drop is picked anew
// for every unit); so are the six skill tables' values of every skill id. What is kept goes
// when a table is loaded or replaced (data/util/KeptValues.h, the table version: they depend
// on nothing else, so the loading scene's purge keeps them), or at clearCombatValueCache.
// Main thread only.
void getMonsterCombatValue(_ST_COMBAT_INFO* info, const std::string& monsterId, int level, CombatUnitFields* fields);
void clearCombatValueCache();

// "char_data" columns 2 and 13 of a unit id: its name and species keys ("-1" without a row),
// read once and kept with the combat values (the same table version, the same clear).
struct UnitNameKeys {
    std::string name, species;
};
const UnitNameKeys& keptUnitNameKeys(const std::string& unitId);

// Completes every skill of the three lists, then reads the immune values.
void getCombatSkillInfo(_ST_COMBAT_INFO* info, CombatUnitFields* fields);
void getCombatSkillInfoBySkillData(_COMBAT_SKILL_INFO* skill, const std::string& skillId);
void getCombatSkillInfoBySkillEffectData(_COMBAT_SKILL_INFO* skill, const std::string& skillId,
                                         const _ST_COMBAT_INFO* info, bool partyHero);
void getCombatSkillInfoBySkillHitData(_COMBAT_SKILL_INFO* skill, const std::string& skillId);
void getCombatSkillInfoBySkillDamageData(_COMBAT_SKILL_INFO* skill, const std::string& skillId);
void getCombatSkillInfoBySkillcastingData(_COMBAT_SKILL_INFO* skill, const std::string& skillId);
void getCombatSkillInfoBySkillSummonData(_COMBAT_SKILL_INFO* skill, const std::string& skillId);
void addMonsterCombatSkill(_ST_COMBAT_INFO* info, const std::string& monsterId, int level, bool boss);
int getFinalMonSkillLevel(const std::string& skillId, const _ST_J_HERO_INFO* record);
void getCombatUpgradeInfo(_ST_COMBAT_INFO* info, const _ST_J_HERO_INFO* hero);
void checkAtkDistBySkill(_ST_COMBAT_INFO* info);
void initImmuneInfo(CombatUnitFields* fields);
void getImmuneInfoByImmuneData(const _ST_COMBAT_INFO* info, CombatUnitFields* fields);

// ---- skill lookups (null when none)
_COMBAT_SKILL_INFO* findSkill(std::vector<_COMBAT_SKILL_INFO>& list, const std::string& id);
_COMBAT_SKILL_INFO* getDashSkillInfo(_ST_COMBAT_INFO* info);

// ---- cost
// The cost of one run: min(level, 10) x per level + base, the leader's reduced by upgrade
// ratio 0 (not below 0).
float skillRunCost(const _COMBAT_SKILL_INFO& skill, const _ST_COMBAT_INFO& info, bool leader);
bool isSkillRunEnoughValue(const _COMBAT_SKILL_INFO& skill, const _ST_COMBAT_INFO& info, bool leader, bool noCost);
// Takes the cost from MP or HP (not below 0); true when something was taken.
bool applySkillRunValue(const _COMBAT_SKILL_INFO& skill, _ST_COMBAT_INFO* info, bool leader);
