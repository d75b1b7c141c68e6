/*
 * Holds the single inventory in memory and builds its items from the game tables. New items and
 * loaded entries both pass through setNewItem, which fills the part the tables define; the add
 * path then gives the item a number, while the load path restores its saved state. Wearing is a
 * link kept on both sides: the item names its hero in heroPK and the hero's slot holds the item's
 * pk. Changing that link leaves the bonuses alone, so resetEquipStatAttr has to run afterwards to
 * rebuild them.
 */
#include "data/records/Items.h"

#include <algorithm>

#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "data/records/RecordsLink.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"

using records::tableField;
using records::tableRow;
using records::toFloat;
using records::toInt;

namespace {

// Inventory index 0; getItemInvenP gives null for other indexes, which the functions here treat as
// an empty or refusing inventory.
_ST_ITEM_INVEN m_mainInven;

struct EquipTypeInfo {
    const char* name;
    int slot;
};
// Indexed by equipment type, so the order of the entries matters: type 8 is "Armor" in slot 1,
// type 25 "Helmet" in slot 2. Types sharing a slot replace each other when worn; slot -1 cannot be
// worn.
const EquipTypeInfo kEquipTypes[kEquipTypeCount] = {
    {"Greatsword", 0}, {"Sword", 0},     {"Knuckle", 0},  {"Dagger", 0},   {"Bow", 0},          {"Gun", 0},
    {"Staff", 0},      {"Scepter", 0},   {"Armor", 1},    {"Ring", 3},     {"Necklace", 4},     {"Earring", -1},
    {"Bracelet", -1},  {"Amulet", -1},   {"Charm", -1},   {"Warhammer", 0}, {"Mace", 0},        {"Claw", 0},
    {"Katar", 0},      {"Cross Bow", 0}, {"Rifle", 0},    {"Orb", 0},      {"Wand", 0},         {"Crystal", 0},
    {"Scythe", 0},     {"Helmet", 2},    {"Heavy Armor", 1}, {"Robe", 1},  {"Bodyskin", 5},     {"GreatAxe", 0},
    {"Package", -1},
};

_ST_ITEM_INVEN* inven(int index) { return getItemInvenP(index); }

// Applies one bonus {key, value} to the hero: a stat, an attribute or a skill's bonus level.
void applyBonus(_ST_J_HERO_INFO* hero, const std::string& key, float value) {
    if (IS_STAT(key)) {
        hero->equipStatBonus.emplace(key, value);
    } else if (IS_ATTRIBUTE(key)) {
        hero->equipAttrBonus.emplace(key, value);
    } else if (IS_SKILL(key)) {
        for (auto* list : {&hero->skills, &hero->batSkills, &hero->vasharnSkills})
            for (auto& s : *list)
                if (s.id == key) s.bonusLevel = s.bonusLevel + records::truncInt(value);
    }
}

}  // namespace

bool isStackableItemType(int type) { return type == 1 || type == 6 || type == 7; }

// ---- records ----

void resetEquipItem(_ST_EQUIP_ITEM* equip) {
    if (!equip) return;
    *equip = _ST_EQUIP_ITEM();
}

void initItem(_ST_ITEM* item) {
    if (!item) return;
    *item = _ST_ITEM();
}

