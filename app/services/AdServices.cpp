/*
 * Connects the screens to the ad, social and analytics services. A screen's ad request is kept in
 * shared variables for its purpose, the asking screen and the reward flag, and the service
 * callbacks read them later to decide who hears the result. The callbacks do this work through
 * toMain(), on the main thread. A rewarded video's reward has to be handled before its finish,
 * because the finish handlers reset a revive or gift purpose to none. The analytics builders use
 * none of this ad state: they turn game ids into category, action and label texts and send them.
 */
#include "app/services/AdServices.h"

#include <set>

#include "app/services/EmptyScene.h"
#include "app/services/EngineAnimation.h"
#include "app/services/ScreenHooks.h"
#include "data/store/GameFileDataInfo.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

int32_t ad_parent_type = kAdPurposeNone;
eng::WeakRef<eng::Node> ad_parent_node;
bool ad_reward_earned = false;

namespace {
constexpr size_t kMaxTestText = 255;

// Names are matched exactly: one that differs by a single letter is no placement, and a show or
// hide for it is dropped. allHideAdMob() repeats these names in its own list, so a new banner has
// to be added in both places.
const std::set<std::string>& banners() {
    static const std::set<std::string> b = {"inboxbottmbanner", "shopbottmbanner", "quitbanner_1", "quitbanner_2"};
    return b;
}
bool isPlacement(const std::string& name) { return banners().count(name) || name == "fullscreen"; }

// Callers capture their arguments by value, since a reference passed to a callback may be gone by
// the time the function runs.
void toMain(std::function<void()> fn) {
    eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(fn));
}

// Does nothing when the asking screen is gone or is not a test panel, as the cast gives null in
// both cases. Text beyond 255 bytes is cut.
void showTestText(const std::string& text) {
    if (auto* panel = dynamic_cast<AdTestPanelReceiver*>(ad_parent_node.get()))
        panel->setAdTestMessage(text.substr(0, kMaxTestText));
}

// The reward of a watched video, once per video.
void grantReward() {
    if (ad_reward_earned) return;
    // A purpose of test or none leaves the flag clear and tells no screen.
    if (ad_parent_type != kAdPurposeRevive && ad_parent_type != kAdPurposeAdGift) return;
    // Set before the screen is looked up, so a second reward callback is refused even if the first
    // found no screen to tell.
    ad_reward_earned = true;
    eng::Node* screen = ad_parent_node.get();
    if (ad_parent_type == kAdPurposeAdGift) {
        if (auto* menu = dynamic_cast<AdGiftReceiver*>(screen)) menu->showAdGiftPopup();
    } else if (auto* battle = dynamic_cast<RewardedVideoReceiver*>(screen)) {
        battle->onRewardedVideoEarned(kAdPurposeRevive);
    }
}

SideShopOfferSource g_sideShopSource = nullptr;

// rfind() starting at 0 can match only at the front, so the rest of the string is not searched.
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Each listener is created by the first call of its set function and reused by later calls, so
// registering again passes the same object.
IMListener* g_adMobListener = nullptr;
AdClEvtListener* g_adColonyListener = nullptr;
VgAdEvtListener* g_vungleListener = nullptr;
MyFacebookListener* g_facebookListener = nullptr;
}  // namespace

// The local static is built on first use, so the order in which files are initialised does not
// matter. Its functions start out empty, and calling an empty std::function throws, so callers
// test each one first.
TransitSceneActions& transitSceneActions() {
    static TransitSceneActions actions;
    return actions;
}

// ---- AdMob

void setAdMobListener() {
    if (!g_adMobListener) g_adMobListener = new IMListener();  // lives for the process
    host::AdMobService::instance().setListener(g_adMobListener);
}

bool isAdMobBannerPlacement(const std::string& placement) { return banners().count(placement) > 0; }

void showAdMobScreen(const std::string& placement, eng::Node* requestingScreen) {
    ad_parent_node = requestingScreen;
    if (isPlacement(placement)) host::AdMobService::instance().show(placement);
}

void hideAdMobScreen(const std::string& placement) {
    if (isAdMobBannerPlacement(placement)) host::AdMobService::instance().hide(placement);
}

// Covers "fullscreen" as well, which hideAdMobScreen() ignores because it is not a banner.
void allHideAdMob() {
    for (const char* p : {"inboxbottmbanner", "shopbottmbanner", "quitbanner_1", "quitbanner_2", "fullscreen"})
        host::AdMobService::instance().hide(p);
}

// The banner is requested before the question is asked, so a caller that gets false has already
// started the request for a later try. "fullscreen" is not a banner and gets false without a
// request.
bool adMobIsAvailable(const std::string& placement) {
    if (!isAdMobBannerPlacement(placement)) return false;
    auto& admob = host::AdMobService::instance();
    admob.cache(placement);
    return admob.isAvailable(placement);
}

