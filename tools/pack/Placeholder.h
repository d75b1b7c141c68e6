// Placeholder art: small generated PNG images standing in for art nobody has committed yet.
//
// "placeholders.txt" in the content folder holds one image a line:
//   PATH WIDTH HEIGHT COLOR SHAPE [cells=COLSxROWS] ["LABEL"]
//   images/hero_icon.png   64 64 #3080ff circle "H"
//   map/sample_iso_tiles.png 128 32 #50a050 diamond cells=2x1
// PATH is a plain relative path ending in ".png" (no "..", no leading '/', no backslash);
// WIDTH and HEIGHT are 1 to 4096 pixels; COLOR is #RRGGBB or #RRGGBBAA; SHAPE is one of
// rect (filled, with a darker 1-pixel border), frame (a 2-pixel outline, see-through inside),
// circle (filled ellipse), diamond (filled rhombus touching the edge midpoints, as an
// isometric tile). cells=CxR cuts the image into C x R equal cells, each drawn with the shape,
// every other cell a little darker (a tile sheet). The optional label (in double quotes,
// letters, digits, '-', '_' and spaces; other characters are left out) is drawn in a small
// block font at the centre. Blank lines and lines starting with '#' are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

enum class PlaceholderShape { Rect, Frame, Circle, Diamond };

struct Placeholder {
    std::string path;
    int width = 0, height = 0;
    uint8_t r = 0, g = 0, b = 0, a = 255;
    PlaceholderShape shape = PlaceholderShape::Rect;
    int cols = 1, rows = 1;
    std::string label;
    int line = 0;
};

constexpr int kPlaceholderMaxSize = 4096;

// Parses the whole file; false with "LINE: message" lines in *error (every bad line named).
bool parsePlaceholders(const std::string& text, std::vector<Placeholder>* out, std::string* error);
// width * height * 4 bytes of RGBA, rows top to bottom.
std::vector<uint8_t> renderPlaceholder(const Placeholder& p);
// An 8-bit RGBA PNG (zlib-compressed, CRCs). Empty on bad arguments.
std::vector<uint8_t> encodePng(int width, int height, const uint8_t* rgba);

}  // namespace pack
