// Items and the inventory: adding, stacking, refusing, removing, wearing, documents, sets.
#include "data/tests/RecordsTestSupport.h"
#include "data/records/ItemInfo.h"
#include "engine/base/MissingLookup.h"

using namespace records_test;

namespace {

// Fixture for the item tests: it adds to inventory 0 through one helper and keeps the number of
// the item last added, so a test can find that item again with searchItemWithPK.
class ItemsTest : public RecordsTest {
protected:
    // The local number starts at -2, which differs from the -1 the tests expect after a refusal.
    // If addItemToInven left its out parameter unwritten, lastPk would show -2 and the checks
    // would fail.
    int add(const std::string& id, int count, int* accepted = nullptr) {
        int pk = -2;
        int r = addItemToInven(0, id, count, &pk, accepted);
        lastPk = pk;
        return r;
    }
    int lastPk = -1;
};

}  // namespace

TEST_F(ItemsTest, BuildsItemsFromTheTables) {
    _ST_ITEM item;
    ASSERT_EQ(setNewItem(&item, "it_sword_01", 1, -1, 3, false), 1);
    EXPECT_EQ(item.type, ITEM_TYPE_EQUIP);
    EXPECT_EQ(item.name, "str_it_sword_01");
    EXPECT_TRUE(item.levelFlag);
    EXPECT_EQ(item.equip.equipType, 1);
    EXPECT_EQ(getEquipSlot(item.equip.equipType), 0);
    EXPECT_EQ(item.equip.value, 50);
    ASSERT_EQ(item.equip.options.size(), 1u);
    EXPECT_FLOAT_EQ(item.equip.options[0].value, 12.f);
    // Upgrade options: "-1" keys count as entries but not towards the maximum.
    ASSERT_EQ(item.equip.upgradeOptions.size(), 5u);
    // Five entries stay in the list but two have the key "-1", so the maximum is 3. The vector's
    // size must not be used as the upgrade limit.
    EXPECT_EQ(item.equip.maxUpCount, 3);
    EXPECT_EQ(item.equip.upgradeOptions[2].attribute, "criticalchance_ratio");
    EXPECT_FLOAT_EQ(item.equip.upgradeOptions[2].value, 1.5f);
    EXPECT_EQ(item.equip.upgradeOptions[3].attribute, "-1");
    EXPECT_FLOAT_EQ(item_upgrade_option_up_add_value(&item, 3), 10.f);
    EXPECT_FLOAT_EQ(item_upgrade_option_up_add_value(&item, 0), 0.f);
    // An id without a row makes no item, and the content's missing row is reported.
    std::vector<eng::MissingLookup> missing;
    // The sink captures the local vector by reference, so the previous sink has to be put back
    // before this test ends. It is put back right after the one lookup under test, which is why
    // the later add of the same unknown id does not raise the count of 1.
    auto previous = eng::setMissingLookupSink([&](const eng::MissingLookup& m) { missing.push_back(m); });
    EXPECT_EQ(setNewItem(&item, "no_such_item", 1, -1, -1, false), 0);
    eng::setMissingLookupSink(previous);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].kind, eng::LookupKind::TableRow);
    EXPECT_EQ(missing[0].name, "no_such_item");
    EXPECT_EQ(missing[0].where, "item_data");
    // The same record held it_sword_01 until the failed build, so this shows that the old id does
    // not survive a failure. Callers can recognise an unbuilt item by the id "-1".
    EXPECT_EQ(item.id, "-1");
    EXPECT_EQ(add("no_such_item", 1), kInvenRefused);
    EXPECT_EQ(lastPk, -1);
    EXPECT_EQ(getInvenItemCount(0), 0);
}

// One row of the adding test: the inventory to start from, the call to make and what must be true
// afterwards. The rows are brace-initialised by position, so a new or moved field means changing
// every row.
struct AddCase {
    const char* name;
    std::vector<std::pair<std::string, int>> before;  // items added first
    int fillTo;                                       // pad with distinct boxes up to this count (0 none)
    std::string id;
    int count;
    int result;
    int stackCount;   // count of the first item of id afterwards (-1: absent)
    // Units the call took, which can be fewer than asked: a stack of 500 offered 600 grows to 999,
    // so 999 - 500 = 499 are accepted.
    int accepted;
    int itemCount;    // items in the inventory afterwards
};

