// The stage play record: which stage, act dungeon or weekly dungeon is being played, the
// battle's wave counters and level, and what the booking of its result granted.
#pragma once

#include <string>

enum StagePlayType { PLAY_STAGE = 0, PLAY_ACT_DUNGEON = 1, PLAY_WEEKLY = 2, PLAY_WEEKLY_WAVE = 3 };

struct _ST_STAGE_PLAY {
    std::string stageId = "-1";
    int playType = PLAY_STAGE;
    int weeklyNo = -1;
    int firstWaveIndex = 0;
    int waveCount = 0;
    int currentWaveIndex = -1;
    int waveTarget = 0;
    int waveKilled = 0;
    int waveState = 0;  // 0 set up, 1 running, 2 cleared
    int targetCount = 0, targetTotal = 0;
    int difficulty = 0;
    int level = 1;
    bool levelled = false;  // the leader gained a level from a booked experience reward
    int gold = 0, gem = 0, stone = 0;  // the last gold, gem or stone reward booked
    std::string feedback;              // the chosen "reward_feedback_data" row
};

_ST_STAGE_PLAY* getStagePlayP();
void initStagePlay();
void startStagePlay();
// Records the stage to play; types 0 and 1 need an existing stage (else nothing more).
void setStagePlay(const std::string& stageId, int playType);
// A made-up result for the developer tools.
void simulTempStagePlay();
