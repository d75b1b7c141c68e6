/*
 * Turns save kinds into file paths, keeps single numbers in JSON key-value files, and downloads
 * https answers into memory. Per-slot kinds take the active slot from the shared slot record at
 * each call, so the slot must be set before they are used; otherwise the path is empty and the
 * operation does nothing. Number access reads and parses the file each time, and a store writes it
 * back whole. The old file names must be migrated before the first read, or existing saves are not
 * found.
 */
#include "data/SaveFiles.h"

#include <atomic>
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>

#include "data/Container.h"
#include "data/DataConfig.h"
#include "data/GameSeams.h"
#include "data/JsonHelpers.h"
#include "data/PlayHeroSlot.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace {

// The position is what counts: kKindFileIndex points into this table and the migration pairs it
// with the old names by index. Moving an entry would make existing saves unreachable. The last
// entry only marks the end.
const char* const kSaveFileNames[kSaveFileNameCount] = {
    "PEonbybjbm.dt", "XO7QvHC4w0.dt", "2qBut5mtS9.dt", "vSjXpt8OZA.dt", "zOYVtdPlxq.dt",
    "0BpdTY5tNk.dt", "8wwp5yyRPO.dt", "BGiojZaOi3.dt", "eLeWrbWRsV.dt", "kwsrYz9ODe.dt",
    "1GUmcf0oIx.dt", "4UzG9rnRZ6.dt", "rxsieRXIUV.dt", "78imXm3QwE.dt", "rYNrvY5ggN.dt",
    "fxaDSUWZ2r.dt", "4woTpqwxpJ.dt", "U4GBUd8As4.dt", "1z1Srwa7YW.dt", "q3AL5c1DYa.dt",
    "zCOSIuXHqx.dt", "4P46t2PmOO.dt", "kHhR39rcBc.dt", "xghrxef641.dt", "a0Faz9YlB3.dt",
    "60nvxWmdDc.dt", "DaOAZghwMX.dt", "f1AEMdf5FT.dt", "sZ8lsACW6Q.dt", "xI3WM8HaSA.dt",
    "tcOZd6Py97.dt", "lzGfYByRjp.dt", "KnHbTXZcfc.dt", "jLCBdbrVCk.dt", "JhtgxjGrpG.dt",
    "cpfEKvkUhC.dt", "egXKcdNs3g.dt", "PW2TjosuGp.dt", "EpbV0A9wcz.dt", "HJXOOPkYEz.dt",
    "HEFDm7RYBv.dt", "CVn44FQ4da.dt", "6TTABXPfj6.dt", "AxcKDJkL1D.dt", "PWNqqu6SbX.dt",
    "end.dat",
};

// Entry i is renamed to entry i of kSaveFileNames.
const char* const kOldSaveFileNames[kOldSaveFileNameCount] = {
    "sd_01.dat", "sd_02.dat", "sd_03.dat", "sd_04.dat", "sd_05.dat", "sd_06.dat", "sd_07.dat",
    "sd_08.dat", "sd_09.dat", "sd_10.dat", "sd_11.dat", "sd_12.dat", "sd_13.dat", "sd_14.dat",
    "sd_15.dat", "sd_16.dat", "sd_17.dat", "sd_18.dat", "sd_19.dat", "sd_20.dat", "sd_21.dat",
    "sd_22.dat", "sd_23.dat", "sd_24.dat", "sd_25.dat", "sd_26.dat", "sd_27.dat", "sd_28.dat",
    "sd_29.dat", "sd_30.dat", "sd_31.dat", "sd_32.dat", "sd_33.dat", "sd_34.dat", "sd_35.dat",
    "sd_36.dat", "sd_37.dat", "sd_38.dat", "sd_39.dat", "sd_40.dat", "sd_41.dat", "end.dat",
};

// File index of each kind (index 0 unused); per-slot kinds add the slot.
const int kKindFileIndex[kSaveKindLast + 1] = {
    -1, 0, 1, 4, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 24, 27, 28, 31, 32, 33, 36, 39, 40, 41, 44,
};

std::string writablePath() { return eng::FileUtils::getInstance()->getWritablePath(); }

