// Damage of a bullet's skill on a unit: the attack row table (armour, defence, resist,
// penetration, element advantage, the floor of 1), the side effects that bound damage
// (amplify stacks, species cap, kill combo cap, reflect), damage over time times, boss
// phases, immunity and the leader's last stand.
#include <gtest/gtest.h>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameSeams.h"

namespace {

// Fires bullets built by hand from a spawned hero at a spawned monster and checks what they do.
// The cases work at two levels: calcAttackkDamage only works out the damage, the number slots and
// the result of one row, while applyAttackDamage changes hp and sets off the side effects. The
// fixture zeroes the attributes of both units, so a case turns on just the values it names. Attack
// values are set on the bullet after it is built, defences on the target, and side effects are
// read back from the units' AI and skill nodes and from the world.
constexpr int kAttackNormal = 4, kAttackWater = 5, kAttackFire = 6, kDefenceNormal = 9, kDefenceWater = 10;
// Indices into the attr arrays of units and bullets. An element has the same offset in each group:
// normal is 4, 9 and 14 for attack, defence and resist, and fire is 6 and 16.
constexpr int kResistNormal = 14, kResistFire = 16, kPenetrate = 23, kAmplify = 30, kExtHuman = 33;
constexpr int kReflect = 54;

class AttackDamageTest : public UnitTestContent {
protected:
    void SetUp() override {
        UnitTestContent::SetUp();
        hero = makeHero("chhero_3");
        // The hero record is passed by address, so it is a fixture member that lives as long as
        // the test and not a local of SetUp.
        owner = world->spawnHero(&hero, 0, {300, 300}, true);
        target = world->spawnMonster("chmon_weak", 1, {400, 300});
        // Far more hp than the ordinary hits here take, which are at most 200, so the target dies
        // only where a case aims for it.
        target->combat.maxHp = target->combat.hp = 100000.f;
        clearRolls(owner);
        clearRolls(target);
    }
    // No block, dodge, critical or penetration unless a case sets it.
    static void clearRolls(B2DBodyNode* u) { u->combat.attr.fill(0.f); }

    // A bullet of the owner with one attack row.
    eng::RefPtr<AttackBullet> bullet(const std::string& attribute, int base, int pattern = pattern_area_splash,
                                     int percent = 0) {
        _COMBAT_SKILL_INFO s;
        s.id = "sk_test";
        s.level = 1;
        s.pattern = pattern;
        s.percentFlag = percent;
        _COMBAT_SKILL_DAMAGE_INFO r;
        r.kind = "combat_attack";
        r.attribute = attribute;
        r.base = base;
        s.damages.push_back(r);
        eng::RefPtr<AttackBullet> b(AttackBullet::create());
        // Callers read and change b->skill after s is gone, so the bullet needs a skill of its
        // own. Its attr is separate from the owner's too: values one case writes into it do not
        // reach the next bullet.
        b->setupFromOwner(owner, s);
        return b;
    }
    // Worked out again at each call, so it follows the target's present position.
    AttackHitPoint at() const { return {target->getPosition(), target->getPosition().y + 50.f}; }

