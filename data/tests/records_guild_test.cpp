// The band record, currencies and their files, the main save and its repairs, the episode unlock.
#include "data/progress/MainSave.h"
#include "data/store/AtomicFile.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "data/tests/RecordsTestSupport.h"

using namespace records_test;

namespace {

// Fixture for the band, the currencies and the main save. A test changes the live records, saves,
// may edit the file as JSON, then clears the records and loads again, so what it checks has come
// from the file. The acts are built by hand because loading only lays progress over acts that
// already exist.
class GuildTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // Makes slot 0 with this hero the active one. Gold and stone are kept per slot, and
        // without an active slot they are neither saved nor loaded.
        saveHeroSlotActionHeroData("chhero_3", 0);
    }
    // Acts as the act documents would build them (progress is laid over them on load).
    static void buildActs() {
        // Clears first, so that calling it again on a reload does not double the acts.
        auto& acts = getGameProgressP()->acts;
        acts.clear();
        for (const char* id : {"act_id_0", "act_id_5", "act_id_e2_0", "act_id_e2_1", "act_id_e2_2"}) {
            _ST_ACT_DATA a;
            a.id = id;
            // Ids containing "e2" belong to the second episode, which is numbered 1; the first is
            // 0.
            a.episode = std::string(id).find("e2") == std::string::npos ? 0 : 1;
            for (const char* s : {"stg_01", "stg_02"}) {
                _ST_STAGE_OBJECT st;
                st.actId = id;
                // Stage ids carry the act id in front, as in "act_id_0_stg_01", and also serve as
                // the key in the stage map.
                st.id = std::string(id) + "_" + s;
                a.stages[st.id] = st;
            }
            a.first = std::string(id) + "_stg_01";
            acts.push_back(a);
        }
    }
    std::string mainSaveText() {
        std::string text;
        // EXPECT and not ASSERT, since a failing ASSERT returns without a value and cannot be used
        // in a function that returns a string.
        EXPECT_TRUE(getFileDataString(getSaveDataFullPath(SAVE_GUILD), text));
        return text;
    }
    // Rewrites the main save through a JSON edit.
    void editMainSave(const std::function<void(cJSON*)>& edit) {
        // The document is owned here and freed on return, so an edit must not keep pointers into
        // it. A failing ASSERT leaves only this helper; the calling test goes on.
        CJsonPtr doc(cJSON_Parse(mainSaveText().c_str()));
        ASSERT_TRUE(doc);
        edit(doc.get());
        ASSERT_TRUE(saveJsonDocument(doc.get(), getSaveDataFullPath(SAVE_GUILD)));
    }
    // Borrowed from the document, which stays its owner; the result must not be deleted
    // separately.
    static cJSON* heroJson(cJSON* doc, int i) { return cJSON_GetArrayItem(cJSON_GetObjectItem(doc, "heroes"), i); }
    // The acts have to be rebuilt between clearing and loading, or the saved progress would find
    // nothing to attach to. Hero and item pointers taken earlier must not be used afterwards.
    void reload() {
        resetRecords();
        buildActs();
        loadGuild();
    }
};

}  // namespace

TEST_F(GuildTest, CurrenciesCapRefuseAndPersist) {
    // Set directly, without saving, to start just below the limit: 13000 + 1000 would be 14000 and
    // is cut to 13532.
    getGemP()->gem = 13000;
    addGem(1000);
    EXPECT_EQ(getGem(), 13532);
    getGemP()->gold = 9999990;
    addGold(100);
    EXPECT_EQ(getGold(), 9999999);
    addGold(2147483647);  // no overflow before the cap
    EXPECT_EQ(getGold(), 9999999);
    // Negative amounts are ignored in both directions. Otherwise using -50 would be a way of
    // adding 50.
    addGem(-50);
    useGem(-50);
    EXPECT_EQ(getGem(), 13532);
    addStone(20000);
    EXPECT_EQ(getStone(), 13532);
    *getGemP() = _ST_GEM();
    // One load brings back gems, gold and stones together, though gold and stones belong to the
    // slot.
    loadGemData();
    EXPECT_EQ(getGem(), 13532);
    EXPECT_EQ(getGold(), 9999999);
    EXPECT_EQ(getStone(), 13532);
    // A use beyond the balance changes nothing and writes nothing.
    getGemP()->gold = 50;
    useGold(100);
    EXPECT_EQ(getGold(), 50);
    *getGemP() = _ST_GEM();
    loadGoldData();
    // The balance of 50 was only set in memory. Finding the old 9999999 in the file shows that the
    // refused use did not save.
    EXPECT_EQ(getGold(), 9999999);
    // Spending exactly the whole balance is allowed; only more than that is refused.
    useGold(9999999);
    EXPECT_EQ(getGold(), 0);
    // Gem file values below 0 read as 0.
    localDataFileSave(getSaveDataFullPath(SAVE_GEM), "{\"gem\": -7}");
    loadGemData();
    EXPECT_EQ(getGem(), 0);
}

