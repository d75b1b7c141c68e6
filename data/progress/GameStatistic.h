// Play statistics per leader slot: units that appeared and died, their skills and last
// stands, every stage and dungeon played, item upgrades, boxes, crafts and the runs of play
// days. Kept in memory and written as one JSON document, "dev_stic_info.dat", in the
// enciphered container.
#pragma once

#include <cjson/cJSON.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"

// Only pointers to it appear in this header, so the declaration is enough and includers need not
// pull in the item records.
struct _ST_ITEM;

// One skill's use count inside a unit's entry. The same sk_id can occur under several units, which
// is why getSkillInfo takes the unit id as well.
struct _STATISTIC_SKILL_INFO {
    std::string sk_id;
    int use_num = 0;
    int slot_type = 0;
};

// Each counter starts at zero, so a fresh entry can be incremented straight away.
struct _STATISTIC_UNIT_INFO {
    std::string unit_id, unit_name, unit_species;
    int unit_type = 0;
    int isSpawnUnit = 0;
    int create_num = 0, dead_num = 0, vsn_sk_run_num = 0, vsn_sk_ok_num = 0;
    int gem_revive_num = 0, nogem_revive_num = 0, vsn_sk_boss_kill_num = 0;
    std::vector<_STATISTIC_SKILL_INFO> skill_info;
};

struct _STATISTIC_STAGE_PLAY_INFO {
    std::string act_id, stage_id;
    int isDungeon = 0;
    // Fractions are kept: 90 seconds of play is 1.5.
    double play_time = 0.0;  // minutes
    int play_num = 0, win_num = 0, fail_num = 0;
};

// The -1 default keeps an entry whose type was not filled in apart from one of type 0. upgradeNum
// and the craft entry's equiptype start the same way, while the grades start at 0.
struct _STATISTIC_ITEM_UPGRADE_EQUIP {
    int equipType = -1;
    int count = 0;
};
struct _STATISTIC_ITEM_UPGRADE_GRADE {
    int gradeType = 0;
    int count = 0;
};
struct _STATISTIC_ITEM_UPGRADE_NUM {
    int upgradeNum = -1;
    int count = 0;
};
struct _STATISTIC_BOX_INFO {
    std::string box_id;
    int obtain_num = 0, open_num = 0;
};
struct _STATISTIC_CRAFT_INFO {
    std::string item_id;
    int count = 0;
    int equiptype = -1;
    int gradetype = 0;
};

// Everything is held by value, so copying a slot copies its whole history. A pointer into one of
// the vectors stops being valid when that vector grows, so do not hold one across a call that may
// add an entry.
struct _STATISTIC_HERO_SLOT_INFO {
    int slot_index = -1;
    std::string hero_id;
    std::vector<_STATISTIC_UNIT_INFO> unit_info;
    std::vector<_STATISTIC_STAGE_PLAY_INFO> play_info;
    std::vector<_STATISTIC_ITEM_UPGRADE_EQUIP> equip_info;
    std::vector<_STATISTIC_ITEM_UPGRADE_GRADE> grade_info;
    std::vector<_STATISTIC_ITEM_UPGRADE_NUM> upgrade_info;
    std::vector<_STATISTIC_BOX_INFO> box_info;
    std::vector<_STATISTIC_CRAFT_INFO> craft_info;
    int accrued_gold = 0;
    // Totals and obtained or cleared counts go in pairs, which leaves a ratio to be worked out
    // from them; a total may still be 0, so test it before dividing.
    int totla_neko = 0, obtain_neko = 0;
    int total_stage = 0, clear_stage = 0;
    int total_dungeon = 0, clear_dungeon = 0;
    int total_recipe = 0, obtain_recipe = 0;
    int mxlvSkNum = 0;
    // These and the three times below also exist under the same names in GameStatistic itself.
    // Check which of the two a change is meant for.
    int max_play_day = 0, con_play_day = 0;
    // 64 bits wide, so a time beyond 2147483647 still fits.
    int64_t firstTime = 0, lastPlayTime = 0, currentTime = 0;
};

