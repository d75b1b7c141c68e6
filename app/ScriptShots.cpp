/*
 * Judges, labels, lays out, loads and saves the pictures of a scripted run. Pictures are RGBA byte
 * buffers, four bytes a pixel in rows without padding, and the code that reads one checks the
 * buffer's length against width times height first. Thumbnails and label text reach the sheet
 * through one clipping pixel writer, so layout code may run past an edge. A file travels from
 * readImageFile to the share check or the sheet, and the finished sheet leaves through
 * writePngFile.
 */
#include "app/ScriptShots.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// 5x7 glyphs, one byte a row: bits 0x10 to 0x01 are the columns left to right.
struct Glyph {
    char c;
    uint8_t rows[7];
};
// Searched from the front by glyphRows, so the order is free; a character added here also needs
// upper case if it is a letter, since lower case is folded first.
constexpr Glyph kFont[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}}, {'B', {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}},
    {'C', {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}}, {'D', {0x1c, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1c}},
    {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}}, {'F', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}},
    {'G', {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}}, {'H', {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'I', {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}},
    {'M', {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}}, {'P', {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}},
    {'Q', {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}}, {'R', {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}},
    {'S', {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}}, {'T', {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}}, {'X', {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0a, 0x04, 0x04, 0x04}}, {'Z', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f}}, {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}}, {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};
constexpr uint8_t kUnknownGlyph[7] = {0x1f, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1f};

// The returned pointer refers to one of the constant tables, so it stays valid and the caller must
// not free it.
const uint8_t* glyphRows(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return g.rows;
    return kUnknownGlyph;
}

void putPixel(eng::Image* im, int x, int y, eng::Color4B c) {
    // Drops pixels outside the picture; drawLabel relies on this for text that starts or ends
    // beyond an edge.
    if (x < 0 || y < 0 || x >= im->width || y >= im->height) return;
    uint8_t* p = &im->rgba[(size_t(y) * size_t(im->width) + size_t(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

}  // namespace

double shareDifferentFrom(const eng::Image& image, eng::Color4B clear) {
    // Negative sizes become 0 before the cast, which would otherwise turn them into huge counts.
    const size_t pixels = size_t(std::max(image.width, 0)) * size_t(std::max(image.height, 0));
    // A buffer too short for its stated size counts as showing nothing, so it is not read past its
    // end.
    if (!pixels || image.rgba.size() < pixels * 4) return 0;
    size_t differ = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        // One channel is enough: with a tolerance of 6, a red value 6 away still counts as clear
        // and 7 away counts as different. Alpha is ignored.
        if (std::abs(p[0] - clear.r) > kClearColourTolerance || std::abs(p[1] - clear.g) > kClearColourTolerance ||
            std::abs(p[2] - clear.b) > kClearColourTolerance)
            ++differ;
    }
    return double(differ) / double(pixels);
}

void drawLabel(eng::Image* image, int x, int y, const std::string& text, eng::Color4B colour, int scale) {
    scale = std::clamp(scale, 1, 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = glyphRows(text[i]);
        // A character cell is six font columns, five for the glyph and one blank, so at scale 2
        // letters start 12 pixels apart.
        const int gx = x + int(i) * 6 * scale;
        if (gx >= image->width) break;
        // Each set bit becomes a block of scale by scale pixels; unset bits are left alone, so the
        // background shows through.
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (rows[r] & (0x10 >> col))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) putPixel(image, gx + col * scale + dx, y + r * scale + dy, colour);
    }
}

eng::Image composeContactSheet(const std::vector<ContactSheetEntry>& entries) {
    eng::Image sheet;
    if (entries.empty()) return sheet;
    const eng::Image& first = entries.front().image;
    // The first image sets the height for the whole sheet: 1280x720 gives 320 * 720 / 1280 = 180.
    // Other proportions are stretched to fit. Without a width it assumes 16:9, and a very flat
    // image still gets one row.
    const int thumbH = first.width > 0 ? std::max(1, kThumbWidth * first.height / first.width) : kThumbWidth * 9 / 16;
    constexpr int kGap = 8, kLabelH = 7 * 2 + 8;
    const int cols = std::min<int>(kContactColumns, int(entries.size()));
    // Rounds up so that a part-filled row gets space: 5 entries in 4 columns give (5 + 3) / 4 = 2
    // rows.
    const int rows = int((entries.size() + size_t(cols) - 1) / size_t(cols));
    sheet.width = kGap + cols * (kThumbWidth + kGap);
    // Each row holds a thumbnail, a 22 pixel label strip and a gap: two rows of 180 pixel
    // thumbnails need 8 + 2 * (180 + 22 + 8) = 428.
    sheet.height = kGap + rows * (thumbH + kLabelH + kGap);
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 64;
        sheet.rgba[i + 3] = 255;
    }
    for (size_t n = 0; n < entries.size(); ++n) {
        const int ox = kGap + int(n % size_t(cols)) * (kThumbWidth + kGap);
        const int oy = kGap + int(n / size_t(cols)) * (thumbH + kLabelH + kGap);
        const eng::Image& im = entries[n].image;
        // Checked once per entry, because the sampling below indexes the buffer directly; an entry
        // that fails keeps its place in the sheet.
        const bool usable = im.width > 0 && im.height > 0 && im.rgba.size() >= size_t(im.width) * size_t(im.height) * 4;
        for (int y = 0; y < thumbH; ++y)
            for (int x = 0; x < kThumbWidth; ++x) {
                eng::Color4B c{255, 0, 255, 255};  // no picture: magenta
                if (usable) {
                    // Nearest sample of the thumbnail's pixel centre.
                    const int sx = std::min(im.width - 1, int((int64_t(x) * 2 + 1) * im.width / (2 * kThumbWidth)));
                    // Doubling keeps the half-pixel offset in whole numbers: 720 rows shrunk to
                    // 180 sample row 2 for y = 0 and row 718 for y = 179. The 64-bit product
                    // avoids overflow.
                    const int sy = std::min(im.height - 1, int((int64_t(y) * 2 + 1) * im.height / (2 * thumbH)));
                    const uint8_t* p = &im.rgba[(size_t(sy) * size_t(im.width) + size_t(sx)) * 4];
                    c = {p[0], p[1], p[2], 255};
                }
                putPixel(&sheet, ox + x, oy + y, c);
            }
        const std::string label = std::to_string(n + 1) + " " + entries[n].label;
        // At scale 2 a character takes 12 pixels, so 320 / 12 = 26 characters fit, the number in
        // front included; longer labels are cut before they run into the next column.
        drawLabel(&sheet, ox, oy + thumbH + 4, label.substr(0, size_t(kThumbWidth / 12)), {255, 255, 255, 255});
    }
    return sheet;
}

bool readImageFile(const std::string& path, eng::Image* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failed without reaching its end; it then takes the same
    // error path as an empty one.
    if (!in.eof() && in.fail()) bytes.clear();
    if (bytes.empty() || !eng::decodeImageRGBA(bytes, out)) {
        if (error) *error = "cannot read the image " + path;
        return false;
    }
    return true;
}

bool writePngFile(const eng::Image& image, const std::string& path, std::string* error) {
    // SDL is handed only a pointer and a row length, so the buffer's size has to be proved here.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) {
        if (error) *error = "no image to write to " + path;
        return false;
    }
    // The surface borrows the image's pixels without copying them, so the image must outlive it;
    // freeing the surface leaves them alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    const bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok && error) *error = "cannot write " + path + ": " + SDL_GetError();
    if (s) SDL_FreeSurface(s);
    return ok;
}