TEST_F(GuildTest, MissingGemFileDoesNotZeroTheSlotsGold) {
    getGemP()->gold = 500;
    getGemP()->stone = 7;
    saveGoldData();
    // Only the gem file goes; the slot's own gold file with 500 and 7 remains.
    std::filesystem::remove(getSaveDataFullPath(SAVE_GEM));
    *getGemP() = _ST_GEM();
    loadGemData();
    // This is the critical step: saving after a load that found no gem file must not write zeros
    // over the slot's gold and stones.
    saveGemData();
    *getGemP() = _ST_GEM();
    loadGoldData();
    EXPECT_EQ(getGold(), 500);
    EXPECT_EQ(getStone(), 7);
    // Without an active slot nothing is written or read for the slot.
    initPlayHeroSlotInfo();
    addGold(5);
    // The amount in memory still grows to 505, but with no active slot it does not reach the file,
    // as the 500 read back below shows.
    EXPECT_EQ(getGold(), 505);
    getPlayHeroSlotInfo()->slot = 0;
    loadGoldData();
    EXPECT_EQ(getGold(), 500);
}

// Gives the records values that differ from their defaults, saves, reloads into empty records and
// compares. A new saved field needs a distinctive value here and a check after the reload, or its
// loss would go unnoticed.
TEST_F(GuildTest, MainSaveRoundTripKeepsEveryField) {
    buildActs();
    unlockAct("act_id_0");
    setCurrentAct("act_id_0");
    getActStageObjectP("act_id_0", "act_id_0_stg_01")->bestScore = 1234;
    getActStageObjectP("act_id_0", "act_id_0_stg_01")->highestGold = 2000;
    getGameProgressP()->exeCount = 3;
    addHeroToBand("chhero_3", 1);
    addHeroToBand("chmerce_7", 1);
    _ST_J_HERO_INFO* leader = getBandHeroAt(0);
    _ST_J_HERO_INFO* soldier = getBandHeroAt(1);
    addHeroToParty(soldier);
    // Of the 75 points, 60 go into the two level-ups and 15 remain.
    addHeroUnitExpValue(leader, 75.f, nullptr, nullptr);  // level 3, 15 EXP, skills 0 and 1 open
    leader->skills[1].level = 4;
    leader->skills[1].use = true;
    leader->skills[1].tree = 2;
    // The entries are skill indexes and -1 is an empty place. Index 0 is included on purpose,
    // because it is a real skill and must not be read back as empty.
    leader->quickSlot = {1, 0, -1, -1};
    leader->vasharnSkills[0].level = 3;
    leader->uppoint = 2;
    // Odd values for HP and MP, so that a load which fills them up or resets them would be
    // noticed.
    leader->hp = 123.f;
    leader->mp = 45.f;
    setHeroUpgradeValue(leader, "upcomes_hl", 2);
    getGuildInfo()->fame = 50;
    getGuildInfo()->rank = getGuildRankWithFame(50);
    getGuildInfo()->emblem = "emblem_band_28.png";
    int ringPk = -1, potionPk = -1;
    addItemToInven(0, "it_ring_01", 1, &ringPk);
    addItemToInven(0, "it_potion_hp", 42, &potionPk);
    // Slot 3 is marked empty first so that the ring can be put on there.
    leader->equipSlot[3] = kEquipSlotEmpty;
    wearItemWihtPK(leader, ringPk);
    searchItemWithPK(0, ringPk)->equip.upCount = 1;
    soldier->skills[0].level = 1;
    allSolderLevelSameHeroLeaderLevel();  // soldiers share the leader's open quick slots
    // The bonuses and stats are brought up to date before the copy is taken, because the table
    // after loading is recomputed and has to be equal to it.
    resetEquipStatAttr(leader);
    calcUnitStatAndAttribute(leader);
    saveGuild();

    // Capture, then reload into fresh records.
    _ST_J_HERO_INFO L = *leader, S = *soldier;
    // Taken by value, like the two heroes: the reload clears the records that the pointers refer
    // to.
    _ST_ITEM_INVEN inv = *getItemInvenP(0);
    reload();

    EXPECT_EQ(getGuildInfo()->name, "PAPRICA");  // named after the leader on write
    EXPECT_EQ(getGuildInfo()->fame, 50);
    EXPECT_EQ(getGuildInfo()->rank, 3);
    EXPECT_EQ(getGuildInfo()->emblem, "emblem_band_28.png");
    EXPECT_EQ(getGuildInfo()->maxCombatHero, 4);
    ASSERT_EQ(getBandSize(), 2);
    _ST_J_HERO_INFO* l2 = getBandHeroAt(0);
    _ST_J_HERO_INFO* s2 = getBandHeroAt(1);
    EXPECT_EQ(l2->heroId, "chhero_3");
    EXPECT_EQ(l2->heroPK, L.heroPK);
    EXPECT_EQ(l2->level, 3);
    EXPECT_FLOAT_EQ(l2->exp, L.exp);
    EXPECT_FLOAT_EQ(l2->maxExp, L.maxExp);
    EXPECT_FLOAT_EQ(l2->hp, 123.f);
    EXPECT_FLOAT_EQ(l2->mp, 45.f);
    EXPECT_EQ(l2->opslotcount, L.opslotcount);
    EXPECT_EQ(l2->uppoint, 2);
    EXPECT_EQ(l2->quickSlot, L.quickSlot);  // quick slot 0 included
    ASSERT_EQ(l2->skills.size(), L.skills.size());
    for (size_t i = 0; i < L.skills.size(); ++i) {
        EXPECT_EQ(l2->skills[i].level, L.skills[i].level) << i;
        EXPECT_EQ(l2->skills[i].use, L.skills[i].use) << i;
        EXPECT_EQ(l2->skills[i].tree, L.skills[i].tree) << i;
    }
    EXPECT_EQ(l2->vasharnSkills[0].level, 3);
    EXPECT_EQ(l2->equipSlot, L.equipSlot);
    ASSERT_EQ(l2->upgrades.size(), L.upgrades.size());
    for (size_t i = 0; i < L.upgrades.size(); ++i) EXPECT_EQ(l2->upgrades[i].value, L.upgrades[i].value) << L.upgrades[i].id;
    EXPECT_EQ(l2->attrTable, L.attrTable);  // bonuses and stats recomputed alike
    EXPECT_EQ(s2->heroPK, S.heroPK);
    EXPECT_EQ(s2->equipSlot, S.equipSlot);
    EXPECT_EQ(s2->quickSlot, S.quickSlot);
    ASSERT_EQ(getPartyListP()->size(), 2u);
    // Compares addresses: the party refers to the band's own record, so a change to one is seen
    // through the other.
    EXPECT_EQ(getPartyHeroAt(1), s2);
    // Inventory: the same items with the same numbers, wearers and counts.
    const auto& items = getItemInvenP(0)->items;
    // The loop below only looks for expected items, so the size check is what reveals additional
    // ones.
    ASSERT_EQ(items.size(), inv.items.size());
    for (const auto& want : inv.items) {
        // Looked up by number, as the order of the items is not part of the check.
        const _ST_ITEM* got = searchItemWithPK(0, want.pk);
        ASSERT_NE(got, nullptr) << want.id;
        EXPECT_EQ(got->id, want.id);
        EXPECT_EQ(got->count, want.count);
        EXPECT_EQ(got->heroPK, want.heroPK);
        EXPECT_EQ(got->equip.upCount, want.equip.upCount);
    }
    // Progress.
    EXPECT_EQ(getGameProgressP()->actId, "act_id_0");
    EXPECT_EQ(getGameProgressP()->exeCount, 3);
    EXPECT_TRUE(isActUnlocked("act_id_0"));
    EXPECT_EQ(getActStageObjectP("act_id_0", "act_id_0_stg_01")->bestScore, 1234);
    EXPECT_EQ(getActStageObjectP("act_id_0", "act_id_0_stg_01")->highestGold, 2000);
    // The first stage is open because the act was unlocked before saving; the flag has to hold
    // after loading too.
    EXPECT_TRUE(getActStageObjectP("act_id_0", "act_id_0_stg_01")->open);
}

