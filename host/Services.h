// Desktop stand-ins for the outside services the game uses through plug-ins: AdMob
// (banners and a full-screen ad by placement name), AdColony and Vungle (rewarded video),
// the Facebook login and Google Analytics (sessions and events).
//
// Every call is recorded in HostLog under the service's name. Tests script availability
// and outcomes; the services answer through their listener after the script's delay, on
// the main thread (the engine's scheduler). A video that is watched to its end calls the
// reward callback and then the finished one; a skipped video only the finished one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace host {

// ---- AdMob
class AdMobListener {
public:
    virtual ~AdMobListener() = default;
    virtual void adViewDidReceiveAd(const std::string& name) { (void)name; }
    virtual void adViewDidFailToReceiveAdWithError(const std::string& name, const std::string& msg) {
        (void)name;
        (void)msg;
    }
    virtual void adViewWillPresentScreen(const std::string& name) { (void)name; }
    virtual void adViewDidDismissScreen(const std::string& name) { (void)name; }
    virtual void adViewWillDismissScreen(const std::string& name) { (void)name; }
    virtual void adViewWillLeaveApplication(const std::string& name) { (void)name; }
};

class AdMobService {
public:
    static AdMobService& instance();
    void init();
    void setListener(AdMobListener* listener);  // not owned; lives for the process
    AdMobListener* listener() const { return listener_; }
    void cache(const std::string& name);
    bool isAvailable(const std::string& name);
    void show(const std::string& name);
    void hide(const std::string& name);
    // Scripting: placements that can be shown (none by default; "fullscreen" may be added).
    std::set<std::string> availablePlacements;
    float answerDelay = 0.f;
    // The user closes a shown full-screen ad (or a banner's landing screen).
    void dismiss(const std::string& name);
    // Placements shown now.
    const std::set<std::string>& shown() const { return shown_; }
    void reset();

private:
    AdMobListener* listener_ = nullptr;
    std::set<std::string> shown_;
};

// ---- AdColony
class AdColonyListener {
public:
    virtual ~AdColonyListener() = default;
    virtual void onAdColonyChange(const std::string& zone, bool available) {
        (void)zone;
        (void)available;
    }
    virtual void onAdColonyReward(const std::string& zone, bool success, const std::string& currency, int amount) {
        (void)zone;
        (void)success;
        (void)currency;
        (void)amount;
    }
    virtual void onAdColonyStarted(const std::string& zone) { (void)zone; }
    virtual void onAdColonyFinished(const std::string& zone) { (void)zone; }
};

class AdColonyService {
public:
    static constexpr int kStatusActive = 3;
    static AdColonyService& instance();
    void init();
    void setListener(AdColonyListener* listener);
    AdColonyListener* listener() const { return listener_; }
    // 3 (active) when the zone has a video, 1 otherwise.
    int getStatus(const std::string& zone);
    void show(const std::string& zone);
    // Scripting.
    std::set<std::string> availableZones;
    bool watchToEnd = true;  // false: the user skips the video
    float answerDelay = 0.f;
    void reset();

private:
    AdColonyListener* listener_ = nullptr;
};

// ---- Vungle
class VungleListener {
public:
    virtual ~VungleListener() = default;
    virtual void onVungleCacheAvailable() {}
    virtual void onVungleStarted() {}
    virtual void onVungleFinished() {}
    virtual void onVungleAdViewed(bool isComplete) { (void)isComplete; }
    virtual void onVungleAdReward(const std::string& name) { (void)name; }
};

class VungleService {
public:
    static VungleService& instance();
    void init();
    void setListener(VungleListener* listener);
    VungleListener* listener() const { return listener_; }
    bool isCacheAvailable();
    void show(const std::string& placement);
    // Scripting.
    bool videoCached = false;
    bool watchToEnd = true;
    float answerDelay = 0.f;
    // The plug-in calls its listener from its own thread (the game must re-post).
    bool callFromWorkerThread = false;
    void reset();

private:
    VungleListener* listener_ = nullptr;
};

// ---- Facebook
class FacebookListener {
public:
    virtual ~FacebookListener() = default;
    virtual void onLogin(bool isLogin, const std::string& msg) {
        (void)isLogin;
        (void)msg;
    }
    virtual void onSharedSuccess(const std::string& message) { (void)message; }
    virtual void onSharedFailed(const std::string& message) { (void)message; }
    virtual void onSharedCancel() {}
};

class FacebookService {
public:
    static FacebookService& instance();
    void init();
    void setListener(FacebookListener* listener);
    FacebookListener* listener() const { return listener_; }
    void login();
    void logout();
    bool isLoggedIn() const { return loggedIn_; }
    bool loginSucceeds = true;
    float answerDelay = 0.f;
    void reset();

private:
    FacebookListener* listener_ = nullptr;
    bool loggedIn_ = false;
};

// ---- Google Analytics
struct AnalyticsEvent {
    std::string category, action, label;
    int value = 0;
    bool operator==(const AnalyticsEvent&) const = default;
};

class AnalyticsService {
public:
    static AnalyticsService& instance();
    void init();
    void startSession();
    void stopSession();
    bool inSession() const { return inSession_; }
    void logEvent(const std::string& category, const std::string& action, const std::string& label, int value);
    void dispatchHits();
    const std::vector<AnalyticsEvent>& events() const { return events_; }   // every event logged
    size_t dispatchedCount() const { return dispatched_; }                   // events sent so far
    void reset();

private:
    bool inSession_ = false;
    std::vector<AnalyticsEvent> events_;
    size_t dispatched_ = 0;
};

// The plug-in framework's own session (started and ended with the application's moments).
void startPluginSession();
void endPluginSession();

// Everything back to the start (services, listeners, the activity's script, the log).
void resetAllServices();

}  // namespace host
