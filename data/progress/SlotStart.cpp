/*
 * Prepares a leader's slot for play. Startup first gathers shareable heroes and equipment from the
 * three slots' main saves into the stored lists, then builds a starting state and loads the slot's
 * own save after it. Unlocks, shop goods and side-shop offers are worked out last, because they
 * depend on the loaded band and inventory. The whole sequence works on the shared slot record, so
 * hero and slot must be set there before it begins.
 */
#include "data/progress/SlotStart.h"

#include <algorithm>
#include <filesystem>

#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/MainSave.h"
#include "data/progress/Progress.h"
#include "data/progress/Rewards.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/records/LeaderHeroes.h"
#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "engine/platform/FileUtils.h"

namespace {

// The main save text of a slot ("" when missing or empty).
std::string mainSaveTextOfSlot(int slot) {
    std::string name = saveDataFilenameForSlot(SAVE_GUILD, slot);
    if (name.empty()) return "";
    std::string path = eng::FileUtils::getInstance()->getWritablePath() + name;
    // With an error code, exists() does not throw; a path that cannot be queried counts as
    // missing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "";
    std::string text;
    if (!getFileDataString(path, text)) return "";
    return text;
}

void addOpenedSoldiersToBand() {
    IdList soldiers;
    loadOpenSoldierDataFromFileData(soldiers);
    for (const auto& id : soldiers) addHeroToBand(id, 1);
}

}  // namespace

// Built once on first use: nine sets times three pieces give 27 ids, such as "it_silence_0_cb".
// The returned reference stays valid for later calls.
const std::vector<std::string>& sharedShopEquipmentIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> v;
        for (const char* set : {"silence_0", "silence_1", "silence_2", "forest_0", "forest_1", "tierra_0", "tierra_1",
                                "argene_0", "argene_1"})
            for (const char* piece : {"cb", "ch", "wp"}) v.push_back(std::string("it_") + set + "_" + piece);
        return v;
    }();
    return ids;
}

// The quick slot stores the skill's position in hero->skills, not its id, so reordering that
// vector would make it point at another skill. A level above 1 is kept, and an unknown skill id
// changes nothing.
void first_init_equip_slot(_ST_J_HERO_INFO* hero, int slot, const std::string& skillId) {
    if (!hero || slot < 0 || slot >= kQuickSlotCount) return;
    for (size_t i = 0; i < hero->skills.size(); ++i) {
        if (hero->skills[i].id != skillId) continue;
        hero->skills[i].level = std::max(hero->skills[i].level, 1);
        hero->quickSlot[size_t(slot)] = int(i);
        return;
    }
}

// The key returned by addItemToInven finds the very piece just added, even if the inventory holds
// others with the same id. If the item cannot be added, nothing is worn.
void first_init_equip_item(_ST_J_HERO_INFO* hero, const std::string& itemId) {
    if (!hero) return;
    int pk = -1;
    if (addItemToInven(0, itemId, 1, &pk) != kInvenOk) return;
    if (_ST_ITEM* item = searchItemWithPK(0, pk)) wearItem(hero, item);
}

// Takes the hero at band place 0 as the leader, so setCheatTestPlay adds the leader to the band
// before calling this. The two starting soldiers also go into the stored soldier list.
void first_init_Data() {
    IdList soldiers;
    loadOpenSoldierDataFromFileData(soldiers);
    for (const char* id : {"chmerce_7", "chmerce_9"}) {
        addOpenSoldierId(soldiers, id);
        addHeroToBand(id, 1);
        if (_ST_J_HERO_INFO* h = getBandHeroById(id)) addHeroToParty(h);
    }
    saveOpenSoldierData(soldiers);
    _ST_J_HERO_INFO* leader = getBandHeroAt(0);
    if (!leader) return;
    if (const LeaderSetup* l = leaderSetup(leader->heroId)) {
        first_init_equip_slot(leader, 0, l->skill0);
        first_init_equip_slot(leader, 1, l->skill1);
    }
}

