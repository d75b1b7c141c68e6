// Box draws under a seeded random source, the pink box's counters, the reward cell, and the
// achievement and shop-offer records.
#include <map>

#include "data/records/Boxes.h"
#include "data/records/RecordTables.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "data/tests/RecordsTestSupport.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"

using namespace records_test;

namespace {

// Fixture for tests that either predict a draw from its roll or steer it through the pink box
// counters. The roll is read in advance under a seed, the source is seeded again, and the record
// code then draws under the same number, so the tests can name the exact row expected.
class BoxesTest : public RecordsTest {
protected:
    // The roll the next draw will make under this seed.
    static int peekRoll(uint32_t seed) {
        // Seeding twice rewinds the source: the first seed lets the roll be read, the second hands
        // the same roll to the next draw. Without the second, the draw would use the following
        // number and the predictions would not hold.
        game_seams::seedRandom(seed);
        int r = uniformRand(0, 100000);
        game_seams::seedRandom(seed);
        return r;
    }
    // Maps the item ids these tests draw to their tier. An unlisted id such as "ithbox5" gives -1,
    // which the sequence test catches with ASSERT_GE.
    static int tierOf(const std::string& itemId) {
        static const std::map<std::string, int> tiers = {{"it_potion_hp", 0}, {"itstf_iron", 0}, {"it_ring_01", 1},
                                                         {"it_helm_01", 1},   {"it_set_a_wp", 2}, {"it_set_a_ar", 2}};
        auto it = tiers.find(itemId);
        return it == tiers.end() ? -1 : it->second;
    }
    // Makes one pink draw and returns only the item id. Each successful draw also moves the shared
    // counters, so the order of calls matters.
    std::string pink() {
        _MMSDI_BOX_ITME_OPEN_INFO r;
        getSecondPinkBoxOpenData("box_pink", &r);
        return r.itemId;
    }
};

// Stands in for the screen's cell and keeps the last value set under "panel" or "panel/widget".
// Reading a missing key with [] yields false or an empty string, so a false visibility can also
// mean it was never set; count() is used where a call must not have happened.
struct RecordingCell : RewardCellView {
    std::map<std::string, bool> visible;
    std::map<std::string, std::string> text, image;
    void setPanelVisible(const std::string& p, bool v) override { visible[p] = v; }
    void setWidgetVisible(const std::string& p, const std::string& w, bool v) override { visible[p + "/" + w] = v; }
    void loadImage(const std::string& p, const std::string& w, const std::string& path) override { image[p + "/" + w] = path; }
    void setText(const std::string& p, const std::string& w, const std::string& t) override { text[p + "/" + w] = t; }
};

}  // namespace

TEST_F(BoxesTest, FirstDrawFollowsTheRunningWeight) {
    // Rows 30, 50, 20: last two digits 0..30 the first, 31..80 the second, 81..99 the third.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // Only the last two digits decide. A roll of 45230 gives 30 and still belongs to the first
        // row, because the running weight is compared inclusively; the first row thus has 31
        // values and the third only 19.
        int r = peekRoll(seed) % 100;
        _MMSDI_BOX_ITME_OPEN_INFO out;
        getFirstBoxOpenData("itbox_basic", &out);
        const char* want = r <= 30 ? "rwt_gold" : r <= 80 ? "rwt_item" : "rwt_gem";
        ASSERT_EQ(out.type, want) << "roll " << r;
        if (out.type == "rwt_item") {
            EXPECT_EQ(out.value, "box_basic_items");
        }
    }
    // A code whose weights never reach the roll, and one without rows, leave the result.
    putTable("x_box_basic_data", "box_code,reward_type,weight,value\nlow,rwt_gold,0,1\n");
    _MMSDI_BOX_ITME_OPEN_INFO out;
    out.type = "kept";
    // Under the inclusive comparison a weight of 0 would still match the digits 00. Should seed 3
    // give those, seed 4 is used, so that the row "low" is really out of reach.
    game_seams::seedRandom(peekRoll(3) % 100 == 0 ? 4 : 3);
    getFirstBoxOpenData("low", &out);
    getFirstBoxOpenData("none", &out);
    // The preset type survives both calls, so a caller has to prepare the result record itself
    // before a draw that may find nothing.
    EXPECT_EQ(out.type, "kept");
}

