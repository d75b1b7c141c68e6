// The game's side of the host activity: wrappers that call the activity's methods, the
// screens waiting for a sign-in answer, and the store's purchase confirmation.
//
// Instance wrappers reach the activity through appActivityObj, asked for once
// (getAppActivityMyJNI) and kept; without an instance they do nothing and return 0, false
// or "". Every wrapper runs on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"

namespace host {
class HostActivity;
}

// A screen that waits for a sign-in or sign-out answer (the title screen and the in-game
// menu implement it). r is 1 when signed in, 2 otherwise.
class SignInAnswerReceiver {
public:
    virtual ~SignInAnswerReceiver() = default;
    virtual void changeGoogleApiClientConnectBtnImg(bool changed, int r) = 0;
    // The in-game menu also takes the activity's return code; by default it is dropped.
    virtual void changeGoogleApiClientConnectBtnImg(bool changed, int r, int returnCode) {
        (void)returnCode;
        changeGoogleApiClientConnectBtnImg(changed, r);
    }
};

// The cached activity instance (null until first reached).
extern host::HostActivity* appActivityObj;
// The screens waiting for a sign-in answer; cleared by the answer, and dropped by
// themselves when the screen is destroyed (weak references).
extern eng::WeakRef<eng::Node> g_titleSceneNode;
extern eng::WeakRef<eng::Node> g_InGameMenuSceneNode;

// Play Games board ids (values of the published game).
extern std::string g_stagePointsBoardId;
extern std::string g_weeklyBoardId;

// The activity's methods the bridge calls: name, JNI signature, and whether the method is
// static (called on the class) or called on the cached instance. This is the contract with
// the activity class "com/isorpg/game/AppActivity"; a build with a real activity looks each
// method up by exactly this name and signature.
struct ActivityMethod {
    const char* name;
    const char* signature;
    bool isStatic;
};
extern const ActivityMethod kActivityMethods[];
extern const size_t kActivityMethodCount;
// The entry of that name, or null.
const ActivityMethod* findActivityMethod(const std::string& name);

// ---- static methods
void androidGarbageGollection();
void openBrowser(const std::string& link);
std::string getExternalStorageDirectoryMyJNI();
std::string getVersionCodeMyJNI();
std::string getPackageNameMyJNI();
std::string getVersionNameMyJNI();
void getAppActivityMyJNI();

// ---- instance methods
bool googleApiClientIsConnectedMyJNI();
// type 1: the title screen waits; 2: the in-game menu waits; other: nobody waits.
void googleApiClientConnectMyJNI(eng::Node* screen, int type);
void googleApiClientDisConnectMyJNI(eng::Node* screen, int type);
void displayingLeaderboard(const std::string& boardId);
void displayingAchievement();
void displayingSavedGames();
void submitLeaderboardScore(const std::string& boardId, int score);
void submitWeeklyLeaderboardScore(int score);
void getLeaderboardScore(const std::string& boardId);
void unlockAchievement(const std::string& achievementId);
void incrementalAchievement(const std::string& achievementId, int steps);
void getGoogleAchievementIdList();
int submitAchievementSavedData(const std::string& text);
void checkPermission(int unused = 0);

// Every real-money grant goes through here: the store confirms the purchase of productId
// and onAnswer(true) runs on the main thread, or onAnswer(false) when it is refused or
// there is no store. Grant only inside onAnswer(true); a screen that may be gone by then
// should capture itself as an eng::WeakRef.
void requestRealMoneyPurchase(const std::string& productId, std::function<void(bool granted)> onAnswer);

// Tests: forgets the cached instance and the waiting screens.
void resetHostBridge();
