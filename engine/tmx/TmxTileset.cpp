// Tilesets of a TMX map: embedded or in external .tsx files, image-based or image collections.
#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/platform/ImageInfo.h"
#include "engine/tmx/TmxParser.h"

namespace eng {

namespace tmx {

namespace {
constexpr int kMaxImageSide = 1 << 20;  // pixels; larger sizes are taken as damage
}  // namespace

// Joins a folder and an image name as plain text, so imageFolder has to bring its own trailing
// slash: "maps/" and "img/ground.png" give "maps/img/ground.png". The result is true on each path.
// The outcome is told through path, where an empty string means there is no file to load.
bool Parser::resolveImage(const std::string& source, const std::string& imageFolder, std::string* path) {
    path->clear();
    if (source.empty()) return true;
    if (!isPlainRelativePath(source)) {
        // An unusable image name costs the tiles their picture but does not stop the load, so the
        // map's layers and objects stay available.
        ENG_WARN("TMX %s: image \"%s\" is not a plain relative path; its tiles are not drawn",
                 label_.c_str(), source.c_str());
        return true;
    }
    *path = imageFolder + source;
    return true;
}

// Fills in whichever of width and height is still 0 by reading the image's size from its file.
// Sizes are kept per path in imageSizes_, so many tiles naming one image cause a single read.
void Parser::sizeFromImageFile(const std::string& path, int* width, int* height) {
    if (path.empty()) return;
    auto it = imageSizes_.find(path);
    if (it == imageSizes_.end()) {
        // Stays 0 x 0 when the file cannot be read. That pair is stored as well, so a bad image is
        // reported once and not for each tile that uses it.
        std::pair<int, int> size{0, 0};
        std::vector<uint8_t> bytes;
        if (!reader_ || !reader_(path, &bytes)) {
            reportMissingLookup(LookupKind::File, path, label_);
        } else if (!readImageSize(bytes, &size.first, &size.second) || size.first <= 0 || size.second <= 0 ||
                   size.first > kMaxImageSide || size.second > kMaxImageSide) {
            ENG_WARN("TMX %s: cannot read the size of image \"%s\"", label_.c_str(), path.c_str());
            // readImageSize may have written a negative or huge value before the check refused it,
            // so both halves are cleared before they are stored.
            size = {0, 0};
        }
        it = imageSizes_.emplace(path, size).first;
    }
    // A size written in the XML wins over the file's; a width of 264 with height 0 takes just the
    // height from here.
    if (*width == 0) *width = it->second.first;
    if (*height == 0) *height = it->second.second;
}

// Reads what embedded and external tilesets have in common; firstGid and source are left to
// parseTileset. The order matters: the tile count has to be settled from the image before the tile
// loop checks ids against it.
bool Parser::parseTilesetBody(const XMLElement* ts, const std::string& imageFolder, TmxTileset* out) {
    out->name = str(ts, "name");
    // An absent tilecount or columns becomes -1, which keeps "not given" apart from a written 0.
    // The derivations further down run just for negative values.
    if (!readInt(ts, "tilewidth", 0, &out->tileWidth, 0, kTmxMaxTileSize) ||
        !readInt(ts, "tileheight", 0, &out->tileHeight, 0, kTmxMaxTileSize) ||
        !readInt(ts, "spacing", 0, &out->spacing, 0, kTmxMaxTileSize) ||
        !readInt(ts, "margin", 0, &out->margin, 0, kTmxMaxTileSize) ||
        !readInt(ts, "tilecount", -1, &out->tileCount, -1, static_cast<int>(kTmxMaxMapTiles)) ||
        !readInt(ts, "columns", -1, &out->columns, -1, static_cast<int>(kTmxMaxMapTiles)))
        return false;
    if (const XMLElement* off = ts->FirstChildElement("tileoffset")) {
        if (!readFloat(off, "x", 0, &out->tileOffset.x) || !readFloat(off, "y", 0, &out->tileOffset.y))
            return false;
    }
    if (!parseProperties(ts, &out->properties)) return false;
    if (const XMLElement* img = ts->FirstChildElement("image")) {
        out->imageSource = str(img, "source");
        if (out->imageSource.empty()) return fail("tileset \"%.60s\" has an image without source", out->name.c_str());
        if (!readInt(img, "width", 0, &out->imageWidth, 0, kMaxImageSide) ||
            !readInt(img, "height", 0, &out->imageHeight, 0, kMaxImageSide))
            return false;
        resolveImage(out->imageSource, imageFolder, &out->imagePath);
        if (out->imageWidth == 0 || out->imageHeight == 0) sizeFromImageFile(out->imagePath, &out->imageWidth, &out->imageHeight);
        // Checked before the divisions below: with a tile side of at least 1 and spacing not
        // negative, the divisors cannot be zero.
        if (out->tileWidth <= 0 || out->tileHeight <= 0)
            return fail("tileset \"%.60s\" has no tile size", out->name.c_str());
        // Older files omit the count; work it out from the image.
        if (out->columns < 0 && out->imageWidth > 0)
            out->columns = std::max(0, (out->imageWidth - 2 * out->margin + out->spacing) /
                                           (out->tileWidth + out->spacing));
        // The last tile in a row or column has no spacing after it, so one spacing is added back
        // before dividing. For a 264 x 68 image with 64 x 32 tiles, margin 1 and spacing 2:
        // columns = (264 - 2 + 2) / 66 = 4, rows = (68 - 2 + 2) / 34 = 2, count = 8. The max with
        // 0 covers margins larger than the image.
        if (out->tileCount < 0 && out->columns >= 0 && out->imageHeight > 0) {
            int rows = std::max(0, (out->imageHeight - 2 * out->margin + out->spacing) /
                                       (out->tileHeight + out->spacing));
            out->tileCount = out->columns * rows;
        }
        if (out->tileCount < 0) return fail("tileset \"%.60s\" gives neither tilecount nor image size", out->name.c_str());
        // tileRect divides by columns, so a set with tiles must have at least one column. An empty
        // set may keep 0.
        if (out->columns <= 0 && out->tileCount > 0)
            return fail("tileset \"%.60s\" has tiles but no columns", out->name.c_str());
    }
    std::vector<TmxTile> tiles;
    for (const XMLElement* t = ts->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
        TmxTile tile;
        int id = 0;
        // Without this check an absent id would be read as the default 0 and its properties would
        // land on the first tile.
        if (!attr(t, "id")) return fail("tileset \"%.60s\" has a <tile> without id", out->name.c_str());
        // The upper limit keeps ids out of the bits that gids use for flip flags.
        if (!readInt(t, "id", 0, &id, 0, static_cast<int>(~kTmxFlagMask))) return false;
        tile.id = static_cast<uint32_t>(id);
        // Either attribute may hold the type. A "type" that is present wins, even if it is empty.
        tile.type = attr(t, "type") ? str(t, "type") : str(t, "class");
        if (!parseProperties(t, &tile.properties)) return false;
        if (const XMLElement* img = t->FirstChildElement("image")) {
            tile.imageSource = str(img, "source");
            if (!readInt(img, "width", 0, &tile.imageWidth, 0, kMaxImageSide) ||
                !readInt(img, "height", 0, &tile.imageHeight, 0, kMaxImageSide))
                return false;
            resolveImage(tile.imageSource, imageFolder, &tile.imagePath);
            if (tile.imageWidth == 0 || tile.imageHeight == 0) sizeFromImageFile(tile.imagePath, &tile.imageWidth, &tile.imageHeight);
        }
        // Ids of an image-based set run from 0 to tileCount - 1, so 8 tiles allow 0 to 7. A
        // collection may have gaps in its ids, so its count says nothing about the highest id.
        if (!out->isImageCollection() && static_cast<int64_t>(tile.id) >= out->tileCount)
            return fail("tileset \"%.60s\": tile id %u is beyond its %d tiles", out->name.c_str(), tile.id,
                        out->tileCount);
        tiles.push_back(std::move(tile));
    }
    // tile() finds entries by binary search and needs ascending ids, while the file may list them
    // in any order. Sorting also puts equal ids side by side, so comparing neighbours finds all
    // duplicates.
    std::stable_sort(tiles.begin(), tiles.end(), [](const TmxTile& a, const TmxTile& b) { return a.id < b.id; });
    for (size_t i = 1; i < tiles.size(); ++i)
        if (tiles[i].id == tiles[i - 1].id)
            return fail("tileset \"%.60s\": tile id %u appears twice", out->name.c_str(), tiles[i].id);
    out->tiles = std::move(tiles);
    if (out->isImageCollection()) {
        if (out->tileCount < 0) out->tileCount = static_cast<int>(out->tiles.size());
        if (out->columns < 0) out->columns = 0;
    }
    return true;
}

// Appends one tileset to map_, either from the element's own content or from the .tsx file it
// names. On failure nothing is appended.
bool Parser::parseTileset(const XMLElement* e) {
    if (map_->tilesets.size() >= 4096) return fail("too many tilesets");
    TmxTileset ts;
    int firstGid = 0;
    if (!attr(e, "firstgid")) return fail("<tileset> without firstgid");
    // The lowest firstgid is 1 because gid 0 stands for an empty cell.
    if (!readInt(e, "firstgid", 0, &firstGid, 1, static_cast<int>(~kTmxFlagMask))) return false;
    ts.firstGid = static_cast<uint32_t>(firstGid);
    ts.source = str(e, "source");
    if (ts.source.empty()) {
        if (!parseTilesetBody(e, folder_, &ts)) return false;
    } else {
        if (!isPlainRelativePath(ts.source))
            return fail("tileset source \"%.120s\" is not a plain relative path", ts.source.c_str());
        std::string path = folder_ + ts.source;
        // A file named again is read and parsed once; the copy shares its tiles.
        if (auto it = externalTilesets_.find(path); it != externalTilesets_.end()) {
            // The cached entry carries the firstGid and source of the reference that loaded it
            // first. Both are replaced here; otherwise two references to one file would claim the
            // same gid range.
            TmxTileset again = it->second;
            again.firstGid = ts.firstGid;
            again.source = ts.source;
            map_->tilesets.push_back(std::move(again));
            return true;
        }
        std::vector<uint8_t> bytes;
        if (!reader_ || !reader_(path, &bytes)) {
            reportMissingLookup(LookupKind::File, path, label_);
            return fail("cannot read tileset \"%.200s\"", path.c_str());
        }
        if (bytes.size() > kTmxMaxFileBytes) return fail("tileset \"%.200s\" is too large", path.c_str());
        XMLDocument doc;
        if (doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS)
            return fail("tileset \"%.200s\" is not valid XML: %.120s", path.c_str(), doc.ErrorStr());
        const XMLElement* root = doc.RootElement();
        if (!root || std::strcmp(root->Name(), "tileset") != 0)
            return fail("tileset \"%.200s\" has no <tileset> root", path.c_str());
        // Image names inside a .tsx are relative to that file's folder, not to the map's.
        if (!parseTilesetBody(root, folder_ + dirName(ts.source), &ts)) return false;
        // Stored after the body has parsed in full, and before the move below empties ts.
        externalTilesets_.emplace(path, ts);
    }
    map_->tilesets.push_back(std::move(ts));
    return true;
}

}  // namespace tmx

// Gives null for a tile that has no <tile> element, even if the set can draw it; use hasTile to
// ask whether a tile exists. The pointer leads into tiles and lasts until that vector changes.
const TmxTile* TmxTileset::tile(uint32_t localId) const {
    auto it = std::lower_bound(tiles.begin(), tiles.end(), localId,
                               [](const TmxTile& t, uint32_t id) { return t.id < id; });
    return it != tiles.end() && it->id == localId ? &*it : nullptr;
}

bool TmxTileset::hasTile(uint32_t localId) const {
    if (isImageCollection()) return tile(localId) != nullptr;
    return static_cast<int64_t>(localId) < tileCount;
}

// Source rectangle in image pixels, counted from the top left. With 4 columns, 64 x 32 tiles,
// margin 1 and spacing 2, local id 7 is column 3, row 1: x = 1 + 3 * 66 = 199, y = 1 + 34 = 35.
// Collections and unknown ids get an empty rectangle.
Rect TmxTileset::tileRect(uint32_t localId) const {
    if (isImageCollection() || columns <= 0 || !hasTile(localId)) return {};
    int col = static_cast<int>(localId % static_cast<uint32_t>(columns));
    int row = static_cast<int>(localId / static_cast<uint32_t>(columns));
    return Rect(static_cast<float>(margin + col * (tileWidth + spacing)),
                static_cast<float>(margin + row * (tileHeight + spacing)), static_cast<float>(tileWidth),
                static_cast<float>(tileHeight));
}

}  // namespace eng