// Runs at every slot start, for saved slots too; only the newGame branches are limited to a fresh
// slot. startAct loads an existing save afterwards.
void setCheatTestPlay(bool newGame) {
    initGuild();
    const std::string leaderId = getPlayHeroSlotInfo()->heroId;
    if (!leaderId.empty()) addHeroToBand(leaderId, 1);
    if (const LeaderSetup* l = leaderSetup(leaderId)) getGuildInfo()->emblem = l->emblem;
    addOpenedSoldiersToBand();
    *getGemP() = _ST_GEM();
    // The record has just been reset, so a field this load does not set keeps its default instead
    // of a value from a slot played earlier.
    loadGemData();
    saveGemData();
    if (newGame) {
        getGemP()->gold = 0;
        getGemP()->stone = 0;
        addGold(0);
        addStone(0);
    }
    loadAllActGameData();
    unlockAct("act_id_test");
    unlockAct("act_id_0");
    _ST_GAME_PROGRESS* p = getGameProgressP();
    p->actId = "act_id_0";
    p->stageId = "-1";
    setCurrentAct("act_id_0");
    setGameProgressExecuteCount();
    if (newGame) first_init_Data();
}

// Returns true when the slot had no usable save and was started as a new game.
bool startAct() {
    // Each of the two scans stores its flag only after it has finished, so one that is cut short
    // runs again at the next start, while a completed one is skipped.
    if (getIntegerForKey("SSBItem", SAVE_KEY_VALUE) != 1) {
        checkOpenLeaderSlotShareShopBuyItem();
        setIntegerForKey("SSBItem", 1, SAVE_KEY_VALUE);
    }
    if (getIntegerForKey("SSBHero", SAVE_KEY_VALUE) != 1) {
        checkOpenLeaderSlotShareHero();
        setIntegerForKey("SSBHero", 1, SAVE_KEY_VALUE);
    }
    // Start from the slot record the caller set; save kind 6 replaces it when it is sound.
    std::string heroId = getPlayHeroSlotInfo()->heroId;
    int slot = getPlayHeroSlotInfo()->slot;
    bool hasSave = checkLocalSaveFile(heroId, slot);
    // Hero and slot were copied to locals first, because this call resets the record that holds
    // them.
    initPlayHeroSlotInfo();
    getPlayHeroSlotInfo()->heroId = heroId;
    getPlayHeroSlotInfo()->slot = slot;
    bool newGame = !hasSave;
    setCheatTestPlay(newGame);
    addOpenedSoldiersToBand();
    loadGemData();
    if (hasSave) loadGuild();
    checkEpisodeUnlockAct();
    getGameAchievementInfoData();
    allSolderLevelSameHeroLeaderLevel();
    if (_ST_J_HERO_INFO* leader = getPartyHeroAt(0)) {
        initHeroUpgradeData(leader);
        checkAllUpgradeLockOpen(leader, false);
        checkAllSkillLockOpen(leader, false, nullptr);
    }
    // Must come before loadSideShopInfo: it may add items and record completed packages, and the
    // side shop closes members by looking at both.
    checkShareShopBuyItem();
    loadPinkBoxOpenDataFromFileData();
    auto* common = GamePlayCommonInfo::getInstance();
    common->loadSideShopInfo();
    common->setBasicMedalInfo();
    GameStatistic::getInstance()->setPlaySlotInfo(slot);
    return newGame;
}

// Returns whether the list gained an id, so the caller knows if saving is needed. Leaders are left
// out. Text that does not parse adds nothing.
bool checkOpenLeaderSlotShareHeroInfo(const std::string& text, std::vector<std::string>& soldiers) {
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    const cJSON* heroes = doc ? cJSON_GetObjectItem(doc.get(), "heroes") : nullptr;
    bool grew = false;
    const cJSON* h = nullptr;
    cJSON_ArrayForEach(h, (cJSON_IsArray(heroes) ? heroes : nullptr)) {
        std::string id = getJsonString(h, "heroId");
        if (id.empty() || isLeaderHero(id)) continue;
        // With |= the call still runs once grew is true; a short-circuiting || would drop the
        // heroes after the first new one.
        grew |= addOpenSoldierId(soldiers, id);
    }
    return grew;
}

