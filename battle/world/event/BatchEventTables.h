// The fixed tables of the batch keywords that generate the events of recurring map features
// (key gates and portals, treasure boxes, the lucky cat, shrines), the formats of the ids
// they generate, the weighted choice of a drop and the spread of a multi-spawn. Data and
// pure functions over the one random source; the expanders that use them run with the
// battle world.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Math.h"

// Key gates and portals, by letter A to E (index 0 to 4).
struct KeyGateLetter {
    const char* gateUnit;
    const char* keyItem;
    const char* lockedPortal;
    const char* openPortal;
    const char* needKeyText;
};
constexpr int kKeyGateLetterCount = 5;
// The entry of a letter index, or null outside 0..4.
const KeyGateLetter* keyGateLetter(int index);

// One drop of a weighted choice: the object placed and the item it gives.
struct WeightedDrop {
    const char* object;
    const char* item;
    int weight;
};
// The lucky cat's 15 drops.
const std::vector<WeightedDrop>& luckyCatDrops();
// The treasure-box kinds A to F (index 0 to 5): A, D box a; B, E box b; C, F weighted
// choices. Empty outside 0..5.
const std::vector<WeightedDrop>& treasureBoxDrops(int kind);

// The first entry whose running sum of weights reaches roll; 0 when none does (or the
// table is empty).
size_t weightedChoiceIndex(const std::vector<WeightedDrop>& table, int roll);
// A choice with the roll uniformRand(0, 100000) mod 100.
size_t rollWeightedChoice(const std::vector<WeightedDrop>& table);

// Formats of the generated event and click ids (one %d from the engine's generated count).
namespace batch_ids {
constexpr const char* kSpawnGateKey = "evt_spawn_gate_key_%d";
constexpr const char* kSpawnDisGateKey = "evt_spawn_dis_gate_key_%d";
constexpr const char* kSpawnPuzzlePortal = "evt_spawn_puzzle_portal_%d";
constexpr const char* kSpawnDisPuzzlePortal = "evt_spawn_dis_puzzle_portal_%d";
constexpr const char* kSpawnNormalPortal = "evt_spawn_normal_portal_%d";
constexpr const char* kTboxSpawnBatch = "evt_tbox_spawn_batch_%d";
constexpr const char* kNekoBatch = "evt_neko_batch_%d";
constexpr const char* kSpawnHpShrine = "evt_spawn_hp_shrine_%d";
constexpr const char* kGetShrineHp = "evt_get_shrine_hp_%d";
constexpr const char* kOffHpShrine = "evt_off_hp_shrine_%d";
constexpr const char* kSpawnMpShrine = "evt_spawn_mp_shrine_%d";
constexpr const char* kGetShrineMp = "evt_get_shrine_mp_%d";
constexpr const char* kOffMpShrine = "evt_off_mp_shrine_%d";
}  // namespace batch_ids

// The fixed objects of the batch features.
constexpr const char* kLuckyCatObject = "obj_com_maneki_neko";
constexpr const char* kHpShrineOn = "obj_shrine_hp_on";
constexpr const char* kHpShrineOff = "obj_shrine_hp_off";
constexpr const char* kMpShrineOn = "obj_shrine_mp_on";
constexpr const char* kMpShrineOff = "obj_shrine_mp_off";

// The nine spread offsets of EVENT_MULTI_SPAWN_SPREAD_L (pixels): a 3 x 3 grid 60 apart,
// the centre first, the other eight shuffled by twenty swaps. out is emptied first.
void mixSpawnSpreadPosArray(std::vector<eng::Vec2>& out);
