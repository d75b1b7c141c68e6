// The screenshots of a scripted run: the check that a frame shows something (not a blank
// frame of the clear colour), and the contact sheet, one PNG of every screenshot as a
// labelled thumbnail in play order. Labels use a tiny built-in 5x7 font (letters, digits,
// '_', '-', '.', ' '; other characters draw as a box).
#pragma once

#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/platform/ImageInfo.h"

// The share of a frame that must differ from the clear colour for it to count as showing
// something, and how far a channel may differ and still count as the clear colour.
constexpr double kMinShownShare = 0.05;
constexpr int kClearColourTolerance = 6;

// The share (0 to 1) of pixels whose colour differs from `clear` by more than the tolerance
// in any of red, green and blue; 0 for an empty image.
double shareDifferentFrom(const eng::Image& image, eng::Color4B clear);

struct ContactSheetEntry {
    std::string label;
    eng::Image image;
};
constexpr int kThumbWidth = 320;
constexpr int kContactColumns = 4;
// The sheet: thumbnails kThumbWidth wide (height in the first image's proportion), each
// above its label, kContactColumns to a row, on a grey ground. Empty for no entries.
eng::Image composeContactSheet(const std::vector<ContactSheetEntry>& entries);
// Draws `text` at (x, y) (top left, pixels) at `scale` times the font's size.
void drawLabel(eng::Image* image, int x, int y, const std::string& text, eng::Color4B colour, int scale = 2);

// Reads a PNG (or any format the engine decodes) / writes a PNG; false with *error.
bool readImageFile(const std::string& path, eng::Image* out, std::string* error);
bool writePngFile(const eng::Image& image, const std::string& path, std::string* error);
