/*
 * Builds the hub screen on the layout of the active save slot, fills its badges, prices and medals
 * from the shared game records, and sends each button to a route or a popup. Popups live in four
 * separate members (popupHolder_, askPopup_, optionLayer_, sideShopLayer_), which the back key
 * closes in a fixed order. Sign-in callbacks just store their result, and the per-frame tick
 * applies it to the screen. base_ is set before the setup methods run, since widget() finds
 * everything through it. The free functions at the end open this screen and register routes.
 */
#include "frontend/InGameMenuScene.h"

#include <vector>

#include "app/services/AdServices.h"
#include "app/services/GameSound.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Progress.h"
#include "data/records/Boxes.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "data/util/GameUtils.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/BandInfoPanel.h"
#include "frontend/EpisodeStoryScene.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/LobbyScene.h"
#include "frontend/MainInGameMenuSceneDetailInBox.h"
#include "frontend/MainInGameMenuSceneDetailAchievements.h"
#include "frontend/MainInGameMenuSceneDetailLuckyCat.h"
#include "frontend/MainInGameMenuSceneMedal.h"
#include "frontend/ServerGifts.h"
#include "frontend/TitleScene.h"
#include "host/GameGoogleApiClient.h"
#include "host/Services.h"
#include "stage/ScreenRoutes.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::seekByName;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
// Length of the scene changes made here, in seconds.
constexpr float kFadeSeconds = 1.f;
constexpr float kPanelOpenSeconds = 0.3f;
constexpr const char* kInboxBanner = "inboxbottmbanner";
constexpr const char* kRewardVideoPlacement = "reward";
constexpr const char* kRewardVideoZone = "v4vc";
// Indexed by the panel being filled, not by the offer, so the colours keep their order from the
// first panel on even when offers are skipped.
const eng::Color3B kSidePanelTints[InGameMenuScene::kSidePanels] = {{165, 42, 42}, {0, 128, 0}, {255, 165, 0}};

void setShown(eng::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

// "Res/<folder>/<name>" for a plain name from the data; "" (reported) otherwise.
std::string dataImagePath(const std::string& folder, const std::string& name, const std::string& where) {
    // Stricter than a plain relative path, because a slash is refused too. With folder "bandrank",
    // "a.png" gives "Res/bandrank/a.png", while "x/a.png", "-1" and an empty name give "".
    if (name.empty() || name == "-1" || !eng::isPlainRelativePath(name) || name.find('/') != std::string::npos) {
        eng::reportMissingLookup(eng::LookupKind::File, name, where);
        return "";
    }
    return "Res/" + folder + "/" + name;
}

// An empty path means the name was refused, and the image from the layout stays. Nodes that are
// not image views, null included, are left alone by the cast. After loading, the view takes the
// texture's own size instead of the size set in the layout.
void loadImageKeepSize(eng::Node* node, const std::string& path) {
    if (path.empty()) return;
    if (auto* image = dynamic_cast<eng::ui::ImageView*>(node)) {
        image->loadTexture(path);
        image->ignoreContentAdaptWithSize(true);
    }
}

// The caption image of a button, kept at its own size.
void setCaption(eng::Node* button, const std::string& image) {
    if (!button) return;
    loadImageKeepSize(requireByName(button, "text"), getLocalImgFname(image));
}

// Counts over all weekly lists together: lists of 3 and 2 entries with one cleared in each give 3.
int weeklyEntriesNotCleared(const _ST_GAME_PROGRESS& p) {
    int n = 0;
    for (const auto& list : p.weeklyLists)
        for (const _EVT_WD_DATA& e : list) n += e.clear ? 0 : 1;
    return n;
}

// Shorthand for routes that need at most a number; the other route arguments keep their defaults.
void takeRoute(const char* name, int number = 0) {
    RouteArgs args;
    args.number = number;
    ScreenRoutes::get().go(name, args);
}
}  // namespace

// One instance, made on the first call and handed out by reference, so what a caller writes into
// it is what linkForRow() and the leaderboard button read later.
MenuLinkSettings& menuLinkSettings() {
    static MenuLinkSettings settings;
    return settings;
}

// Zero and negative counts hide the badge and leave its old number in place, which is set anew
// before it shows again. A null badge is accepted, so callers can pass a lookup result directly.
void showAlertNumber(eng::Node* badge, int n) {
    if (!badge) return;
    badge->setVisible(n > 0);
    if (n > 0) setTextOf(requireByName(badge, "number"), getNumberString(n));
}

