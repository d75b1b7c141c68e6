/*
 * Keeps one record, shared by the whole program, of the stage being played. setStagePlay chooses
 * the stage, looks it up by play type and fills in level and difficulty; initStagePlay also resets
 * the stage id, while startStagePlay clears just the booked rewards.
 */
#include "data/progress/StagePlay.h"

#include <algorithm>

#include "data/progress/Progress.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/util/GameUtils.h"

namespace {
_ST_STAGE_PLAY m_stagePlay;
}

_ST_STAGE_PLAY* getStagePlayP() { return &m_stagePlay; }

void initStagePlay() {
    m_stagePlay.stageId = "-1";
    m_stagePlay.gold = m_stagePlay.gem = m_stagePlay.stone = 0;
    m_stagePlay.feedback.clear();
}

void startStagePlay() {
    m_stagePlay.gold = m_stagePlay.gem = m_stagePlay.stone = 0;
    m_stagePlay.feedback.clear();
}

void setStagePlay(const std::string& stageId, int playType) {
    m_stagePlay.playType = playType;
    m_stagePlay.stageId = stageId;
    const _ST_STAGE_OBJECT* stage = nullptr;
    if (playType == PLAY_STAGE) stage = getStageObjectP(stageId);
    else if (playType == PLAY_ACT_DUNGEON) stage = getActDungeonObjectP(getGameProgressP()->actId, stageId);
    else stage = getWeeklyDungeonObjectP(stageId);
    if (!stage) {
        // A missing type 0 or 1 stage leaves the new id and type beside the earlier level and
        // difficulty.
        if (playType == PLAY_STAGE || playType == PLAY_ACT_DUNGEON) return;
        m_stagePlay.level = 1;
    } else {
        m_stagePlay.level = stage->level;
    }
    m_stagePlay.difficulty = evaluateStage(stage);
}

void simulTempStagePlay() {
    m_stagePlay.gold = uniformRand(150, 399);
    m_stagePlay.stone = uniformRand(2, 9);
    m_stagePlay.gem = 0;
    // With a hitpoint value of 1000, 200 hp loses 300 and stops at 0.
    if (auto* party = getPartyListP())
        for (_ST_J_HERO_INFO* h : *party)
            if (h) h->hp = std::max(0.f, h->hp - 0.3f * getAttrFromUnit(h, "hitpoint"));
}
