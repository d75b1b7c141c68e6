// Placeholder images: the line format, the drawing and a minimal PNG writer.
#include "tools/pack/Placeholder.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>

namespace pack {

namespace {

// Splits a line into tokens at blanks; a token starting with '"' runs to the next '"'.
bool tokenize(const std::string& line, std::vector<std::string>* out, std::string* err) {
    // On success the scan has covered the whole line. On failure `out` keeps the tokens found so
    // far, so callers must check the result first.
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                *err = "unterminated quoted label";
                return false;
            }
            // The quotes stay in the token, which is how parseLine tells a label from an option:
            // `"A B"` arrives as one five-character token. It also means a quoted token is never
            // empty, even for `""`.
            out->push_back(line.substr(i, end - i + 1));
            i = end + 1;
            // A closing quote must be followed by a blank or the end of the line, so
            // `"A"cells=2x2` is rejected rather than split in two.
            if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
                *err = "text right after the closing quote";
                return false;
            }
            continue;
        }
        // A quote in the middle of an unquoted token has no special meaning; only a leading one
        // starts a label.
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        out->push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Accepts digits only, so signs and blanks fail, while leading zeros pass. `*v` is written only on
// success.
bool parseInt(const std::string& s, int lo, int hi, int* v) {
    // Nine digits at most keeps the value at or below 999999999, which fits a 32-bit long, so
    // std::stol cannot throw for range.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    long n = std::stol(s);
    if (n < lo || n > hi) return false;
    *v = int(n);
    return true;
}

// Returns -1 for anything that is not a hex digit, which parseColor tests before combining the two
// halves.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parseColor(const std::string& s, Placeholder* p) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 255, so the short form is opaque: `#FF8000` gives 255, 128, 0, 255.
    uint8_t c[4] = {0, 0, 0, 255};
    // The length is 7 or 9, so digits come in full pairs and `s[i + 2]` stays inside the string.
    // `i` runs 0, 2, 4 and, for the long form, 6, which makes `i / 2` the channel index.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        c[i / 2] = uint8_t(hi * 16 + lo);
    }
    p->r = c[0];
    p->g = c[1];
    p->b = c[2];
    p->a = c[3];
    return true;
}

// Keeps a listed path relative and free of steps upwards. The extension test is case-sensitive, so
// `a.PNG` fails.
bool plainRelativePng(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    if (path.size() < 5 || path.compare(path.size() - 4, 4, ".png") != 0) return false;
    std::stringstream ss(path);
    std::string seg;
    // An empty segment comes from a doubled slash, as in `a//b.png`.
    while (std::getline(ss, seg, '/'))
        if (seg.empty() || seg == "." || seg == "..") return false;
    return path.back() != '/';
}

// The first five tokens are positional; the label and cells options may follow in either order.
// `p` may be partly filled when this returns false, so the caller discards it.
bool parseLine(const std::string& line, Placeholder* p, std::string* err) {
    std::vector<std::string> tok;
    if (!tokenize(line, &tok, err)) return false;
    if (tok.size() < 5) {
        *err = "expected PATH WIDTH HEIGHT COLOR SHAPE [cells=CxR] [\"LABEL\"]";
        return false;
    }
    p->path = tok[0];
    if (!plainRelativePng(p->path)) {
        *err = "path \"" + p->path + "\" must be a plain relative path ending in .png";
        return false;
    }
    if (!parseInt(tok[1], 1, kPlaceholderMaxSize, &p->width) ||
        !parseInt(tok[2], 1, kPlaceholderMaxSize, &p->height)) {
        *err = "width and height must be whole numbers from 1 to " + std::to_string(kPlaceholderMaxSize) +
               " (got \"" + tok[1] + "\" \"" + tok[2] + "\")";
        return false;
    }
    if (!parseColor(tok[3], p)) {
        *err = "colour \"" + tok[3] + "\" must be #RRGGBB or #RRGGBBAA";
        return false;
    }
    const std::string& shape = tok[4];
    if (shape == "rect") p->shape = PlaceholderShape::Rect;
    else if (shape == "frame") p->shape = PlaceholderShape::Frame;
    else if (shape == "circle") p->shape = PlaceholderShape::Circle;
    else if (shape == "diamond") p->shape = PlaceholderShape::Diamond;
    else {
        *err = "unknown shape \"" + shape + "\" (rect, frame, circle or diamond)";
        return false;
    }
    // A separate flag, because `""` is a valid label that leaves `p->label` empty and must still
    // count as the one allowed.
    bool haveLabel = false;
    for (size_t i = 5; i < tok.size(); ++i) {
        const std::string& t = tok[i];
        if (t[0] == '"') {
            if (haveLabel) {
                *err = "more than one label";
                return false;
            }
            // Drops the two quotes that tokenize kept.
            p->label = t.substr(1, t.size() - 2);
            haveLabel = true;
        } else if (t.rfind("cells=", 0) == 0) {
            std::string v = t.substr(6);
            size_t x = v.find('x');
            if (x == std::string::npos || !parseInt(v.substr(0, x), 1, 256, &p->cols) ||
                !parseInt(v.substr(x + 1), 1, 256, &p->rows)) {
                *err = "cells must be COLSxROWS with 1 to 256 each (got \"" + v + "\")";
                return false;
            }
            // Width and height are already parsed here. With no more cells than pixels along each
            // axis, renderPlaceholder gives every cell at least one pixel.
            if (p->cols > p->width || p->rows > p->height) {
                *err = "more cells than pixels";
                return false;
            }
        } else {
            *err = "unexpected \"" + t + "\"";
            return false;
        }
    }
    return true;
}