// Chooses icon and price text for an offer. Cash prices follow the language: won and yen are
// printed as whole numbers, and other languages get dollars with two decimals, so 4.99 reads
// "4.99". Prices in game currency use priceEn for every language, cut to a whole number, and any
// type other than "gold" gets the crystal icon.
SidePrice sideShopPrice(const _SIDE_SHOP_ITEM_INFO& offer, const std::string& language) {
    SidePrice p;
    if (offer.priceType == "cash") {
        p.cash = true;
        if (language == "ko") {
            p.icon = "Res/icon/won.png";
            p.text = eng::formatText("%d", int(offer.priceKo));
        } else if (language == "jp") {
            p.icon = "Res/icon/yen.png";
            p.text = eng::formatText("%d", int(offer.priceJa));
        } else {
            p.icon = "Res/icon/dollar.png";
            p.text = eng::formatText("%.2f", double(offer.priceEn));
        }
        return p;
    }
    p.icon = offer.priceType == "gold" ? "Res/icon/icon_gold.png" : "Res/icon/icon_crystal.png";
    p.text = eng::formatText("%d", int(offer.priceEn));
    return p;
}

// The layer is added under kTag so that it can be found again in the running scene. If the layer
// fails, the scene comes back empty.
eng::Scene* InGameMenuScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    InGameMenuScene* layer = create();
    if (scene && layer) scene->addChild(layer, 0, kTag);
    return scene;
}

// Sets up the screen once. 0 in signInResult_ means that no sign-in result is waiting, and -1 in
// networkErrorCode_ that there is no error to show; frameTickUpdate() relies on both. Without a
// "base" node nothing is attached and base_ stays null, yet the keyboard listener and the tick are
// still created.
bool InGameMenuScene::init() {
    if (!Layer::init()) return false;
    signInResult_ = 0;
    networkErrorCode_ = -1;
    GamePlayCommonInfo::getInstance()->checkPackagePurchased();
    nodeMoveToCenterPos(this, true);
    const int slot = getPlayHeroSlotInfo()->slot;
    // Save slots 1 and 2 have menus of their own, and every other slot number uses the common one.
    // The node names looked up later are the same for all three.
    const char* layout = slot == 1 ? "Res/ui_menu_main_fang.csb" : slot == 2 ? "Res/ui_menu_main_aria.csb" : "Res/ui_menu_main.csb";
    eng::Node* root = eng::ui::LayoutLoader::createNode(layout);
    eng::Node* base = root ? requireByName(root, "base") : nullptr;
    if (base) {
        addChild(root);
        base_ = base;
        setupButtons();
        showBandInfo();
        setupGooglePanel();
        showGetMallList();
    } else {
        ENG_LOG("InGameMenuScene: the layout %s has no \"base\"", layout);
    }
    // The listener is just created here. onEnter() registers it and onExit() removes it, so it is
    // active exactly while the layer is on stage.
    keys_ = eng::EventListenerKeyboard::create();
    keys_->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKeyReleased();
    };
    schedule([this](float dt) { frameTickUpdate(dt); }, "frameTickUpdate");
    return true;
}

void InGameMenuScene::onEnter() {
    Layer::onEnter();
    // Registered at every entry because onExit() takes it away; the pair must stay balanced, or a
    // press would be handled twice or not at all.
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys_.get(), this);
}

void InGameMenuScene::onExit() {
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys_.get());
    Layer::onExit();
}

// Looks a path up below "base" and returns null when the layout did not load, which lets the setup
// methods skip missing parts with a single test.
eng::Node* InGameMenuScene::widget(const std::string& path) const {
    return base_ ? requireByPath(base_.get(), path) : nullptr;
}

