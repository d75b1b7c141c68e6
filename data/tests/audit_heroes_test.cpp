// Table rows that are missing, upgrade opening that must not undo a learned upgrade, and
// equipment slot upgrades that act only for their own ids.
#include <gmock/gmock.h>

#include "data/tests/RecordsTestSupport.h"

using namespace records_test;

namespace {

class HeroAuditTest : public RecordsTest {};

}  // namespace

TEST_F(HeroAuditTest, MissingTableRowsContributeNothing) {
    // An attribute table with only the two pool rows: every other default is absent.
    putTable("attribute_data",
             "attr_key,name_key,desc_key,hero_default,monster_default\n"
             "hitpoint,str_attr_hitpoint,str_attr_hitpoint_desc,100,0\n"
             "manapoint,str_attr_manapoint,str_attr_manapoint_desc,20,0\n");
    ASSERT_EQ(addHeroToBand("chhero_3", 1), 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "hitpoint"), 250.f);
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "attack_range"), 60.f);  // basic value only
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "move_speed"), 125.f);   // 120 + CharSpeed
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "hp_regen"), 0.f);
    EXPECT_FLOAT_EQ(h->finalAttr[2], 0.f);

    // A monster record: absent monster defaults add nothing either.
    _ST_J_HERO_INFO mon;
    mon.heroId = "chmon_test";
    mon.level = 1;
    setMonsterBasicStatData(&mon, "chmon_test");
    calcMonUnitStatAndAttribute(&mon);
    EXPECT_FLOAT_EQ(getAttrFromUnit(&mon, "hp_regen"), 0.f);
    EXPECT_FLOAT_EQ(mon.finalAttr[2], 0.f);

    // A unit without a "char_data" row: no move-speed addend, no stat share.
    _ST_J_HERO_INFO stray;
    stray.heroId = "no_such_unit";
    stray.level = 1;
    stray.basicAttr[ATTR_MOVE_SPEED] = 2.7f;
    setMonsterBasicStatData(&stray, stray.heroId);
    calcMonUnitStatAndAttribute(&stray);
    EXPECT_FLOAT_EQ(stray.finalAttr[ATTR_MOVE_SPEED], 2.f);
    EXPECT_FLOAT_EQ(getAttrFromUnit(&stray, "move_speed"), 2.f);
    EXPECT_FLOAT_EQ(getAttrFromUnit(&stray, "hitpoint"), 1.f);  // pools are at least 1
}

TEST_F(HeroAuditTest, OpeningTheNextUpgradeKeepsOneAlreadyLearned) {
    ASSERT_EQ(addHeroToBand("chhero_3", 1), 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    h->level = 3;  // "upcomes_hl" follows "upcomes_ar" from level 3
    ASSERT_EQ(getStHeroUpgrade(h, "upcomes_ar")->value, 1);

    // Locked: it opens.
    getStHeroUpgrade(h, "upcomes_hl")->value = -1;
    nextUpgradeLockOpen(h, "upcomes_ar");
    EXPECT_EQ(getStHeroUpgrade(h, "upcomes_hl")->value, 0);

    // Learned (a reward granting "upcomes_ar" again reports 1 and opens the next one): kept.
    getStHeroUpgrade(h, "upcomes_hl")->value = 2;
    EXPECT_EQ(setHeroUpgradeValue(h, "upcomes_ar", 1), 1);
    nextUpgradeLockOpen(h, "upcomes_ar");
    EXPECT_EQ(getStHeroUpgrade(h, "upcomes_hl")->value, 2);

    // Below its required level nothing opens.
    h->level = 2;
    getStHeroUpgrade(h, "upcomes_hl")->value = -1;
    nextUpgradeLockOpen(h, "upcomes_ar");
    EXPECT_EQ(getStHeroUpgrade(h, "upcomes_hl")->value, -1);
}

TEST_F(HeroAuditTest, OnlyTheFiveSlotUpgradesOpenEquipmentSlots) {
    ASSERT_EQ(addHeroToBand("chhero_3", 1), 1);
    ASSERT_EQ(addHeroToBand("chmerce_7", 1), 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    _ST_J_HERO_INFO* s = getBandHeroAt(1);
    // The leader's ring slot is open while the soldier's is still locked.
    h->equipSlot[3] = kEquipSlotEmpty;
    ASSERT_EQ(s->equipSlot[3], kEquipSlotLocked);
    ASSERT_EQ(s->equipSlot[4], kEquipSlotLocked);

    for (const char* id : {"upcomes_xx", "upcomes_", "upcomqs_9", "upcompt_4", "unknown"}) {
        int slots = h->opslotcount;
        int combat = getGuildInfo()->maxCombatHero;
        changeHeroStateInfoByUpgrade(h, id);
        EXPECT_EQ(s->equipSlot[3], kEquipSlotLocked) << id;
        EXPECT_EQ(h->equipSlot[4], kEquipSlotLocked) << id;
        EXPECT_EQ(h->opslotcount, slots) << id;
        EXPECT_EQ(getGuildInfo()->maxCombatHero, combat) << id;
    }

    changeHeroStateInfoByUpgrade(h, "upcomes_am");
    EXPECT_EQ(h->equipSlot[4], kEquipSlotEmpty);
    EXPECT_EQ(s->equipSlot[3], kEquipSlotEmpty);
    EXPECT_EQ(s->equipSlot[4], kEquipSlotEmpty);
}
