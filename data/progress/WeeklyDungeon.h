// The weekly dungeon: dungeons defined by "Res/dataJson/WEEKLY_DUNGEON.json", scheduled by
// the server document's "DUNGEON" events, with the player's progress in the running event
// (save kind 21, counted only while its code is the server's).
#pragma once

#include <string>

#include "data/progress/Progress.h"

constexpr const char* kWeeklyDungeonActId = "weekly_dungeon";
constexpr int kWeeklyMaxLists = 64;
constexpr int kWeeklyMaxRewards = 256;
constexpr int kWeeklyMaxRewardRows = 4096;  // rows of the entry reward array looked at
constexpr int kWeeklyMaxPoint = 1000000;

// Resets and loads all weekly data (run by loadAllActGameData).
void loadWeeklyGameDataJson();
void loadWeeklyDungeonEventInfo();
void loadWeeklyDungeonClearInfo();
// Writes save kind 21 when there is at least one list.
void saveWeeklyDungeonClearInfo();
void initEventWdData(_EVT_WD_DATA* entry);
_ST_STAGE_OBJECT* getWeeklyDungeonObjectP(const std::string& dungeonId);
_EVT_WD_DATA* getOneEventWdData(int no);
_EVT_WD_DATA* getOneFlashRwdDataById(const std::string& id);
_EVT_WD_DATA* getOneFlashRwdDataByNo(int no);
_EVT_WD_DATA* getOneScoreRwdData(int score);
// Books a won weekly dungeon and opens the weekly result screen.
void winWeeklyDungeonPlay();
