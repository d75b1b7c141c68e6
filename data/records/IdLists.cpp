/*
 * Keeps small pieces of player progress as JSON save files: lists of unlocked ids, options, the
 * battle formation, leader slot types and the pink box counters. The id lists share one pair of
 * load and save helpers, and a macro stamps out their named functions. Lists belong to the caller,
 * and adding an id changes only memory until the matching save is called. Paths are asked for at
 * each call, and most savers do nothing when the path is empty. Leader slots combine a game table,
 * which sets ids and order, with the saved types.
 */
#include "data/records/IdLists.h"

#include <algorithm>
#include <cstdio>

#include "data/store/AtomicFile.h"
#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "engine/platform/FileUtils.h"

namespace {

// Linear search with an exact match.
bool contains(const IdList& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Keeps ids unique and in the order they were added. The result tells a caller whether the list
// changed and needs saving.
bool addUnique(IdList& list, const std::string& id) {
    if (contains(list, id)) return false;
    list.push_back(id);
    return true;
}

// Appends the strings of the array `key`; returns whether the array was there.
bool loadList(const std::string& fullPath, const char* key, IdList& list, int* version = nullptr) {
    // Loaded ids go behind the existing ones without a duplicate check, so pass an empty list for
    // a fresh load; loading twice into one list doubles it. On failure neither list nor version is
    // touched.
    if (fullPath.empty()) return false;
    std::string text;
    int v = -1;
    if (!getFileDataString(fullPath, text, &v)) return false;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc) noteUnreadableFile(fullPath);  // the next save of the list keeps this text aside
    const cJSON* arr = doc ? cJSON_GetObjectItem(doc.get(), key) : nullptr;
    if (!cJSON_IsArray(arr)) return false;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, arr) {
        // Entries that aren't strings are skipped, and the rest of the array still loads.
        if (cJSON_IsString(e)) list.emplace_back(e->valuestring);
    }
    if (version) *version = v;
    return true;
}

// Replaces the stored array with the whole list, so the list must be loaded before it is changed
// and saved, or earlier ids are lost. The array belongs to doc and is freed with it.
void saveList(const std::string& fullPath, const char* key, const IdList& list) {
    if (fullPath.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* arr = cJSON_AddArrayToObject(doc.get(), key);
    for (const auto& id : list) cJSON_AddItemToArray(arr, cJSON_CreateString(id.c_str()));
    saveJsonDocument(doc.get(), fullPath);
}

}  // namespace

// Defines test, add, load and save for one list. PATH is pasted in as an expression and evaluated
// at each call, so a path that depends on the current slot isn't frozen at start. Load and save
// share one KEY, which keeps them in step.
#define ID_LIST_OPS(TEST, ADD, LOAD, SAVE, PATH, KEY)                            \
    bool TEST(const IdList& list, const std::string& id) { return contains(list, id); } \
    bool ADD(IdList& list, const std::string& id) { return addUnique(list, id); }      \
    void LOAD(IdList& list) { loadList(PATH, KEY, list); }                             \
    void SAVE(const IdList& list) { saveList(PATH, KEY, list); }

// KEY is the name of the array inside the file; changing it makes existing saves load as empty
// lists.
ID_LIST_OPS(isOpenSoldier, addOpenSoldierId, loadOpenSoldierDataFromFileData, saveOpenSoldierData,
            getSaveDataFullPath(SAVE_OPEN_SOLDIER), "soldierinfo")
ID_LIST_OPS(isOpenRecipe, addOpenRecipeId, loadOpenRecipeDataFromFileData, saveOpenRecipeData,
            getSaveDataFullPath(SAVE_OPEN_RECIPE), "recipeinfo")
ID_LIST_OPS(isOpenTitle, addOpenTitleId, loadOpenTitleDataFromFileData, saveOpenTitleData,
            getSaveDataFullPath(SAVE_OPEN_TITLE), "titleinfo")
ID_LIST_OPS(isOpenEmblem, addOpenEmblemId, loadOpenEmblemDataFromFileData, saveOpenEmblemData,
            openEmblemFileFullPath(), "embleminfo")
ID_LIST_OPS(isBuyPackageItem, addBuyPackageItem, loadBuyPackageItemDataFromFileData, saveBuyPackageItemData,
            getSaveDataFullPath(SAVE_BUY_PACKAGE), "packageinfo")
ID_LIST_OPS(isGetMedal, addGetMedal, loadGetMedalDataFromFileData, saveGetMedalData,
            getSaveDataFullPath(SAVE_MEDAL), "medalinfo")
#undef ID_LIST_OPS

bool isShopBuyItem(const IdList& list, const std::string& id) { return contains(list, id); }
// The shop list is written out by hand because its loader also reports a version, which the macro
// has no place for.
bool addShopBuyItemId(IdList& list, const std::string& id) { return addUnique(list, id); }
void loadShopBuyItemDataFromFileData(IdList& list, int* version) {
    int v = -1;
    // A failed load always reports -1, so the caller can tell it from a list that was read and is
    // empty.
    if (!loadList(getSaveDataFullPath(SAVE_SHOP_BUY), "scb_item", list, &v)) v = -1;
    if (version) *version = v;
}
void saveShopBuyItemData(const IdList& list) { saveList(getSaveDataFullPath(SAVE_SHOP_BUY), "scb_item", list); }