// Resets the item first, so anything the caller wants to keep, such as pk or heroPK, has to be set
// after this call.
int setNewItem(_ST_ITEM* item, const std::string& id, int count, int /*grade*/, int level, bool countObtained) {
    if (!item) return 0;
    initItem(item);
    const std::string* row = tableRow("item_data", id);
    if (!row) {
        // Item ids come from the tables, documents and saves the game wrote: the content lacks it.
        eng::reportMissingLookup(eng::LookupKind::TableRow, id, "item_data");
        return 0;
    }
    item->levelFlag = level > 0;
    item->id = id;
    item->count = count;
    item->name = table_text::field(*row, 1);
    item->type = getDicValue(table_text::field(*row, 3));
    // Loading a save passes false here, so boxes already held are not counted as obtained again.
    if (countObtained && item->type == ITEM_TYPE_BOX) records_link::boxObtained(id);
    if (item->type != ITEM_TYPE_EQUIP) return 1;

    _ST_EQUIP_ITEM& eq = item->equip;
    resetEquipItem(&eq);
    if (const std::string* opt = tableRow("item_equip_option_data", id)) {
        eq.equipType = getDicValue(table_text::field(*opt, 1));
        eq.grade = getDicValue(table_text::field(*opt, 2));
        eq.level = toInt(table_text::field(*opt, 3));
        eq.text = table_text::field(*opt, 4);
        // Up to three options lie in key and value pairs at fields 5/6, 7/8 and 9/10; a "-1" key
        // marks an unused pair.
        for (int p = 0; p < 3; ++p) {
            std::string key = table_text::field(*opt, 5 + 2 * p);
            if (key == "-1") continue;
            eq.options.push_back({key, float(toInt(table_text::field(*opt, 6 + 2 * p)))});
        }
        eq.value = toInt(table_text::field(*opt, 17));
    }
    if (const std::string* up = tableRow("item_upgrade_option_data", id)) {
        const int fields = records::fieldCount(*up);
        // Each field is one upgrade step. A "-1" step is stored as well, so the index in
        // upgradeOptions stays equal to the step number, but it does not raise maxUpCount.
        for (int f = 1; f < fields; ++f) {
            std::string key = table_text::field(*up, f);
            _ST_ITEM_UPGRADE_OPTION u;
            u.key = key;
            if (key != "-1") {
                u.attribute = tableField("item_upgrade_key_data", key, 2);
                u.value = toFloat(tableField("item_upgrade_key_data", key, 3));
                ++eq.maxUpCount;
            }
            eq.upgradeOptions.push_back(u);
        }
        // With seven fields of which six hold a key, upgradeOptions has seven entries while
        // maxUpCount goes from 6 down to 5.
        eq.maxUpCount = std::min(eq.maxUpCount, 5);
    }
    return 1;
}

// ---- inventory ----

_ST_ITEM_INVEN* getItemInvenP(int invenIndex) { return invenIndex == 0 ? &m_mainInven : nullptr; }

// Also restores the default size, which resetItemInven leaves as it is. Clearing keeps the
// vector's reserved storage.
void initItemInven() {
    m_mainInven.items.clear();
    m_mainInven.maxSize = kInvenMaxSize;
}

void initGameItemFile() { initItemInven(); }

void resetItemInven(int invenIndex) {
    if (auto* inv = inven(invenIndex)) inv->items.clear();
}

int getInvenItemCount(int invenIndex) {
    auto* inv = inven(invenIndex);
    return inv ? int(inv->items.size()) : 0;
}

int addItemToInven(int invenIndex, const std::string& id, int count, int* pk, int* accepted) {
    // Both outputs get their refusal values first, so each early return below reports -1 and 0.
    if (pk) *pk = -1;
    if (accepted) *accepted = 0;
    _ST_ITEM_INVEN* inv = inven(invenIndex);
    if (!inv) return kInvenRefused;
    // Tested before stacking, so a full inventory takes nothing onto an existing stack either. It
    // also has to precede setNewItem, which counts a box as obtained.
    if (int(inv->items.size()) >= inv->maxSize) return kInvenRefused;
    _ST_ITEM item;
    if (!setNewItem(&item, id, count, -1, -1, true)) return kInvenRefused;
    if (isStackableItemType(item.type)) {
        if (_ST_ITEM* stack = searchItem(invenIndex, id)) {
            // The sum is formed in 64 bits so a huge count cannot overflow, and a negative count
            // adds nothing. With 990 held and 20 offered the total is 1010: the stack becomes 999,
            // 9 are accepted and 11 are reported as not taken.
            long long total = (long long)stack->count + std::max(count, 0);
            int taken = int(std::min<long long>(total, kItemStackMax) - stack->count);
            if (total > kItemStackMax)
                ENG_WARN("items: stack of %s is full at %d; %lld not taken", id.c_str(), kItemStackMax,
                         total - kItemStackMax);
            stack->count = int(std::min<long long>(total, kItemStackMax));
            if (pk) *pk = stack->pk;
            if (accepted) *accepted = std::max(taken, 0);
            return kInvenOk;
        }
    }
    // Equipment is unique per id: one piece is added whatever count was asked, and a held piece
    // blocks another even while a hero wears it.
    if (item.type == ITEM_TYPE_EQUIP) {
        item.count = 1;
        if (searchItem(invenIndex, id)) return kInvenRefused;
    }
    // The number is drawn only after the last possible refusal.
    item.pk = getUserItemPKey();
    // Keeps push_back from moving the items while callers hold pointers to them. The reserve
    // itself does move them, but it runs only when maxSize exceeds the present capacity.
    if (inv->items.capacity() < size_t(inv->maxSize)) inv->items.reserve(size_t(inv->maxSize));
    inv->items.push_back(item);
    if (pk) *pk = item.pk;
    if (accepted) *accepted = item.count;
    return kInvenOk;
}

