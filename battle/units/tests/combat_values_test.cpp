// Combat values and skill set-up: heroes and monsters from the sample tables, the skill
// table readers and their edge cases, skill cost.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "battle/units/CombatValues.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"

namespace {

// Checks how getHeroCombatValue and getMonsterCombatValue turn a hero record or a monster id and
// level into combat values, and how the skill readers and cost functions behave at their edges.
// The fixture's helpers run one such call and return the result by value, so a test can hold
// several results side by side. Tests change an input (the record, a medal, a table through
// putTable) and work the values out again. The cache tests compare a result computed after
// clearCombatValueCache with a repeated one, under the same random seed. Tables and medals are
// reached through shared singletons, so the order of changes and calls matters.
class CombatValuesTest : public UnitTestContent {
protected:
    // The record comes in by non-const reference because working out the values can write to it:
    // an opslotcount of 0 is 1 afterwards. A caller that needs its record untouched must pass a
    // copy. Without f the unit fields go into a local and are dropped.
    _ST_COMBAT_INFO hero(_ST_J_HERO_INFO& h, CombatUnitFields* f = nullptr) {
        _ST_COMBAT_INFO info;
        CombatUnitFields local;
        getHeroCombatValue(&info, &h, f ? f : &local);
        return info;
    }
    _ST_COMBAT_INFO monster(const std::string& id, int level, CombatUnitFields* f = nullptr) {
        _ST_COMBAT_INFO info;
        CombatUnitFields local;
        getMonsterCombatValue(&info, id, level, f ? f : &local);
        return info;
    }
    // Adds up the id matches, so a skill listed twice gives 2. A findSkill lookup alone would not
    // show such a duplicate.
    static int count(const std::vector<_COMBAT_SKILL_INFO>& list, const std::string& id) {
        int n = 0;
        for (const auto& s : list) n += s.id == id;
        return n;
    }
};

// The four quick slot entries cover the cases in turn: index 0 is a learned skill, index 1 has
// level 0, 7 lies beyond the three skills and -1 is an empty slot. Only the first yields a slot
// skill.
TEST_F(CombatValuesTest, HeroStartsFullWithCharDataColumnsAndSkillTables) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    h.opslotcount = 0;
    h.skills = {{"sk_sc_swd0", 1, 2}, {"sk_sc_swd1", 0, 0}, {"sk_sc_swd0_bomb", 0, 0}};
    h.quickSlot = {0, 1, 7, -1};  // an unlearned skill and an index out of range are skipped
    h.batSkills = {{"sk_batk_swd", 0, 1}};
    _ST_COMBAT_INFO c = hero(h);
    EXPECT_EQ(h.opslotcount, 1);  // raised to one open quick slot
    EXPECT_EQ(c.level, 10);
    EXPECT_FLOAT_EQ(c.hp, 250.f);
    EXPECT_FLOAT_EQ(c.maxHp, 250.f);
    EXPECT_FLOAT_EQ(c.mp, 80.f);
    EXPECT_EQ(c.aiType, 0);
    EXPECT_FLOAT_EQ(c.sight, 400.f);
    // Only the sum of the two delays is pinned, so the split between them can change without
    // failing here.
    EXPECT_FLOAT_EQ(c.attackDelay1 + c.attackDelay2, 1.0f);
    EXPECT_FLOAT_EQ(c.hpBarHeight, 10.f);
    // The quick slot skill at level 1 + bonus 2 and the basic attack of column 27, merged with
    // the record's basic attack list.
    const _COMBAT_SKILL_INFO* q = findSkill(c.skills, "sk_sc_swd0");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->level, 3);
    EXPECT_FALSE(q->basicAttack);
    EXPECT_EQ(q->consumeType, consume_manapoint);
    EXPECT_EQ(q->pattern, pattern_sword_effect);
    EXPECT_EQ(q->control, release_disk_type);
    EXPECT_EQ(q->slot, slot_combat_ui);
    EXPECT_EQ(q->fireSound, "sdfx_sword");
    ASSERT_EQ(q->effects.size(), 1u);
    EXPECT_EQ(q->effects[0].name, "eff_sword_slash");
    EXPECT_FLOAT_EQ(q->knockback, 20.f);
    EXPECT_EQ(q->casting.steps.size(), 3u);
    EXPECT_EQ(q->casting.steps[1].unitAnimation(), "casting");
    EXPECT_FLOAT_EQ(q->casting.lastTimeScale, 1.2f);
    // The basic attack reaches the list from two sources, the unit's table row and batSkills. A
    // count of 1 shows that they are merged by id and not appended twice.
    EXPECT_EQ(count(c.skills, "sk_batk_swd"), 1);
    EXPECT_TRUE(findSkill(c.skills, "sk_batk_swd")->basicAttack);
    // No bomb below level 1; the four novas at level 1.
    EXPECT_EQ(count(c.bombSkills, "sk_sc_swd0_bomb"), 0);
    EXPECT_EQ(c.bombSkills.size(), 4u);
    // Index 2 is the bomb's own record. At level 1 it passes the limit that kept it out before,
    // and the new call has to notice the changed record.
    h.skills[2].level = 1;
    EXPECT_EQ(count(hero(h).bombSkills, "sk_sc_swd0_bomb"), 1);
    // The largest skill range replaces the attack range.
    EXPECT_FLOAT_EQ(c.attackRange, 200.f);
}

