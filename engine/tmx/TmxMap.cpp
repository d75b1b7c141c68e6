#include "engine/tmx/TmxMap.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/base/Log.h"
#include "engine/base/PathName.h"

namespace eng {

// ---------------------------------------------------------------------------------------
// Small text helpers

namespace {

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

bool parseInt64(std::string_view s, int64_t* out) {
    s = trim(s);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseIntText(std::string_view s, int* out) {
    int64_t v = 0;
    if (!parseInt64(s, &v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parseUint32Text(std::string_view s, uint32_t* out) {
    int64_t v = 0;
    if (!parseInt64(s, &v) || v < 0 || v > 0xFFFFFFFFll) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool parseFloatText(std::string_view s, float* out) {
    s = trim(s);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    if (!std::isfinite(v) || std::fabs(v) > 1e30) return false;
    *out = static_cast<float>(v);
    return true;
}

bool parseBoolText(std::string_view s, bool* out) {
    s = trim(s);
    if (s == "true" || s == "1") { *out = true; return true; }
    if (s == "false" || s == "0") { *out = false; return true; }
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#AARRGGBB", "#RRGGBB" (the '#' optional).
bool parseColorText(std::string_view s, Color4B* out) {
    s = trim(s);
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    if (s.size() != 6 && s.size() != 8) return false;
    uint8_t bytes[4];
    size_t n = s.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    if (n == 4) *out = Color4B(bytes[1], bytes[2], bytes[3], bytes[0]);
    else *out = Color4B(bytes[0], bytes[1], bytes[2], 255);
    return true;
}

std::string withSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

std::string dirName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------------------
// base64 and inflate

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes standard base64, skipping white space. Padding is optional but, when present,
// must end the text. Decoding stops with false (and *tooLong set) once more than `maxOut`
// bytes would result.
bool decodeBase64(std::string_view text, size_t maxOut, std::vector<uint8_t>* out, bool* tooLong) {
    out->clear();
    *tooLong = false;
    uint32_t acc = 0;
    int bits = 0, quad = 0, pad = 0;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++pad;
            if (pad > 2) return false;
            continue;
        }
        if (pad > 0) return false;  // data after padding
        int v = base64Value(c);
        if (v < 0) return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        quad = (quad + 1) & 3;
        if (bits >= 8) {
            bits -= 8;
            if (out->size() >= maxOut) {
                *tooLong = true;
                return false;
            }
            out->push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // A lone sixth of a byte group cannot come from any input; padding must complete a group.
    if (quad == 1) return false;
    if (pad > 0 && ((quad + pad) & 3) != 0) return false;
    return true;
}

// Inflates a zlib or gzip stream into exactly `expected` bytes.
bool inflateExact(const std::vector<uint8_t>& in, bool gzip, size_t expected,
                  std::vector<uint8_t>* out, std::string* why) {
    out->assign(expected, 0);
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, gzip ? 15 + 16 : 15) != Z_OK) {
        *why = "cannot start the decompressor";
        return false;
    }
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out->data();
    zs.avail_out = static_cast<uInt>(expected);
    int rc = inflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    bool ok = false;
    if (rc == Z_STREAM_END) {
        if (produced == expected) ok = true;
        else *why = "decoded data is shorter than the layer (" + std::to_string(produced) + " of " +
                    std::to_string(expected) + " bytes)";
    } else if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
        *why = std::string("compressed data is corrupt") + (zs.msg ? std::string(": ") + zs.msg : "");
    } else if (zs.avail_out == 0) {
        *why = "decoded data is longer than the layer";
    } else {
        *why = "compressed data is truncated";
    }
    inflateEnd(&zs);
    return ok;
}

// ---------------------------------------------------------------------------------------
// The parser

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

const char* attr(const XMLElement* e, const char* name) { return e->Attribute(name); }

class Parser {
public:
    Parser(std::string folder, const TmxFileReader& reader, std::string label)
        : folder_(withSlash(folder)), reader_(reader), label_(std::move(label)) {}

    std::unique_ptr<TmxMapInfo> run(const void* data, size_t size);

private:
    bool fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!error_.empty()) return false;
        char buf[512];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        error_ = buf;
        return false;
    }

    bool readInt(const XMLElement* e, const char* name, int def, int* out, int lo, int hi) {
        const char* v = attr(e, name);
        if (!v) { *out = def; return true; }
        if (!parseIntText(v, out)) return fail("<%s> %s=\"%.40s\" is not an integer", e->Name(), name, v);
        if (*out < lo || *out > hi) return fail("<%s> %s=%d is out of range [%d, %d]", e->Name(), name, *out, lo, hi);
        return true;
    }
    bool readFloat(const XMLElement* e, const char* name, float def, float* out) {
        const char* v = attr(e, name);
        if (!v) { *out = def; return true; }
        if (!parseFloatText(v, out)) return fail("<%s> %s=\"%.40s\" is not a number", e->Name(), name, v);
        return true;
    }
    bool readVisible(const XMLElement* e, bool* out) {
        const char* v = attr(e, "visible");
        if (!v) { *out = true; return true; }
        if (!parseBoolText(v, out)) return fail("<%s> visible=\"%.40s\" is not 0 or 1", e->Name(), v);
        return true;
    }
    bool readOpacity(const XMLElement* e, float* out) {
        if (!readFloat(e, "opacity", 1, out)) return false;
        *out = std::clamp(*out, 0.0f, 1.0f);
        return true;
    }
    static std::string str(const XMLElement* e, const char* name) {
        const char* v = attr(e, name);
        return v ? std::string(v) : std::string();
    }

    bool parseProperties(const XMLElement* owner, TmxProperties* out);
    bool parseTilesetBody(const XMLElement* ts, const std::string& imageFolder, TmxTileset* out);
    bool parseTileset(const XMLElement* e);
    bool parseLayer(const XMLElement* e, Vec2 offset, float opacity, bool visible);
    bool parseLayerData(const XMLElement* data, TmxTileLayer* layer);
    bool parseObjectGroup(const XMLElement* e, Vec2 offset, float opacity, bool visible);
    bool parseObject(const XMLElement* e, TmxObject* out);
    bool parsePoints(const char* text, std::vector<Vec2>* out);
    bool parseChildren(const XMLElement* parent, Vec2 offset, float opacity, bool visible, int depth);
    bool checkGid(uint32_t gid, const char* where);
    bool resolveImage(const std::string& source, const std::string& imageFolder, std::string* path);

    std::string folder_;
    const TmxFileReader& reader_;
    std::string label_;
    std::string error_;
    TmxMapInfo* map_ = nullptr;
    int order_ = 0;
    int64_t totalTiles_ = 0;
};

bool Parser::parseProperties(const XMLElement* owner, TmxProperties* out) {
    for (const XMLElement* props = owner->FirstChildElement("properties"); props;
         props = props->NextSiblingElement("properties")) {
        for (const XMLElement* p = props->FirstChildElement("property"); p;
             p = p->NextSiblingElement("property")) {
            TmxProperty prop;
            prop.name = str(p, "name");
            std::string type = str(p, "type");
            const char* value = attr(p, "value");
            if (value) prop.value = value;
            else if (p->GetText()) prop.value = p->GetText();  // multi-line strings
            bool ok = true;
            if (type.empty() || type == "string") {
                prop.type = TmxPropertyType::String;
            } else if (type == "int") {
                int v;
                prop.type = TmxPropertyType::Int;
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

bool Parser::resolveImage(const std::string& source, const std::string& imageFolder, std::string* path) {
    path->clear();
    if (source.empty()) return true;
    if (!isPlainRelativePath(source)) {
        ENG_WARN("TMX %s: image \"%s\" is not a plain relative path; its tiles are not drawn",
                 label_.c_str(), source.c_str());
        return true;
    }
    *path = imageFolder + source;
    return true;
}

bool Parser::parseTilesetBody(const XMLElement* ts, const std::string& imageFolder, TmxTileset* out) {
    out->name = str(ts, "name");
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
        if (!readInt(img, "width", 0, &out->imageWidth, 0, 1 << 20) ||
            !readInt(img, "height", 0, &out->imageHeight, 0, 1 << 20))
            return false;
        resolveImage(out->imageSource, imageFolder, &out->imagePath);
        if (out->tileWidth <= 0 || out->tileHeight <= 0)
            return fail("tileset \"%.60s\" has no tile size", out->name.c_str());
        // Older files omit the count; work it out from the image.
        if (out->columns < 0 && out->imageWidth > 0)
            out->columns = std::max(0, (out->imageWidth - 2 * out->margin + out->spacing) /
                                           (out->tileWidth + out->spacing));
        if (out->tileCount < 0 && out->columns >= 0 && out->imageHeight > 0) {
            int rows = std::max(0, (out->imageHeight - 2 * out->margin + out->spacing) /
                                       (out->tileHeight + out->spacing));
            out->tileCount = out->columns * rows;
        }
        if (out->tileCount < 0) return fail("tileset \"%.60s\" gives neither tilecount nor image size", out->name.c_str());
        if (out->columns <= 0 && out->tileCount > 0)
            return fail("tileset \"%.60s\" has tiles but no columns", out->name.c_str());
    }
    for (const XMLElement* t = ts->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
        TmxTile tile;
        int id = 0;
        if (!attr(t, "id")) return fail("tileset \"%.60s\" has a <tile> without id", out->name.c_str());
        if (!readInt(t, "id", 0, &id, 0, static_cast<int>(~kTmxFlagMask))) return false;
        tile.id = static_cast<uint32_t>(id);
        tile.type = attr(t, "type") ? str(t, "type") : str(t, "class");
        if (!parseProperties(t, &tile.properties)) return false;
        if (const XMLElement* img = t->FirstChildElement("image")) {
            tile.imageSource = str(img, "source");
            if (!readInt(img, "width", 0, &tile.imageWidth, 0, 1 << 20) ||
                !readInt(img, "height", 0, &tile.imageHeight, 0, 1 << 20))
                return false;
            resolveImage(tile.imageSource, imageFolder, &tile.imagePath);
        }
        if (!out->isImageCollection() && static_cast<int64_t>(tile.id) >= out->tileCount)
            return fail("tileset \"%.60s\": tile id %u is beyond its %d tiles", out->name.c_str(), tile.id,
                        out->tileCount);
        out->tiles.push_back(std::move(tile));
    }
    std::stable_sort(out->tiles.begin(), out->tiles.end(),
                     [](const TmxTile& a, const TmxTile& b) { return a.id < b.id; });
    for (size_t i = 1; i < out->tiles.size(); ++i)
        if (out->tiles[i].id == out->tiles[i - 1].id)
            return fail("tileset \"%.60s\": tile id %u appears twice", out->name.c_str(), out->tiles[i].id);
    if (out->isImageCollection()) {
        if (out->tileCount < 0) out->tileCount = static_cast<int>(out->tiles.size());
        if (out->columns < 0) out->columns = 0;
    }
    return true;
}

bool Parser::parseTileset(const XMLElement* e) {
    if (map_->tilesets.size() >= 4096) return fail("too many tilesets");
    TmxTileset ts;
    int firstGid = 0;
    if (!attr(e, "firstgid")) return fail("<tileset> without firstgid");
    if (!readInt(e, "firstgid", 0, &firstGid, 1, static_cast<int>(~kTmxFlagMask))) return false;
    ts.firstGid = static_cast<uint32_t>(firstGid);
    ts.source = str(e, "source");
    if (ts.source.empty()) {
        if (!parseTilesetBody(e, folder_, &ts)) return false;
    } else {
        if (!isPlainRelativePath(ts.source))
            return fail("tileset source \"%.120s\" is not a plain relative path", ts.source.c_str());
        std::string path = folder_ + ts.source;
        std::vector<uint8_t> bytes;
        if (!reader_ || !reader_(path, &bytes)) return fail("cannot read tileset \"%.200s\"", path.c_str());
        if (bytes.size() > kTmxMaxFileBytes) return fail("tileset \"%.200s\" is too large", path.c_str());
        XMLDocument doc;
        if (doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS)
            return fail("tileset \"%.200s\" is not valid XML: %.120s", path.c_str(), doc.ErrorStr());
        const XMLElement* root = doc.RootElement();
        if (!root || std::strcmp(root->Name(), "tileset") != 0)
            return fail("tileset \"%.200s\" has no <tileset> root", path.c_str());
        if (!parseTilesetBody(root, folder_ + dirName(ts.source), &ts)) return false;
    }
    map_->tilesets.push_back(std::move(ts));
    return true;
}

bool Parser::parseLayerData(const XMLElement* data, TmxTileLayer* layer) {
    const size_t count = static_cast<size_t>(layer->width) * static_cast<size_t>(layer->height);
    std::string encoding = str(data, "encoding");
    std::string compression = str(data, "compression");
    if (data->FirstChildElement("chunk")) return fail("layer \"%.60s\": chunked (infinite) data is not supported", layer->name.c_str());
    layer->gids.clear();
    layer->gids.reserve(count);
    if (encoding.empty()) {
        if (!compression.empty()) return fail("layer \"%.60s\": compression without encoding", layer->name.c_str());
        for (const XMLElement* t = data->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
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
        while (pos <= s.size()) {
            size_t comma = s.find(',', pos);
            if (comma == std::string_view::npos) comma = s.size();
            std::string_view tok = trim(s.substr(pos, comma - pos));
            bool last = comma == s.size();
            if (tok.empty()) {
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
        size_t maxRaw = compression.empty() ? bytes : std::min<size_t>(s.size(), kTmxMaxFileBytes);
        bool tooLong = false;
        if (!decodeBase64(s, maxRaw, &raw, &tooLong)) {
            if (tooLong) return fail("layer \"%.60s\": decoded data is longer than the layer", layer->name.c_str());
            return fail("layer \"%.60s\": bad base64 data", layer->name.c_str());
        }
        std::vector<uint8_t> plain;
        if (compression.empty()) {
            plain.swap(raw);
        } else if (compression == "zlib" || compression == "gzip") {
            std::string why;
            if (!inflateExact(raw, compression == "gzip", bytes, &plain, &why))
                return fail("layer \"%.60s\": %s", layer->name.c_str(), why.c_str());
        } else {
            return fail("layer \"%.60s\": compression \"%.20s\" is not supported", layer->name.c_str(),
                        compression.c_str());
        }
        if (plain.size() != bytes)
            return fail("layer \"%.60s\": data holds %zu bytes, %zu expected", layer->name.c_str(), plain.size(), bytes);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* b = &plain[i * 4];
            layer->gids.push_back(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                  (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
        }
    } else {
        return fail("layer \"%.60s\": encoding \"%.20s\" is not supported", layer->name.c_str(), encoding.c_str());
    }
    if (layer->gids.size() != count)
        return fail("layer \"%.60s\": %zu gids, %d x %d = %zu expected", layer->name.c_str(), layer->gids.size(),
                    layer->width, layer->height, count);
    for (uint32_t& g : layer->gids) g &= ~kTmxRotateHex120;
    return true;
}

bool Parser::parseLayer(const XMLElement* e, Vec2 offset, float opacity, bool visible) {
    TmxTileLayer layer;
    layer.name = str(e, "name");
    layer.order = order_++;
    float ox = 0, oy = 0, op = 1;
    bool vis = true;
    if (!readInt(e, "id", 0, &layer.id, 0, std::numeric_limits<int>::max()) ||
        !readInt(e, "width", map_->width, &layer.width, 0, kTmxMaxDimension) ||
        !readInt(e, "height", map_->height, &layer.height, 0, kTmxMaxDimension) ||
        !readFloat(e, "offsetx", 0, &ox) || !readFloat(e, "offsety", 0, &oy) || !readOpacity(e, &op) ||
        !readVisible(e, &vis))
        return false;
    if (layer.width > map_->width || layer.height > map_->height)
        return fail("layer \"%.60s\" (%d x %d) is bigger than the map (%d x %d)", layer.name.c_str(), layer.width,
                    layer.height, map_->width, map_->height);
    totalTiles_ += static_cast<int64_t>(layer.width) * layer.height;
    if (totalTiles_ > kTmxMaxTotalTiles) return fail("the tile layers hold more than %lld tiles", (long long)kTmxMaxTotalTiles);
    layer.offset = Vec2(offset.x + ox, offset.y + oy);
    layer.opacity = opacity * op;
    layer.visible = visible && vis;
    if (!parseProperties(e, &layer.properties)) return false;
    const XMLElement* data = e->FirstChildElement("data");
    if (!data) return fail("layer \"%.60s\" has no <data>", layer.name.c_str());
    if (!parseLayerData(data, &layer)) return false;
    map_->layers.push_back(std::move(layer));
    return true;
}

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

bool Parser::parseObject(const XMLElement* e, TmxObject* o) {
    o->name = str(e, "name");
    o->type = attr(e, "type") ? str(e, "type") : str(e, "class");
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
            std::string inner = error_;
            error_.clear();
            return fail("object group \"%.60s\", object %s: %s", group.name.c_str(), str(o, "id").c_str(), inner.c_str());
        }
        group.objects.push_back(std::move(obj));
    }
    map_->objectGroups.push_back(std::move(group));
    return true;
}

bool Parser::parseChildren(const XMLElement* parent, Vec2 offset, float opacity, bool visible, int depth) {
    if (depth > 32) return fail("layer groups nest too deeply");
    for (const XMLElement* c = parent->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* n = c->Name();
        if (std::strcmp(n, "tileset") == 0) {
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
            ++order_;
            ENG_LOGD("TMX %s: image layer \"%s\" is not read", label_.c_str(), str(c, "name").c_str());
        }
    }
    return true;
}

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
    map_ = map.get();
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
    if (static_cast<int64_t>(map->width) * map->height > kTmxMaxMapTiles) {
        fail("map of %d x %d tiles is larger than %lld tiles", map->width, map->height, (long long)kTmxMaxMapTiles);
        return finish();
    }
    if (const char* bg = attr(root, "backgroundcolor")) {
        if (!parseColorText(bg, &map->backgroundColor)) {
            fail("bad backgroundcolor \"%.40s\"", bg);
            return finish();
        }
        map->hasBackgroundColor = true;
    }
    if (!parseProperties(root, &map->properties) || !parseChildren(root, Vec2(), 1, true, 0)) return finish();

    std::stable_sort(map->tilesets.begin(), map->tilesets.end(),
                     [](const TmxTileset& a, const TmxTileset& b) { return a.firstGid < b.firstGid; });
    for (size_t i = 1; i < map->tilesets.size(); ++i)
        if (map->tilesets[i].firstGid == map->tilesets[i - 1].firstGid) {
            fail("two tilesets start at gid %u", map->tilesets[i].firstGid);
            return finish();
        }
    for (const TmxTileLayer& layer : map->layers) {
        std::string where = "layer \"" + layer.name.substr(0, 60) + "\"";
        uint32_t lastOk = 0;
        for (uint32_t g : layer.gids) {
            uint32_t id = tmxGidId(g);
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

}  // namespace

// ---------------------------------------------------------------------------------------
// Public pieces

int TmxProperty::asInt(int def) const {
    int v = 0;
    if (parseIntText(value, &v)) return v;
    float f = 0;
    if (parseFloatText(value, &f) && f >= -2147483648.0f && f < 2147483648.0f) return static_cast<int>(f);
    bool b = false;
    if (parseBoolText(value, &b)) return b ? 1 : 0;
    return def;
}

float TmxProperty::asFloat(float def) const {
    float f = 0;
    return parseFloatText(value, &f) ? f : def;
}

bool TmxProperty::asBool(bool def) const {
    bool b = false;
    return parseBoolText(value, &b) ? b : def;
}

Color4B TmxProperty::asColor(Color4B def) const {
    Color4B c;
    return parseColorText(value, &c) ? c : def;
}

const TmxProperty* TmxProperties::find(const std::string& name) const {
    for (const TmxProperty& p : items_)
        if (p.name == name) return &p;
    return nullptr;
}

std::string TmxProperties::getString(const std::string& name, const std::string& def) const {
    const TmxProperty* p = find(name);
    return p ? p->value : def;
}
int TmxProperties::getInt(const std::string& name, int def) const {
    const TmxProperty* p = find(name);
    return p ? p->asInt(def) : def;
}
float TmxProperties::getFloat(const std::string& name, float def) const {
    const TmxProperty* p = find(name);
    return p ? p->asFloat(def) : def;
}
bool TmxProperties::getBool(const std::string& name, bool def) const {
    const TmxProperty* p = find(name);
    return p ? p->asBool(def) : def;
}

const TmxTile* TmxTileset::tile(uint32_t localId) const {
    auto it = std::lower_bound(tiles.begin(), tiles.end(), localId,
                               [](const TmxTile& t, uint32_t id) { return t.id < id; });
    return it != tiles.end() && it->id == localId ? &*it : nullptr;
}

bool TmxTileset::hasTile(uint32_t localId) const {
    if (isImageCollection()) return tile(localId) != nullptr;
    return static_cast<int64_t>(localId) < tileCount;
}

Rect TmxTileset::tileRect(uint32_t localId) const {
    if (isImageCollection() || columns <= 0 || !hasTile(localId)) return {};
    int col = static_cast<int>(localId % static_cast<uint32_t>(columns));
    int row = static_cast<int>(localId / static_cast<uint32_t>(columns));
    return Rect(static_cast<float>(margin + col * (tileWidth + spacing)),
                static_cast<float>(margin + row * (tileHeight + spacing)), static_cast<float>(tileWidth),
                static_cast<float>(tileHeight));
}

uint32_t TmxTileLayer::gidAt(int col, int row) const {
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

const TmxObject* TmxObjectGroup::findObject(const std::string& n) const {
    for (const TmxObject& o : objects)
        if (o.name == n) return &o;
    return nullptr;
}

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
    auto it = std::upper_bound(tilesets.begin(), tilesets.end(), id,
                               [](uint32_t v, const TmxTileset& t) { return v < t.firstGid; });
    if (it == tilesets.begin()) return nullptr;
    --it;
    return it->hasTile(id - it->firstGid) ? &*it : nullptr;
}

std::unique_ptr<TmxMapInfo> TmxMapInfo::parse(const void* data, size_t size, const std::string& folder,
                                              const TmxFileReader& reader, const std::string& label) {
    Parser parser(folder, reader, label.empty() ? withSlash(folder) + "<xml>" : label);
    return parser.run(data, size);
}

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
