/*
 * Runs the title screen from its opening animation to the next screen. init builds the layout and
 * waits for the animation; titleAniend then starts the server download and the table load on
 * worker threads and schedules frameTickUpdate. Workers write their results to a shared
 * TitleWorkState, and the frame tick picks them up, so nodes are changed from the tick. A counted
 * indicator covers the waiting: each step that shows it must release it once. The play button acts
 * after the tables are published, starts a last worker job, and its end leads to goNextScene.
 */
#include "frontend/TitleScene.h"

#include <algorithm>
#include <filesystem>

#include "data/store/FileContainer.h"
#include "data/store/Container.h"
#include "data/store/GameFileDataInfo.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/records/IdLists.h"
#include "data/util/NodeUtils.h"
#include "data/store/PlayHeroSlot.h"
#include "data/progress/Progress.h"
#include "data/store/SaveFiles.h"
#include "data/progress/SlotStart.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LayoutTimeline.h"
#include "engine/ui/Text.h"
#include "engine/ui/WebView.h"
#include "engine/ui/Widget.h"
#include "frontend/IndicatorLayer.h"
#include "frontend/ServerEventDocument.h"
#include "host/GameGoogleApiClient.h"
#include "stage/ScreenRoutes.h"

namespace {

// Goes down one level of direct children per name and reports the first name that is missing, so
// the log shows where the path broke.
eng::Node* childAt(eng::Node* root, std::initializer_list<const char*> path, const char* where) {
    eng::Node* n = root;
    for (const char* name : path) {
        n = n ? n->getChildByName(name) : nullptr;
        if (!n) {
            eng::reportMissingLookup(eng::LookupKind::Widget, name, where);
            return nullptr;
        }
    }
    return n;
}

const char* kAniCheckKey = "title_ani_check";
const char* kFrameTickKey = "title_frame_tick";

}  // namespace

TitleHooks& titleHooks() {
    // One set of hooks for the whole program, made on the first call. A hook may stay unset; the
    // callers here test it before use, and some have a fallback.
    static TitleHooks hooks;
    return hooks;
}

eng::Scene* TitleScene::createScene() {
    eng::Director* d = eng::Director::getInstance();
    const eng::Size frame = d->getView().getFrameSize();
    const eng::Size win = d->getWinSize();
    // A window 720 units high on a frame 1440 pixels high gives 2 and picks "quitbanner_2"; 1080
    // pixels give 1.5 and "quitbanner_1". The first test avoids dividing by zero.
    bool tall = win.height > 0 && frame.height / win.height >= 2.f;
    if (titleHooks().cacheQuitBanner) titleHooks().cacheQuitBanner(tall ? "quitbanner_2" : "quitbanner_1");
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (TitleScene* layer = create()) scene->addChild(layer, 0, kTag);
    return scene;
}

TitleScene* TitleScene::create() { return eng::createAutoreleased<TitleScene>(); }

void goTitleScene() {
    // When no scene can be made, the current one stays.
    if (eng::Scene* s = TitleScene::createScene()) eng::Director::getInstance()->replaceScene(s);
}

