// The active leader slot: the leader hero of the slot and the slot number (0 to 2, -1 none).
// The slot-dependent save kinds follow it at the moment of each call.
#pragma once

#include <string>

struct PLAY_HERO_SLOT_INFO {
    std::string heroId;
    int slot = -1;
};

PLAY_HERO_SLOT_INFO* getPlayHeroSlotInfo();
void initPlayHeroSlotInfo();
