/*
 * Plays the part of the ad, video, login and analytics plug-ins without contacting any of them. A
 * call is first written to the host log, then checked against the scripted fields, and where an
 * answer is due a lambda is handed to deliverLater. That lambda looks up the listener when it
 * runs, not when the call was made, so a listener replaced or cleared in between changes who hears
 * the answer. Each service is a single process-wide object, so its script and state carry over
 * from one test to the next until resetAllServices runs.
 */
#include "host/Services.h"

#include <thread>

#include "host/HostActivity.h"
#include "host/HostBridge.h"
#include "host/HostLog.h"

namespace host {

namespace {
void rec(const char* service, const char* method, std::vector<std::string> args = {}) {
    HostLog::instance().record(service, method, std::move(args));
}
// The names show() accepts; any other name is logged and then dropped, with no answer, even if it
// is in availablePlacements.
const std::set<std::string>& bannerNames() {
    static const std::set<std::string> names = {"inboxbottmbanner", "shopbottmbanner", "quitbanner_1",
                                                "quitbanner_2", "fullscreen"};
    return names;
}
}  // namespace

// ---- AdMob

AdMobService& AdMobService::instance() {
    static AdMobService s;
    return s;
}
void AdMobService::init() { rec("admob", "init"); }
void AdMobService::setListener(AdMobListener* listener) {
    rec("admob", "setListener");
    listener_ = listener;
}
void AdMobService::cache(const std::string& name) {
    rec("admob", "cache", {name});
    // An unavailable placement gets no answer here, whereas show() reports the failure to the
    // listener.
    if (availablePlacements.count(name)) {
        // The lambda outlives this call, so it needs its own copy of the name; capturing the
        // reference could leave it dangling.
        std::string n = name;
        deliverLater(answerDelay, [this, n] {
            if (listener_) listener_->adViewDidReceiveAd(n);
        });
    }
}
bool AdMobService::isAvailable(const std::string& name) {
    const bool ok = availablePlacements.count(name) > 0;
    rec("admob", "available", {name, ok ? "yes" : "no"});
    return ok;
}
void AdMobService::show(const std::string& name) {
    rec("admob", "show", {name});
    if (!bannerNames().count(name)) return;
    if (!availablePlacements.count(name)) {
        std::string n = name;
        deliverLater(answerDelay, [this, n] {
            if (listener_) listener_->adViewDidFailToReceiveAdWithError(n, "no fill");
        });
        return;
    }
    // Marked as shown at once, before the listener hears of it. A hide() in between removes the
    // name but leaves the queued answer in place.
    shown_.insert(name);
    std::string n = name;
    deliverLater(answerDelay, [this, n] {
        if (!listener_) return;
        listener_->adViewDidReceiveAd(n);
        // Only the full-screen ad takes over the screen, so "quitbanner_1" gets just the received
        // callback while "fullscreen" gets both, in this order.
        if (n == "fullscreen") listener_->adViewWillPresentScreen(n);
    });
}
void AdMobService::hide(const std::string& name) {
    rec("admob", "hide", {name});
    shown_.erase(name);
}
void AdMobService::dismiss(const std::string& name) {
    rec("admob", "dismiss", {name});
    shown_.erase(name);
    std::string n = name;
    deliverLater(answerDelay, [this, n] {
        if (!listener_) return;
        listener_->adViewWillDismissScreen(n);
        listener_->adViewDidDismissScreen(n);
    });
}
void AdMobService::reset() {
    listener_ = nullptr;
    availablePlacements.clear();
    shown_.clear();
    answerDelay = 0.f;
}

// ---- AdColony

AdColonyService& AdColonyService::instance() {
    static AdColonyService s;
    return s;
}
void AdColonyService::init() { rec("adcolony", "init"); }
void AdColonyService::setListener(AdColonyListener* listener) {
    rec("adcolony", "setListener");
    listener_ = listener;
}
int AdColonyService::getStatus(const std::string& zone) {
    // Availability is read afresh on each call, so a test can add or remove a zone between two
    // queries.
    const int status = availableZones.count(zone) ? kStatusActive : 1;
    rec("adcolony", "getStatus", {zone, std::to_string(status)});
    return status;
}
void AdColonyService::show(const std::string& zone) {
    rec("adcolony", "show", {zone, watchToEnd ? "watched" : "skipped"});
    if (!availableZones.count(zone)) return;
    // The outcome is fixed when the video is requested; changing watchToEnd before the delayed
    // answer affects only the next show().
    const bool watched = watchToEnd;
    std::string z = zone;
    deliverLater(answerDelay, [this, z, watched] {
        if (!listener_) return;
        listener_->onAdColonyStarted(z);
        if (watched) listener_->onAdColonyReward(z, true, "gift", 1);
        listener_->onAdColonyFinished(z);
    });
}
void AdColonyService::reset() {
    listener_ = nullptr;
    availableZones.clear();
    watchToEnd = true;
    answerDelay = 0.f;
}

// ---- Vungle

VungleService& VungleService::instance() {
    static VungleService s;
    return s;
}
void VungleService::init() { rec("vungle", "init"); }
void VungleService::setListener(VungleListener* listener) {
    rec("vungle", "setListener");
    listener_ = listener;
}
bool VungleService::isCacheAvailable() {
    rec("vungle", "isCacheAvailable", {videoCached ? "yes" : "no"});
    return videoCached;
}
void VungleService::show(const std::string& placement) {
    rec("vungle", "show", {placement, watchToEnd ? "watched" : "skipped"});
    if (!videoCached) return;
    const bool watched = watchToEnd;
    const bool worker = callFromWorkerThread;
    std::string name = placement;
    deliverLater(answerDelay, [this, watched, worker, name] {
        // Read once on the delivering thread, so the worker below uses this local pointer and
        // never touches the member.
        VungleListener* l = listener_;
        if (!l) return;
        auto run = [l, watched, name] {
            l->onVungleStarted();
            l->onVungleAdViewed(watched);
            if (watched) l->onVungleAdReward(name);
            l->onVungleFinished();
        };
        if (worker) {
            std::thread t(run);
            // The join keeps the delivering thread waiting until all callbacks have returned. A
            // callback that itself waits for that thread would deadlock.
            t.join();
        } else {
            run();
        }
    });
}
void VungleService::reset() {
    listener_ = nullptr;
    videoCached = false;
    watchToEnd = true;
    answerDelay = 0.f;
    callFromWorkerThread = false;
}

// ---- Facebook

FacebookService& FacebookService::instance() {
    static FacebookService s;
    return s;
}
void FacebookService::init() { rec("facebook", "init"); }
void FacebookService::setListener(FacebookListener* listener) {
    rec("facebook", "setListener");
    listener_ = listener;
}
void FacebookService::login() {
    rec("facebook", "login");
    const bool ok = loginSucceeds;
    // The state changes before onLogin arrives, and a failed login leaves an earlier signed-in
    // state as it was.
    if (ok) loggedIn_ = true;
    deliverLater(answerDelay, [this, ok] {
        if (listener_) listener_->onLogin(ok, ok ? "logged in" : "login failed");
    });
}
void FacebookService::logout() {
    rec("facebook", "logout");
    loggedIn_ = false;
}
void FacebookService::reset() {
    listener_ = nullptr;
    loggedIn_ = false;
    loginSucceeds = true;
    answerDelay = 0.f;
}

// ---- Analytics

AnalyticsService& AnalyticsService::instance() {
    static AnalyticsService s;
    return s;
}
void AnalyticsService::init() { rec("analytics", "init"); }
void AnalyticsService::startSession() {
    rec("analytics", "startSession");
    inSession_ = true;
}
void AnalyticsService::stopSession() {
    rec("analytics", "stopSession");
    inSession_ = false;
}
void AnalyticsService::logEvent(const std::string& category, const std::string& action, const std::string& label,
                                int value) {
    rec("analytics", "logEvent", {category, action, label, std::to_string(value)});
    // Events are kept whether or not a session is open.
    events_.push_back({category, action, label, value});
}
void AnalyticsService::dispatchHits() {
    rec("analytics", "dispatchHits");
    // Stores a count and removes nothing: after 3 events and a dispatch it is 3; 2 more events
    // make the list 5 long while this stays 3 until the next dispatch.
    dispatched_ = events_.size();
}
void AnalyticsService::reset() {
    inSession_ = false;
    events_.clear();
    dispatched_ = 0;
}

void startPluginSession() { rec("plugins", "startSession"); }
void endPluginSession() { rec("plugins", "endSession"); }

void resetAllServices() {
    // Comes first so that an answer queued by an earlier test can't reach a listener set after the
    // reset.
    cancelPendingAnswers();
    AdMobService::instance().reset();
    AdColonyService::instance().reset();
    VungleService::instance().reset();
    FacebookService::instance().reset();
    AnalyticsService::instance().reset();
    HostActivity::instance().reset();
    resetHostBridge();
    // Comes last so that anything logged during the steps above is wiped too.
    HostLog::instance().clear();
}

}  // namespace host
