/*
 * Converts between tile coordinates, object coordinates and node space. The functions keep no
 * state and work from the map's sizes and orientation. Since the file counts y down and nodes
 * count it up, most results are measured from the top and subtracted from the content height, so
 * tmxMapContentSize and tmxTilePosition must agree on the isometric layout.
 */
#include "engine/tmx/TmxMath.h"

#include <cmath>

namespace eng {

Size tmxMapContentSize(const TmxMapInfo& map) {
    float tw = static_cast<float>(map.tileWidth), th = static_cast<float>(map.tileHeight);
    if (map.orientation == TmxOrientation::Isometric) {
        float n = static_cast<float>(map.width + map.height);
        return Size(n * tw / 2, n * th / 2);
    }
    return Size(static_cast<float>(map.width) * tw, static_cast<float>(map.height) * th);
}

Vec2 tmxTilePosition(const TmxMapInfo& map, int col, int row) {
    float tw = static_cast<float>(map.tileWidth), th = static_cast<float>(map.tileHeight);
    float c = static_cast<float>(col), r = static_cast<float>(row);
    float w = static_cast<float>(map.width), h = static_cast<float>(map.height);
    if (map.orientation == TmxOrientation::Isometric)
        return Vec2((c - r + h - 1) * tw / 2, (w + h - c - r - 2) * th / 2);
    return Vec2(c * tw, (h - r - 1) * th);
}

Vec2 tmxTileCenter(const TmxMapInfo& map, int col, int row) {
    return tmxTilePosition(map, col, row) +
           Vec2(static_cast<float>(map.tileWidth) / 2, static_cast<float>(map.tileHeight) / 2);
}

TmxTileCoord tmxTileCoordAt(const TmxMapInfo& map, Vec2 p) {
    if (map.tileWidth <= 0 || map.tileHeight <= 0 || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    double tw = map.tileWidth, th = map.tileHeight;
    double contentH = static_cast<double>(tmxMapContentSize(map).height);
    double down = contentH - p.y;  // distance from the top edge
    double fc, fr;
    if (map.orientation == TmxOrientation::Isometric) {
        // Measures x from the top corner and then inverts the diamond layout. On a 10 x 8 map of
        // 64 x 32 tiles, point (288, 224) gives a = 32 and down = 64, so fc = 2.5 and fr = 1.5:
        // tile (2, 1).
        double a = p.x - map.height * tw / 2;
        fc = a / tw + down / th;
        fr = down / th - a / tw;
    } else {
        fc = p.x / tw;
        fr = down / th;
    }
    // floor, because a cast would round -0.3 to 0 and accept a point just outside. The range test
    // precedes the casts to int, which could not hold very large values.
    fc = std::floor(fc);
    fr = std::floor(fr);
    if (fc < 0 || fr < 0 || fc >= map.width || fr >= map.height) return {};
    return {static_cast<int>(fc), static_cast<int>(fr)};
}

uint32_t tmxTileGidAt(const TmxMapInfo& map, const std::string& layer, int col, int row) {
    const TmxTileLayer* l = map.layer(layer);
    return l ? l->gidAt(col, row) : 0;
}

Vec2 tmxObjectPointToNode(const TmxMapInfo& map, Vec2 o) {
    Size content = tmxMapContentSize(map);
    if (map.orientation == TmxOrientation::Isometric && map.tileHeight > 0) {
        float tw = static_cast<float>(map.tileWidth), th = static_cast<float>(map.tileHeight);
        // Both axes are divided by the tile height, x included. With 64 x 32 tiles, (32, 32) is
        // tile coordinate (1, 1), the bottom corner of tile (0, 0).
        float tx = o.x / th, ty = o.y / th;  // fractional tile coordinates
        float sx = (tx - ty) * tw / 2 + static_cast<float>(map.height) * tw / 2;
        float sy = (tx + ty) * th / 2;
        return Vec2(sx, content.height - sy);
    }
    return Vec2(o.x, content.height - o.y);
}

Vec2 tmxObjectFlippedPosition(const TmxMapInfo& map, const TmxObject& o) {
    // Not the content height: a 10 x 8 isometric map of 64 x 32 tiles has 256 here but is 288 high
    // as a node.
    float h = static_cast<float>(map.height) * static_cast<float>(map.tileHeight);
    return Vec2(o.x, h - o.y - o.height);
}

}  // namespace eng
