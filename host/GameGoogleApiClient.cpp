#include "host/GameGoogleApiClient.h"

#include <algorithm>
#include <limits>

#include "host/HostBridge.h"

namespace {
GameGoogleApiClient::LineSource& lineSource() {
    static GameGoogleApiClient::LineSource source;
    return source;
}

// Field n of a comma-separated line (0 the first); empty fields collapse, as in the tables.
std::string fieldOf(const std::string& line, int n) {
    int index = 0;
    size_t pos = 0;
    while (pos <= line.size()) {
        size_t comma = line.find(',', pos);
        if (comma == std::string::npos) comma = line.size();
        if (comma > pos) {
            if (index == n) {
                std::string f = line.substr(pos, comma - pos);
                while (!f.empty() && (f.back() == '\r' || f.back() == '\n')) f.pop_back();
                return f;
            }
            ++index;
        }
        pos = comma + 1;
    }
    return "";
}
}  // namespace

GameGoogleApiClient* GameGoogleApiClient::getInstance() { return eng::Singleton<GameGoogleApiClient>::get(); }

GameGoogleApiClient* GameGoogleApiClient::peekInstance() { return eng::Singleton<GameGoogleApiClient>::peek(); }

void GameGoogleApiClient::destroyInstance() { eng::Singleton<GameGoogleApiClient>::destroy(); }

void GameGoogleApiClient::setAchievementDataSource(LineSource source) { lineSource() = std::move(source); }

void GameGoogleApiClient::addGoogleAchievementInfoByGoogleApi(const std::string& googleId, bool unlocked,
                                                              bool incremental, int currentSteps) {
    if (auto* a = getOneGoogleAchievementInfo(googleId)) {
        a->unlocked = unlocked;
        a->incremental = incremental;
        a->currentSteps = currentSteps;
        return;
    }
    _ACHIEVEMENT_INFO a;
    a.googleId = googleId;
    a.unlocked = unlocked;
    a.incremental = incremental;
    a.currentSteps = currentSteps;
    achievements.push_back(std::move(a));
}

void GameGoogleApiClient::endGoogleAchievementInfoByGoogleApi() {
    const std::vector<std::string>* lines = lineSource() ? lineSource()() : nullptr;
    if (!lines) return;
    for (const std::string& line : *lines) {
        std::string gameId = fieldOf(line, 0);
        std::string googleId = fieldOf(line, 11);
        if (gameId.empty() || googleId.empty()) continue;
        if (auto* a = getOneGoogleAchievementInfo(googleId)) {
            a->gameId = gameId;
            // Column 12: the same achievement's Game Center id ("-1": none).
            std::string gameCenterId = fieldOf(line, 12);
            if (gameCenterId != "-1") a->gameCenterId = gameCenterId;
        }
    }
}

void GameGoogleApiClient::checkAchievementInfo(const std::string& gameAchievementId, int completed) {
    if (gameAchievementId.empty()) return;
    auto* a = getOneGoogleAchievementInfoByGameAchId(gameAchievementId);
    if (!a) return;
    // An unlocked incremental entry keeps counting (it is never sent): the count stops at
    // the largest int instead of overflowing.
    if ((a->incremental || (!a->unlocked && completed > 0)) && a->pending < std::numeric_limits<int>::max())
        ++a->pending;
}

void GameGoogleApiClient::checkUnlockAchievement() {
    for (auto& a : achievements) {
        if (a.unlocked || a.incremental || a.pending <= 0) continue;
        unlockAchievement(a.googleId);
        a.pending = 0;
        a.unlocked = true;
    }
}

void GameGoogleApiClient::checkIncrementalAchievement() {
    for (auto& a : achievements) {
        if (a.unlocked || !a.incremental || a.pending <= 0) continue;
        incrementalAchievement(a.googleId, a.pending);
        a.pending = 0;
    }
}

_ACHIEVEMENT_INFO* GameGoogleApiClient::getOneGoogleAchievementInfo(const std::string& googleId) {
    for (auto& a : achievements)
        if (a.googleId == googleId) return &a;
    return nullptr;
}

_ACHIEVEMENT_INFO* GameGoogleApiClient::getOneGoogleAchievementInfoByGameAchId(const std::string& gameId) {
    if (gameId.empty()) return nullptr;
    for (auto& a : achievements)
        if (a.gameId == gameId) return &a;
    return nullptr;
}

void GameGoogleApiClient::setLeaderboardScoreAnswer(const std::string& boardId, int score) {
    if (boardId == g_stagePointsBoardId) mainBoardScore = std::max(score, 0);
}

_ACHIEVEMENT_INFO* GameGoogleApiClient::getOneGameCenterAchievementInfo(const std::string& gameCenterId) {
    if (gameCenterId.empty()) return nullptr;
    for (auto& a : achievements)
        if (a.gameCenterId == gameCenterId) return &a;
    return nullptr;
}

void GameGoogleApiClient::setGameCenterAchievementPercent(const std::string& gameCenterId, double percent) {
    if (auto* a = getOneGameCenterAchievementInfo(gameCenterId)) a->percent = std::clamp(percent, 0.0, 100.0);
}