// The kind's key-value object: the stored one when it parses as an object, else empty.
CJsonPtr loadKeyValueObject(const std::string& fullPath) {
    std::string text;
    // An absent or unreadable file is simply treated as empty; only text that was read but is not
    // a JSON object gets marked.
    if (!fullPath.empty() && getFileDataString(fullPath, text)) {
        CJsonPtr doc(cJSON_ParseWithLength(text.data(), text.size()));
        if (doc && cJSON_IsObject(doc.get())) return doc;
        noteUnreadableFile(fullPath);  // the next write keeps this text aside
    }
    return nullptr;
}

// Each number is stored as {"key": {"value": n}}. The whole file is loaded, changed and saved
// again, so the other keys survive.
bool storeNumber(const std::string& key, double value, int kind) {
    std::string path = getSaveDataFullPath(kind);
    if (path.empty() || key.empty()) return false;
    CJsonPtr doc = loadKeyValueObject(path);
    if (!doc) doc.reset(cJSON_CreateObject());
    if (!doc) return false;
    // cJSON compares keys here without regard to case, so two keys that differ only in case share
    // one entry.
    cJSON* entry = cJSON_GetObjectItem(doc.get(), key.c_str());
    if (entry && cJSON_IsObject(entry)) {
        // Only "value" is exchanged, which keeps any other members of the entry.
        cJSON* num = cJSON_CreateNumber(value);
        if (cJSON_GetObjectItem(entry, "value"))
            cJSON_ReplaceItemInObject(entry, "value", num);
        else
            cJSON_AddItemToObject(entry, "value", num);
    } else {
        // Covers a new key and an entry that is not an object. The latter is replaced rather than
        // added to, since adding would leave the key in the file twice.
        cJSON* fresh = cJSON_CreateObject();
        cJSON_AddNumberToObject(fresh, "value", value);
        if (entry)
            cJSON_ReplaceItemInObject(doc.get(), key.c_str(), fresh);
        else
            cJSON_AddItemToObject(doc.get(), key.c_str(), fresh);
    }
    return saveJsonDocument(doc.get(), path);
}

// False means that the file, the key or its number is missing, which lets callers choose their own
// default.
bool readNumber(const std::string& key, int kind, double* out) {
    std::string path = getSaveDataFullPath(kind);
    if (path.empty() || key.empty()) return false;
    CJsonPtr doc = loadKeyValueObject(path);
    if (!doc) return false;
    const cJSON* entry = cJSON_GetObjectItem(doc.get(), key.c_str());
    return entry && cJSON_IsObject(entry) && cJSON_GetObjectItemValue(entry, "value", out);
}

// Time 0 is common to all slots; time 1 belongs to the active slot, so slot 0 gives "st1_data". An
// empty result means there is no such time, and both callers then leave the store alone.
std::string savedTimeKey(int which) {
    if (which == 0) return "gtc_data";
    if (which == 1) {
        int slot = getPlayHeroSlotInfo()->slot;
        if (slot >= 0 && slot <= 2) return "st" + std::to_string(slot + 1) + "_data";
    }
    return {};
}

// Guards both strings below. The getters return copies, so a download keeps its own value while
// another thread sets a new one.
std::mutex g_settingsMutex;
std::string g_serverUrl = data_config::kEventServer;
std::string g_caFile = data_config::kCaFile;

}  // namespace

const char* saveFileNameAt(int index) {
    return index >= 0 && index < kSaveFileNameCount ? kSaveFileNames[index] : "";
}

const char* oldSaveFileNameAt(int index) {
    return index >= 0 && index < kOldSaveFileNameCount ? kOldSaveFileNames[index] : "";
}

// Must agree with kKindFileIndex: each kind listed here needs three consecutive entries in the
// name table, one per slot.
bool isSlotSaveKind(int kind) {
    switch (kind) {
        case 2: case 3: case 9: case 13: case 14: case 16: case 19: case 20: case 23: return true;
        default: return false;
    }
}

// For example, kind 9 starts at index 12, so slot 2 gives index 14. A per-slot kind without a
// valid slot gives an empty name instead of another slot's file.
std::string saveDataFilenameForSlot(int kind, int slot) {
    if (kind < kSaveKindFirst || kind > kSaveKindLast) return {};
    int index = kKindFileIndex[kind];
    if (isSlotSaveKind(kind)) {
        if (slot < 0 || slot > 2) return {};
        index += slot;
    }
    return saveFileNameAt(index);
}

