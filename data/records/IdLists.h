// Small save files that each hold one list or one record: the ids of opened soldiers,
// recipes, titles and emblems, of bought packages and shop items and of owned medals; the
// options; the party formation; the state of the three leader slots.
//
// Every list is loaded into the caller's vector when needed, extended and written back at
// once; nothing is cached between calls. A missing or unparsable file is an empty list.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {
class Node;
}

using IdList = std::vector<std::string>;

// ---- id lists: test (id in the list), add (true when appended), load (appends the saved
// ids, the list is not cleared first), save (writes the list's file) ----
bool isOpenSoldier(const IdList& list, const std::string& id);
bool addOpenSoldierId(IdList& list, const std::string& id);
void loadOpenSoldierDataFromFileData(IdList& list);
void saveOpenSoldierData(const IdList& list);

bool isOpenRecipe(const IdList& list, const std::string& id);
bool addOpenRecipeId(IdList& list, const std::string& id);
void loadOpenRecipeDataFromFileData(IdList& list);
void saveOpenRecipeData(const IdList& list);

bool isOpenTitle(const IdList& list, const std::string& id);
bool addOpenTitleId(IdList& list, const std::string& id);
void loadOpenTitleDataFromFileData(IdList& list);
void saveOpenTitleData(const IdList& list);

// The emblem file of the active slot: its number followed by "oembinfosave.data".
bool isOpenEmblem(const IdList& list, const std::string& id);
bool addOpenEmblemId(IdList& list, const std::string& id);
void loadOpenEmblemDataFromFileData(IdList& list);
void saveOpenEmblemData(const IdList& list);
std::string openEmblemFileFullPath();  // "" while no slot is active

bool isBuyPackageItem(const IdList& list, const std::string& id);
bool addBuyPackageItem(IdList& list, const std::string& id);
void loadBuyPackageItemDataFromFileData(IdList& list);
void saveBuyPackageItemData(const IdList& list);

// version: -1 unless the file held "scb_item", then the container's version.
bool isShopBuyItem(const IdList& list, const std::string& id);
bool addShopBuyItemId(IdList& list, const std::string& id);
void loadShopBuyItemDataFromFileData(IdList& list, int* version = nullptr);
void saveShopBuyItemData(const IdList& list);

bool isGetMedal(const IdList& list, const std::string& id);
bool addGetMedal(IdList& list, const std::string& id);
void loadGetMedalDataFromFileData(IdList& list);
void saveGetMedalData(const IdList& list);

// ---- options (save kind 15) ----
struct OPTION_DATA {
    int vc_pad = 1;     // on-screen joystick shown
    int s_bgm = 1;      // background music
    int s_eff = 1;      // sound effects
    int sc_sk_eff = 1;  // screen effects of skills
};
void initOptionData(OPTION_DATA* options);
// Members present in the file overwrite the fields.
void loadOptionDataFromFile(OPTION_DATA* options);
void saveOptionData(const OPTION_DATA* options);

// ---- party formation (save kind 4) ----
struct FORMATION_HERO_NODE {
    int partyIndex = 0;
    eng::WeakRef<eng::Node> node;  // the formation screen's picture; not saved, not owned
    int x = 0;                  // column of the 4 x 4 grid
    int y = 0;                  // row
};
void saveHeroFormationInfo(const std::vector<FORMATION_HERO_NODE>& entries, int leaderIndex);
// The deciphered text of the formation file; "" when missing.
std::string loadHeroFormationInfo();
// The number of saved heroes when 1 to 4, otherwise 0.
int getFormationHeroCount();

// ---- leader slots (save kind 17) ----
struct _HSS_HERO_SLOT_DATA {
    std::string heroId;
    std::string name, desc, extra;  // display texts
    int value = 0;
    std::string unitFile;
    int hstype = 0;  // 0 locked, 1 open, 2 chosen
};
// Appends one "%s,%d" line (hero id, hstype) per saved slot.
void loadHeroSlotTypeDataFromFileData(IdList& lines);
// Writes the slots with hstype above 0.
void saveHeroSlotTypeData(const std::vector<_HSS_HERO_SLOT_DATA>& slots);
// The slot list of the "hero_slot_data" lines with their saved types; the first slot is
// always at least open (in memory).
std::vector<_HSS_HERO_SLOT_DATA> buildHeroSlotList();
// Opens leader slot n (saved when it changed); returns the slot list.
std::vector<_HSS_HERO_SLOT_DATA> addOpenHeroSlotInfo(int n);

// ---- pink box counters (save kind 24 under "pink_info"; the common play info shows them as
// pinkInfo, and a fresh common play info starts them afresh) ----
struct PINK_BOX_OPEN_INFO {
    int tCount = 0;
    int bCount = 0;
    int mCount = 0;
    int sCount = 0;
    int msCount = 0;
    int lGrade = -1;
};
PINK_BOX_OPEN_INFO* getPinkBoxOpenInfoP();
void savePinkBoxOpenData();
// Reads save kind 24 into the counters (defaults when missing).
void loadPinkBoxOpenDataFromFileData();

// total = rows of "item_craft_recipe_data", opened = length of the opened recipe list.
void getObatinRecipeInfo(int* total, int* opened);