TEST_F(BoxesTest, UniformDrawsPickTheRowOfTheRoll) {
    // Listed in table order, since the roll modulo the number of rows is the index. A roll of 100
    // gives 100 % 3 = 1, hence "itstf_iron".
    const char* ids[] = {"it_potion_hp", "itstf_iron", "it_ring_01"};
    for (uint32_t seed = 10; seed < 60; ++seed) {
        int r = peekRoll(seed);
        _MMSDI_BOX_ITME_OPEN_INFO out;
        getSecondBoxOpenData("box_basic_items", &out);
        EXPECT_EQ(out.itemId, ids[r % 3]);
    }
    const char* types[] = {"rwt_gold", "rwt_item", "rwt_stone"};
    for (uint32_t seed = 10; seed < 30; ++seed) {
        // The clear box follows the same rule over its own three rows: a roll of 101 gives index
        // 2, "rwt_stone".
        int r = peekRoll(seed);
        _CLEAR_RN_BOX_OPEN_INFO out;
        getClearRandomBoxData("rbox_act0", &out);
        EXPECT_EQ(out.type, types[r % 3]);
    }
    _MMSDI_BOX_ITME_OPEN_INFO none;
    getSecondBoxOpenData("no_code", &none);
    EXPECT_TRUE(none.itemId.empty());
    _CLEAR_RN_BOX_OPEN_INFO noBox;
    getClearRandomBoxData("no_code", &noBox);
    EXPECT_TRUE(noBox.type.empty());
}

TEST_F(BoxesTest, PinkBoxSteersTheTier) {
    game_seams::seedRandom(7);
    // Points at the live counters, so the assignments below set the state that the next draw
    // reads.
    auto* c = getPinkBoxOpenInfoP();
    // The very first pink box is tier 1.
    EXPECT_EQ(tierOf(pink()), 1);
    EXPECT_EQ(c->tCount, 1);
    EXPECT_EQ(c->lGrade, 1);
    EXPECT_EQ(c->mCount, 1);
    // msCount counts the draws since the last tier 2, so a tier 1 result raises it as well.
    EXPECT_EQ(c->msCount, 1);
    // Ten tier 0 or 1 results since the last tier 2: tier 2 next.
    c->msCount = 10;
    EXPECT_EQ(tierOf(pink()), 2);
    // A tier 2 result starts the count towards the next guaranteed one from 0 again.
    EXPECT_EQ(c->msCount, 0);
    EXPECT_EQ(c->bCount, 1);
    EXPECT_EQ(c->mCount, 0);  // the tier changed
    // Five tier 0 results: tier 1 next.
    c->sCount = 5;
    // The last grade is set to 0 to agree with five tier 0 results in a row.
    c->lGrade = 0;
    EXPECT_EQ(tierOf(pink()), 1);
    // Owned tier-2 equipment is not drawn again: falls back to tier 1.
    addItemToInven(0, "it_set_a_wp", 1, nullptr);
    // With both tier 2 pieces owned, the forced tier has no candidate left and the draw has to go
    // one tier down.
    addItemToInven(0, "it_set_a_ar", 1, nullptr);
    c->msCount = 10;
    EXPECT_EQ(tierOf(pink()), 1);
    // Stackables are drawn although held.
    addItemToInven(0, "it_ring_01", 1, nullptr);
    // Ring and helm use up tier 1 too, so the forced tier 2 falls through two levels to the potion
    // and the iron.
    addItemToInven(0, "it_helm_01", 1, nullptr);
    c->msCount = 10;
    EXPECT_EQ(tierOf(pink()), 0);
    // Nothing left at all: "ithbox5", counters unchanged.
    putTable("x_box_value_data", "value_code,item_id,count,tier\nbox_pink,it_ring_01,1,1\n");
    // A copy, not a pointer, because c itself shows whatever the draw changes.
    PINK_BOX_OPEN_INFO before = *c;
    _MMSDI_BOX_ITME_OPEN_INFO out;
    getSecondPinkBoxOpenData("box_pink", &out);
    // The table now holds one row, the ring, which is already owned; no tier can supply an item
    // and the fixed replacement is returned.
    EXPECT_EQ(out.itemId, "ithbox5");
    EXPECT_EQ(out.count, "1");
    EXPECT_EQ(c->tCount, before.tCount);
    // The counters were saved with every draw.
    loadPinkBoxOpenDataFromFileData();
    // The last draw changed nothing, so the values read back from the file are those of the draw
    // before it.
    EXPECT_EQ(c->tCount, before.tCount);
    EXPECT_EQ(c->lGrade, before.lGrade);
}