// The name is not needed: EmptyScene registers itself as the asking screen, so the cast tells its
// ad from a banner. State 2 is EmptyScene::kAdDismissed, which checkAdState() waits for.
void IMListener::adViewDidDismissScreen(const std::string&) {
    toMain([] {
        if (auto* empty = dynamic_cast<EmptyScene*>(ad_parent_node.get())) empty->setAdState(2);
    });
}

// Asks for the banner's next ad while the present one closes; other placements are not cached
// again here.
void IMListener::adViewWillDismissScreen(const std::string& name) {
    std::string n = name;
    toMain([n] {
        if (isAdMobBannerPlacement(n)) host::AdMobService::instance().cache(n);
    });
}

// ---- rewarded video

void setVungleListener() {
    if (!g_vungleListener) g_vungleListener = new VgAdEvtListener();
    host::VungleService::instance().setListener(g_vungleListener);
}

void setAdColonyListener() {
    if (!g_adColonyListener) g_adColonyListener = new AdClEvtListener();
    host::AdColonyService::instance().setListener(g_adColonyListener);
}

// The placement is ignored: the service is asked about its cache as a whole, unlike AdColony,
// which is asked for each zone.
bool vungleIsAvailable(const std::string&) { return host::VungleService::instance().isCacheAvailable(); }

bool adColonyIsAvailable(const std::string& zone) {
    return host::AdColonyService::instance().getStatus(zone) == host::AdColonyService::kStatusActive;
}

// The shared variables are set before show(), so this video's callbacks find the right purpose and
// screen. Clearing the flag matters too: left over from an earlier video, it would make
// grantReward() refuse the new reward.
void showVungleScreen(const std::string& placement, int purpose, eng::Node* requestingScreen) {
    ad_parent_node = requestingScreen;
    ad_parent_type = purpose;
    ad_reward_earned = false;
    host::VungleService::instance().show(placement);
}

void showAdColonyScreen(const std::string& zone, int purpose, eng::Node* requestingScreen) {
    ad_parent_node = requestingScreen;
    ad_parent_type = purpose;
    ad_reward_earned = false;
    host::AdColonyService::instance().show(zone);
}

void AdClEvtListener::onAdColonyStarted(const std::string& zone) {
    std::string z = zone;
    toMain([z] {
        if (ad_parent_type == kAdPurposeTest) showTestText("onAdColonyStarted: " + z);
    });
}

// A test video reports its text whatever success says; for other purposes only a successful view
// reaches grantReward(). The currency and amount are not used.
void AdClEvtListener::onAdColonyReward(const std::string& zone, bool success, const std::string&, int) {
    std::string z = zone;
    toMain([z, success] {
        if (ad_parent_type == kAdPurposeTest) showTestText("onAdColonyReward: " + z);
        else if (success) grantReward();
    });
}

// The test purpose stays set, so later callbacks still reach the panel. Revive and gift are closed
// here, and a reward handled after that finds purpose none and grants nothing.
void AdClEvtListener::onAdColonyFinished(const std::string& zone) {
    std::string z = zone;
    toMain([z] {
        switch (ad_parent_type) {
            case kAdPurposeTest: showTestText("onAdColonyFinished: " + z); break;
            case kAdPurposeRevive:
            case kAdPurposeAdGift: ad_parent_type = kAdPurposeNone; break;
            default: break;
        }
    });
}

void VgAdEvtListener::onVungleFinished() {
    toMain([] {
        switch (ad_parent_type) {
            case kAdPurposeTest: showTestText("onVungleFinished"); break;
            case kAdPurposeRevive: {
                eng::Director* d = eng::Director::getInstance();
                // The director's pause and its stopped frames are separate states, so both are
                // lifted for the battle to go on after the video.
                d->resume();
                startEngineAnimation();
                ad_parent_type = kAdPurposeNone;
                break;
            }
            case kAdPurposeAdGift: ad_parent_type = kAdPurposeNone; break;
            default: break;
        }
    });
}

// There is no success flag, so the call itself counts as the reward; grantReward() filters out
// repeats and purposes that earn nothing.
void VgAdEvtListener::onVungleAdReward(const std::string& name) {
    std::string n = name;
    toMain([n] {
        if (ad_parent_type == kAdPurposeTest) showTestText("onVungleAdReward : " + n);
        else grantReward();
    });
}

// ---- Facebook

void setFacebookListener() {
    if (!g_facebookListener) g_facebookListener = new MyFacebookListener();
    host::FacebookService::instance().setListener(g_facebookListener);
}

// ---- analytics

void sendGoogleGoogleAnalyticsLogEvent(const std::string& category, const std::string& action,
                                       const std::string& label, int value) {
    // Hits are dispatched after each event, not collected over several.
    auto& a = host::AnalyticsService::instance();
    a.logEvent(category, action, label, value);
    a.dispatchHits();
}