// Runs each row against a fresh inventory: add the starting items, pad to the wanted size, make
// one add and compare the result code, accepted amount, first stack and item total.
TEST_F(ItemsTest, AddingFollowsTheInventoryRules) {
    const std::vector<AddCase> cases = {
        {"stack of 500 plus 600 caps at 999", {{"it_potion_hp", 500}}, 0, "it_potion_hp", 600, kInvenOk, 999, 499, 1},
        {"stack below the cap takes all", {{"it_potion_hp", 5}}, 0, "it_potion_hp", 7, kInvenOk, 12, 7, 1},
        {"a new stack keeps its whole count", {}, 0, "it_potion_hp", 1500, kInvenOk, 1500, 1500, 1},
        {"equipment held unworn", {{"it_ring_01", 1}}, 0, "it_ring_01", 1, kInvenRefused, 1, 0, 1},
        {"equipment comes one by one", {}, 0, "it_ring_01", 5, kInvenOk, 1, 1, 1},
        {"boxes never stack", {{"itbox_pink", 1}}, 0, "itbox_pink", 2, kInvenOk, 1, 2, 2},
        {"full inventory refuses a stack", {{"it_potion_hp", 1}}, 800, "it_potion_hp", 1, kInvenRefused, 1, 0, 800},
        {"full inventory refuses new", {}, 800, "it_ring_01", 1, kInvenRefused, -1, 0, 800},
        {"one place left", {}, 799, "it_ring_01", 1, kInvenOk, 1, 1, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share inventory 0, so without this reset the items of one row would change the
        // outcome of the next.
        initGameItemFile();
        for (const auto& [id, n] : c.before) ASSERT_EQ(add(id, n), kInvenOk);
        auto& items = getItemInvenP(0)->items;
        // The starting items count towards fillTo: one potion plus 799 boxes makes 800. That row
        // shows that a full inventory refuses even a unit that would fit on an existing stack. The
        // boxes go straight into the vector, past the rules of addItemToInven.
        while (int(items.size()) < c.fillTo) {  // cheap padding: copies of one box record
            _ST_ITEM pad;
            setNewItem(&pad, "ithbox5", 1, -1, -1, false);
            // Copies of one record would share a number, so each gets its own from the current
            // size: with one item present the first box is 100001.
            pad.pk = 100000 + int(items.size());
            items.push_back(pad);
        }
        int accepted = -1;
        EXPECT_EQ(add(c.id, c.count, &accepted), c.result);
        EXPECT_EQ(accepted, c.accepted);
        _ST_ITEM* first = searchItem(0, c.id);
        EXPECT_EQ(first ? first->count : -1, c.stackCount);
        EXPECT_EQ(int(items.size()), c.itemCount);
        // The reported number belongs either to the stack that grew or to the item appended last.
        // For the pink boxes the first box keeps count 1 and the two new ones form a second item
        // at the back, so lastPk must match items.back() there.
        if (c.result == kInvenOk) { EXPECT_EQ(lastPk, first->pk == lastPk ? first->pk : items.back().pk); }
        else EXPECT_EQ(lastPk, -1);
    }
}

TEST_F(ItemsTest, RemovingByIdAndNumber) {
    add("it_potion_hp", 3);
    int firstPk = lastPk;
    // A second stack of the same id (as old saves may hold).
    _ST_ITEM second;
    // The second stack is built by hand and pushed directly, because addItemToInven would have
    // merged the potions into the first stack.
    setNewItem(&second, "it_potion_hp", 4, -1, -1, false);
    second.pk = 77;
    getItemInvenP(0)->items.push_back(second);
    // The first stack holds 3, so asking for 5 empties and removes it. The missing 2 are not taken
    // from the second stack, which keeps its 4, and the call still returns 0.
    EXPECT_EQ(deleteItemFromInvenWithID(0, "it_potion_hp", 5), 0);
    EXPECT_EQ(searchItemWithPK(0, firstPk), nullptr);
    ASSERT_NE(searchItemWithPK(0, 77), nullptr);
    EXPECT_EQ(searchItemWithPK(0, 77)->count, 4);
    EXPECT_EQ(deleteItemFromInvenWithID(0, "-1", 1), kInvenNoId);
    // Worn items are never removed by id.
    addHeroToBand("chhero_3", 1);
    // A result of 0 does not prove that something was removed: the worn sword stays and the code
    // is the same as for a real removal. The id "-1" is the case above that gets a code of its
    // own.
    EXPECT_EQ(deleteItemFromInvenWithID(0, "it_hero3_wp", 1), 0);
    EXPECT_NE(searchItem(0, "it_hero3_wp"), nullptr);
    // By number: a count takes from the stack; 0 removes the whole item.
    EXPECT_EQ(deleteItemFromInvenWithPK(0, 77, 1), 0);
    EXPECT_EQ(searchItemWithPK(0, 77)->count, 3);
    deleteItemFromInvenWithPK(0, 77, 0);
    EXPECT_EQ(searchItemWithPK(0, 77), nullptr);
    EXPECT_FALSE(deleteItemWithPK(12345));
    int total = 0, worn = 0;
    // The total includes worn items, so the one sword counts in both figures; unworn copies are
    // total minus worn.
    getItemCountByItemId(0, "it_hero3_wp", &total, &worn);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(worn, 1);
    EXPECT_EQ(getItemEmptySpaceCount(0), 800 - getInvenItemCount(0));
    EXPECT_EQ(getItemInvenP(1), nullptr);
}

TEST_F(ItemsTest, WearingAndStripping) {
    addHeroToBand("chhero_3", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    // The test opens the ring slot by hand, in place of the upgrade that normally changes it from
    // locked to empty.
    h->equipSlot[3] = kEquipSlotEmpty;
    add("it_ring_01", 1);
    _ST_ITEM* ring1 = searchItemWithPK(0, lastPk);
    add("it_ring_02", 1);
    int ring2Pk = lastPk;
    ASSERT_TRUE(wearItem(h, ring1));
    EXPECT_EQ(h->equipSlot[3], ring1->pk);
    EXPECT_FALSE(wearItem(h, ring1));  // already worn
    ring1 = searchItem(0, "it_ring_01");
    // A second ring frees the first.
    ASSERT_TRUE(wearItem(h, searchItemWithPK(0, ring2Pk)));
    // Freeing works on both sides: the old ring loses its hero number and the slot takes the new
    // ring's number. The two must stay in step, since the item and the hero each record who wears
    // what.
    EXPECT_EQ(ring1->heroPK, -1);
    EXPECT_EQ(h->equipSlot[3], ring2Pk);
    // A locked slot simply takes the item.
    add("it_helm_01", 1);
    h->equipSlot[2] = kEquipSlotLocked;
    EXPECT_TRUE(wearItemWihtPK(h, lastPk));
    EXPECT_EQ(h->equipSlot[2], lastPk);
    // Items without a slot are not worn; stripping needs a worn item.
    add("it_potion_hp", 1);
    EXPECT_FALSE(wearItem(h, searchItemWithPK(0, lastPk)));
    EXPECT_FALSE(stripItem(h, ring1));
    EXPECT_TRUE(stripItemWithPK(h, ring2Pk));
    EXPECT_EQ(h->equipSlot[3], kEquipSlotEmpty);
    EXPECT_FALSE(wearItem(nullptr, ring1));
    // The last argument sets the direction: 1 turns the type number into a name (28 gives
    // "Bodyskin"), 2 turns the name into a number ("Cross Bow" gives 19).
    int type = 28;
    std::string name;
    getItemEquipTypeStr(&type, &name, 1);
    EXPECT_EQ(name, "Bodyskin");
    name = "Cross Bow";
    getItemEquipTypeStr(&type, &name, 2);
    EXPECT_EQ(type, 19);
    name = "Spoon";
    // An unknown name leaves the number as it was, so the 19 here is left over from the previous
    // call. A caller must preset the number to notice a failed lookup.
    getItemEquipTypeStr(&type, &name, 2);
    EXPECT_EQ(type, 19);
    EXPECT_EQ(getEquipSlot(11), -1);
    EXPECT_EQ(getEquipSlot(31), -1);
}

// Loads a hand-written inventory document with duplicates and an unknown item, then saves and
// reloads the result to show that nothing is lost on the way.
TEST_F(ItemsTest, InventoryDocumentAndDedupeByUpgrades) {
    addHeroToBand("chhero_3", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    // This text is also a printf format: the %d receives the hero's number, so the lesser ring is
    // the worn one. A literal percent sign added here would have to be doubled.
    const char* doc = R"({"invenMaxSize": 500, "itemArray": [
        {"itemPK": 40, "itemid": "it_sword_01", "itemCount": 1, "heroPK": -1, "itemUpCount": 2, "itemMaxUpCount": 3},
        {"itemPK": 41, "itemid": "it_sword_01", "itemCount": 1, "heroPK": -1, "itemUpCount": 4, "itemMaxUpCount": 3},
        {"itemPK": 42, "itemid": "it_ring_01", "itemCount": 1, "heroPK": -1, "itemUpCount": 3},
        {"itemPK": 43, "itemid": "it_ring_01", "itemCount": 1, "heroPK": %d, "itemUpCount": 1},
        {"itemPK": 44, "itemid": "it_potion_hp", "itemCount": 7, "itemCraftTime": 5, "itemUseTime": 6},
        {"itemPK": 45, "itemid": "gone_from_tables", "itemCount": 1}]})";
    char buf[2048];
    std::snprintf(buf, sizeof buf, doc, h->heroPK);
    CJsonPtr json(cJSON_Parse(buf));
    ASSERT_TRUE(json);
    _ST_ITEM_INVEN inv;
    inv.items.clear();
    // Clears out the basic items that joining the band put into the inventory, so the counts below
    // come from the document alone.
    getItemInvenP(0)->items.clear();
    loadInventoryJson(json.get(), getItemInvenP(0));
    _ST_ITEM_INVEN* main = getItemInvenP(0);
    // The document says 500, but the size stays 800: loading does not take it over.
    EXPECT_EQ(main->maxSize, 800);
    // Six entries become three: the two swords merge into one, the two rings likewise, the potion
    // stays, and the id without a table row is dropped.
    ASSERT_EQ(main->items.size(), 3u);
    EXPECT_EQ(main->items[0].pk, 41);  // upCount 4 beats 2
    EXPECT_EQ(main->items[1].pk, 42);  // upCount 3 kept over 1 ...
    EXPECT_EQ(main->items[1].heroPK, h->heroPK);  // ... and worn by the dropped one's hero
    EXPECT_EQ(main->items[2].useTime, 6);
    // Round trip of the document.
    CJsonPtr saved(saveInventoryJson(0));
    // The document must be saved before this reset, which empties the inventory it was written
    // from. The reload then has to rebuild the items from the document.
    initGameItemFile();
    loadInventoryJson(saved.get(), getItemInvenP(0));
    ASSERT_EQ(main->items.size(), 3u);
    // The count of 4 lies above the entry's maximum of 3 and still comes back unchanged, so
    // neither loading nor saving cuts it down.
    EXPECT_EQ(main->items[0].equip.upCount, 4);
    EXPECT_EQ(main->items[2].count, 7);
    EXPECT_EQ(main->items[2].craftTime, 5);
    EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(saved.get(), "itemArray"), 2), "itemUpCount"),
              nullptr);  // only equipment writes upgrade counts
}

