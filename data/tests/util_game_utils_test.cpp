// Shared helpers: random source and chance rolls, the clock, text, geometry, tables of names,
// dates and conversions.
#include <cmath>
#include <set>

#include "data/store/GameFileDataInfo.h"
#include "data/tests/DataTestSupport.h"
#include "data/util/GameUtils.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/testing/HeadlessDriver.h"

using eng::Vec2;

// Checks the shared helpers group by group: random numbers, the clock, text, geometry, tile
// coordinates, names and dates. Where a helper depends only on its arguments, a table of inputs
// and results is enough. The random source and the clock are global and are controlled through
// game_seams, so a test that fixes one passes std::nullopt at the end to release it for the tests
// that follow. Image paths depend on g_LocaleType, which is set before they are asked for.
TEST(RandomTest, RangesEndsAndDegenerateInputs) {
    for (int i = 0; i < 50; ++i) EXPECT_EQ(uniformRand(5, 5), 5);
    // A fixed seed makes the search for both ends below repeat exactly from run to run.
    game_seams::seedRandom(12345u);
    bool low = false, high = false;
    std::set<int> small;
    // Each end accepts 50 of the 100001 values, so 400000 draws would hit it about 200 times; the
    // loop stops as soon as both have been seen.
    for (int i = 0; i < 400000 && !(low && high); ++i) {
        int v = uniformRand(0, 100000);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100000);
        low |= v < 50;
        high |= v > 99950;
    }
    EXPECT_TRUE(low && high);
    for (int i = 0; i < 200; ++i) small.insert(uniformRand(-2, 2));
    EXPECT_EQ(small, (std::set<int>{-2, -1, 0, 1, 2}));
    // With the bounds reversed the first argument is returned.
    EXPECT_EQ(uniformRand(3, 1), 3);
    // The range holds 2^32 values, a count that overflows 32 bits. Any result is valid, so the
    // call itself is the test.
    int full = uniformRand(INT32_MIN, INT32_MAX);  // the whole 32-bit range
    (void)full;
    EXPECT_EQ(getRandom(0), 0);
    EXPECT_EQ(getRandom(-7), 0);
    // The limit is exclusive: getRandom(3) gives 0, 1 or 2.
    for (int i = 0; i < 100; ++i) EXPECT_LT(getRandom(3), 3);
    game_seams::seedRandom(std::nullopt);
}

TEST(RandomTest, SeededSourceRepeatsAndChanceRollsFollowTheRule) {
    game_seams::seedRandom(7u);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(uniformRand(0, 1000));
    game_seams::seedRandom(7u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(uniformRand(0, 1000), a[size_t(i)]);

    game_seams::seedRandom(99u);
    std::vector<int> rolls;
    // Rebuilds the roll by hand: a draw from 0 to 100000, reduced to a remainder from 0 to 99.
    for (int i = 0; i < 2000; ++i) rolls.push_back(uniformRand(0, 100000) % 100);
    game_seams::seedRandom(99u);
    // The same seed gives the same draws as long as a roll uses exactly one. For 12.5 the
    // remainders 0 to 12 succeed, 13 in 100.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(isRunProtRatio(12.5f), rolls[size_t(i)] <= 12) << i;
    for (int i = 0; i < 500; ++i) {
        // Comparing with "at most" would let a remainder of 0 pass for a chance of 0, so zero has
        // to be ruled out separately. For 100 no such care is needed, since the remainder is at
        // most 99.
        EXPECT_FALSE(isRunProtRatio(0));
        EXPECT_TRUE(isRunProtRatio(100));
    }

    std::vector<int> empty;
    shuffleRndLocationIndexArray(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7};
    shuffleRndLocationIndexArray(list);
    // Sorting a copy shows that the shuffle lost and doubled nothing; the order itself is not
    // checked.
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    game_seams::seedRandom(std::nullopt);
    int r = getRandomNumber(3, 5);
    EXPECT_TRUE(r >= 3 && r <= 5);
    EXPECT_EQ(getRandomNumber(5, 3), 5);
}

TEST(ClockTest, SetClockGivesDates) {
    game_seams::setNow(int64_t(1700000000));
    EXPECT_EQ(game_seams::nowSeconds(), 1700000000);
    int ymd = game_seams::localDateYmd();
    // The moment is 22:13:20 UTC on 14 November 2023, so zones 1 hour 47 minutes or more ahead are
    // already on the 15th.
    EXPECT_TRUE(ymd == 20231114 || ymd == 20231115) << ymd;  // depends on the time zone
    game_seams::setNow(std::nullopt);
    EXPECT_GT(game_seams::nowSeconds(), 1700000000);
}

TEST(TextTest, Helpers) {
    EXPECT_EQ(getNumberString(-42), "-42");
    // Characters are counted, not bytes: the text takes 1 + 3 + 1 + 3 = 8 bytes.
    EXPECT_EQ(utf8CharCount("a가b日"), 4);
    std::string out = "unchanged";
    removeFileExtension("noext", out);
    EXPECT_EQ(out, "unchanged");
    // A dot in first place starts a name and not an extension, so the output is not written.
    removeFileExtension(".hidden", out);
    EXPECT_EQ(out, "unchanged");
    // The cut is made at the last dot, so inner dots stay in the name.
    removeFileExtension("map.v2.tmx", out);
    EXPECT_EQ(out, "map.v2");
    out = "kept";
    removeFileExtension(std::string(300, 'a') + ".png", out);
    EXPECT_EQ(out, "kept");  // only the first 255 bytes count: no dot among them
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight(" a  "), " a");
    EXPECT_EQ(Trim("    "), "");
    EXPECT_EQ(subStringAfter("prefix_rest", "prefix_"), "rest");
    EXPECT_EQ(subStringAfter("ab", "abc"), "");
}