TEST_F(GuildTest, ReadingRepairsAndClamps) {
    buildActs();
    addHeroToBand("chhero_3", 1);
    addHeroToBand("chmerce_7", 1);
    _ST_J_HERO_INFO* leader = getBandHeroAt(0);
    int ringPk = -1;
    addItemToInven(0, "it_ring_01", 1, &ringPk);
    leader->equipSlot[3] = kEquipSlotEmpty;
    wearItemWihtPK(leader, ringPk);
    getGuildInfo()->name = " ";
    // Skill 0 has to be learned, so that its quick slot entry counts as valid beside the two that
    // are to be dropped.
    leader->skills[0].level = 1;
    saveGuild();
    // The numbers are copied now because the leader pointer is no longer usable after the reload.
    int leaderPk = leader->heroPK;
    int swordPk = leader->equipSlot[0];
    // Damages single values in an otherwise sound file, so each check after the reload can be
    // traced to one edit.
    editMainSave([&](cJSON* doc) {
        cJSON* g = cJSON_GetObjectItem(doc, "guildinfo");
        cJSON_ReplaceItemInObject(g, "maxCombatHero", cJSON_CreateNumber(0));
        cJSON_ReplaceItemInObject(g, "emblem", cJSON_CreateString("abc"));
        cJSON* h0 = heroJson(doc, 0);
        cJSON* slots = cJSON_GetObjectItem(h0, "equipSlot");
        cJSON_ReplaceItemInArray(slots, 1, cJSON_CreateNumber(57));   // no item 57
        cJSON_ReplaceItemInArray(slots, 3, cJSON_CreateNumber(-1));   // the ring's slot no longer names it
        cJSON_ReplaceItemInObject(h0, "skillSlot", cJSON_Parse("[0, 99, 2, -1]"));  // 99 no skill, 2 not learned
        cJSON_ReplaceItemInObject(h0, "opslotcount", cJSON_CreateNumber(-3));
        cJSON* va = cJSON_GetArrayItem(cJSON_GetObjectItem(h0, "vasharnSkillInfo"), 0);
        cJSON_ReplaceItemInObject(va, "level", cJSON_CreateNumber(-5));
        // Ids the tables do not know are added to both lists; the load has to get past them.
        cJSON_AddItemToArray(cJSON_GetObjectItem(h0, "skillInfo"), cJSON_Parse(R"({"id": "unknown", "level": 9})"));
        cJSON_AddItemToArray(cJSON_GetObjectItem(h0, "upgradeInfo"), cJSON_Parse(R"({"id": "unknown", "level": 9})"));
        // An item worn by a hero number nobody has stays as it is.
        cJSON* arr = cJSON_GetObjectItem(cJSON_GetObjectItem(doc, "inventory"), "itemArray");
        cJSON_AddItemToArray(arr, cJSON_Parse(R"({"itemPK": 90, "itemid": "it_helm_01", "itemCount": 1, "heroPK": 999})"));
    });
    // The blank name was replaced when the band was saved, before any of the edits.
    EXPECT_NE(mainSaveText().find("\"name\": \"PAPRICA\""), std::string::npos);
    getGemP()->gem = 0;
    reload();
    _ST_J_HERO_INFO* l2 = getBandHeroAt(0);
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(getGuildInfo()->maxCombatHero, 4);  // the leader's learned party upgrades apply again
    EXPECT_EQ(getGuildInfo()->emblem, "emblem_band_0.png");
    EXPECT_EQ(l2->equipSlot[1], kEquipSlotEmpty);  // 57 is not in the inventory
    EXPECT_EQ(l2->equipSlot[0], swordPk);
    // The hero's slots decide who wears what: the item's own note of its wearer is cleared when
    // that hero's slot does not name it.
    EXPECT_EQ(searchItemWithPK(0, ringPk)->heroPK, -1);  // unworn: the hero's slot holds another
    EXPECT_EQ(searchItemWithPK(0, swordPk)->heroPK, leaderPk);
    EXPECT_EQ(searchItemWithPK(0, 90)->heroPK, 999);
    EXPECT_EQ(l2->quickSlot[0], 0);
    EXPECT_EQ(l2->quickSlot[1], -1);
    EXPECT_EQ(l2->quickSlot[2], -1);
    // Values below the allowed range are raised to its lower end: -3 open slots become 0, and a
    // level of -5 becomes 1 in the next check.
    EXPECT_EQ(l2->opslotcount, 0);
    EXPECT_EQ(l2->vasharnSkills[0].level, 1);
    // The party size is clamped to 1 to 4 (a band of soldiers only: no upgrades raise it).
    for (auto [saved, read] : std::vector<std::pair<int, int>>{{0, 1}, {7, 4}, {2, 2}}) {
        // Cleared on each pass, so the hero and party size of the previous one cannot affect the
        // result.
        resetRecords();
        std::string t = R"({"guildinfo": {"maxCombatHero": )" + std::to_string(saved) +
                        R"(}, "heroes": [{"heroId": "chmerce_7", "heroPK": 5}]})";
        ASSERT_EQ(readGuildInfo(t), 1);
        EXPECT_EQ(getGuildInfo()->maxCombatHero, read) << saved;
    }
    // Unparsable text and a save without "heroes".
    EXPECT_EQ(readGuildInfo("{not json"), -1);
    // The band part is read before the missing heroes are noticed. A result of -1 therefore does
    // not mean that the records are unchanged: the fame is already 5.
    EXPECT_EQ(readGuildInfo(R"({"guildinfo": {"fame": 5}})"), -1);
    EXPECT_EQ(getGuildInfo()->fame, 5);
}