TEST_F(BoxesTest, PinkBoxSequenceIsDeterministicAndGuaranteesTierTwo) {
    // Both the counters and the random source shape the sequence, so both are reset before each
    // run. Leaving either out would make two runs under one seed differ.
    auto run = [&](uint32_t seed) {
        *getPinkBoxOpenInfoP() = PINK_BOX_OPEN_INFO();
        game_seams::seedRandom(seed);
        std::vector<std::string> seq;
        for (int i = 0; i < 40; ++i) seq.push_back(pink());
        return seq;
    };
    auto a = run(2024);
    EXPECT_EQ(a, run(2024));
    EXPECT_NE(a, run(99));
    EXPECT_EQ(tierOf(a[0]), 1);
    // Recounts the draws since the last tier 2 independently of the record. If draws 0 to 9 bring
    // none, sinceTwo is 10 and draw 10 must be tier 2, which sets it back to 0.
    int sinceTwo = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int tier = tierOf(a[i]);
        ASSERT_GE(tier, 0) << a[i];
        if (sinceTwo == 10) {
            EXPECT_EQ(tier, 2) << "draw " << i;
        }
        sinceTwo = tier == 2 ? 0 : sinceTwo + 1;
        EXPECT_LE(sinceTwo, 10);
    }
    // Each run starts from fresh counters, so the total is the 40 draws of the last run and not
    // 120 for the three.
    EXPECT_EQ(getPinkBoxOpenInfoP()->tCount, 40);
}

TEST_F(BoxesTest, RewardTypesAndTheRewardCell) {
    EXPECT_EQ(getRewardType("rwt_merc"), 8);
    EXPECT_EQ(getRewardType("rwt_item"), 1);
    // The name has to match in full: without its "rwt_" prefix it is unknown and gives -1.
    EXPECT_EQ(getRewardType("gold"), -1);
    _MMSDI_REWARD_NFO r;
    r.type = REWARD_ITEM;
    r.id = "it_ring_01";
    r.count = 1;
    RecordingCell cell;
    showPopupReward(&r, &cell);
    EXPECT_TRUE(cell.visible["item_panel"]);
    EXPECT_FALSE(cell.visible["vc_panel"]);
    EXPECT_EQ(cell.image["item_panel/icon"], "Res/icon/itemicon/ring_01.png");
    EXPECT_FALSE(cell.visible["item_panel/count_num"]);  // count 1 shows none
    r.count = 3;
    showPopupReward(&r, &cell);
    EXPECT_EQ(cell.text["item_panel/count_num"], "3");
    EXPECT_TRUE(cell.visible["item_panel/count_num"]);
    // An item number names the item shown.
    int pk = -1;
    addItemToInven(0, "it_helm_01", 1, &pk);
    // The id still says "it_ring_01", yet the helm's icon is expected: a valid item number takes
    // precedence over the id.
    r.itemPK = pk;
    r.count = 1;
    showPopupReward(&r, &cell);
    EXPECT_EQ(cell.image["item_panel/icon"], "Res/icon/itemicon/helm_01.png");
    EXPECT_FALSE(cell.visible["item_panel/count_num"]);  // the earlier count does not stay
    RecordingCell recipe;
    _MMSDI_REWARD_NFO rr;
    rr.type = REWARD_RECIPE;
    rr.id = "rcp_ring_02";
    showPopupReward(&rr, &recipe);
    // A recipe is shown with the picture of the ring it makes.
    EXPECT_EQ(recipe.image["item_panel/icon"], "Res/icon/itemicon/ring_02.png");
    RecordingCell none;
    // An id of "-1" stands for no recipe, so the item panel must stay hidden.
    rr.id = "-1";
    showPopupReward(&rr, &none);
    EXPECT_FALSE(none.visible["item_panel"]);
    RecordingCell gold;
    _MMSDI_REWARD_NFO g;
    g.type = REWARD_GOLD;
    g.count = 500;
    showPopupReward(&g, &gold);
    EXPECT_TRUE(gold.visible["vc_panel"]);
    EXPECT_EQ(gold.image["vc_panel/icon"], "Res/icon/icon_gold_1.png");
    EXPECT_EQ(gold.text["vc_panel/count_num"], "500");
    RecordingCell stone;
    g.type = REWARD_STONE;
    showPopupReward(&g, &stone);
    // count() proves that no image was loaded at all; reading with [] would insert an empty entry
    // instead.
    EXPECT_EQ(stone.image.count("vc_panel/icon"), 0u);  // keeps the layout's own
    RecordingCell card;
    g.type = REWARD_CARD;
    showPopupReward(&g, &card);
    EXPECT_FALSE(card.visible["vc_panel"] || card.visible["item_panel"]);
    // A missing reward or a missing cell must simply return. Nothing is asserted afterwards, the
    // test only has to get past both calls.
    showPopupReward(nullptr, &card);
    showPopupReward(&g, static_cast<RewardCellView*>(nullptr));
    // An icon name that is not a plain file name is not loaded.
    putTable("item_data", "item_id,name_key,desc_key,item_type_key,icon_file\n"
                          "it_bad,str_bad,d,item_type_potion,../../save.dat\n");
    RecordingCell bad;
    // Puts the item number back to none; otherwise it would take precedence and "it_bad" would not
    // be looked up.
    r.itemPK = -1;
    r.id = "it_bad";
    showPopupReward(&r, &bad);
    // Only the picture is left out: the panel still opens and the name appears, here as the bare
    // key "str_bad".
    EXPECT_TRUE(bad.visible["item_panel"]);
    EXPECT_EQ(bad.image.count("item_panel/icon"), 0u);
    EXPECT_EQ(bad.text["item_panel/text_item"], "str_bad");
    std::vector<_MMSDI_REWARD_NFO> list(3);
    initBoxOpenRewardArray(list);
    EXPECT_TRUE(list.empty());
    _RES_STUFF_INFO stuff;
    stuff.count = 4;
    initResStuffInfo(&stuff);
    EXPECT_EQ(stuff.count, 0);
    EXPECT_EQ(stuff.id, "-1");
}