// Wires the buttons, sets captions and badges and moves the groups to the screen edges. The node
// names of the main buttons must match the layout; a missing button is skipped and the others are
// still set up. Badges start from the current records, so a change made later needs its own
// refresh, as setupAdGiftButton() does for the gift button.
void InGameMenuScene::setupButtons() {
    struct Entry {
        const char* name;
        const char* caption;
        void (InGameMenuScene::*handler)();
    };
    // A null caption leaves the button's image as the layout has it. Members are called through
    // the stored pointer, so a new plain button needs one more row and a method without arguments.
    static const Entry kButtons[] = {
        {"btn_map", "menutext_play.png", &InGameMenuScene::pressMapButton},
        {"btn_hero", "menutext_heroes.png", &InGameMenuScene::pressHeroButton},
        {"btn_weekly", "menutext_weeklydungeon.png", &InGameMenuScene::pressWeeklyButton},
        {"btn_inbox", "menutext_event.png", &InGameMenuScene::pressInboxButton},
        {"btn_ad_gift", nullptr, &InGameMenuScene::pressAdGiftButton},
        {"btn_shop", "menutext_shop.png", &InGameMenuScene::pressShopButton},
        {"btn_acheivements", nullptr, &InGameMenuScene::pressAchievementsButton},
        {"btn_option", nullptr, &InGameMenuScene::pressOptionButton},
        {"btn_link", nullptr, &InGameMenuScene::pressLinkButton},
        {"btn_slot", nullptr, &InGameMenuScene::pressSlotButton},
    };
    for (const Entry& e : kButtons) {
        eng::Node* button = widget(e.name);
        if (!button) continue;
        if (e.caption) setCaption(button, e.caption);
        // The gift button gets its handler further down, after setupAdGiftButton() has settled
        // whether it is shown. The member pointer is copied into the lambda under its own name, so
        // the lambda does not depend on the loop variable.
        if (std::string(e.name) != "btn_ad_gift") setTouchEndedHandler(button, [this, h = e.handler](eng::ui::Widget*) { (this->*h)(); });
    }
    showAlertNumber(seekByName(widget("btn_hero"), "alert"), 0);
    showAlertNumber(seekByName(widget("btn_acheivements"), "alert"), 0);

    _ST_GAME_PROGRESS* progress = getGameProgressP();
    if (auto* map = dynamic_cast<eng::ui::Button*>(widget("btn_map"))) {
        bool e2 = false;
        // actButtonNumber() counts from 0 and the image files from 1. A result of 2 loads
        // "Res/act/act3.png", or "Res/act/e2act3.png" when e2 comes back true.
        const int n = actButtonNumber(progress->actId, &e2) + 1;
        map->loadTextureNormal(eng::formatText(e2 ? "Res/act/e2act%d.png" : "Res/act/act%d.png", n));
    }
    if (auto* weekly = dynamic_cast<eng::ui::Widget*>(widget("btn_weekly"))) {
        // With no weekly lists the button is disabled, and the count of 0 hides its badge as well.
        if (progress->weeklyLists.empty()) weekly->setEnabled(false);
        showAlertNumber(seekByName(weekly, "alert"), weeklyEntriesNotCleared(*progress));
    }
    int newInbox = 0, shopEvents = 0;
    // One call yields both counts through its pointers; the first goes to the inbox badge and the
    // second to the shop badge.
    isSeverNewEvent(&newInbox, &shopEvents);
    showAlertNumber(seekByName(widget("btn_inbox"), "alert"), newInbox);
    showAlertNumber(seekByName(widget("btn_shop"), "alert"), shopEvents);
    setupAdGiftButton();
    if (eng::Node* ad = widget("btn_ad_gift")) setTouchEndedHandler(ad, [this](eng::ui::Widget*) { pressAdGiftButton(); });

    // Hidden first, because showSideShopButton() returns early without offers and would otherwise
    // leave the layout's empty panel on screen.
    setShown(widget("side_panel"), false);
    showSideShopButton();

    if (eng::Node* small = widget("small_menu_panel")) {
        if (eng::Node* up = requireByName(small, "button_upgrade")) {
            setTextOf(requireByName(up, "text"), getLocalString("MASTERY"));
            setTouchEndedHandler(up, [this](eng::ui::Widget*) { pressMasteryButton(); });
        }
        if (eng::Node* inv = requireByName(small, "button_inven")) {
            setTextOf(requireByName(inv, "text"), getLocalString("INVENTORY"));
            setTouchEndedHandler(inv, [this](eng::ui::Widget*) { pressInventoryButton(); });
        }
    }
    if (eng::Node* band = widget("band_info")) {
        setTouchEndedHandler(band, [this](eng::ui::Widget*) { pressMedalButton(); });
        // The icon is wired as well as the panel around it, so that a touch on either opens the
        // medals.
        setTouchEndedHandler(requireByName(band, "band_icon"), [this](eng::ui::Widget*) { pressMedalButton(); });
    }
    // These groups belong to the lower edge and panel_vc, below, to the upper one; both are moved
    // from where the layout put them.
    for (const char* n : {"btn_acheivements", "btn_option", "btn_link", "btn_slot", "small_menu_panel", "band_info", "google_btn_panel"})
        if (eng::Node* node = widget(n)) nodeMoveToBottomPos(node, false);
    if (eng::Node* vc = widget("panel_vc")) {
        showGoldGemInfo();
        setTouchEndedHandler(requireByName(vc, "box_vc1"), [this](eng::ui::Widget*) { pressGoldShop(); });
        setTouchEndedHandler(requireByName(vc, "box_vc3"), [this](eng::ui::Widget*) { pressGemShop(); });
        nodeMoveToTopPos(vc, false);
    }
}

// Writes the current gold and gem amounts into the top bar. The labels do not follow the records
// by themselves, so whatever changes the amounts must call this, as showAdGiftPopup() does after a
// grant.
void InGameMenuScene::showGoldGemInfo() {
    eng::Node* vc = widget("panel_vc");
    if (!vc) return;
    setTextOf(requireByPath(vc, "box_vc1/bmfont_gold_number"), getNumberString(getGold()));
    setTextOf(requireByPath(vc, "box_vc3/bmfont_gem_number"), getNumberString(getGem()));
}

// True while the gift count is below the limit and at least one video service has an ad ready.
// With a limit of 5, a count of 4 passes and 5 does not. The count is tested first, so the
// services are not asked once the limit is reached.
bool InGameMenuScene::isAdGiftOk() {
    if (GamePlayCommonInfo::getInstance()->adGiftCount > kAdGiftDailyLimit - 1) return false;
    return vungleIsAvailable(kRewardVideoPlacement) || adColonyIsAvailable(kRewardVideoZone);
}

