/*
 * Turns level, stat growth, equipment bonuses and game tables into the stats and attributes of
 * heroes and monster records, and drives experience, level-ups and unlocks. Data flows one way:
 * calcStat fills hero->stat, then caclUnitAttr or caclMonUnitAttr mixes those stats into finalAttr
 * and attrTable. The calculations only read the equipment bonus maps, so a caller refills those
 * first whenever level or equipment changes. Gained EXP runs through the level-up loop, which
 * recalculates after each level, and then opens upgrades and skills that the new level allows. An
 * upgrade value below 0 means locked, 0 open and above 0 learned.
 */
#include "data/records/HeroStats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/records/RecordTables.h"
#include "data/records/RecordsLink.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "engine/base/Log.h"

using records::tableField;
using records::tableRow;
using records::toFloat;
using records::toInt;
using records::truncInt;

// The order is a contract: a name's position indexes hero->stat and statBlock, and position + 1 is
// its column in the trans tables read by statShare.
const char* const STAT_NAME_KEY[kStatCount] = {"STR", "DEX", "INT", "VIT", "WIS", "CHA"};

// A name's position is its index in basicAttr and finalAttr and must agree with AttrIndex, e.g.
// "attack_normal" at 4 and "move_speed" at 27. Inserting a name in the middle shifts every later
// attribute, so the enum has to follow.
const char* const ATTR_NAME_KEY_DB[kAttrCount] = {
    "hitpoint", "manapoint", "hp_regen", "mp_regen", "attack_normal", "attack_water", "attack_fire",
    "attack_earth", "attack_wind", "defence_normal", "defence_water", "defence_fire", "defence_earth",
    "defence_wind", "resist_normal", "resist_water", "resist_fire", "resist_earth", "resist_wind", "block_ratio",
    "dodge_ratio", "criticalchance_ratio", "criticaldamage_ratio", "armor_penetrate", "spell_power", "hp_suck",
    "mp_suck", "move_speed", "falldown_ratio", "resist_falldown", "dmg_amplify", "hp_hit", "mp_hit",
    "ext_dmg_human", "ext_dmg_undead", "ext_dmg_demon", "ext_dmg_beast", "ext_dmg_orc", "ext_dmg_dwarf",
    "ext_dmg_elf", "ext_dmg_cyborg", "ext_dmg_object", "combo_blast", "multiple_bolt", "dot_water", "dot_fire",
    "dot_earth", "dot_wind", "piercing", "attack_range", "acc_nova_count", "hit_nova_rate", "knockback_r",
    "knockback", "reflect_dmg_r", "cooltime_reduce", "acc_nova_water", "acc_nova_fire", "acc_nova_earth",
    "acc_nova_magic", "hit_nova_water", "hit_nova_fire", "hit_nova_earth", "hit_nova_magic", "acc_kill_goldbox",
};

namespace {

// Guards against a level-up loop that a table could keep going (every step gains a level).
constexpr int kMaxLevelUpsPerCall = 100000;

// Adds up all entries of the key, since several equipped options may raise the same stat. With
// entries 3 and 5 the result is 8; a key without entries gives 0.
float sumBonus(const std::multimap<std::string, float>& m, const std::string& key) {
    float s = 0.f;
    auto range = m.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) s += it->second;
    return s;
}

// Weighs the hero's stats by the percentages in the key's row, one column per stat. With STR 50
// and 200 in column 1, STR adds 200 / 100 * 50 = 100. The percentages are read as integers.
// hero->stat must be calculated before this is called.
float statShare(const _ST_J_HERO_INFO* hero, const std::string& table, const std::string& key) {
    const std::string* row = tableRow(table, key);
    if (!row) return 0.f;
    float share = 0.f;
    for (int s = 0; s < kStatCount; ++s)
        share += float(toInt(table_text::field(*row, s + 1))) / 100.f * hero->stat[size_t(s)];
    return share;
}

