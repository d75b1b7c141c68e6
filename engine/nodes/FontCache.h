// TrueType fonts opened through SDL_ttf for labels: one open face per font file, shared by
// every size of it.
//
// Opening a face is what costs (a large CJK system font takes about a millisecond each time),
// while switching an open face to another size is cheap: so a file is opened once, and each
// (file, size) font sets the face to its size where it is measured or drawn. A font file's
// bytes are mapped into memory (read, where it cannot be mapped) and SDL_ttf reads from them
// for as long as the face is open; mapping costs no copy of the file. Labels hold their font
// through a shared pointer, so purging (Director::purgeCachedData, or FontCache::purgeUnused)
// closes only the fonts no label holds, and a file's face and bytes go with its last font.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// The one open face of a font file, set to one size at a time.
struct FontFace {
    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    void* handle = nullptr;  // TTF_Font*
    static constexpr int kNoSize = INT_MIN;
    int size = kNoSize;      // the size the face is set to now
    std::shared_ptr<const FontFileBytes> bytes;  // the whole font file
};

// A font file at one pixel size.
struct TTFont {
    // The file's face set to this size (TTF_Font*), for the measuring or drawing that follows;
    // the next use of another size of the same file switches it. Main thread only.
    void* use() const;

    int size = 0;
    // The distance between lines at this size, taken when the font is opened: asking the
    // face for it would switch the shared face to this size.
    int lineSkip = 0;
    std::shared_ptr<FontFace> face;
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
    // Closes the fonts no label holds. Caches that keep labels of their own (copies of
    // layouts) let them go first, so a font only they held closes too.
    static void purgeUnused();
    // Such a cache registers what lets its labels go; a later one of the same name replaces it,
    // an empty function removes it.
    static void setHolderRelease(const std::string& name, std::function<void()> release);

    struct Stats {
        size_t openFonts = 0;  // (file, size) pairs open
        size_t fontFiles = 0;  // files open, one face and one copy of the bytes each
        size_t fileBytes = 0;  // bytes held for them, each file once
    };
    static Stats stats();
};

}  // namespace eng
