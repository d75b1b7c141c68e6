// The title screen: the title animation, then (behind the waiting indicator) the loading of
// the game-data tables on a worker, the server event download on a second one, and after the
// play button the preparation of the chosen leader's records on a third. Each worker
// publishes through an atomic state that frameTickUpdate polls on the main thread. The title
// also runs the sign-in step, the preload web page, the version text, the unlock notices,
// the options and leader-slot buttons and the back key.
//
// The workers write only into a state block shared with the title (never into the title
// itself), and the title's destructor waits for them, so a worker never outlives the data it
// writes and never touches a screen, the host or the scene graph.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "frontend/OptionLayer.h"
#include "frontend/YesNoAskPopup.h"
#include "host/HostBridge.h"

namespace eng {
class Node;
namespace ui {
class Widget;
class WebView;
}  // namespace ui
}  // namespace eng
class IndicatorLayer;

// What the title needs of the app shell (music, the quit banners, ending the program).
// Do-nothing defaults; the app fills them at start-up, tests record them.
struct TitleHooks {
    std::function<void(const std::string& key, bool loop)> playMusic;
    std::function<void()> stopMusic;
    std::function<void(bool musicOn, bool effectsOn)> applySoundOptions;
    std::function<void(const std::string& placement)> cacheQuitBanner;
    std::function<void()> hideQuitBanners;
    std::function<void()> quitProgram;
    // The game's web server (scheme://host[:port]) for the preload page.
    std::function<std::string()> webServerBase;
    // A wall clock in seconds. When set, the preload page's time limit also waits for that
    // much wall time: scripted runs step the game faster than the clock, and the page loads
    // in wall time.
    std::function<double()> wallSeconds;
};
TitleHooks& titleHooks();

// State the title's workers publish; shared with them so it outlives neither side.
struct TitleWorkState {
    std::atomic<int> loaderState{0};  // 0 idle, 1 loading, 2 loaded, 3 handled
    std::atomic<int> serverState{0};  // 3 when the event download has ended
    std::atomic<bool> prepareDone{false};
    std::atomic<bool> serverSucceeded{false};
    std::list<std::string> notices;  // written by the loader before loaderState 2
};

class TitleScene : public eng::Layer, public SignInAnswerReceiver, public OptionLayerHost, public AskPopupHost {
public:
    static constexpr int kTag = 1000000;
    static constexpr int kOptionLayerTag = 1000012;
    static constexpr const char* kLayout = "Res/ui_title_custom_7.csb";
    static constexpr const char* kWebViewLayout = "Res/popup_webview.csb";
    static constexpr const char* kMessageLayout = "Res/popup_common_message.csb";
    static constexpr const char* kVersionFile = "Res/data/_version.csv";
    static constexpr const char* kPreloadPath = "/preload/zvpreload.php";
    static constexpr float kWebViewSeconds = 5.f;

    static eng::Scene* createScene();
    static TitleScene* create();
    bool init() override;
    ~TitleScene() override;

    void titleAniend();
    void showVersion();
    void gameFileDataLoadStart();
    void palyBtnCallBack();
    void heroSlotBtnCallBack();
    void frameTickUpdate(float dt);
    void goNextScene();
    void showWebView();
    void showIndicatorLayer();
    void hideIndicatorLayer();
    void showCommonMessagePopup(const std::string& key);
    // Also the quit question's "no".
    void pressPopUpCloseButton() override;
    void pressOptionButton();
    void removeOptionNode();
    // The quit question's "yes": ends the program.
    void pressAskPopupYesButton() override;
    void onBackKeyReleased();
    // Opens a popup as the title's popup (added at z 5 when it has no parent yet).
    void setPopup(eng::Node* popup);
    // OptionLayerHost: the options layer closes through the option holder.
    void removeOptionLayer() override { removeOptionNode(); }
    // AskPopupHost: the quit question becomes the title's popup.
    // The question adds itself to the title (z 3).
    void keepAskPopup(eng::Node* popup) override;
    // The options layer in the option holder, else null.
    OptionLayer* optionLayer() const;

    void changeGoogleApiClientConnectBtnImg(bool changed, int r) override;
    void changeGameCenterConnectBtnImg(bool changed, int r);

    // The record preparation of the chosen leader (worker thread; data only). Returns 1.
    static int prepareGame();
    // Handlers without an entry.
    void deleteSaveFileCallBack();
    void googleApiClientShowBtnCallBack(int tag);
    void makeTestEvtData() {}
    static void makeInboxMessageList(const std::string& text);

    // ---- read by tests and by the screens that open over the title
    eng::Node* uiPanel() const { return uiPanel_; }
    eng::Node* popup() const { return popup_.get(); }
    eng::Node* messagePopup() const { return messagePopup_.get(); }
    eng::Node* optionHolder() const { return optionHolder_.get(); }
    IndicatorLayer* indicator() const { return indicator_.get(); }
    int indicatorCount() const { return indicatorCount_; }
    eng::ui::WebView* webView() const { return webView_.get(); }
    bool webViewLoaded() const { return webViewLoaded_; }
    const std::string& preloadAddress() const { return preloadAddress_; }
    bool titleAnimationDone() const { return aniDone_; }
    int introSeen() const { return introSeen_; }
    const TitleWorkState& work() const { return *work_; }
    const std::list<std::string>& messageList() const { return messages_; }
    // Waits for every worker started so far (tests).
    void joinWorkers();

private:
    void startWorker(std::function<void(TitleWorkState&)> job);
    void removePopup();
    void endPendingPage();
    void removeMessagePopup();
    void hookButton(eng::Node* parent, const std::string& name, std::function<void()> onRelease);

    std::shared_ptr<TitleWorkState> work_ = std::make_shared<TitleWorkState>();
    std::vector<std::thread> workers_;

    eng::WeakRef<eng::Node> popup_, optionHolder_, messagePopup_, touchBlocker_;
    eng::WeakRef<IndicatorLayer> indicator_;
    eng::WeakRef<eng::ui::WebView> webView_;
    eng::Node* uiPanel_ = nullptr;  // inside the title layout, a child of this layer
    int indicatorCount_ = 0;
    bool aniDone_ = false;
    int introSeen_ = 0;
    float signInTimer_ = 0.f;
    std::atomic<int> signInResult_{0};
    int gameCenterResult_ = 0;
    float webViewTimeLeft_ = 0.f;
    double webViewWallStart_ = 0;  // titleHooks().wallSeconds() when the page began
    bool webViewLoaded_ = false;
    bool webViewPending_ = false;  // a page is loading and holds one indicator count
    std::string preloadAddress_;
    int titleVariant_ = 2;
    std::list<std::string> messages_;
};

// Replaces the running scene by a new title scene (no transition).
void goTitleScene();