    _ST_J_HERO_INFO hero;
    B2DBodyNode* owner = nullptr;
    B2DBodyNode* target = nullptr;
};

TEST_F(AttackDamageTest, AttackRowTable) {
    struct Case {
        const char* name;
        const char* attribute;
        int base;
        std::vector<std::pair<int, float>> bulletAttr, targetAttr;
        float damage;
        int result;
    };
    // An undefended base of 100 deals 10, and the rows are read against that. Normal defence 50
    // takes a twentieth off (9.5), water defence 5 takes half (5), and the element advantage gives
    // 10 x 1.5 = 15. Penetration 100 skips the division by 10, so the full 100 lands. A base of 5
    // would give 0.5 and is raised to 1. Indices 19 and 20 are the block and dodge chances.
    const std::vector<Case> cases = {
        {"normal 100 vs defence 50", "attack_normal", 100, {{kAttackNormal, 1}}, {{kDefenceNormal, 50}}, 9.5f,
         ATK_RESULT_NORMAL},
        {"water 100 vs defence 5", "attack_water", 100, {{kAttackWater, 1}}, {{kDefenceWater, 5}}, 5.f,
         ATK_RESULT_NORMAL},
        {"penetration keeps the value whole", "attack_normal", 100, {{kPenetrate, 100}}, {{kDefenceNormal, 50}},
         100.f, ATK_RESULT_NORMAL},
        {"fire beats normal x1.5", "attack_fire", 100, {{kAttackFire, 1}}, {{kDefenceNormal, 1}}, 15.f,
         ATK_RESULT_NORMAL},
        {"fire beats normal by resist", "attack_fire", 100, {{kAttackFire, 1}}, {{kResistNormal, 1}}, 15.f,
         ATK_RESULT_NORMAL},
        {"all below 1 deals 1", "attack_normal", 5, {}, {}, 1.f, ATK_RESULT_NORMAL},
        {"resist 100 deals 0", "attack_normal", 5, {}, {{kResistFire, 100}}, 0.f, ATK_RESULT_RESIST},
        {"resist 50 shows resist but deals", "attack_fire", 100, {{kAttackFire, 1}}, {{kResistFire, 50}}, 5.f,
         ATK_RESULT_RESIST},
        {"block", "attack_normal", 100, {}, {{19, 100}}, 0.f, ATK_RESULT_BLOCK},
        {"dodge", "attack_normal", 100, {}, {{20, 100}}, 0.f, ATK_RESULT_DODGE},
    };
    for (const Case& c : cases) {
        // The target is shared by the cases, so its attributes are wiped each time. The bullet
        // needs no wiping because every case builds a new one.
        clearRolls(target);
        auto b = bullet(c.attribute, c.base);
        for (auto [i, v] : c.bulletAttr) b->attr[size_t(i)] = v;
        for (auto [i, v] : c.targetAttr) target->combat.attr[size_t(i)] = v;
        AttackNumbers n{};
        // Starts at -1 so that a case expecting 0 also proves that the damage was written.
        float damage = -1.f;
        int result = b->calcAttackkDamage(target, n, &damage, b->skill.damages[0]);
        EXPECT_FLOAT_EQ(damage, c.damage) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
    // 9.5 damage is shown as 95 in the normal slot.
    clearRolls(target);
    auto b = bullet("attack_normal", 100);
    target->combat.attr[kDefenceNormal] = 50;
    AttackNumbers n{};
    float damage = 0.f;
    b->calcAttackkDamage(target, n, &damage, b->skill.damages[0]);
    // The slot holds a whole number of tenths, which keeps the half point of 9.5.
    EXPECT_EQ(n[0], 95);
}

TEST_F(AttackDamageTest, PercentCriticalAndSpeciesCap) {
    auto b = bullet("attack_normal", 100, pattern_area_splash, 1);
    b->attr[kAttackNormal] = 1000.f;  // 1000 x 100 % = 1000, / 10 = 100
    b->attr[kPenetrate] = 0.f;
    b->attr[21] = 100.f;  // always critical
    // Critical damage in percent: the 100 worked out above becomes 200.
    b->attr[22] = 200.f;
    AttackNumbers n{};
    float damage = 0.f;
    EXPECT_EQ(b->calcAttackkDamage(target, n, &damage, b->skill.damages[0]), ATK_RESULT_CRITICAL);
    EXPECT_FLOAT_EQ(damage, 200.f);

    // A species bonus of 350 % counts as 300 %: x4.
    auto s = bullet("attack_normal", 100);
    target->speciesKey = "Human";
    // Set after the bullet was built, so the species bonus has to come from the owner at the time
    // of the hit and not from the attributes the bullet took over earlier.
    owner->combat.attr[kExtHuman] = 350.f;
    const float before = target->combat.hp;
    s->applyAttackDamage(target, at());
    // The plain 10 times 1 + 3 gives 40. Without the cap, 350 % would give 45.
    EXPECT_FLOAT_EQ(before - target->combat.hp, 40.f);
    EXPECT_EQ(AttackBullet::getSpeciesIndex("Object"), 41);
    // The lookup is case sensitive, and an unknown name gives -1, which must not be used as an
    // index.
    EXPECT_EQ(AttackBullet::getSpeciesIndex("human"), -1);
}

// The sample units carry species names the bonus knows (char_data column 13): a sample Beast
// takes the beast bonus without a hand-set species, and no sample row names an unknown one.
TEST_F(AttackDamageTest, SampleSpeciesTakeTheirBonus) {
    const auto* rows = GameFileDataInfo::getInstance()->getTable("char_data");
    ASSERT_TRUE(rows && !rows->empty());
    for (const auto& row : *rows) {
        const std::string species = records::tableField("char_data", row.first, 13);
        // EXPECT and not ASSERT, so one run names every row with an unknown species.
        EXPECT_NE(AttackBullet::getSpeciesIndex(species), -1) << row.first << ": " << species;
    }
    EXPECT_EQ(target->speciesKey, "Beast");
    const int beast = AttackBullet::getSpeciesIndex(target->speciesKey);
    // Stops the test on a wrong index, since the value is used below to write into the attribute
    // array.
    ASSERT_EQ(beast, 36);
    auto plain = bullet("attack_normal", 100);
    float before = target->combat.hp;
    plain->applyAttackDamage(target, at());
    // The plain damage is measured and not written as a number, so the check of the doubling does
    // not depend on the sample monster's data.
    const float base = before - target->combat.hp;
    owner->combat.attr[size_t(beast)] = 100.f;  // +100 %
    auto boosted = bullet("attack_normal", 100);
    before = target->combat.hp;
    boosted->applyAttackDamage(target, at());
    EXPECT_FLOAT_EQ(before - target->combat.hp, 2.f * base);
}

TEST_F(AttackDamageTest, AmplifyStacksToTwiceTheLevel) {
    _COMBAT_SKILL_INFO deb;
    deb.id = "sk_amp";
    deb.level = 1;
    _COMBAT_SKILL_DAMAGE_INFO r;
    r.kind = "magic_debuff";
    r.attribute = "dmg_amplify";
    r.timeBase = 10.f;
    deb.damages.push_back(r);
    // The 0 is the index of the row in deb.damages, and 0.1 is the value of a single stack.
    target->skillNode()->addBuffOrDeBuffSkill(deb, 0, kAmplify, 0.1f, BUFF_KIND_DEBUFF);
    auto b = bullet("attack_normal", 100);
    for (int i = 0; i < 5; ++i) b->applyAttackDamage(target, at());
    _BUFF_DEBUFF_INFO* e = getOneBuffDebuffInfo(kAmplify, target->skillNode()->debuffs);
    ASSERT_NE(e, nullptr);
    // The skill level is 1, so the stacks end at 2 although five hits land, and the value ends at
    // 2 x 0.1 = 0.2.
    EXPECT_EQ(e->stackCount, 2);
    EXPECT_FLOAT_EQ(e->value, 0.2f);
}

TEST_F(AttackDamageTest, KillComboStopsAtTenAndReflectNeverKills) {
    owner->combat.upgradeRatio[15] = 1.f;
    owner->combat.upgradeRatio[16] = 1.f;
    // The count starts above the limit, so the kill has to bring 12 down to 10 and not merely stop
    // counting there.
    world->killCombo = {12, 3.f};
    auto b = bullet("attack_normal", 100000);
    // With full penetration the base is not divided by 10, so 100000 is enough for the target's
    // 100000 hp. Without it the hit would deal about 10000 and the target would live.
    b->attr[kPenetrate] = 100.f;
    b->applyAttackDamage(target, at());
    EXPECT_EQ(target->ai()->state, AI_STAT_DEAD);
    EXPECT_EQ(world->killCombo.count, 10);
    EXPECT_EQ(target->killCombo, 10);

    // The first target is dead by now, so the reflect part needs a monster of its own. Its 1000 hp
    // last for ten unreflected hits of 100.
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {500, 300});
    clearRolls(m);
    m->combat.hp = m->combat.maxHp = 1000.f;
    m->combat.attr[kReflect] = 100.f;
    owner->combat.hp = 5.f;
    // A fixed seed makes the reflect rolls the same in each run. The seed is global, so no ASSERT
    // may stand between here and the reset below: it would leave the test early with the seed
    // still set.
    game_seams::seedRandom(3);
    int reflected = 0;
    for (int i = 0; i < 20; ++i) {
        const float hpBefore = m->combat.hp;
        b = bullet("attack_normal", 100);
        b->attr[kPenetrate] = 100.f;
        b->applyAttackDamage(m, {m->getPosition(), 0.f});
        // A reflected hit costs the monster nothing. Block and dodge are cleared, so unchanged hp
        // can be counted as a reflection.
        if (m->combat.hp == hpBefore) ++reflected;
        if (m->ai()->state == AI_STAT_DEAD) break;
    }
    game_seams::seedRandom(std::nullopt);
    EXPECT_GT(reflected, 0);
    // A reflected hit is far larger than the owner's 5 hp, yet a sliver of at least 0.001 must
    // remain.
    EXPECT_GE(owner->combat.hp, 0.001f);
}

TEST_F(AttackDamageTest, DamageOverTimeTimesAndBossPhases) {
    _COMBAT_SKILL_INFO s;
    s.id = "sk_dot";
    s.level = 1;
    for (float t : {2.5f, 2.f}) {
        _COMBAT_SKILL_DAMAGE_INFO r;
        r.kind = "dot_attack";
        // Both times are exact as floats, so the comparison is reliable. The rows get different
        // attributes and so make two separate entries.
        r.attribute = t == 2.f ? "dot_water" : "dot_fire";
        r.base = 4;
        r.timeBase = t;
        s.damages.push_back(r);
    }
    eng::RefPtr<AttackBullet> b(AttackBullet::create());
    b->setupFromOwner(owner, s);
    b->applyAttackDamage(target, at());
    ASSERT_EQ(target->ai()->dots.size(), 2u);
    EXPECT_FLOAT_EQ(target->ai()->dots.front().remainingTime, 2.5f);
    // Entries keep the order of the rows. The first keeps its time of 2.5, while the time of 2 is
    // stored as 2.3.
    EXPECT_FLOAT_EQ(target->ai()->dots.back().remainingTime, 2.3f);
    // A second hit refreshes the attacker's entries instead of adding.
    b->applyAttackDamage(target, at());
    EXPECT_EQ(target->ai()->dots.size(), 2u);

    // A boss falls one phase per hit, even from full to a quarter.
    B2DBodyNode* boss = world->spawnMonster("chmon_weak", 1, {600, 300});
    boss->unitId = "chmon_dfboss1";
    boss->boss = true;
    boss->combat.maxHp = 100.f;
    boss->combat.hp = 20.f;
    // Not zero beforehand, so that the reset made by the phase change can be seen.
    boss->ai()->skillCounter = 3;
    boss->ai()->checkMonBossActionType(world.get(), boss);
    EXPECT_EQ(boss->ai()->bossPhase, 1);
    EXPECT_EQ(boss->ai()->skillCounter, 0);
    boss->ai()->checkMonBossActionType(world.get(), boss);
    boss->ai()->checkMonBossActionType(world.get(), boss);
    boss->ai()->checkMonBossActionType(world.get(), boss);
    // At 20 of 100 hp the first call gives only phase 1. The next two lead to phase 3, and the
    // last must not go past it.
    EXPECT_EQ(boss->ai()->bossPhase, 3);
}

TEST_F(AttackDamageTest, LeaderLastStandAndImmuneParty) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    h.vasharnSkills = {{"sk_vasharn_3", 0, 1}};
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {400, 400});
    // The fixture's leader makes way for the one spawned below. The owner pointer must not be used
    // after this.
    world->removeUnit(owner);
    B2DBodyNode* l = world->spawnHero(&h, 1, {300, 400}, true);
    clearRolls(l);
    l->combat.hp = 1.f;
    _COMBAT_SKILL_INFO s;
    s.id = "sk_hit";
    s.level = 1;
    s.pattern = pattern_area_splash;
    _COMBAT_SKILL_DAMAGE_INFO r;
    r.kind = "combat_attack";
    r.attribute = "hitpoint";
    r.base = 50;
    s.damages.push_back(r);
    eng::RefPtr<AttackBullet> b(AttackBullet::create());
    b->setupFromOwner(m, s);
    b->applyAttackDamage(l, {l->getPosition(), 0.f});
    EXPECT_FLOAT_EQ(l->combat.hp, 0.f);
    EXPECT_TRUE(world->vasharn.running);
    // Hp is 0, but the last stand takes the place of death: the leader stays out of the dead state
    // and its skill is queued instead.
    EXPECT_NE(l->ai()->state, AI_STAT_DEAD);
    ASSERT_EQ(l->skillNode()->runQueue.size(), 1u);
    EXPECT_EQ(l->skillNode()->runQueue.front().skill->id, "sk_vasharn_3");
    // During the last stand party heroes are immune.
    l->combat.hp = 10.f;
    b->applyAttackDamage(l, {l->getPosition(), 0.f});
    EXPECT_FLOAT_EQ(l->combat.hp, 10.f);
    // The developer switch keeps the party immune outside the last stand.
    world->vasharn.running = false;
    world->scene.debug.partyImmune = true;
    b->applyAttackDamage(l, {l->getPosition(), 0.f});
    EXPECT_FLOAT_EQ(l->combat.hp, 10.f);
    world->scene.debug.partyImmune = false;
    b->applyAttackDamage(l, {l->getPosition(), 0.f});
    EXPECT_FLOAT_EQ(l->combat.hp, 0.f);  // the cooldown is 0 again: a second last stand
}

