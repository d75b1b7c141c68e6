// Records and operations of neighbouring areas of the game data that the band, hero, item,
// box and achievement records use: game progress and acts, the active-slot and pink-box
// save files, the starting set-up of leader heroes, medals and play statistics.
//
// INTERIM: the definitions in data/ProgressInterim.cpp are minimal working versions, kept
// together so that the owners of progress, id lists, slot start, medals and statistics can
// replace them (delete that file and define the same names). The structures below hold
// only the fields used here; their owners extend them.
#pragma once

#include <cjson/cJSON.h>

#include <map>
#include <string>
#include <vector>

struct _ST_J_HERO_INFO;

// ---- game progress, acts and stages ----

// One reward line: an "rwt_" type or a message keyword, an item or skill id, a number.
struct _ST_REWARD_DATA_INFO {
    std::string type;
    std::string item;
    int num = 0;
};

struct _ST_STAGE_OBJECT {
    std::string actId;
    std::string id;
    std::string type;
    bool open = false;
    int bestScore = 0;
    int luckyCatsFound = 0;
    int highestGold = 0;
};

struct _ST_ACT_DATA {
    std::string id;
    bool unlocked = false;
    int episode = 0;
    std::map<std::string, _ST_STAGE_OBJECT> stages;    // by id
    std::map<std::string, _ST_STAGE_OBJECT> dungeons;  // by id
    std::string first;                                  // the stage that opens with the act
};

struct _ST_GAME_PROGRESS {
    std::string actId;
    std::string stageId = "-1";
    int exeCount = 0;
    std::vector<_ST_ACT_DATA> acts;  // ascending act id
    _ST_ACT_DATA* currentAct = nullptr;
};

_ST_GAME_PROGRESS* getGameProgressP();
void initGameProgress();
// A copy of the act, or an empty act with id "-1".
_ST_ACT_DATA getActDataWithId(const std::string& actId);
bool isActUnlocked(const std::string& actId);
// Marks the act unlocked; true when its first stage was newly opened.
bool unlockAct(const std::string& actId);
void setCurrentAct(const char* actId);
_ST_STAGE_OBJECT* getActStageObjectP(const std::string& actId, const std::string& stageId);
// The "gameprogress" object of the main save (a new object the caller owns).
cJSON* saveGameProgressJson();
// Lays a saved "gameprogress" object over the loaded acts; true when "stages" was read.
bool loadGameProgress(const cJSON* json);

// ---- leader slot, id lists and counters ----

// Reads the active leader hero and slot (save kind 6); the slot becomes the active one.
// An absent file leaves both outputs unchanged.
void loadHeroSlotActionHeroData(std::string& heroId, int& slot);
void saveHeroSlotActionHeroData(const std::string& heroId, int slot);

// The pink box counters of the common play info (save kind 24 under "pink_info").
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
void loadPinkBoxOpenDataFromFileData();

// ---- new-game set-up of leader heroes ----

// Starting upgrades of the three leader heroes (nothing for other heroes).
void initHeroUpgradeData(_ST_J_HERO_INFO* hero);
// Starting equipment slots of the three leader heroes: -1, -1, -1, -2, -2, -1.
void initHeroEquipSlotData(_ST_J_HERO_INFO* hero);

// ---- common play info, medals and statistics ----

struct GAME_ACHIEVEMENT_INFO;
// The achievement progress list of the common play info.
std::vector<GAME_ACHIEVEMENT_INFO>* getGameAchievementInfoListP();
// Whether the medal is owned (the medal records of the common play info).
bool isMedalOwned(const std::string& medalId);
// Counts a box obtained in the play statistics of the active slot.
void statisticAddObtainBoxInfo(const std::string& boxId);

namespace interim_testing {
// Marks a medal owned or not in the interim medal records (tests only).
void setMedalOwned(const std::string& medalId, bool owned);
}  // namespace interim_testing
