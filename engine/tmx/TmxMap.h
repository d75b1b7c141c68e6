// TMX tile maps (the Tiled editor's XML format) as plain data.
//
// The loader reads the map, its tilesets (embedded or external .tsx), tile layers in every
// encoding Tiled writes (CSV, base64, base64+zlib, base64+gzip and plain <tile> elements),
// object groups and typed properties. Coordinates are kept as the file gives them (pixels,
// y pointing down, isometric objects in the map's tile-aligned pixel space); TmxMath.h turns
// them into node space (y up, origin at the map's bottom-left).
//
// Damaged input never crashes: the loaders log one message saying what is wrong and return
// null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/SharedArray.h"

namespace eng {

// Flag bits of a global tile id. The hexagonal 120-degree rotation bit is cleared on load
// (hexagonal maps are not supported), so gids keep at most the three flip bits.
constexpr uint32_t kTmxFlipHorizontal = 0x80000000u;
constexpr uint32_t kTmxFlipVertical = 0x40000000u;
constexpr uint32_t kTmxFlipDiagonal = 0x20000000u;
constexpr uint32_t kTmxRotateHex120 = 0x10000000u;
constexpr uint32_t kTmxFlagMask = 0xF0000000u;

// The tile id of a gid without its flag bits (0 = no tile).
inline uint32_t tmxGidId(uint32_t gid) { return gid & ~kTmxFlagMask; }
inline bool tmxFlippedH(uint32_t gid) { return (gid & kTmxFlipHorizontal) != 0; }
inline bool tmxFlippedV(uint32_t gid) { return (gid & kTmxFlipVertical) != 0; }
inline bool tmxFlippedD(uint32_t gid) { return (gid & kTmxFlipDiagonal) != 0; }

// Sanity caps: anything larger is refused as damaged.
constexpr int64_t kTmxMaxMapTiles = 4 * 1024 * 1024;     // per layer (width * height)
constexpr int64_t kTmxMaxTotalTiles = 16 * 1024 * 1024;  // all tile layers together
constexpr int kTmxMaxDimension = 65536;                  // map width or height in tiles
constexpr int kTmxMaxTileSize = 4096;                    // tile width or height in pixels
constexpr size_t kTmxMaxFileBytes = 64u * 1024u * 1024u;
constexpr size_t kTmxMaxPoints = 65536;                  // points of one polygon / polyline

enum class TmxOrientation { Orthogonal, Isometric };
enum class TmxRenderOrder { RightDown, RightUp, LeftDown, LeftUp };

enum class TmxPropertyType { String, Int, Float, Bool, Color, File, Object, Class };

// One property. `value` is the text as written; typed properties were checked on load, so
// e.g. an Int property's value parses as an integer. The accessors also read untyped
// (string) properties holding numbers, which is how most maps write them.
struct TmxProperty {
    std::string name;
    TmxPropertyType type = TmxPropertyType::String;
    std::string value;

    int asInt(int def = 0) const;
    float asFloat(float def = 0) const;
    bool asBool(bool def = false) const;      // "true"/"false"/"1"/"0"
    Color4B asColor(Color4B def = {}) const;  // "#AARRGGBB" or "#RRGGBB"
};

// Properties in file order, looked up by name (the first of equal names wins).
class TmxProperties {
public:
    // Names are looked up as they are given (a literal makes no string of its own).
    const TmxProperty* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    // An absent property reads as the default ("" without one).
    std::string getString(std::string_view name) const;
    std::string getString(std::string_view name, const std::string& def) const;
    int getInt(std::string_view name, int def = 0) const;
    float getFloat(std::string_view name, float def = 0) const;
    bool getBool(std::string_view name, bool def = false) const;

    const std::vector<TmxProperty>& all() const { return items_; }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    void add(TmxProperty p) { items_.push_back(std::move(p)); }

private:
    std::vector<TmxProperty> items_;
};

// A tile of a tileset that has an entry of its own: properties, a class, or (in an image
// collection) its own image.
struct TmxTile {
    uint32_t id = 0;  // local id in the tileset
    std::string type;
    std::string imageSource;  // as written (collections only)
    std::string imagePath;    // resolved; "" when the source was not a plain relative path
    int imageWidth = 0, imageHeight = 0;
    TmxProperties properties;
};

struct TmxTileset {
    uint32_t firstGid = 0;
    std::string name;
    std::string source;  // the .tsx file as written ("" when embedded)
    int tileWidth = 0, tileHeight = 0;
    int spacing = 0, margin = 0;
    int tileCount = 0, columns = 0;
    Vec2 tileOffset;  // pixels, as written (y down)
    // Image-based tilesets: one image cut into tiles.
    std::string imageSource;  // as written
    std::string imagePath;    // resolved; "" when the source was not a plain relative path
    int imageWidth = 0, imageHeight = 0;
    SharedArray<TmxTile> tiles;  // by ascending id; shared by every reference to one .tsx file
    TmxProperties properties;