// The replaced row names the claw in column 22, its last one, and batSkills names it again with
// level 2 and bonus 3. The two must end as a single entry that is marked basic and has level 2 + 3
// = 5.
TEST_F(CombatValuesTest, BasicAttackRepeatingColumn22IsOneSkillMarkedBasic) {
    putTable("char_data", "unit_id,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20,c21,c22\n"
                          "chhero_3,a,b,c,-1,e,-1,attack_type_melee_basic,ai_type_hero_party,0,300,-1,0,sp,-1,40,0,0,0,0,0,-1,sk_mon_claw\n");
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    h.batSkills = {{"sk_mon_claw", 2, 3}};
    _ST_COMBAT_INFO c = hero(h);
    ASSERT_EQ(count(c.skills, "sk_mon_claw"), 1);
    EXPECT_TRUE(findSkill(c.skills, "sk_mon_claw")->basicAttack);
    EXPECT_EQ(findSkill(c.skills, "sk_mon_claw")->level, 5);
    // Missing columns 23.. read as their defaults.
    EXPECT_EQ(c.goldGrade, 0);
    // The default of this text column is the string "-1", not an empty string, so code that tests
    // for no transformation has to compare with "-1".
    EXPECT_EQ(c.transformUnitId, "-1");
}

// The record gives the dash value (3) but not the maximum number of charges, which depends on a
// medal.
TEST_F(CombatValuesTest, DashChargesAreFiveOrEightWithTheMedal) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    h.dashSkills = {{"sk_dash", 0, 1, 0, false, 3.f}};
    _ST_COMBAT_INFO c = hero(h);
    ASSERT_NE(getDashSkillInfo(&c), nullptr);
    EXPECT_EQ(getDashSkillInfo(&c)->dashMaxCharges, 5);
    EXPECT_FLOAT_EQ(getDashSkillInfo(&c)->dashValue, 3.f);
    GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_6", true);
    // The medal is read while the values are worked out, so c has to be fetched again. The record
    // is the same as before: a result kept by record alone would still say 5.
    c = hero(h);
    EXPECT_EQ(getDashSkillInfo(&c)->dashMaxCharges, 8);
}