// Builds the path from the play slot, e.g. slot 1 gives "1oembinfosave.data" in the writable
// folder. Slots outside 0 to 2 give an empty path, which loadList and saveList treat as nothing to
// do.
std::string openEmblemFileFullPath() {
    int slot = getPlayHeroSlotInfo()->slot;
    if (slot < 0 || slot > 2) return "";
    return eng::FileUtils::getInstance()->getWritablePath() + std::to_string(slot) + "oembinfosave.data";
}

// ---- options ----

void initOptionData(OPTION_DATA* o) {
    // Restores the defaults of the struct. Call it before loadOptionDataFromFile, which leaves the
    // values alone when no document can be loaded.
    if (o) *o = OPTION_DATA();
}

void loadOptionDataFromFile(OPTION_DATA* o) {
    if (!o) return;
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_OPTION));
    if (!doc) return;
    cJSON_GetObjectItemValue(doc.get(), "vc_pad", &o->vc_pad);
    cJSON_GetObjectItemValue(doc.get(), "s_bgm", &o->s_bgm);
    cJSON_GetObjectItemValue(doc.get(), "s_eff", &o->s_eff);
    cJSON_GetObjectItemValue(doc.get(), "sc_sk_eff", &o->sc_sk_eff);
}

void saveOptionData(const OPTION_DATA* o) {
    std::string path = getSaveDataFullPath(SAVE_OPTION);
    if (!o || path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    // The names must match those in loadOptionDataFromFile; a new option needs a line in both.
    cJSON_AddNumberToObject(doc.get(), "vc_pad", o->vc_pad);
    cJSON_AddNumberToObject(doc.get(), "s_bgm", o->s_bgm);
    cJSON_AddNumberToObject(doc.get(), "s_eff", o->s_eff);
    cJSON_AddNumberToObject(doc.get(), "sc_sk_eff", o->sc_sk_eff);
    saveJsonDocument(doc.get(), path);
}

// ---- formation ----

void saveHeroFormationInfo(const std::vector<FORMATION_HERO_NODE>& entries, int leaderIndex) {
    // The leader index and the hero array are stored together under "formationinfo". Each save
    // replaces the former formation completely.
    std::string path = getSaveDataFullPath(SAVE_FORMATION);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* f = cJSON_AddObjectToObject(doc.get(), "formationinfo");
    cJSON_AddNumberToObject(f, "leader", leaderIndex);
    cJSON* heroes = cJSON_AddArrayToObject(f, "heroes");
    for (const auto& e : entries) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddNumberToObject(o, "partyindex", e.partyIndex);
        cJSON_AddNumberToObject(o, "xindex", e.x);
        cJSON_AddNumberToObject(o, "yindex", e.y);
        // Ownership of the entry passes to the array here, so it must not be freed separately.
        cJSON_AddItemToArray(heroes, o);
    }
    saveJsonDocument(doc.get(), path);
}

// Hands back the raw JSON text for the caller to parse; an empty string means there is no path or
// no readable file.
std::string loadHeroFormationInfo() {
    std::string path = getSaveDataFullPath(SAVE_FORMATION);
    std::string text;
    if (path.empty() || !getFileDataString(path, text)) return "";
    return text;
}

int getFormationHeroCount() {
    std::string text = loadHeroFormationInfo();
    if (text.empty()) return 0;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    const cJSON* f = doc ? cJSON_GetObjectItem(doc.get(), "formationinfo") : nullptr;
    const cJSON* heroes = f ? cJSON_GetObjectItem(f, "heroes") : nullptr;
    int n = cJSON_IsArray(heroes) ? cJSON_GetArraySize(heroes) : 0;
    // A formation has 1 to 4 heroes. Another size, such as 5, counts as no formation and gives 0,
    // the same as a missing or unreadable file.
    return n >= 1 && n <= 4 ? n : 0;
}

// ---- leader slots ----

void loadHeroSlotTypeDataFromFileData(IdList& lines) {
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_HERO_SLOT_TYPE));
    const cJSON* arr = doc ? cJSON_GetObjectItem(doc.get(), "hstypeinfo") : nullptr;
    const cJSON* e = nullptr;
    // cJSON_ArrayForEach accepts a null array and then runs zero times, which covers a missing
    // file and a wrong type alike.
    cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
        std::string id = getJsonString(e, "id");
        int type = getJsonIntZero(e, "hstype");
        if (id.empty()) continue;
        // Each entry becomes a comma-separated line like a table row, so the table helpers can
        // search it: type 2 of id "abc" becomes "abc,2".
        lines.push_back(id + "," + std::to_string(type));
    }
}

