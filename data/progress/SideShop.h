// Side-shop offers: the records of the offers the server document's "SHOP_SIDE" events make,
// with their members. The common play info keeps the list (sideShopOffers) and builds it.
#pragma once

#include <string>
#include <vector>

struct _SIDE_SHOP_MEMBER {
    std::string id;
    bool open = true;
};

struct _SIDE_SHOP_ITEM_INFO {
    std::string viewTier;
    std::string priceType;
    float priceEn = 0.f, priceJa = 0.f, priceKo = 0.f;
    std::string name;
    std::vector<_SIDE_SHOP_MEMBER> members;
    bool buyable = true;
};
void initSideShopItemInfo(_SIDE_SHOP_ITEM_INFO* offer);
