/*
 * Holds the global event flags and the lucky cat groups, and reads and writes flags by name. A
 * name is looked up first among the global flags, then among the stage flags of the running battle
 * scene, if there is one. Global flags start from their table with status 0 and take saved values
 * on top, so the tables must be loaded before the flags. Setting a flag to 1 can also update the
 * battle record, the HUD and the cat achievements. Nothing here saves on a change: the global
 * flags reach the disk only through their own save function.
 */
#include "data/progress/EventFlags.h"

#include <algorithm>
#include <cstdio>

#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/ScreenServices.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"

namespace {

std::vector<EVENT_FLAGE_DATA> evtFlgGlobalData;
std::vector<NEKO_FLAG_INFO> neko_flag_info;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The pointer leads into the given list and is good only until that list is refilled.
EVENT_FLAGE_DATA* findFlag(std::vector<EVENT_FLAGE_DATA>& list, const std::string& name) {
    for (auto& f : list)
        if (f.name == name) return &f;
    return nullptr;
}

// Stage flags live in the battle scene's record, so without a running battle there are none and
// the result is null.
std::vector<EVENT_FLAGE_DATA>* stageFlags() {
    BattleSceneLink* scene = getScreenServices()->runningBattleScene();
    return scene ? &scene->record().stageFlags : nullptr;
}

}  // namespace

// Pads to two digits but never cuts: 7 gives "07" and 123 gives "123". The numbers must be
// formatted this way to match the flag names in the table.
std::string luckyCatFlagName(int number, const std::string& prefix) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", number);
    return prefix + buf;
}

std::vector<EVENT_FLAGE_DATA>* getEventFlageGlobalArrayData() { return &evtFlgGlobalData; }

// The list is emptied before the table name is checked, so an unknown name or a missing table
// leaves it empty.
void initEventFlageArrayData(std::vector<EVENT_FLAGE_DATA>& list, const std::string& table) {
    list.clear();
    if (table != "event_flag_data" && table != "global_event_flag_data") return;
    const auto* rows = GameFileDataInfo::getInstance()->getTable(table);
    if (!rows) return;
    for (const auto& [key, row] : *rows) list.push_back({key, 0});
}

// The table decides which flags exist. A saved flag the table no longer has is dropped, and a
// table flag missing from the save stays at 0.
void loadGlobalEventFlageData() {
    initEventFlageArrayData(evtFlgGlobalData, "global_event_flag_data");
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_EVENT_FLAG));
    const cJSON* arr = doc ? cJSON_GetObjectItem(doc.get(), "g_evt_flg_info") : nullptr;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
        std::string id = getJsonString(e, "flg_id");
        if (EVENT_FLAGE_DATA* f = findFlag(evtFlgGlobalData, id)) cJSON_GetObjectItemValue(e, "status", &f->status);
    }
}

void saveGlobalEventFlagData() {
    std::string path = getSaveDataFullPath(SAVE_EVENT_FLAG);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* arr = cJSON_AddArrayToObject(doc.get(), "g_evt_flg_info");
    for (const auto& f : evtFlgGlobalData) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "flg_id", f.name.c_str());
        cJSON_AddNumberToObject(o, "status", f.status);
        cJSON_AddItemToArray(arr, o);
    }
    saveJsonDocument(doc.get(), path);
}

// A global flag hides a stage flag of the same name. When the name is unknown, status is left
// untouched, so callers should set it beforehand or check the result.
bool isGetEventFlageArrayOneData(const std::string& name, int* status) {
    const EVENT_FLAGE_DATA* f = findFlag(evtFlgGlobalData, name);
    if (!f) {
        if (auto* stage = stageFlags()) f = findFlag(*stage, name);
    }
    if (!f) return false;
    if (status) *status = f->status;
    return true;
}

