#include "host/HostBridge.h"

#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostActivity.h"
#include "host/HostNatives.h"

host::HostActivity* appActivityObj = nullptr;
eng::WeakRef<eng::Node> g_titleSceneNode;
eng::WeakRef<eng::Node> g_InGameMenuSceneNode;
std::string g_stagePointsBoardId = "CgkIstagepoints";
std::string g_weeklyBoardId = "CgkIweeklyscore";

const ActivityMethod kActivityMethods[] = {
    {"androidGarbageGollection", "()V", true},
    {"openBrowser", "(Ljava/lang/String;)V", true},
    {"getExternalStorageDirectoryMyJNI", "()Ljava/lang/String;", true},
    {"getVersionCodeMyJNI", "()Ljava/lang/String;", true},
    {"getPackageNameMyJNI", "()Ljava/lang/String;", true},
    {"getVersionNameMyJNI", "()Ljava/lang/String;", true},
    {"getInstanceMyJNI", "()Lcom/isorpg/game/AppActivity;", true},
    {"googleApiClientIsConnectedMyJNI", "()I", false},
    {"googleApiClientConnectMyJNI", "()V", false},
    {"googleApiClientDisConnectMyJNI", "()V", false},
    {"displayingLeaderboard", "(Ljava/lang/String;)V", false},
    {"displayingAchievement", "()V", false},
    {"displayingSavedGames", "()V", false},
    {"submitLeaderboardScore", "(Ljava/lang/String;I)V", false},
    {"submitWeeklyLeaderboardScore", "(I)V", false},
    {"getLeaderboardScore", "(Ljava/lang/String;)V", false},
    {"unlockAchievement", "(Ljava/lang/String;)V", false},
    {"incrementalAchievement", "(Ljava/lang/String;I)V", false},
    {"getGoogleAchievementIdList", "()V", false},
    {"submitAchievementSavedData", "(Ljava/lang/String;)I", false},
    {"checkPermission", "()V", false},
};
const size_t kActivityMethodCount = sizeof(kActivityMethods) / sizeof(kActivityMethods[0]);

const ActivityMethod* findActivityMethod(const std::string& name) {
    for (size_t i = 0; i < kActivityMethodCount; ++i)
        if (name == kActivityMethods[i].name) return &kActivityMethods[i];
    return nullptr;
}

namespace {
host::HostActivity& activityClass() { return host::HostActivity::instance(); }

// The cached instance, reached once when missing; null when there is none.
host::HostActivity* activity() {
    if (!appActivityObj) getAppActivityMyJNI();
    return appActivityObj;
}

void rememberWaiting(eng::Node* screen, int type) {
    if (type == 1) g_titleSceneNode = screen;
    else if (type == 2) g_InGameMenuSceneNode = screen;
}

void postToMain(std::function<void()> fn) {
    eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(fn));
}

// Main thread: tells the waiting screen, then nobody waits any more.
void deliverConnectAnswer(int result, bool withCode, int returnCode) {
    const int r = result == 1 ? 1 : 2;
    eng::Node* title = g_titleSceneNode.get();
    eng::Node* menu = g_InGameMenuSceneNode.get();
    g_titleSceneNode.reset();
    g_InGameMenuSceneNode.reset();
    if (title) {
        if (auto* rcv = dynamic_cast<SignInAnswerReceiver*>(title)) rcv->changeGoogleApiClientConnectBtnImg(true, r);
    } else if (menu) {
        if (auto* rcv = dynamic_cast<SignInAnswerReceiver*>(menu)) {
            if (withCode) rcv->changeGoogleApiClientConnectBtnImg(true, r, returnCode);
            else rcv->changeGoogleApiClientConnectBtnImg(true, r);
        }
    }
}
}  // namespace

void androidGarbageGollection() { activityClass().androidGarbageGollection(); }
void openBrowser(const std::string& link) { activityClass().openBrowser(link); }
std::string getExternalStorageDirectoryMyJNI() { return activityClass().getExternalStorageDirectoryMyJNI(); }
std::string getVersionCodeMyJNI() { return activityClass().getVersionCodeMyJNI(); }
std::string getPackageNameMyJNI() { return activityClass().getPackageNameMyJNI(); }
std::string getVersionNameMyJNI() { return activityClass().getVersionNameMyJNI(); }