    bool isImageCollection() const { return imageSource.empty(); }
    const TmxTile* tile(uint32_t localId) const;
    // Whether the local id names a tile of this set.
    bool hasTile(uint32_t localId) const;
    // Source rectangle (pixels, y down, in the tileset image) of a tile of an image-based set.
    Rect tileRect(uint32_t localId) const;
};

struct TmxTileLayer {
    std::string name;
    int id = 0;
    int order = 0;  // drawing order among all layers and object groups of the map
    int width = 0, height = 0;
    bool visible = true;
    float opacity = 1;
    Vec2 offset;  // pixels, as written (y down)
    TmxProperties properties;
    std::vector<uint32_t> gids;  // row-major, width * height, flag bits kept

    // The gid (with flag bits) at a tile, 0 outside the layer.
    uint32_t gidAt(int col, int row) const;
    size_t nonEmptyCount() const;
};

enum class TmxShape { Rectangle, Point, Ellipse, Polygon, Polyline, Text };

struct TmxObject {
    int id = 0;
    std::string name;
    std::string type;  // "type" attribute, or "class" in newer files
    float x = 0, y = 0;  // pixels, as written (y down)
    float width = 0, height = 0;
    float rotation = 0;  // degrees, clockwise
    uint32_t gid = 0;    // tile objects: gid with flag bits; 0 otherwise
    bool visible = true;
    TmxShape shape = TmxShape::Rectangle;
    std::vector<Vec2> points;  // polygon / polyline, relative to (x, y), as written (y down)
    std::string text;          // text objects
    TmxProperties properties;
};

struct TmxObjectGroup {
    std::string name;
    int id = 0;
    int order = 0;
    bool visible = true;
    float opacity = 1;
    Vec2 offset;
    Color4B color{160, 160, 164, 255};
    TmxProperties properties;
    std::vector<TmxObject> objects;

    // The first object of that name, or null.
    const TmxObject* findObject(const std::string& name) const;
};

// Reads a whole file (by full or search-path name) into `out`; false when missing.
using TmxFileReader = std::function<bool(const std::string& path, std::vector<uint8_t>* out)>;

struct TmxMapInfo {
    std::string filename;  // the map file, when loaded from one
    std::string folder;    // folder (with trailing '/') that relative names hang from, or ""
    TmxOrientation orientation = TmxOrientation::Orthogonal;
    TmxRenderOrder renderOrder = TmxRenderOrder::RightDown;
    int width = 0, height = 0;          // tiles
    int tileWidth = 0, tileHeight = 0;  // pixels
    bool hasBackgroundColor = false;
    Color4B backgroundColor;
    TmxProperties properties;
    std::vector<TmxTileset> tilesets;  // by ascending firstGid
    std::vector<TmxTileLayer> layers;  // in file order (groups flattened)
    std::vector<TmxObjectGroup> objectGroups;

    const TmxTileLayer* layer(const std::string& name) const;
    const TmxObjectGroup* objectGroup(const std::string& name) const;
    // The tileset a gid (flags ignored) belongs to, or null for 0 and unknown ids.
    const TmxTileset* tilesetForGid(uint32_t gid) const;

    // Parses TMX bytes. `folder` is where relative names (external tilesets, images) are
    // resolved (with or without a trailing '/'); external tilesets are read with `reader`.
    // `label` names the input in messages.
    static std::unique_ptr<TmxMapInfo> parse(const void* data, size_t size,
                                             const std::string& folder,
                                             const TmxFileReader& reader,
                                             const std::string& label = "");
    // The same with FileUtils as reader.
    static std::unique_ptr<TmxMapInfo> createFromXml(const std::string& xml,
                                                     const std::string& folder = "");
    // Reads the map through FileUtils (search paths apply); folder = the file's folder.
    static std::unique_ptr<TmxMapInfo> createFromFile(const std::string& path);
    // The same, parsed once and shared while the map and its external tilesets are unchanged
    // (see ParsedFileCache.h); null when it does not load. clearCache forgets every map.
    static std::shared_ptr<const TmxMapInfo> loadShared(const std::string& path);
    static void clearCache();
    static size_t cachedMapCount();
};

// FNV-1a (32-bit) over a layer's gids, each as four little-endian bytes, flags included.
uint32_t tmxLayerChecksum(const TmxTileLayer& layer);

// Text names used by the inspector and messages.
const char* tmxOrientationName(TmxOrientation o);
const char* tmxRenderOrderName(TmxRenderOrder o);
const char* tmxPropertyTypeName(TmxPropertyType t);
const char* tmxShapeName(TmxShape s);

}  // namespace eng