// 3x5 block glyphs: five rows of three bits, the high bit on the left.
struct Glyph {
    char c;
    uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'-', {0, 0, 7, 0, 0}}, {'_', {0, 0, 0, 0, 7}}, {' ', {0, 0, 0, 0, 0}},
};

// Lower-case letters share the upper-case glyphs. The cast matters because std::toupper is
// undefined for negative char values. Returns null for a character without a glyph.
const Glyph* glyphFor(char c) {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// An RGBA image, four bytes a pixel, stored row by row from the top. `px` must hold `w * h * 4`
// bytes before set is called.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    // Replaces the pixel, alpha included, without blending. Coordinates outside the image are
    // ignored.
    void set(int x, int y, const uint8_t c[4]) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::memcpy(&px[(size_t(y) * size_t(w) + size_t(x)) * 4], c, 4);
    }
};

// Scales the colour channels and leaves alpha alone. Fractions are cut off, not rounded: 101 at
// 0.6 gives 60.
void shade(const uint8_t in[4], float f, uint8_t out[4]) {
    for (int i = 0; i < 3; ++i) out[i] = uint8_t(std::clamp(float(in[i]) * f, 0.f, 255.f));
    out[3] = in[3];
}

// Draws one cell with its top left corner at `x0`, `y0`. Pixels outside the shape are not touched,
// so they stay transparent on a fresh canvas.
void drawCell(Canvas& cv, int x0, int y0, int cw, int ch, PlaceholderShape shape, const uint8_t col[4]) {
    uint8_t edge[4];
    shade(col, 0.6f, edge);
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            // Pixel centre relative to the cell, in [-1, 1].
            float u = (float(x) + 0.5f) / float(cw) * 2.f - 1.f;
            // Sampling at the centre keeps shapes symmetric: with `cw` 4, `u` takes -0.75, -0.25,
            // 0.25 and 0.75. A one-pixel cell gets 0, so circle and diamond still mark it.
            float v = (float(y) + 0.5f) / float(ch) * 2.f - 1.f;
            bool border = x == 0 || y == 0 || x == cw - 1 || y == ch - 1;
            switch (shape) {
                case PlaceholderShape::Rect:
                    cv.set(x0 + x, y0 + y, border ? edge : col);
                    break;
                case PlaceholderShape::Frame:
                    // A two-pixel outline in the full colour; a cell four pixels or less in either
                    // direction ends up filled.
                    if (x < 2 || y < 2 || x >= cw - 2 || y >= ch - 2) cv.set(x0 + x, y0 + y, col);
                    break;
                case PlaceholderShape::Circle:
                    // `u` and `v` are scaled separately, so a cell that is not square gets an
                    // ellipse touching its sides.
                    if (u * u + v * v <= 1.f) cv.set(x0 + x, y0 + y, col);
                    break;
                case PlaceholderShape::Diamond:
                    if (std::fabs(u) + std::fabs(v) <= 1.f) cv.set(x0 + x, y0 + y, col);
                    break;
            }
        }
    }
}

// Centres the label once over the whole image, not once per cell. Characters without a glyph are
// dropped and take no space, while a blank keeps its width.
void drawLabel(Canvas& cv, const std::string& label, const uint8_t bg[4]) {
    std::vector<const Glyph*> glyphs;
    for (char c : label)
        if (const Glyph* g = glyphFor(c)) glyphs.push_back(g);
    if (glyphs.empty()) return;
    int n = int(glyphs.size());
    int textW = 4 * n - 1;  // 3 pixels a glyph, 1 between
    // Largest whole scale that fits with two pixels spare each way. Three glyphs are 11 wide, so a
    // 200x32 image allows min(198 / 11, 30 / 5) = 6.
    int scale = std::min((cv.w - 2) / textW, (cv.h - 2) / 5);
    // Caps the text height at about five eighths of the image: for 32 high the cap is 4, so the
    // scale above drops from 6 to 4. The inner max keeps images under 8 high from being capped to
    // zero.
    scale = std::min(scale, std::max(1, cv.h / 8));
    if (scale < 1) return;  // too small to hold the text
    // Weighted brightness of the base colour, ignoring its alpha. Bright backgrounds get black ink
    // and dark ones white: pure yellow is about 226, pure red about 76.
    float lum = 0.299f * bg[0] + 0.587f * bg[1] + 0.114f * bg[2];
    const uint8_t ink[4] = {uint8_t(lum > 140 ? 0 : 255), uint8_t(lum > 140 ? 0 : 255),
                            uint8_t(lum > 140 ? 0 : 255), 255};
    int ox = (cv.w - textW * scale) / 2, oy = (cv.h - 5 * scale) / 2;
    for (int i = 0; i < n; ++i)
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyphs[size_t(i)]->rows[row] & (4 >> col))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            cv.set(ox + (i * 4 + col) * scale + sx, oy + row * scale + sy, ink);
}

