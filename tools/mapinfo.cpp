// mapinfo: prints what a TMX map holds.
//
//   mapinfo MAP.tmx
//
// Orientation and sizes, every tileset, every tile layer with its tile count (non-zero
// gids) and an FNV-1a checksum of its gids, and every object group with its objects'
// names, types, shapes and properties. Exit code 0 on success, 1 when the map cannot be
// read or is damaged, 2 on a usage error.
#include <cstdio>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/tmx/TmxMap.h"
#include "engine/tmx/TmxMath.h"

using namespace eng;

namespace {

// Prints a TMX map as indented text for reading or comparing. main checks the argument, loads the
// map and writes the header, then goes through tilesets, tile layers and object groups in that
// order. Tilesets and objects have printers of their own, and properties go through one shared
// printer that takes the indent of its owner. Strings and most fractional values pass through the
// two formatting helpers, so they look alike throughout. The listing goes to stdout and messages
// to stderr, which keeps redirected output free of errors.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Keeps a value with line breaks on one output line and its end recognisable: a"b is
        // printed as "a\"b".
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') { out += '\\'; out += c; }
        else out += c;
    }
    return out + "\"";
}

// %g drops needless zeros, so 32.0 prints as 32 and 0.5 as 0.5. It keeps six significant digits,
// so 1234567 prints as 1.23457e+06.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

void printProperties(const TmxProperties& props, const char* indent) {
    for (const TmxProperty& p : props.all())
        std::printf("%s%s (%s) = %s\n", indent, quoted(p.name).c_str(), tmxPropertyTypeName(p.type),
                    quoted(p.value).c_str());
}

void printTileset(const TmxTileset& ts) {
    std::printf("tileset %s firstgid=%u tiles=%d tile=%dx%d", quoted(ts.name).c_str(), ts.firstGid, ts.tileCount,
                ts.tileWidth, ts.tileHeight);
    if (!ts.source.empty()) std::printf(" source=%s", quoted(ts.source).c_str());
    // A collection has no shared image, so there are no sheet columns, spacing or margin to print;
    // the images follow with the single tiles.
    if (ts.isImageCollection()) {
        std::printf(" collection\n");
    } else {
        std::printf(" image=%s (%dx%d) columns=%d spacing=%d margin=%d\n", quoted(ts.imageSource).c_str(),
                    ts.imageWidth, ts.imageHeight, ts.columns, ts.spacing, ts.margin);
    }
    if (ts.tileOffset != Vec2()) std::printf("  offset (%s, %s)\n", num(ts.tileOffset.x).c_str(), num(ts.tileOffset.y).c_str());
    printProperties(ts.properties, "  ");
    for (const TmxTile& t : ts.tiles) {
        // This id counts within the tileset. The gid used in layers is firstgid plus id, so tile 3
        // of a tileset with firstgid=101 is gid 104.
        std::printf("  tile %u", t.id);
        if (!t.type.empty()) std::printf(" type=%s", quoted(t.type).c_str());
        if (!t.imageSource.empty()) std::printf(" image=%s (%dx%d)", quoted(t.imageSource).c_str(), t.imageWidth, t.imageHeight);
        std::printf("\n");
        printProperties(t.properties, "    ");
    }
}

void printObject(const TmxObject& o) {
    std::printf("  object %d name=%s type=%s %s at (%s, %s)", o.id, quoted(o.name).c_str(), quoted(o.type).c_str(),
                tmxShapeName(o.shape), num(o.x).c_str(), num(o.y).c_str());
    // One non-zero side is enough to print both, so a flat object shows as 16x0.
    if (o.width != 0 || o.height != 0) std::printf(" size %sx%s", num(o.width).c_str(), num(o.height).c_str());
    if (o.rotation != 0) std::printf(" rotation %s", num(o.rotation).c_str());
    // The high bits of a gid hold flip flags and are printed apart from the tile number:
    // 0x80000005 gives gid=5 flags=0x80000000. A gid of 0 means the object shows no tile.
    if (o.gid) std::printf(" gid=%u flags=0x%08x", tmxGidId(o.gid), o.gid & kTmxFlagMask);
    if (!o.visible) std::printf(" hidden");
    if (!o.points.empty()) {
        std::printf(" points");
        for (const Vec2& p : o.points) std::printf(" %s,%s", num(p.x).c_str(), num(p.y).c_str());
    }
    if (o.shape == TmxShape::Text) std::printf(" text=%s", quoted(o.text).c_str());
    std::printf("\n");
    printProperties(o.properties, "    ");
}

}  // namespace

int main(int argc, char** argv) {
    // A leading dash counts as a mistaken option, as there are none; a map whose name starts with
    // one can be given as ./-name.tmx.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s MAP.tmx\n", argc > 0 ? argv[0] : "mapinfo");
        return 2;
    }
    const std::string path = argv[1];
    FileUtils* fu = FileUtils::getInstance();
    // Tested apart from loading so that a wrong path and a damaged map get different messages,
    // though both exit with 1.
    if (!fu->isFileExist(path)) {
        std::fprintf(stderr, "mapinfo: cannot read %s: no such file\n", path.c_str());
        return 1;
    }
    auto map = TmxMapInfo::createFromFile(path);
    if (!map) {
        std::fprintf(stderr, "mapinfo: %s is not a readable TMX map (reason above)\n", path.c_str());
        return 1;
    }
    Size content = tmxMapContentSize(*map);
    std::printf("map %s\n", quoted(path).c_str());
    std::printf("orientation %s renderorder %s\n", tmxOrientationName(map->orientation),
                tmxRenderOrderName(map->renderOrder));
    std::printf("size %dx%d tiles, tile %dx%d px, content %sx%s px\n", map->width, map->height, map->tileWidth,
                map->tileHeight, num(content.width).c_str(), num(content.height).c_str());
    if (map->hasBackgroundColor) {
        const Color4B& c = map->backgroundColor;
        // Alpha comes first, as in the TMX attribute: half-transparent red is #80ff0000.
        std::printf("background #%02x%02x%02x%02x\n", c.a, c.r, c.g, c.b);
    }
    printProperties(map->properties, "  ");
    for (const TmxTileset& ts : map->tilesets) printTileset(ts);
    for (const TmxTileLayer& l : map->layers) {
        // The checksum tells apart layers whose tile counts agree but whose gids differ or stand
        // in another order.
        std::printf("layer %s %dx%d tiles=%zu fnv1a=0x%08x", quoted(l.name).c_str(), l.width, l.height,
                    l.nonEmptyCount(), tmxLayerChecksum(l));
        if (!l.visible) std::printf(" hidden");
        if (l.opacity != 1) std::printf(" opacity %s", num(l.opacity).c_str());
        if (l.offset != Vec2()) std::printf(" offset (%s, %s)", num(l.offset.x).c_str(), num(l.offset.y).c_str());
        std::printf("\n");
        printProperties(l.properties, "  ");
    }
    // Groups are kept in a list of their own, so the output does not show how they are interleaved
    // with the tile layers in the map.
    for (const TmxObjectGroup& g : map->objectGroups) {
        std::printf("objectgroup %s objects=%zu", quoted(g.name).c_str(), g.objects.size());
        if (!g.visible) std::printf(" hidden");
        if (g.offset != Vec2()) std::printf(" offset (%s, %s)", num(g.offset.x).c_str(), num(g.offset.y).c_str());
        std::printf("\n");
        printProperties(g.properties, "  ");
        for (const TmxObject& o : g.objects) printObject(o);
    }
    return 0;
}
