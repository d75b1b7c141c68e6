// The main menu hub between battles: buttons to the act stage map, the heroes, the weekly
// dungeon, the shops and the leader-slot choice, each with its caption and "new" badge; the
// band's emblem, leader level and owned medals; gold and gems; the side-shop offer panels; the
// rewarded-video ad gift; the link popup and the Play Games panel. It holds at most one popup
// (inbox, achievements, medals, inventory, mastery, links or the ad gift reward), one ask
// popup, one options layer and one side-shop layer, each through a weak handle.
#pragma once

#include <string>

#include "app/services/ScreenHooks.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "frontend/OptionLayer.h"
#include "frontend/YesNoAskPopup.h"
#include "host/HostBridge.h"

namespace eng {
class EventListenerKeyboard;
}

// Addresses of the link popup's rows and the Play Games board of stage and dungeon points:
// settings of this build, replaceable before the hub opens.
struct MenuLinkSettings {
    std::string socialPage = "https://www.facebook.com/isorpg.game";
    std::string koreanBoard = "https://cafe.naver.com/isorpggame";
    std::string reviewSiteJapanese = "https://app-liv.jp/isorpg/";
    std::string reviewSiteEnglish = "https://app-liv.com/isorpg/";
    std::string pointsBoardId = "CgkI_isorpg_points";
};
MenuLinkSettings& menuLinkSettings();

class InGameMenuScene : public eng::Layer,
                        public AdGiftReceiver,
                        public SignInAnswerReceiver,
                        public OptionLayerHost,
                        public AskPopupHost {
public:
    static constexpr int kTag = 1000000;
    static constexpr const char* kMenuMusic = "sdbgm_lobby0";
    static constexpr const char* kSidePanelLayout = "Res/part_sideshop_panel.csb";
    static constexpr const char* kLinkLayout = "Res/ui_menu_link.csb";
    static constexpr const char* kRewardLayout = "Res/popup_common_reward_0.csb";
    static constexpr const char* kMessageLayout = "Res/popup_common_message.csb";
    static constexpr int kMaxShownMedals = 7;
    static constexpr int kSidePanels = 3;
    static constexpr int kAdGiftDailyLimit = 5;

    static eng::Scene* createScene();
    static InGameMenuScene* create() { return eng::createAutoreleased<InGameMenuScene>(); }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    static bool isAdGiftOk();
    // AdGiftReceiver: grants the first pending ad gift (nothing when none is pending).
    void showAdGiftPopup() override;
    // SignInAnswerReceiver: stores the answer for the next frame.
    void changeGoogleApiClientConnectBtnImg(bool changed, int result) override;
    void changeGoogleApiClientConnectBtnImg(bool changed, int result, int errorCode) override;

    void showSideShopButton();
    void showBandInfo();
    void showGetMallList();
    void showGoldGemInfo();
    void showNetworkFailMessagePopup(int code);
    // The ask popup replaced by a message with an OK button.
    void showMessagePopup(const std::string& text);
    void frameTickUpdate(float dt);

    void removePopupNode();
    void removeAskPopupNode();
    void removePopupOptionLayer();
    void removeSideShopPopupLayer();
    // OptionLayerHost.
    void removeOptionLayer() override { removePopupOptionLayer(); }
    // AskPopupHost.
    void keepAskPopup(eng::Node* popup) override;
    void pressAskPopupYesButton() override;
    void pressPopUpCloseButton() override;

    // Handlers.
    void pressMapButton();
    void pressHeroButton();
    void pressWeeklyButton();
    void pressInboxButton();
    void pressAdGiftButton();
    void pressShopButton();
    void pressAchievementsButton();
    void pressOptionButton();
    void pressLinkButton();
    void pressSlotButton();
    void pressGoldShop();
    void pressGemShop();
    void pressMasteryButton();
    void pressInventoryButton();
    void pressMedalButton();
    // The lucky-dragon tab in the popup holder; no widget of the hub is wired to it.
    void pressNekoButton();
    void pressGoogleButton();
    void pressGoogleMenuButton(int tag);
    void pressLinkRowButton(int row);
    void pressSideShopButton(int offerIndex);
    void onBackKeyReleased();

    // What a test or a popup of the holder reads.
    eng::Node* base() const { return base_.get(); }
    eng::Node* popupHolder() const { return popupHolder_.get(); }
    eng::Node* askPopup() const { return askPopup_.get(); }
    eng::Node* optionLayer() const { return optionLayer_.get(); }
    eng::Node* sideShopLayer() const { return sideShopLayer_.get(); }
    // The side shop keeps its own popups; while one shows, the back key leaves it alone.
    void setSideShopLayer(eng::Node* layer) { sideShopLayer_ = layer; }
    // A new, empty popup holder on the hub (the previous one removed).
    eng::Node* newPopupHolder(int zOrder = 2);
    // The link each row of the link popup opens, in the current language.
    static std::string linkForRow(int row);

private:
    eng::Node* widget(const std::string& path) const;
    void setupButtons();
    void setupAdGiftButton();
    void setupGooglePanel();

    eng::WeakRef<eng::Node> base_;
    eng::WeakRef<eng::Node> optionLayer_;
    eng::WeakRef<eng::Node> popupHolder_;
    eng::WeakRef<eng::Node> askPopup_;
    eng::WeakRef<eng::Node> sideShopLayer_;
    int signInResult_ = 0;
    int networkErrorCode_ = -1;
    eng::RefPtr<eng::EventListenerKeyboard> keys_;
};

// Replaces the running scene by a new hub through a 1 s fade; restarts the hub's music first
// when asked.
void gotoInGameMenu(bool restartMusic);
// The badge shows n (decimal, in its child text "number") only when n > 0.
void showAlertNumber(eng::Node* badge, int n);
// A side-shop panel's price text and icon for an offer in a language ("ko", "jp", other).
struct SidePrice {
    std::string icon;
    std::string text;
    bool cash = false;
};
struct _SIDE_SHOP_ITEM_INFO;
SidePrice sideShopPrice(const _SIDE_SHOP_ITEM_INFO& offer, const std::string& language);

// Fills the routes of the main menu hub, the medals popup and the story replay.
void registerFrontendRoutesD();