// Most significant byte first, the order PNG uses for its integers.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t len) {
    putU32(out, uint32_t(len));
    // Taken after the length is written, because a chunk's checksum covers its type and data but
    // not its length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (len) out.insert(out.end(), data, data + len);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, uInt(out.size() - start));
    putU32(out, uint32_t(crc));
}

}  // namespace

// Reports every bad line in one pass, each message led by its line number. When it returns false,
// `out` still holds the lines that parsed.
bool parsePlaceholders(const std::string& text, std::vector<Placeholder>* out, std::string* error) {
    out->clear();
    std::string errors;
    std::stringstream ss(text);
    std::string line;
    int n = 0;
    while (std::getline(ss, line)) {
        ++n;
        // Lets files with Windows line endings parse like the others.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        Placeholder p;
        // Counts blank and comment lines too, so it matches what an editor shows.
        p.line = n;
        std::string err;
        if (!parseLine(line, &p, &err)) {
            errors += std::to_string(n) + ": " + err + "\n";
            continue;
        }
        // Paths are compared exactly, against accepted entries only; a line rejected earlier does
        // not block a later one with the same path.
        for (const Placeholder& q : *out)
            if (q.path == p.path) err = "\"" + p.path + "\" already given on line " + std::to_string(q.line);
        if (!err.empty()) {
            errors += std::to_string(n) + ": " + err + "\n";
            continue;
        }
        out->push_back(std::move(p));
    }
    if (!errors.empty()) {
        // Removes the newline after the last message.
        errors.pop_back();
        if (error) *error = errors;
        return false;
    }
    return true;
}

// Returns RGBA bytes in the layout encodePng takes, or an empty vector for sizes or cell counts
// out of range, which a Placeholder not built by parseLine could have.
std::vector<uint8_t> renderPlaceholder(const Placeholder& p) {
    if (p.width < 1 || p.height < 1 || p.width > kPlaceholderMaxSize || p.height > kPlaceholderMaxSize ||
        p.cols < 1 || p.rows < 1)
        return {};
    // Zero-filled, so whatever the shapes leave uncovered is fully transparent.
    Canvas cv{p.width, p.height, std::vector<uint8_t>(size_t(p.width) * size_t(p.height) * 4, 0)};
    const uint8_t base[4] = {p.r, p.g, p.b, p.a};
    for (int row = 0; row < p.rows; ++row) {
        for (int col = 0; col < p.cols; ++col) {
            // Each cell ends exactly where the next begins, so rounding leaves no gaps or
            // overlaps: width 10 in 3 columns gives edges 0, 3, 6, 10.
            int x0 = col * p.width / p.cols, x1 = (col + 1) * p.width / p.cols;
            int y0 = row * p.height / p.rows, y1 = (row + 1) * p.height / p.rows;
            uint8_t c[4];
            // Darkens alternate cells in a checkerboard, so neighbours can be told apart.
            shade(base, (row + col) % 2 ? 0.8f : 1.f, c);
            drawCell(cv, x0, y0, x1 - x0, y1 - y0, p.shape, c);
        }
    }
    // Drawn last so that the cells do not cover it.
    drawLabel(cv, p.label, base);
    // Returning a member would copy it; the explicit move hands over the pixel buffer.
    return std::move(cv.px);
}

// `rgba` must hold `width * height * 4` bytes, top row first, with no padding between rows. An
// empty result means bad arguments or a failed compression.
std::vector<uint8_t> encodePng(int width, int height, const uint8_t* rgba) {
    if (!rgba || width < 1 || height < 1 || width > kPlaceholderMaxSize || height > kPlaceholderMaxSize) return {};
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((stride + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // PNG expects a filter byte ahead of each row, which is why `raw` reserves `stride + 1`
        // per row.
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), rgba + size_t(y) * stride, rgba + size_t(y + 1) * stride);
    }
    // `zlen` goes in as the buffer's capacity, sized for the worst case, and comes back as the
    // bytes used; the resize below trims the rest.
    uLongf zlen = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    z.resize(zlen);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putU32(ihdr, uint32_t(width));
    putU32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit, RGBA, deflate, no filter variants, no interlace
    // The order is fixed by the format: header first, then the pixel data, here in a single chunk,
    // then the empty end chunk.
    putChunk(out, "IHDR", ihdr.data(), ihdr.size());
    putChunk(out, "IDAT", z.data(), z.size());
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace pack