// Goes through slots 0 to 2, the active one included, and writes the list once at the end, only if
// it grew. The active slot number is put back afterwards.
void checkOpenLeaderSlotShareHero() {
    int active = getPlayHeroSlotInfo()->slot;
    IdList soldiers;
    loadOpenSoldierDataFromFileData(soldiers);
    bool grew = false;
    for (int s = 0; s < 3; ++s) {
        std::string text = mainSaveTextOfSlot(s);
        if (!text.empty()) grew |= checkOpenLeaderSlotShareHeroInfo(text, soldiers);
    }
    if (grew) saveOpenSoldierData(soldiers);
    getPlayHeroSlotInfo()->slot = active;
}

// Only ids from sharedShopEquipmentIds are taken from the saved inventory; other items stay
// private to their slot.
bool checkOpenLeaderSlotInvenSharShopBuyItem(const std::string& text, std::vector<std::string>& bought) {
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    const cJSON* inv = doc ? cJSON_GetObjectItem(doc.get(), "inventory") : nullptr;
    const cJSON* arr = inv ? cJSON_GetObjectItem(inv, "itemArray") : nullptr;
    const auto& shared = sharedShopEquipmentIds();
    bool grew = false;
    const cJSON* it = nullptr;
    cJSON_ArrayForEach(it, (cJSON_IsArray(arr) ? arr : nullptr)) {
        std::string id = getJsonString(it, "itemid");
        if (std::find(shared.begin(), shared.end(), id) != shared.end()) grew |= addShopBuyItemId(bought, id);
    }
    return grew;
}

void checkOpenLeaderSlotShareShopBuyItem() {
    int active = getPlayHeroSlotInfo()->slot;
    IdList bought;
    loadShopBuyItemDataFromFileData(bought);
    bool grew = false;
    for (int s = 0; s < 3; ++s) {
        std::string text = mainSaveTextOfSlot(s);
        if (!text.empty()) grew |= checkOpenLeaderSlotInvenSharShopBuyItem(text, bought);
    }
    if (grew) saveShopBuyItemData(bought);
    getPlayHeroSlotInfo()->slot = active;
}

// Works in two steps: bought items missing from this slot's inventory are added, then packages
// whose members are all bought are recorded. An item that cannot be added stays in the bought
// list, so the next slot start tries it again.
void checkShareShopBuyItem() {
    IdList bought;
    loadShopBuyItemDataFromFileData(bought);
    auto* t = GameFileDataInfo::getInstance();
    std::string activeLeader = leaderHeroOfSlot(getPlayHeroSlotInfo()->slot);
    bool added = false;
    for (const auto& id : bought) {
        if (searchItem(0, id)) continue;
        std::string reserved = t->getOneValueDataFromKeyValMap("item_equip_option_data", id, 4);
        // An item reserved for another leader is held back here but stays in the bought list for
        // that leader's slot. A value that names no leader restricts nothing.
        if (isLeaderHero(reserved) && reserved != activeLeader) continue;
        if (addItemToInven(0, id, 1, nullptr) == kInvenOk) added = true;
    }
    if (added) saveGuild();
    IdList packages;
    loadBuyPackageItemDataFromFileData(packages);
    bool recorded = false;
    if (const auto* rows = t->getTable("package_item_data")) {
        for (const auto& [key, row] : *rows) {
            bool all = true, any = false;
            // Members sit at odd fields, each followed by a second value. A "-1" member is
            // skipped, and "-1" in both fields ends the row: "a", "1", "-1", "5", "b", "1", "-1",
            // "-1" checks a and b, then stops at field 7.
            for (int i = 1; i <= 200; i += 2) {
                std::string member = table_text::field(row, i);
                if (member == "-1") {
                    if (table_text::field(row, i + 1) == "-1") break;
                    continue;
                }
                any = true;
                if (!isShopBuyItem(bought, member)) {
                    all = false;
                    break;
                }
            }
            // Without the any test, a row with no members would count as fully bought.
            if (all && any) recorded |= addBuyPackageItem(packages, key);
        }
    }
    if (recorded) saveBuyPackageItemData(packages);
}

// saveGuild comes after startAct, so what gets written is the prepared state, including a new
// game's starting band.
void prepareLeaderSlotRecords() {
    initNekoFlagInfo();
    initGameItemFile();
    loadDic();
    startAct();
    loadGlobalEventFlageData();
    saveGuild();
    auto* common = GamePlayCommonInfo::getInstance();
    common->checkOldPlayerGetMedal();
    common->loadAdReviveCount();
    common->loadAdGiftGetCount();
}