// A number column of a table row; 0 when the table has no row for the key (the field
// lookup's "-1" for a missing row must not count as a value).
float rowNumber(const char* table, const std::string& key, int column) {
    const std::string* row = tableRow(table, key);
    return row ? toFloat(table_text::field(*row, column)) : 0.f;
}

}  // namespace

// ---- keys ----

bool IS_STAT(const std::string& key) { return getStatNameKeyIndex(key) >= 0; }
// Stat, attribute and skill keys share the option columns of the equipment tables; these three
// tests tell which kind a key is.
bool IS_ATTRIBUTE(const std::string& key) { return getAttrNameKeyDbIndex(key) >= 0; }
bool IS_SKILL(const std::string& key) { return tableRow("skill_data", key) != nullptr; }

// Inverse of getAttrNameKeyDbIndex; an index out of range gives nullptr, so check the result
// before building a string from it.
const char* getAttrKeyWithNumber(int i) { return (i >= 0 && i < kAttrCount) ? ATTR_NAME_KEY_DB[i] : nullptr; }

int getAttrNameKeyDbIndex(std::string_view key) {
    // Asked for thousands of times while a battle loads: a hashed index of the names.
    static const std::unordered_map<std::string_view, int> index = [] {
        // The views used as map keys point into string literals, which live as long as the
        // program, so the static map never dangles.
        std::unordered_map<std::string_view, int> m;
        for (int i = kAttrCount - 1; i >= 0; --i) m[ATTR_NAME_KEY_DB[i]] = i;  // the first of a name wins
        return m;
    }();
    auto it = index.find(key);
    return it == index.end() ? -1 : it->second;
}

// Returns the index into hero->stat, or -1 for a key that is no stat. The match is exact and
// case-sensitive.
int getStatNameKeyIndex(const std::string& key) {
    for (int i = 0; i < kStatCount; ++i)
        if (key == STAT_NAME_KEY[i]) return i;
    return -1;
}

// Reads attrTable, which keeps fractions, and not finalAttr, whose values mostly went through
// truncInt. A key that was never calculated reads as 0, the same as an attribute that is really 0.
float getAttrFromUnit(const _ST_J_HERO_INFO* hero, const std::string& key) {
    if (!hero) return 0.f;
    auto it = hero->attrTable.find(key);
    return it == hero->attrTable.end() ? 0.f : it->second;
}

// The returned number is the position in kTypes, so entries may be appended but not reordered.
// "ai_type_npc" gives 12, and an unknown text gives -1.
int setIntAiType(const std::string& text) {
    static const char* const kTypes[] = {
        "ai_type_hero_party", "ai_type_monster_standard", "ai_type_monster_boom_and_zoom",
        "ai_type_monster_shaman", "ai_type_monster_spawn", "ai_type_monster_suicide_bomber",
        "ai_type_monster_tower_standard", "ai_type_monster_tower_giant", "ai_type_monster_transformation",
        "ai_type_monster_split", "ai_type_monster_cocoon", "ai_type_monster_object", "ai_type_npc",
        "ai_type_monster_static_shaman", "ai_type_monster_static_split",
    };
    for (int i = 0; i < int(std::size(kTypes)); ++i)
        if (text == kTypes[i]) return i;
    return -1;
}

// Works like setIntAiType: the position in the list is the result, and -1 stands for an unknown
// text.
int setIntAttackType(const std::string& text) {
    static const char* const kTypes[] = {
        "attack_type_melee_basic", "attack_type_range_basic", "attack_type_melee_splash",
        "attack_type_range_splash", "attack_type_range_flame_thrower", "attack_type_range_forewarning",
    };
    for (int i = 0; i < int(std::size(kTypes)); ++i)
        if (text == kTypes[i]) return i;
    return -1;
}

// ---- calculation ----

