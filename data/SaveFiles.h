// Save kinds and their files, the integer key-value stores kept in save kinds 5, 19 and 11,
// per-slot numbering of heroes and items, save times, the one-time move from the older
// file names, the wipe, and the download of the server's event document into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kSaveKindFirst = 1;
constexpr int kSaveKindLast = 24;
constexpr int kSaveFileNameCount = 46;  // the last, "end.dat", is never used
constexpr int kOldSaveFileNameCount = 42;
// The engine key-value store's key that marks the move from the older file names as done.
constexpr const char* kSaveNameMigrationKey = "ify479xqd";
constexpr const char* kStatisticsFileName = "dev_stic_info.dat";

// Save kinds by name (the numbers are fixed).
enum SaveKind {
    SAVE_GEM = 1, SAVE_GOLD = 2, SAVE_GUILD = 3, SAVE_FORMATION = 4, SAVE_KEY_VALUE = 5,
    SAVE_ACTION_HERO = 6, SAVE_OPEN_SOLDIER = 7, SAVE_SERVER_EVENT = 8, SAVE_EVENT_FLAG = 9,
    SAVE_ACHIEVEMENT = 10, SAVE_SERVER_EVENT_DONE = 11, SAVE_INBOX = 12, SAVE_OPEN_TITLE = 13,
    SAVE_LUCKY_CAT = 14, SAVE_OPTION = 15, SAVE_OPEN_RECIPE = 16, SAVE_HERO_SLOT_TYPE = 17,
    SAVE_UNUSED_18 = 18, SAVE_SLOT_KEY_VALUE = 19, SAVE_BUY_PACKAGE = 20, SAVE_WEEKLY_DUNGEON = 21,
    SAVE_SHOP_BUY = 22, SAVE_MEDAL = 23, SAVE_PINK_BOX = 24,
};

// The current file name of index 0 to 45 ("" outside).
const char* saveFileNameAt(int index);
// The older name of index 0 to 41 ("sd_01.dat" ... "sd_41.dat", "end.dat"; "" outside).
const char* oldSaveFileNameAt(int index);
// True for the nine kinds that have one file per leader slot.
bool isSlotSaveKind(int kind);

// Sets name to the kind's file name (no path) for the active leader slot. For a kind
// outside 1 to 24, or a per-slot kind while no slot 0 to 2 is active, name is left as given.
void getSaveDataFilename(int kind, std::string& name);
// The same for an explicit slot; "" when there is no such file.
std::string saveDataFilenameForSlot(int kind, int slot);
// Writable path + the kind's file name; "" when there is none.
std::string getSaveDataFullPath(int kind);

// The integer stored under key in the kind's key-value file, or 0 (missing or damaged file,
// missing key or "value"). A damaged file is replaced by the next write; its bytes are kept
// beside it (writeFileAtomically).
int getIntegerForKey(const std::string& key, int kind);
// Stores value under key and rewrites the kind's file whole. False when not written.
bool setIntegerForKey(const std::string& key, int value, int kind);
// The same for values that need 64 bits (times in seconds since 1970).
int64_t getInteger64ForKey(const std::string& key, int kind);
bool setInteger64ForKey(const std::string& key, int64_t value, int kind);

// The next hero and item number of the active slot (the first is 1); each call consumes one.
int getUserHeroPKey();
int getUserItemPKey();

// which 0: the global save time "gtc_data"; 1: the active slot's ("st1_data" to "st3_data").
void setDataSavedTime(int which);
int64_t getDataSavedTime(int which);

// Moves writable path + old name i to writable path + current name i for i in 0 to 41,
// replacing a file under the current name; missing old files are skipped.
void changeDataFileName_1_06();
// Runs the move above once per installation, guarded by the engine key-value store's key
// "ify479xqd". Returns whether it ran now.
bool runSaveFileNameMigrationOnce();

// Deletes the 45 save files (indices 0 to 44) and the statistics file from the writable path,
// with the kept copies of damaged ones.
void delAllLocalSavedDataFile();

// Download buffer: the received bytes, always zero-terminated (std::string), and their count.
struct html_context_data {
    std::string data;
    size_t size = 0;
};
// The most a download may bring; a larger answer fails the download.
constexpr size_t kMaxDownloadBytes = size_t(8) << 20;

// HTTPS GET of url (at most 511 characters kept) into buffer: a 5-second connect time-out,
// an overall limit (getDownloadTimeLimit), peer and host certificate checks on, no
// redirects; an address that is not https is refused unsent. True only on status 200. A failed
// download may leave a partial body, which the caller discards.
bool getSeverDataSaveMemory(html_context_data* buffer, const std::string& url);
// The transfer's write function (userdata is the html_context_data).
size_t callback_write_memory(void* ptr, size_t size, size_t nmemb, void* userdata);
// Empties the buffer.
void delSeverRevDataInfo(html_context_data* buffer);

// Settings of the download: the event server's base address (scheme://host[:port]) and the
// certificate authority file ("" for the system's store). Defaults come from the build.
std::string getEventServerBaseUrl();
void setEventServerBaseUrl(const std::string& url);
std::string getDownloadCaFile();
void setDownloadCaFile(const std::string& path);
// The most seconds one download may take from start to end (a stalled server fails it).
constexpr long kDefaultDownloadSeconds = 20;
long getDownloadTimeLimit();
void setDownloadTimeLimit(long seconds);
