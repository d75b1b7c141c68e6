// What the game data needs of the screens' side: the running battle scene (its pickings,
// stage flags and HUD) and the result screens the bookings switch to. The screens install
// their implementation with setScreenServices; without one there is no battle scene, so
// nothing is booked, and no screen is shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/progress/EventFlags.h"
#include "data/progress/Progress.h"
#include "data/records/Boxes.h"

struct _ST_STAGE_PLAY;

// One picked-up item of a battle.
struct _PLAYING_REWARD_ITEM {
    std::string itemId;
    int count = 0;
    std::string icon;  // the item's icon file, as the loot gave it
};

// The part of a battle scene the bookings read and write.
struct BattleSceneRecord {
    int gold = 0;             // battle gold: also the play's score
    int gems = 0;
    int luckyCatsFound = 0;   // in this battle
    int luckyCatsPlaced = 0;  // flags placed on the stage
    std::vector<_PLAYING_REWARD_ITEM> items;
    std::vector<EVENT_FLAGE_DATA> stageFlags;
    std::vector<std::string> newMedals;  // medals won in this battle
    // The battle world's end state.
    bool won = false;
    float surpriseCountdown = 0.f;  // the surprise monster's spawn countdown
    float surpriseLife = 0.f;       // and its remaining life
};

class BattleSceneLink {
public:
    virtual ~BattleSceneLink() = default;
    virtual BattleSceneRecord& record() = 0;
    virtual bool hasHud() const = 0;
    virtual void hudCheckWeeklyTargetInfo(const std::string& flagName) = 0;
    virtual void showFeedbackMessage(const std::string& key) = 0;
    // Frees the battle's resources before the scene is replaced (mode 1).
    virtual void releaseBattleResources(int mode) = 0;
};

// What a result screen receives from a booking.
struct StageResultRecord {
    enum Kind { STAGE_WIN, WEEKLY_WIN, STAGE_FAIL };
    Kind kind = STAGE_WIN;
    int gold = 0, gems = 0, luckyCatsFound = 0, luckyCatsPlaced = 0;
    std::vector<_PLAYING_REWARD_ITEM> items;
    // The leader before any reward (win screens).
    int leaderLevel = 0;
    float leaderExp = 0.f, leaderMaxExp = 0.f;
    std::optional<float> stars;  // 3.0, 2.0, 1.0 or unset
    std::vector<_MMSDI_REWARD_NFO> rewards;
    std::vector<_MMSDI_REWARD_NFO> eventRewards;  // weekly first-clear and score rewards
    std::vector<_ST_REWARD_DATA_INFO> messages;
    _ST_STAGE_PLAY* play = nullptr;
};

class ScreenServices {
public:
    virtual ~ScreenServices() = default;
    // The running scene's battle layer, or null when the running screen is not a battle.
    virtual BattleSceneLink* runningBattleScene() = 0;
    // Creates the result screen of the record's kind, starts its sequence (showBoxReward or
    // showStageFailReward) and replaces the running scene with it.
    virtual void showResultScreen(const StageResultRecord& result) = 0;
    // Purges the engine's texture and sprite-frame caches.
    virtual void allCleanupMemory() = 0;
    // The analytics event of a hero joining the band (how 2: a stage reward).
    virtual void googleAnalyticsHeroBuyLogEvent(const std::string& heroId, int how) = 0;
};

// The installed services (a do-nothing stand-in until one is set; null restores it). Only
// the thread that installed them (the main thread) reaches them: a worker thread, such as
// the title's record preparation, always gets the do-nothing stand-in, so data code run
// there never touches a screen.
ScreenServices* getScreenServices();
void setScreenServices(ScreenServices* services);
