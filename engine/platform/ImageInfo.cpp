/*
 * Finds the pixel size of PNG and JPEG data from the headers alone, and separately decodes whole
 * images to tightly packed RGBA through SDL_image. The size readers check bounds before reading
 * and set the outputs only on success. Decoding doesn't use them: it takes its size from the
 * decoded surface.
 */
#include "engine/platform/ImageInfo.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace eng {
namespace {

// Each byte is widened to uint32_t before the shift, because a uint8_t would be promoted to int
// and a high byte shifted by 24 could overflow it.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }

bool pngSize(const uint8_t* d, size_t n, int* w, int* h) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Signature, then the IHDR chunk: length (13), type, width, height.
    if (n < 24 || std::memcmp(d, sig, 8) != 0) return false;
    // The chunk length sits at offset 8, its type at 12, the width at 16 and the height at 20, so
    // 24 bytes are enough.
    if (be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    uint32_t width = be32(d + 16), height = be32(d + 20);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return false;
    *w = static_cast<int>(width);
    *h = static_cast<int>(height);
    return true;
}

bool isSofMarker(uint8_t m) {
    // C0..CF are frame headers except C4 (huffman tables), C8 (reserved) and CC (arithmetic).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks from segment to segment until a frame header gives the size. Each round starts with i on a
// 0xFF byte and, after the marker is read, leaves i on the segment's length field.
bool jpegSize(const uint8_t* d, size_t n, int* w, int* h) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t i = 2;
    while (i < n) {
        if (d[i] != 0xFF) return false;  // markers must follow each other
        while (i < n && d[i] == 0xFF) ++i;  // fill bytes
        if (i >= n) return false;
        uint8_t m = d[i++];
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no payload
        if (m == 0xD8 || m == 0xD9 || m == 0xDA || m == 0x00) return false;  // no frame header before data
        if (i + 2 > n) return false;
        // The length includes its own two bytes, so less than 2 is malformed. With i at 4 and a
        // length of 16, the next marker is at 20.
        size_t len = be16(d + i);
        if (len < 2) return false;
        if (isSofMarker(m)) {
            // length, precision, height, width
            if (len < 7 || i + 7 > n) return false;
            uint32_t height = be16(d + i + 3), width = be16(d + i + 5);
            if (width == 0 || height == 0) return false;
            *w = static_cast<int>(width);
            *h = static_cast<int>(height);
            return true;
        }
        // Written as a subtraction because i is known not to exceed n here; a segment running past
        // the data ends the search.
        if (len > n - i) return false;
        i += len;
    }
    return false;
}

}  // namespace

// The signatures differ in their first byte, so at most one parser can accept the data. Empty
// input fails the length checks before any byte is read.
bool readImageSize(const std::vector<uint8_t>& bytes, int* w, int* h) {
    if (!w || !h) return false;
    const uint8_t* d = bytes.data();
    size_t n = bytes.size();
    return pngSize(d, n, w, h) || jpegSize(d, n, w, h);
}

bool readImageSizeFromFile(const std::string& name, int* w, int* h) {
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getContents(name, &bytes)) return false;
    return readImageSize(bytes, w, h);
}

bool decodeImageRGBA(const std::vector<uint8_t>& bytes, Image* out) {
    if (!out) return false;
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        ENG_WARN("decodeImageRGBA: no data");
        return false;
    }
    // SDL reads straight from the caller's buffer without copying it, so bytes must stay alive
    // until loading is done.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    // The 1 makes SDL_image close rw, also when loading fails, so it must not be freed again here.
    SDL_Surface* src = IMG_Load_RW(rw, 1);
    if (!src) {
        ENG_WARN("decodeImageRGBA: %s", IMG_GetError());
        return false;
    }
    // RGBA32 means the bytes lie in the order R, G, B, A in memory on either endianness.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(src);
    if (!rgba) {
        ENG_WARN("decodeImageRGBA: conversion failed: %s", SDL_GetError());
        return false;
    }
    bool ok = rgba->w > 0 && rgba->h > 0;
    if (ok) {
        const size_t row = static_cast<size_t>(rgba->w) * 4;
        out->width = rgba->w;
        out->height = rgba->h;
        out->rgba.resize(row * static_cast<size_t>(rgba->h));
        bool locked = SDL_MUSTLOCK(rgba) ? SDL_LockSurface(rgba) == 0 : true;
        if (locked) {
            const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels);
            for (int y = 0; y < rgba->h; ++y) {
                // Rows are copied one by one because the surface may pad them: 3 pixels need 12
                // bytes, but pitch can be larger.
                std::memcpy(out->rgba.data() + row * static_cast<size_t>(y), p + static_cast<size_t>(y) * rgba->pitch, row);
            }
            if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
        }
        ok = locked;
    }
    SDL_FreeSurface(rgba);
    // Resets the image if the surface could not be locked, since its size and buffer were already
    // set by then. The earlier returns leave *out untouched.
    if (!ok) *out = Image();
    return ok;
}

}  // namespace eng
