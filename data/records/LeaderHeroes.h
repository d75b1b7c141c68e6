// The three leader heroes, one per leader slot, with what a new game gives each of them: the
// band emblem, the two skills of the first quick slots, the starting upgrades and equipment
// slots.
#pragma once

#include <string>

struct _ST_J_HERO_INFO;

struct LeaderSetup {
    const char* heroId;
    const char* emblem;
    const char* skill0;
    const char* skill1;
};
// The set-up of a leader hero, or null for any other hero.
const LeaderSetup* leaderSetup(const std::string& heroId);

bool isLeaderHero(const std::string& heroId);
// The leader hero of slot 0, 1 or 2 ("" otherwise).
std::string leaderHeroOfSlot(int slot);
// The starting upgrades of a leader (others are left as they are).
void initHeroUpgradeData(_ST_J_HERO_INFO* hero);
// -1, -1, -1, -2, -2, -1 for the three leader heroes.
void initHeroEquipSlotData(_ST_J_HERO_INFO* hero);