void calcStat(_ST_J_HERO_INFO* hero) {
    if (!hero) return;
    for (int s = 0; s < kStatCount; ++s) {
        const auto& b = hero->statBlock[size_t(s)];
        // Level 10 with growth 2, base 5 and equipment bonuses of 3 gives 10 * 2 + 5 + 3 = 28. The
        // value is assigned, not added, so repeated calls don't pile up.
        hero->stat[size_t(s)] = float(hero->level) * b.growth + b.base + sumBonus(hero->equipStatBonus, STAT_NAME_KEY[s]);
    }
}

// Column 5 of the unit's char_data row names the trans table file that converts stats into
// attributes. The table is looked up without the four-character extension: "melee_trans_table.csv"
// becomes "melee_trans_table". A missing file name gives a share of 0.
float getAttrFromStatAndMultiply(const _ST_J_HERO_INFO* hero, const std::string& unitId, const std::string& key) {
    if (!hero) return 0.f;
    std::string file = tableField("char_data", unitId, 5);
    if (file == "-1" || file.size() <= 4) return 0.f;
    return statShare(hero, file.substr(0, file.size() - 4), key);
}

// Monster counterpart of getAttrFromStatAndMultiply. It accepts just the four file names below;
// with another one the stats add nothing to the attribute.
float getMonAttrFromStatAndMultiply(const _ST_J_HERO_INFO* hero, const std::string& unitId, const std::string& key) {
    if (!hero) return 0.f;
    std::string file = tableField("char_data", unitId, 5);
    const char* table = nullptr;
    if (file == "magic_trans_table.csv") table = "magic_trans_table";
    else if (file == "melee_trans_table.csv") table = "melee_trans_table";
    else if (file == "range_trans_table.csv") table = "range_trans_table";
    else if (file == "magic_mob_trans_table.csv") table = "magic_mob_trans_table";
    return table ? statShare(hero, table, key) : 0.f;
}

// Needs a current hero->stat and filled equipAttrBonus. Each attribute is the basic value, the
// hero column of attribute_data and the stat share, then equipment, weapon element and medals on
// top.
void caclUnitAttr(_ST_J_HERO_INFO* hero) {
    if (!hero) return;
    hero->attrTable.clear();
    // The first option of the weapon in slot 0 picks the attack element: 0 to 4 map to the five
    // attack attributes starting at ATTR_ATTACK_NORMAL, so 2 selects "attack_fire" at index 6.
    // Other values leave the attack unconverted.
    int element = -1;
    if (_ST_ITEM* weapon = searchItemWithPK(0, hero->equipSlot[0]); weapon && !weapon->equip.options.empty()) {
        int v = getDicValue(weapon->equip.options[0].key);
        if (v >= 0 && v <= 4) element = ATTR_ATTACK_NORMAL + v;
    }
    for (int i = 0; i < kAttrCount; ++i) {
        const std::string key = ATTR_NAME_KEY_DB[i];
        // The value without equipment is kept apart because the medal bonuses below are
        // percentages of it alone.
        float own = hero->basicAttr[size_t(i)] + rowNumber("attribute_data", key, 3) +
                    getAttrFromStatAndMultiply(hero, hero->heroId, key);
        float v = own + sumBonus(hero->equipAttrBonus, key);
        // For the elements at 5 to 8, the normal attack at index 4 has already been calculated in
        // this loop, so its finished value moves over to the element and is zeroed in finalAttr.
        // This depends on the loop running upwards.
        if (i == element) {
            v += hero->finalAttr[ATTR_ATTACK_NORMAL];
            hero->finalAttr[ATTR_ATTACK_NORMAL] = 0.f;
        }
        // Both hit point medals add to each other without compounding. With own 1000 and equipment
        // 200, the two together give 1200 + 100 + 100 = 1400.
        if (i == ATTR_HITPOINT) {
            if (records_link::medalOwned("emblem_id_1")) v += 0.1f * own;
            if (records_link::medalOwned("emblem_id_9")) v += 0.1f * own;
        } else if (i == ATTR_DEFENCE_NORMAL) {
            if (records_link::medalOwned("emblem_id_11")) v += 0.2f * own;
        }
        // Move speed skips truncInt and keeps its fraction, and CharSpeed is added. For the other
        // attributes only finalAttr is passed through truncInt, while attrTable holds the exact
        // value.
        if (i == ATTR_MOVE_SPEED) {
            hero->finalAttr[size_t(i)] = v + hero->CharSpeed;
            hero->attrTable.emplace(key, hero->finalAttr[size_t(i)]);
        } else {
            hero->finalAttr[size_t(i)] = float(truncInt(v));
            hero->attrTable.emplace(key, v);
        }
    }
}