bool TitleScene::init() {
    if (!eng::Layer::init()) return false;
    setName("TitleScene");
    messages_.clear();
    titleVariant_ = 2;
    // The singletons the workers use exist before any worker starts.
    GameFileDataInfo::getInstance();
    GamePlayCommonInfo::getInstance();

    OPTION_DATA options;
    initOptionData(&options);
    loadOptionDataFromFile(&options);
    TitleHooks& hooks = titleHooks();
    // Comes before playMusic so that the title music starts under the player's saved sound
    // settings.
    if (hooks.applySoundOptions) hooks.applySoundOptions(options.s_bgm != 0, options.s_eff != 0);
    nodeMoveToCenterPos(this, true);
    if (hooks.playMusic) hooks.playMusic("sdbgm_title", true);

    eng::Node* layout = eng::ui::LayoutLoader::createNode(kLayout);
    if (layout) {
        layout->setName("title_layout");
        addChild(layout);
        uiPanel_ = childAt(layout, {"ui_panel"}, kLayout);
        // Hidden until the opening animation shows it; its visibility is what the check scheduled
        // below waits for.
        if (uiPanel_) uiPanel_->setVisible(false);
        if (auto* img = dynamic_cast<eng::ui::ImageView*>(childAt(layout, {"bg_panel", "title_text"}, kLayout)))
            img->loadTexture(getLocalImgFname("title_default_text.png"));
        if (auto* ep = dynamic_cast<eng::ui::Text*>(childAt(layout, {"bg_panel", "title_ep2"}, kLayout)))
            ep->setString(getLocalString("episode_id_1"));
    }
    // Lies above the other children with opacity 0 while the animation runs; titleAniend removes
    // it.
    if (eng::Node* blocker = eng::ui::LayoutLoader::createNode(IndicatorLayer::kLayout)) {
        blocker->setName("touch_blocker");
        blocker->setOpacity(0);
        addChild(blocker, 10);
        touchBlocker_ = blocker;
    }
    eng::ui::LayoutTimeline* timeline = layout ? eng::ui::LayoutLoader::createTimeline(kLayout) : nullptr;
    if (timeline) {
        layout->runAction(timeline);
        timeline->gotoFrameAndPlay(0, false);
    } else {
        eng::reportMissingLookup(eng::LookupKind::Animation, "timeline", kLayout);
        if (uiPanel_) uiPanel_->setVisible(true);  // nothing to wait for
    }
    // Polls for the panel turning visible, the sign that the animation has come far enough.
    // Without a panel the first poll goes ahead. aniDone_ keeps titleAniend, which starts threads
    // and adds listeners, from running twice.
    schedule(
        [this](float) {
            if (aniDone_ || (uiPanel_ && !uiPanel_->isVisible())) return;
            aniDone_ = true;
            unschedule(kAniCheckKey);
            titleAniend();
        },
        kAniCheckKey);
    return true;
}

// Blocks until the running jobs return, so leaving during a download waits for that download.
TitleScene::~TitleScene() { joinWorkers(); }

void TitleScene::joinWorkers() {
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    // An empty list lets this run again: deleteSaveFileCallBack joins first and the destructor
    // later finds nothing left.
    workers_.clear();
}

void TitleScene::startWorker(std::function<void(TitleWorkState&)> job) {
    // The thread shares ownership of the record, and the job is handed the record instead of the
    // screen. Jobs should leave nodes alone and report through it; frameTickUpdate does the rest.
    std::shared_ptr<TitleWorkState> state = work_;
    workers_.emplace_back([state, job = std::move(job)] { job(*state); });
}

void TitleScene::hookButton(eng::Node* parent, const std::string& name, std::function<void()> onRelease) {
    // Looks among direct children only. A missing child and one that is not a widget are reported
    // alike and leave the button without a handler.
    auto* w = dynamic_cast<eng::ui::Widget*>(parent ? parent->getChildByName(name) : nullptr);
    if (!w) {
        eng::reportMissingLookup(eng::LookupKind::Widget, name, kLayout);
        return;
    }
    w->setTouchEnabled(true);
    w->addTouchEventListener([onRelease](eng::Ref*, eng::ui::TouchEventType t) {
        if (t == eng::ui::TouchEventType::Ended) onRelease();
    });
}

