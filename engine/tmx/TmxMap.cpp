// The TMX map parser: the map header, tile layers in every encoding, object groups and
// properties; tilesets are parsed in TmxTileset.cpp.
#include "engine/tmx/TmxMap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/platform/Inflate.h"
#include "engine/tmx/TmxParser.h"

namespace eng {

namespace tmx {

// Turns the bytes of a map into a TmxMapInfo: one walk over the XML tree, then the checks that
// need the whole map. TmxMapInfo::parse builds a Parser and calls run, which reads the header and
// lets parseChildren walk the layers, object groups and nested groups, adding finished pieces to
// map_. A step that fails leaves its message in error_ and returns false up to run, whose finish
// lambda logs it and returns null instead of a half-read map. Tilesets are sorted before gids are
// checked, because tilesetForGid searches by ascending firstGid.
bool Parser::parseProperties(const XMLElement* owner, TmxProperties* out) {
    for (const XMLElement* props = owner->FirstChildElement("properties"); props;
         props = props->NextSiblingElement("properties")) {
        for (const XMLElement* p = props->FirstChildElement("property"); p;
             p = p->NextSiblingElement("property")) {
            TmxProperty prop;
            prop.name = str(p, "name");
            std::string type = str(p, "type");
            // The attribute wins over the element's text, even when it is an empty string. With
            // neither, the value stays empty.
            const char* value = attr(p, "value");
            if (value) prop.value = value;
            else if (p->GetText()) prop.value = p->GetText();  // multi-line strings
            bool ok = true;
            if (type.empty() || type == "string") {
                prop.type = TmxPropertyType::String;
            } else if (type == "int") {
                int v;
                prop.type = TmxPropertyType::Int;
                // The parsed number is thrown away: this only proves that the text is readable,
                // and the property keeps the text. An empty value passes for the typed kinds too,
                // so code that reads one must still cope with "".
                ok = prop.value.empty() || parseIntText(prop.value, &v);
            } else if (type == "float") {
                float v;
                prop.type = TmxPropertyType::Float;
                ok = prop.value.empty() || parseFloatText(prop.value, &v);
            } else if (type == "bool") {
                bool v;
                prop.type = TmxPropertyType::Bool;
                ok = prop.value.empty() || parseBoolText(prop.value, &v);
            } else if (type == "color") {
                Color4B v;
                prop.type = TmxPropertyType::Color;
                ok = prop.value.empty() || parseColorText(prop.value, &v);
            } else if (type == "file") {
                prop.type = TmxPropertyType::File;
            } else if (type == "object") {
                int v;
                prop.type = TmxPropertyType::Object;
                ok = prop.value.empty() || parseIntText(prop.value, &v);
            } else if (type == "class") {
                prop.type = TmxPropertyType::Class;  // members are not read
                prop.value.clear();
            } else {
                // One unknown type refuses the whole map, not just the property.
                return fail("property \"%.60s\" has unknown type \"%.40s\"", prop.name.c_str(), type.c_str());
            }
            if (!ok)
                return fail("property \"%.60s\" of type %s has a bad value \"%.40s\"", prop.name.c_str(),
                            type.c_str(), prop.value.c_str());
            out->add(std::move(prop));
        }
    }
    return true;
}

// Fills layer->gids from one <data> element and succeeds only with exactly width * height entries.
// Width and height must already be read and capped by parseLayer, since they set both the
// reservation here and the limits on decoded data. The three encodings meet again at the count
// check near the end.
bool Parser::parseLayerData(const XMLElement* data, TmxTileLayer* layer) {
    const size_t count = static_cast<size_t>(layer->width) * static_cast<size_t>(layer->height);
    std::string encoding = str(data, "encoding");
    std::string compression = str(data, "compression");
    if (data->FirstChildElement("chunk")) return fail("layer \"%.60s\": chunked (infinite) data is not supported", layer->name.c_str());
    layer->gids.clear();
    layer->gids.reserve(count);
    // Without an encoding the tiles are child elements. One without a gid attribute still takes
    // its place as 0, because the position in the list decides which cell a gid belongs to.
    if (encoding.empty()) {
        if (!compression.empty()) return fail("layer \"%.60s\": compression without encoding", layer->name.c_str());
        for (const XMLElement* t = data->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
            // Checked before the push, so surplus elements are refused at once instead of growing
            // the vector past its reservation.
            if (layer->gids.size() >= count)
                return fail("layer \"%.60s\": more than %zu <tile> elements", layer->name.c_str(), count);
            uint32_t gid = 0;
            const char* g = attr(t, "gid");
            if (g && !parseUint32Text(g, &gid)) return fail("layer \"%.60s\": bad gid \"%.40s\"", layer->name.c_str(), g);
            layer->gids.push_back(gid);
        }
    } else if (encoding == "csv") {
        if (!compression.empty()) return fail("layer \"%.60s\": compressed CSV is not supported", layer->name.c_str());
        const char* text = data->GetText();
        std::string_view s = text ? text : "";
        size_t pos = 0;
        // The <= lets the loop run once more at the end of the text, which is how an empty text or
        // a trailing comma is seen as an empty last field. The last field sets pos to size + 1,
        // and that ends the loop.
        while (pos <= s.size()) {
            size_t comma = s.find(',', pos);
            if (comma == std::string_view::npos) comma = s.size();
            std::string_view tok = trim(s.substr(pos, comma - pos));
            bool last = comma == s.size();
            if (tok.empty()) {
                // An empty field is accepted only at the very end, after at least one gid or in a
                // layer of no tiles. "1,2," gives two gids, while "1,,2" fails at the middle
                // field, as does an empty text for a layer that has tiles.
                if (!(last && !layer->gids.empty()) && !(last && count == 0))
                    return fail("layer \"%.60s\": empty CSV field", layer->name.c_str());
            } else {
                uint32_t gid = 0;
                if (!parseUint32Text(tok, &gid))
                    return fail("layer \"%.60s\": bad CSV gid \"%.40s\"", layer->name.c_str(),
                                std::string(tok.substr(0, 40)).c_str());
                if (layer->gids.size() >= count)
                    return fail("layer \"%.60s\": more than %zu CSV gids", layer->name.c_str(), count);
                layer->gids.push_back(gid);
            }
            pos = comma + 1;
        }
    } else if (encoding == "base64") {
        const char* text = data->GetText();
        std::string_view s = text ? text : "";
        const size_t bytes = count * 4;
        std::vector<uint8_t> raw;
        // Plain data may decode to exactly the layer's size, so a 2 x 2 layer allows 16 bytes. The
        // size of compressed data is not known beforehand, but base64 never decodes to more bytes
        // than it has characters, so the text length bounds it, under the file size cap.
        size_t maxRaw = compression.empty() ? bytes : std::min<size_t>(s.size(), kTmxMaxFileBytes);
        switch (decodeBase64(s, &raw, maxRaw)) {
            case Base64Status::Ok: break;
            case Base64Status::TooLong:
                return fail("layer \"%.60s\": decoded data is longer than the layer", layer->name.c_str());
            case Base64Status::Malformed: return fail("layer \"%.60s\": bad base64 data", layer->name.c_str());
        }
        std::vector<uint8_t> plain;
        if (compression.empty()) {
            plain.swap(raw);
        } else if (compression == "zlib" || compression == "gzip") {
            // The layer's byte count is passed as the output limit, so a small compressed block
            // that would expand far beyond the layer is reported as too long.
            const InflateResult r =
                inflateBytes(raw, compression == "gzip" ? InflateFormat::Gzip : InflateFormat::Zlib, bytes, &plain);
            switch (r.status) {
                case InflateStatus::Ok:
                    if (plain.size() != bytes)
                        return fail("layer \"%.60s\": decoded data is shorter than the layer (%zu of %zu bytes)",
                                    layer->name.c_str(), plain.size(), bytes);
                    break;
                case InflateStatus::TooLong:
                    return fail("layer \"%.60s\": decoded data is longer than the layer", layer->name.c_str());
                case InflateStatus::Corrupt:
                    return fail("layer \"%.60s\": compressed data is corrupt%s%.80s", layer->name.c_str(),
                                r.message.empty() ? "" : ": ", r.message.c_str());
                case InflateStatus::Truncated:
                    return fail("layer \"%.60s\": compressed data is truncated", layer->name.c_str());
            }
        } else {
            return fail("layer \"%.60s\": compression \"%.20s\" is not supported", layer->name.c_str(),
                        compression.c_str());
        }
        // The loop below indexes plain by count, so this equality must hold before it starts. For
        // uncompressed data it is the check that catches a layer that is too short.
        if (plain.size() != bytes)
            return fail("layer \"%.60s\": data holds %zu bytes, %zu expected", layer->name.c_str(), plain.size(), bytes);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* b = &plain[i * 4];
            // The bytes are put together low byte first with shifts, so the result doesn't depend
            // on the byte order of the machine. For example 05 01 00 80 becomes 0x80000105: tile
            // id 261 with the horizontal flip bit.
            layer->gids.push_back(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                  (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
        }
    } else {
        return fail("layer \"%.60s\": encoding \"%.20s\" is not supported", layer->name.c_str(), encoding.c_str());
    }
    // Too many gids were refused earlier, so for CSV and <tile> data this catches too few. It sets
    // up the rule that gids.size() equals width * height, which the row-major lookup in gidAt
    // builds on.
    if (layer->gids.size() != count)
        return fail("layer \"%.60s\": %zu gids, %d x %d = %zu expected", layer->name.c_str(), layer->gids.size(),
                    layer->width, layer->height, count);
    // Done once here for all encodings: 0x90000005 becomes 0x80000005, keeping the horizontal
    // flip. parseObject does the same for the gid of an object.
    for (uint32_t& g : layer->gids) g &= ~kTmxRotateHex120;
    return true;
}

// Reads one tile layer. The offset, opacity and visibility passed in are the combined values of
// the enclosing groups, and the layer stores its own values merged with them, so the flattened
// result needs no link back to a group. The layer is built locally and moved into the map last, so
// a failed one is never added.
bool Parser::parseLayer(const XMLElement* e, Vec2 offset, float opacity, bool visible) {
    TmxTileLayer layer;
    layer.name = str(e, "name");
    // Tile layers, object groups and image layers draw from this one counter in file order, which
    // makes `order` comparable between the separate vectors of the map.
    layer.order = order_++;
    float ox = 0, oy = 0, op = 1;
    bool vis = true;
    if (!readInt(e, "id", 0, &layer.id, 0, std::numeric_limits<int>::max()) ||
        !readInt(e, "width", map_->width, &layer.width, 0, kTmxMaxDimension) ||
        !readInt(e, "height", map_->height, &layer.height, 0, kTmxMaxDimension) ||
        !readFloat(e, "offsetx", 0, &ox) || !readFloat(e, "offsety", 0, &oy) || !readOpacity(e, &op) ||
        !readVisible(e, &vis))
        return false;
    // A smaller layer is allowed. Together with the map's own tile cap, this keeps a single layer
    // at 4,194,304 tiles or fewer, which is 16,777,216 bytes of gids.
    if (layer.width > map_->width || layer.height > map_->height)
        return fail("layer \"%.60s\" (%d x %d) is bigger than the map (%d x %d)", layer.name.c_str(), layer.width,
                    layer.height, map_->width, map_->height);
    // Counted before the data is decoded, so the limit across layers stops the load before memory
    // for the next one is reserved. Four layers of 4,194,304 tiles just reach the total, and one
    // more tile fails.
    totalTiles_ += static_cast<int64_t>(layer.width) * layer.height;
    if (totalTiles_ > kTmxMaxTotalTiles) return fail("the tile layers hold more than %lld tiles", (long long)kTmxMaxTotalTiles);
    layer.offset = Vec2(offset.x + ox, offset.y + oy);
    // Opacities multiply, so a layer at 0.5 in a group at 0.5 is stored as 0.25. Offsets add up,
    // and one hidden ancestor is enough to hide the layer.
    layer.opacity = opacity * op;
    layer.visible = visible && vis;
    if (!parseProperties(e, &layer.properties)) return false;
    const XMLElement* data = e->FirstChildElement("data");
    if (!data) return fail("layer \"%.60s\" has no <data>", layer.name.c_str());
    if (!parseLayerData(data, &layer)) return false;
    map_->layers.push_back(std::move(layer));
    return true;
}

// Splits the text at whitespace into "x,y" pairs and appends them to `out`, so callers should pass
// an empty vector. "0,0 10,-5" gives two points. A pair can't contain a space: "1, 2" is cut into
// "1," and "2", and the second has no comma. Null or blank text fails, since a shape needs at
// least one point.
bool Parser::parsePoints(const char* text, std::vector<Vec2>* out) {
    std::string_view s = text ? text : "";
    size_t pos = 0;
    while (true) {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n')) ++pos;
        if (pos >= s.size()) break;
        size_t end = pos;
        while (end < s.size() && s[end] != ' ' && s[end] != '\t' && s[end] != '\r' && s[end] != '\n') ++end;
        std::string_view pair = s.substr(pos, end - pos);
        size_t comma = pair.find(',');
        Vec2 p;
        if (comma == std::string_view::npos || !parseFloatText(pair.substr(0, comma), &p.x) ||
            !parseFloatText(pair.substr(comma + 1), &p.y))
            return fail("bad point \"%.40s\"", std::string(pair.substr(0, 40)).c_str());
        if (out->size() >= kTmxMaxPoints) return fail("more than %zu points in one shape", kTmxMaxPoints);
        out->push_back(p);
        pos = end;
    }
    if (out->empty()) return fail("a polygon or polyline without points");
    return true;
}

// Fills one object from its attributes, properties and shape element. Its error messages don't
// name the object, because parseObjectGroup wraps them with the group's name and the object's id.
bool Parser::parseObject(const XMLElement* e, TmxObject* o) {
    o->name = str(e, "name");
    o->type = attr(e, "type") ? str(e, "type") : str(e, "class");
    // Only a warning: the object is still loaded from what its own element says, with defaults for
    // the rest.
    if (attr(e, "template"))
        ENG_WARN("TMX %s: object %s uses a template, which is not read", label_.c_str(), str(e, "id").c_str());
    const char* g = attr(e, "gid");
    if (g) {
        if (!parseUint32Text(g, &o->gid)) return fail("object has a bad gid \"%.40s\"", g);
        o->gid &= ~kTmxRotateHex120;
    }
    if (!readInt(e, "id", 0, &o->id, 0, std::numeric_limits<int>::max()) || !readFloat(e, "x", 0, &o->x) ||
        !readFloat(e, "y", 0, &o->y) || !readFloat(e, "width", 0, &o->width) ||
        !readFloat(e, "height", 0, &o->height) || !readFloat(e, "rotation", 0, &o->rotation) ||
        !readVisible(e, &o->visible))
        return false;
    if (!parseProperties(e, &o->properties)) return false;
    // The shape is given by which child element is present, and the first match in this chain
    // wins. An object with none of them is a rectangle, including a tile object, so test gid and
    // not shape to tell tile objects apart.
    if (e->FirstChildElement("ellipse")) {
        o->shape = TmxShape::Ellipse;
    } else if (e->FirstChildElement("point")) {
        o->shape = TmxShape::Point;
    } else if (const XMLElement* poly = e->FirstChildElement("polygon")) {
        o->shape = TmxShape::Polygon;
        if (!parsePoints(attr(poly, "points"), &o->points)) return false;
    } else if (const XMLElement* line = e->FirstChildElement("polyline")) {
        o->shape = TmxShape::Polyline;
        if (!parsePoints(attr(line, "points"), &o->points)) return false;
    } else if (const XMLElement* text = e->FirstChildElement("text")) {
        o->shape = TmxShape::Text;
        if (text->GetText()) o->text = text->GetText();
    } else {
        o->shape = TmxShape::Rectangle;
    }
    return true;
}

// Follows the same steps as parseLayer: take an order number, merge the inherited offset, opacity
// and visibility, and add the group to the map only when all its objects were read.
bool Parser::parseObjectGroup(const XMLElement* e, Vec2 offset, float opacity, bool visible) {
    TmxObjectGroup group;
    group.name = str(e, "name");
    group.order = order_++;
    float ox = 0, oy = 0, op = 1;
    bool vis = true;
    if (!readInt(e, "id", 0, &group.id, 0, std::numeric_limits<int>::max()) || !readFloat(e, "offsetx", 0, &ox) ||
        !readFloat(e, "offsety", 0, &oy) || !readOpacity(e, &op) || !readVisible(e, &vis))
        return false;
    if (const char* c = attr(e, "color")) {
        if (!parseColorText(c, &group.color)) return fail("object group \"%.60s\" has a bad color", group.name.c_str());
    }
    group.offset = Vec2(offset.x + ox, offset.y + oy);
    group.opacity = opacity * op;
    group.visible = visible && vis;
    if (!parseProperties(e, &group.properties)) return false;
    for (const XMLElement* o = e->FirstChildElement("object"); o; o = o->NextSiblingElement("object")) {
        if (group.objects.size() >= 1000000) return fail("object group \"%.60s\" has too many objects", group.name.c_str());
        TmxObject obj;
        if (!parseObject(o, &obj)) {
            // The message is copied before error_ is cleared because it becomes part of the new
            // one, which adds the group and the object.
            std::string inner = error_;
            error_.clear();
            return fail("object group \"%.60s\", object %s: %s", group.name.c_str(), str(o, "id").c_str(), inner.c_str());
        }
        group.objects.push_back(std::move(obj));
    }
    map_->objectGroups.push_back(std::move(group));
    return true;
}

// Walks the children in file order and calls itself for nested groups, passing the combined
// offset, opacity and visibility down. Groups leave no entry of their own in the map, and elements
// with other names are skipped. The root is depth 0, so 32 levels of groups are read and the 33rd
// is refused, which bounds the recursion.
bool Parser::parseChildren(const XMLElement* parent, Vec2 offset, float opacity, bool visible, int depth) {
    if (depth > 32) return fail("layer groups nest too deeply");
    for (const XMLElement* c = parent->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* n = c->Name();
        if (std::strcmp(n, "tileset") == 0) {
            // Tilesets count only directly under <map>. Inside a group they are passed over
            // without an error.
            if (depth == 0 && !parseTileset(c)) return false;
        } else if (std::strcmp(n, "layer") == 0) {
            if (!parseLayer(c, offset, opacity, visible)) return false;
        } else if (std::strcmp(n, "objectgroup") == 0) {
            if (!parseObjectGroup(c, offset, opacity, visible)) return false;
        } else if (std::strcmp(n, "group") == 0) {
            float ox = 0, oy = 0, op = 1;
            bool vis = true;
            if (!readFloat(c, "offsetx", 0, &ox) || !readFloat(c, "offsety", 0, &oy) || !readOpacity(c, &op) ||
                !readVisible(c, &vis))
                return false;
            if (!parseChildren(c, Vec2(offset.x + ox, offset.y + oy), opacity * op, visible && vis, depth + 1))
                return false;
        } else if (std::strcmp(n, "imagelayer") == 0) {
            // The number is used up although nothing is stored, so the orders of later layers
            // still match the file. A layer, an image layer and an object group starting at n get
            // n, nothing and n + 2.
            ++order_;
            ENG_LOGD("TMX %s: image layer \"%s\" is not read", label_.c_str(), str(c, "name").c_str());
        }
    }
    return true;
}

// Accepts 0 as "no tile" and otherwise asks for a tileset that has the tile. It depends on the
// sorted tileset list, so it must not be called while the children are still being read.
bool Parser::checkGid(uint32_t gid, const char* where) {
    uint32_t id = tmxGidId(gid);
    if (id == 0) return true;
    const TmxTileset* ts = map_->tilesetForGid(id);
    if (!ts || !ts->hasTile(id - ts->firstGid))
        return fail("%s uses gid %u, which no tileset holds", where, id);
    return true;
}

std::unique_ptr<TmxMapInfo> Parser::run(const void* data, size_t size) {
    auto map = std::make_unique<TmxMapInfo>();
    map->folder = folder_;
    // The parse methods write through this plain pointer, while the local unique_ptr keeps
    // ownership until finish hands it over.
    map_ = map.get();
    // Every exit goes through here, and only error_ decides between a map and null. A step that
    // stops the load must therefore have set a message first, or a partly filled map would be
    // returned as good.
    auto finish = [&]() -> std::unique_ptr<TmxMapInfo> {
        if (!error_.empty()) {
            ENG_ERROR("TMX %s: %s", label_.c_str(), error_.c_str());
            return nullptr;
        }
        return std::move(map);
    };
    if (!data || size == 0) {
        fail("empty input");
        return finish();
    }
    if (size > kTmxMaxFileBytes) {
        fail("input is larger than %zu bytes", kTmxMaxFileBytes);
        return finish();
    }
    // The elements passed around below point into this document, so it has to outlive the whole
    // walk. What the map keeps is copied out of it.
    XMLDocument doc;
    if (doc.Parse(static_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) {
        fail("not valid XML: %.160s", doc.ErrorStr());
        return finish();
    }
    const XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "map") != 0) {
        fail("no <map> root element");
        return finish();
    }
    std::string orientation = str(root, "orientation");
    if (orientation == "orthogonal" || orientation.empty()) map->orientation = TmxOrientation::Orthogonal;
    else if (orientation == "isometric") map->orientation = TmxOrientation::Isometric;
    else {
        fail("orientation \"%.40s\" is not supported (orthogonal and isometric are)", orientation.c_str());
        return finish();
    }
    std::string order = str(root, "renderorder");
    if (order.empty() || order == "right-down") map->renderOrder = TmxRenderOrder::RightDown;
    else if (order == "right-up") map->renderOrder = TmxRenderOrder::RightUp;
    else if (order == "left-down") map->renderOrder = TmxRenderOrder::LeftDown;
    else if (order == "left-up") map->renderOrder = TmxRenderOrder::LeftUp;
    else {
        fail("unknown renderorder \"%.40s\"", order.c_str());
        return finish();
    }
    bool infinite = false;
    if (const char* inf = attr(root, "infinite")) parseBoolText(inf, &infinite);
    if (infinite) {
        fail("infinite maps are not supported");
        return finish();
    }
    if (!readInt(root, "width", 0, &map->width, 1, kTmxMaxDimension) ||
        !readInt(root, "height", 0, &map->height, 1, kTmxMaxDimension) ||
        !readInt(root, "tilewidth", 0, &map->tileWidth, 1, kTmxMaxTileSize) ||
        !readInt(root, "tileheight", 0, &map->tileHeight, 1, kTmxMaxTileSize))
        return finish();
    // Widened before multiplying: both sides may be 65536, and their product of 4,294,967,296
    // doesn't fit in an int. This has to come before parseChildren, whose layers are limited by
    // the map's size.
    if (static_cast<int64_t>(map->width) * map->height > kTmxMaxMapTiles) {
        fail("map of %d x %d tiles is larger than %lld tiles", map->width, map->height, (long long)kTmxMaxMapTiles);
        return finish();
    }
    if (const char* bg = attr(root, "backgroundcolor")) {
        if (!parseColorText(bg, &map->backgroundColor)) {
            fail("bad backgroundcolor \"%.40s\"", bg);
            return finish();
        }
        // Set only after the color was read, so the flag tells a color given in the file from the
        // default one.
        map->hasBackgroundColor = true;
    }
    if (!parseProperties(root, &map->properties) || !parseChildren(root, Vec2(), 1, true, 0)) return finish();

    std::stable_sort(map->tilesets.begin(), map->tilesets.end(),
                     [](const TmxTileset& a, const TmxTileset& b) { return a.firstGid < b.firstGid; });
    // After sorting, equal first gids are neighbors, so comparing each tileset with the one before
    // finds them all. Two with the same start would make the owner of a gid ambiguous.
    for (size_t i = 1; i < map->tilesets.size(); ++i)
        if (map->tilesets[i].firstGid == map->tilesets[i - 1].firstGid) {
            fail("two tilesets start at gid %u", map->tilesets[i].firstGid);
            return finish();
        }
    // Gids are checked here and not in parseLayer because a tileset may come after the layers that
    // use it, and the search needs the sorted list.
    for (const TmxTileLayer& layer : map->layers) {
        std::string where = "layer \"" + layer.name.substr(0, 60) + "\"";
        uint32_t lastOk = 0;
        for (uint32_t g : layer.gids) {
            uint32_t id = tmxGidId(g);
            // Skips the lookup for runs of one tile, which are common in maps. Starting at 0 also
            // skips leading empty cells. In 5, 5, 0, 5 the second 5 is skipped, and the last is
            // looked up again because the 0 came between.
            if (id == lastOk) continue;
            if (!checkGid(g, where.c_str())) return finish();
            lastOk = id;
        }
    }
    for (const TmxObjectGroup& group : map->objectGroups)
        for (const TmxObject& o : group.objects) {
            std::string where = "object " + std::to_string(o.id) + " of \"" + group.name.substr(0, 60) + "\"";
            if (!checkGid(o.gid, where.c_str())) return finish();
        }
    return finish();
}

}  // namespace tmx

using namespace tmx;

uint32_t TmxTileLayer::gidAt(int col, int row) const {
    // Tested before the casts, because a negative column or row would turn into a huge unsigned
    // index. With a width of 4, column 1 of row 2 is index 2 * 4 + 1 = 9.
    if (col < 0 || row < 0 || col >= width || row >= height) return 0;
    size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col);
    return i < gids.size() ? gids[i] : 0;
}