void setEventFlageArrayOneData(const std::string& name, int status) {
    BattleSceneLink* scene = getScreenServices()->runningBattleScene();
    if (status == 1) {
        if (startsWith(name, kLuckyCatFlagPrefix)) {
            if (scene) {
                scene->record().luckyCatsFound += 1;
                int collected = 0;
                // Counted before the new status is stored below, so 0 means no cat had been found
                // earlier and the message marks the first one. Storing the flag first would make
                // the count at least 1 for a counted cat.
                getObatinNekoInfo(nullptr, &collected);
                if (collected == 0) scene->showFeedbackMessage("msg_luckydragon");
            }
            GamePlayCommonInfo::getInstance()->checkAchievementNeko();
        }
        if (scene && scene->hasHud()) scene->hudCheckWeeklyTargetInfo(name);
    }
    // The global list wins here as in the lookup, and the return keeps a stage flag of the same
    // name unchanged. An unknown name is ignored.
    if (EVENT_FLAGE_DATA* f = findFlag(evtFlgGlobalData, name)) {
        f->status = status;
        return;
    }
    if (scene) {
        if (EVENT_FLAGE_DATA* f = findFlag(scene->record().stageFlags, name)) f->status = status;
    }
}

// Clears only the running battle's flags; the global ones keep their values.
void resetPlayEventFlageArrayData() {
    if (auto* stage = stageFlags())
        for (auto& f : *stage) f.status = 0;
}

// ---- lucky cats ----

void initNekoFlagInfo() {
    neko_flag_info.clear();
    tmp_neko_info();
}

// The group number is the key: a group already listed is replaced in its place, so repeated calls
// don't make duplicates.
void addNekoFlagInfo(int group, int first, int last, const std::string& prefix) {
    for (auto& g : neko_flag_info) {
        if (g.group == group) {
            g = {group, first, last, prefix};
            return;
        }
    }
    neko_flag_info.push_back({group, first, last, prefix});
}

void tmp_neko_info() {
    // Six groups of 30 flags each, side by side without overlap: group 0 covers 0 to 29, group 2
    // covers 60 to 89, group 5 ends at 179.
    for (int g = 0; g < 6; ++g) addNekoFlagInfo(g, 30 * g, 30 * g + 29, kLuckyCatFlagPrefix);
}

std::vector<NEKO_FLAG_INFO>* getNekoFlagInfoArray() { return &neko_flag_info; }

// Adds up the status values of the group's flags, which equals the number found as long as each
// status is 0 or 1. Both ends of the range are included, numbers without a flag add nothing, and
// an unknown group gives 0.
int getNakoCount(int group) {
    for (const auto& g : neko_flag_info) {
        if (g.group != group) continue;
        long long sum = 0;
        // A group spans a few dozen flags; a damaged range is cut so the walk stays short.
        int last = std::min(g.last, g.first + 9999);
        for (int n = g.first; n <= last; ++n) {
            int s = 0;
            if (isGetEventFlageArrayOneData(luckyCatFlagName(n, g.prefix), &s)) sum += s;
        }
        // The sum is kept in 64 bits and limited only here, since damaged status values could
        // exceed an int.
        return int(std::clamp<long long>(sum, -2147483647LL, 2147483647LL));
    }
    return 0;
}

// Only cat flags whose second table field is "1" count, both for the total and for those found.
// Status 1 alone means found. Either pointer may be null when the caller needs just one number.
void getObatinNekoInfo(int* total, int* found) {
    int t = 0, f = 0;
    if (const auto* rows = GameFileDataInfo::getInstance()->getTable("global_event_flag_data")) {
        for (const auto& [key, row] : *rows) {
            if (!startsWith(key, kLuckyCatFlagPrefix) || table_text::field(row, 1) != "1") continue;
            ++t;
            const EVENT_FLAGE_DATA* flag = findFlag(evtFlgGlobalData, key);
            if (flag && flag->status == 1) ++f;
        }
    }
    if (total) *total = t;
    if (found) *found = f;
}

// Only the ids in state 2 are stored, without the state itself; entries in other states leave no
// trace in the file. With none in state 2 an empty array is written, replacing the earlier list.
void saveLuckyCataInfo(const std::vector<LUCKY_DRAGON_STATE>& list) {
    std::string path = getSaveDataFullPath(SAVE_LUCKY_CAT);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* arr = cJSON_AddArrayToObject(doc.get(), "nekoinfo");
    for (const auto& e : list)
        if (e.state == 2) cJSON_AddItemToArray(arr, cJSON_CreateString(e.id.c_str()));
    saveJsonDocument(doc.get(), path);
}
