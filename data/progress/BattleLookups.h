// Small keyword mappers and defaults the combat units and the battle world use: the
// elemental feedback type of an attribute, the index of a combat upgrade, the defaults of a
// battle's last-stand record and the drop of a unit.
#pragma once

#include <string>

// Index into the battle world's elemental feedback files: 0 to 8, or -1.
int getSkillElementalFeedBackType(const std::string& attributeKey);
int getSkillElementalFeedBackType(int attributeNumber);

// Index into a unit's combat upgrade values: 0 to 17, or -1.
constexpr int kCombatUpgradeCount = 18;
int getCombatUpgradeInfoIndex(const std::string& upgradeKey);

// The last-stand record of a battle.
struct VASHARN_DATA_INFO {
    bool shieldOn = false;
    bool running = false;
    int value0 = 0;
    int kills = 0;            // kills during the last stand
    float reviveHpRatio = 0.3f;
    float shieldTime = 0.f;   // shield time left
    float cooldown = 0.f;     // cooldown left
    int reviveCount = 0;
    int reviveThreshold = 9;  // 9, 10 or 11
    int value1 = 0;
};
void initVasharnDataInfo(VASHARN_DATA_INFO* info);

// A unit's drop.
struct _ST_DROP_ITEM_INFO {
    std::string itemId;
    std::string name, icon;  // filled later by the unit
    int count = 0;
    int rate = 0;  // percent
};
// Clears the drop, then copies one of the unit's "item_drop_data" lines, each equally likely.
void getDropItemInfo(const std::string& unitId, _ST_DROP_ITEM_INFO* drop);