// Only one entry is reduced: a count larger than it holds removes it, and the remainder is not
// taken from another entry. The result is kInvenOk even when nothing matched.
int deleteItemFromInvenWithID(int invenIndex, const std::string& id, int count) {
    if (id == "-1") return kInvenNoId;
    _ST_ITEM_INVEN* inv = inven(invenIndex);
    if (!inv) return kInvenOk;
    for (auto it = inv->items.begin(); it != inv->items.end(); ++it) {
        if (it->id != id || it->heroPK != -1) continue;
        it->count -= count;
        // Erasing shifts the later items down, so pointers to them no longer point at the same
        // items. The break is needed because the iterator is invalid from here on.
        if (it->count <= 0) inv->items.erase(it);
        break;
    }
    return kInvenOk;
}

// Unlike the variant by id, this one does not spare worn items; the hero's slot is not touched
// here.
int deleteItemFromInvenWithPK(int invenIndex, int pk, int count) {
    _ST_ITEM_INVEN* inv = inven(invenIndex);
    if (!inv) return kInvenOk;
    for (auto it = inv->items.begin(); it != inv->items.end(); ++it) {
        if (it->pk != pk) continue;
        if (count > 0) it->count -= count;
        if (count <= 0 || it->count <= 0) inv->items.erase(it);
        break;
    }
    return kInvenOk;
}