// The button needs both a pending gift and a video to watch. Visibility and touch are switched
// together, and the badge shows how many gifts are waiting. Called again after each gift, since
// the queue and the count have changed by then.
void InGameMenuScene::setupAdGiftButton() {
    eng::Node* ad = widget("btn_ad_gift");
    if (!ad) return;
    const auto& gifts = GamePlayCommonInfo::getInstance()->adGifts;
    const bool shown = !gifts.empty() && isAdGiftOk();
    ad->setVisible(shown);
    if (auto* w = dynamic_cast<eng::ui::Widget*>(ad)) w->setTouchEnabled(shown);
    showAlertNumber(seekByName(ad, "alert"), int(gifts.size()));
}

// Tries the first video service and turns to the second when that one has nothing ready; with
// neither, the touch does nothing. No gift is granted here: this layer is passed along with the
// purpose, and the granting is in showAdGiftPopup().
void InGameMenuScene::pressAdGiftButton() {
    if (vungleIsAvailable(kRewardVideoPlacement)) showVungleScreen(kRewardVideoPlacement, kAdPurposeAdGift, this);
    else if (adColonyIsAvailable(kRewardVideoZone)) showAdColonyScreen(kRewardVideoZone, kAdPurposeAdGift, this);
}

// Grants the gift at the front of the queue and shows it. A refused gift stays queued for another
// try, a granted one is stamped and counted, and any other outcome drops it without a reward
// popup. Granting comes before the popup, so a layout that fails to load costs the player the
// display and not the gift.
void InGameMenuScene::showAdGiftPopup() {
    GamePlayCommonInfo* common = GamePlayCommonInfo::getInstance();
    if (common->adGifts.empty()) return;
    // A copy, not a reference: the entry is erased from the queue below, and the gift is still
    // needed afterwards for the reward record.
    const INBOX_MSG_INFO gift = common->adGifts.front();
    const GiftGrant granted = grantServerGift(gift);
    if (granted == GiftGrant::Refused) {
        // Kept pending: the player can make room and watch again.
        showMessagePopup(getLocalString("msg_inven_full"));
        return;
    }
    if (granted == GiftGrant::Granted) {
        showGoldGemInfo();
        // The stamp and the count belong to a successful grant alone. The count is what
        // isAdGiftOk() compares with the limit, so a dropped gift does not use up one of the day's
        // tries.
        stampActedEvent(inboxActedKey(gift));
        common->addAdGiftGetCount();
    } else {
        // A gift that can never be granted is dropped from the queue, not stamped.
        ENG_LOG("ad gift %s dropped", gift.id.c_str());
    }
    // Erased before the button is refreshed, so that the badge no longer counts this gift and the
    // button disappears with the last one.
    common->adGifts.erase(common->adGifts.begin());
    setupAdGiftButton();
    if (granted != GiftGrant::Granted) return;

    removePopupNode();
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kRewardLayout);
    if (!popup) return;
    addChild(popup, 3);
    popupHolder_ = popup;
    eng::Node* info = requireByPath(popup, "base/info_panel");
    if (!info) return;
    setTextOf(requireByName(info, "text_open"), getLocalString("gift"));
    if (eng::Node* close = requireByName(info, "btn_close")) {
        setTextOf(close, getLocalString("COLLECT"));
        setTouchEndedHandler(close, [this](eng::ui::Widget*) { removePopupNode(); });
    }
    // Both reward areas start hidden, so nothing from the layout's sample state remains visible
    // before showPopupReward() fills the panel.
    setShown(requireByName(info, "vc_panel"), false);
    setShown(requireByName(info, "item_panel"), false);
    const _MMSDI_REWARD_NFO reward = giftRewardRecord(gift);
    showPopupReward(&reward, info);
}

// Just records the result; the nodes are changed in the next frameTickUpdate(). A second result
// arriving before that tick replaces the first. The bool is not used.
void InGameMenuScene::changeGoogleApiClientConnectBtnImg(bool, int result) { signInResult_ = result; }

// Also keeps the error code, which the tick shows in a message when the sign-in has failed.
void InGameMenuScene::changeGoogleApiClientConnectBtnImg(bool, int result, int errorCode) {
    signInResult_ = result;
    networkErrorCode_ = errorCode;
}

void InGameMenuScene::showBandInfo() { fillBandInfoPanel(widget("band_info")); }

