/*
 * Answers from one fixed table which hero leads a slot and what that hero starts with; both init
 * functions look the hero up there first, so a null hero or one outside the table is left
 * untouched.
 */
#include "data/records/LeaderHeroes.h"

#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"

namespace {
constexpr LeaderSetup kLeaders[] = {
    {"chhero_3", "emblem_band_28.png", "sk_sc_swd0", "sk_sc_swd1"},
    {"chhero_10", "emblem_band_6.png", "sk_sf_pk0", "sk_sf_pk1"},
    {"chhero_17", "emblem_band_16.png", "sk_ar_mg0", "sk_ar_mg1"},
};
}  // namespace

const LeaderSetup* leaderSetup(const std::string& id) {
    // The loop variable must stay a reference: the returned address is that of the table entry,
    // which lasts as long as the program.
    for (const auto& l : kLeaders)
        if (id == l.heroId) return &l;
    return nullptr;
}

bool isLeaderHero(const std::string& heroId) { return leaderSetup(heroId) != nullptr; }

std::string leaderHeroOfSlot(int slot) {
    // The bound 2 is the last index of kLeaders and has to change with the table.
    if (slot < 0 || slot > 2) return "";
    return kLeaders[slot].heroId;
}

void initHeroUpgradeData(_ST_J_HERO_INFO* hero) {
    if (!hero || !isLeaderHero(hero->heroId)) return;
    static const char* const kStart[] = {"upcomqs_0", "upcomes_wp", "upcompt_0", "upcompt_1",
                                         "upcompt_2", "upcompt_3", "upcomqs_1", "upcomes_ar"};
    for (const char* key : kStart) {
        // Any result other than 2 skips both follow-up calls for that key.
        if (setHeroUpgradeValue(hero, key, 1) == 2) {
            nextUpgradeLockOpen(hero, key);
            changeHeroStateInfoByUpgrade(hero, key);
        }
    }
}

void initHeroEquipSlotData(_ST_J_HERO_INFO* hero) {
    if (!hero || !isLeaderHero(hero->heroId)) return;
    hero->equipSlot = {kEquipSlotEmpty, kEquipSlotEmpty, kEquipSlotEmpty, kEquipSlotLocked, kEquipSlotLocked,
                       kEquipSlotEmpty};
}
