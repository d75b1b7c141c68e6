/*
 * Turns the text form of a bitmap font into lookup tables for glyphs, kerning pairs and page
 * images, and converts between UTF-8 and code points. Loading resolves the name to a full path,
 * looks that up in a process-wide cache, and parses the text only on a miss. The parser walks the
 * text line by line through one reused field reader, whose views point into that text, so whatever
 * is kept is copied out. The path is filled in after parsing, because parsing resets the whole
 * config, and page paths are built from it.
 */
#include "engine/nodes/BMFont.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/platform/FileUtils.h"

namespace eng {

namespace {
// Caps on table size: once a table is full, further lines of that kind are skipped while the rest
// of the font still loads.
constexpr size_t kMaxGlyphs = 1u << 17;
constexpr size_t kMaxKerning = 1u << 18;

// The key=value pairs of one line, read in place; values may be quoted. Later pairs of the
// same key win, as the writer's last word.
struct LineFields {
    // Views into the line given to read(); they are valid only while that text lives and until the
    // next read().
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;

    void read(std::string_view line) {
        pairs.clear();
        size_t i = 0;
        const size_t n = line.size();
        auto skipWs = [&] { while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i; };
        skipWs();
        const size_t t0 = i;
        while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
        tag = line.substr(t0, i - t0);
        while (i < n) {
            skipWs();
            const size_t k0 = i;
            while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
            const std::string_view key = line.substr(k0, i - k0);
            // A word without '=' is dropped. The next round starts at the blank that ended it, so
            // the scan still moves forward.
            if (i >= n || line[i] != '=') continue;
            ++i;
            std::string_view value;
            if (i < n && line[i] == '"') {
                const size_t v0 = ++i;
                while (i < n && line[i] != '"') ++i;
                value = line.substr(v0, i - v0);
                // Steps over the closing quote. With no closing quote the value runs to the end of
                // the line.
                if (i < n) ++i;
            } else {
                const size_t v0 = i;
                while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
                value = line.substr(v0, i - v0);
            }
            // Text such as "=5" has no key: it is read past but not stored.
            if (!key.empty()) pairs.emplace_back(key, value);
        }
    }
    const std::string_view* find(std::string_view key) const {
        // Searching from the back makes the last pair of a repeated key win without removing the
        // earlier ones.
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
            if (it->first == key) return &it->second;
        return nullptr;
    }
    // A decimal number (leading blanks and a sign allowed), held to +-1000000; `def` when
    // the key is absent or its value has no digits.
    int num(std::string_view key, int def = 0) const {
        const std::string_view* v = find(key);
        if (!v) return def;
        size_t i = 0;
        const size_t n = v->size();
        while (i < n && ((*v)[i] == ' ' || ((*v)[i] >= '\t' && (*v)[i] <= '\r'))) ++i;
        bool negative = false;
        if (i < n && ((*v)[i] == '+' || (*v)[i] == '-')) negative = (*v)[i++] == '-';
        if (i >= n || (*v)[i] < '0' || (*v)[i] > '9') return def;
        constexpr long kLimit = 1000000;
        long value = 0;
        // All digits are consumed, but the value stops growing once it passes the limit. The
        // largest it can reach is 1000000 * 10 + 9, which fits a 32-bit long, and the min below
        // brings it back to 1000000.
        for (; i < n && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i)
            if (value <= kLimit) value = value * 10 + ((*v)[i] - '0');
        value = std::min(value, kLimit);
        return int(negative ? -value : value);
    }
};

std::map<std::string, std::shared_ptr<const BMFontConfig>>& cache() {
    // Allocated once and never destroyed, so the map stays usable while other static objects are
    // torn down at exit.
    static auto* c = new std::map<std::string, std::shared_ptr<const BMFontConfig>>();
    return *c;
}
}  // namespace

std::string BMFontConfig::pagePath(int id) const {
    auto it = pages.find(id);
    if (it == pages.end()) return "";
    // Keeps the slash: path "fonts/a.fnt" with page "a.png" gives "fonts/a.png". A path without a
    // slash gives the page name alone.
    auto slash = path.find_last_of('/');
    return (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + it->second;
}

// Overwrites *out from the start, so after a failure it holds whatever was read and not its former
// content.
bool parseBMFont(const std::string& text, BMFontConfig* out, const std::string& what) {
    *out = BMFontConfig();
    bool haveCommon = false;
    LineFields f;
    const std::string_view all(text);
    for (size_t lineStart = 0; lineStart < all.size();) {
        size_t lineEnd = all.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = all.size();
        f.read(all.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (f.tag == "char") {
            // The default of -1 makes a line without an id fail the range check below, instead of
            // being stored as glyph 0.
            int id = f.num("id", -1);
            if (id < 0 || id > 0x10FFFF || out->glyphs.size() >= kMaxGlyphs) continue;
            BMGlyph g;
            g.x = std::max(0, f.num("x"));
            g.y = std::max(0, f.num("y"));
            g.width = std::max(0, f.num("width"));
            g.height = std::max(0, f.num("height"));
            g.xoffset = f.num("xoffset");
            g.yoffset = f.num("yoffset");
            g.xadvance = f.num("xadvance");
            g.page = f.num("page");
            out->glyphs[uint32_t(id)] = g;
        } else if (f.tag == "kerning") {
            int a = f.num("first", -1), b = f.num("second", -1);
            if (a < 0 || b < 0 || out->kerning.size() >= kMaxKerning) continue;
            // Both halves go through uint32_t so they pack as kerningAmount() looks them up: first
            // 65 and second 86 become (65 << 32) | 86. A repeated pair overwrites the earlier
            // amount.
            out->kerning[(uint64_t(uint32_t(a)) << 32) | uint32_t(b)] = f.num("amount");
        } else if (f.tag == "info") {
            const std::string_view* face = f.find("face");
            out->face = face ? std::string(*face) : std::string();
            // The size may be written as a negative number; -32 is stored as 32.
            out->size = std::abs(f.num("size"));
        } else if (f.tag == "common") {
            out->lineHeight = std::max(0, f.num("lineHeight"));
            out->base = f.num("base");
            out->scaleW = f.num("scaleW");
            out->scaleH = f.num("scaleH");
            haveCommon = true;
        } else if (f.tag == "page") {
            int id = f.num("id", -1);
            const std::string_view* file = f.find("file");
            if (id < 0 || id > 255 || !file) continue;
            std::string name(*file);
            // The name is later appended to the font's own directory, so one that is not plain and
            // relative is refused here and that page stays absent.
            if (!isPlainRelativePath(name)) {
                ENG_WARN("BMFont: %s: page file '%s' is not a plain relative name; skipped", what.c_str(),
                         name.c_str());
                continue;
            }
            out->pages[id] = std::move(name);
        }
    }
    if (!haveCommon || out->glyphs.empty()) {
        ENG_ERROR("BMFont: %s is not a text .fnt file (no common line or no characters)", what.c_str());
        return false;
    }
    // Guarantees a line height of at least 1: a missing or zero one falls back to the font size,
    // then to 1.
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
    // A failed parse returns before the cache is touched, so the next request reads the file
    // again.
    if (!parseBMFont(FileUtils::getInstance()->getStringFromFile(full), cfg.get(), "'" + file + "'")) return nullptr;
    // Must be set before the loop below, since pagePath() takes the directory from it.
    cfg->path = full;
    // A missing page image is only reported; the font is still cached and returned.
    for (const auto& [id, page] : cfg->pages)
        if (!FileUtils::getInstance()->isFileExist(cfg->pagePath(id))) reportMissingLookup(LookupKind::File, page, file);
    cache()[full] = cfg;
    return cfg;
}

// Fonts still held by a shared_ptr elsewhere stay alive; only the cache's own references go.
void purgeBMFontCache() { cache().clear(); }

std::vector<uint32_t> decodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned c = p[i];
        // Sequence length from the top bits of the lead byte: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x80 matches no pattern and gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + size_t(len) > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Masks off the length bits, leaving the payload. For C3 A9 that is 3, and the loop below
        // makes (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok || cp > 0x10FFFF) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so a good character after it survives: C3 41 decodes
            // to U+FFFD and then 'A'.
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
    // The "to the end" count is handled apart because first + count would wrap around for it. A
    // first past the end yields an empty string.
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