// Differs from caclUnitAttr in its sources: column 4 of attribute_data instead of 3, no weapon
// element and no medals.
void caclMonUnitAttr(_ST_J_HERO_INFO* hero) {
    if (!hero) return;
    hero->attrTable.clear();
    for (int i = 0; i < kAttrCount; ++i) {
        const std::string key = ATTR_NAME_KEY_DB[i];
        float v = hero->basicAttr[size_t(i)] + rowNumber("attribute_data", key, 4) +
                  getMonAttrFromStatAndMultiply(hero, hero->heroId, key);
        // One entry of the key is taken here, whereas the hero calculation sums all of them.
        auto it = hero->equipAttrBonus.find(key);
        if (it != hero->equipAttrBonus.end()) v += it->second;
        // A monster record keeps at least 1 hit point and 1 mana point, even when the tables add
        // up to nothing or less.
        if (v < 1.f && (i == ATTR_HITPOINT || i == ATTR_MANAPOINT)) v = 1.f;
        if (i == ATTR_MOVE_SPEED) {
            // The unit's own speed comes from char_data column 9; both parts go through truncInt
            // before they are added, so their fractions can't add up to an extra point.
            hero->finalAttr[size_t(i)] =
                float(truncInt(v) + truncInt(double(rowNumber("char_data", hero->heroId, 9))));
            hero->attrTable.emplace(key, hero->finalAttr[size_t(i)]);
        } else {
            hero->finalAttr[size_t(i)] = float(truncInt(v));
            hero->attrTable.emplace(key, v);
        }
    }
}

// The order matters: attributes are derived from hero->stat, so calcStat has to run first.
// Equipment bonuses are used as they stand; after an equipment change call resetEquipStatAttr
// before this.
int calcUnitStatAndAttribute(_ST_J_HERO_INFO* hero) {
    calcStat(hero);
    caclUnitAttr(hero);
    return 1;
}

// Same order as for heroes, with the monster version of the attribute step.
int calcMonUnitStatAndAttribute(_ST_J_HERO_INFO* hero) {
    calcStat(hero);
    caclMonUnitAttr(hero);
    return 1;
}

float getMaxEXPWithLevel(int level, const std::string& rank) {
    static const char* const kRanks[] = {"rank_d", "rank_c", "rank_b", "rank_a", "rank_s", "rank_ss", "rank_sss"};
    // An unknown or empty rank stays on column 1, the column of "rank_d"; "rank_sss" reads column
    // 7.
    int column = 1;
    for (int i = 0; i < 7; ++i)
        if (rank == kRanks[i]) column = i + 1;
    return toFloat(tableField("hero_level_exp_data", std::to_string(level), column));
}

float getMaxHPWithLevel(int level) {
    // An S-shaped curve that starts at 130, rises slowly, is steepest in the middle and flattens
    // towards level 350. Level 175 gives t = 0.5 and 130 + 150000 * 0.25 * 2 = 75130; level 350
    // gives 150130. Beyond 350 the curve bends down again, so it is meant for levels 0 to 350.
    double t = double(level) / 350.0;
    return float(130.0 + 0.6 * 250000.0 * t * t * (3.0 - 2.0 * t));
}

// ---- levels and EXP ----