size_t TmxTileLayer::nonEmptyCount() const {
    size_t n = 0;
    for (uint32_t g : gids)
        if (tmxGidId(g) != 0) ++n;
    return n;
}

// The pointer refers into the objects vector, so it is good only while the group exists and the
// vector is unchanged. The name must match exactly, including case.
const TmxObject* TmxObjectGroup::findObject(const std::string& n) const {
    for (const TmxObject& o : objects)
        if (o.name == n) return &o;
    return nullptr;
}

// Returns the first match in file order, so a later layer of the same name is not reachable this
// way, even if it sat in a different group.
const TmxTileLayer* TmxMapInfo::layer(const std::string& name) const {
    for (const TmxTileLayer& l : layers)
        if (l.name == name) return &l;
    return nullptr;
}

const TmxObjectGroup* TmxMapInfo::objectGroup(const std::string& name) const {
    for (const TmxObjectGroup& g : objectGroups)
        if (g.name == name) return &g;
    return nullptr;
}

const TmxTileset* TmxMapInfo::tilesetForGid(uint32_t gid) const {
    uint32_t id = tmxGidId(gid);
    if (id == 0 || tilesets.empty()) return nullptr;
    // Finds the first tileset that starts after the id, and the one before it is the candidate.
    // With first gids 1 and 101, id 100 lands on the second and steps back to the first as local
    // id 99, while id 101 goes to the second as local id 0.
    auto it = std::upper_bound(tilesets.begin(), tilesets.end(), id,
                               [](uint32_t v, const TmxTileset& t) { return v < t.firstGid; });
    // The id is below the first tileset's start, so there is nothing to step back to.
    if (it == tilesets.begin()) return nullptr;
    --it;
    // A gap between two tilesets also leads to the lower one, so the candidate must confirm that
    // it has the tile.
    return it->hasTile(id - it->firstGid) ? &*it : nullptr;
}

