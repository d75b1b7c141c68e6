// Achievement progress records (save kind 10, shared by all leader slots) with their fixed
// and computed step targets, the shop-offer records, and the fixed list of basic costume
// slots. The side-shop offers are data/progress/SideShop.h.
#pragma once

#include <string>
#include <vector>

struct GAME_ACHIEVEMENT_INFO {
    std::string id;
    int completed = 0;  // "type": 0 in progress, 1 reached, 2 collected (kept as read)
    int steps = 0;           // "get_num"
    int total = 1;           // "con_num"
};

void initGameAchievementInfo(GAME_ACHIEVEMENT_INFO* info);
GAME_ACHIEVEMENT_INFO* getOneGameGameAchievementInfoData(const std::string& id);
// Appends a fresh record for every "achievement_data" row the list lacks, then the targets.
void setGameAchievementInfoData();
void setAchievementInfoTotalSetp();
void getGameAchievementInfoData();
void saveGameAchievementInfoData();

// ---- shop offers ----
namespace eng {
class Node;
}

struct _GEM_SHOP_ITEM_INFO {
    std::string id;
    int num = -1;
    std::string priceType;
    float priceEn = -1.f, priceJa = -1.f, priceKo = -1.f;
    std::string icon;
    int bonusNum = -1;
    int eventType = -1;
    int sort = 99999999;
    float price2En = -1.f, price2Ja = -1.f, price2Ko = -1.f;
    bool bought = false;
    bool buyOnce = false;
    int extra = 0;
    std::string text1, text2;
    std::vector<std::string> packageMembers;
    eng::Node* view = nullptr;  // the row that shows the offer; not owned
};

void initOneGemShopItemInfo(_GEM_SHOP_ITEM_INFO* offer);
_GEM_SHOP_ITEM_INFO* getOneGemShopItemInfo(const std::string& id, std::vector<_GEM_SHOP_ITEM_INFO>& list);
// Inserts a copy before the first entry with a greater sort key (equal keys keep their order).
void addArrayShowItemBySort(std::vector<_GEM_SHOP_ITEM_INFO>& list, const _GEM_SHOP_ITEM_INFO& offer);
// 0 when the id is in the list, 1 when not.
int checkExistEventShopId(const std::vector<std::string>& ids, const std::string& id);

struct BASIC_COSTUME_INFO {
    std::string slotName;
    std::string imageName;
};
constexpr int kBasicCostumeCount = 17;
void initBasicCostumeInfo(std::vector<BASIC_COSTUME_INFO>& list);