TEST_F(ItemsTest, SetsAddBonusesByWornCount) {
    addHeroToBand("chhero_3", 1);
    _ST_J_HERO_INFO* h = getBandHeroAt(0);
    add("it_set_a_wp", 1);
    ASSERT_TRUE(wearItemWihtPK(h, lastPk));
    // The test runs this pair, reset first, after every change to worn items or upgrade counts and
    // before it reads any figure.
    resetEquipStatAttr(h);
    calcUnitStatAndAttribute(h);
    // One member: STR +4 (needs 1), not hitpoint +100 (needs 2).
    EXPECT_FLOAT_EQ(h->stat[0], 16.f);  // 10 + 2 + 4
    // The STR above is 16 and not 15 + 4 because the set weapon took slot 0 from the basic sword,
    // whose +3 went with it.
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "hitpoint"), 250.f);
    add("it_set_a_ar", 1);
    ASSERT_TRUE(wearItemWihtPK(h, lastPk));
    resetEquipStatAttr(h);
    calcUnitStatAndAttribute(h);
    // With the second member worn the +100 applies as well: 250 + 100 = 350.
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "hitpoint"), 350.f);
    std::vector<SET_ITEM_INFO> sets;
    // The two calls share one vector: the first fills in the sets and their members, the second
    // the names, so they have to run in this order.
    getSetItemInfoByFile(sets);
    getSetItemNameByFile(sets);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].members.size(), 2u);
    EXPECT_EQ(sets[0].members[0].name, "str_it_set_a_ar");
    // The result points into the caller's vector, so it stays valid only as long as that vector is
    // not changed or destroyed.
    EXPECT_EQ(getSetItemNameByArray(sets, "it_set_a_wp"), &sets[0]);
    EXPECT_EQ(getSetItemNameByArray(sets, "it_ring_01"), nullptr);
    // Upgrade options count up to the item's upgrade count.
    _ST_ITEM* wp = searchItem(0, "it_set_a_wp");
    wp->equip.upCount = 2;
    resetEquipStatAttr(h);
    calcUnitStatAndAttribute(h);
    // 8 is the hero file's 5 + 3 and 16 is one point for each STR. The other 40 come from what is
    // worn, the weapon's upgrades up to count 2 included, for a sum of 64.
    EXPECT_FLOAT_EQ(getAttrFromUnit(h, "attack_normal"), 8.f + 16.f + 30.f + 10.f);
}