TEST_F(GuildTest, UnknownHeroesBecomeFreshRecordsWithNewNumbers) {
    buildActs();
    // A hero the band does not hold yet, saved with number -1. The record must be created, given a
    // number of its own and then filled with the saved level, skills and party place.
    std::string text = R"({"guildinfo": {"name": "X", "maxCombatHero": 2},
        "heroes": [{"heroId": "chmerce_9", "level": 4, "heroPK": -1, "party": 1, "opslotcount": 1,
                    "skillInfo": [{"id": "sk_mc9_0", "level": 2, "use": 1, "tree": 1}],
                    "skillSlot": [0], "equipSlot": [-1, -1, -1, -2, -2, -1]}]})";
    ASSERT_EQ(readGuildInfo(text), 1);
    _ST_J_HERO_INFO* h = getBandHeroById("chmerce_9");
    ASSERT_NE(h, nullptr);
    EXPECT_GE(h->heroPK, 1);
    EXPECT_EQ(h->level, 4);
    EXPECT_EQ(h->skills[0].level, 2);
    EXPECT_TRUE(h->skills[0].use);
    EXPECT_EQ(h->quickSlot[0], 0);
    EXPECT_FLOAT_EQ(h->maxExp, 40.f);  // rank_d at level 4
    // The saved "party": 1 puts the new hero into the party, again as the band's own record.
    EXPECT_EQ(getPartyHeroAt(0), h);
}