void heroLevelUp(_ST_J_HERO_INFO* hero, bool* levelledUp) {
    if (!hero) return;
    // EXP above the requirement carries over: 250 with a requirement of 100 leaves 150. This must
    // use the old maxExp, so it comes before maxExp is replaced below.
    hero->exp = std::max(0.f, hero->exp - hero->maxExp);
    hero->level += 1;
    if (levelledUp) *levelledUp = true;
    // An upgrade point is granted at each level divisible by 3, judged by the level just reached.
    if (hero->level % 3 == 0) addHeroUpgradePoint(hero, 1);
    hero->maxExp = getMaxEXPWithLevel(hero->level, hero->CharRank);
    // The bonuses are rebuilt before the calculation that reads them. hp and mp aren't refilled
    // here.
    resetEquipStatAttr(hero);
    calcUnitStatAndAttribute(hero);
}

// One large gain can give several levels, because each pass subtracts one requirement and loads
// the next. With 250 EXP and requirements of 100 and then 120, two levels are gained and 30 EXP
// remain.
void checkHeroLevelUp(_ST_J_HERO_INFO* hero, bool* levelledUp) {
    if (!hero) return;
    for (int guard = 0; guard < kMaxLevelUpsPerCall; ++guard) {
        // A requirement that is not positive (a level missing from the table reads -1)
        // would never be used up: stop there and keep the EXP.
        if (!(hero->maxExp > 0.f) || hero->exp < hero->maxExp) return;
        heroLevelUp(hero, levelledUp);
    }
    ENG_WARN("hero: level-up of %s stopped after %d levels", hero->heroId.c_str(), kMaxLevelUpsPerCall);
}

int addHeroUnitExpValue(_ST_J_HERO_INFO* hero, float amount, bool* levelledUp,
                        std::vector<_ST_REWARD_DATA_INFO>* rewardSink) {
    if (!hero) return 0;
    // At the cap the EXP is discarded, yet the call still counts as handled and returns 1.
    if (hero->level >= kHeroLevelCap) return 1;
    // A gain that would reach the ceiling is dropped whole, not cut to fit. The sum is taken in
    // double because floats near 2000000000 are 128 apart, too coarse for an exact comparison.
    if (amount > 0.f && double(hero->exp) + double(amount) < double(kHeroExpCeiling)) hero->exp += amount;
    int before = hero->level;
    checkHeroLevelUp(hero, levelledUp);
    // Upgrades and skills are checked once after all levels are gained, since the checks look only
    // at the final level.
    if (hero->level > before) {
        checkAllUpgradeLockOpen(hero, false);
        // The skill check stands first so that it runs regardless of the message flag. The flag is
        // set only when a skill really opened and it was still 0.
        if (checkAllSkillLockOpen(hero, false, rewardSink) && getIntegerForKey("msg_skillopen", SAVE_SLOT_KEY_VALUE) == 0)
            setIntegerForKey("msg_skillopen", 1, SAVE_SLOT_KEY_VALUE);
        hero->maxExp = getMaxEXPWithLevel(hero->level, hero->CharRank);
    }
    return 1;
}

// The first band entry is the leader; the rest take over its level, EXP and quick slot count.
// Their own stats are then recalculated at that level, so soldiers differ by growth and equipment.
// Current hp and mp are refilled to the new maximum.
void allSolderLevelSameHeroLeaderLevel() {
    HeroBandList* band = getBandListP();
    if (band->empty()) return;
    const _ST_J_HERO_INFO& leader = (*band)[0];
    for (size_t i = 1; i < band->size(); ++i) {
        _ST_J_HERO_INFO& h = (*band)[i];
        h.level = leader.level;
        h.exp = leader.exp;
        h.maxExp = leader.maxExp;
        h.opslotcount = leader.opslotcount;
        resetEquipStatAttr(&h);
        calcUnitStatAndAttribute(&h);
        h.hp = getAttrFromUnit(&h, "hitpoint");
        h.mp = getAttrFromUnit(&h, "manapoint");
    }
}

// ---- upgrades and unlocks ----