// Leaves name untouched when there is no file, which is why getSaveDataFullPath starts from an
// empty string.
void getSaveDataFilename(int kind, std::string& name) {
    std::string n = saveDataFilenameForSlot(kind, getPlayHeroSlotInfo()->slot);
    if (!n.empty()) name = n;
}

std::string getSaveDataFullPath(int kind) {
    std::string name;
    getSaveDataFilename(kind, name);
    if (name.empty()) return {};
    return writablePath() + name;
}

int getIntegerForKey(const std::string& key, int kind) {
    double v = 0;
    // v != v is true only for NaN, which cannot be converted to an integer.
    if (!readNumber(key, kind, &v) || v != v) return 0;
    // Converting a double outside the int range is undefined, so it is clamped first: 3000000000
    // reads as 2147483647.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

bool setIntegerForKey(const std::string& key, int value, int kind) { return storeNumber(key, value, kind); }

int64_t getInteger64ForKey(const std::string& key, int kind) {
    double v = 0;
    if (!readNumber(key, kind, &v) || v != v) return 0;
    // Unlike the int version, a value out of range reads as 0. The bound lies a little below the
    // int64 limit of about 9.22e18.
    if (v >= 9.0e18 || v <= -9.0e18) return 0;
    return int64_t(v);
}

// The number passes through a double, so it is exact only up to 2^53 (9007199254740992); larger
// values may be rounded.
bool setInteger64ForKey(const std::string& key, int64_t value, int kind) {
    return storeNumber(key, double(value), kind);
}

namespace {
// Gives out numbers that rise by one, counted separately for each key format and slot. An absent
// key reads as 0, so the first number is 1; with slot 1 and 7 stored under "HERO_PKEY_1" the next
// is 8.
int nextSlotNumber(const char* fmt) {
    int slot = getPlayHeroSlotInfo()->slot;
    char key[32];
    std::snprintf(key, sizeof key, fmt, slot);
    int last = getIntegerForKey(key, SAVE_KEY_VALUE);
    if (last == std::numeric_limits<int>::max()) {
        // Only a damaged or edited store gets here; adding one would overflow.
        ENG_ERROR("save: %s is at its largest value; no further number is given out", key);
        return last;
    }
    int next = last + 1;
    setIntegerForKey(key, next, SAVE_KEY_VALUE);
    return next;
}
}  // namespace

int getUserHeroPKey() { return nextSlotNumber("HERO_PKEY_%d"); }
int getUserItemPKey() { return nextSlotNumber("ITEM_PKEY_%d"); }

void setDataSavedTime(int which) {
    std::string key = savedTimeKey(which);
    if (!key.empty()) setInteger64ForKey(key, game_seams::nowSeconds(), SAVE_KEY_VALUE);
}

// Returns 0 when no time was stored or no slot is active.
int64_t getDataSavedTime(int which) {
    std::string key = savedTimeKey(which);
    return key.empty() ? 0 : getInteger64ForKey(key, SAVE_KEY_VALUE);
}

void changeDataFileName_1_06() {
    std::string base = writablePath();
    for (int i = 0; i < kOldSaveFileNameCount; ++i) {
        std::string from = base + kOldSaveFileNames[i];
        std::string to = base + kSaveFileNames[i];
        // Opening the file only tests that it exists; names that are absent, or were already
        // moved, are skipped.
        FILE* f = std::fopen(from.c_str(), "rb");
        if (!f) continue;
        std::fclose(f);
        if (std::rename(from.c_str(), to.c_str()) != 0)
            ENG_WARN("save: cannot move %s to %s", from.c_str(), to.c_str());
    }
}

bool runSaveFileNameMigrationOnce() {
    eng::UserDefault* ud = eng::UserDefault::getInstance();
    if (ud->hasKey(kSaveNameMigrationKey)) return false;
    changeDataFileName_1_06();
    // Set after the renames, so a run that is interrupted starts again next time and moves what is
    // left.
    ud->setIntegerForKey(kSaveNameMigrationKey, 1);
    return true;
}

void delAllLocalSavedDataFile() {
    std::string base = writablePath();
    // With each file goes the copy a replaced damaged file left (writeFileAtomically).
    auto removeWithKeptCopy = [](const std::string& file) {
        std::remove(file.c_str());
        std::remove((file + kDamagedFileSuffix).c_str());
    };
    // The bound leaves out the end marker of the table.
    for (int i = 0; i < kSaveFileNameCount - 1; ++i) removeWithKeptCopy(base + kSaveFileNames[i]);
    // The statistics file is not in the name table and needs its own call.
    removeWithKeptCopy(base + kStatisticsFileName);
}

// ---- download ----

size_t callback_write_memory(void* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* buf = static_cast<html_context_data*>(userdata);
    // A result different from size * nmemb makes libcurl abort the transfer, so returning 0 is how
    // this callback stops it. The division detects an overflow before the product is formed.
    if (!buf || (nmemb != 0 && size > SIZE_MAX / nmemb)) return 0;
    size_t n = size * nmemb;
    if (n == 0) return 0;
    // Comparing with the remaining room avoids a sum that could overflow; the first test keeps the
    // subtraction from wrapping.
    if (buf->size > kMaxDownloadBytes || n > kMaxDownloadBytes - buf->size) {
        ENG_WARN("download: answer larger than %zu bytes; stopped", kMaxDownloadBytes);
        return 0;
    }
    try {
        buf->data.resize(buf->size);  // keep the count and the bytes in step
        // Reserving inside the try block means the append below needs no allocation, so no
        // exception passes through libcurl's C code.
        buf->data.reserve(buf->size + n + 1);
    } catch (const std::exception&) {
        // The buffer cannot grow: keep what arrived and stop the transfer.
        ENG_WARN("download: no memory for %zu more bytes; stopped", n);
        return 0;
    }
    buf->data.append(static_cast<const char*>(ptr), n);
    buf->size += n;
    return n;
}

// Releases the content, not the structure itself, which can then be used for another download.
void delSeverRevDataInfo(html_context_data* buffer) {
    if (!buffer) return;
    buffer->data.clear();
    buffer->data.shrink_to_fit();
    buffer->size = 0;
}

std::string getEventServerBaseUrl() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_serverUrl;
}
void setEventServerBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_serverUrl = url;
}
std::string getDownloadCaFile() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_caFile;
}
void setDownloadCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_caFile = path;
}