TEST_F(GuildTest, NamesRanksAndLevels) {
    buildActs();
    saveHeroSlotActionHeroData("chhero_10", 0);
    // A blank name and "-1" both count as unnamed and are replaced on saving by the name that goes
    // with the active hero.
    getGuildInfo()->name = " ";
    saveGuild();
    EXPECT_EQ(getGuildInfo()->name, "RED MANGO");
    saveHeroSlotActionHeroData("chhero_17", 0);
    getGuildInfo()->name = "-1";
    saveGuild();
    EXPECT_EQ(getGuildInfo()->name, "PAPAYA");
    saveHeroSlotActionHeroData("chmerce_7", 0);
    getGuildInfo()->name = "";
    saveGuild();
    // With this active hero there is no name to fill in, so the empty one stays.
    EXPECT_EQ(getGuildInfo()->name, "");
    // Pairs on both sides of the rank limits: 18 is still rank 1 and 19 already rank 2, while 401
    // reaches rank 10, where it ends.
    for (auto [fame, rank] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {18, 1}, {19, 2}, {400, 9}, {401, 10}, {10000, 10}})
        EXPECT_EQ(getGuildRankWithFame(fame), rank) << fame;
    // The result tells whether the rank changed, not whether fame was added: 0 to 19 moves to rank
    // 2, 19 to 20 stays there.
    EXPECT_TRUE(addGuildFame(19));
    EXPECT_FALSE(addGuildFame(1));
    EXPECT_EQ(getGuildRank(), 2);
    EXPECT_FALSE(setGuildLevelUp(301));
    EXPECT_TRUE(setGuildLevelUp(2));
    addGuildExp(25.f);
    // The needs are compared with the full 25 and not subtracted: after taking off 10, the
    // remaining 15 would not reach 20.
    EXPECT_EQ(getGuildInfo()->level, 4);  // needs 10 and 20 are reached, 30 is not
    EXPECT_FLOAT_EQ(getGuildInfo()->maxExp, 30.f);
}

