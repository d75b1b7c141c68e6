/*
 * Holds the fixed key and drop tables of the batch features and makes the random draws on them. A
 * caller gets a table by index, then passes it to rollWeightedChoice, which draws the roll and
 * leaves the walk over the weights to weightedChoiceIndex. The tables are static and handed out by
 * pointer or reference, so entries stay valid while the program runs. The spread of a multi-spawn
 * uses the same random source but none of the tables.
 */
#include "battle/world/event/BatchEventTables.h"

#include <utility>

#include "data/util/GameUtils.h"

namespace {
constexpr KeyGateLetter kLetters[kKeyGateLetterCount] = {
    {"chmon_cm12", "itkeyblue", "obj_puzzle_portal_a_key", "obj_puzzle_portal_a", "msg_need_key_a"},
    {"chmon_cm13", "itkeyred", "obj_puzzle_portal_b_key", "obj_puzzle_portal_b", "msg_need_key_b"},
    {"chmon_cm14", "itkeyblack", "obj_puzzle_portal_c_key", "obj_puzzle_portal_c", "msg_need_key_c"},
    {"chmon_cm15", "itkeysilver", "obj_puzzle_portal_d_key", "obj_puzzle_portal_d", "msg_need_key_d"},
    {"chmon_cm16", "itkeygold", "obj_puzzle_portal_e_key", "obj_puzzle_portal_e", "msg_need_key_e"},
};
}  // namespace

const KeyGateLetter* keyGateLetter(int index) {
    return index >= 0 && index < kKeyGateLetterCount ? &kLetters[index] : nullptr;
}

const std::vector<WeightedDrop>& luckyCatDrops() {
    static const std::vector<WeightedDrop> drops = {
        {"obj_com_treasure_box_a", "ithbox0", 25},
        {"obj_com_treasure_box_b", "ithbox1", 20},
        {"obj_com_treasure_box_c", "ithbox2", 7},
        {"obj_com_drop_key_blue", "itkeyblue", 10},
        {"obj_com_drop_key_red", "itkeyred", 7},
        {"obj_com_drop_key_black", "itkeyblack", 5},
        {"obj_com_drop_craft", "itstf_iron", 3},
        {"obj_com_drop_upgrade", "itstf_gold", 7},
        {"obj_com_drop_skill", "itstf_stone_mana", 7},
        {"obj_com_drop_blue", "itstf_stone_blue", 2},
        {"obj_com_drop_fire", "itstf_stone_fire", 2},
        {"obj_com_drop_yellow", "itstf_stone_yellow", 2},
        {"obj_com_drop_oriharcon", "itstf_oriharcon", 1},
        {"obj_com_drop_stone_dark", "itstf_stone_dark", 1},
        {"obj_com_drop_potion_white", "itstf_potion_white", 1},
    };
    return drops;
}

// Kinds 0 and 3 share one table, as do 1 and 4. An unknown kind gives an empty table, for which a
// roll still returns index 0, so test for empty before indexing.
const std::vector<WeightedDrop>& treasureBoxDrops(int kind) {
    static const std::vector<WeightedDrop> boxA = {{"obj_com_treasure_box_a", "ithbox0", 100}};
    static const std::vector<WeightedDrop> boxB = {{"obj_com_treasure_box_b", "ithbox1", 100}};
    static const std::vector<WeightedDrop> mixedC = {
        {"obj_com_treasure_box_a", "ithbox0", 40}, {"obj_com_treasure_box_b", "ithbox1", 30},
        {"obj_com_drop_key_blue", "itkeyblue", 15}, {"obj_com_drop_key_red", "itkeyred", 10},
        {"obj_com_drop_key_black", "itkeyblack", 5}};
    static const std::vector<WeightedDrop> mixedF = {
        {"obj_com_treasure_box_c", "ithbox2", 20}, {"obj_com_drop_key_blue", "itkeyblue", 40},
        {"obj_com_drop_key_red", "itkeyred", 25}, {"obj_com_drop_key_black", "itkeyblack", 15}};
    static const std::vector<WeightedDrop> none;
    switch (kind) {
        case 0:
        case 3: return boxA;
        case 1:
        case 4: return boxB;
        case 2: return mixedC;
        case 5: return mixedF;
        default: return none;
    }
}

// Weights are added up in table order, so moving an entry changes which rolls it gets. With the
// lucky cat's 25, 20 and 7, a roll of 50 passes the sums 25 and 45 and stops at 52, index 2.
size_t weightedChoiceIndex(const std::vector<WeightedDrop>& table, int roll) {
    int sum = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        sum += table[i].weight;
        if (sum >= roll) return i;
    }
    return 0;
}

size_t rollWeightedChoice(const std::vector<WeightedDrop>& table) {
    return weightedChoiceIndex(table, uniformRand(0, 100000) % 100);
}

void mixSpawnSpreadPosArray(std::vector<eng::Vec2>& out) {
    out.clear();
    // x is the outer loop, so the grid fills column by column and (0, 0) lands at index 4, which
    // the swap below relies on.
    for (float x : {-60.f, 0.f, 60.f})
        for (float y : {-60.f, 0.f, 60.f}) out.push_back(eng::Vec2{x, y});
    std::swap(out[0], out[4]);  // the centre first
    for (int n = 0; n < 20; ++n) {
        // Mod 8 plus 1 gives 1 to 8, which keeps the centre at index 0; equal a and b swap
        // nothing.
        const int a = uniformRand(0, 100000) % 8 + 1;
        const int b = uniformRand(0, 100000) % 8 + 1;
        std::swap(out[size_t(a)], out[size_t(b)]);
    }
}
