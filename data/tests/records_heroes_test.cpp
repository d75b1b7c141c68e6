// Hero files, band and party, stats and attributes, levels and upgrades, monster records.
#include <gmock/gmock.h>

#include "data/store/SaveFiles.h"
#include "data/tests/RecordsTestSupport.h"

using namespace records_test;

namespace {

class HeroesTest : public RecordsTest {};

float attr(const _ST_J_HERO_INFO* h, const char* key) { return getAttrFromUnit(h, key); }
float fin(const _ST_J_HERO_INFO* h, int i) { return h->finalAttr[size_t(i)]; }

}  // namespace

TEST_F(HeroesTest, LeaderFromHeroFileMatchesHandComputedValues) {
    ASSERT_EQ(addHeroToBand("chhero_3", 1), 1);
    _ST_J_HERO_INFO* h = getBandHeroById("chhero_3");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->CharRank, "rank_c");
    EXPECT_EQ(h->portrait, "chhero_3_head.png");
    EXPECT_FLOAT_EQ(h->CharSpeed, 5.f);
    // Basic items are in the inventory and worn: sword in slot 0, armour in slot 1.
    _ST_ITEM* sword = searchItem(0, "it_hero3_wp");
    _ST_ITEM* armor = searchItem(0, "it_hero3_ar");
    ASSERT_TRUE(sword && armor);
    EXPECT_EQ(h->equipSlot[0], sword->pk);
    EXPECT_EQ(h->equipSlot[1], armor->pk);
    EXPECT_EQ(sword->heroPK, h->heroPK);
    // Stats: level x growth + base + equipment (the sword's STR +3; "LUK" is no stat).
    EXPECT_FLOAT_EQ(h->stat[0], 15.f);
    EXPECT_FLOAT_EQ(h->stat[1], 6.f);
    EXPECT_FLOAT_EQ(h->stat[2], 2.5f);
    EXPECT_FLOAT_EQ(h->stat[3], 10.f);
    // hitpoint 100 basic + 100 default + 5 x VIT; attack_normal 5 + 3 (repeated key) + STR + 10.
    EXPECT_FLOAT_EQ(attr(h, "hitpoint"), 250.f);
    EXPECT_FLOAT_EQ(h->hp, 250.f);
    EXPECT_FLOAT_EQ(attr(h, "manapoint"), 78.f);
    EXPECT_FLOAT_EQ(attr(h, "attack_normal"), 33.f);
    EXPECT_FLOAT_EQ(attr(h, "defence_normal"), 10.f);
    EXPECT_FLOAT_EQ(attr(h, "dodge_ratio"), 0.6f);  // the table keeps the fraction
    EXPECT_FLOAT_EQ(fin(h, 20), 0.f);               // the final value is truncated
    EXPECT_FLOAT_EQ(attr(h, "move_speed"), 10.f);  // 5 + CharSpeed, metres a second
    EXPECT_FLOAT_EQ(h->maxExp, 20.f);
    // Starting upgrades of a leader: two quick slots and the party size limit of 4.
    EXPECT_EQ(h->opslotcount, 2);
    EXPECT_EQ(getGuildInfo()->maxCombatHero, 4);
    EXPECT_EQ(getStHeroUpgrade(h, "upcomqs_0")->value, 1);
    EXPECT_EQ(getStHeroUpgrade(h, "upcomes_hl")->value, -1);  // needs level 3
    // The first hero of an empty band gets no default quick slot.
    EXPECT_EQ(h->quickSlot[1], -1);
    ASSERT_EQ(h->dashSkills.size(), 1u);
    EXPECT_FLOAT_EQ(h->dashSkills[0].value, 12.f);  // 384 px a second
    ASSERT_EQ(h->batSkills.size(), 1u);
    EXPECT_EQ(h->batSkills[0].tree, 1);
}

