/*
 * Holds one band record and one set of three currencies in memory and moves the currencies to and
 * from their two save files. Adding or spending changes the amount and then writes both files at
 * once, while loading clamps what was stored. Fame drives the rank through a threshold table, and
 * experience drives the level through a linear requirement. Neither of these two is written to
 * disk here.
 */
#include "data/records/Guild.h"

#include <algorithm>
#include <filesystem>

#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/store/AtomicFile.h"
#include "data/store/FileContainer.h"
#include "data/store/JsonHelpers.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

// Thresholds must rise from row to row, because getGuildRankWithFame counts the rows lying below
// the fame instead of searching for one.
const GUILD_RANK_DATA kGuildRankData[kGuildRankCount] = {
    {0, 0}, {1, 18}, {2, 45}, {3, 80}, {4, 120}, {5, 160}, {6, 200}, {7, 250}, {8, 320}, {9, 400}, {10, 500},
};

namespace {

_ST_GUILD m_myGuild;
// getGemP hands out this record itself, so a write through that pointer skips both the caps and
// the save.
_ST_GEM m_gem;

// a + n within [0, cap], computed wide so that no sum overflows.
int cappedAdd(int a, int n, int cap) { return int(std::clamp<long long>((long long)a + n, 0, cap)); }

bool readContainer(const std::string& fullPath, std::string& text) {
    // Stops on an empty path or an absent file, so the loaders keep the amounts already in memory.
    if (fullPath.empty() || !std::filesystem::exists(fullPath)) return false;
    return getFileDataString(fullPath, text);
}

}  // namespace

// ---- records and currencies ----

_ST_GUILD* getGuildInfo() { return &m_myGuild; }
_ST_GEM* getGemP() { return &m_gem; }
int getGem() { return m_gem.gem; }
int getGold() { return m_gem.gold; }
int getStone() { return m_gem.stone; }

void addGem(int n) {
    if (n < 0) return;
    m_gem.gem = cappedAdd(m_gem.gem, n, kGemMax);
    saveGemData();
}

void addGold(int n) {
    if (n < 0) return;
    m_gem.gold = cappedAdd(m_gem.gold, n, kGoldMax);
    saveGemData();
}

void addStone(int n) {
    if (n < 0) return;
    m_gem.stone = cappedAdd(m_gem.stone, n, kStoneMax);
    saveGemData();
}

namespace {
void useCurrency(int& held, int n) {
    // Too small a balance changes nothing and reports nothing, so a caller that must know whether
    // it was paid has to compare first: 5 held and 8 asked leaves 5.
    if (n < 0 || held < n) return;
    held = std::max(0, held - n);
    // held refers into m_gem, so the save already sees the reduced amount.
    saveGemData();
}
}  // namespace

void useGem(int n) { useCurrency(m_gem.gem, n); }
void useGold(int n) { useCurrency(m_gem.gold, n); }
void useStone(int n) { useCurrency(m_gem.stone, n); }

void saveGemData() {
    std::string path = getSaveDataFullPath(SAVE_GEM);
    if (!path.empty()) {
        CJsonPtr doc(cJSON_CreateObject());
        cJSON_AddNumberToObject(doc.get(), "gem", m_gem.gem);
        saveJsonDocument(doc.get(), path);
    }
    // Gold and stone live in a second file, and the add and use functions rely on this call to
    // store them too.
    saveGoldData();
}

void saveGoldData() {
    std::string path = getSaveDataFullPath(SAVE_GOLD);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON_AddNumberToObject(doc.get(), "gold", m_gem.gold);
    cJSON_AddNumberToObject(doc.get(), "stone", m_gem.stone);
    saveJsonDocument(doc.get(), path);
}

void readGuildCurrencyGem(const std::string& text) {
    // Zeroed before parsing, so unreadable text or a missing number gives 0 and not the previous
    // slot's amount.
    m_gem.gem = 0;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc) return;
    int gem = 0;
    if (cJSON_GetObjectItemValue(doc.get(), "gem", &gem)) m_gem.gem = std::clamp(gem, 0, kGemMax);
}

void readGuildCurrencyGold(const std::string& text) {
    m_gem.gold = 0;
    m_gem.stone = 0;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc) return;
    int v = 0;
    if (cJSON_GetObjectItemValue(doc.get(), "gold", &v)) m_gem.gold = std::clamp(v, 0, kGoldMax);
    if (cJSON_GetObjectItemValue(doc.get(), "stone", &v)) m_gem.stone = std::clamp(v, 0, kStoneMax);
}

void loadGemData() {
    std::string text;
    if (readContainer(getSaveDataFullPath(SAVE_GEM), text)) readGuildCurrencyGem(text);
    // The slot's gold and stone are read even without a gem file, so that the next save of
    // the currencies does not overwrite them with zero.
    loadGoldData();
}

void loadGoldData() {
    std::string text;
    if (readContainer(getSaveDataFullPath(SAVE_GOLD), text)) readGuildCurrencyGold(text);
}

// ---- band ----

void initGuild() {
    m_myGuild = _ST_GUILD();
    // Clearing the band destroys the heroes the party points to, so the party has to be emptied
    // along with it. The currencies stay.
    getBandListP()->clear();
    getPartyListP()->clear();
}

// ---- fame and level ----

int getGuildRank() { return m_myGuild.rank; }
int getGuildFame() { return m_myGuild.fame; }

// The comparison is strict: fame 0 gives 0, 18 gives 1 and 19 gives 2. Above 500 all eleven rows
// count, which the cap brings back to 10.
int getGuildRankWithFame(int fame) {
    int rank = 0;
    for (const auto& r : kGuildRankData)
        if (r.fame < fame) ++rank;
    return std::min(rank, 10);
}

bool checkGuildRankUp() {
    int rank = getGuildRankWithFame(m_myGuild.fame);
    bool rose = rank > m_myGuild.rank;
    // Stored even when it is lower, so lost fame can reduce the rank; only a rise returns true.
    m_myGuild.rank = rank;
    return rose;
}

bool addGuildFame(int n) {
    m_myGuild.fame = int(std::clamp<long long>((long long)m_myGuild.fame + n, INT32_MIN, INT32_MAX));
    return checkGuildRankUp();
}

// Level 0 gives -10, level 1 gives 0 and level 5 gives 40.
float getGuildMaxEXPWithLevel(int level) { return float(level) * 10.f - 10.f; }

bool setGuildLevelUp(int level) {
    if (level < 0 || level > 300) return false;
    m_myGuild.level = level;
    m_myGuild.maxExp = getGuildMaxEXPWithLevel(level);
    m_myGuild.exp = 0.f;
    return true;
}

// Keeps exp and has no cap of its own, unlike setGuildLevelUp, which zeroes exp; the limit of 300
// is checked by the loop in checkGuildLevelUp.
void guildLevelUp() {
    m_myGuild.level += 1;
    m_myGuild.maxExp = getGuildMaxEXPWithLevel(m_myGuild.level);
}

bool checkGuildLevelUp() {
    bool up = false;
    // exp does not change while levelling, so the requirement grows past it; the level cap
    // of setGuildLevelUp ends the loop as well.
    while (m_myGuild.maxExp <= m_myGuild.exp && m_myGuild.level < 300) {
        // With 25 exp at level 2 the requirement goes from 10 to 20 to 30, so the loop ends at
        // level 4 with exp still 25.
        guildLevelUp();
        up = true;
    }
    return up;
}

void addGuildExp(float n) {
    m_myGuild.exp += n;
    checkGuildLevelUp();
}