TEST(GeometryTest, AnglesDistancesAndPolygons) {
    struct Case {
        Vec2 p, q;
        float angle;
    } cases[] = {
        {{1, 0}, {0, 0}, 0}, {{0, 1}, {0, 0}, 90}, {{-1, 0}, {0, 0}, 180}, {{0, -1}, {0, 0}, 270},
        {{1, -1}, {0, 0}, 315}, {{3e7f, 1e-3f}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        float a = -1;
        // The angle is that of the first point seen from the second, in degrees from the positive
        // x axis towards positive y, from 0 up to 360.
        ASSERT_TRUE(getAngleTwoPoint(c.p, c.q, &a));
        EXPECT_NEAR(a, c.angle, 1e-3) << c.p.x << "," << c.p.y;
        // The far, nearly level point puts the ratio of x to distance at the very edge of 1, where
        // rounding could push an arc cosine into NaN.
        EXPECT_FALSE(std::isnan(a));
    }
    float a = 123;
    EXPECT_FALSE(getAngleTwoPoint({2, 2}, {2, 2}, &a));
    EXPECT_FALSE(getAngleTwoPoint({NAN, 0}, {0, 0}, &a));
    // Neither failure, equal points or a NaN coordinate, writes to the output, so a caller must
    // check the result before using the angle.
    EXPECT_EQ(a, 123);
    EXPECT_FLOAT_EQ(distanceP1toP2({0, 0}, {3, 4}), 5);

    std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(posInPoly({5, 5}, square));
    // Counting one edge as inside and the opposite one as outside means a point on a shared border
    // belongs to one of two stacked squares, not both.
    EXPECT_TRUE(posInPoly({5, 0}, square));    // lower edge inside
    EXPECT_FALSE(posInPoly({5, 10}, square));  // upper edge outside
    EXPECT_FALSE(posInPoly({15, 5}, square));
    EXPECT_FALSE(posInPoly({5, 5}, {{0, 0}, {10, 10}}));

    // Turning (1, 1) by 45 degrees onto the x axis keeps its length, the square root of 2.
    Vec2 r = isoTileMapRotateTransform({1, 1});
    EXPECT_NEAR(r.x, 1.4142135f, 1e-5);
    EXPECT_NEAR(r.y, 0, 1e-6);
    Vec2 s = isoTileMapScaleTransform({2, 2});
    // x grows by the square root of 2 and y shrinks by it, which gives the 2 to 1 shape of an
    // isometric tile.
    EXPECT_NEAR(s.x, 2.828427f, 1e-5);
    EXPECT_NEAR(s.y, 1.4142135f, 1e-5);
}

TEST(GeometryTest, TileCoordinates) {
    // 10 x 10 tiles of 64 x 32: the top corner of the diamond is at (320, 320).
    EXPECT_EQ(tileCoordinateForNodePosition({320, 319}, 10, 10, 64, 32), (TileCoord{0, 0}));
    // Straight down from the top corner, 32 units advance one tile on both axes: 319 / 32 is 9.97,
    // so both indexes are 9.
    EXPECT_EQ(tileCoordinateForNodePosition({320, 1}, 10, 10, 64, 32), (TileCoord{9, 9}));
    // 310 right is 9.69 half widths and 160 down is 10 half heights; half their sum is 9.84 and
    // half their difference 0.16, giving tile (9, 0).
    EXPECT_EQ(tileCoordinateForNodePosition({630, 160}, 10, 10, 64, 32), (TileCoord{9, 0}));
    EXPECT_EQ(tileCoordinateForNodePosition({320, 360}, 10, 10, 64, 32), (TileCoord{-1, -1}));
    EXPECT_EQ(tileCoordinateForNodePosition({-500, 100}, 10, 10, 64, 32), (TileCoord{-1, -1}));
    // A tile width of zero is answered like a point outside the map, before it can be divided by.
    EXPECT_EQ(tileCoordinateForNodePosition({1, 1}, 10, 10, 0, 32), (TileCoord{-1, -1}));
}

TEST(NamesTest, ColoursIconsAndImages) {
    EXPECT_EQ(getCommonColor("color_gold"), 0xF0CA73u);
    EXPECT_EQ(getCommonColor("color_gui_red_text"), 0xFF0000u);
    // An unknown name gives white, so a misspelt colour shows no error.
    EXPECT_EQ(getCommonColor("nope"), 0xFFFFFFu);
    eng::Color3B c = getCommonColor3B("color_gui_green_text");
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 247);
    EXPECT_EQ(c.b, 87);
    EXPECT_EQ(getAttriColor("attack_fire").g, 74);
    EXPECT_EQ(getAttributeicon("attack_wind"), "Res/icon/attributeicon/winddamage.png");
    EXPECT_EQ(getAttributeicon("attack_normal"), "");
    // The two icon lookups differ for attack_normal: this one has a picture where getAttributeicon
    // gives an empty string.
    EXPECT_EQ(attributeValueIcon("attack_normal"), "Res/icon/attributeicon/dps.png");
    g_LocaleType = "jp";
    EXPECT_EQ(eventTagImageFname(999), "Res/japanese/tag_purchased.png");
    g_LocaleType = "en";
    EXPECT_EQ(eventTagImageFname(5), "");
    EXPECT_EQ(eventTagKeywordImageFname("evt_sale"), "Res/deco/deco_sale.png");
    EXPECT_EQ(eventTagKeywordImageFname("x"), "");
    EXPECT_EQ(getStepGaugeImgFname(2), "Res/gauge/hinfo_gauge_ygreen.png");
    EXPECT_EQ(getStepGaugeImgFname(0), "Res/gauge/hinfo_gauge_blue.png");
}

