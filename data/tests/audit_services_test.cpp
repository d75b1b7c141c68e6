// Values the screens read from the game data: the gem price of a gold amount.
#include <gtest/gtest.h>

#include "data/util/GameUtils.h"

// A gold amount of 0 or less costs no gems, however far below 0 it is (a negative price
// would hand gems to the player through a subtraction).
TEST(AuditServicesTest, GemPriceOfGoldIsZeroForNoGoldAndNeverNegative) {
    struct Case {
        int gold, gems;
    } cases[] = {
        {0, 0}, {-1, 0}, {-949, 0}, {-950, 0}, {-1500, 0}, {-2000000000, 0},
        {1, 1}, {949, 1}, {950, 1}, {1949, 1}, {1950, 2}, {9999999, 10000},
    };
    for (const auto& c : cases) EXPECT_EQ(convertedFromGemIntoGold(c.gold), c.gems) << c.gold;
}