// The three chmon_test cases fit one skill level for each started ten monster levels: 1 gives 1,
// 35 gives 4 and 95 gives 10. The boss skill of chmon_hmb1 stays at level 1 even for a level 95
// unit.
TEST_F(CombatValuesTest, MonsterSkillLevelsFollowTheMonsterLevel) {
    struct Case { const char* id; int level; int skillLevel; const char* skill; };
    for (const Case& k : {Case{"chmon_test", 35, 4, "sk_mon_claw"}, Case{"chmon_test", 95, 10, "sk_mon_claw"},
                          Case{"chmon_test", 1, 1, "sk_mon_claw"}, Case{"chmon_hmb1", 95, 1, "sk_boss_smash"}}) {
        _ST_COMBAT_INFO c = monster(k.id, k.level);
        const _COMBAT_SKILL_INFO* s = findSkill(c.skills, k.skill);
        // An assertion that ends the test, because the next line reads through s. The streamed id
        // and level tell which case of the loop failed.
        ASSERT_NE(s, nullptr) << k.id << " " << k.level;
        EXPECT_EQ(s->level, k.skillLevel) << k.id << " " << k.level;
    }
}

// Each unit writes into its own CombatUnitFields, so a flag left by one unit cannot make the check
// of the next one pass.
TEST_F(CombatValuesTest, ImmuneValuesByRowAndKind) {
    CombatUnitFields f;
    monster("chmon_test", 5, &f);  // "mst_basic": knockback yes, pull no
    EXPECT_EQ(f.knockbackAllowed, 1);
    EXPECT_EQ(f.pullAllowed, 0);
    EXPECT_FALSE(f.boss);
    CombatUnitFields g;
    monster("chmon_weak", 5, &g);  // no row: both allowed
    EXPECT_EQ(g.knockbackAllowed, 1);
    EXPECT_EQ(g.pullAllowed, 1);
    CombatUnitFields b;
    monster("chmon_hmb1", 5, &b);
    EXPECT_TRUE(b.boss);
    CombatUnitFields hf;
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    hero(h, &hf);
    // The hero gets 0 for both flags, unlike a monster without a row, which gets 1 for both. The
    // absence of an immunity row therefore means opposite things to the two kinds of unit.
    EXPECT_EQ(hf.knockbackAllowed, 0);
    EXPECT_EQ(hf.pullAllowed, 0);
}

// A variant is chosen only while exactly one element has a value. Fire alone turns both bolts into
// the fire effect; fire and water together leave no single element, and the base name returns.
TEST_F(CombatValuesTest, SingleElementPicksItsBulletVariant) {
    _ST_J_HERO_INFO h = makeHero("chhero_10");
    h.skills = {{"sk_ar_mg0", 0, 2}};
    h.quickSlot = {0, -1, -1, -1};
    // The indices are looked up by name, so the test does not depend on where the elements sit in
    // finalAttr.
    const int fire = getAttrNameKeyDbIndex("attack_fire");
    const int water = getAttrNameKeyDbIndex("attack_water");
    h.finalAttr[size_t(fire)] = 5.f;
    _ST_COMBAT_INFO c = hero(h);
    const _COMBAT_SKILL_INFO* s = findSkill(c.skills, "sk_ar_mg0");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->effects.size(), 2u);
    EXPECT_EQ(s->effects[0].name, "eff_magic_bolt_fire");
    EXPECT_EQ(s->effects[1].name, "eff_magic_bolt_fire");
    h.finalAttr[size_t(water)] = 5.f;
    c = hero(h);
    EXPECT_EQ(findSkill(c.skills, "sk_ar_mg0")->effects[0].name, "eff_magic_bolt");
    // A variant of "-1" keeps the base name (earth of the staff).
    h.finalAttr[size_t(water)] = 0.f;
    h.finalAttr[size_t(fire)] = 0.f;
    h.finalAttr[size_t(getAttrNameKeyDbIndex("attack_earth"))] = 5.f;
    c = hero(h);
    EXPECT_EQ(findSkill(c.skills, "sk_batk_staff")->effects[0].name, "eff_magic_bolt");
    // Monsters never take variants.
    _ST_COMBAT_INFO m;
    _COMBAT_SKILL_INFO skill;
    getCombatSkillInfoBySkillEffectData(&skill, "sk_ar_mg0", &m, false);
    EXPECT_EQ(skill.effects[0].name, "eff_magic_bolt");
}

