// The batch features' fixed tables, weighted choice and spawn spread.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "battle/world/event/BatchEventTables.h"
#include "data/util/GameSeams.h"

namespace {

TEST(BatchEventTablesTest, WeightedChoiceTakesTheFirstRunningSumThatReachesTheRoll) {
    const auto& cat = luckyCatDrops();
    ASSERT_EQ(cat.size(), 15u);
    EXPECT_EQ(weightedChoiceIndex(cat, 0), 0u);
    // The first entry covers rolls up to and including 25; 26 is the first roll that passes to the
    // next one.
    EXPECT_EQ(weightedChoiceIndex(cat, 25), 0u);
    EXPECT_EQ(weightedChoiceIndex(cat, 26), 1u);
    EXPECT_EQ(weightedChoiceIndex(cat, 99), 13u);  // entry 14 is never chosen
    // A roll above the sum of all weights falls back to the first entry instead of running off the
    // table.
    EXPECT_EQ(weightedChoiceIndex(cat, 101), 0u);
    EXPECT_STREQ(cat[13].item, "itstf_stone_dark");

    const auto& c = treasureBoxDrops(2);
    EXPECT_EQ(weightedChoiceIndex(c, 70), 1u);
    EXPECT_EQ(weightedChoiceIndex(c, 71), 2u);
    EXPECT_STREQ(treasureBoxDrops(0)[weightedChoiceIndex(treasureBoxDrops(0), 99)].item, "ithbox0");
    EXPECT_STREQ(treasureBoxDrops(4)[0].object, "obj_com_treasure_box_b");
    EXPECT_STREQ(treasureBoxDrops(5)[0].item, "ithbox2");
    EXPECT_TRUE(treasureBoxDrops(6).empty());
    // An empty table also gives index 0, so callers must check for emptiness before they use the
    // index.
    EXPECT_EQ(weightedChoiceIndex(treasureBoxDrops(-1), 5), 0u);

    game_seams::seedRandom(7u);
    for (int n = 0; n < 200; ++n) EXPECT_LT(rollWeightedChoice(cat), 14u);
    game_seams::seedRandom(std::nullopt);
}

TEST(BatchEventTablesTest, KeyGateLettersFollowTheLetters) {
    EXPECT_STREQ(keyGateLetter(0)->gateUnit, "chmon_cm12");
    EXPECT_STREQ(keyGateLetter(3)->keyItem, "itkeysilver");
    EXPECT_STREQ(keyGateLetter(4)->openPortal, "obj_puzzle_portal_e");
    EXPECT_STREQ(keyGateLetter(1)->needKeyText, "msg_need_key_b");
    // Letters run from 0 to 4; a number on either side gives a null pointer, which has to be
    // tested before use.
    EXPECT_EQ(keyGateLetter(5), nullptr);
    EXPECT_EQ(keyGateLetter(-1), nullptr);
}

TEST(BatchEventTablesTest, SpreadKeepsTheCentreFirstAndAllNinePoints) {
    game_seams::seedRandom(11u);
    // Three entries on purpose: the call must leave exactly nine whatever the vector held, and
    // reusing it each round shows that points do not pile up.
    std::vector<eng::Vec2> out(3);
    for (int round = 0; round < 20; ++round) {
        mixSpawnSpreadPosArray(out);
        ASSERT_EQ(out.size(), 9u);
        EXPECT_EQ(out[0], (eng::Vec2{0, 0}));
        // A set drops duplicates, so nine entries prove that the mixing neither lost nor doubled a
        // point.
        std::set<std::pair<float, float>> seen;
        for (const auto& p : out) seen.insert({p.x, p.y});
        EXPECT_EQ(seen.size(), 9u);
        for (const auto& p : out) EXPECT_TRUE(std::abs(p.x) <= 60 && std::abs(p.y) <= 60);
    }
    game_seams::seedRandom(std::nullopt);
}

}  // namespace
