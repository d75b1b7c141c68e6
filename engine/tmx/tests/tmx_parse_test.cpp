/*
 * Feeds TMX text to the parser and compares the resulting map with values worked out by hand:
 * layer data in all the encodings used here, attributes, objects and typed properties. Small
 * builders wrap a layer or object group in one standard map with one tileset, so a test spells out
 * just the part it is about. The damage tests use the same builders and then break the text,
 * expecting null with a message or a map that still holds together. The file tests go through
 * FileUtils and the shared map cache, which outlive a test, so they put back the search paths and
 * empty the cache before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/tests/TempDir.h"
#include "engine/tmx/TmxMap.h"
#include "engine/tmx/tests/TmxTestUtil.h"

using namespace eng;
using namespace tmxtest;

namespace {

// The 4x3 layer used in every encoding: plain ids, all three flip bits, and the hexagonal
// rotation bit that the loader clears.
const std::vector<uint32_t> kRawGids = {
    1, 2, 0, 3,
    4 | kTmxFlipHorizontal, 5, 6 | kTmxFlipVertical, 0,
    7 | kTmxFlipDiagonal, 8, 1 | kTmxFlipHorizontal | kTmxFlipVertical | kTmxFlipDiagonal, 2 | kTmxRotateHex120,
};
// Index 11 is the last cell, 2 with the hexagonal bit, which loads as plain 2. The flip bits of
// the other cells stay in the loaded gids.
std::vector<uint32_t> expectedGids() {
    std::vector<uint32_t> g = kRawGids;
    g[11] = 2;
    return g;
}

// Gids 1 to 8 belong to this set, so 9 is the first one without a tileset. The image size fits the
// grid: 1 + 4 * 64 + 3 * 2 + 1 = 264 wide and 1 + 2 * 32 + 2 + 1 = 68 high.
const char* kTileset =
    R"(<tileset firstgid="1" name="ground" tilewidth="64" tileheight="32" spacing="2" margin="1" tilecount="8" columns="4">
  <tileoffset x="3" y="-4"/>
  <image source="img/ground.png" width="264" height="68"/>
  <tile id="5" type="water"><properties><property name="walk" type="bool" value="false"/></properties></tile>
 </tileset>)";

// Puts body after the tileset, so layers in it can use gids 1 to 8. Some damage cases search this
// text for exact pieces such as infinite="0" and <tile id="5", so a change in the wording here has
// to be followed there.
std::string mapWith(const std::string& body, const std::string& attrs = R"(width="4" height="3")") {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="isometric" renderorder="right-down" )") +
           attrs + R"( tilewidth="64" tileheight="32" infinite="0">
 )" + kTileset + "\n" + body + "\n</map>\n";
}

// The size is separate from the data, so a test can declare a layer that disagrees with the map or
// with the number of cells it holds.
std::string layerWith(const std::string& dataAttrs, const std::string& data,
                      const std::string& size = R"(width="4" height="3")") {
    return R"( <layer id="1" name="base" )" + size + R"(>
  <data )" + dataAttrs + ">" + data + "</data>\n </layer>";
}

// Breaks the line after each fourth value and starts and ends with a newline, so the CSV reader
// also has to cope with white space. No comma follows the last value.
std::string csvOf(const std::vector<uint32_t>& g) {
    std::string s = "\n";
    for (size_t i = 0; i < g.size(); ++i) {
        s += std::to_string(g[i]);
        if (i + 1 < g.size()) s += (i % 4 == 3) ? ",\n" : ",";
    }
    return s + "\n";
}

std::string xmlTilesOf(const std::vector<uint32_t>& g) {
    std::string s;
    // An empty cell is written as a <tile/> without a gid, which must load as 0.
    for (uint32_t v : g) s += v ? "<tile gid=\"" + std::to_string(v) + "\"/>" : "<tile/>";
    return s;
}

}  // namespace

TEST(TmxLayerData, EveryEncodingGivesTheSameGids) {
    const auto bytes = gidBytes(kRawGids);
    // All five cases hold the same 12 gids. The plain base64 case is padded with spaces and
    // newlines, which the decoder has to skip.
    struct Case {
        const char* name;
        std::string attrs, data;
    } cases[] = {
        {"xml", "", xmlTilesOf(kRawGids)},
        {"csv", R"(encoding="csv")", csvOf(kRawGids)},
        {"base64", R"(encoding="base64")", "\n   " + base64(bytes) + "\n  "},
        {"base64+zlib", R"(encoding="base64" compression="zlib")", base64(deflateBytes(bytes, 15))},
        {"base64+gzip", R"(encoding="base64" compression="gzip")", base64(deflateBytes(bytes, 31))},
    };
    // Zero means no checksum has been taken yet: the first case sets it and the others must match.
    // If the checksums were all 0 the comparisons would still pass, so the check after the loop
    // asks for a non-zero value.
    uint32_t firstSum = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = parseText(mapWith(layerWith(c.attrs, c.data)));
        ASSERT_TRUE(map);
        const TmxTileLayer* base = map->layer("base");
        ASSERT_TRUE(base);
        EXPECT_EQ(base->width, 4);
        EXPECT_EQ(base->height, 3);
        EXPECT_EQ(base->gids, expectedGids());
        // Two of the 12 cells are 0. Cells with flip bits count as filled.
        EXPECT_EQ(base->nonEmptyCount(), 10u);
        if (firstSum == 0) firstSum = tmxLayerChecksum(*base);
        EXPECT_EQ(tmxLayerChecksum(*base), firstSum);
    }
    EXPECT_NE(firstSum, 0u);
}

TEST(TmxLayerData, FlipBitsAndLookups) {
    auto map = parseText(mapWith(layerWith(R"(encoding="csv")", csvOf(kRawGids))));
    ASSERT_TRUE(map);
    const TmxTileLayer& l = *map->layer("base");
    // gidAt takes the column first, then the row: (0, 1) is the first cell of the second row,
    // index 4 in kRawGids.
    uint32_t g = l.gidAt(0, 1);
    EXPECT_TRUE(tmxFlippedH(g));
    EXPECT_FALSE(tmxFlippedV(g));
    EXPECT_EQ(tmxGidId(g), 4u);
    EXPECT_TRUE(tmxFlippedV(l.gidAt(2, 1)));
    EXPECT_TRUE(tmxFlippedD(l.gidAt(0, 2)));
    uint32_t all = l.gidAt(2, 2);
    EXPECT_TRUE(tmxFlippedH(all) && tmxFlippedV(all) && tmxFlippedD(all));
    EXPECT_EQ(tmxGidId(all), 1u);
    EXPECT_EQ(l.gidAt(3, 2), 2u);  // hexagonal bit cleared
    // Bounds.
    EXPECT_EQ(l.gidAt(-1, 0), 0u);
    EXPECT_EQ(l.gidAt(4, 0), 0u);
    EXPECT_EQ(l.gidAt(0, 3), 0u);
    // Tileset of a flipped gid; its source rectangle with margin and spacing.
    const TmxTileset* ts = map->tilesetForGid(all);
    ASSERT_TRUE(ts);
    EXPECT_EQ(ts->name, "ground");
    // The tileset works with local ids, so firstGid is subtracted: 8 - 1 = 7. The rectangle then
    // starts at x = 199, y = 35.
    Rect r = ts->tileRect(tmxGidId(l.gidAt(1, 2)) - ts->firstGid);  // gid 8: local 7, col 3 row 1
    EXPECT_EQ(r, Rect(1 + 3 * 66, 1 + 1 * 34, 64, 32));
    // Gid 0 is the empty cell and 9 is one past the set's last gid, 1 + 8 - 1 = 8.
    EXPECT_EQ(map->tilesetForGid(0), nullptr);
    EXPECT_EQ(map->tilesetForGid(9), nullptr);
}

TEST(TmxMapInfo, HeaderTilesetAndLayerAttributes) {
    std::string body = R"( <properties>
  <property name="music" value="h_Main_Theme.mp3"/>
  <property name="level" type="int" value="7"/>
 </properties>
 <layer id="3" name="deco" width="4" height="3" visible="0" opacity="0.5" offsetx="5" offsety="-6">
  <properties><property name="z" type="float" value="1.5"/></properties>
  <data encoding="csv">0,0,0,0,0,0,0,0,0,0,0,0</data>
 </layer>
 <group name="g" offsetx="10" offsety="20" opacity="0.5">
  <layer id="4" name="inner" width="2" height="1" opacity="0.5" offsetx="1">
   <data encoding="csv">1,2</data>
  </layer>
 </group>)";
    // The body's properties come after the tileset in the text, and the map must still pick them
    // up as its own.
    auto map = parseText(mapWith(body, R"(width="4" height="3" backgroundcolor="#ff102030")"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->orientation, TmxOrientation::Isometric);
    EXPECT_EQ(map->renderOrder, TmxRenderOrder::RightDown);
    EXPECT_EQ(map->width, 4);
    EXPECT_EQ(map->height, 3);
    EXPECT_EQ(map->tileWidth, 64);
    EXPECT_EQ(map->tileHeight, 32);
    EXPECT_TRUE(map->hasBackgroundColor);
    // An eight-digit TMX colour starts with alpha, #AARRGGBB, while Color4B takes alpha last.
    EXPECT_EQ(map->backgroundColor, Color4B(0x10, 0x20, 0x30, 0xff));
    EXPECT_EQ(map->properties.getString("music"), "h_Main_Theme.mp3");
    EXPECT_EQ(map->properties.getInt("level"), 7);
    EXPECT_EQ(map->properties.getInt("absent", -1), -1);

    ASSERT_EQ(map->tilesets.size(), 1u);
    const TmxTileset& ts = map->tilesets[0];
    EXPECT_EQ(ts.tileCount, 8);
    EXPECT_EQ(ts.columns, 4);
    EXPECT_EQ(ts.spacing, 2);
    EXPECT_EQ(ts.margin, 1);
    EXPECT_EQ(ts.tileOffset, Vec2(3, -4));
    // parseText's default folder "maps/" is put in front of the image source.
    EXPECT_EQ(ts.imagePath, "maps/img/ground.png");
    EXPECT_EQ(ts.imageWidth, 264);
    const TmxTile* water = ts.tile(5);
    ASSERT_TRUE(water);
    EXPECT_EQ(water->type, "water");
    EXPECT_FALSE(water->properties.getBool("walk", true));
    // Tile 4 exists in the set but has no <tile> element, so there is no entry for it.
    EXPECT_EQ(ts.tile(4), nullptr);

    const TmxTileLayer* deco = map->layer("deco");
    ASSERT_TRUE(deco);
    EXPECT_FALSE(deco->visible);
    EXPECT_FLOAT_EQ(deco->opacity, 0.5f);
    EXPECT_EQ(deco->offset, Vec2(5, -6));
    EXPECT_FLOAT_EQ(deco->properties.getFloat("z"), 1.5f);
    EXPECT_EQ(deco->nonEmptyCount(), 0u);
    // Layers inside groups are flattened with the group's offset and opacity.
    const TmxTileLayer* inner = map->layer("inner");
    ASSERT_TRUE(inner);
    // Group and layer offsets add up: (10 + 1, 20 + 0). Opacities multiply: 0.5 * 0.5 = 0.25.
    EXPECT_EQ(inner->offset, Vec2(11, 20));
    EXPECT_FLOAT_EQ(inner->opacity, 0.25f);
    EXPECT_EQ(inner->gidAt(1, 0), 2u);
    EXPECT_EQ(inner->gidAt(0, 1), 0u);  // smaller than the map: its own bounds
    // order grows with the position in the file, so a layer inside a group still sorts after the
    // layer written before that group.
    EXPECT_LT(deco->order, inner->order);
    EXPECT_EQ(map->layer("nope"), nullptr);
}

TEST(TmxObjects, ShapesAndTypedPropertiesReadExactly) {
    std::string body = R"( <objectgroup id="2" name="info_object" color="#00ff00" offsetx="2" offsety="3">
  <object id="1" name="hero_spawn" x="160.5" y="96">
   <point/>
  </object>
  <object id="2" name="event" type="STEP_POS" x="64" y="32" width="96" height="48" rotation="15">
   <properties>
    <property name="event_id" value="ev_01"/>
    <property name="count" type="int" value="-12"/>
    <property name="speed" type="float" value="2.25"/>
    <property name="on" type="bool" value="true"/>
    <property name="tint" type="color" value="#80ff0000"/>
    <property name="script" type="file" value="scripts/a.txt"/>
    <property name="note">line one
line two</property>
   </properties>
  </object>
  <object id="3" name="pond" class="Circle" x="10" y="20" width="30" height="40" visible="0">
   <ellipse/>
  </object>
 </objectgroup>
 <objectgroup id="3" name="collision_line">
  <object id="4" x="100" y="200">
   <polygon points="0,0 32,-16 64,0 32,16.5"/>
  </object>
  <object id="5" x="-8" y="4">
   <properties><property name="map_obj_id" value="gate_a"/></properties>
   <polyline points="0,0 -10.5,20 30,40"/>
  </object>
  <object id="6" name="crate" gid="2147483650" x="5" y="6" width="64" height="32"/>
 </objectgroup>)";
    // mapWith's own tileset covers gids 1 to 8, which the crate object needs for its gid.
    auto map = parseText(mapWith(body));
    ASSERT_TRUE(map);
    ASSERT_EQ(map->objectGroups.size(), 2u);
    const TmxObjectGroup* info = map->objectGroup("info_object");
    ASSERT_TRUE(info);
    // A six-digit colour has no alpha part and becomes fully opaque.
    EXPECT_EQ(info->color, Color4B(0, 255, 0, 255));
    EXPECT_EQ(info->offset, Vec2(2, 3));
    ASSERT_EQ(info->objects.size(), 3u);

    const TmxObject* spawn = info->findObject("hero_spawn");
    ASSERT_TRUE(spawn);
    EXPECT_EQ(spawn->shape, TmxShape::Point);
    // Exact comparison works here because 160.5 has an exact float value; the same goes for the
    // other fractions in this test.
    EXPECT_EQ(spawn->x, 160.5f);
    EXPECT_EQ(spawn->y, 96.0f);

    const TmxObject& ev = info->objects[1];
    EXPECT_EQ(ev.id, 2);
    EXPECT_EQ(ev.type, "STEP_POS");
    EXPECT_EQ(ev.shape, TmxShape::Rectangle);
    EXPECT_EQ(ev.width, 96.0f);
    EXPECT_EQ(ev.height, 48.0f);
    EXPECT_EQ(ev.rotation, 15.0f);
    const TmxProperties& p = ev.properties;
    // The count shows that none of the seven typed properties was dropped or merged.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p.getString("event_id"), "ev_01");
    EXPECT_EQ(p.find("count")->type, TmxPropertyType::Int);
    EXPECT_EQ(p.getInt("count"), -12);
    EXPECT_EQ(p.find("speed")->type, TmxPropertyType::Float);
    EXPECT_EQ(p.getFloat("speed"), 2.25f);
    EXPECT_TRUE(p.getBool("on"));
    EXPECT_EQ(p.find("tint")->type, TmxPropertyType::Color);
    // In #80ff0000 the first pair is the alpha, 0x80, followed by full red.
    EXPECT_EQ(p.find("tint")->asColor(), Color4B(255, 0, 0, 0x80));
    EXPECT_EQ(p.find("script")->type, TmxPropertyType::File);
    EXPECT_EQ(p.getString("script"), "scripts/a.txt");
    // This property has its value as element text instead of a value attribute, and the line break
    // must be kept.
    EXPECT_EQ(p.getString("note"), "line one\nline two");
    EXPECT_EQ(p.getString("absent"), "");
    // The fallback is used because the name is absent; without one the result is an empty string.
    EXPECT_EQ(p.getString("absent", "-1"), "-1");
    EXPECT_EQ(p.all()[0].name, "event_id");  // file order kept

    const TmxObject& pond = info->objects[2];
    EXPECT_EQ(pond.shape, TmxShape::Ellipse);
    EXPECT_EQ(pond.type, "Circle");  // newer files write "class"
    EXPECT_FALSE(pond.visible);

    const TmxObjectGroup* col = map->objectGroup("collision_line");
    ASSERT_TRUE(col);
    const TmxObject& poly = col->objects[0];
    EXPECT_EQ(poly.shape, TmxShape::Polygon);
    ASSERT_EQ(poly.points.size(), 4u);
    // Points are stored as written and not shifted by the object's own x and y, here 100 and 200.
    EXPECT_EQ(poly.points[1], Vec2(32, -16));
    EXPECT_EQ(poly.points[3], Vec2(32, 16.5f));
    const TmxObject& line = col->objects[1];
    EXPECT_EQ(line.shape, TmxShape::Polyline);
    EXPECT_EQ(line.x, -8.0f);
    ASSERT_EQ(line.points.size(), 3u);
    EXPECT_EQ(line.points[1], Vec2(-10.5f, 20));
    EXPECT_EQ(line.properties.getString("map_obj_id"), "gate_a");
    const TmxObject& crate = col->objects[2];
    // 2147483650 is 2 plus the horizontal flip bit, so an object's gid carries the same flags as a
    // layer cell.
    EXPECT_EQ(tmxGidId(crate.gid), 2u);
    EXPECT_TRUE(tmxFlippedH(crate.gid));
    EXPECT_EQ(map->objectGroup("mon_spawn"), nullptr);
}

TEST(TmxObjects, UntypedPropertiesReadAsNumbers) {
    // Most maps leave properties untyped: the numeric accessors still read them.
    std::string body = R"( <objectgroup name="mon_spawn"><object id="1" x="0" y="0">
  <properties><property name="hit_status" value="3"/><property name="scale" value="1.5"/>
   <property name="bad" value="x7"/></properties><point/></object></objectgroup>)";
    auto map = parseText(mapWith(body));
    ASSERT_TRUE(map);
    const TmxProperties& p = map->objectGroup("mon_spawn")->objects[0].properties;
    EXPECT_EQ(p.getInt("hit_status", 1), 3);
    EXPECT_EQ(p.getInt("absent", 1), 1);
    EXPECT_EQ(p.getFloat("scale"), 1.5f);
    // Reading "1.5" as an integer drops the fraction and does not fall back to the default.
    EXPECT_EQ(p.getInt("scale"), 1);
    // Text that does not start as a number gives the caller's default, not 0.
    EXPECT_EQ(p.getInt("bad", -1), -1);
}

// Each case damages one thing, so the text it expects in the log shows that the right check
// refused the input and not some other one.
TEST(TmxDamage, DamagedInputGivesNullWithAMessage) {
    const auto bytes = gidBytes(kRawGids);
    auto zlib = deflateBytes(bytes, 15);
    // Half of a valid stream: it starts correctly and ends too soon, which has to be told apart
    // from corrupt data.
    auto truncatedZlib = std::vector<uint8_t>(zlib.begin(), zlib.begin() + zlib.size() / 2);
    auto corruptZlib = zlib;
    // A zlib stream ends with a checksum of the unpacked data. Flipping its last byte leaves the
    // data readable, so just the checksum can give the damage away.
    corruptZlib.back() ^= 0xFF;  // the stream's checksum
    auto longer = gidBytes(kRawGids);
    // Four more bytes are one more gid, 1 with its lowest byte first, so the data holds 13 cells
    // for a layer of 12.
    longer.insert(longer.end(), {1, 0, 0, 0});
    // Dropping four bytes leaves 11 whole gids, so the length is still a multiple of 4 and just
    // the count is wrong.
    auto shorter = std::vector<uint8_t>(bytes.begin(), bytes.end() - 4);
    // message is a piece of the expected log text. In the cases that use replace, the position
    // found in a plain mapWith("") also fits the text being changed, because nothing before that
    // spot differs. The lone character case relies on 48 bytes giving exactly 64 base64 characters
    // without padding, so the added one is a 65th.
    struct Case {
        const char* name;
        std::string xml;
        const char* message;
    } cases[] = {
        {"not xml", "this is not a map", "XML"},
        {"empty", "", "empty"},
        {"wrong root", "<tileset/>", "<map>"},
        {"truncated", mapWith(layerWith(R"(encoding="csv")", csvOf(kRawGids))).substr(0, 300), "XML"},
        {"staggered", mapWith("", R"(width="4" height="3" staggeraxis="y" staggerindex="odd")").replace(
                          mapWith("").find("isometric"), 9, "staggered"), "staggered"},
        {"infinite", mapWith("").replace(mapWith("").find("infinite=\"0\""), 12, "infinite=\"1\""), "infinite"},
        {"zero width", mapWith("", R"(width="0" height="3")"), "width"},
        {"huge map", mapWith("", R"(width="5000" height="5000")"), "larger"},
        {"csv short", mapWith(layerWith(R"(encoding="csv")", "1,2,3")), "expected"},
        {"csv long", mapWith(layerWith(R"(encoding="csv")", csvOf(kRawGids) + ",1")), "more than"},
        {"csv negative", mapWith(layerWith(R"(encoding="csv")", "-1,0,0,0,0,0,0,0,0,0,0,0")), "bad CSV"},
        {"csv text", mapWith(layerWith(R"(encoding="csv")", "1,2,x,0,0,0,0,0,0,0,0,0")), "bad CSV"},
        {"xml tiles short", mapWith(layerWith("", xmlTilesOf({1, 2}))), "expected"},
        {"bad base64 char", mapWith(layerWith(R"(encoding="base64")", base64(bytes).replace(4, 1, "*"))), "base64"},
        {"base64 short", mapWith(layerWith(R"(encoding="base64")", base64(shorter))), "expected"},
        {"base64 long", mapWith(layerWith(R"(encoding="base64")", base64(longer))), "longer"},
        {"base64 lone char", mapWith(layerWith(R"(encoding="base64")", base64(bytes) + "Q")), "base64"},
        {"zlib truncated", mapWith(layerWith(R"(encoding="base64" compression="zlib")", base64(truncatedZlib))), "truncated"},
        {"zlib corrupt", mapWith(layerWith(R"(encoding="base64" compression="zlib")", base64(corruptZlib))), "corrupt"},
        {"zlib longer", mapWith(layerWith(R"(encoding="base64" compression="zlib")", base64(deflateBytes(longer, 15)))), "longer"},
        {"gzip shorter", mapWith(layerWith(R"(encoding="base64" compression="gzip")", base64(deflateBytes(shorter, 31)))), "shorter"},
        {"gzip given zlib", mapWith(layerWith(R"(encoding="base64" compression="gzip")", base64(zlib))), "corrupt"},
        {"zstd", mapWith(layerWith(R"(encoding="base64" compression="zstd")", base64(zlib))), "zstd"},
        {"gid beyond tilesets", mapWith(layerWith(R"(encoding="csv")", "1,2,3,9,0,0,0,0,0,0,0,0")), "gid 9"},
        {"object gid beyond", mapWith(R"(<objectgroup name="o"><object id="1" gid="40" x="0" y="0"/></objectgroup>)"), "gid 40"},
        {"layer bigger", mapWith(layerWith(R"(encoding="csv")", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", R"(width="5" height="4")")), "bigger"},
        {"no data", mapWith(R"(<layer name="base" width="4" height="3"/>)"), "<data>"},
        {"bad object number", mapWith(R"(<objectgroup name="o"><object id="1" x="1e999" y="0"/></objectgroup>)"), "not a number"},
        {"nan object number", mapWith(R"(<objectgroup name="o"><object id="1" x="nan" y="0"/></objectgroup>)"), "not a number"},
        {"bad points", mapWith(R"(<objectgroup name="o"><object id="1"><polygon points="0,0 4;4"/></object></objectgroup>)"), "bad point"},
        {"empty points", mapWith(R"(<objectgroup name="o"><object id="1"><polyline points=""/></object></objectgroup>)"), "without points"},
        {"bad int property", mapWith(R"(<properties><property name="n" type="int" value="seven"/></properties>)"), "bad value"},
        {"bad color property", mapWith(R"(<properties><property name="c" type="color" value="#12"/></properties>)"), "bad value"},
        {"tile id beyond set", mapWith("").replace(mapWith("").find("<tile id=\"5\""), 12, "<tile id=\"8\""), "beyond"},
        {"duplicate firstgid", mapWith(R"(<tileset firstgid="1" name="b" tilewidth="8" tileheight="8" tilecount="1" columns="1"><image source="b.png" width="8" height="8"/></tileset>)"), "two tilesets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh catcher for each case, so a message from an earlier case cannot satisfy this
        // one.
        LogCatcher log;
        EXPECT_FALSE(parseText(c.xml));
        // Null alone is not enough: a refusal must also leave a warning or error in the log.
        ASSERT_FALSE(log.messages.empty());
        EXPECT_TRUE(log.contains(c.message)) << log.all();
    }
}

TEST(TmxDamage, EveryTruncationAndByteFlipIsSurvived) {
    // Whatever is cut off or damaged, the loader returns (null or a map), never reads out of
    // bounds (run under the sanitizers) and a map it returns is self-consistent.
    const auto bytes = gidBytes(kRawGids);
    // Covers base64, zlib, objects and point lists in one text, so that damage at different
    // positions reaches different parts of the loader.
    std::string body = layerWith(R"(encoding="base64" compression="zlib")", base64(deflateBytes(bytes, 15))) +
                       R"(<objectgroup name="o"><object id="1" x="1" y="2"><polyline points="0,0 5,5"/></object></objectgroup>)";
    const std::string xml = mapWith(body);
    // Lives for the whole test, since most of the damaged texts log something that would otherwise
    // flood stderr.
    LogCatcher quiet;
    // The ASSERT macros return from this lambda, not from the test, so the loops below go on after
    // a failure.
    auto checkConsistent = [](const TmxMapInfo& m) {
        for (const auto& l : m.layers) {
            // The cast comes before the product so that it is computed in size_t and cannot
            // overflow int.
            ASSERT_EQ(l.gids.size(), static_cast<size_t>(l.width) * l.height);
            // A cell whose id is 0 belongs to no tileset; any other id must be covered by one,
            // since drawing looks the tileset up by gid.
            for (uint32_t g : l.gids)
                if (tmxGidId(g)) {
                    ASSERT_TRUE(m.tilesetForGid(g));
                }
        }
    };
    // Tries each length from 0 up to one byte short of the full text. The empty reader means that
    // no files are read.
    for (size_t n = 0; n < xml.size(); ++n) {
        auto m = TmxMapInfo::parse(xml.data(), n, "", {});
        if (m) checkConsistent(*m);
    }
    for (size_t i = 0; i < xml.size(); ++i) {
        // The characters are ones with a meaning in some part of the text: base64 letters and
        // digits, its padding, XML markup and the minus sign. Where the character is already in
        // place the text stays as it was, which is why a returned map is also accepted.
        for (char c : {'A', '/', '9', '=', '<', '"', '-'}) {
            std::string bad = xml;
            bad[i] = c;
            auto m = TmxMapInfo::parse(bad.data(), bad.size(), "", {});
            if (m) checkConsistent(*m);
        }
    }
}

TEST(TmxFiles, LoadsFromAFileThroughFileUtils) {
    // The variable names the source root; without it the tests have to run from that root for the
    // fixtures to be found.
    const char* src = std::getenv("GAME_TEST_SRC");
    std::string root = src ? std::string(src) : std::string(".");
    auto* fu = FileUtils::getInstance();
    // FileUtils is one shared object, so paths left changed would affect later tests.
    auto saved = fu->getSearchPaths();
    fu->setSearchPaths({root + "/engine/tmx/tests/fixtures/"});
    auto map = TmxMapInfo::createFromFile("iso_small.tmx");
    {
        LogCatcher log;
        EXPECT_FALSE(TmxMapInfo::createFromFile("no_such_map.tmx"));
        EXPECT_TRUE(log.contains("cannot read")) << log.all();
    }
    // Restored before the first ASSERT, because a failing ASSERT leaves the function at once and
    // would skip this line.
    fu->setSearchPaths(saved);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->filename, "iso_small.tmx");
    EXPECT_EQ(map->orientation, TmxOrientation::Isometric);
    ASSERT_EQ(map->tilesets.size(), 1u);
    // The map names just the .tsx, so this name shows that the external file was found and parsed.
    EXPECT_EQ(map->tilesets[0].name, "iso_ground");  // from the external .tsx
    const TmxTileLayer* base = map->layer("base");
    ASSERT_TRUE(base);
    // The fixture stores the same cells as kRawGids, so the expected list is shared with the
    // encoding test.
    EXPECT_EQ(base->gids, expectedGids());
    ASSERT_TRUE(map->objectGroup("mon_spawn"));
    EXPECT_EQ(map->objectGroup("mon_spawn")->objects[0].properties.getString("mon_id"), "chmon_slime");
}

// A map file is parsed once and shared while it and its external tileset are unchanged.
TEST(TmxFiles, SharedMapsFollowTheirFilesAndThePurge) {
    const char* src = std::getenv("GAME_TEST_SRC");
    const std::string fixtures = std::string(src ? src : ".") + "/engine/tmx/tests/fixtures/";
    // The fixtures are copied to a temporary folder because the test rewrites the tileset, and the
    // source tree must stay as it is.
    eng::test::TempDir dir;
    std::filesystem::copy_file(fixtures + "iso_small.tmx", dir / "iso_small.tmx");
    std::string tileset = eng::test::readFile(fixtures + "iso_ground.tsx");
    dir.write("iso_ground.tsx", tileset);
    auto* fu = FileUtils::getInstance();
    auto saved = fu->getSearchPaths();
    fu->setSearchPaths({dir.path()});

    auto first = TmxMapInfo::loadShared("iso_small.tmx");
    ASSERT_TRUE(first);
    // Compares pointers: the second call must hand out the same map object, not an equal one.
    EXPECT_EQ(TmxMapInfo::loadShared("iso_small.tmx"), first);
    EXPECT_EQ(TmxMapInfo::cachedMapCount(), 1u);
    {
        LogCatcher log;
        EXPECT_FALSE(TmxMapInfo::loadShared("no_such_map.tmx"));
        EXPECT_FALSE(TmxMapInfo::loadShared("no_such_map.tmx"));
        EXPECT_EQ(log.messages.size(), 2u) << log.all();  // a failure is not kept: told every time
    }

    // The external tileset changes: the map is parsed again.
    const size_t at = tileset.find("iso_ground");
    ASSERT_NE(at, std::string::npos);
    // replace changes tileset itself and returns it, so the file gets the whole text with the new
    // name. It is 8 characters longer, so the file differs in size as well as in content.
    dir.write("iso_ground.tsx", tileset.replace(at, 10, "iso_renamed_ground"));
    auto second = TmxMapInfo::loadShared("iso_small.tmx");
    ASSERT_TRUE(second);
    // The comparison means something because first is still held: a new map cannot be given the
    // address of one that is alive.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->tilesets[0].name, "iso_renamed_ground");
    EXPECT_EQ(first->tilesets[0].name, "iso_ground");  // a map in use keeps what it was built from

    // The purge goes through the Director, which shows that the map cache is part of what it
    // clears.
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(TmxMapInfo::cachedMapCount(), 0u);
    // second is still held, so a different pointer proves that the file was parsed again after the
    // purge.
    EXPECT_NE(TmxMapInfo::loadShared("iso_small.tmx"), second);
    // The load just above filled the cache again. It is emptied, and the Director made by
    // getInstance is destroyed, so later tests do not start with this test's state.
    TmxMapInfo::clearCache();
    Director::destroyInstance();
    fu->setSearchPaths(saved);
}