// Copies of a skill share their rows until one of them is written to. This test writes to one copy
// in several ways and checks that neither a copy made earlier nor one fetched later sees it.
TEST_F(CombatValuesTest, AUnitChangingItsSkillsLeavesEveryOtherCopyAsLoaded) {
    // Units of one kind share their skills' loaded rows and texts with the kept values: what
    // one unit changes is its own.
    // (The drop is picked for each unit: the skill lists are compared.)
    const std::vector<_COMBAT_SKILL_INFO> loaded = monster("chmon_test", 5).skills;
    _ST_COMBAT_INFO a = monster("chmon_test", 5), b = monster("chmon_test", 5);
    ASSERT_TRUE(a.skills == loaded && b.skills == loaded);
    _COMBAT_SKILL_INFO* s = nullptr;
    // Keeps the last skill that has both casting steps and effects, since the edits below write to
    // element 0 of each list.
    for (auto& k : a.skills)
        if (!k.casting.steps.empty() && !k.effects.empty()) s = &k;
    ASSERT_NE(s, nullptr) << "a sample monster skill with casting steps and effects";
    // Writing goes through edit(), which has to give this copy rows of its own before handing out
    // a reference. If it handed out the shared rows, b and the units loaded later would change
    // too.
    s->casting.steps.edit()[0].texts[3] = "changed";
    s->casting.steps.push_back({});
    s->effects.edit()[0].name = "changed";
    // Members outside the shared row lists, changed as well so that the comparison covers them.
    s->hitEffect1 = "changed.json";
    s->casting.kind = "casting";
    s->casting.step = 1;
    EXPECT_FALSE(a.skills == loaded);
    EXPECT_TRUE(b.skills == loaded);
    EXPECT_TRUE(monster("chmon_test", 5).skills == loaded);
    // Clearing one copy's rows leaves the others theirs.
    _ST_COMBAT_INFO c = monster("chmon_test", 5);
    for (auto& k : c.skills) {
        k.casting.steps.clear();
        k.effects.clear();
    }
    EXPECT_TRUE(monster("chmon_test", 5).skills == loaded);
}

// A skill completed the way every reader is called one after another, over the tables.
_COMBAT_SKILL_INFO readSkillTables(const std::string& id, const _ST_COMBAT_INFO* info, bool party) {
    _COMBAT_SKILL_INFO s;
    s.id = id;
    // The same level as the one given to the skills in the cache test below, since the results are
    // compared as whole structures.
    s.level = 3;
    getCombatSkillInfoBySkillData(&s, id);
    getCombatSkillInfoBySkillEffectData(&s, id, info, party);
    getCombatSkillInfoBySkillHitData(&s, id);
    getCombatSkillInfoBySkillDamageData(&s, id);
    getCombatSkillInfoBySkillcastingData(&s, id);
    // This has to come after the readers above: the choice rests on pattern, which is filled from
    // the tables. Only a summoning skill reads summon data.
    if (s.pattern == pattern_summon) getCombatSkillInfoBySkillSummonData(&s, id);
    return s;
}