TEST_F(HeroesTest, LevelUpsRecomputeAndUnlock) {
    addHeroToBand("chhero_3", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    std::vector<_ST_REWARD_DATA_INFO> sink;
    bool up = false;
    // rank_c needs 20 at level 1 and 40 at level 2: 70 EXP gives level 3 with 10 left.
    EXPECT_EQ(addHeroUnitExpValue(h, 70.f, &up, &sink), 1);
    EXPECT_TRUE(up);
    EXPECT_EQ(h->level, 3);
    EXPECT_FLOAT_EQ(h->exp, 10.f);
    EXPECT_FLOAT_EQ(h->maxExp, 60.f);
    EXPECT_EQ(h->uppoint, 1);                               // level 3
    EXPECT_FLOAT_EQ(h->stat[0], 19.f);                      // 3 x 2 + 10 + 3
    EXPECT_FLOAT_EQ(attr(h, "attack_normal"), 37.f);
    EXPECT_FLOAT_EQ(attr(h, "hitpoint"), 270.f);
    EXPECT_FLOAT_EQ(h->hp, 250.f);                          // HP is not refilled
    EXPECT_EQ(getStHeroUpgrade(h, "upcomes_hl")->value, 0);  // level 3, prerequisite learned
    EXPECT_EQ(getStHeroUpgrade(h, "upcomqs_2")->value, -1);  // needs level 5
    EXPECT_EQ(getStHeroUpgrade(h, "upcomqs_3")->value, -1);  // required level 0: never
    ASSERT_EQ(sink.size(), 2u);
    EXPECT_EQ(sink[0].type, "msg_skill_add");
    EXPECT_EQ(sink[0].item, "sk_sc_swd0");
    EXPECT_EQ(h->skills[2].level, 0);  // unlock level 5
    EXPECT_EQ(getIntegerForKey("msg_skillopen", SAVE_SLOT_KEY_VALUE), 1);
    EXPECT_EQ(addHeroUnitExpValue(nullptr, 1.f, nullptr, nullptr), 0);
}

TEST_F(HeroesTest, LevelLoopStopsOnMissingRowsAndCapsOnlyLaterExp) {
    putTable("hero_level_exp_data", "level,rank_d,rank_c\n1,10,10\n2,10,10\n199,10,10\n200,10,10\n201,10,10\n");
    addHeroToBand("chhero_3", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    // Level 3 has no row (-1): the loop stops there and keeps the EXP.
    addHeroUnitExpValue(h, 500.f, nullptr, nullptr);
    EXPECT_EQ(h->level, 3);
    EXPECT_FLOAT_EQ(h->exp, 480.f);
    EXPECT_FLOAT_EQ(h->maxExp, -1.f);
    addHeroUnitExpValue(h, 5.f, nullptr, nullptr);  // still no endless loop
    EXPECT_EQ(h->level, 3);
    // At level 199, EXP for three levels gives 202; then the cap refuses more.
    h->level = 199;
    h->exp = 0.f;
    h->maxExp = 10.f;
    addHeroUnitExpValue(h, 30.f, nullptr, nullptr);
    EXPECT_EQ(h->level, 202);
    float before = h->exp;
    addHeroUnitExpValue(h, 1000.f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(h->exp, before);
    // The EXP ceiling: an amount that would pass 2,000,000,000 is not added.
    h->level = 10;
    h->exp = 1.9e9f;
    h->maxExp = -1.f;
    addHeroUnitExpValue(h, 2e8f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(h->exp, 1.9e9f);
}

TEST_F(HeroesTest, WeaponElementAndMedals) {
    addHeroToBand("chhero_3", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    int pk = -1;
    ASSERT_EQ(addItemToInven(0, "it_water_sword", 1, &pk), kInvenOk);
    ASSERT_TRUE(wearItem(h, searchItemWithPK(0, pk)));
    resetEquipStatAttr(h);
    calcUnitStatAndAttribute(h);
    // attack_normal without the old sword: 8 + STR 12; moved into attack_water with +20.
    EXPECT_FLOAT_EQ(fin(h, ATTR_ATTACK_NORMAL), 0.f);
    EXPECT_FLOAT_EQ(fin(h, ATTR_ATTACK_WATER), 40.f);
    EXPECT_EQ(h->skills[1].bonusLevel, 1);  // the sword's skill option
    // Medals: +10 % twice on hitpoint, +20 % on defence_normal, of basic + default + share.
    GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_1", true);
    GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_9", true);
    GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_11", true);
    resetEquipStatAttr(h);
    calcUnitStatAndAttribute(h);
    EXPECT_FLOAT_EQ(attr(h, "hitpoint"), 300.f);       // 250 x 1.2
    EXPECT_FLOAT_EQ(attr(h, "defence_normal"), 11.f);  // 5 x 1.2 + 5
}

TEST_F(HeroesTest, MonsterRecordsMatchHandComputedValues) {
    _ST_J_HERO_INFO m;
    m.heroId = "chmon_test";
    m.level = 5;
    setMonsterBasicStatData(&m, m.heroId);
    setMonsterBasicAttrData(&m, m.heroId);
    calcMonUnitStatAndAttribute(&m);
    EXPECT_FLOAT_EQ(m.stat[0], 11.f);  // 4 + 5 x 1 + option STR 2
    EXPECT_FLOAT_EQ(m.stat[3], 7.f);
    EXPECT_FLOAT_EQ(attr(&m, "hitpoint"), 65.f);       // 30 + 5 x VIT
    EXPECT_FLOAT_EQ(attr(&m, "attack_normal"), 19.f);  // default 1 + STR + option 7
    EXPECT_FLOAT_EQ(fin(&m, ATTR_DEFENCE_NORMAL), 3.f);
    EXPECT_FLOAT_EQ(fin(&m, ATTR_MOVE_SPEED), 81.f);   // 80 + int(1.5)
    EXPECT_EQ(m.equipSkillBonus.count("sk_mon_bite"), 1u);

    _ST_J_HERO_INFO weak;
    weak.heroId = "chmon_weak";
    weak.level = 1;
    setMonsterBasicStatData(&weak, weak.heroId);
    setMonsterBasicAttrData(&weak, weak.heroId);
    calcMonUnitStatAndAttribute(&weak);
    EXPECT_FLOAT_EQ(attr(&weak, "hitpoint"), 1.f);
    EXPECT_FLOAT_EQ(attr(&weak, "manapoint"), 1.f);
    EXPECT_FLOAT_EQ(fin(&weak, ATTR_MOVE_SPEED), 3.f);  // int(2.7) + int(1.5)

    std::vector<int> base;
    getBaseMonsterAttribute(base);
    ASSERT_EQ(base.size(), 65u);
    EXPECT_EQ(base[ATTR_ATTACK_NORMAL], 1);
    EXPECT_EQ(getAttrKeyWithNumber(64), std::string("acc_kill_goldbox"));
    EXPECT_EQ(getAttrKeyWithNumber(65), nullptr);
    EXPECT_EQ(setIntAiType("ai_type_monster_static_split"), 14);
    EXPECT_EQ(setIntAttackType("attack_type_range_forewarning"), 5);
    EXPECT_EQ(setIntAiType("other"), -1);
}

TEST_F(HeroesTest, BandAndPartyRules) {
    ASSERT_EQ(addHeroToBand("chhero_3", 1), 1);
    EXPECT_EQ(addHeroToBand("chhero_3", 5), 0);
    EXPECT_EQ(getBandSize(), 1);
    getGuildInfo()->maxCombatHero = 2;
    ASSERT_EQ(addHeroToBand("chmerce_7", 1), 1);
    ASSERT_EQ(addHeroToBand("chmerce_9", 1), 1);
    _ST_J_HERO_INFO* leader = getBandHeroAt(0);
    _ST_J_HERO_INFO* m7 = getBandHeroById("chmerce_7");
    _ST_J_HERO_INFO* m9 = getBandHeroById("chmerce_9");
    // Later heroes with skills start with quick slot 1 = skill 0.
    EXPECT_EQ(m7->quickSlot[1], 0);
    ASSERT_EQ(getPartyListP()->size(), 1u);  // rebuilt: nobody flagged, so band hero 0
    EXPECT_EQ(getPartyHeroAt(0), leader);
    EXPECT_TRUE(addHeroToParty(m7));
    EXPECT_FALSE(addHeroToParty(m7));  // already in
    EXPECT_FALSE(addHeroToParty(m9));  // at the limit of 2
    EXPECT_EQ(removeHeroFromParty(m9), 0);
    EXPECT_EQ(removeHeroFromParty(m7), 1);
    EXPECT_EQ(m7->party, 0);
    EXPECT_EQ(removeHeroFromParty(leader), 0);  // the last member stays
    // Band records keep their addresses when the band grows; the party stays valid.
    addHeroToParty(m9);
    _ST_J_HERO_INFO* before = getPartyHeroAt(1);
    addHeroToBand("chhero_10", 1);
    EXPECT_EQ(getPartyHeroAt(1), before);
    EXPECT_EQ(getPartyHeroAt(1)->heroId, "chmerce_9");
    removeHeroFromHeroById("chhero_3");
    for (auto* p : *getPartyListP()) EXPECT_NE(p->heroId, "chhero_3");
    EXPECT_EQ(getBandHeroAt(-1), nullptr);
    EXPECT_EQ(getPartyHeroAt(7), nullptr);
}

TEST_F(HeroesTest, SoldiersTakeTheLeadersLevelAtFullHp) {
    addHeroToBand("chhero_3", 1);
    addHeroToBand("chmerce_7", 1);
    _ST_J_HERO_INFO* leader = getBandHeroAt(0);
    _ST_J_HERO_INFO* soldier = getBandHeroAt(1);
    addHeroUnitExpValue(leader, 70.f, nullptr, nullptr);
    EXPECT_EQ(soldier->level, 1);
    soldier->hp = 1.f;
    allSolderLevelSameHeroLeaderLevel();
    EXPECT_EQ(soldier->level, 3);
    EXPECT_FLOAT_EQ(soldier->exp, leader->exp);
    EXPECT_EQ(soldier->opslotcount, leader->opslotcount);
    EXPECT_FLOAT_EQ(soldier->hp, attr(soldier, "hitpoint"));
    // chmerce_7 at level 3: 120 + 100 + 5 x (9 + 3 x 2).
    EXPECT_FLOAT_EQ(soldier->hp, 295.f);
}

TEST_F(HeroesTest, UpgradeValuesPointsAndSlots) {
    addHeroToBand("chhero_3", 1);
    addHeroToBand("chmerce_7", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    _ST_J_HERO_INFO* s = getBandHeroAt(1);
    EXPECT_EQ(setHeroUpgradeValue(h, "nope", 1), 0);
    EXPECT_EQ(setHeroUpgradeValue(h, "upcomes_rg", 1), 2);
    EXPECT_EQ(setHeroUpgradeValue(h, "upcomes_rg", 2), 1);
    useHeroUpgradePoint(h, 5);
    EXPECT_EQ(h->uppoint, 0);
    addHeroUpgradePoint(h, 3);
    EXPECT_EQ(h->uppoint, 3);
    // Opening the ring slot on the leader opens it on the soldiers.
    EXPECT_EQ(s->equipSlot[3], kEquipSlotLocked);
    changeHeroStateInfoByUpgrade(h, "upcomes_rg");
    EXPECT_EQ(h->equipSlot[3], kEquipSlotEmpty);
    EXPECT_EQ(s->equipSlot[3], kEquipSlotEmpty);
    EXPECT_EQ(s->equipSlot[4], kEquipSlotLocked);
    for (int i = 0; i < 6; ++i) addOpenQuickSkillSoltCount(h);
    EXPECT_EQ(h->opslotcount, 4);
    // At level one only upgrades needing level 1 open.
    getStHeroUpgrade(h, "upcomes_hl")->value = -1;
    checkAllUpgradeLockOpen(h, true);
    EXPECT_EQ(getStHeroUpgrade(h, "upcomes_hl")->value, -1);
}

TEST_F(HeroesTest, BrokenHeroFilesLeaveTheRecordAsFarAsFilled) {
    put("Res/unitJson/chmerce_9.json", "{\"stats\": [[\"STR\", 1, 1]]}");
    _ST_J_HERO_INFO h;
    EXPECT_EQ(setHeroBasicData(&h, "chmerce_9"), 0);
    EXPECT_FLOAT_EQ(h.statBlock[0].base, 0.f);
    put("Res/unitJson/chmerce_9.json", "not json");
    EXPECT_EQ(setHeroBasicData(&h, "chmerce_9"), 0);
    EXPECT_EQ(setHeroBasicData(&h, "no_such_hero"), 0);
    // addHeroToBand goes on with the record it has.
    EXPECT_EQ(addHeroToBand("chmerce_9", 1), 1);
    EXPECT_EQ(getBandHeroById("chmerce_9")->skills.size(), 0u);
}

TEST_F(HeroesTest, SkillRowsAreOrderedByUnlockLevel) {
    addHeroToBand("chhero_3", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    h->quickSlot[0] = 2;
    std::vector<_MMSDS_SKILL_INFO> rows;
    setSkillInfoData(h, rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "sk_batk_swd");
    EXPECT_EQ(rows[0].basic, 1);
    EXPECT_EQ(rows[3].id, "sk_sc_swd2");  // unlock level 5 goes last
    EXPECT_EQ(rows[3].equipped, 1);
    EXPECT_EQ(rows[3].unlockLevel, 5);
    EXPECT_EQ(rows[1].attrName, "str_attr_attack_normal");
    delSkillInfoData(rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(HeroesTest, SampleContentBuildsEveryLeaderWithTheTwoSoldiers) {
    for (const char* leaderId : {"chhero_3", "chhero_10", "chhero_17"}) {
        SCOPED_TRACE(leaderId);
        resetRecords();
        ASSERT_EQ(addHeroToBand(leaderId, 1), 1);
        ASSERT_EQ(addHeroToBand("chmerce_7", 1), 1);
        ASSERT_EQ(addHeroToBand("chmerce_9", 1), 1);
        EXPECT_TRUE(addHeroToParty(getBandHeroById("chmerce_7")));
        EXPECT_TRUE(addHeroToParty(getBandHeroById("chmerce_9")));
        EXPECT_EQ(getPartyListP()->size(), 3u);
        for (auto& h : *getBandListP()) {
            EXPECT_FALSE(h.skills.empty()) << h.heroId;
            EXPECT_GT(h.hp, 0.f) << h.heroId;
            EXPECT_GT(h.maxExp, 0.f) << h.heroId;
            EXPECT_GE(h.equipSlot[0], 1) << h.heroId;  // a basic weapon is worn
        }
    }
}

TEST_F(HeroesTest, MissingTableRowsContributeNothing) {
    // An attribute table with only the two pool rows: every other default is absent.
    putTable("attribute_data",
             "attr_key,name_key,desc_key,hero_default,monster_default\n"
             "hitpoint,str_attr_hitpoint,str_attr_hitpoint_desc,100,0\n"
             "manapoint,str_attr_manapoint,str_attr_manapoint_desc,20,0\n");
    ASSERT_EQ(addHeroToBand("chhero_3", 1), 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "hitpoint"), 250.f);
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "attack_range"), 60.f);  // basic value only
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "move_speed"), 10.f);    // 5 + CharSpeed, metres a second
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

TEST_F(HeroesTest, OpeningTheNextUpgradeKeepsOneAlreadyLearned) {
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

TEST_F(HeroesTest, OnlyTheFiveSlotUpgradesOpenEquipmentSlots) {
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

TEST(AttributeNamesTest, EveryNameFindsItsIndexAndOthersNone) {
    for (int i = 0; i < kAttrCount; ++i) EXPECT_EQ(getAttrNameKeyDbIndex(ATTR_NAME_KEY_DB[i]), i) << ATTR_NAME_KEY_DB[i];
    for (const char* other : {"", "-1", "Hitpoint", "hitpoint ", "STR"}) EXPECT_EQ(getAttrNameKeyDbIndex(other), -1) << other;
    EXPECT_EQ(getAttrNameKeyDbIndex(std::string("move_speed")), ATTR_MOVE_SPEED);
}