void getAppActivityMyJNI() {
    if (!appActivityObj) appActivityObj = activityClass().getInstanceMyJNI();
}

bool googleApiClientIsConnectedMyJNI() {
    auto* a = activity();
    return a && a->googleApiClientIsConnectedMyJNI() == 1;
}

void googleApiClientConnectMyJNI(eng::Node* screen, int type) {
    rememberWaiting(screen, type);
    if (auto* a = activity()) a->googleApiClientConnectMyJNI();
}

void googleApiClientDisConnectMyJNI(eng::Node* screen, int type) {
    rememberWaiting(screen, type);
    if (auto* a = activity()) a->googleApiClientDisConnectMyJNI();
}

void displayingLeaderboard(const std::string& boardId) {
    if (auto* a = activity()) a->displayingLeaderboard(boardId);
}
void displayingAchievement() {
    if (auto* a = activity()) a->displayingAchievement();
}
void displayingSavedGames() {
    if (auto* a = activity()) a->displayingSavedGames();
}
void submitLeaderboardScore(const std::string& boardId, int score) {
    if (auto* a = activity()) a->submitLeaderboardScore(boardId, score);
}
void submitWeeklyLeaderboardScore(int score) {
    if (auto* a = activity()) a->submitWeeklyLeaderboardScore(score);
}
void getLeaderboardScore(const std::string& boardId) {
    if (auto* a = activity()) a->getLeaderboardScore(boardId);
}
void unlockAchievement(const std::string& achievementId) {
    if (auto* a = activity()) a->unlockAchievement(achievementId);
}
void incrementalAchievement(const std::string& achievementId, int steps) {
    if (auto* a = activity()) a->incrementalAchievement(achievementId, steps);
}
void getGoogleAchievementIdList() {
    if (auto* a = activity()) a->getGoogleAchievementIdList();
}
int submitAchievementSavedData(const std::string& text) {
    auto* a = activity();
    return a ? a->submitAchievementSavedData(text) : 0;
}
void checkPermission(int) {
    if (auto* a = activity()) a->checkPermission();
}

void requestRealMoneyPurchase(const std::string& productId, std::function<void(bool granted)> onAnswer) {
    activityClass().confirmPurchase(productId, std::move(onAnswer));
}

void resetHostBridge() {
    appActivityObj = nullptr;
    g_titleSceneNode.reset();
    g_InGameMenuSceneNode.reset();
}

// ---- natives: copy the arguments, hand the effect to the main thread

extern "C" {

void Java_com_isorpg_game_AppActivity_changeConnectBtnImg(void*, void*, int result) {
    postToMain([result] { deliverConnectAnswer(result, false, 0); });
}

void Java_com_isorpg_game_AppActivity_changeConnectBtnImgByRtCode(void*, void*, int result, int returnCode) {
    postToMain([result, returnCode] { deliverConnectAnswer(result, true, returnCode); });
}

void Java_com_isorpg_game_AppActivity_setLeaderboardScore(void*, void*, const char* boardId, int score) {
    std::string board = boardId ? boardId : "";
    postToMain([board, score] { GameGoogleApiClient::getInstance()->setLeaderboardScoreAnswer(board, score); });
}

void Java_com_isorpg_game_AppActivity_addAchievementInfo(void*, void*, const char* achievementId, int unlocked,
                                                         bool incremental, int currentSteps) {
    std::string id = achievementId ? achievementId : "";
    postToMain([id, unlocked, incremental, currentSteps] {
        GameGoogleApiClient::getInstance()->addGoogleAchievementInfoByGoogleApi(id, unlocked != 0, incremental,
                                                                                currentSteps);
    });
}

void Java_com_isorpg_game_AppActivity_addEndAchievementInfo(void*, void*) {
    postToMain([] { GameGoogleApiClient::getInstance()->endGoogleAchievementInfoByGoogleApi(); });
}

void Java_com_isorpg_game_AppActivity_setAchievementSnapshotInfo(void*, void*, const char* text) {
    std::string copy = text ? text : "";  // read and dropped
    (void)copy;
}

void Java_com_isorpg_game_AppActivity_setPermissionType(void*, void*, int permission) {
    postToMain([permission] { GameGoogleApiClient::getInstance()->permissionType = permission; });
}

}  // extern "C"