// Keeping values must not be noticeable from outside: the second call has to give the same values
// and fields and also take as many random numbers as the first.
TEST_F(CombatValuesTest, KeptValuesAreTheFreshOnesForEverySampleUnitAndSkill) {
    const auto* units = GameFileDataInfo::getInstance()->getTable("char_data");
    ASSERT_NE(units, nullptr);
    // Counts the results that carry a drop. Were it 0 at the end, the comparison of random draws
    // would have had no drop to prove itself on.
    int withDrop = 0;
    for (const auto& [id, row] : *units) {
        for (int level : {1, 10, 45}) {
            // Worked out afresh, then copied from what was kept: the same values, the same
            // draws from the random source (the drop is picked for each unit).
            clearCombatValueCache();
            game_seams::seedRandom(77u);
            CombatUnitFields freshFields, keptFields;
            const _ST_COMBAT_INFO fresh = monster(id, level, &freshFields);
            // One more draw records where the random sequence stands. If the kept path skipped the
            // drop's draw, the same draw after it would take an earlier number of the sequence and
            // differ.
            const int nextAfterFresh = uniformRand(0, 100000);
            game_seams::seedRandom(77u);
            const _ST_COMBAT_INFO kept = monster(id, level, &keptFields);
            EXPECT_EQ(uniformRand(0, 100000), nextAfterFresh) << id;
            EXPECT_TRUE(kept == fresh) << id << " level " << level;
            EXPECT_TRUE(keptFields == freshFields) << id;
            withDrop += !fresh.dropItemId.empty();
        }
    }
    EXPECT_GT(withDrop, 0);
    // Every skill as a hero with one element (variants apply) and as a monster.
    _ST_COMBAT_INFO fire;
    // The element is set in loadedAttr, the unit's own attributes, since no hero record is
    // involved here.
    fire.loadedAttr[size_t(getAttrNameKeyDbIndex("attack_fire"))] = 5.f;
    const auto* skills = GameFileDataInfo::getInstance()->getTable("skill_data");
    ASSERT_NE(skills, nullptr);
    for (const auto& [id, row] : *skills) {
        // The party case runs first. A value kept by skill id alone would then carry the fire
        // variant into the monster case, where the base effect is due.
        for (bool party : {true, false}) {
            _ST_COMBAT_INFO info = fire;
            _COMBAT_SKILL_INFO s;
            s.id = id;
            s.level = 3;
            info.skills.push_back(s);
            CombatUnitFields f;
            f.partyHero = party;
            // Completes the listed skill in place from its id and level. The result must equal
            // that of the single readers called in turn.
            getCombatSkillInfo(&info, &f);
            EXPECT_TRUE(info.skills[0] == readSkillTables(id, &fire, party)) << id << (party ? " (party)" : "");
        }
    }
}