TEST_F(BoxesTest, AchievementRecordsAndTargets) {
    // Acts of the first episode give the computed targets ("act_id_test" is not counted).
    auto& acts = getGameProgressP()->acts;
    // Four acts with two stages and one dungeon each. Only "act_id_0" and "act_id_1" count for the
    // first episode, which gives the targets 2 * 2 = 4 stages and 2 * 1 = 2 dungeons checked
    // below. The acts must exist before the records are loaded, as the targets are computed from
    // them.
    for (const char* id : {"act_id_0", "act_id_1", "act_id_test", "act_id_e2_0"}) {
        _ST_ACT_DATA a;
        a.id = id;
        a.episode = std::string(id) == "act_id_e2_0" ? 1 : 0;
        a.stages["s1"] = _ST_STAGE_OBJECT();
        a.stages["s2"] = _ST_STAGE_OBJECT();
        a.dungeons["d1"] = _ST_STAGE_OBJECT();
        acts.push_back(a);
    }
    getGameAchievementInfoData();  // fresh install: one record per row, in table order
    auto* list = getGameAchievementInfoListP();
    const auto* rows = GameFileDataInfo::getInstance()->getLineList("achievement_data");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(list->size(), rows->size());
    for (size_t i = 0; i < rows->size(); ++i) {
        EXPECT_EQ((*list)[i].id, table_text::field((*rows)[i], 0));
        // Every column is filled (an empty cell would shift the Play Games id of column 11).
        EXPECT_EQ(records::fieldCount((*rows)[i]), 13) << (*rows)[i];
    }
    // Every achievement the game counts has its row, with the fixed or computed target.
    const std::pair<const char*, int> targets[] = {
        {"acmt_total_play_time_1", 60}, {"acmt_total_play_day_1", 2},     {"acmt_total_play_day_7", 8},
        {"acmt_total_play_day_30", 31}, {"acmt_neko_1", 1},               {"acmt_neko_10", 10},
        {"acmt_neko_100", 100},         {"acmt_upgrade_10", 10},          {"acmt_blacksmith_1", 1},
        {"acmt_craft_1", 1},            {"acmt_epic_craft_10", 10},       {"acmt_sk_up_1", 1},
        {"acmt_all_stg_silence", 4},    {"acmt_all_stg_fang", 4},         {"acmt_all_stg_aria", 4},
        {"acmt_clear_all_dgn", 2},      {"acmt_kill_mon_1000", 1000},     {"acmt_kill_larva_101", 101},
        {"acmt_kill_undead_3000", 3000}, {"acmt_dskill_1", 1},            {"acmt_dskill_100", 100},
        {"acmt_dskill_boss_3", 3},      {"acmt_dead_hero_100", 100},      {"acmt_use_hero_skill_200", 200},
        {"acmt_kill_combo_elite_100", 100}, {"acmt_first_win", 1}};
    for (const auto& [id, total] : targets) {
        const auto* a = getOneGameGameAchievementInfoData(id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_EQ(a->total, total) << id;
        EXPECT_EQ(a->steps, 0) << id;
    }
    EXPECT_EQ(getOneGameGameAchievementInfoData("nope"), nullptr);
    auto* a = getOneGameGameAchievementInfoData("acmt_first_win");
    a->completed = 2;  // collected
    a->steps = 1;
    saveGameAchievementInfoData();
    // Emptying the list proves that the values come from the file. It also invalidates a, which is
    // why the record is looked up again before use.
    list->clear();
    getGameAchievementInfoData();
    a = getOneGameGameAchievementInfoData("acmt_first_win");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->completed, 2);
    EXPECT_EQ(a->steps, 1);
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_total_play_day_7")->total, 8);
    // A damaged file leaves the list empty (the targets apply to what is there).
    localDataFileSave(getSaveDataFullPath(SAVE_ACHIEVEMENT), "{broken");
    // The file exists but cannot be parsed, so this is not treated as a fresh install and no
    // records are built from the table.
    getGameAchievementInfoData();
    EXPECT_TRUE(list->empty());
    // Building from the table is a separate step and brings back one record per row.
    setGameAchievementInfoData();
    EXPECT_EQ(list->size(), rows->size());
    initGameAchievementInfo(&(*list)[0]);
    EXPECT_EQ((*list)[0].total, 1);
}