void setSideShopOfferSource(SideShopOfferSource source) { g_sideShopSource = source; }

void googleAnalyticsSideShopItemBuyLogEvent(int offerIndex) {
    // A negative index, no source, or a source that returns false means that no event is sent.
    if (offerIndex < 0 || !g_sideShopSource) return;
    SideShopOfferForLog offer;
    if (!g_sideShopSource(offerIndex, &offer)) return;
    googleAnalyticsSideShopItemBuyLogEvent(offer);
}

// Joins the name and the member ids with commas: price type "gem", name "Pack" and ids "a" and "b"
// give action "Buy_gem" and label "Pack,a,b".
void googleAnalyticsSideShopItemBuyLogEvent(const SideShopOfferForLog& offer) {
    std::string action = offer.priceType == "gold" ? "Buy_gold" : offer.priceType == "gem" ? "Buy_gem" : "Buy";
    std::string label = offer.name;
    for (const auto& id : offer.memberItemIds) label += "," + id;
    sendGoogleGoogleAnalyticsLogEvent("Side Shop", action, label, 1);
}

void googleAnalyticsShopItemBuyLogEvent(const std::string& offerId, bool buyOnce, const std::string& nameKey,
                                        int shopKind) {
    static const char* kDollar[] = {"1 Dollar Shop", "2 Dollar Shop", "3 Dollar Shop", "5 Dollar Shop",
                                    "10 Dollar Shop"};
    std::string category, action;
    // Two runs of five kinds share the price names: kind 6 is index 6 - 4 = 2, "3 Dollar Shop"
    // with "Buy", and kind 11 is index 11 - 9 = 2, the same shop with "Promotion". Kinds outside 4
    // to 15 leave category and action empty, and the event is still sent.
    if (shopKind >= 4 && shopKind <= 8) {
        category = kDollar[shopKind - 4];
        action = "Buy";
    } else if (shopKind >= 9 && shopKind <= 13) {
        category = kDollar[shopKind - 9];
        action = "Promotion";
    } else if (shopKind == 14) {
        category = "Gem Promotion";
        action = "Promotion";
    } else if (shopKind == 15) {
        category = "Gem Shop";
        action = "Buy";
    }
    std::string label;
    // Tested first so that a buy-once offer keeps its own name even if its id starts with
    // "shop_gold"; without the flag, "shop_gold_1" becomes "shop_gold_1,Gold".
    if (startsWith(offerId, "itpkg") || buyOnce) label = offerId + "," + getLocalString(nameKey);
    else if (startsWith(offerId, "shop_gold")) label = offerId + ",Gold";
    else if (startsWith(offerId, "shop_gem")) label = offerId + ",Gem";
    else label = offerId + "," + getLocalString(nameKey);
    sendGoogleGoogleAnalyticsLogEvent(category, action, label, 1);
}

void googleAnalyticsHeroBuyLogEvent(const std::string& heroId, int how) {
    // The ids are compared whole, so "chhero_30" does not count as "chhero_3".
    const bool leader = heroId == "chhero_3" || heroId == "chhero_10" || heroId == "chhero_17";
    sendGoogleGoogleAnalyticsLogEvent(leader ? "Hero_Leader" : "Hero", how == 1 ? "Buy" : "Quest",
                                      heroId + "," + getLocalString(heroId), 1);
}

void googleAnalyticsItemLogEvent(const std::string& itemId, int number, int how) {
    // Only an upgrade adds the number to the label; for a buy it is ignored.
    const bool upgrade = how == 2;
    std::string label = itemId + "," + getLocalString(itemId);
    if (upgrade) label += "," + std::to_string(number);
    sendGoogleGoogleAnalyticsLogEvent("Hero_Item", upgrade ? "Upgrade" : "Buy", label, 1);
}

void googleAnalyticsSkillLogEvent(const std::string& skillId, int level) {
    sendGoogleGoogleAnalyticsLogEvent("Hero_Skill", "Upgrade",
                                      skillId + "," + getLocalString(skillId) + "," + std::to_string(level), 1);
}

void googleAnalyticsPlayLogEvent(const std::string& stageId, const std::string& nameKey, int type) {
    // Types other than 1 to 3 send an empty category.
    const char* category = type == 1 ? "Stage" : type == 2 ? "Dungeon" : type == 3 ? "WeeklyDungeon" : "";
    sendGoogleGoogleAnalyticsLogEvent(category, "GamePlayStart", stageId + "," + getLocalString(nameKey), 1);
}

void googleAnalyticsReviveLogEvent(int kind) {
    // Any kind other than 1 or 2 is logged as free. The category stays "Gem Revive" for all of
    // them, so the action is what tells them apart.
    const char* action = kind == 1 ? "Revive" : kind == 2 ? "Ad Revive" : "Free Revive";
    sendGoogleGoogleAnalyticsLogEvent("Gem Revive", action, "All Hero Revive", 1);
}