TEST_F(ItemsTest, MaterialStashAndMineRecord) {
    // The shipped definitions: numbers as integers or digit texts; bad and repeated entries skipped.
    put(kMaterialDataFile, R"({"materialdata": [
        {"id": 3, "icon": "ore.png", "name": "str_ore", "desc": "str_ore_desc", "value": 7},
        {"id": "12", "icon": "gem.png", "name": "str_gem", "desc": "str_gem_desc"},
        {"id": 3, "icon": "again.png"}, {"id": "x1"}, {"id": -4}, {"id": 2.5}, {"icon": "none.png"}, 5,
        {"id": 20, "value": -9}]})");
    ASSERT_TRUE(loadMaterialDataFile());
    auto* stash = getMaterialStashP();
    // Nine array elements leave the numbers 3, 12 and 20. The digit text "12" is accepted, and for
    // the repeated 3 the first entry wins, so its icon stays ore.png.
    ASSERT_EQ(stash->size(), 3u);
    ASSERT_NE(getMaterialInfo(3), nullptr);
    EXPECT_EQ(getMaterialInfo(3)->icon, "ore.png");
    EXPECT_EQ(getMaterialInfo(3)->desc, "str_ore_desc");
    EXPECT_EQ(getMaterialValue(3), 7);
    EXPECT_EQ(getMaterialInfo(12)->name, "str_gem");
    EXPECT_EQ(getMaterialValue(12), 0);
    EXPECT_EQ(getMaterialValue(20), 0);  // a negative amount reads as 0
    EXPECT_EQ(getMaterialInfo(99), nullptr);
    EXPECT_EQ(getMaterialValue(99), 0);

    // Amounts stay within 0 and the int range; unknown numbers are refused.
    EXPECT_TRUE(addMaterialValue(3, 5));
    // 7 from the file plus 5. Taking 100 away next stops at 0 and still returns true, so the
    // result does not tell a caller whether the full amount was available.
    EXPECT_EQ(getMaterialValue(3), 12);
    EXPECT_TRUE(addMaterialValue(3, -100));
    EXPECT_EQ(getMaterialValue(3), 0);
    EXPECT_TRUE(setMaterialValue(12, 2147483647));
    // The stash already holds the largest int, so the sum must be limited without first
    // overflowing in int arithmetic.
    EXPECT_TRUE(addMaterialValue(12, 10));
    EXPECT_EQ(getMaterialValue(12), 2147483647);
    EXPECT_FALSE(setMaterialValue(99, 1));
    EXPECT_FALSE(addMaterialValue(99, 1));
    EXPECT_EQ(stash->size(), 3u);

    // The amounts round-trip through their {"id", "value"} pairs; unknown numbers are ignored.
    setMaterialValue(3, 41);
    CJsonPtr pairs(saveMaterialJson(*stash));
    char* printed = cJSON_PrintUnformatted(pairs.get());
    EXPECT_STREQ(printed, R"([{"id":3,"value":41},{"id":12,"value":2147483647},{"id":20,"value":0}])");
    // cJSON allocated this text, so it goes back through cJSON_free. The check above is an EXPECT,
    // so this line runs even when the texts differ.
    cJSON_free(printed);
    // The array takes ownership of the parsed entry, which is then freed together with pairs.
    cJSON_AddItemToArray(pairs.get(), cJSON_Parse(R"({"id": 77, "value": 5})"));
    MaterialStash copy = *stash;
    // Every amount is set to 1 first, so the 41 and 2147483647 below can only have come from the
    // document.
    for (auto& [n, m] : copy) m.value = 1;
    loadMaterialJson(pairs.get(), copy);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[3].value, 41);
    EXPECT_EQ(copy[12].value, 2147483647);
    loadMaterialJson(nullptr, copy);

    // A damaged document keeps the stash; a missing one too.
    put(kMaterialDataFile, "{\"materialdata\": [");
    EXPECT_FALSE(loadMaterialDataFile());
    put(kMaterialDataFile, R"({"other": []})");
    EXPECT_FALSE(loadMaterialDataFile());
    EXPECT_FALSE(loadMaterialDataFile("Res/dataJson/none.json"));
    EXPECT_EQ(stash->size(), 3u);

    // The mine: 5000 by default, {"storage": n}; a negative or missing value keeps the record.
    _ST_MINE_INFO* mine = getMineInfoP();
    EXPECT_EQ(mine->storage, 5000);
    mine->storage = 1234;
    CJsonPtr doc(saveMineJson(mine));
    _ST_MINE_INFO read;
    ASSERT_TRUE(loadMineJson(doc.get(), &read));
    EXPECT_EQ(read.storage, 1234);
    CJsonPtr bad(cJSON_Parse(R"({"storage": -3})"));
    // True means that the document was an object, not that a value was taken: -3 is ignored and
    // 1234 stays. The array further down is what makes the call return false.
    EXPECT_TRUE(loadMineJson(bad.get(), &read));
    EXPECT_EQ(read.storage, 1234);
    CJsonPtr notObject(cJSON_Parse("[1]"));
    EXPECT_FALSE(loadMineJson(notObject.get(), &read));
    initMineInfo(&read);
    EXPECT_EQ(read.storage, 5000);
}