bool deleteItemWithPK(int pk) {
    auto& items = m_mainInven.items;
    auto it = std::find_if(items.begin(), items.end(), [&](const _ST_ITEM& i) { return i.pk == pk; });
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

// Returns the first entry of the id, worn or not. The pointer is valid until an item is erased or
// the storage grows.
_ST_ITEM* searchItem(int invenIndex, const std::string& id) {
    _ST_ITEM_INVEN* inv = inven(invenIndex);
    if (!inv) return nullptr;
    for (auto& i : inv->items)
        if (i.id == id) return &i;
    return nullptr;
}

_ST_ITEM* searchItemWithPK(int invenIndex, int pk) {
    _ST_ITEM_INVEN* inv = inven(invenIndex);
    // Items that were never given a number carry pk -1, so a negative number must not be searched
    // for.
    if (!inv || pk < 0) return nullptr;
    for (auto& i : inv->items)
        if (i.pk == pk) return &i;
    return nullptr;
}

// Worn pieces are included in total, so the free count is total minus worn. The sums run in 64
// bits and are capped at the largest int.
void getItemCountByItemId(int invenIndex, const std::string& id, int* total, int* worn) {
    long long t = 0, w = 0;
    if (_ST_ITEM_INVEN* inv = inven(invenIndex)) {
        for (const auto& i : inv->items) {
            if (i.id != id) continue;
            t += i.count;
            if (i.heroPK != -1) w += i.count;
        }
    }
    if (total) *total = int(std::min<long long>(t, 2147483647LL));
    if (worn) *worn = int(std::min<long long>(w, 2147483647LL));
}

int getItemTotalCountWithID(int invenIndex, const std::string& id) {
    int total = 0;
    getItemCountByItemId(invenIndex, id, &total, nullptr);
    return total;
}

// Counts places, not pieces: a stack of 999 uses one place.
int getItemEmptySpaceCount(int invenIndex) {
    _ST_ITEM_INVEN* inv = inven(invenIndex);
    return inv ? inv->maxSize - int(inv->items.size()) : 0;
}

int getTotalItemCount(const _ST_ITEM* item) { return item ? item->count : 0; }

// Lists what the hero could wear or already wears; pieces on other heroes are left out. The
// pointers lead into the inventory and are only good until it loses an item.
std::vector<_ST_ITEM*> getEquipListForHero(int invenIndex, int heroPK) {
    std::vector<_ST_ITEM*> out;
    if (_ST_ITEM_INVEN* inv = inven(invenIndex))
        for (auto& i : inv->items)
            if (i.type == ITEM_TYPE_EQUIP && (i.heroPK == -1 || i.heroPK == heroPK)) out.push_back(&i);
    return out;
}

// ---- equipment ----

int getEquipSlot(int equipType) {
    if (equipType < 0 || equipType >= kEquipTypeCount) return -1;
    return kEquipTypes[equipType].slot;
}

void getItemEquipTypeStr(int* type, std::string* name, int direction) {
    if (!type || !name) return;
    if (direction == 1) {
        if (*type >= 0 && *type < kEquipTypeCount) *name = kEquipTypes[*type].name;
    } else if (direction == 2) {
        for (int t = 0; t < kEquipTypeCount; ++t)
            if (*name == kEquipTypes[t].name) *type = t;
    }
}

// Refuses an item that is already worn, even by the same hero, so it has to be stripped before it
// can move to another one.
bool wearItem(_ST_J_HERO_INFO* hero, _ST_ITEM* item) {
    if (!hero || !item || item->heroPK != -1) return false;
    int slot = getEquipSlot(item->equip.equipType);
    if (slot < 0 || item->type != ITEM_TYPE_EQUIP) return false;
    int held = hero->equipSlot[size_t(slot)];
    // The piece being replaced loses its wearer before the slot is overwritten; otherwise it would
    // count as worn with no slot pointing to it.
    if (held >= 0) {
        if (_ST_ITEM* old = searchItemWithPK(0, held)) old->heroPK = -1;
    }
    hero->equipSlot[size_t(slot)] = item->pk;
    item->heroPK = hero->heroPK;
    return true;
}

// The hero passed in has to be the wearer: heroPK is cleared whoever it names, but only this
// hero's slots are searched for the item.
bool stripItem(_ST_J_HERO_INFO* hero, _ST_ITEM* item) {
    if (!hero || !item || item->heroPK == -1) return false;
    item->heroPK = -1;
    for (auto& s : hero->equipSlot)
        if (s == item->pk) s = kEquipSlotEmpty;
    return true;
}

// An unknown number becomes a null item, which wearItem and stripItem refuse.
bool wearItemWihtPK(_ST_J_HERO_INFO* hero, int pk) { return wearItem(hero, searchItemWithPK(0, pk)); }
bool stripItemWithPK(_ST_J_HERO_INFO* hero, int pk) { return stripItem(hero, searchItemWithPK(0, pk)); }

int getItemGrade(const std::string& itemId) {
    std::string g = tableField("item_equip_option_data", itemId, 2);
    return g == "-1" ? 0 : getDicValue(g);
}

unsigned getItemStrColorWithGrade(int grade) {
    switch (grade) {
        case 1: return 0x0084FF;
        case 2: return 0xCD73F8;
        case 3: return 0x6AE82D;
        case 4: return 0xFEE86D;
        default: return 0xBDB6CE;
    }
}

// Adds up the first n upgrade steps that raise the same key as the item's first option. For steps
// worth 5, 3 and 7, where the second raises another key, n = 3 gives 12 and n = 2 gives 5.
float item_upgrade_option_up_add_value(const _ST_ITEM* item, int n) {
    if (!item || item->equip.options.empty() || n < 1) return 0.f;
    const std::string& key = item->equip.options[0].key;
    float sum = 0.f;
    const auto& ups = item->equip.upgradeOptions;
    for (size_t i = 0; i < ups.size() && int(i) < n; ++i)
        if (ups[i].attribute == key) sum += ups[i].value;
    return sum;
}

// ---- documents ----

cJSON* saveItemJsonInfo(const _ST_ITEM* item) {
    cJSON* o = cJSON_CreateObject();
    if (!item) return o;
    cJSON_AddNumberToObject(o, "itemPK", item->pk);
    cJSON_AddStringToObject(o, "itemid", item->id.c_str());
    cJSON_AddNumberToObject(o, "itemLevel", item->equip.level);
    cJSON_AddNumberToObject(o, "itemGrade", item->equip.grade);
    cJSON_AddNumberToObject(o, "itemCount", item->count);
    cJSON_AddStringToObject(o, "itemName", item->name.c_str());
    cJSON_AddNumberToObject(o, "heroPK", item->heroPK);
    cJSON_AddNumberToObject(o, "itemCraftTime", item->craftTime);
    cJSON_AddNumberToObject(o, "itemUseTime", item->useTime);
    if (item->type == ITEM_TYPE_EQUIP) {
        cJSON_AddNumberToObject(o, "itemUpCount", item->equip.upCount);
        cJSON_AddNumberToObject(o, "itemMaxUpCount", item->equip.maxUpCount);
    }
    return o;
}

// The array takes over each item object, so deleting the document frees them all. A null inventory
// gives the default size and an empty array.
cJSON* saveItemInvenJson(const _ST_ITEM_INVEN* inv) {
    cJSON* doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "invenMaxSize", inv ? inv->maxSize : kInvenMaxSize);
    cJSON* arr = cJSON_AddArrayToObject(doc, "itemArray");
    if (inv)
        for (const auto& i : inv->items) cJSON_AddItemToArray(arr, saveItemJsonInfo(&i));
    return doc;
}