// Takes up to three counts on the indicator, for the sign-in step, the server download and the
// table load. frameTickUpdate or the end of sign-in gives them back one by one, so the indicator
// goes when the last of them is done.
void TitleScene::titleAniend() {
    initGameProgress();
    if (IndicatorLayer* ind = IndicatorLayer::create()) {
        ind->setVisible(false);
        addChild(ind, 3);
        indicator_ = ind;
    }
    // The count for the sign-in step, which starts in frameTickUpdate.
    showIndicatorLayer();
    // The flag lives in the common play info, not in the screen, so a later visit to the title
    // does not download again.
    if (!GamePlayCommonInfo::getInstance()->severDataReceived) {
        showIndicatorLayer();
        startWorker([](TitleWorkState& s) {
            s.serverSucceeded = downloadServerEventDocument();
            // Set after a failed download too; otherwise its count on the indicator would not be
            // released.
            s.serverState = 3;
        });
    }
    // Also decides what palyBtnCallBack does without a saved hero and where goNextScene leads.
    introSeen_ = getIntegerForKey("cutscene_act1_intro.json", SAVE_SLOT_KEY_VALUE);
    if (uiPanel_) {
        auto* panel = dynamic_cast<eng::ui::Widget*>(uiPanel_);
        if (panel) {
            panel->setTouchEnabled(true);
            panel->addTouchEventListener([this](eng::Ref*, eng::ui::TouchEventType t) {
                if (t == eng::ui::TouchEventType::Ended) palyBtnCallBack();
            });
        }
        hookButton(uiPanel_, "play_text", [this] { palyBtnCallBack(); });
        hookButton(uiPanel_, "btn_option", [this] { pressOptionButton(); });
        hookButton(uiPanel_, "slot", [this] { heroSlotBtnCallBack(); });
        for (const char* name : {"btn_option", "slot"})
            if (eng::Node* n = uiPanel_->getChildByName(name)) n->setVisible(introSeen_ != 0);
    }
    showVersion();
    // Starts the load before the tick that waits for its result is scheduled.
    gameFileDataLoadStart();
    if (eng::Node* b = touchBlocker_.get()) b->removeFromParent();
    schedule([this](float dt) { frameTickUpdate(dt); }, kFrameTickKey);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKeyReleased();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void TitleScene::showVersion() {
    std::string text;
    if (!getFileDataString(kVersionFile, text)) return;
    // Shows the second field of the second line: for "a,b" followed by "1,1.2.3,x" that is
    // "1.2.3". If no further newline or comma follows, find gives npos and substr takes the rest.
    size_t first = text.find('\n');
    if (first == std::string::npos) return;
    std::string line = text.substr(first + 1, text.find('\n', first + 1) - first - 1);
    // A file with Windows line ends leaves a carriage return here, which would otherwise show up
    // in the label.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t comma = line.find(',');
    if (line.empty() || comma == std::string::npos) return;
    std::string field = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
    if (auto* t = dynamic_cast<eng::ui::Text*>(uiPanel_ ? uiPanel_->getChildByName("version") : nullptr))
        t->setString(field);
    else
        eng::reportMissingLookup(eng::LookupKind::Widget, "version", kLayout);
}

void TitleScene::gameFileDataLoadStart() {
    // The load runs through three values: 1 while the worker is busy, 2 when it is done, and 3
    // once frameTickUpdate has taken over the notices.
    work_->loaderState = 1;
    showIndicatorLayer();
    // The statistics are dropped and made anew here, before the worker reads them in.
    GameStatistic::destroyInstance();
    GameStatistic::getInstance();
    startWorker([](TitleWorkState& s) {
        GameFileDataInfo* files = GameFileDataInfo::getInstance();
        // The tables outlive the screen, so on a later visit this part is skipped and just the
        // statistics are read again.
        if (!files->isLoaded()) {
            files->allLoadFileData();
            IdList types;
            loadHeroSlotTypeDataFromFileData(types);
            auto has = [&](const char* id) {
                for (const std::string& l : types)
                    if (l.rfind(id, 0) == 0) return true;
                return false;
            };
            // A notice is queued for each of the two ids that starts no line of the slot type
            // data. The test uses the data as loaded, before addOpenHeroSlotInfo is called for
            // slots 0 to 2.
            if (!has("chhero_10")) s.notices.push_back("msg_unlock_fang");
            if (!has("chhero_17")) s.notices.push_back("msg_unlock_aria");
            for (int slot = 0; slot < 3; ++slot) addOpenHeroSlotInfo(slot);
        }
        GameStatistic::getInstance()->loadStatisticInfo();
        // Must stay last: once the tick reads 2, it takes the notices list, and the worker may not
        // touch it any more.
        s.loaderState = 2;
    });
}

void TitleScene::palyBtnCallBack() {
    // The indicator normally keeps the button out of reach until the tables are published;
    // without it (a damaged layout) the press waits for them all the same.
    if (work_->loaderState != 3) return;
    if (auto* panel = dynamic_cast<eng::ui::Widget*>(uiPanel_)) {
        // The panel's touch switch doubles as a "pressed" mark. The "play_text" button lands here
        // as well, so a second tap on either does not start a second job.
        if (!panel->isTouchEnabled()) return;
        panel->setTouchEnabled(false);
    }
    std::string heroId;
    int slot = -1;
    loadHeroSlotActionHeroData(heroId, slot);
    const std::vector<std::string>* lines = GameFileDataInfo::getInstance()->getLineList("hero_slot_data");
    // The saved hero counts as valid when its id starts a line of the slot table.
    bool found = false;
    if (lines && !heroId.empty())
        for (const std::string& l : *lines) found = found || l.rfind(heroId, 0) == 0;
    if (!found) {
        // Without a valid hero, a player who has seen the intro chooses on the slot screen; a new
        // player gets the default below.
        if (introSeen_ != 0) {
            heroSlotBtnCallBack();
            return;
        }
        if (!lines || lines->size() < 2) {
            eng::reportMissingLookup(eng::LookupKind::TableRow, "second line", "hero_slot_data");
            return;
        }
        const std::string& second = (*lines)[1];
        // The id is the text before the first comma of the second line, and it is saved as the
        // action hero with slot 1.
        saveHeroSlotActionHeroData(second.substr(0, second.find(',')), 1);
        // The slot is played from now on, as one chosen on the slot screen: that screen shows
        // its leader's level and progress, not those of an unplayed slot.
        std::vector<_HSS_HERO_SLOT_DATA> slots = buildHeroSlotList();
        if (slots.size() > 1) {
            slots[1].hstype = 2;
            saveHeroSlotTypeData(slots);
        }
    }
    showIndicatorLayer();
    // Captures nothing of the screen. The tick sees prepareDone and changes the scene from there,
    // not from the worker.
    startWorker([](TitleWorkState& s) {
        prepareGame();
        s.prepareDone = true;
    });
}

void TitleScene::heroSlotBtnCallBack() {
    if (titleHooks().stopMusic) titleHooks().stopMusic();
    ScreenRoutes::get().go(routes::kHeroSlotSelect, RouteArgs{1, 0, true, ""});
}

int TitleScene::prepareGame() {
    prepareLeaderSlotRecords();
    return 1;
}

// Collects the results of workers and callbacks, one block per source. Each block resets its own
// flag or state, so a result is handled in a single frame.
void TitleScene::frameTickUpdate(float dt) {
    // Waits for 0.1 s of frames, then runs once: the 5 set at the end keeps the timer above this
    // limit.
    if (signInTimer_ < 0.1f) {
        signInTimer_ += dt;
        if (signInTimer_ >= 4.f) signInTimer_ = 3.5f;
        if (signInTimer_ >= 0.1f) {
            GameGoogleApiClient* api = GameGoogleApiClient::getInstance();
            // The automatic sign-in is tried once, as the flag is cleared below; later visits go
            // straight to the web page. A non-zero "google_con_dis" also leads there. In the
            // connect branch the indicator stays up until signInResult_ brings an answer.
            if (api->autoSignIn) {
                if (getIntegerForKey("google_con_dis", SAVE_SLOT_KEY_VALUE) != 0) {
                    hideIndicatorLayer();
                    showWebView();
                } else if (googleApiClientIsConnectedMyJNI()) {
                    hideIndicatorLayer();
                } else {
                    googleApiClientConnectMyJNI(this, 1);
                }
                api->autoSignIn = false;
            } else {
                hideIndicatorLayer();
                showWebView();
            }
            signInTimer_ = 5.f;
        }
    }
    if (work_->serverState == 3) {
        hideIndicatorLayer();
        // Back to 0, so the download's count is released once and not again on the next frame.
        work_->serverState = 0;
    }
    // Reads and clears in one step, so a result that arrives in between is not overwritten by the
    // reset.
    int r = signInResult_.exchange(0);
    if (r == 1 || r == 2) {
        gameCenterResult_ = 0;
        // An open options window has to show the new connection state; optionLayer gives null when
        // there is none.
        if (OptionLayer* options = optionLayer()) options->changeGoogleConnectType();
        hideIndicatorLayer();
        showWebView();
    }
    if (work_->loaderState == 2) {
        // Achievements the host listed while the tables were loading are linked now.
        GameGoogleApiClient::getInstance()->endGoogleAchievementInfoByGoogleApi();
        // Moves the entries over and leaves the worker's list empty. The first is shown here, and
        // pressPopUpCloseButton shows the others in turn.
        messages_.splice(messages_.end(), work_->notices);
        if (!messages_.empty()) {
            std::string key = messages_.front();
            messages_.pop_front();
            showCommonMessagePopup(key);
        }
        // Opens the play button, which ignores presses in any other state.
        work_->loaderState = 3;
        hideIndicatorLayer();
    }
    if (work_->prepareDone) {
        work_->prepareDone = false;
        goNextScene();
        // The scene change is under way, so the web page's time limit below is not looked at any
        // more.
        return;
    }
    if (webViewPending_) {
        webViewTimeLeft_ = std::max(webViewTimeLeft_ - dt, 0.f);
        const auto& wall = titleHooks().wallSeconds;
        // The limit has to pass in frame time and, when the hook is set, on the wall clock too.
        // One long frame step or a pause alone therefore does not end the page.
        const bool wallOver = !wall || wall() - webViewWallStart_ >= double(kWebViewSeconds);
        if (webViewTimeLeft_ <= 0.f && wallOver) {
            webViewTimeLeft_ = 0.f;
            webView_.reset();
            if (!webViewLoaded_) removePopup();  // also releases the indicator
            // Does nothing when removePopup above has already ended the page.
            endPendingPage();
        }
    }
}

void TitleScene::goNextScene() {
    if (titleHooks().stopMusic) titleHooks().stopMusic();
    // Stops the polling, so nothing more is handled while the screen is being left.
    unschedule(kFrameTickKey);
    _ST_STAGE_OBJECT* last = getStageObjectP("stga5_4");
    // The main menu needs the first intro seen and, once "stga5_4" has a best score, the second
    // episode's intro as well. With a score of 1200 and that key still 0, the way leads to the
    // lobby.
    bool noBest = !last || last->bestScore <= 0;
    if (introSeen_ == 1 && (noBest || getIntegerForKey("ep2_act1_intro.json", SAVE_SLOT_KEY_VALUE) == 1))
        ScreenRoutes::get().go(routes::kMainMenu, RouteArgs{1, 0, false, ""});
    else
        ScreenRoutes::get().go(routes::kLobby, RouteArgs{0, 0, true, ""});
}

void TitleScene::showWebView() {
    // The page does not open over the options.
    if (optionHolder_ && optionHolder_->getChildByTag(kOptionLayerTag)) return;
    // Closing an earlier popup also releases the count of a page still loading, so the count taken
    // next belongs to the new page.
    removePopup();
    showIndicatorLayer();
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kWebViewLayout);
    if (!popup) {
        hideIndicatorLayer();
        return;
    }
    popup->setName("popup_webview");
    // Stays hidden until the page has loaded, so a slow or failing page shows no empty window.
    popup->setVisible(false);
    addChild(popup, 5);
    popup_ = popup;
    eng::Node* base = childAt(popup, {"base"}, kWebViewLayout);
    eng::Node* panel = base ? base->getChildByName("webview_panel") : nullptr;
    for (const char* name : {"webview_panel", "button_close"})
        if (eng::Node* n = base ? base->getChildByName(name) : nullptr) n->setVisible(true);
    for (const char* name : {"webview_ios_panel", "button_ios_close"})
        if (eng::Node* n = base ? base->getChildByName(name) : nullptr) n->setVisible(false);
    hookButton(base, "button_close", [this] { pressPopUpCloseButton(); });
    hookButton(base, "button_ios_close", [this] { pressPopUpCloseButton(); });
    std::string server = titleHooks().webServerBase ? titleHooks().webServerBase() : getEventServerBaseUrl();
    preloadAddress_ = server + kPreloadPath + "?pl=an&cc=" + getLanguageType();
    webViewLoaded_ = false;
    eng::ui::WebView* view = eng::ui::WebView::create();
    if (!view || !panel) {
        if (!panel) eng::reportMissingLookup(eng::LookupKind::Widget, "webview_panel", kWebViewLayout);
        // No page is pending yet, so removePopup releases no count and the one taken above has to
        // be given back by hand.
        removePopup();
        hideIndicatorLayer();
        return;
    }
    view->setName("webview");
    view->setAnchorPoint({0, 0});
    view->setPosition(0, 0);
    view->setContentSize(panel->getContentSize());
    view->setScalesPageToFit(true);
    panel->addChild(view);
    webView_ = view;
    // A web view may report after the screen is gone; the weak reference then reads as null and
    // the callback returns.
    eng::WeakRef<TitleScene> self(this);
    view->setOnShouldStartLoading([self](eng::ui::WebView* v, const std::string& url) {
        TitleScene* t = self.get();
        // The page's own address is left to the view; other addresses, such as a tapped link, are
        // stopped here and opened in the browser.
        if (!t || url == t->preloadAddress_) return false;
        v->stopLoading();
        v->goBack();
        openBrowser(url);
        return true;
    });
    view->setOnDidFinishLoading([self](eng::ui::WebView* v, const std::string&) {
        TitleScene* t = self.get();
        // Ignores reports from a view that was replaced, closed or timed out, which would
        // otherwise end the wrong page.
        if (!t || t->webView_.get() != v) return;
        t->webViewLoaded_ = true;
        if (eng::Node* p = t->popup_.get()) p->setVisible(true);
        t->endPendingPage();
    });
    view->setOnDidFailLoading([self](eng::ui::WebView* v, const std::string&) {
        TitleScene* t = self.get();
        if (!t || t->webView_.get() != v) return;
        t->removePopup();  // ends the pending page and releases the indicator
    });
    // The indicator shown above stays until the page ends (finished, failed, timed out or
    // closed), whichever comes first; endPendingPage releases it once.
    webViewPending_ = true;
    webViewTimeLeft_ = kWebViewSeconds;
    webViewWallStart_ = titleHooks().wallSeconds ? titleHooks().wallSeconds() : 0;
    // Comes after the pending flag and the time limits, so a result reported during this call
    // already finds the page pending.
    view->loadURL(preloadAddress_);
}

