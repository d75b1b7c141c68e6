// The active leader slot: the leader hero of the slot and the slot number (0 to 2, -1 none).
// The slot-dependent save kinds follow it at the moment of each call. Save kind 6 keeps it
// as plain text: the hero id, a comma and the slot number.
#pragma once

#include <string>

struct PLAY_HERO_SLOT_INFO {
    std::string heroId;
    int slot = -1;
};

PLAY_HERO_SLOT_INFO* getPlayHeroSlotInfo();
void initPlayHeroSlotInfo();

// Reads save kind 6 into both outputs and makes the slot the active one. An absent or empty
// file, or one whose slot number is not 0 to 2, leaves the outputs and the active slot as
// they were (a slot outside 0 to 2 would leave every per-slot save without a file).
void loadHeroSlotActionHeroData(std::string& heroId, int& slot);
// Writes save kind 6 ("%s,%d").
void saveHeroSlotActionHeroData(const std::string& heroId, int slot);