cJSON* saveInventoryJson(int invenIndex) { return saveItemInvenJson(inven(invenIndex)); }

// Appends to the items already there, so the inventory has to be emptied first if the document
// should replace it.
void loadInventoryJson(const cJSON* doc, _ST_ITEM_INVEN* inv) {
    if (!doc || !inv) return;
    int maxSize = getJsonInt(doc, "invenMaxSize");
    // The saved size is held between 800 and 9999: 50 becomes 800, 1200 stays, 20000 becomes 9999.
    inv->maxSize = maxSize <= kInvenMaxSize - 1 ? kInvenMaxSize : std::min(maxSize, kInvenHardLimit);
    const cJSON* arr = cJSON_GetObjectItem(doc, "itemArray");
    if (!cJSON_IsArray(arr)) return;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, arr) {
        _ST_ITEM item;
        // This call may also erase an earlier item of the same equipment id from inv, so no
        // iterator into the items may be kept across it.
        if (loadItemJsonInfo(e, &item, inv)) {
            if (inv->items.capacity() < size_t(inv->maxSize)) inv->items.reserve(size_t(inv->maxSize));
            inv->items.push_back(item);
        }
    }
}

// Returns true when the caller should append the item; false means it is unusable or a held
// duplicate won.
bool loadItemJsonInfo(const cJSON* entry, _ST_ITEM* item, _ST_ITEM_INVEN* inv) {
    if (!cJSON_IsObject(entry) || !item || !inv) return false;
    int pk = getJsonInt(entry, "itemPK");
    std::string id = getJsonString(entry, "itemid", "-1");
    int level = getJsonIntZero(entry, "itemLevel");
    int grade = getJsonIntZero(entry, "itemGrade");
    int count = getJsonIntZero(entry, "itemCount");
    int craftTime = getJsonIntZero(entry, "itemCraftTime");
    int useTime = getJsonIntZero(entry, "itemUseTime");
    // The saved state is written only after this call, which resets the item. The saved level
    // merely sets the level flag: an equipment's level and grade come from the tables.
    if (!setNewItem(item, id, count, grade, level, false)) return false;
    item->pk = pk;
    item->craftTime = craftTime;
    item->useTime = useTime;
    cJSON_GetObjectItemValue(entry, "itemName", &item->name);
    int heroPK = -1;
    if (cJSON_GetObjectItemValue(entry, "heroPK", &heroPK)) item->heroPK = heroPK;
    cJSON_GetObjectItemValue(entry, "itemUpCount", &item->equip.upCount);
    cJSON_GetObjectItemValue(entry, "itemMaxUpCount", &item->equip.maxUpCount);

    if (item->type != ITEM_TYPE_EQUIP) return true;
    // One piece per equipment id: keep the one with more upgrades (ties go to the later).
    auto& items = inv->items;
    // With a held piece at 3 upgrades, an entry at 3 or more replaces it, while an entry at 2 is
    // dropped.
    for (auto it = items.begin(); it != items.end();) {
        if (it->id != id || it->type != ITEM_TYPE_EQUIP) {
            ++it;
            continue;
        }
        if (it->equip.upCount <= item->equip.upCount) {
            it = items.erase(it);
            continue;
        }
        // The kept piece has more upgrades: the new one is dropped, its wearer keeps wearing.
        if (item->heroPK != -1 && it->heroPK == -1)
            wearItem(getBandHeroByHeroPk(item->heroPK), &*it);
        return false;
    }
    return true;
}

