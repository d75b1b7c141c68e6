/*
 * Parses rows of three text tables into structs on first request and keeps them in one static set
 * of maps. A lookup passes through kept(), which empties the maps when the table version has
 * moved, and then through find(), which returns the kept row or reads and stores it. A row the
 * table lacks is kept as null. Returned pointers belong to the maps, so they hold until the next
 * version change or clearUnitSkinRows().
 */
#include "battle/units/UnitSkinRows.h"

#include <memory>
#include <unordered_map>

#include "data/records/RecordTables.h"
#include "data/util/KeptValues.h"

namespace {

struct KeptRows {
    uint64_t version = 0;
    // Null entries: the table has no such row.
    std::unordered_map<std::string, std::unique_ptr<UnitSkinRow>> skins;
    std::unordered_map<std::string, std::unique_ptr<UnitDirectionRow>> directions;
    std::unordered_map<std::string, std::unique_ptr<EquipCostumeRow>> costumes;
    void clear() {
        skins.clear();
        directions.clear();
        costumes.clear();
    }
};

KeptRows& kept() {
    static KeptRows rows;
    // One version number covers all three maps, so a change drops all rows together. Pointers
    // handed out earlier dangle after this.
    if (rows.version != tableValuesVersion()) {
        rows.clear();
        rows.version = tableValuesVersion();
    }
    return rows;
}

std::unique_ptr<UnitSkinRow> readSkinRow(const std::string& unitId) {
    const std::string* row = records::tableRow("skin_data", unitId);
    if (!row) return nullptr;
    const std::vector<std::string_view> fields = table_text::fieldViews(*row);
    auto out = std::make_unique<UnitSkinRow>();
    out->directionKey = table_text::fieldAt(fields, 1);
    out->skeletonScale = records::toFloat(table_text::fieldAt(fields, 3));
    if (out->skeletonScale <= 0.f) out->skeletonScale = 1.f;
    out->shadowScale = records::toFloat(table_text::fieldAt(fields, 4));
    // The rest of the row is the image list: a row of 8 fields gives costumeImages 0 to 2.
    for (size_t i = 5; i < fields.size(); ++i) out->costumeImages.emplace_back(fields[i]);
    return out;
}

std::unique_ptr<UnitDirectionRow> readDirectionRow(const std::string& key) {
    const std::string* row = records::tableRow("direction_data", key);
    if (!row) return nullptr;
    const std::vector<std::string_view> fields = table_text::fieldViews(*row);
    auto out = std::make_unique<UnitDirectionRow>();
    out->skin = table_text::fieldAt(fields, 1);
    for (int d = 0; d < 8; ++d) {
        UnitDirectionRow::Direction& dir = out->directions[size_t(d)];
        // Three fields per direction: direction 0 reads fields 2 to 4, direction 7 reads 23 to 25.
        dir.json = table_text::fieldAt(fields, 2 + d * 3);
        dir.flip = table_text::fieldAt(fields, 3 + d * 3) == "1";
        dir.atlas = table_text::fieldAt(fields, 4 + d * 3);
    }
    return out;
}

std::unique_ptr<EquipCostumeRow> readCostumeRow(const std::string& key) {
    const std::string* row = records::tableRow("item_equip_option_data", key);
    if (!row) return nullptr;
    const std::vector<std::string_view> fields = table_text::fieldViews(*row);
    auto out = std::make_unique<EquipCostumeRow>();
    for (int c : {11, 13}) {
        std::string slot = table_text::fieldAt(fields, c), image = table_text::fieldAt(fields, c + 1);
        // Both halves must be set, so pieces ends up with zero, one or two pairs.
        if (slot != table_text::kNone && image != table_text::kNone) out->pieces.emplace_back(std::move(slot), std::move(image));
    }
    return out;
}

template <class Row, class Read>
const Row* find(std::unordered_map<std::string, std::unique_ptr<Row>>& rows, const std::string& key, Read read) {
    auto it = rows.find(key);
    // Null results are stored too, which spares another table search for a missing key. The rows
    // sit behind unique_ptr, so their addresses survive a rehash.
    if (it == rows.end()) it = rows.emplace(key, read(key)).first;
    return it->second.get();
}

}  // namespace

const std::string& UnitSkinRow::costumeImage(size_t i) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none = table_text::kNone;
    return i < costumeImages.size() ? costumeImages[i] : none;
}

const UnitSkinRow* keptUnitSkinRow(const std::string& unitId) { return find(kept().skins, unitId, readSkinRow); }
const UnitDirectionRow* keptUnitDirectionRow(const std::string& key) {
    return find(kept().directions, key, readDirectionRow);
}
const EquipCostumeRow* keptEquipCostumeRow(const std::string& key) {
    return find(kept().costumes, key, readCostumeRow);
}
void clearUnitSkinRows() { kept().clear(); }
