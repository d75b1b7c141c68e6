// Entering play with a leader slot: the records are reset for the slot, a slot with a main
// save is reloaded, a slot without one gets the new-game set-up; then the checks that need
// the whole state run. Also the one-time moves of soldiers and shop equipment that older
// saves kept per slot into the lists all slots share.
#pragma once

#include <string>
#include <vector>

#include "data/records/LeaderHeroes.h"

struct _ST_J_HERO_INFO;

// Starts the active slot; true for a new game.
bool startAct();
// The reset startAct runs.
void setCheatTestPlay(bool newGame);
void first_init_Data();
// Puts a known skill (raised to level 1 at least) into quick slot 0 to 3.
void first_init_equip_slot(_ST_J_HERO_INFO* hero, int slot, const std::string& skillId);
void first_init_equip_item(_ST_J_HERO_INFO* hero, const std::string& itemId);
void checkOpenLeaderSlotShareHero();
// Adds the non-leader heroes of one main-save text; true when the list grew.
bool checkOpenLeaderSlotShareHeroInfo(const std::string& mainSaveText, std::vector<std::string>& soldiers);
void checkOpenLeaderSlotShareShopBuyItem();
bool checkOpenLeaderSlotInvenSharShopBuyItem(const std::string& mainSaveText, std::vector<std::string>& bought);
void checkShareShopBuyItem();
// The 27 shop equipment ids shared across slots.
const std::vector<std::string>& sharedShopEquipmentIds();

// The whole preparation of the chosen slot, in the front end's order.
void prepareLeaderSlotRecords();
