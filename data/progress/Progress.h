// The progress record of the active leader slot: every act with its stages and act
// dungeons, the player's state on each (open, best gold haul, lucky cats found, highest
// gold haul), the current act and stage, the surprise-monster countdown and the weekly
// dungeon data. Act definitions are the shipped act documents listed by "act_data"; the
// player's state is laid over them from the "gameprogress" object of the main save.
#pragma once

#include <cjson/cJSON.h>

#include <map>
#include <string>
#include <vector>

#include "data/records/RewardLine.h"

struct _ST_STAGE_PLAY;

struct _ST_STAGE_MAP_INFO {
    std::string id;
    int x = 0, y = 0, zorder = 0;
};

struct _ST_STAGE_MAP {
    std::string event;  // the stage event script file
    std::string bgcolor, bgimg, sound;
    std::vector<_ST_STAGE_MAP_INFO> maps;  // "mapinfo", in array order
};

struct _ST_STAGE_CONDITION {
    std::string leader;
    int number = -1;
    int rec = 0;
    int grade = 0;    // leaderboard points granted by a win
    int mastery = 0;  // lucky cats needed
    int f = 0, w = 0, m = 0, n = 0, e = 0;
};

struct _ST_REWARD_INFO {
    struct {
        std::string id;  // a "reward_data" key
        int exp = 0;
    } exprwd;
    struct {
        std::vector<std::string> idrwd;
        std::vector<_ST_REWARD_DATA_INFO> rwd;
    } clear;
    struct {
        float scr = 0.f;   // gold for two stars
        float scr2 = 0.f;  // gold for three stars
        std::vector<std::string> idscr;
        std::vector<_ST_REWARD_DATA_INFO> rwd;
    } score;
};

// One stage, act dungeon or weekly dungeon.
struct _ST_STAGE_OBJECT {
    std::string actId;  // "weekly_dungeon" for weekly dungeons
    std::string id;
    std::string nextStage;
    std::string type;  // the layout of its icon ("Res/%s.csb"); "wave" for a weekly wave dungeon
    std::string icon;  // weekly dungeons only
    int episode = 0;
    int level = 0;
    int point = 0;
    bool open = false;
    int ax = 0, ay = 0;
    std::string name, desc;
    int bestScore = 0;       // best gold haul of a win; at least 1 once won
    int luckyCatsFound = 0;
    int highestGold = 0;
    _ST_STAGE_MAP map;
    _ST_STAGE_CONDITION condition;
    std::vector<int> luckyCatFlags;
    _ST_REWARD_INFO reward;
    std::vector<std::string> opendungeon;
};

struct _ST_ACT_DATA {
    std::string id;
    bool unlocked = false;
    int episode = 0;
    int valueA = 0, valueB = 0;  // the 9th and 10th fields of the act's row
    std::map<std::string, _ST_STAGE_OBJECT> stages;
    std::map<std::string, _ST_STAGE_OBJECT> dungeons;
    int width = 0, height = 0;
    std::string first;  // the stage that opens with the act
    std::string intro, ending;
};

// One weekly dungeon entry or weekly reward.
struct _EVT_WD_DATA {
    int no = -1;  // entry number; for score rewards the score needed
    std::string id;
    int exp = 0;
    std::string rwdt = "-1";
    std::string value = "-1";
    int num = 0;
    bool clear = false;  // cleared; for rewards: received
    bool isGet = false;  // shown to the player
};

struct _ST_GAME_PROGRESS {
    std::string actId;
    std::string stageId = "-1";
    int exeCount = 0;  // wins left before the surprise monster is armed
    std::vector<_ST_ACT_DATA> acts;  // ascending act id
    std::string weeklyCode = "-1";
    std::map<std::string, _ST_STAGE_OBJECT> weeklyDungeons;
    int weeklyListCount = 1;
    std::string weeklyValue;
    int weeklyNum = -1;  // the event's last day, yyyymmdd
    std::vector<std::vector<_EVT_WD_DATA>> weeklyLists;
    std::vector<_EVT_WD_DATA> firstClearRewards;
    std::vector<_EVT_WD_DATA> scoreRewards;
    _ST_ACT_DATA* currentAct = nullptr;  // an element of acts; set only by setCurrentAct
};

constexpr const char* kMasteryIconStageType = "part_act_dun_mastery_icon";

_ST_GAME_PROGRESS* getGameProgressP();
void initGameProgress();
void loadAllActGameData();
bool loadActGameDataJson(const std::string& text, const std::string& actId, int episode, int valueA, int valueB);
void loadActLuckyCataFlgData(_ST_STAGE_OBJECT* stage);
// Reads one "stages", "dungeons" (or weekly "dungeons") element into the record.
void readStageObjectJson(const cJSON* element, _ST_STAGE_OBJECT& stage, bool withNextStage, bool withIcon);
// A copy of the act, or an empty act with id "-1".
_ST_ACT_DATA getActDataWithId(const std::string& actId);
bool isActUnlocked(const std::string& actId);
// Marks the act unlocked; true when its first stage was newly opened.
bool unlockAct(const std::string& actId);
void setCurrentAct(const char* actId);
// The current act's stage, else the first stage with the id over all acts.
_ST_STAGE_OBJECT* getStageObjectP(const std::string& stageId);
_ST_STAGE_OBJECT* getStageObjectP(_ST_ACT_DATA* act, const std::string& stageId);
_ST_STAGE_OBJECT* getDungeonObjectP(_ST_ACT_DATA* act, const std::string& dungeonId);
_ST_STAGE_OBJECT* getActStageObjectP(const std::string& actId, const std::string& stageId);
_ST_STAGE_OBJECT* getActDungeonObjectP(const std::string& actId, const std::string& dungeonId);
std::map<std::string, _ST_STAGE_OBJECT> getStageMapList();
std::map<std::string, _ST_STAGE_OBJECT> getActDungeonList();
std::map<std::string, _ST_STAGE_OBJECT>* getStagePoolP();
// Stars of a gold haul on the stage: at least "scr2" 3, at least "scr" 2, more than 0 1,
// else 0 (null stage: 0). The one place the thresholds are compared.
int stageStarsForGold(const _ST_STAGE_OBJECT* stage, int gold);
// Stars of the best gold haul, 0 to 3 (0 for a stage never won).
int getStageStar(const _ST_STAGE_OBJECT* stage);
// The party against the stage level: 0 too easy, 1 normal, 2 hard, 3 impossible.
int evaluateStage(const _ST_STAGE_OBJECT* stage);
std::string getStageHintString(const _ST_STAGE_PLAY* play);
// The "gameprogress" object of the main save (a new object the caller owns).
cJSON* saveGameProgressJson();
// Lays a saved "gameprogress" object over the loaded acts; true when "stages" was read.
bool loadGameProgress(const cJSON* json);
bool isStageUnlocked(const std::string& stageId);
bool isDungeonUnlocked(const std::string& dungeonId);
bool closeAct(const std::string& actId);
void initStageData();
void updateStagePlay();

// Developer operations.
void allActUnlock();
void allActLock();
void allStageClear();