void TitleScene::showIndicatorLayer() {
    // The layer is switched on at the first count; further ones just add up, so three shows need
    // three hides. The count runs even when the indicator could not be made.
    if (indicatorCount_ == 0)
        if (IndicatorLayer* ind = indicator_.get()) ind->setVisible(true);
    ++indicatorCount_;
}

void TitleScene::hideIndicatorLayer() {
    // One hide too many stops at 0 and does not cancel a later show.
    if (indicatorCount_ <= 1) {
        indicatorCount_ = 0;
        if (IndicatorLayer* ind = indicator_.get()) ind->setVisible(false);
    } else {
        --indicatorCount_;
    }
}

void TitleScene::removePopup() {
    if (eng::Node* p = popup_.get()) p->removeFromParent();
    popup_.reset();
    webView_.reset();
    // Called for popups of any kind; it releases a count just when a web page was still loading.
    endPendingPage();
}

void TitleScene::endPendingPage() {
    // Finishing, failing, timing out and closing can all lead here; the flag lets the first one
    // release the indicator and turns the rest into no-ops.
    if (!webViewPending_) return;
    webViewPending_ = false;
    webViewTimeLeft_ = 0.f;
    hideIndicatorLayer();
}

void TitleScene::removeMessagePopup() {
    // The queue in messages_ is left as it is, so waiting notices are not lost.
    if (eng::Node* p = messagePopup_.get()) p->removeFromParent();
    messagePopup_.reset();
}

