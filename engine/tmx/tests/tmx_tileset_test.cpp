// Tilesets of a map: external .tsx files beside the map, read once however often the map names
// them; image sizes from the image file when the tileset leaves them out; missing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/MissingLookup.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/tmx/TmxMap.h"
#include "engine/tmx/tests/TmxTestUtil.h"

using namespace eng;
using namespace tmxtest;

namespace {

// The first bytes of a PNG file of w x h pixels: enough for its size to be read.
std::string pngHeader(uint32_t w, uint32_t h) {
    // The length is given by hand here and for the next pieces: the chunk text starts with zero
    // bytes, and a string built from the bare literal would end at the first of them.
    std::string s("\x89PNG\r\n\x1a\n", 8);
    s += std::string("\0\0\0\x0dIHDR", 8);
    // Width first, then height, each as four bytes with the highest first: 128 goes out as 00 00
    // 00 80.
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
    s += std::string("\x08\x06\0\0\0", 5);
    s += std::string(4, '\0');  // CRC, not checked
    return s;
}

// Counts exact matches. Run over the paths a MemFiles was asked for, it tells a file read once
// from one read again for each reference.
size_t countOf(const std::vector<std::string>& v, const std::string& s) { return size_t(std::count(v.begin(), v.end(), s)); }

}  // namespace

// Two different bases are at work: a .tsx path is taken from the map's folder, while an image path
// inside a .tsx is taken from the folder of that .tsx.
TEST(TmxTilesets, ExternalTilesetsResolveBesideTheMap) {
    MemFiles files;
    files.files["maps/sets/iso.tsx"] =
        R"(<?xml version="1.0"?><tileset name="iso" tilewidth="64" tileheight="32" tilecount="4" columns="2">
             <image source="iso.png" width="128" height="64"/></tileset>)";
    // An image collection with a gap in its ids: two tiles, numbered 0 and 3. The tile count
    // therefore can't serve as the highest id plus one.
    files.files["maps/props.tsx"] =
        R"(<tileset name="props" tilewidth="64" tileheight="96" tilecount="2" columns="0">
             <tile id="0"><image source="tree.png" width="64" height="96"/></tile>
             <tile id="3"><properties><property name="k" value="v"/></properties><image source="sub/rock.png" width="32" height="32"/></tile>
           </tileset>)";
    // The tileset with the higher firstgid is named first, so the order checked below has to come
    // from sorting. Gids 1 and 4 fall in iso, 5 and 8 in props.
    std::string xml = R"(<map orientation="isometric" width="2" height="2" tilewidth="64" tileheight="32">
 <tileset firstgid="5" source="props.tsx"/>
 <tileset firstgid="1" source="sets/iso.tsx"/>
 <layer name="base" width="2" height="2"><data encoding="csv">1,4,5,8</data></layer>
</map>)";
    auto map = parseText(xml, &files, "maps");
    ASSERT_TRUE(map);
    ASSERT_EQ(map->tilesets.size(), 2u);
    EXPECT_EQ(map->tilesets[0].name, "iso");  // sorted by firstgid
    EXPECT_EQ(map->tilesets[0].source, "sets/iso.tsx");
    // The .tsx says just "iso.png"; the "sets" part comes from where the .tsx lies.
    EXPECT_EQ(map->tilesets[0].imagePath, "maps/sets/iso.png");
    const TmxTileset& props = map->tilesets[1];
    EXPECT_TRUE(props.isImageCollection());
    ASSERT_TRUE(props.tile(3));
    EXPECT_EQ(props.tile(3)->imagePath, "maps/sub/rock.png");
    EXPECT_EQ(props.tile(3)->properties.getString("k"), "v");
    // 8 - 5 = 3, the second tile of the collection, although its tilecount is 2.
    EXPECT_EQ(map->tilesetForGid(8), &props);  // local id 3
    // 6 - 5 = 1 lies between the ids 0 and 3, so the gid has no tileset even though it is past the
    // firstgid of props.
    EXPECT_EQ(map->tilesetForGid(6), nullptr);  // id 1 was never made
}

