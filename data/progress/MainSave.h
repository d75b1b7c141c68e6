// The main save of a leader slot (save kind 3): the band record, the heroes, the game
// progress and the inventory in one JSON document; and the unlocking of the second episode's
// acts that a loaded save may call for.
#pragma once

#include <string>

// Writes the main save of the active slot to fullPath (the band gets its leader's default
// name when it has none). False when not written.
bool writeGuildInfo(const std::string& fullPath);
// Reads a main save text into the records: 1 when read, -1 when it does not parse or has no
// "heroes".
int readGuildInfo(const std::string& text);
void saveGuild();
// Reads the active slot's main save; a save that does not parse is kept aside when replaced.
void loadGuild();
// The active leader slot's hero and number; true when its main save exists.
bool checkLocalSaveFile(std::string& heroId, int& slot);
void checkEpisodeUnlockAct();