void TitleScene::setPopup(eng::Node* popup) {
    // Runs before the null test, so a null popup simply closes the open one.
    removePopup();
    if (!popup) return;
    if (!popup->getParent()) addChild(popup, 5);
    popup_ = popup;
}

void TitleScene::keepAskPopup(eng::Node* popup) {
    removePopup();
    // Unlike setPopup this does not add the node to the tree; it remembers it so that the back key
    // and the close button can remove it.
    popup_ = popup;
}

void TitleScene::showCommonMessagePopup(const std::string& key) {
    // One message at a time: the next notice replaces the one being closed.
    removeMessagePopup();
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kMessageLayout);
    if (!popup) return;
    popup->setName("popup_common_message");
    addChild(popup, 6);
    messagePopup_ = popup;
    eng::Node* box = childAt(popup, {"base", "box_popup_message"}, kMessageLayout);
    if (!box) return;
    hookButton(box, "button_ok", [this] { pressPopUpCloseButton(); });
    hookButton(box, "button_close", [this] { pressPopUpCloseButton(); });
    if (eng::Node* t = box->getChildByName("text_title")) t->setVisible(false);
    if (auto* t = dynamic_cast<eng::ui::Text*>(box->getChildByName("text_contents")))
        t->setString(getLocalString(key));
    else
        eng::reportMissingLookup(eng::LookupKind::Widget, "text_contents", kMessageLayout);
}

