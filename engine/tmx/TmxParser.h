// The TMX parser's state, shared by the map parser (TmxMap.cpp) and the tileset parser
// (TmxTileset.cpp). Not part of the engine's interface: include TmxMap.h.
#pragma once

#include <tinyxml2.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/tmx/TmxMap.h"
#include "engine/tmx/TmxText.h"

namespace eng::tmx {

using tinyxml2::XMLDocument;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Null when the attribute is absent. The text belongs to the XML document and lasts only as long
// as it does.
inline const char* attr(const XMLElement* e, const char* name) { return e->Attribute(name); }

// Holds what one parse shares between its steps. The read helpers return false after recording an
// error through fail, so a caller can pass the false straight up. They write results through
// pointers, and an absent attribute counts as success with a default.
class Parser {
public:
    // reader_ is kept as a reference, so the reader passed in must outlive the parser. withSlash
    // leaves folder_ empty or ending in '/', so a relative name can be appended directly.
    Parser(std::string folder, const TmxFileReader& reader, std::string label)
        : folder_(withSlash(folder)), reader_(reader), label_(std::move(label)) {}

    std::unique_ptr<TmxMapInfo> run(const void* data, size_t size);

private:
    // Always returns false, so callers can write "return fail(...)". The format positions are 2
    // and 3 because the hidden this argument counts as the first.
    bool fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        // The first error wins: later failures on the way out do not replace the message closest
        // to the cause.
        if (!error_.empty()) return false;
        char buf[512];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        error_ = buf;
        return false;
    }

    // The bounds apply to text from the file, not to def, so a default may lie outside them. Text
    // that is no integer leaves *out untouched, but an out-of-range number has already been stored
    // there when this returns false.
    bool readInt(const XMLElement* e, const char* name, int def, int* out, int lo, int hi) {
        const char* v = attr(e, name);
        if (!v) { *out = def; return true; }
        // The precision of 40 keeps a very long attribute from filling the message buffer.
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
    // A number outside 0 to 1 is clamped, not refused: 1.5 reads as 1. Only text that is no number
    // fails.
    bool readOpacity(const XMLElement* e, float* out) {
        if (!readFloat(e, "opacity", 1, out)) return false;
        *out = std::clamp(*out, 0.0f, 1.0f);
        return true;
    }
    // An absent attribute and an empty one both give "", so use attr where the difference matters.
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
    // Fills a width or height the file leaves out (0) from the image file's header.
    void sizeFromImageFile(const std::string& path, int* width, int* height);

    std::string folder_;
    const TmxFileReader& reader_;
    std::string label_;
    // Empty means that nothing has failed yet; fail relies on this to keep the first message.
    std::string error_;
    TmxMapInfo* map_ = nullptr;
    int order_ = 0;
    int64_t totalTiles_ = 0;
    // Read once per map: external tilesets (parsed, without firstgid and source) and image
    // sizes ({0, 0} for an image that could not be read), by resolved path.
    std::map<std::string, TmxTileset> externalTilesets_;
    std::map<std::string, std::pair<int, int>> imageSizes_;
};

}  // namespace eng::tmx