// ---- sets and bonuses ----

void initSetItemInfo(SET_ITEM_INFO* set) {
    if (set) *set = SET_ITEM_INFO();
}

void deleteSetItemInfo(SET_ITEM_INFO* set) { initSetItemInfo(set); }

// Each row is one member of a set, keyed by its item id, and also carries one bonus: the number of
// worn pieces needed, the key and the value. Rows with the same set name are merged into one
// entry.
void getSetItemInfoByFile(std::vector<SET_ITEM_INFO>& sets) {
    const auto* table = GameFileDataInfo::getInstance()->getTable("item_set_bonus_data");
    if (!table) return;
    for (const auto& [memberId, row] : *table) {
        std::string setName = table_text::field(row, 1);
        auto it = std::find_if(sets.begin(), sets.end(), [&](const SET_ITEM_INFO& s) { return s.name == setName; });
        if (it == sets.end()) {
            SET_ITEM_INFO s;
            s.name = setName;
            sets.push_back(s);
            // The iterator is taken anew because push_back may have moved the sets.
            it = sets.end() - 1;
        }
        it->members.push_back({memberId, "", 0});
        it->bonuses.push_back({toInt(table_text::field(row, 2)), table_text::field(row, 3),
                               float(toInt(table_text::field(row, 4)))});
    }
}

// Must be called once per worn item, as each call raises wornCount. The break leaves only the
// member loop, so an item listed in several sets counts in each of them.
void checkSetItemEquipCountByEquipItem(std::vector<SET_ITEM_INFO>& sets, const _ST_ITEM* item) {
    if (!item) return;
    for (auto& s : sets) {
        for (auto& m : s.members) {
            if (m.id == item->id) {
                m.worn = 1;
                ++s.wornCount;
                break;
            }
        }
    }
}

// getSetItemInfoByFile leaves the member names empty; this second pass fills them for callers that
// display them.
void getSetItemNameByFile(std::vector<SET_ITEM_INFO>& sets) {
    for (auto& s : sets)
        for (auto& m : s.members) m.name = tableField("item_data", m.id, 1);
}

// The result points into the caller's vector and is lost when sets are added to it.
SET_ITEM_INFO* getSetItemNameByArray(std::vector<SET_ITEM_INFO>& sets, const std::string& id) {
    for (auto& s : sets)
        for (const auto& m : s.members)
            if (m.id == id) return &s;
    return nullptr;
}

void resetEquipStatAttr(_ST_J_HERO_INFO* hero) {
    if (!hero) return;
    hero->equipStatBonus.clear();
    hero->equipAttrBonus.clear();
    hero->equipSkillBonus.clear();
    hero->finalAttr.fill(0.f);
    hero->stat.fill(0.f);
    // Without this, skill bonuses from an earlier call would stay and be added again.
    for (auto* list : {&hero->skills, &hero->batSkills, &hero->vasharnSkills})
        for (auto& s : *list) s.bonusLevel = 0;

    std::vector<SET_ITEM_INFO> sets;
    getSetItemInfoByFile(sets);
    for (int slot = 0; slot < kEquipSlotCount; ++slot) {
        const _ST_ITEM* item = searchItemWithPK(0, hero->equipSlot[size_t(slot)]);
        // Skips empty slots as well as slots whose number matches no item.
        if (!item) continue;
        checkSetItemEquipCountByEquipItem(sets, item);
        for (const auto& o : item->equip.options) applyBonus(hero, o.key, o.value);
        const auto& ups = item->equip.upgradeOptions;
        // Only the steps already reached count: at upCount 2 the first two apply. The size test
        // covers a saved upCount larger than the table's list of steps.
        for (int u = 0; u < item->equip.upCount && size_t(u) < ups.size(); ++u)
            applyBonus(hero, ups[size_t(u)].attribute, ups[size_t(u)].value);
    }
    // Runs after the slot loop because wornCount is complete only then. With three pieces worn,
    // the bonuses needing 2 and 3 both apply, and one needing 4 does not.
    for (const auto& s : sets)
        for (const auto& b : s.bonuses)
            if (b.count <= s.wornCount) applyBonus(hero, b.key, b.value);
}
