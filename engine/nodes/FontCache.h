// TrueType fonts opened through SDL_ttf for labels, one open font per (file, size).
//
// A font file's bytes are mapped into memory once (read, where it cannot be mapped) and shared
// by every size opened from it; SDL_ttf reads from them for as long as a font of that file is
// open. Mapping costs no copy of the file, which for a CJK system font is tens of megabytes,
// so opening a font again after a purge is cheap. Labels hold their font through a
// shared pointer, so purging (Director::purgeCachedData, or FontCache::purgeUnused) closes
// only the fonts no label holds, and a file's bytes go with its last open font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

namespace eng {

// The whole of one font file in memory: mapped, or read when it cannot be mapped or lies in
// the writable folder (where a file may be rewritten in place while a font of it is open).
struct FontFileBytes {
    FontFileBytes() = default;
    FontFileBytes(const FontFileBytes&) = delete;
    FontFileBytes& operator=(const FontFileBytes&) = delete;
    ~FontFileBytes();
    // Null when the file cannot be read or is empty.
    static std::shared_ptr<const FontFileBytes> load(const std::string& fullPath);

    const uint8_t* data = nullptr;
    size_t size = 0;
    bool mapped = false;
    std::vector<uint8_t> read;  // the bytes when not mapped
};

// An open font at one pixel size.
struct TTFont {
    TTFont() = default;
    TTFont(const TTFont&) = delete;
    TTFont& operator=(const TTFont&) = delete;
    ~TTFont();

    void* handle = nullptr;  // TTF_Font*
    int size = 0;
    std::shared_ptr<const FontFileBytes> bytes;  // the whole font file
    // Widths of texts already measured with this font (UTF-8 text -> pixels, no outline):
    // the same labels are laid out again on every screen and battle. Main thread only, like
    // the labels; emptied when it grows past kMaxWidths, and gone with the font.
    std::unordered_map<std::string, int> widths;
    static constexpr size_t kMaxWidths = 4096;
};

class FontCache {
public:
    // The font file (a full path) at `size` pixels, opened on first use; null (logged) when
    // the file cannot be read or is not a font.
    static std::shared_ptr<TTFont> open(const std::string& fullPath, int size);
    // Closes the fonts no label holds.
    static void purgeUnused();

    struct Stats {
        size_t openFonts = 0;  // (file, size) pairs open
        size_t fontFiles = 0;  // files whose bytes are held
        size_t fileBytes = 0;  // bytes held for them, each file once
    };
    static Stats stats();
};

}  // namespace eng
