// Side-shop offers: built from the server document's "SHOP_SIDE" events at every slot start,
// with the members the player already owns closed.
#include "data/progress/SideShop.h"

#include <algorithm>

#include "data/progress/AchievementRecords.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/records/HeroInfo.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"

namespace {

// Caps the offer list at 256, which makes the row limit below 4 * 256 = 1024.
constexpr int kSideShopMaxOffers = 256;
// Rows looked at over all "SHOP_SIDE" events: many events naming one long array must not
// multiply into a walk the size of their product.
constexpr int kSideShopMaxRowsVisited = 4 * kSideShopMaxOffers;

// Clamped as a double before narrowing, so a price of -5 becomes 0 and a huge one stops at 1e9.
float priceOf(const cJSON* o, const char* key) {
    double v = getJsonDouble(o, key);
    return float(std::clamp(v, 0.0, 1.0e9));
}

}  // namespace

void initSideShopItemInfo(_SIDE_SHOP_ITEM_INFO* offer) {
    if (offer) *offer = _SIDE_SHOP_ITEM_INFO();
}

// The id's prefix picks the ownership test: the band for "chmerce", the package list for "itpkg",
// and the bought list or the inventory for the rest. One owned member makes the whole offer
// unbuyable. Nothing is reopened here, so a repeated pass over the same offer can only close more.
void GamePlayCommonInfo::markOwnedMembers(_SIDE_SHOP_ITEM_INFO& offer, const std::vector<std::string>& shopBought,
                                          const std::vector<std::string>& packages) {
    for (auto& m : offer.members) {
        if (!m.open) continue;
        bool owned;
        if (m.id.rfind("chmerce", 0) == 0) owned = getBandHeroById(m.id) != nullptr;
        else if (m.id.rfind("itpkg", 0) == 0) owned = isBuyPackageItem(packages, m.id);
        else owned = isShopBuyItem(shopBought, m.id) || searchItem(0, m.id) != nullptr;
        if (owned) {
            m.open = false;
            offer.buyable = false;
        }
    }
}

// Rebuilds the list from nothing, so pointers into the old offers are void afterwards. A missing
// or unparsable document leaves the list empty.
void GamePlayCommonInfo::loadSideShopInfo() {
    sideShopOffers.clear();
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_SERVER_EVENT));
    const cJSON* events = doc ? cJSON_GetObjectItem(doc.get(), "events") : nullptr;
    if (!cJSON_IsArray(events)) return;
    std::vector<std::string> shopBought, packages;
    loadShopBuyItemDataFromFileData(shopBought);
    loadBuyPackageItemDataFromFileData(packages);
    int visited = 0;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, events) {
        if (int(sideShopOffers.size()) >= kSideShopMaxOffers || visited >= kSideShopMaxRowsVisited) break;
        if (getJsonString(e, "type") != "SHOP_SIDE") continue;
        std::string name = getJsonString(e, "array");
        // An event that names "events" would have the event list itself read as offers.
        if (name.empty() || name == "events") continue;
        const cJSON* rows = cJSON_GetObjectItem(doc.get(), name.c_str());
        const cJSON* o = nullptr;
        cJSON_ArrayForEach(o, (cJSON_IsArray(rows) ? rows : nullptr)) {
            // This break leaves only the current array, so the outer loop tests the same limits
            // again. Rows are counted before the object test, so malformed ones use up the
            // allowance too.
            if (int(sideShopOffers.size()) >= kSideShopMaxOffers || ++visited > kSideShopMaxRowsVisited) break;
            if (!cJSON_IsObject(o)) continue;
            _SIDE_SHOP_ITEM_INFO offer;
            initSideShopItemInfo(&offer);
            offer.name = getJsonString(o, "name");
            for (const char* key : {"p0", "p1", "p2"}) {
                std::string id = getJsonString(o, key);
                // Empty and "N" entries are dropped, so a member's index need not match its key:
                // p0 "a", p1 "N", p2 "b" gives "a" at 0 and "b" at 1.
                if (!id.empty() && id != "N") offer.members.push_back({id, true});
            }
            offer.priceType = getJsonString(o, "price_type");
            offer.priceEn = priceOf(o, "price_en");
            offer.priceJa = priceOf(o, "price_ja");
            offer.priceKo = priceOf(o, "price_ko");
            offer.viewTier = getJsonString(o, "view_tier");
            markOwnedMembers(offer, shopBought, packages);
            sideShopOffers.push_back(std::move(offer));
        }
    }
}

// Reads the purchase lists afresh but keeps the offers in place, so their order and indexes hold
// after a purchase.
void GamePlayCommonInfo::checkPackagePurchased() {
    std::vector<std::string> shopBought, packages;
    loadShopBuyItemDataFromFileData(shopBought);
    loadBuyPackageItemDataFromFileData(packages);
    for (auto& offer : sideShopOffers) markOwnedMembers(offer, shopBought, packages);
}