namespace {
std::atomic<long> g_downloadSeconds{kDefaultDownloadSeconds};
}
long getDownloadTimeLimit() { return g_downloadSeconds.load(); }
// Zero or less restores the default; libcurl would take a timeout of 0 as no limit.
void setDownloadTimeLimit(long seconds) { g_downloadSeconds.store(seconds > 0 ? seconds : kDefaultDownloadSeconds); }

// True only for a complete transfer with status 200. Data is appended to what the buffer already
// holds, so clear it before reuse; after a failure it may contain part of an answer.
bool getSeverDataSaveMemory(html_context_data* buffer, const std::string& url) {
    if (!buffer) return false;
    if (url.rfind("https://", 0) != 0) {
        ENG_WARN("download: refused '%s' (only https is fetched)", url.substr(0, 80).c_str());
        return false;
    }
    static std::once_flag curlInit;
    // The global set-up must happen once before the first handle is made, even when downloads
    // start on several threads.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    char urlBuf[512] = {};
    std::strncpy(urlBuf, url.c_str(), sizeof urlBuf - 1);
    std::string caFile = getDownloadCaFile();

    CURL* curl = curl_easy_init();
    if (!curl) return false;
    // Each option depends on the ones before it: if one is refused, the rest are skipped and no
    // transfer runs with incomplete settings.
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, urlBuf) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L) == CURLE_OK;
    // A server that stops sending must not hold the worker for ever.
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    // Together with the limit above: less than 1 byte per second for 30 seconds ends the transfer.
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT, getDownloadTimeLimit()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, callback_write_memory) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, buffer) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // The value 2 requires the certificate to match the host name.
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // With an empty path libcurl keeps its own default certificates.
    if (ok && !caFile.empty()) ok = curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    if (ok) {
        CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK) {
            ENG_WARN("download: %s", curl_easy_strerror(rc));
            ok = false;
        }
    }
    long code = 0;
    // Redirects are not followed by default, so a 3xx answer also ends here as a failure.
    if (ok) ok = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
    // Failures above only clear ok instead of returning, so the handle is released on every path.
    curl_easy_cleanup(curl);
    return ok;
}