void saveHeroSlotTypeData(const std::vector<_HSS_HERO_SLOT_DATA>& slots) {
    std::string path = getSaveDataFullPath(SAVE_HERO_SLOT_TYPE);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* arr = cJSON_AddArrayToObject(doc.get(), "hstypeinfo");
    for (const auto& s : slots) {
        // Only slots with a positive type are stored. The file is rebuilt from the list given, so
        // pass the complete list, or the slots left out lose their saved type.
        if (s.hstype <= 0) continue;
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "id", s.heroId.c_str());
        cJSON_AddNumberToObject(o, "hstype", s.hstype);
        cJSON_AddItemToArray(arr, o);
    }
    saveJsonDocument(doc.get(), path);
}

// Makes one slot per keyed line of hero_slot_data, in table order, and takes its type from the
// save when there is one. Saved ids that the table doesn't know are dropped. Without the table the
// list is empty.
std::vector<_HSS_HERO_SLOT_DATA> buildHeroSlotList() {
    IdList saved;
    loadHeroSlotTypeDataFromFileData(saved);
    std::vector<_HSS_HERO_SLOT_DATA> slots;
    const auto* lines = GameFileDataInfo::getInstance()->getLineList("hero_slot_data");
    if (lines) {
        for (const auto& line : *lines) {
            std::string id(table_text::rowKey(line));
            if (id.empty()) continue;
            _HSS_HERO_SLOT_DATA s;
            s.heroId = id;
            if (auto l = getKeyLineFromMemoryData(saved, id)) s.hstype = table_text::toInt(table_text::field(*l, 1));
            slots.push_back(std::move(s));
        }
    }
    // The first slot is open from the start, even without a save. This changes only the returned
    // list; the file follows with the next save.
    if (!slots.empty() && slots[0].hstype == 0) slots[0].hstype = 1;
    return slots;
}

// n is the position in table order. Only a slot of type 0 is opened and saved; an open slot or an
// n out of range writes nothing. The list is returned either way. As buildHeroSlotList has opened
// the first slot already, n = 0 never leads to a save.
std::vector<_HSS_HERO_SLOT_DATA> addOpenHeroSlotInfo(int n) {
    std::vector<_HSS_HERO_SLOT_DATA> slots = buildHeroSlotList();
    if (n >= 0 && n < int(slots.size()) && slots[size_t(n)].hstype == 0) {
        slots[size_t(n)].hstype = 1;
        saveHeroSlotTypeData(slots);
    }
    return slots;
}

// Counts the opened recipes from the save file, not from a list in memory, so ids added but not
// saved yet aren't included. Either pointer may be null.
void getObatinRecipeInfo(int* total, int* opened) {
    const auto* t = GameFileDataInfo::getInstance()->getTable("item_craft_recipe_data");
    IdList recipes;
    loadOpenRecipeDataFromFileData(recipes);
    if (total) *total = t ? int(t->size()) : 0;
    if (opened) *opened = int(recipes.size());
}

// ---- pink box counters ----

PINK_BOX_OPEN_INFO* getPinkBoxOpenInfoP() {
    // One set of counters is shared by the whole program; the load and save functions work on this
    // same object.
    static PINK_BOX_OPEN_INFO counters;
    return &counters;
}

void savePinkBoxOpenData() {
    std::string path = getSaveDataFullPath(SAVE_PINK_BOX);
    if (path.empty()) return;
    // Writes the shared counters as they stand, so load them first, or a save stores the defaults
    // over earlier counts.
    const PINK_BOX_OPEN_INFO& c = *getPinkBoxOpenInfoP();
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* p = cJSON_AddObjectToObject(doc.get(), "pink_info");
    cJSON_AddNumberToObject(p, "tCount", c.tCount);
    cJSON_AddNumberToObject(p, "bCount", c.bCount);
    cJSON_AddNumberToObject(p, "mCount", c.mCount);
    cJSON_AddNumberToObject(p, "sCount", c.sCount);
    cJSON_AddNumberToObject(p, "msCount", c.msCount);
    cJSON_AddNumberToObject(p, "lGrade", c.lGrade);
    saveJsonDocument(doc.get(), path);
}

void loadPinkBoxOpenDataFromFileData() {
    PINK_BOX_OPEN_INFO& c = *getPinkBoxOpenInfoP();
    // Resets before reading, so counts from a previously loaded save don't remain when the file is
    // missing or has no "pink_info" object.
    c = PINK_BOX_OPEN_INFO();
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_PINK_BOX));
    const cJSON* p = doc ? cJSON_GetObjectItem(doc.get(), "pink_info") : nullptr;
    if (!cJSON_IsObject(p)) return;
    cJSON_GetObjectItemValue(p, "tCount", &c.tCount);
    cJSON_GetObjectItemValue(p, "bCount", &c.bCount);
    cJSON_GetObjectItemValue(p, "mCount", &c.mCount);
    cJSON_GetObjectItemValue(p, "sCount", &c.sCount);
    cJSON_GetObjectItemValue(p, "msCount", &c.msCount);
    cJSON_GetObjectItemValue(p, "lGrade", &c.lGrade);
}
