#include "host/HostActivity.h"

#include <atomic>
#include <cctype>
#include <memory>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "host/HostLog.h"
#include "host/HostNatives.h"

namespace host {

namespace {
const char kTarget = 0;  // scheduler target of the pending answers
std::atomic<unsigned> g_answerSeq{0};

void rec(const char* method, std::vector<std::string> args = {}) {
    HostLog::instance().record("activity", method, std::move(args));
}

bool isWebLink(const std::string& link) {
    auto startsWith = [&](const char* p) {
        std::string s(p);
        if (link.size() <= s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(link[i])) != s[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (char c : link)
        if (static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7f) return false;
    // A host must follow the scheme ("http:///x" names none).
    const size_t hostAt = link.find("://") + 3;
    return hostAt < link.size() && link[hostAt] != '/' && link[hostAt] != '?' && link[hostAt] != '#';
}

// What the log keeps of a link: scheme, host and path. Credentials ("user:pass@"), the
// query and the fragment may carry tokens and are left out; of a refused link only its
// scheme is kept.
std::string linkForLog(const std::string& link, bool web) {
    const size_t schemeEnd = link.find("://");
    if (!web || schemeEnd == std::string::npos) {
        const size_t colon = link.find(':');
        std::string scheme = colon == std::string::npos || colon > 16 ? std::string() : link.substr(0, colon);
        for (char c : scheme)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "(link)";
        return scheme.empty() ? "(link)" : scheme + ":...";
    }
    const size_t hostAt = schemeEnd + 3;
    size_t hostEnd = link.find_first_of("/?#", hostAt);
    if (hostEnd == std::string::npos) hostEnd = link.size();
    std::string authority = link.substr(hostAt, hostEnd - hostAt);
    if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    size_t pathEnd = link.find_first_of("?#", hostEnd);
    const bool cut = pathEnd != std::string::npos;
    if (!cut) pathEnd = link.size();
    return link.substr(0, hostAt) + authority + link.substr(hostEnd, pathEnd - hostEnd) + (cut ? "?..." : "");
}
}  // namespace

void deliverLater(float delay, std::function<void()> fn) {
    if (!fn) return;
    if (delay <= 0.f) {
        fn();
        return;
    }
    eng::Scheduler* s = eng::Director::getInstance()->getScheduler();
    std::string key = "host_answer_" + std::to_string(++g_answerSeq);
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    s->schedule([shared](float) { (*shared)(); }, &kTarget, key, 0.f, 1, delay, false);
}

void cancelPendingAnswers() {
    if (eng::Director* d = eng::Director::peekInstance()) d->getScheduler()->unscheduleAllForTarget(&kTarget);
}

HostActivity& HostActivity::instance() {
    static HostActivity activity;
    return activity;
}

void HostActivity::reset() {
    cancelPendingAnswers();
    script_ = HostScript();
    submitted_.clear();
    weeklyScore_ = 0;
}

void HostActivity::androidGarbageGollection() { rec("androidGarbageGollection"); }

bool HostActivity::openBrowser(const std::string& link) {
    const bool ok = isWebLink(link);
    rec("openBrowser", {linkForLog(link, ok), ok ? "opened" : "refused"});
    if (!ok) {
        ENG_WARN("host: refusing to open a link that is not http or https");
        return false;
    }
    if (script_.linkOpener) script_.linkOpener(link);
    return true;
}

std::string HostActivity::getExternalStorageDirectoryMyJNI() {
    rec("getExternalStorageDirectoryMyJNI");
    return script_.externalStorageDirectory;
}
std::string HostActivity::getVersionCodeMyJNI() {
    rec("getVersionCodeMyJNI");
    return script_.versionCode;
}
std::string HostActivity::getPackageNameMyJNI() {
    rec("getPackageNameMyJNI");
    return script_.packageName;
}
std::string HostActivity::getVersionNameMyJNI() {
    rec("getVersionNameMyJNI");
    return script_.versionName;
}
HostActivity* HostActivity::getInstanceMyJNI() {
    rec("getInstanceMyJNI", {script_.instanceAvailable ? "instance" : "null"});
    return script_.instanceAvailable ? this : nullptr;
}

int HostActivity::googleApiClientIsConnectedMyJNI() {
    rec("googleApiClientIsConnectedMyJNI");
    return script_.signedIn ? 1 : 0;
}

void HostActivity::googleApiClientConnectMyJNI() {
    rec("googleApiClientConnectMyJNI");
    const bool ok = script_.signInSucceeds;
    if (ok) script_.signedIn = true;
    const int code = script_.signInReturnCode;
    const bool withCode = script_.answerWithReturnCode;
    deliverLater(script_.answerDelay, [ok, code, withCode] {
        if (withCode)
            Java_com_isorpg_game_AppActivity_changeConnectBtnImgByRtCode(nullptr, nullptr, ok ? 1 : 0, code);
        else
            Java_com_isorpg_game_AppActivity_changeConnectBtnImg(nullptr, nullptr, ok ? 1 : 0);
    });
}

void HostActivity::googleApiClientDisConnectMyJNI() {
    rec("googleApiClientDisConnectMyJNI");
    script_.signedIn = false;
    deliverLater(script_.answerDelay, [] { Java_com_isorpg_game_AppActivity_changeConnectBtnImg(nullptr, nullptr, 0); });
}

void HostActivity::displayingLeaderboard(const std::string& boardId) { rec("displayingLeaderboard", {boardId}); }
void HostActivity::displayingAchievement() { rec("displayingAchievement"); }
void HostActivity::displayingSavedGames() { rec("displayingSavedGames"); }

void HostActivity::submitLeaderboardScore(const std::string& boardId, int score) {
    rec("submitLeaderboardScore", {boardId, std::to_string(score)});
    for (auto& s : submitted_)
        if (s.first == boardId) {
            s.second = score;
            return;
        }
    submitted_.emplace_back(boardId, score);
}

void HostActivity::submitWeeklyLeaderboardScore(int score) {
    rec("submitWeeklyLeaderboardScore", {std::to_string(score)});
    weeklyScore_ = score;
}

int HostActivity::submittedScore(const std::string& boardId) const {
    for (const auto& s : submitted_)
        if (s.first == boardId) return s.second;
    return 0;
}

void HostActivity::getLeaderboardScore(const std::string& boardId) {
    rec("getLeaderboardScore", {boardId});
    int score = 0;
    bool found = false;
    for (const auto& s : script_.leaderboardScores)
        if (s.first == boardId) {
            score = s.second;
            found = true;
        }
    if (!found) score = submittedScore(boardId);
    deliverLater(script_.answerDelay, [boardId, score] {
        Java_com_isorpg_game_AppActivity_setLeaderboardScore(nullptr, nullptr, boardId.c_str(), score);
    });
}

void HostActivity::unlockAchievement(const std::string& id) {
    rec("unlockAchievement", {id});
    for (auto& a : script_.achievements)
        if (a.id == id) a.unlocked = true;
}

void HostActivity::incrementalAchievement(const std::string& id, int steps) {
    rec("incrementalAchievement", {id, std::to_string(steps)});
    for (auto& a : script_.achievements)
        if (a.id == id) a.currentSteps += steps;
}

void HostActivity::getGoogleAchievementIdList() {
    rec("getGoogleAchievementIdList");
    deliverLater(script_.answerDelay, [this] { sendAchievementList(); });
}

void HostActivity::sendAchievementList() {
    const auto list = script_.achievements;
    for (const auto& a : list)
        Java_com_isorpg_game_AppActivity_addAchievementInfo(nullptr, nullptr, a.id.c_str(), a.unlocked ? 1 : 0,
                                                            a.incremental, a.currentSteps);
    Java_com_isorpg_game_AppActivity_addEndAchievementInfo(nullptr, nullptr);
}

int HostActivity::submitAchievementSavedData(const std::string& text) {
    rec("submitAchievementSavedData", {std::to_string(text.size()) + " bytes"});
    return script_.savedGameResult;
}

void HostActivity::checkPermission() {
    rec("checkPermission");
    const int answer = script_.permissionAnswer;
    deliverLater(script_.answerDelay,
                 [answer] { Java_com_isorpg_game_AppActivity_setPermissionType(nullptr, nullptr, answer); });
}

void HostActivity::confirmPurchase(const std::string& productId, std::function<void(bool)> onAnswer) {
    const bool ok = script_.purchaseConfirmed;
    HostLog::instance().record("store", "confirmPurchase", {productId, ok ? "confirmed" : "refused"});
    if (!onAnswer) return;
    auto cb = std::make_shared<std::function<void(bool)>>(std::move(onAnswer));
    // The store answers from its own thread on the phone: the answer goes through the
    // main-thread queue either way.
    deliverLater(script_.answerDelay, [cb, ok] {
        eng::Director::getInstance()->getScheduler()->performFunctionInMainThread([cb, ok] { (*cb)(ok); });
    });
}

}  // namespace host
