// The player's band record and the three currencies with their save files. The main save of
// a leader slot, which holds the band, is data/progress/MainSave.h.
#pragma once

#include <string>

constexpr int kGemMax = 13532;
constexpr int kGoldMax = 9999999;
constexpr int kStoneMax = 13532;
constexpr int kGuildRankCount = 11;

struct _ST_GUILD {
    int rank = 0;
    int maxHero = 3;
    int fame = 0;
    int maxCombatHero = 1;  // the party size, 1 to 4
    int level = 0;
    float exp = 0.f;
    float maxExp = -10.f;  // level * 10 - 10
    std::string name = " ";
    std::string emblem = "emblem_band_0.png";
};

struct GUILD_RANK_DATA {
    int rank;
    int fame;
};
extern const GUILD_RANK_DATA kGuildRankData[kGuildRankCount];

struct _ST_GEM {
    int gem = 0;
    int gold = 0;
    int stone = 0;
};

_ST_GUILD* getGuildInfo();
_ST_GEM* getGemP();
int getGem();
int getGold();
int getStone();
// Negative amounts change nothing; sums are capped at the limits without overflowing.
void addGem(int n);
void addGold(int n);
void addStone(int n);
void useGem(int n);
void useGold(int n);
void useStone(int n);
void saveGemData();
void saveGoldData();
void loadGemData();
void loadGoldData();
void readGuildCurrencyGem(const std::string& text);
void readGuildCurrencyGold(const std::string& text);

void initGuild();

int getGuildRank();
int getGuildFame();
int getGuildRankWithFame(int fame);
bool addGuildFame(int n);
bool checkGuildRankUp();
float getGuildMaxEXPWithLevel(int level);
bool setGuildLevelUp(int level);
void guildLevelUp();
bool checkGuildLevelUp();
void addGuildExp(float n);
