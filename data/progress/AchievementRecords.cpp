/*
 * Keeps the achievement progress list in step with the "achievement_data" table and its save file,
 * and holds small helpers for shop offers and the basic costume slots. Loading fills the shared
 * list either from the save or, when there is none, with fresh records from the table, and both
 * ways end by setting the step targets again. Those targets come from a fixed table and from the
 * acts of the game progress, so the acts must be loaded first for the computed ones to be set.
 * Saving writes the whole list back.
 */
#include "data/progress/AchievementRecords.h"

#include <algorithm>
#include <filesystem>

#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Progress.h"
#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "engine/base/Log.h"

namespace {

// The list belongs to the code behind getGameAchievementInfoListP; everything here works on that
// one shared vector.
std::vector<GAME_ACHIEVEMENT_INFO>& achievements() { return *getGameAchievementInfoListP(); }

struct FixedTarget {
    const char* id;
    int total;
};
// The play-day targets are one above their names: the first counted day is the day of install.
constexpr FixedTarget kFixedTargets[] = {
    {"acmt_total_play_time_1", 60},    {"acmt_total_play_day_1", 2},      {"acmt_total_play_day_7", 8},
    {"acmt_total_play_day_30", 31},    {"acmt_neko_10", 10},              {"acmt_neko_100", 100},
    {"acmt_upgrade_10", 10},           {"acmt_epic_craft_10", 10},        {"acmt_kill_mon_1000", 1000},
    {"acmt_kill_larva_101", 101},      {"acmt_kill_undead_3000", 3000},   {"acmt_dskill_100", 100},
    {"acmt_dskill_boss_3", 3},         {"acmt_dead_hero_100", 100},       {"acmt_use_hero_skill_200", 200},
    {"acmt_kill_combo_elite_100", 100},
};

}  // namespace

// Resets the progress only; the id stays, so the record can still be found in the list.
void initGameAchievementInfo(GAME_ACHIEVEMENT_INFO* info) {
    if (!info) return;
    info->completed = 0;
    info->steps = 0;
    info->total = 1;
}

// The result points into the shared vector. Adding a record or clearing the list can leave it
// dangling, so look it up again rather than keep it.
GAME_ACHIEVEMENT_INFO* getOneGameGameAchievementInfoData(const std::string& id) {
    for (auto& a : achievements())
        if (a.id == id) return &a;
    return nullptr;
}

void setGameAchievementInfoData() {
    if (const auto* rows = GameFileDataInfo::getInstance()->getLineList("achievement_data")) {
        for (const auto& row : *rows) {
            std::string id = table_text::field(row, 0);
            // Rows keyed "-1" are no achievements. An id already listed is skipped, so its
            // progress survives and a second run adds nothing.
            if (id == "-1" || getOneGameGameAchievementInfoData(id)) continue;
            GAME_ACHIEVEMENT_INFO a;
            a.id = id;
            achievements().push_back(a);
        }
    }
    setAchievementInfoTotalSetp();
}

// Touches only the totals, never the steps or the completed state, so it can run again whenever
// the acts or the list change. Ids missing from the list are passed over.
void setAchievementInfoTotalSetp() {
    for (const auto& t : kFixedTargets)
        if (auto* a = getOneGameGameAchievementInfoData(t.id)) a->total = t.total;
    int stages = 0, dungeons = 0;
    for (const auto& act : getGameProgressP()->acts) {
        // Only acts of episode 0 count towards the totals, and the test act is left out. Acts with
        // 10 and 12 stages give a target of 22 for each of the three stage achievements.
        if (act.episode != 0 || act.id == "act_id_test") continue;
        stages += int(act.stages.size());
        dungeons += int(act.dungeons.size());
    }
    // With no stages counted the old total stays; a target of 0 would be met without playing.
    if (stages > 0)
        for (const char* id : {"acmt_all_stg_silence", "acmt_all_stg_fang", "acmt_all_stg_aria"})
            if (auto* a = getOneGameGameAchievementInfoData(id)) a->total = stages;
    if (dungeons > 0)
        if (auto* a = getOneGameGameAchievementInfoData("acmt_clear_all_dgn")) a->total = dungeons;
}