// Shows the owned medals packed from the left, without gaps for missing ones. If the second and
// fifth medals of the list are owned, they appear in m_0 and m_1. All slots are hidden first, and
// owned medals beyond kMaxShownMedals are not shown.
void InGameMenuScene::showGetMallList() {
    eng::Node* panel = widget("band_info/medal_panel");
    if (!panel) return;
    std::vector<eng::Node*> slots;
    for (int i = 0; i < kMaxShownMedals; ++i) {
        eng::Node* m = requireByName(panel, "m_" + std::to_string(i));
        setShown(m, false);
        slots.push_back(m);
    }
    size_t next = 0;
    for (_MEDAL_INFO& medal : GamePlayCommonInfo::getInstance()->medals) {
        // Lets go of any panel the medal record still refers to; the records live in the shared
        // game info and outlast this screen.
        medal.panel.reset();
        if (!medal.owned) continue;
        if (next >= slots.size()) break;
        eng::Node* slot = slots[next++];
        loadImageKeepSize(slot, dataImagePath("bandrank", medal.image, "medal " + medal.id));
        setShown(slot, true);
    }
}

// Fills the side panels with the offers that have at least one open member, in list order. The
// panels are emptied first, so the method can be called again without stacking content. Offers
// beyond the last panel are logged and skipped.
void InGameMenuScene::showSideShopButton() {
    eng::Node* side = widget("side_panel");
    if (!side) return;
    std::vector<eng::Node*> panels;
    for (int i = 0; i < kSidePanels; ++i) {
        eng::Node* p = requireByName(side, "panel_" + std::to_string(i));
        if (p) {
            p->removeAllChildren();
            p->setVisible(false);
        }
        panels.push_back(p);
    }
    const auto& offers = GamePlayCommonInfo::getInstance()->sideShopOffers;
    if (offers.empty()) return;
    side->setVisible(true);
    size_t filled = 0;
    for (size_t index = 0; index < offers.size(); ++index) {
        const _SIDE_SHOP_ITEM_INFO& offer = offers[index];
        bool open = false;
        // One open member is enough to show the offer; an offer without members counts as closed.
        for (const auto& m : offer.members) open = open || m.open;
        if (!open) continue;
        if (filled >= panels.size()) {
            ENG_LOG("InGameMenuScene: side-shop offer %zu has no panel left; skipped", index);
            continue;
        }
        eng::Node* panel = panels[filled];
        // filled moves on for each open offer, even when its panel is missing from the layout, so
        // the tints stay tied to the panel positions.
        const eng::Color3B tint = kSidePanelTints[filled++];
        if (!panel) continue;
        panel->setVisible(true);
        eng::Node* part = eng::ui::LayoutLoader::createNode(kSidePanelLayout);
        eng::Node* base = part ? requireByName(part, "base") : nullptr;
        if (!base) continue;
        panel->addChild(part);
        if (eng::Node* bg = requireByName(base, "bg")) bg->setColor(tint);
        setTextOf(requireByName(base, "name"), getLocalString(offer.name));
        if (eng::Node* buy = requireByName(base, "panel_buy")) {
            eng::Node* cash = requireByName(buy, "cash_icon");
            eng::Node* vc = requireByName(buy, "vc_icon");
            setShown(cash, false);
            setShown(vc, false);
            const SidePrice price = sideShopPrice(offer, getLanguageType());
            // The layout holds a cash icon and a game-currency icon, each with a price label of
            // its own. Both are hidden above, and the one that matches the price type is shown and
            // filled.
            eng::Node* icon = price.cash ? cash : vc;
            if (icon) {
                icon->setVisible(true);
                if (auto* image = dynamic_cast<eng::ui::ImageView*>(icon)) image->loadTexture(price.icon);
                setTextOf(requireByName(icon, "price_number"), price.text);
            }
        }
        // The offer's index in the full list is stored, not the panel's position. If offer 0 is
        // closed and offer 1 is open, panel_0 carries 1, and a touch opens offer 1.
        panel->setTag(int(index));
        setTouchEndedHandler(panel, [this, index](eng::ui::Widget*) { pressSideShopButton(int(index)); });
    }
}

// Opens the purchase view for one offer. An old layer is removed first, and the new one is
// attached and kept in sideShopLayer_ before the route is taken, because the route receives just
// the offer number and builds into that layer.
void InGameMenuScene::pressSideShopButton(int offerIndex) {
    removeSideShopPopupLayer();
    eng::Node* layer = eng::Node::create();
    addChild(layer, 1);
    sideShopLayer_ = layer;
    RouteArgs args;
    args.number = offerIndex;  // SideShopLayer::showSideShopItemInfo(index), built into the layer
    ScreenRoutes::get().go(routes::kSideShop, args);
}