TEST(TmxTilesets, UnsafeOrMissingExternalTilesetsAreRefused) {
    for (const char* src : {"../up.tsx", "/abs/set.tsx", "a/../../b.tsx", "sub\\win.tsx", "missing.tsx"}) {
        SCOPED_TRACE(src);
        MemFiles files;
        // A good tileset waits under the joined path of the first case, so that case can't pass
        // merely because the file is absent.
        files.files["maps/../up.tsx"] = R"(<tileset name="x" tilewidth="8" tileheight="8" tilecount="1" columns="1"><image source="a.png" width="8" height="8"/></tileset>)";
        std::string xml = std::string(R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">
 <tileset firstgid="1" source=")") + src + R"("/></map>)";
        LogCatcher log;
        EXPECT_FALSE(parseText(xml, &files));
        EXPECT_TRUE(log.contains("tileset")) << log.all();
        // The four bad paths must be turned down before the reader is asked for anything. A file
        // that is just missing is found out by asking, so it is left out of this check.
        if (std::string(src) != "missing.tsx") {
            EXPECT_TRUE(files.asked.empty());
        }
    }
}

TEST(TmxTilesets, OneFileNamedManyTimesIsReadOnce) {
    MemFiles files;
    files.files["maps/set.tsx"] = R"(<tileset name="set" tilewidth="8" tileheight="8" tilecount="4" columns="2">
             <image source="set.png" width="16" height="16"/>
             <tile id="1" type="wall"><properties><property name="solid" type="bool" value="true"/></properties></tile>
           </tileset>)";
    // Fifty references of four tiles cover gids 1 to 200; the last one starts at 1 + 4 * 49 = 197.
    const int kRefs = 50;
    std::string xml = R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">)";
    for (int i = 0; i < kRefs; ++i) xml += "<tileset firstgid=\"" + std::to_string(1 + 4 * i) + "\" source=\"set.tsx\"/>";
    // Gid 198 is local id 1 of the last reference, the tile that carries the type and the
    // property.
    xml += R"(<layer name="l" width="1" height="1"><data encoding="csv">198</data></layer></map>)";
    auto map = parseText(xml, &files);
    ASSERT_TRUE(map);
    EXPECT_EQ(countOf(files.asked, "maps/set.tsx"), 1u);
    ASSERT_EQ(map->tilesets.size(), size_t(kRefs));
    for (int i = 0; i < kRefs; ++i) {
        const TmxTileset& ts = map->tilesets[size_t(i)];
        EXPECT_EQ(ts.firstGid, uint32_t(1 + 4 * i));
        EXPECT_EQ(ts.source, "set.tsx");
        EXPECT_EQ(ts.tileCount, 4);
        ASSERT_TRUE(ts.tile(1));
        EXPECT_EQ(ts.tile(1)->type, "wall");
        // Each reference has its own firstgid but must share one tile table with the first, not
        // hold a copy of it.
        EXPECT_TRUE(ts.tiles.sharedWith(map->tilesets[0].tiles));
    }
    EXPECT_EQ(map->tilesetForGid(198), &map->tilesets.back());
}

