// Tile maths of TMX maps in node space.
//
// Node space has y pointing up and its origin at the map's bottom-left corner, as every
// node of the engine. The map's content size is (w * tileW, h * tileH) for orthogonal maps
// and ((w + h) * tileW / 2, (w + h) * tileH / 2) for isometric ones, where w and h are the
// map's width and height in tiles. Tile (col, row) counts from the top as in Tiled: on an
// isometric map tile (0, 0) is the top corner, columns run down to the right and rows down
// to the left.
#pragma once

#include <cstdint>

#include "engine/base/Math.h"
#include "engine/tmx/TmxMap.h"

namespace eng {

struct TmxTileCoord {
    int col = -1, row = -1;
    bool valid() const { return col >= 0 && row >= 0; }
    bool operator==(const TmxTileCoord& o) const { return col == o.col && row == o.row; }
};

// The map's content size in pixels (see above).
Size tmxMapContentSize(const TmxMapInfo& map);

// Bottom-left corner of the bounding box of tile (col, row), in node space. The tile's
// centre is this plus half a tile. Coordinates outside the map are extrapolated.
Vec2 tmxTilePosition(const TmxMapInfo& map, int col, int row);
// The tile's centre in node space.
Vec2 tmxTileCenter(const TmxMapInfo& map, int col, int row);

// The tile under a node-space point, or (-1, -1) when it lies outside every tile of the map.
// On isometric maps the tile's diamond counts, not its bounding box.
TmxTileCoord tmxTileCoordAt(const TmxMapInfo& map, Vec2 nodePoint);

// The gid (with flags) at a tile of the named layer; 0 for no such layer or tile.
uint32_t tmxTileGidAt(const TmxMapInfo& map, const std::string& layer, int col, int row);

// An object's pixel position (as the file gives it: y down; on isometric maps measured
// along the tile axes in units of tileH pixels per tile) in node space.
Vec2 tmxObjectPointToNode(const TmxMapInfo& map, Vec2 objectPoint);

// An object's position with y flipped to point up: (x, height * tileHeight - y - object
// height), i.e. its bottom edge measured from the bottom of the map's object space. On
// orthogonal maps this is the object's bottom-left corner in node space; on isometric maps
// it is still in object space (tile-aligned), for code that applies its own isometric
// transform.
Vec2 tmxObjectFlippedPosition(const TmxMapInfo& map, const TmxObject& object);

}  // namespace eng