void TitleScene::pressPopUpCloseButton() {
    // popup_ goes first, and a message is handled when there is none. With two notices, the first
    // press shows the second one and the next press removes it.
    if (popup_) {
        if (titleHooks().hideQuitBanners) titleHooks().hideQuitBanners();
        removePopup();
    } else if (messagePopup_) {
        if (!messages_.empty()) {
            std::string key = messages_.front();
            messages_.pop_front();
            showCommonMessagePopup(key);
        } else {
            removeMessagePopup();
        }
    }
}

void TitleScene::pressOptionButton() {
    // Drops an earlier holder, so there is at most one options layer to find by tag.
    removeOptionNode();
    eng::Node* holder = eng::Node::create();
    holder->setName("option_holder");
    addChild(holder, 2);
    optionHolder_ = holder;
    if (OptionLayer* layer = OptionLayer::create()) {
        holder->addChild(layer);
        layer->showOptionPopUp();
    }
}

OptionLayer* TitleScene::optionLayer() const {
    eng::Node* holder = optionHolder_.get();
    // Looked up by tag on every call instead of being kept, so it gives null once the layer has
    // left the holder.
    return holder ? dynamic_cast<OptionLayer*>(holder->getChildByTag(kOptionLayerTag)) : nullptr;
}

void TitleScene::removeOptionNode() {
    if (eng::Node* h = optionHolder_.get()) h->removeFromParent();
    optionHolder_.reset();
}