TEST_F(BoxesTest, ShopOffersSortStablyAndCostumesAreFixed) {
    std::vector<_GEM_SHOP_ITEM_INFO> list;
    int n = 0;
    // The value 99999999 is a marker of this test only: that offer keeps the sort value it got
    // from initialisation, which places it last.
    for (int sort : {5, 3, 5, 1, 99999999, 2}) {
        _GEM_SHOP_ITEM_INFO o;
        initOneGemShopItemInfo(&o);
        o.id = "o" + std::to_string(n++);
        if (sort != 99999999) o.sort = sort;
        addArrayShowItemBySort(list, o);
    }
    std::vector<std::string> ids;
    for (auto& o : list) ids.push_back(o.id);
    // Offers 0 and 2 both have sort 5 and stay in the order they were added, so o0 comes before
    // o2.
    EXPECT_EQ(ids, (std::vector<std::string>{"o3", "o5", "o1", "o0", "o2", "o4"}));
    // The result points into the list passed in, not to a copy, so it is only valid until that
    // list changes.
    EXPECT_EQ(getOneGemShopItemInfo("o2", list), &list[4]);
    EXPECT_EQ(getOneGemShopItemInfo("zz", list), nullptr);
    // The result reads the opposite way to a bool: 0 when the id is in the list, 1 when it is not.
    EXPECT_EQ(checkExistEventShopId({"a", "b"}, "b"), 0);
    EXPECT_EQ(checkExistEventShopId({"a", "b"}, "c"), 1);
    _SIDE_SHOP_ITEM_INFO side;
    side.buyable = false;
    side.members.push_back({"x", false});
    initSideShopItemInfo(&side);
    EXPECT_TRUE(side.buyable);
    EXPECT_TRUE(side.members.empty());
    // Starts with two entries to show that the list is replaced by the fixed 17 and not extended
    // to 19.
    std::vector<BASIC_COSTUME_INFO> costumes(2);
    initBasicCostumeInfo(costumes);
    ASSERT_EQ(costumes.size(), 17u);
    EXPECT_EQ(costumes[0].slotName, "greatsword1");
    EXPECT_EQ(costumes[16].slotName, "greataxe2");
}