// The slot summary counts from the game progress (lucky cats, stages, dungeons, recipes).
void getCommonPlaySlotInfo(_STATISTIC_HERO_SLOT_INFO* slot);

class GameStatistic {
public:
    // The one object (eng::Singleton); null until the first getInstance.
    static std::atomic<GameStatistic*>& _gmStatistic;
    static GameStatistic* getInstance();
    static GameStatistic* peekInstance();
    static void destroyInstance();

    // A plain vector, so an index must be checked against its size. slot_index is stored in the
    // entry as well and need not equal the position.
    std::vector<_STATISTIC_HERO_SLOT_INFO> slots;
    int max_play_day = 0;
    int con_play_day = 0;
    int64_t firstTime = 0;
    int64_t lastPlayTime = 0;
    int64_t currentTime = 0;
    // Starts at -1, which is no valid index; current() can therefore return null and its result
    // needs a test before use.
    int currentSlot = -1;

    void loadStatisticInfo();
    void saveStatisticInfo();
    void setPlaySlotInfo(int n);
    void updateCommonPlaySlotInfo();
    // The current slot, or null.
    _STATISTIC_HERO_SLOT_INFO* current();

    void addCreateUnitList(const std::string& unitId, int unitType, bool spawned);
    void addDeadUnitList(const std::string& unitId);
    void addVasharnSkillRunUnitList(const std::string& unitId);
    void addVasharnSkillOkUnitList(const std::string& unitId);
    void addGemReviveUnitList(const std::string& unitId);
    void addNoGemReviveUnitList(const std::string& unitId);
    void addVasharnSkillBossMonKill();
    void addSkillRunUnitList(const std::string& unitId, const std::string& skillId, int slotType);
    void addStagePlayNumPlayList(const std::string& actId, const std::string& stageId, bool dungeon);
    // Takes both ids, as an entry stores the act and the stage separately.
    _STATISTIC_STAGE_PLAY_INFO* getStagePlayInfo(const std::string& actId, const std::string& stageId);
    void addObtainBoxInfo(const std::string& boxId);
    void addOpenBoxInfo(const std::string& boxId);
    void addItemUpgradeInfo(const _ST_ITEM* item);
    void addCraftItemList(const _ST_ITEM* item);
    void addLeaderMaxLevelSkillUpgrade();
    float getGameProgressRatio(int slotIndex) const;
    // Const, so building the document leaves the counters as they are.
    void makeStatisticJSon(cJSON* doc) const;

    _STATISTIC_UNIT_INFO* getUnitInfo(const std::string& unitId);
    _STATISTIC_SKILL_INFO* getSkillInfo(const std::string& unitId, const std::string& skillId);
    _STATISTIC_ITEM_UPGRADE_EQUIP* getItemUpgradeEquipInfo(int equipType);
    _STATISTIC_ITEM_UPGRADE_GRADE* getItemUpgradeGradeInfo(int grade);
    _STATISTIC_ITEM_UPGRADE_NUM* getItemUpgradeNumInfo(int upgradeNum);
    // Takes the slot as an argument, where the overload above has none.
    _STATISTIC_ITEM_UPGRADE_NUM* getItemUpgradeNumInfo(int slotIndex, int upgradeNum);
    _STATISTIC_BOX_INFO* getBoxInfo(const std::string& boxId);
    _STATISTIC_CRAFT_INFO* getItemCraftInfo(const std::string& itemId);
    _STATISTIC_HERO_SLOT_INFO* getStaticHeroSlotInfo(const std::string& heroId);
    double getGameBattlePlayTime(int slotIndex) const;
    int getItemCraftCount(int slotIndex) const;
    int getItemCraftCount(int slotIndex, int gradeType) const;
    int getLeaderMaxLevelSkillUpgradeCount(int slotIndex) const;

private:
    // The constructor and destructor are private, so the singleton template needs friendship to
    // create and destroy the object.
    friend class eng::Singleton<GameStatistic>;
    GameStatistic();
    ~GameStatistic();
    void readFile(const std::string& text);
};

// Counts a box obtained in the play statistics of the active slot.
void statisticAddObtainBoxInfo(const std::string& boxId);