// Prepares the sign-in button and the folded menu behind it. The button is drawn at full opacity
// when connected and at 100 of 255 when not. The menu starts hidden and is opened by
// pressGoogleButton().
void InGameMenuScene::setupGooglePanel() {
    eng::Node* panel = widget("google_btn_panel");
    if (!panel) return;
    eng::Node* google = requireByName(panel, "btn_google");
    if (google) {
        google->setOpacity(googleApiClientIsConnectedMyJNI() ? 255 : 100);
        setTouchEndedHandler(google, [this](eng::ui::Widget*) { pressGoogleButton(); });
    }
    eng::Node* bg = requireByName(panel, "bg_panel");
    setShown(bg, false);
    int tag = 1;
    for (const char* n : {"btn_achievement", "btn_leaderboard", "btn_cloud"}) {
        eng::Node* b = bg ? requireByName(bg, n) : nullptr;
        // The number is taken before the null test, so a missing button leaves a gap instead of
        // shifting the rest: the cloud button is 3 in any case, as pressGoogleMenuButton()
        // expects.
        const int t = tag++;
        if (!b) continue;
        b->setTag(t);
        setTouchEndedHandler(b, [this, t](eng::ui::Widget*) { pressGoogleMenuButton(t); });
    }
}

// Not connected, a touch starts the sign-in, whose outcome arrives through
// changeGoogleApiClientConnectBtnImg() and the tick. Connected, it folds the menu in or out.
void InGameMenuScene::pressGoogleButton() {
    if (!googleApiClientIsConnectedMyJNI()) {
        setIntegerForKey("google_con_dis", 0, SAVE_SLOT_KEY_VALUE);
        googleApiClientConnectMyJNI(this, 2);
        return;
    }
    eng::Node* bg = widget("google_btn_panel/bg_panel");
    if (!bg) return;
    if (bg->isVisible()) {
        bg->setVisible(false);
        return;
    }
    bg->setVisible(true);
    // The menu unfolds sideways: its width starts at 0 and grows to full size in 0.3 s. Closing
    // has no animation.
    bg->setScaleX(0.f);
    bg->runAction(eng::ScaleTo::create(kPanelOpenSeconds, 1.f));
}

// The numbers are those given out in setupGooglePanel(): 1 achievements, 2 leaderboard, 3 saved
// games. Others do nothing.
void InGameMenuScene::pressGoogleMenuButton(int tag) {
    if (tag == 1) displayingAchievement();
    else if (tag == 2) displayingLeaderboard(menuLinkSettings().pointsBoardId);
    else if (tag == 3) displayingSavedGames();
}

// Applies a waiting sign-in result to the screen and is idle the rest of the time. Either outcome
// folds the menu; 1 brightens the button and anything else dims it. An open option layer is told
// in both cases so that its own display agrees.
void InGameMenuScene::frameTickUpdate(float) {
    if (signInResult_ == 0) return;
    const int result = signInResult_;
    // Cleared before the work is done, so that each result is handled once and a new one stored
    // meanwhile is kept for the next frame.
    signInResult_ = 0;
    eng::Node* google = widget("google_btn_panel/btn_google");
    setShown(widget("google_btn_panel/bg_panel"), false);
    // Gives null when no option layer is open, and then there is nothing to update.
    auto* options = dynamic_cast<OptionLayer*>(optionLayer_.get());
    if (result == 1) {
        if (google) {
            google->setOpacity(255);
            google->setVisible(true);
        }
        if (options) options->changeGoogleConnectType();
        return;
    }
    if (google) google->setOpacity(100);
    if (options) options->changeGoogleConnectType();
    // -1 stands for a failure without a code, which is shown by the dimmed button alone. The code
    // is cleared afterwards so that it does not turn up again with a later failure.
    if (networkErrorCode_ != -1) showNetworkFailMessagePopup(networkErrorCode_);
    networkErrorCode_ = -1;
}

// Puts the code in brackets on a line of its own below the text, so code 7 ends the message with
// "[7]".
void InGameMenuScene::showNetworkFailMessagePopup(int code) {
    showMessagePopup(eng::formatText("%s\n[%d]", getLocalString("network_fail").c_str(), code));
}

// Messages take the place of an open question, since both are kept in askPopup_. An open
// popupHolder_ stays underneath.
void InGameMenuScene::showMessagePopup(const std::string& text) {
    removeAskPopupNode();
    askPopup_ = showCommonMessagePopup(this, text, 3, [this] { pressPopUpCloseButton(); });
}

// Removes the current popup and attaches an empty node for the next one. The node is stored in
// popupHolder_ as well as returned, because some callers add the content themselves and others
// leave it to a route.
eng::Node* InGameMenuScene::newPopupHolder(int zOrder) {
    removePopupNode();
    eng::Node* holder = eng::Node::create();
    addChild(holder, zOrder);
    popupHolder_ = holder;
    return holder;
}

// Besides removing the popup it hides the inbox banner, whichever popup was open. newPopupHolder()
// passes through here too, so changing from the inbox to another popup also takes the banner away.
void InGameMenuScene::removePopupNode() {
    if (eng::Node* p = popupHolder_.get()) p->removeFromParent();
    popupHolder_.reset();
    hideAdMobScreen(kInboxBanner);
}

void InGameMenuScene::removeAskPopupNode() {
    if (eng::Node* p = askPopup_.get()) p->removeFromParent();
    askPopup_.reset();
}