TEST_F(GuildTest, LocalSaveCheckAndEpisodeUnlock) {
    std::string id;
    // An impossible start value shows that the slot is filled in even when the result is false.
    int slot = -9;
    EXPECT_FALSE(checkLocalSaveFile(id, slot));  // no main save yet
    EXPECT_EQ(id, "chhero_3");
    EXPECT_EQ(slot, 0);
    buildActs();
    saveGuild();
    EXPECT_TRUE(checkLocalSaveFile(id, slot));

    unlockAct("act_id_5");
    // A best score above 0 marks a stage as won. Winning the second, last stage of this act is
    // what opens the next episode.
    getActStageObjectP("act_id_5", "act_id_5_stg_02")->bestScore = 10;
    checkEpisodeUnlockAct();
    EXPECT_TRUE(isActUnlocked("act_id_e2_0"));
    // The first unlock also moves the player: current act and stage jump to the start of the new
    // episode.
    EXPECT_EQ(getGameProgressP()->actId, "act_id_e2_0");
    EXPECT_EQ(getGameProgressP()->stageId, "act_id_e2_0_stg_01");
    EXPECT_FALSE(isActUnlocked("act_id_e2_2"));
    // Second episode's later act, once the first unlock is done.
    setCurrentAct("act_id_0");
    getActStageObjectP("act_id_e2_1", "act_id_e2_1_stg_02")->bestScore = 5;
    // The act to be unlocked already has a won stage, so it is opened without changing the current
    // act, which remains "act_id_0" below.
    getActStageObjectP("act_id_e2_2", "act_id_e2_2_stg_01")->bestScore = 5;  // already won: stay
    checkEpisodeUnlockAct();
    EXPECT_TRUE(isActUnlocked("act_id_e2_2"));
    EXPECT_EQ(getGameProgressP()->actId, "act_id_0");
}

TEST_F(GuildTest, AMainSaveThatDoesNotParseIsKeptAsideByTheNextSave) {
    const std::string path = getSaveDataFullPath(SAVE_GUILD);
    localDataFileSave(path, "{\"heroes\": [");  // a sound container holding broken JSON
    // The failed load leaves the records as reset, and the save that follows would replace the
    // only copy of the old text.
    reload();
    saveGuild();
    std::string kept;
    ASSERT_TRUE(getFileDataString(path + kDamagedFileSuffix, kept));
    EXPECT_EQ(kept, "{\"heroes\": [");
    // The main path now holds a newly written save, while the old text lives on only under the
    // suffix.
    EXPECT_NE(mainSaveText(), kept);
}