void TitleScene::pressAskPopupYesButton() {
    if (titleHooks().hideQuitBanners) titleHooks().hideQuitBanners();
    // Without the hook the director ends the program.
    if (titleHooks().quitProgram) titleHooks().quitProgram();
    else eng::Director::getInstance()->end();
}

void TitleScene::onBackKeyReleased() {
    // Back undoes one step at a time: the popup, then the options, and with neither open it asks
    // about quitting.
    if (popup_) {
        if (titleHooks().hideQuitBanners) titleHooks().hideQuitBanners();
        removePopup();
    } else if (optionHolder_) {
        if (titleHooks().hideQuitBanners) titleHooks().hideQuitBanners();
        removeOptionNode();
    } else {
        showYesNoAskPopup(this, kAskFromTitle);
    }
}

// Just stores the result. The indicator, the options button and the web page follow in
// frameTickUpdate, which acts on 1 and 2.
void TitleScene::changeGoogleApiClientConnectBtnImg(bool, int r) { signInResult_ = r; }

void TitleScene::changeGameCenterConnectBtnImg(bool, int r) { gameCenterResult_ = r; }

void TitleScene::deleteSaveFileCallBack() {
    // Comes first: a worker still running could read the files during the deletion or write one
    // again after it.
    joinWorkers();
    delAllLocalSavedDataFile();
    GameStatistic::destroyInstance();
    // Makes the next title screen download the event document again, since the stored one belongs
    // to the deleted data.
    GamePlayCommonInfo::getInstance()->severDataReceived = false;
    ScreenRoutes::get().go(routes::kLogo);
}

void TitleScene::googleApiClientShowBtnCallBack(int tag) {
    if (tag == 1) displayingAchievement();
    else if (tag == 2) displayingLeaderboard(g_stagePointsBoardId);
    else if (tag == 3) displayingSavedGames();
}

// The leading :: picks the free function; without it the method would call itself without end.
void TitleScene::makeInboxMessageList(const std::string& text) { ::makeInboxMessageList(text); }
