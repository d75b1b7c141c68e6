// The process-wide mirror of the player's Play Games state: the achievements as the host
// activity reports them, with the steps the game still has to send, the two leaderboard
// totals, the automatic sign-in flag and the storage-permission answer.
// Main thread only (the natives that fill it hand their work to the main thread).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"

struct _ACHIEVEMENT_INFO {
    std::string googleId;  // Play Games achievement id
    std::string gameId;    // the game's achievement id, filled by linking ("" until then)
    int currentSteps = 0;
    bool unlocked = false;
    bool incremental = false;
    int pending = 0;       // steps (incremental) or unlock requests not yet sent
    // Game Center only.
    std::string gameCenterId;
    double percent = 0.0;
};

class GameGoogleApiClient {
public:
    static GameGoogleApiClient* getInstance();
    static void destroyInstance();
    static GameGoogleApiClient* peekInstance();

    bool autoSignIn = true;
    int mainBoardScore = 0;
    int weeklyScore = 0;
    int permissionType = -1;  // -1 no answer yet, 1 granted, 0 denied
    std::vector<_ACHIEVEMENT_INFO> achievements;

    void addGoogleAchievementInfoByGoogleApi(const std::string& googleId, bool unlocked, bool incremental,
                                             int currentSteps);
    // Links the list to the game's achievements through the "achievement_data" lines
    // (column 0 the game id, column 11 the Play Games id).
    void endGoogleAchievementInfoByGoogleApi();
    void checkAchievementInfo(const std::string& gameAchievementId, int completed);
    void checkUnlockAchievement();
    void checkIncrementalAchievement();
    _ACHIEVEMENT_INFO* getOneGoogleAchievementInfo(const std::string& googleId);
    _ACHIEVEMENT_INFO* getOneGoogleAchievementInfoByGameAchId(const std::string& gameId);
    // Score answer: for the stage-points board the total becomes max(score, 0).
    void setLeaderboardScoreAnswer(const std::string& boardId, int score);

    // ---- Game Center (no caller in the game)
    _ACHIEVEMENT_INFO* getOneGameCenterAchievementInfo(const std::string& gameCenterId);
    void setGameCenterAchievementPercent(const std::string& gameCenterId, double percent);

    // Where the "achievement_data" lines come from (the game-data tables, set at start-up).
    using LineSource = std::function<const std::vector<std::string>*()>;
    static void setAchievementDataSource(LineSource source);

private:
    friend class eng::Singleton<GameGoogleApiClient>;
    GameGoogleApiClient() = default;
};
