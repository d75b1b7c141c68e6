// Stats and attributes of heroes and monster records, experience and level-ups, the shared
// level of the soldiers, upgrades (masteries) and their unlocking, skill unlocking and the
// basic data of monster records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/records/HeroInfo.h"
#include "data/records/RewardLine.h"

constexpr int kHeroLevelCap = 200;
constexpr float kHeroExpCeiling = 2000000000.f;

extern const char* const STAT_NAME_KEY[kStatCount];
extern const char* const ATTR_NAME_KEY_DB[kAttrCount];

enum AttrIndex {
    ATTR_HITPOINT = 0, ATTR_MANAPOINT = 1, ATTR_ATTACK_NORMAL = 4, ATTR_ATTACK_WATER = 5,
    ATTR_ATTACK_WIND = 8, ATTR_DEFENCE_NORMAL = 9, ATTR_MOVE_SPEED = 27,
};

// ---- keys ----
bool IS_STAT(const std::string& key);
bool IS_ATTRIBUTE(const std::string& key);
bool IS_SKILL(const std::string& key);
const char* getAttrKeyWithNumber(int i);
int getAttrNameKeyDbIndex(std::string_view key);
int getStatNameKeyIndex(const std::string& key);
float getAttrFromUnit(const _ST_J_HERO_INFO* hero, const std::string& key);
int setIntAiType(const std::string& text);
int setIntAttackType(const std::string& text);

// ---- calculation ----
void calcStat(_ST_J_HERO_INFO* hero);
void caclUnitAttr(_ST_J_HERO_INFO* hero);
void caclMonUnitAttr(_ST_J_HERO_INFO* hero);
int calcUnitStatAndAttribute(_ST_J_HERO_INFO* hero);
int calcMonUnitStatAndAttribute(_ST_J_HERO_INFO* hero);
float getAttrFromStatAndMultiply(const _ST_J_HERO_INFO* hero, const std::string& unitId, const std::string& key);
float getMonAttrFromStatAndMultiply(const _ST_J_HERO_INFO* hero, const std::string& unitId, const std::string& key);
// The EXP needed at the level for the rank; -1 when the level has no row.
float getMaxEXPWithLevel(int level, const std::string& rank);
float getMaxHPWithLevel(int level);

// ---- levels and EXP ----
// 0 for a null hero, else 1. levelledUp (optional) is set when a level was gained; reward
// lines of opened skills go to rewardSink when given.
int addHeroUnitExpValue(_ST_J_HERO_INFO* hero, float amount, bool* levelledUp,
                        std::vector<_ST_REWARD_DATA_INFO>* rewardSink);
void checkHeroLevelUp(_ST_J_HERO_INFO* hero, bool* levelledUp);
void heroLevelUp(_ST_J_HERO_INFO* hero, bool* levelledUp);
void allSolderLevelSameHeroLeaderLevel();

// ---- upgrades and unlocks ----
// 2 newly learned, 1 other change, 0 no such upgrade.
int setHeroUpgradeValue(_ST_J_HERO_INFO* hero, const std::string& upgradeId, int value);
int setHeroUpgradeValue(const std::string& upgradeId, int value);
void nextUpgradeLockOpen(_ST_J_HERO_INFO* hero, const std::string& learnedId);
void checkAllUpgradeLockOpen(_ST_J_HERO_INFO* hero, bool atLevelOne);
int checkAllSkillLockOpen(_ST_J_HERO_INFO* hero, bool atLevelOne, std::vector<_ST_REWARD_DATA_INFO>* rewardSink);
void addHeroUpgradePoint(_ST_J_HERO_INFO* hero, int n);
void useHeroUpgradePoint(_ST_J_HERO_INFO* hero, int n);
void addHeroUpgradePoint(int n);
void useHeroUpgradePoint(int n);
void changeHeroStateInfoByUpgrade(_ST_J_HERO_INFO* hero, const std::string& upgradeId);
void addOpenQuickSkillSoltCount(_ST_J_HERO_INFO* hero);
void addHeroCombatCount();
void openHeroItemEquipSlot(_ST_J_HERO_INFO* hero, const std::string& upgradeId);
void openSolderItemEquipSlot();

// ---- monster records ----
void setMonsterBasicStatData(_ST_J_HERO_INFO* hero, const std::string& unitId);
void setMonsterBasicAttrData(_ST_J_HERO_INFO* hero, const std::string& unitId);
void resetMonsterEquipStatAttr(_ST_J_HERO_INFO* hero, const std::string& optionKey);
void getBaseMonsterAttribute(std::vector<int>& values);
void addUnit(const std::string& unitId, int level);
