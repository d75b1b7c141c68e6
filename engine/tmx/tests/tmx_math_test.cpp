#include <gtest/gtest.h>

#include "engine/tmx/TmxMath.h"

using namespace eng;

namespace {

TmxMapInfo makeMap(TmxOrientation o, int w, int h, int tw, int th) {
    TmxMapInfo m;
    m.orientation = o;
    m.width = w;
    m.height = h;
    m.tileWidth = tw;
    m.tileHeight = th;
    return m;
}

}  // namespace

// A 4 x 3 isometric map of 64 x 32 tiles is a diamond of 224 x 112 pixels: its top corner
// (tile (0, 0)) at (96, 112), right corner at (224, 48), bottom at (128, 0), left at (0, 64).
TEST(TmxMath, IsometricTilePositionsByHand) {
    TmxMapInfo m = makeMap(TmxOrientation::Isometric, 4, 3, 64, 32);
    EXPECT_EQ(tmxMapContentSize(m), Size(224, 112));
    struct Case {
        int col, row;
        Vec2 bottomLeft;
    } cases[] = {
        {0, 0, {64, 80}},   // top corner tile
        {1, 0, {96, 64}},
        {3, 0, {160, 32}},  // right corner tile
        {0, 1, {32, 64}},
        {0, 2, {0, 48}},    // left corner tile
        {3, 2, {96, 0}},    // bottom corner tile
        {2, 1, {96, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        EXPECT_EQ(tmxTilePosition(m, c.col, c.row), c.bottomLeft);
        EXPECT_EQ(tmxTileCenter(m, c.col, c.row), c.bottomLeft + Vec2(32, 16));
    }
}

TEST(TmxMath, IsometricPointToTileFollowsTheDiamonds) {
    TmxMapInfo m = makeMap(TmxOrientation::Isometric, 4, 3, 64, 32);
    // Every tile's centre comes back to the tile.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(tmxTileCoordAt(m, tmxTileCenter(m, c, r)), (TmxTileCoord{c, r}));
    struct Case {
        Vec2 p;
        TmxTileCoord want;
    } cases[] = {
        {{127, 96}, {0, 0}},   // inside tile (0,0)'s diamond, near its right corner
        {{129, 96}, {-1, -1}}, // just past it: outside the map's top-right edge
        {{96, 111}, {0, 0}},   // just under the top corner
        {{96, 113}, {-1, -1}}, // above the map
        {{1, 1}, {-1, -1}},    // bottom-left corner of the bounding box lies off the diamond
        {{128, 1}, {3, 2}},    // just above the bottom corner
        {{1, 64}, {0, 2}},     // the left corner
        {{223, 48}, {3, 0}},   // the right corner
        {{-500, 50}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(tmxTileCoordAt(m, c.p), c.want);
    }
}

TEST(TmxMath, OrthogonalTilesAndPoints) {
    TmxMapInfo m = makeMap(TmxOrientation::Orthogonal, 4, 3, 32, 16);
    EXPECT_EQ(tmxMapContentSize(m), Size(128, 48));
    EXPECT_EQ(tmxTilePosition(m, 0, 0), Vec2(0, 32));  // row 0 at the top
    EXPECT_EQ(tmxTilePosition(m, 3, 2), Vec2(96, 0));
    EXPECT_EQ(tmxTileCoordAt(m, Vec2(0.5f, 47.5f)), (TmxTileCoord{0, 0}));
    EXPECT_EQ(tmxTileCoordAt(m, Vec2(127.9f, 0.1f)), (TmxTileCoord{3, 2}));
    EXPECT_EQ(tmxTileCoordAt(m, Vec2(128, 10)), (TmxTileCoord{}));
    EXPECT_EQ(tmxTileCoordAt(m, Vec2(10, 48.5f)), (TmxTileCoord{}));
    EXPECT_EQ(tmxTileCoordAt(m, Vec2(-0.1f, 10)), (TmxTileCoord{}));  // floor, not truncation
    EXPECT_EQ(tmxObjectPointToNode(m, Vec2(10, 8)), Vec2(10, 40));
    TmxObject rect;
    rect.x = 10;
    rect.y = 8;
    rect.width = 20;
    rect.height = 16;
    EXPECT_EQ(tmxObjectFlippedPosition(m, rect), Vec2(10, 24));  // bottom-left corner
}

TEST(TmxMath, IsometricObjectPointsLandOnTheirTiles) {
    // Non-square on purpose: 5 columns, 2 rows.
    TmxMapInfo m = makeMap(TmxOrientation::Isometric, 5, 2, 64, 32);
    EXPECT_EQ(tmxMapContentSize(m), Size(224, 112));
    EXPECT_EQ(tmxObjectPointToNode(m, Vec2(0, 0)), Vec2(64, 112));     // top corner
    EXPECT_EQ(tmxObjectPointToNode(m, Vec2(160, 0)), Vec2(224, 32));   // right corner
    EXPECT_EQ(tmxObjectPointToNode(m, Vec2(0, 64)), Vec2(0, 80));      // left corner
    EXPECT_EQ(tmxObjectPointToNode(m, Vec2(160, 64)), Vec2(160, 0));   // bottom corner
    // An object in the middle of tile (col 3, row 1) is at that tile's centre.
    EXPECT_EQ(tmxObjectPointToNode(m, Vec2(3.5f * 32, 1.5f * 32)), tmxTileCenter(m, 3, 1));
    EXPECT_EQ(tmxTileCoordAt(m, tmxTileCenter(m, 4, 1)), (TmxTileCoord{4, 1}));
    EXPECT_EQ(tmxTileCoordAt(m, tmxTileCenter(m, 4, 0)), (TmxTileCoord{4, 0}));
}

TEST(TmxMath, GidLookupIsBoundsChecked) {
    TmxMapInfo m = makeMap(TmxOrientation::Isometric, 2, 2, 64, 32);
    TmxTileLayer l;
    l.name = "base";
    l.width = 2;
    l.height = 2;
    l.gids = {1, 2, 3, 4};
    m.layers.push_back(l);
    EXPECT_EQ(tmxTileGidAt(m, "base", 1, 1), 4u);
    EXPECT_EQ(tmxTileGidAt(m, "base", 0, 1), 3u);
    EXPECT_EQ(tmxTileGidAt(m, "base", 2, 0), 0u);
    EXPECT_EQ(tmxTileGidAt(m, "base", 0, -1), 0u);
    EXPECT_EQ(tmxTileGidAt(m, "other", 0, 0), 0u);
    // A layer whose gid list is shorter than its size (hand-built) never reads past it.
    m.layers[0].gids.resize(3);
    EXPECT_EQ(tmxTileGidAt(m, "base", 1, 1), 0u);
}
