/*
 * Holds the material stash and the mine record as two program-wide objects and moves them to and
 * from JSON. Order matters: the definitions fill the stash first, and loadMaterialJson then only
 * overwrites amounts of numbers already present, so saved amounts read into an empty stash are
 * dropped. The amounts set here pass through clampAmount. Nothing here takes a lock.
 */
#include "data/records/Materials.h"

#include <limits>

#include "data/records/RecordTables.h"
#include "data/store/JsonHelpers.h"
#include "engine/base/Log.h"

namespace {

MaterialStash g_stash;
_ST_MINE_INFO g_mine;

int clampAmount(long long v) {
    if (v < 0) return 0;
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return int(v);
}

// The material number of an entry: an integer, or a text that is all digits.
bool materialNumber(const cJSON* entry, int* out) {
    const cJSON* id = cJSON_GetObjectItem(entry, "id");
    if (cJSON_IsNumber(id)) {
        double d = id->valuedouble;
        // The range is tested before the cast, because converting a double that does not fit is
        // undefined. The last test refuses fractions: 12.5 casts to 12, which no longer equals it.
        if (d < 0 || d > std::numeric_limits<int>::max() || d != double(static_cast<long long>(d))) return false;
        *out = int(d);
        return true;
    }
    if (cJSON_IsString(id) && id->valuestring && *id->valuestring) {
        std::string s = id->valuestring;
        // Nine digits reach 999999999 at most, which fits an int, so the conversion cannot
        // overflow. The ten-digit text "2147483647" is refused, though the same value as a JSON
        // number is accepted.
        if (s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        *out = records::toInt(s);
        return true;
    }
    return false;
}

}  // namespace

MaterialStash* getMaterialStashP() { return &g_stash; }

void initMaterialStash() { g_stash.clear(); }

bool readMaterialData(const std::string& jsonText, MaterialStash& stash) {
    CJsonPtr doc(cJSON_Parse(jsonText.c_str()));
    if (!doc) {
        ENG_WARN("materials: the material document is not JSON");
        return false;
    }
    const cJSON* list = cJSON_GetObjectItem(doc.get(), "materialdata");
    if (!cJSON_IsArray(list)) {
        ENG_WARN("materials: the material document has no \"materialdata\" array");
        return false;
    }
    MaterialStash read;
    int index = 0;
    // The index also counts skipped entries, so a message gives the entry's position in the array.
    for (const cJSON* e = list->child; e; e = e->next, ++index) {
        _ST_MATERIAL m;
        if (!cJSON_IsObject(e) || !materialNumber(e, &m.id)) {
            ENG_WARN("materials: entry %d has no material number; skipped", index);
            continue;
        }
        // Without this test the assignment below would let a later repeat overwrite the first
        // entry.
        if (read.count(m.id)) {
            ENG_WARN("materials: material %d is listed twice; the first is kept", m.id);
            continue;
        }
        m.icon = getJsonString(e, "icon");
        m.name = getJsonString(e, "name");
        m.desc = getJsonString(e, "desc");
        int value = 0;
        if (cJSON_GetObjectItemValue(e, "value", &value)) m.value = clampAmount(value);
        read[m.id] = m;
    }
    // The old records go into the local map and are destroyed on return, so pointers taken earlier
    // from the replaced stash must not be used again.
    stash.swap(read);
    return true;
}

bool loadMaterialDataFile(const std::string& file) {
    std::string text = getJsonDataString(file);
    if (text.empty()) {
        ENG_WARN("materials: %s is missing", file.c_str());
        return false;
    }
    return readMaterialData(text, g_stash);
}

// The pointer leads into the map itself. Adding other numbers does not move it, but clearing or
// reloading the stash ends its life.
_ST_MATERIAL* getMaterialInfo(int number) {
    auto it = g_stash.find(number);
    return it == g_stash.end() ? nullptr : &it->second;
}

int getMaterialValue(int number) {
    const _ST_MATERIAL* m = getMaterialInfo(number);
    return m ? m->value : 0;
}

bool setMaterialValue(int number, int value) {
    _ST_MATERIAL* m = getMaterialInfo(number);
    if (!m) return false;
    m->value = clampAmount(value);
    return true;
}

bool addMaterialValue(int number, int n) {
    _ST_MATERIAL* m = getMaterialInfo(number);
    if (!m) return false;
    // The sum is formed in long long so that it cannot wrap: 2147483647 + 1 becomes 2147483648 and
    // is clamped back to 2147483647, while 3 + (-5) ends at 0.
    m->value = clampAmount((long long)m->value + n);
    return true;
}

cJSON* saveMaterialJson(const MaterialStash& stash) {
    cJSON* array = cJSON_CreateArray();
    for (const auto& [number, m] : stash) {
        cJSON* pair = cJSON_CreateObject();
        cJSON_AddNumberToObject(pair, "id", number);
        cJSON_AddNumberToObject(pair, "value", m.value);
        cJSON_AddItemToArray(array, pair);
    }
    return array;
}

void loadMaterialJson(const cJSON* array, MaterialStash& stash) {
    if (!cJSON_IsArray(array)) return;
    for (const cJSON* e = array->child; e; e = e->next) {
        int number = -1;
        int value = 0;
        if (!cJSON_IsObject(e) || !materialNumber(e, &number)) continue;
        auto it = stash.find(number);
        // An unknown number or an unreadable amount leaves the stash as it was. When a number is
        // repeated the last amount wins, unlike in readMaterialData.
        if (it == stash.end() || !cJSON_GetObjectItemValue(e, "value", &value)) continue;
        it->second.value = clampAmount(value);
    }
}

_ST_MINE_INFO* getMineInfoP() { return &g_mine; }

void initMineInfo(_ST_MINE_INFO* mine) {
    if (mine) *mine = _ST_MINE_INFO();
}

cJSON* saveMineJson(const _ST_MINE_INFO* mine) {
    cJSON* doc = cJSON_CreateObject();
    cJSON_AddNumberToObject(doc, "storage", mine ? mine->storage : kMineStorageDefault);
    return doc;
}

bool loadMineJson(const cJSON* doc, _ST_MINE_INFO* mine) {
    if (!mine || !cJSON_IsObject(doc)) return false;
    int storage = 0;
    // A refused storage value still gives true, since the result only tells whether there was an
    // object to read.
    if (cJSON_GetObjectItemValue(doc, "storage", &storage) && storage >= 0) mine->storage = storage;
    return true;
}
