// Entering play with a leader slot (new game for each leader, restart with a save), the
// active-slot file, the id lists, options, formation and leader-slot types.
#include "data/progress/MainSave.h"
#include "data/progress/SlotStart.h"
#include "data/records/Guild.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/store/PlayHeroSlot.h"
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

// Starts play through startAct() after a leader and slot have been chosen, and checks what ends up
// in memory and in the save files. startAct() returns true when it sets up a new game and false
// when the slot already has a save, so a second call for the same slot takes the other path. The
// remaining tests save lists, options and records and load them back, with starting values picked
// so that untouched results can be told from loaded ones.
class SlotTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        GameStatistic::getInstance()->loadStatisticInfo();
    }
    // Puts the choice both in the active-slot file and in the slot info in memory, so that the two
    // agree when startAct() runs.
    void choose(const std::string& heroId, int slot) {
        saveHeroSlotActionHeroData(heroId, slot);
        getPlayHeroSlotInfo()->heroId = heroId;
        getPlayHeroSlotInfo()->slot = slot;
    }
    static std::vector<std::string> bandIds() {
        std::vector<std::string> ids;
        for (auto& h : *getBandListP()) ids.push_back(h.heroId);
        return ids;
    }
    // A quick slot holds an index into the leader's skill list, not an id; 0 stands for the first
    // skill. A negative index or one past the end gives an empty text, so an unset slot fails the
    // comparison instead of reading outside the list.
    static std::string quickSkill(int q) {
        _ST_J_HERO_INFO* l = getBandHeroAt(0);
        int i = l->quickSlot[size_t(q)];
        return i >= 0 && i < int(l->skills.size()) ? l->skills[size_t(i)].id : "";
    }
};

