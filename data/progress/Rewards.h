// The booking of a battle's end: a won stage or act dungeon (best gold haul, next stage and
// dungeons opened, experience, clear, score and medal rewards, pickings, the surprise-monster
// countdown, saves, leaderboard points, the result screen), a lost one (the lost screen),
// single rewards and reward rows, the result screen's clear random box and mastery upgrades
// earned by lucky cats.
#pragma once

#include <string>

#include "data/progress/Progress.h"
#include "data/progress/ScreenServices.h"
#include "data/progress/StagePlay.h"
#include "data/records/Boxes.h"
#include "data/records/HeroInfo.h"

// Bounds of amounts taken from documents and the server before they grant anything.
constexpr int kRewardMaxRepeat = 999;       // pieces of one item reward
constexpr int kRewardMaxExp = 10000000;     // experience of one reward
constexpr int kRewardMaxAmount = 9999999;   // gold, gems or stones of one reward

void winTempStagePlay();
void failTempStagePlay();
// Grants one reward; screen (the result record) may be null.
void addOneStageReward(_ST_STAGE_PLAY* play, _ST_J_HERO_INFO* hero, const std::string& type,
                       const std::string& value, StageResultRecord* screen);
// Grants a "reward_data" row (at most five type and value pairs).
void winStageReward(_ST_STAGE_PLAY* play, _ST_J_HERO_INFO* hero, const std::string& key, StageResultRecord* screen);
void winStageClearRndBoxReward(_ST_STAGE_PLAY* play, const _ST_STAGE_OBJECT* stage, _CLEAR_RN_BOX_OPEN_INFO* box,
                               StageResultRecord* screen);
void addOneClearRandomBoxReward(_ST_STAGE_PLAY* play, _CLEAR_RN_BOX_OPEN_INFO* box, StageResultRecord* screen);
// Draws one "x_set_dungeon_reward_data" line of the dungeon into the box.
void checkSetDungeon(const std::string& dungeonId, _CLEAR_RN_BOX_OPEN_INFO* box);
// exeCount = 4 to 7; returns it.
int setGameProgressExecuteCount();
// The stage-points board or the weekly board (by id); other boards nothing.
void sendLeaderboardScore(const std::string& boardId, int value);
void checkUpgradeByMasteryPoint(StageResultRecord* screen);

// The record of a reward shown on a result screen.
_MMSDI_REWARD_NFO makeRewardRecord(int type, const std::string& id, int count);
// Grants one weekly entry or reward (rwt_item, rwt_exp, rwt_gold, rwt_stone, rwt_gem,
// rwt_merc); returns the record to show, or a record of type -1 for other types.
_MMSDI_REWARD_NFO grantEventReward(_ST_STAGE_PLAY* play, const _EVT_WD_DATA& entry, StageResultRecord* screen);
// A document or server amount as an int within [0, cap].
int boundedAmount(const std::string& text, int cap);
