/*
 * Keeps the one slot record that callers share and change by pointer.
 */
#include "data/PlayHeroSlot.h"

namespace {
PLAY_HERO_SLOT_INFO play_hero_slot_info;
}

PLAY_HERO_SLOT_INFO* getPlayHeroSlotInfo() { return &play_hero_slot_info; }

void initPlayHeroSlotInfo() {
    play_hero_slot_info.heroId.clear();
    play_hero_slot_info.slot = -1;
}