// Columns and tile count are worked out from the image size, so they are right here only if the
// size was read from the PNG header.
TEST(TmxTilesets, ImageSizeComesFromTheImageFileWhenLeftOut) {
    MemFiles files;
    // With 32 x 16 tiles this gives 128 / 32 = 4 columns and 64 / 16 = 4 rows, 16 tiles in all;
    // gid 16 in the layer is the last of them.
    files.files["maps/ground.png"] = pngHeader(128, 64);
    files.files["maps/rock.png"] = pngHeader(24, 40);
    std::string xml = R"(<map orientation="orthogonal" width="2" height="1" tilewidth="32" tileheight="16">
 <tileset firstgid="1" name="ground" tilewidth="32" tileheight="16"><image source="ground.png"/></tileset>
 <tileset firstgid="100" name="again" tilewidth="32" tileheight="16"><image source="ground.png" width="96"/></tileset>
 <tileset firstgid="200" name="props" tilewidth="32" tileheight="32">
  <tile id="0"><image source="rock.png"/></tile>
 </tileset>
 <layer name="l" width="2" height="1"><data encoding="csv">16,200</data></layer>
</map>)";
    auto map = parseText(xml, &files);
    ASSERT_TRUE(map);
    const TmxTileset& ground = map->tilesets[0];
    EXPECT_EQ(ground.imageWidth, 128);
    EXPECT_EQ(ground.imageHeight, 64);
    EXPECT_EQ(ground.columns, 4);
    EXPECT_EQ(ground.tileCount, 16);
    const TmxTileset& again = map->tilesets[1];  // a width given is kept
    // Only the height is filled in from the file. The columns follow the given width: 96 / 32 = 3.
    EXPECT_EQ(again.imageWidth, 96);
    EXPECT_EQ(again.imageHeight, 64);
    EXPECT_EQ(again.columns, 3);
    EXPECT_EQ(countOf(files.asked, "maps/ground.png"), 1u);  // read once for both
    // In a collection the size is read for each tile's own image.
    ASSERT_TRUE(map->tilesets[2].tile(0));
    EXPECT_EQ(map->tilesets[2].tile(0)->imageWidth, 24);
    EXPECT_EQ(map->tilesets[2].tile(0)->imageHeight, 40);
}

TEST(TmxTilesets, MissingFilesAreReportedWithTheMap) {
    // One row for each way a file can be missing. The last two differ in the tile count: once it
    // is given, the map loads without the image, yet the image is still reported.
    struct Case {
        const char* name;
        std::string body;
        bool loads;
        const char* missing;
    } cases[] = {
        {"tileset file", R"(<tileset firstgid="1" source="gone.tsx"/>)", false, "maps/gone.tsx"},
        {"image needed for the count", R"(<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="gone.png"/></tileset>)",
         false, "maps/gone.png"},
        {"image whose count is given", R"(<tileset firstgid="1" name="t" tilewidth="8" tileheight="8" tilecount="4" columns="2"><image source="gone.png"/></tileset>)",
         true, "maps/gone.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFiles files;
        files.files["maps/junk.png"] = "not an image";
        std::string xml = R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">)" + c.body + "</map>";
        // Made anew for each case and before the parse, so the single lookup expected below
        // belongs to this case alone.
        eng::MissingLookupRecorder missing;
        LogCatcher log;
        // Calls the parser directly to pass the map's own path, which must come back as the place
        // of the missing lookup.
        auto map = eng::TmxMapInfo::parse(xml.data(), xml.size(), "maps/", files.reader(), "maps/level.tmx");
        EXPECT_EQ(bool(map), c.loads) << log.all();
        // An ASSERT, since the next lines read the first element.
        ASSERT_EQ(missing.seen.size(), 1u);
        EXPECT_EQ(missing.seen[0].kind, LookupKind::File);
        EXPECT_EQ(missing.seen[0].name, c.missing);
        EXPECT_EQ(missing.seen[0].where, "maps/level.tmx");
    }
    // An image that is there but not one whose size can be read: a message, and the count.
    MemFiles files;
    files.files["maps/junk.png"] = "not an image";
    LogCatcher log;
    // With no tilecount to fall back on, an unreadable size is fatal, and both messages must be
    // logged.
    EXPECT_FALSE(parseText(R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">
        <tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="junk.png"/></tileset></map>)", &files));
    EXPECT_TRUE(log.contains("cannot read the size of image")) << log.all();
    EXPECT_TRUE(log.contains("gives neither tilecount nor image size")) << log.all();
}
