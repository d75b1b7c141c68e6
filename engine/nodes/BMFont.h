// AngelCode bitmap fonts, text format (.fnt): info, common, page, char and kerning lines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

struct BMGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the page, pixels from the top left
    int xoffset = 0, yoffset = 0;             // from the pen position and the line top
    int xadvance = 0;
    int page = 0;
};

struct BMFontConfig {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0, scaleH = 0;
    std::map<int, std::string> pages;  // id -> file as written (relative to the .fnt)
    std::unordered_map<uint32_t, BMGlyph> glyphs;
    std::unordered_map<uint64_t, int> kerning;  // (first << 32 | second) -> amount
    std::string path;                           // the .fnt file's full path, for the pages

    const BMGlyph* glyph(uint32_t codepoint) const {
        auto it = glyphs.find(codepoint);
        return it == glyphs.end() ? nullptr : &it->second;
    }
    int kerningAmount(uint32_t first, uint32_t second) const {
        auto it = kerning.find((uint64_t(first) << 32) | second);
        return it == kerning.end() ? 0 : it->second;
    }
    // Full path of a page's image, beside the .fnt file.
    std::string pagePath(int id) const;
};

// Parses the text of a .fnt file. False (and a logged message) when it has no common line
// or no characters; malformed lines are skipped.
bool parseBMFont(const std::string& text, BMFontConfig* out, const std::string& what = "font");
// Loads (once) a .fnt file through FileUtils; null when missing or bad.
std::shared_ptr<const BMFontConfig> loadBMFont(const std::string& file);
void purgeBMFontCache();

// UTF-8 to code points; invalid bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& s);
std::string encodeUtf8(const std::vector<uint32_t>& cps, size_t first = 0, size_t count = size_t(-1));

}  // namespace eng