int setHeroUpgradeValue(_ST_J_HERO_INFO* hero, const std::string& upgradeId, int value) {
    _ST_HERO_UPGRADE* u = getStHeroUpgrade(hero, upgradeId);
    if (!u) return 0;
    // The old value has to be read before it is overwritten, as it decides whether the upgrade
    // counts as newly learned: 0 to 1 returns 2, while 1 to 2 returns 1.
    int old = u->value;
    u->value = value;
    return (old < 1 && value > 0) ? 2 : 1;
}

// Shorthand for the first hero of the party.
int setHeroUpgradeValue(const std::string& upgradeId, int value) {
    return setHeroUpgradeValue(getPartyHeroAt(0), upgradeId, value);
}

namespace {
// A positive requirement is compared with the level, a negative one (the -1 of a missing field)
// means no requirement, and exactly 0 never allows the upgrade.
bool levelAllows(int required, int level) { return required > 0 ? level >= required : required < 0; }
}  // namespace

// Call after learnedId was learned: column 4 of upgrade_data names the prerequisite and column 7
// the required level. At most one upgrade opens per call, because the search ends at the first row
// that fits, even if that upgrade was open already.
void nextUpgradeLockOpen(_ST_J_HERO_INFO* hero, const std::string& learnedId) {
    if (!hero) return;
    const auto* table = GameFileDataInfo::getInstance()->getTable("upgrade_data");
    if (!table) return;
    for (const auto& [key, row] : *table) {
        if (table_text::field(row, 4) != learnedId) continue;
        if (!levelAllows(toInt(table_text::field(row, 7)), hero->level)) continue;
        // Only a locked upgrade opens: one learned already (granted again by a reward, or
        // learned before its prerequisite was set) keeps its value.
        if (_ST_HERO_UPGRADE* u = getStHeroUpgrade(hero, key); u && u->value < 0) u->value = 0;
        return;
    }
}

// Rechecks all locked upgrades against level and prerequisite. With atLevelOne the hero is treated
// as level 1, so only upgrades requiring level 1 can open.
void checkAllUpgradeLockOpen(_ST_J_HERO_INFO* hero, bool atLevelOne) {
    if (!hero) return;
    int level = atLevelOne ? 1 : hero->level;
    for (auto& u : hero->upgrades) {
        if (u.value >= 0) continue;
        int required = toInt(tableField("upgrade_data", u.id, 7));
        // Stricter than levelAllows: an upgrade without a positive level requirement is left
        // locked here.
        if (required <= 0 || required > level) continue;
        std::string pre = tableField("upgrade_data", u.id, 4);
        bool ok = pre == "-1";
        if (!ok) {
            _ST_HERO_UPGRADE* p = getStHeroUpgrade(hero, pre);
            // The prerequisite must be learned, not merely open. Since this loop sets values to 0
            // at most, an upgrade opened in it can't open another, and the list order doesn't
            // matter.
            ok = p && p->value > 0;
        }
        if (ok) u.value = 0;
    }
}

int checkAllSkillLockOpen(_ST_J_HERO_INFO* hero, bool atLevelOne, std::vector<_ST_REWARD_DATA_INFO>* rewardSink) {
    if (!hero) return 0;
    int level = atLevelOne ? 1 : hero->level;
    int opened = 0;
    for (auto& s : hero->skills) {
        if (s.level > 0) continue;
        // Skills already at level 1 or above were skipped, so a reward line is written once per
        // skill. A requirement of -1 passes at any level.
        if (toInt(tableField("skill_data", s.id, 13)) > level) continue;
        s.level = 1;
        opened = 1;
        if (rewardSink) rewardSink->push_back({"msg_skill_add", s.id, 1});
    }
    return opened;
}

// Calculates in 64 bits so that the addition can't overflow, then limits the result to 0 up to the
// largest int.
void addHeroUpgradePoint(_ST_J_HERO_INFO* hero, int n) {
    if (!hero) return;
    long long v = (long long)hero->uppoint + n;
    hero->uppoint = int(std::clamp<long long>(v, 0, 2147483647LL));
}