void InGameMenuScene::removePopupOptionLayer() {
    if (eng::Node* p = optionLayer_.get()) p->removeFromParent();
    optionLayer_.reset();
}

void InGameMenuScene::removeSideShopPopupLayer() {
    if (eng::Node* p = sideShopLayer_.get()) p->removeFromParent();
    sideShopLayer_.reset();
}

// Takes over a popup made elsewhere and removes the one held before. The comparison matters when
// the same popup is handed in again: without it, that popup would be taken off the screen while
// still being kept.
void InGameMenuScene::keepAskPopup(eng::Node* popup) {
    if (popup != askPopup_.get()) removeAskPopupNode();
    askPopup_ = popup;
}

// The banners are hidden before the scene changes, as they are not part of this layer's nodes and
// would not go with it.
void InGameMenuScene::pressAskPopupYesButton() {
    hideQuitBanners();
    goTitleScene();
}

// Shared by the close buttons of several popups. A question or message is closed before the popup
// holder, so with both open the first press leaves the holder in place.
void InGameMenuScene::pressPopUpCloseButton() {
    if (askPopup_) {
        hideQuitBanners();
        removeAskPopupNode();
    } else if (popupHolder_) {
        removePopupNode();
    }
}

// Closes one layer per press, in the order side shop, popup holder, question, options. With none
// of them open it asks the player whether to leave. Note that the holder goes before the question
// here, the reverse of pressPopUpCloseButton().
void InGameMenuScene::onBackKeyReleased() {
    if (eng::Node* side = sideShopLayer_.get()) {
        // The side shop's own popup (a purchase question) sits on its layer tagged 1.
        if (!side->getChildByTag(1)) removeSideShopPopupLayer();
    } else if (popupHolder_) {
        removePopupNode();
    } else if (askPopup_) {
        hideQuitBanners();
        removeAskPopupNode();
    } else if (optionLayer_) {
        hideQuitBanners();
        removePopupOptionLayer();
    } else {
        showYesNoAskPopup(this, kAskFromMainMenu);
    }
}

void InGameMenuScene::pressMapButton() { gotoLobby(true); }

void InGameMenuScene::pressHeroButton() { takeRoute(routes::kHeroMenu); }

void InGameMenuScene::pressWeeklyButton() { takeRoute(routes::kWeeklyDungeon); }

void InGameMenuScene::pressShopButton() { takeRoute(routes::kDollarShop, 0); }

// The gold box leads to the gem shop route with number 2, while the gem box opens the same dollar
// shop as the shop button does.
void InGameMenuScene::pressGoldShop() { takeRoute(routes::kGemShop, 2); }

void InGameMenuScene::pressGemShop() { takeRoute(routes::kDollarShop, 0); }

void InGameMenuScene::pressSlotButton() {
    // Music is stopped before leaving, since the slot choice belongs outside the hub;
    // gotoInGameMenu(true) starts it again on the way back.
    GameSound::getInstance()->gameStopBackgroundMusic(true);
    takeRoute(routes::kHeroSlotSelect);
}

// The inbox is attached to the holder first and told to build its layout afterwards, so it is
// already part of this screen when it does so.
void InGameMenuScene::pressInboxButton() {
    eng::Node* holder = newPopupHolder();
    MainInGameMenuSceneDetailInBox* inbox = MainInGameMenuSceneDetailInBox::create();
    if (!inbox) return;
    holder->addChild(inbox);
    inbox->show_detail_inbox_layout();
}

void InGameMenuScene::pressAchievementsButton() {
    // Pending Play Games progress goes out first.
    GameGoogleApiClient::getInstance()->checkIncrementalAchievement();
    GameGoogleApiClient::getInstance()->checkUnlockAchievement();
    // Opening the holder closes whatever popup was there, so touching the button again rebuilds
    // the list instead of adding a second one.
    eng::Node* holder = newPopupHolder();
    if (MainInGameMenuSceneDetailAchievements* popup = MainInGameMenuSceneDetailAchievements::create()) holder->addChild(popup);
}

void InGameMenuScene::pressMedalButton() {
    eng::Node* holder = newPopupHolder();
    if (MainInGameMenuSceneMedal* popup = MainInGameMenuSceneMedal::create()) holder->addChild(popup);
}

void InGameMenuScene::pressNekoButton() {
    eng::Node* holder = newPopupHolder();
    if (MainInGameMenuSceneDetailLuckyCat* popup = MainInGameMenuSceneDetailLuckyCat::create()) holder->addChild(popup);
}

// The empty holder has to be in place before the route is taken, as the route gets nothing but the
// number and has no pointer to this layer.
void InGameMenuScene::pressInventoryButton() {
    newPopupHolder();
    takeRoute(routes::kInventoryPopup, -1);  // show_detail_inven_layout(-1)
}

