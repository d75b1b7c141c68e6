/*
 * Maps attribute and upgrade keywords to array indices by linear search, and fills the starting
 * values of a last-stand record and of a unit's drop. The position of an entry in the two constant
 * tables is the index handed out, so their order is part of the contract with the arrays those
 * indices address. The drop is picked at random from the rows of "item_drop_data".
 */
#include "data/progress/BattleLookups.h"

#include <cstdlib>
#include <vector>

#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"

namespace {

struct FeedbackEntry {
    const char* key;
    int number;
};
// Attack numbers 5 to 8 give indices 0 to 3 and resist numbers 14 to 18 give 4 to 8; for example
// "resist_water" and 15 both give 5.
constexpr FeedbackEntry kFeedback[] = {
    {"attack_water", 5},  {"attack_fire", 6},  {"attack_earth", 7},  {"attack_wind", 8},  {"resist_normal", 14},
    {"resist_water", 15}, {"resist_fire", 16}, {"resist_earth", 17}, {"resist_wind", 18},
};

// Inserting a key in the middle would shift the index of every key after it.
constexpr const char* kCombatUpgrades[kCombatUpgradeCount] = {
    "upskilltrain_0", "upskilltrain_1", "upbuff",        "upmskill_0",   "upmskill_1",    "upmrev",
    "upatt_crirate",  "upatt_cridmg",   "upskilltrain_2", "upskilldt_0", "upskilldt_1",   "upnekot_0",
    "upnekot_1",      "uphitpoint_0",   "uphitpoint_1",  "upkillcombo_0", "upkillcombo_1", "upmrev_1",
};

}  // namespace

int getSkillElementalFeedBackType(const std::string& key) {
    for (int i = 0; i < int(std::size(kFeedback)); ++i)
        if (key == kFeedback[i].key) return i;
    return -1;
}

int getSkillElementalFeedBackType(int number) {
    for (int i = 0; i < int(std::size(kFeedback)); ++i)
        if (number == kFeedback[i].number) return i;
    return -1;
}

int getCombatUpgradeInfoIndex(const std::string& key) {
    for (int i = 0; i < kCombatUpgradeCount; ++i)
        if (key == kCombatUpgrades[i]) return i;
    return -1;
}

void initVasharnDataInfo(VASHARN_DATA_INFO* info) {
    if (!info) return;
    *info = VASHARN_DATA_INFO();
    info->reviveThreshold = 9 + getRandom(3);
}

// The record is cleared first, so a missing table or a unit without rows leaves an empty item id
// and a count of 0.
void getDropItemInfo(const std::string& unitId, _ST_DROP_ITEM_INFO* drop) {
    if (!drop) return;
    *drop = _ST_DROP_ITEM_INFO();
    const auto* lines = GameFileDataInfo::getInstance()->getLineList("item_drop_data");
    if (!lines) return;
    // Holds pointers to the table's own lines, so no row is copied while choosing.
    std::vector<const std::string*> candidates;
    for (const auto& line : *lines)
        if (table_text::field(line, 0) == unitId) candidates.push_back(&line);
    if (candidates.empty()) return;
    // A row listed twice for a unit is twice as likely. The rate is only copied; no chance is
    // rolled here.
    const std::string& row = *candidates[size_t(getRandom(int(candidates.size())))];
    drop->itemId = table_text::field(row, 1);
    drop->count = table_text::toInt(table_text::field(row, 2));
    drop->rate = table_text::toInt(table_text::field(row, 3));
}
