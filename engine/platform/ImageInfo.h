// Image headers and decoding: the size of a PNG or JPEG from its first bytes, and a full
// decode to 8-bit RGBA through SDL_image (no display needed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom, R G B A
};

// Size from a PNG (IHDR) or JPEG (first SOF marker) header. False for other or damaged
// data; *w and *h are only written on success. Never reads past the end of `bytes`.
bool readImageSize(const std::vector<uint8_t>& bytes, int* w, int* h);
// The same for a file found through FileUtils.
bool readImageSizeFromFile(const std::string& name, int* w, int* h);
// Decodes any format SDL_image reads. False (and a logged message) on failure.
bool decodeImageRGBA(const std::vector<uint8_t>& bytes, Image* out);

}  // namespace eng
