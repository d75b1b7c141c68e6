// State shared by many screens and not tied to a save slot: the play-gem drop, the server's
// gold and experience multipliers, the daily counters of ad revives and ad gifts, the ad
// gift list, the download buffer of the server document, the achievement progress list and
// its hooks, the medals, the pink box counters and the side-shop offers.
#pragma once

#include <string>
#include <vector>

#include "data/progress/AchievementRecords.h"
#include "data/progress/Medals.h"
#include "data/progress/Progress.h"
#include "data/progress/SideShop.h"
#include "data/records/IdLists.h"
#include "data/store/Download.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Ref.h"
#include "engine/base/Singleton.h"

struct _ST_ITEM;
namespace eng {
class Node;
}

// One inbox, gift or ad-gift message of the server document.
struct INBOX_MSG_INFO {
    std::string id;
    std::string type;
    std::string code;
    std::string value;  // an item id for item gifts
    std::string title;
    std::string desc;
    int num = -1;
    int extra = 0;
};

// A server multiplier for one stage, in percent.
struct _SEVER_PLAY_EVENT_INFO {
    int num = 0;
    std::string array;  // the stage id
};

// The achievement progress list of the common play info.
std::vector<GAME_ACHIEVEMENT_INFO>* getGameAchievementInfoListP();

// Bounds of the server's play-gem and multiplier values.
constexpr float kPlayGemMaxMinutes = 1440.f;
constexpr int kPlayGemMaxRange = 1000;
constexpr int kPlayGemMaxCount = 100;
constexpr int kServerMultiplierMax = 1000;  // percent

class GamePlayCommonInfo {
public:
    static GamePlayCommonInfo* getInstance();
    static void destroyInstance();

    // ---- play gems ----
    bool severGemValues = false;
    float baseMinutes = 13.f;
    int baseCount = 1;
    float secondsLeft = 0.f;
    int minuteRange = 3;
    int gemCount = 1;
    int countRange = 3;
    int kind = 1;  // 1 delivered by a monster kill, 2 by the result-screen box

    html_context_data downloadBuffer;
    std::vector<GAME_ACHIEVEMENT_INFO> achievements;
    std::vector<_MEDAL_INFO> medals;
    PINK_BOX_OPEN_INFO& pinkInfo = *getPinkBoxOpenInfoP();  // kept with the id lists
    bool severDataReceived = false;
    // Help shown once per run on the act menu and the hero menu (never saved).
    bool actMenuHelpShown = false;
    bool heroMenuHelpShown = false;
    std::vector<_SIDE_SHOP_ITEM_INFO> sideShopOffers;
    std::vector<_SEVER_PLAY_EVENT_INFO> goldEvents;
    std::vector<_SEVER_PLAY_EVENT_INFO> expEvents;
    std::vector<INBOX_MSG_INFO> adGifts;
    int adGiftDay = 0;
    int adGiftCount = 0;
    int adReviveDay = 0;
    int adReviveCount = 0;

    void initPlayGemInfo();
    void setPlayGemInfo();
    // Applies the first "BONUS_GEM" event of the server document (values bounded).
    void setSeverPlayGemInfo(const std::string& documentText);
    // Takes the seconds from the countdown (never below 0); true when it is at 0.
    bool playGemTimeOneMinutePasses(float seconds);

    // Appends the document's multiplier events (stage id set, percent above 100; capped).
    void setSeverPlayEventInfo(const std::string& documentText);
    static void initSeverPlayEventInfo(_SEVER_PLAY_EVENT_INFO* e);
    _SEVER_PLAY_EVENT_INFO* getOneSeverGoldEventInfo(const std::string& stageId);
    _SEVER_PLAY_EVENT_INFO* getOneSeverExpEventInfo(const std::string& stageId);
    void delSeverRevDataInfo();

    // ---- daily ad counters (key-value store of save kind 5) ----
    void addAdReviveCount();
    void loadAdReviveCount();
    void addAdGiftGetCount();
    void loadAdGiftGetCount();
    void addAdGiftInfo(const INBOX_MSG_INFO& gift);

    // ---- achievements ----
    // One step: steps + 1 up to the total, completed at the total; the mirror is told always.
    void checkGameOneAchievementInfo(GAME_ACHIEVEMENT_INFO* a);
    // Adds n steps (capped at the total) to an achievement not yet completed.
    void addGameAchievementSteps(GAME_ACHIEVEMENT_INFO* a, long long n);
    // Sets the steps (capped at the total) of an achievement not yet completed.
    void setGameAchievementSteps(GAME_ACHIEVEMENT_INFO* a, long long steps);
    void checkAchievementPlayTime(double seconds);
    void checkAchievementPlayDay();
    void checkAchievementNeko();
    void checkAchievementItemUpgrade(const _ST_ITEM* item);
    void checkAchievementCraftItem();
    void checkAchievementLeaderSkillMaxUpgrade();
    void checkAchievementClearStageDungeon();
    void checkAchievementMonsterKill(const std::string& unitId);
    void checkAchievementVasharnSkillRevive();
    void checkAchievementVasharnSkillBossMonsterKill();
    void checkAchievementHeroDead();
    void checkAchievementHeroSkillRun();
    void checkAchievementEliteMonsterDeadKillCombo();
    static bool isLarvaMonster(const std::string& unitId);
    static bool isUndeadMonster(const std::string& unitId);

    // ---- medals ----
    void setBasicMedalInfo();
    _MEDAL_INFO* getOneMedalInfoByMedalId(const std::string& medalId);
    _MEDAL_INFO* getOneMedalInfoByActId(const std::string& actId);
    void calcMedalInfoPlayGetStarNum(std::vector<std::string>* newlyOwned);
    void checkOldPlayerGetMedal();
    void checkSaveGetMedalInfo();
    // Marks a medal owned or not (a medal not listed is added when owned); for tools and tests.
    void setMedalOwned(const std::string& medalId, bool owned);

    // ---- side shop ----
    void loadSideShopInfo();
    void checkPackagePurchased();

private:
    friend class eng::Singleton<GamePlayCommonInfo>;
    GamePlayCommonInfo();
    ~GamePlayCommonInfo();
    void markOwnedMembers(_SIDE_SHOP_ITEM_INFO& offer, const std::vector<std::string>& shopBought,
                          const std::vector<std::string>& packages);
};