TEST_F(SlotTest, NewGameForEachLeader) {
    struct Case {
        const char* hero;
        int slot;
        const char* emblem;
        const char* skill0;
        const char* skill1;
    } cases[] = {
        {"chhero_3", 0, "emblem_band_28.png", "sk_sc_swd0", "sk_sc_swd1"},
        {"chhero_10", 1, "emblem_band_6.png", "sk_sf_pk0", "sk_sf_pk1"},
        {"chhero_17", 2, "emblem_band_16.png", "sk_ar_mg0", "sk_ar_mg1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hero);
        choose(c.hero, c.slot);
        addGold(500);  // whatever the slot's currency file says, a new game starts at 0
        // True means a new game was set up. Each case uses another slot, so no case finds the save
        // of the one before it.
        ASSERT_TRUE(startAct());
        EXPECT_EQ(getPlayHeroSlotInfo()->heroId, c.hero);
        EXPECT_EQ(getPlayHeroSlotInfo()->slot, c.slot);
        EXPECT_EQ(bandIds(), (std::vector<std::string>{c.hero, "chmerce_7", "chmerce_9"}));
        EXPECT_EQ(getGuildInfo()->emblem, c.emblem);
        EXPECT_EQ(quickSkill(0), c.skill0);
        EXPECT_EQ(quickSkill(1), c.skill1);
        EXPECT_EQ(getGold(), 0);
        EXPECT_EQ(getStone(), 0);
        EXPECT_EQ(getGameProgressP()->actId, "act_id_0");
        EXPECT_EQ(getGameProgressP()->stageId, "stga0_0");
        EXPECT_TRUE(getActStageObjectP("act_id_0", "stga0_0")->open);
        EXPECT_TRUE(isActUnlocked("act_id_test"));
        EXPECT_GE(getGameProgressP()->exeCount, 4);
        // The last two equipment places checked here, 3 and 4, start out locked for each of the
        // three leaders.
        EXPECT_EQ(getBandHeroAt(0)->equipSlot[3], kEquipSlotLocked);
        EXPECT_EQ(getBandHeroAt(0)->equipSlot[4], kEquipSlotLocked);
        EXPECT_EQ(GameStatistic::getInstance()->currentSlot, c.slot);
        EXPECT_FALSE(GamePlayCommonInfo::getInstance()->medals.empty());
        IdList soldiers;
        // The two soldiers who join at the start are also written to the list of opened soldiers,
        // which is read back from its file here.
        loadOpenSoldierDataFromFileData(soldiers);
        EXPECT_EQ(soldiers, (IdList{"chmerce_7", "chmerce_9"}));
        // Both soldiers are offered to the party, taken as far as its size allows.
        EXPECT_LE(int(getPartyListP()->size()), getPartySizeLimit());
    }
    EXPECT_EQ(getIntegerForKey("SSBItem", SAVE_KEY_VALUE), 1);
    EXPECT_EQ(getIntegerForKey("SSBHero", SAVE_KEY_VALUE), 1);
}

TEST_F(SlotTest, RestartingASlotWithASaveKeepsItsBand) {
    choose("chhero_3", 0);
    ASSERT_TRUE(startAct());
    // Score and gold are changed after the new game, so that a second setup would show: it would
    // bring the gold back to 0. The band also has to stay at three, without the starting soldiers
    // being added again.
    getActStageObjectP("act_id_0", "stga0_0")->bestScore = 77;
    addGold(250);
    saveGuild();
    EXPECT_FALSE(startAct());
    EXPECT_EQ(bandIds(), (std::vector<std::string>{"chhero_3", "chmerce_7", "chmerce_9"}));
    EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_0")->bestScore, 77);
    EXPECT_EQ(getGold(), 250);
}

TEST_F(SlotTest, SharedShopEquipmentFollowsTheLeaderOfTheSlot) {
    // Both tables need a row for each item. The weapon is limited to chhero_17 and the armor has
    // -1, which sets no limit, so chhero_3 receives just the armor although both were bought.
    putTable("item_equip_option_data",
             "option_key,equip_type,grade_key,level,hero_limit\n"
             "it_silence_0_wp,Sword,grade_1,1,chhero_17\n"
             "it_silence_0_ch,Armor,grade_1,1,-1\n");
    putTable("item_data",
             "item_id,name_key,desc_key,item_type_key,icon_file\n"
             "it_silence_0_wp,n,d,item_type_equip,a.png\n"
             "it_silence_0_ch,n,d,item_type_equip,b.png\n");
    IdList bought{"it_silence_0_wp", "it_silence_0_ch"};
    saveShopBuyItemData(bought);
    choose("chhero_3", 0);
    startAct();
    EXPECT_EQ(searchItem(0, "it_silence_0_wp"), nullptr);
    EXPECT_NE(searchItem(0, "it_silence_0_ch"), nullptr);
    choose("chhero_17", 2);
    initGameItemFile();
    startAct();
    EXPECT_NE(searchItem(0, "it_silence_0_wp"), nullptr);

    // The one-time move of shop equipment from older main saves.
    EXPECT_EQ(sharedShopEquipmentIds().size(), 27u);
    EXPECT_EQ(sharedShopEquipmentIds()[26], "it_argene_1_wp");
    IdList list;
    // From the text of an older save, the ids on the shared list are picked out: it_forest_1_cb is
    // taken and it_sword_01 is left. The soldier check below works alike, leaving out the leader
    // chhero_10.
    EXPECT_TRUE(checkOpenLeaderSlotInvenSharShopBuyItem(
        "{\"inventory\": {\"itemArray\": [{\"itemid\": \"it_forest_1_cb\"}, {\"itemid\": \"it_sword_01\"}]}}", list));
    EXPECT_EQ(list, (IdList{"it_forest_1_cb"}));
    IdList soldiers;
    EXPECT_TRUE(checkOpenLeaderSlotShareHeroInfo(
        "{\"heroes\": [{\"heroId\": \"chhero_10\"}, {\"heroId\": \"chmerce_3\"}]}", soldiers));
    EXPECT_EQ(soldiers, (IdList{"chmerce_3"}));
}

TEST_F(SlotTest, ActiveSlotFile) {
    std::string id = "keep";
    int slot = 1;
    loadHeroSlotActionHeroData(id, slot);  // no file: unchanged
    EXPECT_EQ(id, "keep");
    // The carriage return after the number must not spoil the line; the slot still reads as 2.
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_ACTION_HERO), "chhero_17,2\r"));
    loadHeroSlotActionHeroData(id, slot);
    EXPECT_EQ(id, "chhero_17");
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(getPlayHeroSlotInfo()->slot, 2);
    // A slot outside 0 to 2 is not taken: every per-slot save would lose its file.
    for (const char* bad : {"chhero_3,7", "chhero_3,-1", "chhero_3", "chhero_3,x"}) {
        ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_ACTION_HERO), bad));
        loadHeroSlotActionHeroData(id, slot);
        EXPECT_EQ(id, "chhero_17") << bad;
        EXPECT_EQ(slot, 2) << bad;
        EXPECT_EQ(getPlayHeroSlotInfo()->slot, 2) << bad;
        EXPECT_FALSE(getSaveDataFullPath(SAVE_GUILD).empty());
    }
}

