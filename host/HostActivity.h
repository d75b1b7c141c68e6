// The desktop stand-in for the phone's host activity: Play Games (sign-in, leaderboards,
// achievements, saved games), the storage permission, device paths and information, the
// browser, the garbage-collection hint, and the store's purchase confirmation.
//
// Every method is recorded in HostLog (service "activity", or "store"). Answers come back
// the way the phone sends them: the activity calls the game's natives (HostNatives.h) after
// the script's delay, and the natives hand their effect to the main thread. Tests script the
// answers through HostScript.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

// One achievement as the activity reports it to the game.
struct ScriptedAchievement {
    std::string id;
    bool unlocked = false;
    bool incremental = false;
    int currentSteps = 0;
};

struct HostScript {
    // Seconds between a request and its answer (0: the native is called at once, its effect
    // still waits for the main-thread queue).
    float answerDelay = 0.f;
    // Whether an activity instance can be reached (the instance methods do nothing without one).
    bool instanceAvailable = true;
    // Sign-in state and the answer to a sign-in request.
    bool signedIn = false;
    bool signInSucceeds = true;
    int signInReturnCode = 0;  // sent with the answer through "changeConnectBtnImgByRtCode"
    bool answerWithReturnCode = false;
    // Storage permission answer: 1 granted, 0 denied.
    int permissionAnswer = 1;
    // Device information.
    std::string externalStorageDirectory = "/tmp/isorpg-storage";
    std::string versionCode = "1";
    std::string versionName = "1.0.0";
    std::string packageName = "com.isorpg.game";
    // The player's leaderboard scores by board id (answers to getLeaderboardScore).
    std::vector<std::pair<std::string, int>> leaderboardScores;
    // The list sent to the game when asked for it (and by sendAchievementList).
    std::vector<ScriptedAchievement> achievements;
    int savedGameResult = 1;  // result of submitAchievementSavedData
    // Real-money purchases: confirmed or refused.
    bool purchaseConfirmed = true;
    // Opens an accepted http(s) link; the default only records it.
    std::function<void(const std::string&)> linkOpener;
};

class HostActivity {
public:
    static HostActivity& instance();

    HostScript& script() { return script_; }
    // Back to the default script (and no pending answers).
    void reset();

    // ---- static methods of the activity class
    void androidGarbageGollection();
    // Accepted only for http:// and https:// links with a host; returns whether the link was
    // opened. The log keeps the link without credentials, query or fragment.
    bool openBrowser(const std::string& link);
    std::string getExternalStorageDirectoryMyJNI();
    std::string getVersionCodeMyJNI();
    std::string getPackageNameMyJNI();
    std::string getVersionNameMyJNI();
    // The instance, or null when none can be reached (script().instanceAvailable).
    HostActivity* getInstanceMyJNI();

    // ---- instance methods
    int googleApiClientIsConnectedMyJNI();
    void googleApiClientConnectMyJNI();
    void googleApiClientDisConnectMyJNI();
    void displayingLeaderboard(const std::string& boardId);
    void displayingAchievement();
    void displayingSavedGames();
    void submitLeaderboardScore(const std::string& boardId, int score);
    void submitWeeklyLeaderboardScore(int score);
    void getLeaderboardScore(const std::string& boardId);
    void unlockAchievement(const std::string& id);
    void incrementalAchievement(const std::string& id, int steps);
    void getGoogleAchievementIdList();
    int submitAchievementSavedData(const std::string& text);
    void checkPermission();

    // ---- the store: one place where every real-money grant is confirmed
    void confirmPurchase(const std::string& productId, std::function<void(bool)> onAnswer);

    // ---- scripting helpers: what the activity does on its own
    // Sends script().achievements through the natives, then the end of the list.
    void sendAchievementList();

    // Submitted scores and unlocked / incremented achievements, as the "server" keeps them.
    int submittedScore(const std::string& boardId) const;
    int weeklySubmittedScore() const { return weeklyScore_; }

private:
    HostActivity() = default;
    HostScript script_;
    std::vector<std::pair<std::string, int>> submitted_;
    int weeklyScore_ = 0;
};

// Runs fn after `delay` seconds of the engine's scheduler (at once when delay <= 0).
// Pending runs are dropped by cancelPendingAnswers (and with the director).
void deliverLater(float delay, std::function<void()> fn);
void cancelPendingAnswers();

}  // namespace host
