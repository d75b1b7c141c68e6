// Event flags and lucky cats. Global flags live for the whole leader slot and are saved
// (save kind 9); stage flags belong to the running battle scene and start at 0 in every
// battle. A lucky cat is a global flag named "event_lucky_cat_flag_" and its number;
// setting one to 1 collects it.
#pragma once

#include <string>
#include <vector>

struct EVENT_FLAGE_DATA {
    std::string name;
    int status = 0;
};

struct NEKO_FLAG_INFO {
    int group = 0;
    int first = 0;
    int last = 0;
    std::string prefix;
};

constexpr const char* kLuckyCatFlagPrefix = "event_lucky_cat_flag_";
// The prefix and the number printed with at least two digits.
std::string luckyCatFlagName(int number, const std::string& prefix = kLuckyCatFlagPrefix);

std::vector<EVENT_FLAGE_DATA>* getEventFlageGlobalArrayData();
// Clears the list and fills it with one entry per row of "event_flag_data" or
// "global_event_flag_data" (status 0); another name leaves the list empty.
void initEventFlageArrayData(std::vector<EVENT_FLAGE_DATA>& list, const std::string& table);
// Rebuilds the global list and applies save kind 9 (names not in the table are dropped).
void loadGlobalEventFlageData();
void saveGlobalEventFlagData();
// Global list first, then the running battle scene's stage list.
bool isGetEventFlageArrayOneData(const std::string& name, int* status);
void setEventFlageArrayOneData(const std::string& name, int status);
// Every flag of the running battle scene's stage list becomes 0.
void resetPlayEventFlageArrayData();

// ---- lucky cats ----
void initNekoFlagInfo();
void addNekoFlagInfo(int group, int first, int last, const std::string& prefix);
void tmp_neko_info();
std::vector<NEKO_FLAG_INFO>* getNekoFlagInfoArray();
// Sum of the statuses of the group's flags; 0 for a group not listed.
int getNakoCount(int group);
// total = lucky-cat rows of "global_event_flag_data"; found = those whose flag is at 1.
void getObatinNekoInfo(int* total, int* found);
// The lucky cats placed on one stage or dungeon (first match over the acts) and those found.
void getObationNekoStageInfo(int* count, int* found, const std::string& stageId);
// One entry of the lucky-cat menu's reward list (state 2: collected).
struct LUCKY_DRAGON_STATE {
    std::string id;
    int state = 0;
};
// Writes save kind 14: {"nekoinfo": [ids of the collected entries]}.
void saveLuckyCataInfo(const std::vector<LUCKY_DRAGON_STATE>& list);