TEST_F(ItemsTest, ItemInfoReadsTheItemAndEquipTypeRows) {
    _MMSDI_ITEM_INFO info;
    getItemInfoFromFile(&info, "it_sword_01");
    EXPECT_EQ(info.nameKey, "str_it_sword_01");
    EXPECT_EQ(info.descKey, "str_it_sword_01_desc");
    EXPECT_EQ(info.icon, "sword_01.png");
    // This is the price column, not the 50 that setNewItem stores in equip.value for the same
    // item.
    EXPECT_EQ(info.value, 1200);
    EXPECT_EQ(info.equipTypeKey, "eq_weapon");
    EXPECT_EQ(info.manufacturer, "eq_sword");
    // The classes need a second lookup: the item row gives eq_weapon, and the equipment type row
    // under that key gives these two texts.
    EXPECT_EQ(info.firstClass, "str_part_weapon");
    EXPECT_EQ(info.secondClass, "part_weapon.png");
    EXPECT_TRUE(info.spare.empty());

    // No row: every field stays as the caller set it; an unknown equipment type keeps the classes.
    _MMSDI_ITEM_INFO none;
    none.value = 7;
    none.firstClass = "keep";
    getItemInfoFromFile(&none, "no_such_item");
    EXPECT_EQ(none.value, 7);
    EXPECT_TRUE(none.nameKey.empty());
    EXPECT_EQ(none.firstClass, "keep");
    getItemInfoFromFile(nullptr, "it_sword_01");

    // An empty column collapses: the later columns move left.
    putTable("item_data",
        "item_id,name_key,desc_key,item_type_key,icon_file,price,equip_type_key,equip_sub_key\n"
        "it_gap,str_gap,,item_type_equip,gap.png,5,eq_armor,maker\n");
    _MMSDI_ITEM_INFO gap;
    getItemInfoFromFile(&gap, "it_gap");
    // The row splits into it_gap, str_gap, item_type_equip, gap.png, 5, eq_armor, maker. The
    // description therefore gets the type key, the icon gets the price, and the price gets
    // eq_armor, which is no number and reads as 0.
    EXPECT_EQ(gap.descKey, "item_type_equip");
    EXPECT_EQ(gap.icon, "5");
    EXPECT_EQ(gap.equipTypeKey, "maker");
    EXPECT_EQ(gap.value, 0);
    // The shifted type key is "maker", which has no equipment type row, so the classes stay empty.
    EXPECT_TRUE(gap.firstClass.empty());
}
