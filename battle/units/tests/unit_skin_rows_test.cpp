// The kept "skin_data", "direction_data" and costume rows read what the field lookup reads,
// for every sample row, and follow a table that is replaced.
#include <gtest/gtest.h>

#include "battle/units/UnitSkinRows.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"

using records::tableField;
using records::toFloat;

class UnitSkinRowsTest : public UnitTestContent {};

TEST_F(UnitSkinRowsTest, KeptRowsHoldWhatTheFieldLookupReadsForEverySampleRow) {
    // Rows kept by an earlier test could otherwise answer here without being read from the table.
    clearUnitSkinRows();
    const auto* skins = GameFileDataInfo::getInstance()->getTable("skin_data");
    const auto* dirs = GameFileDataInfo::getInstance()->getTable("direction_data");
    ASSERT_TRUE(skins && dirs);
    // Over an empty table the loops below would pass without checking anything.
    ASSERT_FALSE(skins->empty());
    ASSERT_FALSE(dirs->empty());
    for (const auto& [id, row] : *skins) {
        const UnitSkinRow* kept = keptUnitSkinRow(id);
        ASSERT_NE(kept, nullptr) << id;
        EXPECT_EQ(kept->directionKey, tableField("skin_data", id, 1)) << id;
        const float scale = toFloat(tableField("skin_data", id, 3));
        // A scale that is missing, zero or negative becomes 1 in the kept row, while the shadow
        // scale below is kept just as it was read.
        EXPECT_EQ(kept->skeletonScale, scale > 0.f ? scale : 1.f) << id;
        EXPECT_EQ(kept->shadowScale, toFloat(tableField("skin_data", id, 4))) << id;
        // The twelve costume images start at column 5, so image 11 is column 16.
        for (size_t i = 0; i < 12; ++i) EXPECT_EQ(kept->costumeImage(i), tableField("skin_data", id, int(i) + 5)) << id << " " << i;
        // The same address shows that the second call returned the kept row and did not build
        // another.
        EXPECT_EQ(keptUnitSkinRow(id), kept) << "read once";
    }
    for (const auto& [key, row] : *dirs) {
        const UnitDirectionRow* kept = keptUnitDirectionRow(key);
        ASSERT_NE(kept, nullptr) << key;
        EXPECT_EQ(kept->skin, tableField("direction_data", key, 1)) << key;
        // Each direction takes three columns from column 2 on: direction 3 has its json in 11, its
        // flip in 12 and its atlas in 13. Only the text "1" means flipped.
        for (int d = 0; d < 8; ++d) {
            const auto& dir = kept->directions[size_t(d)];
            EXPECT_EQ(dir.json, tableField("direction_data", key, 2 + d * 3)) << key << " " << d;
            EXPECT_EQ(dir.flip, tableField("direction_data", key, 3 + d * 3) == "1") << key << " " << d;
            EXPECT_EQ(dir.atlas, tableField("direction_data", key, 4 + d * 3)) << key << " " << d;
        }
    }
    const auto* options = GameFileDataInfo::getInstance()->getTable("item_equip_option_data");
    ASSERT_TRUE(options);
    int withPieces = 0;
    for (const auto& [key, row] : *options) {
        const EquipCostumeRow* kept = keptEquipCostumeRow(key);
        ASSERT_NE(kept, nullptr) << key;
        std::vector<std::pair<std::string, std::string>> want;
        // Slot and image stand side by side, in columns 11 and 12 and again in 13 and 14. A pair
        // with "-1" in either half gives no piece. The vectors are compared whole, so the order of
        // the pieces counts too.
        for (int c : {11, 13}) {
            std::string slot = tableField("item_equip_option_data", key, c), image = tableField("item_equip_option_data", key, c + 1);
            if (slot != "-1" && image != "-1") want.emplace_back(slot, image);
        }
        EXPECT_EQ(kept->pieces, want) << key;
        withPieces += !want.empty();
    }
    // If no sample row had a piece, the comparison above would only ever match empty lists.
    EXPECT_GT(withPieces, 0);
    EXPECT_EQ(keptUnitSkinRow("no such unit"), nullptr);
    EXPECT_EQ(keptUnitDirectionRow("-1"), nullptr);
    EXPECT_EQ(keptEquipCostumeRow("-1"), nullptr);
}

TEST_F(UnitSkinRowsTest, AReplacedTableIsReadAgain) {
    putTable("skin_data", "id,direction,c2,scale,shadow,costume0\nunit_a,dir_a,x,2.5,0.5,img_a\n");
    const UnitSkinRow* a = keptUnitSkinRow("unit_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->directionKey, "dir_a");
    EXPECT_EQ(a->skeletonScale, 2.5f);
    EXPECT_EQ(a->costumeImage(0), "img_a");
    // Only one costume column exists here; images past the end of the row read as "-1", the
    // table's mark for none.
    EXPECT_EQ(a->costumeImage(1), "-1");
    // A short row: the scale stays 1, no shadow scale, no costume.
    putTable("skin_data", "id,direction,c2,scale,shadow,costume0\nunit_a,dir_b\n");
    // The row is asked for again because the earlier pointer came from the table that was just
    // replaced.
    a = keptUnitSkinRow("unit_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->directionKey, "dir_b");
    EXPECT_EQ(a->skeletonScale, 1.f);
    EXPECT_LE(a->shadowScale, 0.f);  // not applied
    EXPECT_EQ(a->costumeImage(0), "-1");

    putTable("direction_data", "id,skin,j0,f0,a0\ndir_b,red,one.json,1,one.atlas\n");
    const UnitDirectionRow* d = keptUnitDirectionRow("dir_b");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->skin, "red");
    EXPECT_EQ(d->directions[0].json, "one.json");
    EXPECT_TRUE(d->directions[0].flip);
    EXPECT_EQ(d->directions[0].atlas, "one.atlas");
    // The row ends after the first direction, so the next one has no file and must read as "-1".
    EXPECT_EQ(d->directions[1].json, "-1");
}