// Works like the inventory: the holder comes first, and the route supplies the content.
void InGameMenuScene::pressMasteryButton() {
    newPopupHolder();
    takeRoute(routes::kMasteryPopup);
}

// Options have a member of their own, so they can stay open beneath a message. The layer is
// attached and stored before its popup is built.
void InGameMenuScene::pressOptionButton() {
    removePopupOptionLayer();
    OptionLayer* layer = OptionLayer::create();
    if (!layer) return;
    addChild(layer, 1);
    optionLayer_ = layer;
    layer->showIngameMenuOptionPopUp();
}

// Picks the address for a row of the link popup. In Korean, row 0 is the social page and row 1 the
// Korean board. In other languages, row 0 is a review site, with one for Japanese and one for the
// rest, and row 1 is the social page. The order must agree with the texts set in
// pressLinkButton().
std::string InGameMenuScene::linkForRow(int row) {
    const MenuLinkSettings& s = menuLinkSettings();
    const std::string& lang = getLanguageType();
    if (lang == "ko") return row == 0 ? s.socialPage : s.koreanBoard;
    if (row == 0) return lang == "jp" ? s.reviewSiteJapanese : s.reviewSiteEnglish;
    return s.socialPage;
}

// Shows the two link rows. It does not use newPopupHolder() because the loaded layout itself
// becomes the held node; the old popup is therefore removed here by hand, before loading.
void InGameMenuScene::pressLinkButton() {
    removePopupNode();
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kLinkLayout);
    if (!popup) return;
    addChild(popup, 2);
    popupHolder_ = popup;
    setTextOf(requireByPath(popup, "base/box/text_title"), getLocalString("More"));
    setTouchEndedHandler(requireByPath(popup, "base/box/btn_close"), [this](eng::ui::Widget*) { pressPopUpCloseButton(); });
    const bool korean = getLanguageType() == "ko";
    for (int row = 0; row < 2; ++row) {
        eng::Node* item = requireByPath(popup, "base/list_panel/list_" + std::to_string(row));
        if (!item) continue;
        // The layout is already drawn for Korean, so there just the text of row 0 is replaced.
        // Other languages need new icons and texts in both rows to match linkForRow().
        if (korean) {
            if (row == 0) setTextOf(requireByName(item, "text"), getLocalString("msg_facebook"));
        } else {
            loadImageKeepSize(requireByName(item, "icon"), row == 0 ? "Res/button/com_appliv.png" : "Res/button/com_facebook.png");
            setTextOf(requireByName(item, "text"), getLocalString(row == 0 ? "msg_appliv" : "msg_facebook"));
        }
        if (eng::Node* go = requireByName(item, "btn_collect_select")) {
            go->setTag(row);
            setTextOf(requireByName(go, "text"), getLocalString("go"));
            // The row number is captured by value, and the address is worked out at the touch, so
            // settings or a language changed in the meantime still count.
            setTouchEndedHandler(go, [this, row](eng::ui::Widget*) { pressLinkRowButton(row); });
        }
    }
}

void InGameMenuScene::pressLinkRowButton(int row) { openBrowser(linkForRow(row)); }

// Replaces the running scene with a new hub. With restartMusic the old track is stopped, the menu
// track set and then played, in that order; without it the music goes on as it is. If no scene can
// be made, the current one stays.
void gotoInGameMenu(bool restartMusic) {
    if (restartMusic) {
        GameSound* sound = GameSound::getInstance();
        sound->gameStopBackgroundMusic(true);
        sound->setPlayBackgroundMusic(InGameMenuScene::kMenuMusic, true);
        sound->gamePlayBackgroundMusic();
    }
    if (eng::Scene* scene = InGameMenuScene::createScene()) eng::Director::getInstance()->replaceScene(scene, kFadeSeconds);
}

// Enters this part's screens into the route table, which must happen before anything goes to these
// names. The handlers capture nothing, so they stay valid however long the table keeps them.
void registerFrontendRoutesD() {
    ScreenRoutes& r = ScreenRoutes::get();
    // number (or flag) 1: restart the hub's music.
    r.set(routes::kMainMenu, [](const RouteArgs& a) { gotoInGameMenu(a.flag || a.number == 1); });
    // Into the running screen's popup holder (the hub's or the act stage map's).
    r.set(routes::kMedalPopup, [](const RouteArgs&) { openMedalPopupInRunningScreen(); });
    // number: the act world's episode, shown again on the way back; fades 1 s.
    r.set(routes::kStoryReplay, [](const RouteArgs& a) {
        eng::Scene* s = EpisodeStoryScene::createScene();
        if (!s) return;
        // The list is filled before the scene is shown, so the fade already reveals the right
        // episode. A scene without the tagged layer is still shown, just without a list.
        if (auto* story = s->getChildByTag<EpisodeStoryScene>(EpisodeStoryScene::kTag)) story->showEpisodeStoryList(a.number);
        eng::Director::getInstance()->replaceScene(s, kFadeSeconds);
    });
}
