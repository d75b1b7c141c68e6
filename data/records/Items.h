// Items, the inventory of the active leader slot, wearing and stripping equipment, the item
// documents of the main save, equipment sets and the equipment bonuses of a hero.
#pragma once

#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "data/records/HeroInfo.h"

constexpr int kInvenMaxSize = 800;
// No save can make an inventory larger than this (a damaged size would exhaust memory).
constexpr int kInvenHardLimit = 9999;
constexpr int kItemStackMax = 999;
constexpr int kEquipTypeCount = 31;
// Results of addItemToInven and deleteItemFromInvenWithID.
constexpr int kInvenOk = 0;
constexpr int kInvenRefused = 6;
constexpr int kInvenNoId = 8;

enum ItemType { ITEM_TYPE_EQUIP = 0, ITEM_TYPE_BOX = 3 };
// Types 1, 6 and 7 stack.
bool isStackableItemType(int type);

struct _ST_ITEM_OPTION {
    std::string key;
    float value = 0.f;
};

struct _ST_ITEM_UPGRADE_OPTION {
    std::string key = "-1";
    std::string attribute = "-1";
    float value = 0.f;
};

struct _ST_EQUIP_ITEM {
    int equipType = -1;
    int grade = 0;
    int level = 0;
    int value = 0;  // "item_equip_option_data" field 17
    int upCount = 0;
    int maxUpCount = 0;
    int reserved = 0;
    std::string text;  // field 4: the hero the piece is reserved for, "-1" none
    std::vector<_ST_ITEM_OPTION> options;
    std::vector<_ST_ITEM_UPGRADE_OPTION> upgradeOptions;
};

struct _ST_ITEM {
    int pk = -1;
    std::string id = "-1";
    std::string name = "-1";
    bool levelFlag = false;
    int count = 0;
    int invenIndex = -1;
    int type = -1;
    int craftTime = 0;
    int useTime = 0;
    int heroPK = -1;
    _ST_EQUIP_ITEM equip;
};

// The items keep their places in memory while the inventory grows (callers hold pointers to
// items across adds): the storage is reserved for the full inventory up front.
struct _ST_ITEM_INVEN {
    _ST_ITEM_INVEN() { items.reserve(kInvenMaxSize); }
    int maxSize = kInvenMaxSize;
    std::vector<_ST_ITEM> items;
};

struct SET_ITEM_DATA_INFO {
    std::string id;
    std::string name;
    unsigned char worn = 0;
};
struct SET_ITEM_OPTION_INFO {
    int count = 0;
    std::string key;
    float value = 0.f;
};
struct SET_ITEM_INFO {
    std::string name;
    int wornCount = 0;
    std::vector<SET_ITEM_DATA_INFO> members;
    std::vector<SET_ITEM_OPTION_INFO> bonuses;
};

// ---- records ----
void initItem(_ST_ITEM* item);
void resetEquipItem(_ST_EQUIP_ITEM* equip);
// Fills the item from the tables. Returns 1, or 0 (item left initialised) for an id without
// an "item_data" row. grade is not used; level > 0 sets the level flag. countObtained counts
// an obtained box in the play statistics.
int setNewItem(_ST_ITEM* item, const std::string& id, int count, int grade, int level, bool countObtained);

// ---- the inventory (index 0 is the only one) ----
_ST_ITEM_INVEN* getItemInvenP(int invenIndex);
void initGameItemFile();
void initItemInven();
void resetItemInven(int invenIndex);
int getInvenItemCount(int invenIndex);
// 0 when the item was added or stacked (*pk gets its number), 6 when refused (full inventory,
// an id that makes no item, equipment already held; *pk then gets -1). *accepted (optional)
// receives the count actually taken: a stack that reaches 999 takes less than offered.
int addItemToInven(int invenIndex, const std::string& id, int count, int* pk, int* accepted = nullptr);
// 8 for "-1", else 0: the first unworn item of the id loses count, removed at 0 or below.
int deleteItemFromInvenWithID(int invenIndex, const std::string& id, int count);
// The item with that number loses count (the whole item for a count of 0 or less) and is
// removed when none is left. 0.
int deleteItemFromInvenWithPK(int invenIndex, int pk, int count);
bool deleteItemWithPK(int pk);
_ST_ITEM* searchItem(int invenIndex, const std::string& id);
_ST_ITEM* searchItemWithPK(int invenIndex, int pk);
void getItemCountByItemId(int invenIndex, const std::string& id, int* total, int* worn);
int getItemTotalCountWithID(int invenIndex, const std::string& id);
int getItemEmptySpaceCount(int invenIndex);
int getTotalItemCount(const _ST_ITEM* item);
std::vector<_ST_ITEM*> getEquipListForHero(int invenIndex, int heroPK);

// ---- equipment ----
int getEquipSlot(int equipType);
// direction 1: type to name; 2: name to type (unchanged for an unknown name).
void getItemEquipTypeStr(int* type, std::string* name, int direction);
bool wearItem(_ST_J_HERO_INFO* hero, _ST_ITEM* item);
bool stripItem(_ST_J_HERO_INFO* hero, _ST_ITEM* item);
bool wearItemWihtPK(_ST_J_HERO_INFO* hero, int pk);
bool stripItemWithPK(_ST_J_HERO_INFO* hero, int pk);
int getItemGrade(const std::string& itemId);
unsigned getItemStrColorWithGrade(int grade);
float item_upgrade_option_up_add_value(const _ST_ITEM* item, int n);

// ---- documents ----
cJSON* saveItemJsonInfo(const _ST_ITEM* item);
cJSON* saveItemInvenJson(const _ST_ITEM_INVEN* inven);
cJSON* saveInventoryJson(int invenIndex);
void loadInventoryJson(const cJSON* doc, _ST_ITEM_INVEN* inven);
bool loadItemJsonInfo(const cJSON* entry, _ST_ITEM* item, _ST_ITEM_INVEN* inven);

// ---- sets and bonuses ----
void initSetItemInfo(SET_ITEM_INFO* set);
void deleteSetItemInfo(SET_ITEM_INFO* set);
void getSetItemInfoByFile(std::vector<SET_ITEM_INFO>& sets);
void checkSetItemEquipCountByEquipItem(std::vector<SET_ITEM_INFO>& sets, const _ST_ITEM* item);
void getSetItemNameByFile(std::vector<SET_ITEM_INFO>& sets);
SET_ITEM_INFO* getSetItemNameByArray(std::vector<SET_ITEM_INFO>& sets, const std::string& id);
// Rebuilds the hero's equipment stat, attribute and skill bonuses from worn items and sets;
// zeroes its final attributes and stats first.
void resetEquipStatAttr(_ST_J_HERO_INFO* hero);