TEST_F(AttackDamageTest, HitEffectsSplashAndNovasTheUnitLacks) {
    // A hit effect without an attack box shows on the unit; one with a box makes a splash.
    auto plain = bullet("attack_normal", 100);
    plain->skill.hitEffect1 = "eff_hit_slash.json";
    plain->applyAttackDamage(target, at());
    // Bullets built by the fixture are not listed in world->bullets, so whatever appears there was
    // made by the hit.
    EXPECT_TRUE(world->bullets.empty());
    auto big = bullet("attack_normal", 100);
    big->skill.hitEffect1 = "eff_hit_big.json";
    big->applyAttackDamage(target, at());
    ASSERT_EQ(world->bullets.size(), 1u);
    // A plain pointer into the world's list, good only while the world keeps that bullet.
    AttackBullet* splash = world->bullets[0].get();
    EXPECT_TRUE(splash->splash);
    EXPECT_EQ(splash->attackType, 3);
    EXPECT_EQ(splash->skill.pattern, pattern_area_splash);
    EXPECT_EQ(splash->animations.size(), 1u);
    // A splash does not splash again.
    splash->applyAttackDamage(target, at());
    // Without this stop each splash, carrying an effect with a box, could make another without
    // end.
    EXPECT_EQ(world->bullets.size(), 1u);
    // An accumulated nova the owner has no bomb skill for fires nothing.
    owner->combat.attr[50] = 1.f;  // acc_nova_count
    owner->combat.attr[57] = 5.f;  // acc_nova_fire
    owner->combat.bombSkills.clear();
    // Three hits are already counted against a needed count of 1, so the next hit is due to fire
    // the nova.
    owner->ai()->accHits = 3;
    auto nova = bullet("attack_normal", 100);
    nova->applyAttackDamage(target, at());
    // The bullet is marked as having fired although no bomb skill was found. The one listed bullet
    // is still the earlier splash.
    EXPECT_TRUE(nova->novaFired);
    EXPECT_EQ(world->bullets.size(), 1u);
    EXPECT_FALSE(world->scene.called("message:"));
}

}  // namespace