// Doesn't refuse overspending: using 5 points out of 3 leaves 0. A caller that must not overspend
// compares uppoint beforehand.
void useHeroUpgradePoint(_ST_J_HERO_INFO* hero, int n) {
    if (!hero) return;
    long long v = (long long)hero->uppoint - n;
    hero->uppoint = int(std::clamp<long long>(v, 0, 2147483647LL));
}

void addHeroUpgradePoint(int n) { addHeroUpgradePoint(getPartyHeroAt(0), n); }
void useHeroUpgradePoint(int n) { useHeroUpgradePoint(getPartyHeroAt(0), n); }

// Opens one more quick slot; at kQuickSlotCount further calls change nothing.
void addOpenQuickSkillSoltCount(_ST_J_HERO_INFO* hero) {
    if (hero) hero->opslotcount = std::min(hero->opslotcount + 1, kQuickSlotCount);
}

// The number of fighting heroes belongs to the guild, not to a single hero, and stops at 4.
void addHeroCombatCount() {
    _ST_GUILD* g = getGuildInfo();
    g->maxCombatHero = std::min(g->maxCombatHero + 1, 4);
}

void openHeroItemEquipSlot(_ST_J_HERO_INFO* hero, const std::string& upgradeId) {
    static const char* const kIds[] = {"upcomes_wp", "upcomes_ar", "upcomes_hl", "upcomes_rg", "upcomes_am"};
    if (!hero) return;
    for (int slot = 0; slot < 5; ++slot) {
        // Only a locked slot becomes empty. Without that test, learning the upgrade again would
        // overwrite the item held in the slot.
        if (upgradeId == kIds[slot] && hero->equipSlot[size_t(slot)] == kEquipSlotLocked)
            hero->equipSlot[size_t(slot)] = kEquipSlotEmpty;
    }
}

// Opens for the soldiers the slots that are no longer locked for the leader. What the leader wears
// isn't copied, and soldier slots already open keep their items.
void openSolderItemEquipSlot() {
    HeroBandList* band = getBandListP();
    if (band->empty()) return;
    const _ST_J_HERO_INFO& leader = (*band)[0];
    for (size_t i = 1; i < band->size(); ++i) {
        for (int s = 0; s < kEquipSlotCount; ++s) {
            int& slot = (*band)[i].equipSlot[size_t(s)];
            if (slot == kEquipSlotLocked && leader.equipSlot[size_t(s)] != kEquipSlotLocked) slot = kEquipSlotEmpty;
        }
    }
}

// Applies the side effect of a learned upgrade by its id: "upcomqs_0" to "upcomqs_3" open a quick
// slot, "upcompt_0" to "upcompt_3" raise the fighting hero count. Other ids outside the equipment
// slots change nothing. Each call applies the effect again, so call it once per learned upgrade.
void changeHeroStateInfoByUpgrade(_ST_J_HERO_INFO* hero, const std::string& upgradeId) {
    if (!hero) return;
    for (int i = 0; i < 4; ++i) {
        if (upgradeId == "upcomqs_" + std::to_string(i)) return addOpenQuickSkillSoltCount(hero);
        if (upgradeId == "upcompt_" + std::to_string(i)) return addHeroCombatCount();
    }
    static const char* const kSlotIds[] = {"upcomes_wp", "upcomes_ar", "upcomes_hl", "upcomes_rg", "upcomes_am"};
    if (std::find(std::begin(kSlotIds), std::end(kSlotIds), upgradeId) != std::end(kSlotIds)) {
        // The hero's slot opens first because the soldiers' step copies the state of the leader's
        // slots.
        openHeroItemEquipSlot(hero, upgradeId);
        openSolderItemEquipSlot();
    }
}

// ---- monster records ----

