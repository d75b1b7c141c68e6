// The game's side of the ad, social login and analytics services: the free functions the
// screens call, the four listeners registered at start-up, and the analytics event builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "host/Services.h"

// Purpose of the rewarded video being shown: -1 none, 0 the developer test panel,
// 1 a battle revive, 2 the ad gift.
extern int32_t ad_parent_type;
// The screen that asked for the current ad; dropped by itself when the screen is destroyed.
extern eng::WeakRef<eng::Node> ad_parent_node;
// Whether the current rewarded video's reward was earned (watched to its end); cleared
// when a video is shown.
extern bool ad_reward_earned;

constexpr int kAdPurposeNone = -1;
constexpr int kAdPurposeTest = 0;
constexpr int kAdPurposeRevive = 1;
constexpr int kAdPurposeAdGift = 2;

// ---- AdMob
void setAdMobListener();
void showAdMobScreen(const std::string& placement, eng::Node* requestingScreen);
void hideAdMobScreen(const std::string& placement);
void allHideAdMob();
bool adMobIsAvailable(const std::string& placement);
bool isAdMobBannerPlacement(const std::string& placement);

// ---- rewarded video
void setVungleListener();
void setAdColonyListener();
bool vungleIsAvailable(const std::string& placement);
bool adColonyIsAvailable(const std::string& zone);
void showVungleScreen(const std::string& placement, int purpose, eng::Node* requestingScreen);
void showAdColonyScreen(const std::string& zone, int purpose, eng::Node* requestingScreen);

// ---- Facebook
void setFacebookListener();

// ---- analytics
void sendGoogleGoogleAnalyticsLogEvent(const std::string& category, const std::string& action,
                                       const std::string& label, int value);

// A side-shop offer as the analytics event needs it.
struct SideShopOfferForLog {
    std::string name;
    std::string priceType;  // "gold", "gem" or other
    std::vector<std::string> memberItemIds;
};
// Where side-shop offers come from (the side-shop records fill this in); null: none.
using SideShopOfferSource = bool (*)(int index, SideShopOfferForLog* out);
void setSideShopOfferSource(SideShopOfferSource source);

void googleAnalyticsSideShopItemBuyLogEvent(int offerIndex);
void googleAnalyticsSideShopItemBuyLogEvent(const SideShopOfferForLog& offer);
// A shop offer: its id, its buy-once flag and the string key of its name.
void googleAnalyticsShopItemBuyLogEvent(const std::string& offerId, bool buyOnce, const std::string& nameKey,
                                        int shopKind);
void googleAnalyticsHeroBuyLogEvent(const std::string& heroId, int how);
void googleAnalyticsItemLogEvent(const std::string& itemId, int number, int how);
void googleAnalyticsSkillLogEvent(const std::string& skillId, int level);
void googleAnalyticsPlayLogEvent(const std::string& stageId, const std::string& nameKey, int type);
// kind 0 free, 1 gems, 2 after a rewarded video.
void googleAnalyticsReviveLogEvent(int kind);

// The listeners (one each, living for the process once registered).
class IMListener : public host::AdMobListener {
public:
    void adViewDidDismissScreen(const std::string& name) override;
    void adViewWillDismissScreen(const std::string& name) override;
};

class AdClEvtListener : public host::AdColonyListener {
public:
    void onAdColonyStarted(const std::string& zone) override;
    void onAdColonyReward(const std::string& zone, bool success, const std::string& currency, int amount) override;
    void onAdColonyFinished(const std::string& zone) override;
};

class VgAdEvtListener : public host::VungleListener {
public:
    void onVungleFinished() override;
    void onVungleAdReward(const std::string& name) override;
};

class MyFacebookListener : public host::FacebookListener {};