std::unique_ptr<TmxMapInfo> TmxMapInfo::parse(const void* data, size_t size, const std::string& folder,
                                              const TmxFileReader& reader, const std::string& label) {
    // Each call gets its own Parser, so the order counter, tile total and error text aren't
    // carried from one map to the next. Without a label, messages name the folder followed by
    // "<xml>".
    Parser parser(folder, reader, label.empty() ? withSlash(folder) + "<xml>" : label);
    return parser.run(data, size);
}

// Hashes the gids alone. Flipping a tile changes the input, but the name, offset and dimensions
// don't take part, so a 2 x 3 and a 3 x 2 layer with the same gid list give the same value. The
// multiplication relies on unsigned 32-bit wraparound.
uint32_t tmxLayerChecksum(const TmxTileLayer& layer) {
    uint32_t h = 2166136261u;
    for (uint32_t g : layer.gids) {
        for (int i = 0; i < 4; ++i) {
            h ^= (g >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    }
    return h;
}

const char* tmxOrientationName(TmxOrientation o) {
    return o == TmxOrientation::Isometric ? "isometric" : "orthogonal";
}

const char* tmxRenderOrderName(TmxRenderOrder o) {
    switch (o) {
        case TmxRenderOrder::RightDown: return "right-down";
        case TmxRenderOrder::RightUp: return "right-up";
        case TmxRenderOrder::LeftDown: return "left-down";
        case TmxRenderOrder::LeftUp: return "left-up";
    }
    // Reached only by a value outside the enum, such as a bad cast. It falls back to the name of
    // the default order, so callers get a valid string and not null.
    return "right-down";
}

const char* tmxPropertyTypeName(TmxPropertyType t) {
    switch (t) {
        case TmxPropertyType::String: return "string";
        case TmxPropertyType::Int: return "int";
        case TmxPropertyType::Float: return "float";
        case TmxPropertyType::Bool: return "bool";
        case TmxPropertyType::Color: return "color";
        case TmxPropertyType::File: return "file";
        case TmxPropertyType::Object: return "object";
        case TmxPropertyType::Class: return "class";
    }
    return "string";
}

// The strings are literals, so the returned pointer stays valid for the whole run and must not be
// freed.
const char* tmxShapeName(TmxShape s) {
    switch (s) {
        case TmxShape::Rectangle: return "rectangle";
        case TmxShape::Point: return "point";
        case TmxShape::Ellipse: return "ellipse";
        case TmxShape::Polygon: return "polygon";
        case TmxShape::Polyline: return "polyline";
        case TmxShape::Text: return "text";
    }
    return "rectangle";
}

}  // namespace eng