void resetMonsterEquipStatAttr(_ST_J_HERO_INFO* hero, const std::string& optionKey) {
    // An option key of "-1" returns before the clearing, so earlier bonuses and stats stay in
    // place. A key without a table row still clears them.
    if (!hero || optionKey == "-1") return;
    hero->equipStatBonus.clear();
    hero->equipAttrBonus.clear();
    hero->equipSkillBonus.clear();
    hero->finalAttr.fill(0.f);
    hero->stat.fill(0.f);
    const std::string* row = tableRow("item_equip_option_data", optionKey);
    if (!row) return;
    // Three pairs of name and value sit in columns 5/6, 7/8 and 9/10. The kind of name decides
    // which bonus map receives the value; an unknown name is dropped.
    for (int p = 0; p < 3; ++p) {
        std::string key = table_text::field(*row, 5 + 2 * p);
        if (key.empty() || key == "-1") continue;
        float value = toFloat(table_text::field(*row, 6 + 2 * p));
        if (IS_STAT(key)) hero->equipStatBonus.emplace(key, value);
        else if (IS_ATTRIBUTE(key)) hero->equipAttrBonus.emplace(key, value);
        else if (IS_SKILL(key)) hero->equipSkillBonus.emplace(key, value);
    }
}

void setMonsterBasicStatData(_ST_J_HERO_INFO* hero, const std::string& unitId) {
    if (!hero) return;
    // Runs first and on its own column, so the equipment option takes effect even for a unit
    // without a stat type.
    resetMonsterEquipStatAttr(hero, tableField("char_data", unitId, 6));
    std::string statType = tableField("char_data", unitId, 4);
    if (statType == "-1") return;
    const std::string* row = tableRow("monster_stat_type_data", statType);
    if (!row) return;
    // Base and growth alternate by stat: STR uses columns 1 and 2, DEX 3 and 4, and so on.
    // calcStat reads them later, so nothing changes in hero->stat yet.
    for (int s = 0; s < kStatCount; ++s) {
        hero->statBlock[size_t(s)].base = toFloat(table_text::field(*row, 1 + 2 * s));
        hero->statBlock[size_t(s)].growth = toFloat(table_text::field(*row, 2 + 2 * s));
    }
}

void setMonsterBasicAttrData(_ST_J_HERO_INFO* hero, const std::string& unitId) {
    if (!hero) return;
    const std::string* row = tableRow("char_attribute_add_data", unitId);
    if (!row) return;
    // Up to ten pairs of name and value, from columns 1/2 to 19/20. Values replace basicAttr
    // instead of adding to it; attributes not named keep what they had.
    for (int p = 0; p < 10; ++p) {
        std::string key = table_text::field(*row, 1 + 2 * p);
        if (key == "-1") continue;
        int i = getAttrNameKeyDbIndex(key);
        if (i >= 0) hero->basicAttr[size_t(i)] = toFloat(table_text::field(*row, 2 + 2 * p));
    }
}

void getBaseMonsterAttribute(std::vector<int>& values) {
    // The block of kAttrCount values is appended behind what the caller already holds, so indices
    // are offset by start. Attributes without a row stay 0, and the block has full length even
    // when the table is missing.
    size_t start = values.size();
    values.insert(values.end(), kAttrCount, 0);
    const auto* table = GameFileDataInfo::getInstance()->getTable("attribute_data");
    if (!table) return;
    for (const auto& [key, row] : *table) {
        int i = getAttrNameKeyDbIndex(key);
        if (i >= 0) values[start + size_t(i)] = toInt(table_text::field(row, 4));
    }
}

void addUnit(const std::string& unitId, int level) {
    _ST_J_HERO_INFO unit;
    unit.heroId = unitId;
    unit.level = level;
    unit.exp = 0.f;
    unit.maxExp = getMaxEXPWithLevel(level, unit.CharRank);
    setMonsterBasicStatData(&unit, unitId);
    calcUnitStatAndAttribute(&unit);
    unit.hp = getAttrFromUnit(&unit, "hitpoint");
    unit.mp = getAttrFromUnit(&unit, "manapoint");
}
