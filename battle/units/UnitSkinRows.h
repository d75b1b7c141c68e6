// What a unit's look is made from, read once from its tables and kept: the "skin_data" row of
// a unit id (the direction key, the skeleton and shadow scales, the costume images), the
// "direction_data" row of a direction key (the skeleton skin and, for each of the eight
// directions, its skeleton file, mirroring and atlas) and the costume pieces of an
// "item_equip_option_data" row. Kept rows follow the table version
// (data/util/KeptValues.h): a table loaded or replaced reads them again; they hold a few
// strings per unit kind, so the loading scene's purge leaves them. Main thread only.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

struct UnitSkinRow {
    std::string directionKey = "-1";  // field 1
    float skeletonScale = 1.f;        // field 3 (1 where it is not positive)
    float shadowScale = 0.f;          // field 4 (applied when positive)
    std::vector<std::string> costumeImages;  // fields 5, 6, ...
    // Costume image i ("-1" past the row's end).
    const std::string& costumeImage(size_t i) const;
};

struct UnitDirectionRow {
    struct Direction {
        std::string json = "-1", atlas = "-1";  // fields 2 + 3d and 4 + 3d
        bool flip = false;                      // field 3 + 3d is "1"
    };
    std::string skin = "-1";  // field 1
    std::array<Direction, 8> directions;
};

// The (slot, image) pairs of columns 11 and 12, 13 and 14, those with neither "-1", in order.
struct EquipCostumeRow {
    std::vector<std::pair<std::string, std::string>> pieces;
};

// Null when the table has no row for the key.
const UnitSkinRow* keptUnitSkinRow(const std::string& unitId);
const UnitDirectionRow* keptUnitDirectionRow(const std::string& directionKey);
const EquipCostumeRow* keptEquipCostumeRow(const std::string& optionKey);
void clearUnitSkinRows();
