/*
 * Keeps the active slot in one record shared by the whole program and stores it on disk as a hero
 * id and slot number in an enciphered container. Loading checks the text fully before it changes
 * the outputs or the record; saving writes the values it is given and leaves the record alone.
 */
#include "data/store/PlayHeroSlot.h"

#include <cerrno>
#include <cstdlib>

#include "data/store/FileContainer.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"

namespace {
PLAY_HERO_SLOT_INFO play_hero_slot_info;
}

PLAY_HERO_SLOT_INFO* getPlayHeroSlotInfo() { return &play_hero_slot_info; }

void initPlayHeroSlotInfo() {
    play_hero_slot_info.heroId.clear();
    play_hero_slot_info.slot = -1;
}

void loadHeroSlotActionHeroData(std::string& heroId, int& slot) {
    std::string text;
    std::string path = getSaveDataFullPath(SAVE_ACTION_HERO);
    if (path.empty() || !getFileDataString(path, text)) return;
    if (text.size() > 511) text.resize(511);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) return;
    size_t comma = text.find(',');
    std::string id = text.substr(0, comma);
    long n = -1;
    // Without a comma n stays -1 and the text is rejected below. "h5,2" gives id "h5" and slot 2;
    // "h5," has no digits, so end equals s.
    if (comma != std::string::npos) {
        const char* s = text.c_str() + comma + 1;
        char* end = nullptr;
        errno = 0;
        n = std::strtol(s, &end, 10);
        if (end == s || errno != 0) n = -1;
    }
    if (n < 0 || n > 2) {
        ENG_WARN("slot: the active slot file holds \"%s\"; its slot is not 0 to 2 and is ignored", text.c_str());
        return;
    }
    heroId = id;
    slot = int(n);
    play_hero_slot_info.slot = slot;
}

void saveHeroSlotActionHeroData(const std::string& heroId, int slot) {
    std::string path = getSaveDataFullPath(SAVE_ACTION_HERO);
    if (!path.empty()) localDataFileSave(path, heroId + "," + std::to_string(slot));
}