void getGameAchievementInfoData() {
    achievements().clear();
    std::string path = getSaveDataFullPath(SAVE_ACHIEVEMENT);
    if (path.empty() || !std::filesystem::exists(path)) {
        setGameAchievementInfoData();
        return;
    }
    std::string text;
    CJsonPtr doc;
    if (getFileDataString(path, text) && !text.empty()) doc.reset(cJSON_Parse(text.c_str()));
    if (doc) {
        const cJSON* e = nullptr;
        const cJSON* arr = cJSON_GetObjectItem(doc.get(), "achinfo");
        // A missing or mistyped "achinfo" becomes a null array, over which the loop runs zero
        // times.
        cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
            std::string id = getJsonString(e, "id");
            GAME_ACHIEVEMENT_INFO a;
            a.id = id;
            a.completed = getJsonIntZero(e, "type");
            a.steps = getJsonIntZero(e, "get_num");
            a.total = 1;
            cJSON_GetObjectItemValue(e, "con_num", &a.total);
            // When an id occurs twice in the file, the later entry overwrites the earlier one in
            // its place, so the list holds each id once.
            if (auto* have = getOneGameGameAchievementInfoData(id)) *have = a;
            else achievements().push_back(a);
        }
    } else {
        ENG_WARN("achievements: the progress file cannot be read; the list starts empty");
    }
    // Runs after the records are read so that the current targets replace the saved "con_num"
    // values. Achievements without a fixed or computed target keep the saved one.
    setAchievementInfoTotalSetp();
}

void saveGameAchievementInfoData() {
    std::string path = getSaveDataFullPath(SAVE_ACHIEVEMENT);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    // The array belongs to the document, and each object to the array once added, so freeing the
    // document frees them all.
    cJSON* arr = cJSON_AddArrayToObject(doc.get(), "achinfo");
    for (const auto& a : achievements()) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "id", a.id.c_str());
        cJSON_AddNumberToObject(o, "type", a.completed);
        cJSON_AddNumberToObject(o, "get_num", a.steps);
        cJSON_AddNumberToObject(o, "con_num", a.total);
        cJSON_AddItemToArray(arr, o);
    }
    saveJsonDocument(doc.get(), path);
}

// ---- shop offers ----

void initOneGemShopItemInfo(_GEM_SHOP_ITEM_INFO* offer) {
    if (offer) *offer = _GEM_SHOP_ITEM_INFO();
}

// The pointer leads into the caller's list and may dangle after the next insertion there.
_GEM_SHOP_ITEM_INFO* getOneGemShopItemInfo(const std::string& id, std::vector<_GEM_SHOP_ITEM_INFO>& list) {
    for (auto& o : list)
        if (o.id == id) return &o;
    return nullptr;
}

void addArrayShowItemBySort(std::vector<_GEM_SHOP_ITEM_INFO>& list, const _GEM_SHOP_ITEM_INFO& offer) {
    // Relies on the list being sorted already. Inserting key 2 into 1, 2, 2, 5 stops at the 5 and
    // lands after both 2s; with no greater key the offer goes to the end.
    auto it = std::find_if(list.begin(), list.end(), [&](const _GEM_SHOP_ITEM_INFO& o) { return o.sort > offer.sort; });
    list.insert(it, offer);
}

int checkExistEventShopId(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end() ? 0 : 1;
}

void initBasicCostumeInfo(std::vector<BASIC_COSTUME_INFO>& list) {
    static const char* const kSlots[kBasicCostumeCount] = {
        "greatsword1", "sword1", "knuckle1", "dagger1", "gun1",     "staff1", "knuckle2", "dagger2",  "bow2",
        "shield2",     "helmet", "flag",     "greataxe1", "waraxe1", "lflag", "hskirt",   "greataxe2",
    };
    // Every unit is given the list: it is built once and copied.
    static const std::vector<BASIC_COSTUME_INFO> basic = [] {
        std::vector<BASIC_COSTUME_INFO> out;
        out.reserve(kBasicCostumeCount);
        // Each slot starts without an image name. kSlots must name all kBasicCostumeCount entries:
        // a left-out one would be a null pointer, from which no string can be built.
        for (const char* s : kSlots) out.push_back({s, ""});
        return out;
    }();
    list = basic;
}