TEST_F(SlotTest, IdListsOptionsFormationAndSlotTypes) {
    IdList recipes;
    EXPECT_TRUE(addOpenRecipeId(recipes, "rcp_a"));
    EXPECT_FALSE(addOpenRecipeId(recipes, "rcp_a"));
    saveOpenRecipeData(recipes);
    IdList back{"already"};
    loadOpenRecipeDataFromFileData(back);  // appends
    EXPECT_EQ(back, (IdList{"already", "rcp_a"}));
    // 99 is a value the loader would not give. Finding -1 afterwards shows that the version is
    // written even when there is no file yet; after a save it reads as 1.
    int version = 99;
    IdList shop;
    loadShopBuyItemDataFromFileData(shop, &version);
    EXPECT_EQ(version, -1);
    saveShopBuyItemData({"it_x"});
    loadShopBuyItemDataFromFileData(shop, &version);
    EXPECT_EQ(version, 1);
    saveOpenEmblemData({"emb_a"});
    EXPECT_TRUE(std::filesystem::exists(path("0oembinfosave.data")));
    IdList medals;
    addGetMedal(medals, "emblem_id_2");
    saveGetMedalData(medals);
    IdList medalsBack;
    loadGetMedalDataFromFileData(medalsBack);
    EXPECT_TRUE(isGetMedal(medalsBack, "emblem_id_2"));

    OPTION_DATA o;
    // Two options are turned off and the others keep their default of 1, so the loaded record
    // shows both kinds side by side.
    o.s_bgm = 0;
    o.sc_sk_eff = 0;
    saveOptionData(&o);
    OPTION_DATA r;
    initOptionData(&r);
    loadOptionDataFromFile(&r);
    EXPECT_EQ(r.vc_pad, 1);
    EXPECT_EQ(r.s_bgm, 0);
    EXPECT_EQ(r.s_eff, 1);
    EXPECT_EQ(r.sc_sk_eff, 0);

    EXPECT_EQ(getFormationHeroCount(), 0);
    std::vector<FORMATION_HERO_NODE> f(3);
    f[1].partyIndex = 1;
    f[1].x = 2;
    f[1].y = 3;
    saveHeroFormationInfo(f, 1);
    EXPECT_EQ(getFormationHeroCount(), 3);
    EXPECT_NE(loadHeroFormationInfo().find("\"xindex\": 2"), std::string::npos) << loadHeroFormationInfo();
    // The second argument decides whether the formation counts: with 1 the three nodes gave 3,
    // with 0 the count is 0 although five nodes are passed.
    saveHeroFormationInfo(std::vector<FORMATION_HERO_NODE>(5), 0);
    EXPECT_EQ(getFormationHeroCount(), 0);

    // Leader slots: the first is always open in memory; n beyond the list opens nothing.
    auto slots = addOpenHeroSlotInfo(3);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].hstype, 1);
    EXPECT_FALSE(exists(SAVE_HERO_SLOT_TYPE));
    slots = addOpenHeroSlotInfo(2);
    EXPECT_EQ(slots[2].hstype, 1);
    IdList lines;
    loadHeroSlotTypeDataFromFileData(lines);
    EXPECT_EQ(lines, (IdList{"chhero_3,1", "chhero_17,1"}));

    PINK_BOX_OPEN_INFO* pink = getPinkBoxOpenInfoP();
    pink->tCount = 4;
    pink->lGrade = 2;
    savePinkBoxOpenData();
    *pink = PINK_BOX_OPEN_INFO();
    // The record was reset to its defaults on the line before, so 4 and 2 can come from nowhere
    // but the file.
    loadPinkBoxOpenDataFromFileData();
    EXPECT_EQ(pink->tCount, 4);
    EXPECT_EQ(pink->lGrade, 2);
}

}  // namespace