TEST_F(CombatValuesTest, KeptHeroValuesAreTheFreshOnesForEverySampleHeroAndFollowItsRecord) {
    putTable("upgrade_data", "id,a,b,c,d,e,f,g,ratio\nupatt_crirate,a,b,c,-1,1,1,1,20\n");
    GamePlayCommonInfo::getInstance();  // made (drawing from the random source) before the draws are compared
    // Values worked out afresh (nothing kept) and then taken from what was kept: the same
    // values, fields and draws from the random source.
    auto expectKeptIsFresh = [&](_ST_J_HERO_INFO h, const std::string& what) {
        clearCombatValueCache();
        game_seams::seedRandom(77u);
        CombatUnitFields freshFields, keptFields;
        const _ST_COMBAT_INFO fresh = hero(h, &freshFields);
        const int nextAfterFresh = uniformRand(0, 100000);
        game_seams::seedRandom(77u);
        const _ST_COMBAT_INFO kept = hero(h, &keptFields);
        EXPECT_EQ(uniformRand(0, 100000), nextAfterFresh) << what;
        EXPECT_TRUE(kept == fresh) << what;
        EXPECT_TRUE(keptFields == freshFields) << what;
        return fresh;
    };
    // Every sample hero from its hero file, every skill learned, the first four on the slots.
    auto sampleHero = [](const std::string& id) {
        // The level and attributes are borrowed from the test record, while the skills come from
        // the hero file through setHeroBasicData. Any result other than 1 means there is no such
        // hero, and an empty optional is returned.
        const _ST_J_HERO_INFO base = makeHero(id);
        _ST_J_HERO_INFO h;
        if (setHeroBasicData(&h, id) != 1) return std::optional<_ST_J_HERO_INFO>();
        h.level = base.level;
        h.finalAttr = base.finalAttr;
        h.attrTable = base.attrTable;
        h.opslotcount = 4;
        for (auto& s : h.skills) s.level = 2;
        // Slot q takes skill q as long as there is one, and the rest get -1. With two skills the
        // slots read 0, 1, -1, -1.
        for (size_t q = 0; q < h.quickSlot.size(); ++q) h.quickSlot[q] = q < h.skills.size() ? int(q) : -1;
        h.dashSkills = {{"sk_dash", 0, 1, 0, false, 3.f}};
        // Present but not learned (value 0), so that the upgrade change below has an entry to
        // raise to 1.
        h.upgrades = {{"upatt_crirate", 0}};
        return std::optional<_ST_J_HERO_INFO>(h);
    };
    const auto* heroes = GameFileDataInfo::getInstance()->getTable("unit_data_list");
    ASSERT_NE(heroes, nullptr);
    size_t seen = 0;
    for (const auto& [id, row] : *heroes)
        if (auto h = sampleHero(id)) {
            ++seen;
            expectKeptIsFresh(*h, id);
        }
    // Makes sure that no listed hero was passed over because its file could not be read.
    EXPECT_EQ(seen, heroes->size());

    // A change of anything the values are read from is seen: each change gives the values
    // worked out afresh for the changed record, not the ones kept for the record before.
    const std::optional<_ST_J_HERO_INFO> start = sampleHero("chhero_3");
    // The changes below touch skills[0] and exchange the first two quick slots, which should hold
    // two learned skills.
    ASSERT_TRUE(start && start->skills.size() >= 2);
    using Change = void (*)(_ST_J_HERO_INFO&);
    // Each entry alters one input of the values. The two medal entries leave the record alone and
    // change the shared progress instead, so values kept by record alone would fail on them.
    const std::pair<const char*, Change> changes[] = {
        {"level", [](_ST_J_HERO_INFO& h) { ++h.level; }},
        {"exp", [](_ST_J_HERO_INFO& h) { h.exp += 1.f; }},
        {"hitpoint", [](_ST_J_HERO_INFO& h) { h.attrTable.find("hitpoint")->second += 5.f; }},
        {"fire attack", [](_ST_J_HERO_INFO& h) { h.finalAttr[size_t(getAttrNameKeyDbIndex("attack_fire"))] = 3.f; }},
        {"skill bonus", [](_ST_J_HERO_INFO& h) { h.skills[0].bonusLevel += 1; }},
        {"quick slots", [](_ST_J_HERO_INFO& h) { std::swap(h.quickSlot[0], h.quickSlot[1]); }},
        {"dash value", [](_ST_J_HERO_INFO& h) { h.dashSkills[0].value = 4.f; }},
        {"upgrade", [](_ST_J_HERO_INFO& h) { h.upgrades[0].value = 1; }},
        {"dash medal", [](_ST_J_HERO_INFO&) { GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_6", true); }},
        {"nova medal", [](_ST_J_HERO_INFO&) { GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_7", true); }},
    };
    for (const auto& [what, change] : changes) {
        _ST_J_HERO_INFO h = *start;
        CombatUnitFields f;
        const _ST_COMBAT_INFO before = hero(h, &f);  // kept
        change(h);
        // Fetched while the values for the unchanged record are still kept, which is the case
        // under test. The call of expectKeptIsFresh below empties the cache, so it must come
        // later.
        const _ST_COMBAT_INFO after = hero(h, &f);
        EXPECT_FALSE(after == before) << what;
        EXPECT_TRUE(after == expectKeptIsFresh(h, what)) << what;
        // The medals live in a singleton that outlasts the round. Left on, they would already
        // count in the next round's "before", and a medal change would then show no difference.
        GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_6", false);
        GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_7", false);
    }
}

// Replaces one table at a time and expects the next call to see the new row, although values for
// this unit were kept from the call before.
TEST_F(CombatValuesTest, KeptValuesGoWhenATableChanges) {
    const _ST_COMBAT_INFO before = monster("chmon_test", 5);
    const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("char_data", "chmon_test");
    ASSERT_NE(row, nullptr);
    // Sight (column 10) doubled in a replaced table.
    std::vector<std::string_view> fields = table_text::fieldViews(*row);
    ASSERT_GT(fields.size(), 10u);
    std::string changed;
    for (size_t i = 0; i < fields.size(); ++i)
        changed += (i ? "," : "") + (i == 10 ? std::to_string(int(before.sight) * 2 + 1) : std::string(fields[i]));
    // The new table needs a header line, and the other rows are copied over unchanged because the
    // text stands for the whole table. Row texts already begin with their id, so none is added.
    std::string table = "header\n";
    for (const auto& [id, r] : *GameFileDataInfo::getInstance()->getTable("char_data"))
        table += (id == "chmon_test" ? changed : r) + "\n";
    putTable("char_data", table);
    // The added 1 guarantees a difference even for a sight of 0. A sight of 400, for example,
    // would become 801.
    EXPECT_EQ(monster("chmon_test", 5).sight, float(int(before.sight) * 2 + 1));
    // And a skill table: the claw costs more.
    const std::string* claw = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("skill_data", "sk_mon_claw");
    ASSERT_NE(claw, nullptr);
    fields = table_text::fieldViews(*claw);
    changed.clear();
    // Column 5 holds the base cost, which the reader puts into costBase.
    for (size_t i = 0; i < fields.size(); ++i) changed += (i ? "," : "") + (i == 5 ? std::string("999") : std::string(fields[i]));
    table = "header\n";
    for (const auto& [id, r] : *GameFileDataInfo::getInstance()->getTable("skill_data"))
        table += (id == "sk_mon_claw" ? changed : r) + "\n";
    putTable("skill_data", table);
    const _ST_COMBAT_INFO after = monster("chmon_test", 5);
    int claws = 0;
    for (const auto& s : after.skills)
        if (s.id == "sk_mon_claw") {
            ++claws;
            EXPECT_EQ(s.costBase, 999.f);
        }
    // Without this the loop would pass unnoticed if the unit had lost its claw.
    EXPECT_GT(claws, 0);
}

// The cost is 10 + 2 x 10 = 30, since level 15 counts as 10. With 25 MP the skill is too dear; the
// upgrade ratio of 0.3 brings the leader's cost down to 30 x 0.7 = 21, which is affordable.
TEST_F(CombatValuesTest, LeaderCostWithUpgradeRatio) {
    _COMBAT_SKILL_INFO s;
    getCombatSkillInfoBySkillData(&s, "sk_sc_swd0");  // 10 + 2 per level, MP
    s.level = 15;                                      // levels above 10 cost as 10
    _ST_COMBAT_INFO c;
    c.mp = 25.f;
    EXPECT_FLOAT_EQ(skillRunCost(s, c, false), 30.f);
    EXPECT_FALSE(isSkillRunEnoughValue(s, c, false, false));
    EXPECT_TRUE(isSkillRunEnoughValue(s, c, false, true));  // the no-cost switch
    c.upgradeRatio[0] = 0.3f;
    EXPECT_FLOAT_EQ(skillRunCost(s, c, true), 21.f);
    // The ratio counts only when the leader flag is set, so the same skill on the same values
    // still costs 30 here.
    EXPECT_FLOAT_EQ(skillRunCost(s, c, false), 30.f);
    EXPECT_TRUE(isSkillRunEnoughValue(s, c, true, false));
    EXPECT_TRUE(applySkillRunValue(s, &c, true));
    // 25 - 21 leaves 4. The second call is made without asking isSkillRunEnoughValue first and
    // would reach -17, hence the clamp to 0.
    EXPECT_FLOAT_EQ(c.mp, 4.f);
    applySkillRunValue(s, &c, true);
    EXPECT_FLOAT_EQ(c.mp, 0.f);  // never below 0
    _COMBAT_SKILL_INFO free;
    getCombatSkillInfoBySkillData(&free, "sk_batk_swd");
    // The MP are at 0 by now, so this passes only because the basic attack needs none.
    EXPECT_TRUE(isSkillRunEnoughValue(free, c, false, false));
}

// After the id and the percent flag the row is read in groups of seven. The first group runs from
// magic_buff to 0.5; the second has only four fields left and is dropped as a whole, not filled up
// with defaults.
TEST_F(CombatValuesTest, DamageRowsInGroupsOfSevenShortGroupSkipped) {
    putTable("skill_damage_data", "skill_id,percent,k,a,i,b,p,t,tp\n"
                                  "sk_x,1,magic_buff,attack_normal,buff_attack.png,10,2,4,0.5,magic_debuff,move_speed,-1,5\n");
    _COMBAT_SKILL_INFO s;
    getCombatSkillInfoBySkillDamageData(&s, "sk_x");
    EXPECT_EQ(s.percentFlag, 1);
    ASSERT_EQ(s.damages.size(), 1u);
    EXPECT_EQ(s.damages[0].kind, "magic_buff");
    EXPECT_EQ(s.damages[0].icon, "buff_attack.png");
    EXPECT_EQ(s.damages[0].base, 10);
    EXPECT_FLOAT_EQ(s.damages[0].timePerLevel, 0.5f);
    // A skill without rows is still usable with its defaults.
    _COMBAT_SKILL_INFO none;
    getCombatSkillInfoBySkillData(&none, "sk_missing");
    EXPECT_EQ(none.range, -1);
    EXPECT_FLOAT_EQ(none.areaScale, 1.f);
}

TEST_F(CombatValuesTest, UpgradesRaiseCriticalValues) {
    putTable("upgrade_data", "id,a,b,c,d,e,f,g,ratio\nupatt_crirate,a,b,c,-1,1,1,1,20\nupatt_cridmg,a,b,c,-1,1,1,1,50\n"
                             "uphitpoint_1,a,b,c,-1,1,1,1,100\n");
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    h.upgrades = {{"upatt_crirate", 1}, {"upatt_cridmg", 1}, {"uphitpoint_1", 0}};
    _ST_COMBAT_INFO c = hero(h);
    EXPECT_FLOAT_EQ(c.upgradeRatio[6], 0.2f);
    EXPECT_FLOAT_EQ(c.upgradeRatio[14], 0.f);  // not learned
    EXPECT_FLOAT_EQ(c.attr[size_t(getAttrNameKeyDbIndex("criticalchance_ratio"))], 20.f);
    EXPECT_FLOAT_EQ(c.attr[size_t(getAttrNameKeyDbIndex("criticaldamage_ratio"))], 50.f);
}

// The numbers are written out instead of using the named constants, so renumbering a keyword fails
// here. "-1" is treated differently by the readers: unknown for a slot, but 0 for what a skill
// consumes.
TEST(SkillKeywordsTest, TablesAndUnknownTexts) {
    EXPECT_EQ(getSkillPatternType("pattern_dash"), 21);
    EXPECT_EQ(getSkillPatternType("pattern_area_splash"), 0);
    EXPECT_EQ(getSkillPatternType("pattern_nothing"), kUnknownSkillKeyword);
    EXPECT_EQ(getSkillControlType("release_disk_type"), 3);
    EXPECT_EQ(getSkillSlotType("slot_protection"), 4);
    EXPECT_EQ(getSkillSlotType("-1"), kUnknownSkillKeyword);
    EXPECT_EQ(getSkillConsumeType("hitpoint"), 2);
    EXPECT_EQ(getSkillConsumeType("-1"), 0);
}

}  // namespace
