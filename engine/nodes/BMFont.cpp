#include "engine/nodes/BMFont.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/platform/FileUtils.h"

namespace eng {

namespace {
constexpr size_t kMaxGlyphs = 1u << 17;
constexpr size_t kMaxKerning = 1u << 18;

// key=value pairs of one line; values may be quoted.
std::map<std::string, std::string> pairsOf(const std::string& line, std::string* tag) {
    std::map<std::string, std::string> kv;
    size_t i = 0, n = line.size();
    auto skipWs = [&] { while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i; };
    skipWs();
    size_t t0 = i;
    while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
    *tag = line.substr(t0, i - t0);
    while (i < n) {
        skipWs();
        size_t k0 = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(k0, i - k0);
        if (i >= n || line[i] != '=') continue;
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            ++i;
            size_t v0 = i;
            while (i < n && line[i] != '"') ++i;
            value = line.substr(v0, i - v0);
            if (i < n) ++i;
        } else {
            size_t v0 = i;
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            value = line.substr(v0, i - v0);
        }
        if (!key.empty()) kv[key] = value;
    }
    return kv;
}

int num(const std::map<std::string, std::string>& kv, const char* key, int def = 0) {
    auto it = kv.find(key);
    if (it == kv.end()) return def;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str()) return def;
    if (v > 1000000) v = 1000000;
    if (v < -1000000) v = -1000000;
    return int(v);
}

std::map<std::string, std::shared_ptr<const BMFontConfig>>& cache() {
    static auto* c = new std::map<std::string, std::shared_ptr<const BMFontConfig>>();
    return *c;
}
}  // namespace

std::string BMFontConfig::pagePath(int id) const {
    auto it = pages.find(id);
    if (it == pages.end()) return "";
    auto slash = path.find_last_of('/');
    return (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + it->second;
}

bool parseBMFont(const std::string& text, BMFontConfig* out, const std::string& what) {
    *out = BMFontConfig();
    bool haveCommon = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string tag;
        auto kv = pairsOf(line, &tag);
        if (tag == "info") {
            out->face = kv.count("face") ? kv["face"] : "";
            out->size = std::abs(num(kv, "size"));
        } else if (tag == "common") {
            out->lineHeight = std::max(0, num(kv, "lineHeight"));
            out->base = num(kv, "base");
            out->scaleW = num(kv, "scaleW");
            out->scaleH = num(kv, "scaleH");
            haveCommon = true;
        } else if (tag == "page") {
            int id = num(kv, "id", -1);
            if (id < 0 || id > 255 || !kv.count("file")) continue;
            if (!isPlainRelativePath(kv["file"])) {
                ENG_WARN("BMFont: %s: page file '%s' is not a plain relative name; skipped", what.c_str(),
                         kv["file"].c_str());
                continue;
            }
            out->pages[id] = kv["file"];
        } else if (tag == "char") {
            int id = num(kv, "id", -1);
            if (id < 0 || id > 0x10FFFF || out->glyphs.size() >= kMaxGlyphs) continue;
            BMGlyph g;
            g.x = std::max(0, num(kv, "x"));
            g.y = std::max(0, num(kv, "y"));
            g.width = std::max(0, num(kv, "width"));
            g.height = std::max(0, num(kv, "height"));
            g.xoffset = num(kv, "xoffset");
            g.yoffset = num(kv, "yoffset");
            g.xadvance = num(kv, "xadvance");
            g.page = num(kv, "page");
            out->glyphs[uint32_t(id)] = g;
        } else if (tag == "kerning") {
            int a = num(kv, "first", -1), b = num(kv, "second", -1);
            if (a < 0 || b < 0 || out->kerning.size() >= kMaxKerning) continue;
            out->kerning[(uint64_t(uint32_t(a)) << 32) | uint32_t(b)] = num(kv, "amount");
        }
    }
    if (!haveCommon || out->glyphs.empty()) {
        ENG_ERROR("BMFont: %s is not a text .fnt file (no common line or no characters)", what.c_str());
        return false;
    }
    if (out->lineHeight <= 0) out->lineHeight = std::max(1, out->size);
    return true;
}

std::shared_ptr<const BMFontConfig> loadBMFont(const std::string& file) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty()) {
        reportMissingLookup(LookupKind::File, file, "bitmap font");
        return nullptr;
    }
    auto it = cache().find(full);
    if (it != cache().end()) return it->second;
    auto cfg = std::make_shared<BMFontConfig>();
    if (!parseBMFont(FileUtils::getInstance()->getStringFromFile(full), cfg.get(), "'" + file + "'")) return nullptr;
    cfg->path = full;
    for (const auto& [id, page] : cfg->pages)
        if (!FileUtils::getInstance()->isFileExist(cfg->pagePath(id))) reportMissingLookup(LookupKind::File, page, file);
    cache()[full] = cfg;
    return cfg;
}

void purgeBMFontCache() { cache().clear(); }

std::vector<uint32_t> decodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned c = p[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + size_t(len) > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok || cp > 0x10FFFF) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

std::string encodeUtf8(const std::vector<uint32_t>& cps, size_t first, size_t count) {
    std::string s;
    size_t end = count == size_t(-1) ? cps.size() : std::min(cps.size(), first + count);
    for (size_t i = first; i < end; ++i) {
        uint32_t c = cps[i];
        if (c < 0x80) s += char(c);
        else if (c < 0x800) { s += char(0xC0 | (c >> 6)); s += char(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) { s += char(0xE0 | (c >> 12)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
        else { s += char(0xF0 | (c >> 18)); s += char(0x80 | ((c >> 12) & 0x3F)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
    }
    return s;
}

}  // namespace eng