TEST(DatesTest, DaysAndConversions) {
    EXPECT_EQ(total_day(2016, 3, 1) - total_day(2016, 2, 28), 2);
    EXPECT_EQ(total_day(2015, 3, 1) - total_day(2015, 2, 28), 1);
    EXPECT_EQ(total_day(2000, 3, 1) - total_day(2000, 2, 28), 2);
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 above does.
    EXPECT_EQ(total_day(1900, 3, 1) - total_day(1900, 2, 28), 1);
    EXPECT_EQ(total_day(1, 1, 1), 1);
    EXPECT_EQ(total_day(2024, 1, 1) - total_day(2023, 1, 1), 365);
    struct Case {
        int n, gold;
    } gems[] = {{0, 0}, {1, 1}, {999, 1}, {1949, 1}, {1950, 2}, {5000, 5}, {-1, 0}};
    // The results fit (n + 50) / 1000 rounded down, with at least 1 for any positive amount: 1949
    // gives 1, 1950 gives 2, and 1 is raised from 0 to 1.
    for (const auto& g : gems) EXPECT_EQ(convertedFromGemIntoGold(g.n), g.gold) << g.n;
    // Three pieces at 25000 each; an item without such a price gives 0, as the next line shows.
    EXPECT_EQ(convertedFromGoldIntoStuffItem("itstf_oriharcon", 3), 75000);
    EXPECT_EQ(convertedFromGoldIntoStuffItem("it_sword_01", 3), 0);
}

// Negative amounts need a rule of their own: with -1500 the same sum would be -1450 / 1000, which
// is -1, and a price below zero would hand out gems.
TEST(DatesTest, GemPriceOfGoldIsZeroForNoGoldAndNeverNegative) {
    struct Case {
        int gold, gems;
    } cases[] = {
        {0, 0}, {-1, 0}, {-949, 0}, {-950, 0}, {-1500, 0}, {-2000000000, 0},
        {1, 1}, {949, 1}, {950, 1}, {1949, 1}, {1950, 2}, {9999999, 10000},
    };
    for (const auto& c : cases) EXPECT_EQ(convertedFromGemIntoGold(c.gold), c.gems) << c.gold;
}
