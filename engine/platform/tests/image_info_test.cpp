/*
 * Checks reading an image's size from its header and decoding whole images to RGBA. Test pictures
 * are drawn on an SDL surface and encoded to PNG or JPEG in memory, and one JPEG header is put
 * together by hand for cases an encoder would not give. The bytes go straight to the reader or
 * decoder, or through a temporary folder and the FileUtils search paths. Shortened and damaged
 * copies must be refused.
 */
#include "engine/platform/ImageInfo.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/tests/TempDir.h"

namespace eng {
namespace {

// An RGBA test picture: red top-left, half-transparent blue bottom-right, white elsewhere.
SDL_Surface* makePicture(int w, int h) {
    // RGBA32 means the bytes lie in R, G, B, A order in memory on either byte order. The caller
    // frees the surface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    SDL_Rect tl{0, 0, 1, 1}, br{w - 1, h - 1, 1, 1};
    SDL_FillRect(s, &tl, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    // SDL_FillRect() writes the colour without blending, so alpha 128 is stored as it is. Drawn
    // last, blue would win over red in a 1 x 1 picture.
    SDL_FillRect(s, &br, SDL_MapRGBA(s->format, 0, 0, 255, 128));
    return s;
}

// Gives the encoded bytes, or an empty vector if saving failed. The 1 MiB buffer cannot grow, so
// pictures have to stay small.
std::vector<uint8_t> encode(SDL_Surface* s, bool jpeg) {
    std::vector<uint8_t> buf(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    // The 0 after rw keeps the stream open, because its position, read next, is the encoded
    // length.
    int rc = jpeg ? IMG_SaveJPG_RW(s, rw, 0, 90) : IMG_SavePNG_RW(s, rw, 0);
    Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    buf.resize(rc == 0 && size > 0 ? static_cast<size_t>(size) : 0);
    return buf;
}

std::vector<uint8_t> picture(int w, int h, bool jpeg) {
    SDL_Surface* s = makePicture(w, h);
    std::vector<uint8_t> bytes = encode(s, jpeg);
    SDL_FreeSurface(s);
    return bytes;
}

// A JPEG header by hand: SOI, APP0, an APP1 with a fake SOF byte pattern inside it,
// fill bytes, then a progressive frame header of 300 x 200.
std::vector<uint8_t> craftedJpeg() {
    std::vector<uint8_t> d = {0xFF, 0xD8};
    auto segment = [&](uint8_t marker, std::vector<uint8_t> payload) {
        // A JPEG segment's length counts its own two bytes, high byte first: 14 bytes of payload
        // give 0, 16.
        size_t len = payload.size() + 2;
        d.insert(d.end(), {0xFF, marker, uint8_t(len >> 8), uint8_t(len & 0xFF)});
        d.insert(d.end(), payload.begin(), payload.end());
    };
    segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    // Anyone scanning for FF C0 rather than skipping by length would take the size to be 1 x 1.
    segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1});
    d.insert(d.end(), {0xFF, 0xFF});  // fill bytes before the next marker
    // Height comes before width: 0x00C8 is 200 and 0x012C is 300.
    segment(0xC2, {8, 0x00, 0xC8, 0x01, 0x2C, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    segment(0xDA, {1, 1, 0, 0, 63, 0});
    return d;
}

TEST(ImageInfo, SizeOfPngAndJpegHeaders) {
    std::vector<uint8_t> png = picture(37, 19, false), jpg = picture(40, 30, true);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpg.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int w, h;
    } cases[] = {{"png", png, 37, 19}, {"jpeg", jpg, 40, 30}, {"crafted progressive jpeg", craftedJpeg(), 300, 200}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        EXPECT_TRUE(readImageSize(c.bytes, &w, &h)) << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
    }
}

TEST(ImageInfo, TruncatedOrDamagedHeadersFailWithoutReadingPastTheEnd) {
    std::vector<std::vector<uint8_t>> images = {picture(8, 8, false), craftedJpeg()};
    for (const auto& full : images) {
        // Every prefix gets its own exact-size buffer so that a read past the end is caught.
        int successes = 0;
        // Runs up to and including the full size, so the last round has the whole image and at
        // least one success is certain to be due.
        for (size_t n = 0; n <= full.size(); ++n) {
            std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(n));
            // -7 can't be a real size, so any write on failure shows.
            int w = -7, h = -7;
            if (readImageSize(prefix, &w, &h)) {
                ++successes;
            } else {
                EXPECT_EQ(w, -7);  // outputs untouched on failure
                EXPECT_EQ(h, -7);
            }
        }
        EXPECT_GT(successes, 0);
    }
    std::vector<uint8_t> jpg = craftedJpeg();
    // In the last one a scan starts before any frame header, so there is no size to find.
    std::vector<uint8_t> zeroLength = jpg, hugeLength = jpg, noFrame = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9};
    zeroLength[4] = 0;  // APP0 length 0: no progress possible
    zeroLength[5] = 0;
    // Bytes 4 and 5 hold the length after the two 2-byte markers; 0x0010 becomes 0xFF10, or 65296.
    hugeLength[4] = 0xFF;  // APP0 claims more bytes than there are
    std::vector<uint8_t> pngZero = picture(8, 8, false);
    // The width sits at byte 16 of a PNG, after the 8-byte signature and the length and name of
    // the first chunk, 4 bytes each.
    pngZero[16] = pngZero[17] = pngZero[18] = pngZero[19] = 0;  // width 0
    int w = 0, h = 0;
    for (const auto& bad : {zeroLength, hugeLength, noFrame, pngZero, std::vector<uint8_t>{'G', 'I', 'F', '8'}}) {
        EXPECT_FALSE(readImageSize(bad, &w, &h));
    }
}

TEST(ImageInfo, ReadsTheSizeOfAFileFoundThroughTheSearchPaths) {
    test::TempDir dir;
    FileUtils::destroyInstance();
    FileUtils::getInstance()->setDefaultResourceRootPath(dir / "app");
    FileUtils::getInstance()->setSearchPaths({"Res/"});
    std::vector<uint8_t> png = picture(5, 3, false);
    dir.write("app/Res/img/p.png", std::string(png.begin(), png.end()));
    int w = 0, h = 0;
    EXPECT_TRUE(readImageSizeFromFile("img/p.png", &w, &h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_FALSE(readImageSizeFromFile("img/none.png", &w, &h));
    // The singleton would otherwise keep a resource root in a folder that dir is about to delete.
    FileUtils::destroyInstance();
}

TEST(ImageInfo, DecodesToRgbaWithoutADisplay) {
    Image img;
    ASSERT_TRUE(decodeImageRGBA(picture(6, 4, false), &img));
    ASSERT_EQ(img.width, 6);
    ASSERT_EQ(img.height, 4);
    ASSERT_EQ(img.rgba.size(), 6u * 4u * 4u);
    auto px = [&](int x, int y) {
        // Rows are packed with no padding, 4 bytes a pixel: (5, 3) starts at (3 * 6 + 5) * 4 = 92,
        // the last pixel of 96 bytes.
        const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * 6 + static_cast<size_t>(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 0, 0, 255}));
    // Blue stays 255 beside alpha 128, so colours are not premultiplied.
    EXPECT_EQ(px(5, 3), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(px(2, 1), (std::vector<int>{255, 255, 255, 255}));

    Image jpg;
    ASSERT_TRUE(decodeImageRGBA(picture(40, 30, true), &jpg));
    EXPECT_EQ(jpg.width, 40);
    EXPECT_EQ(jpg.height, 30);
    // JPEG has no alpha, yet the result still has 4 bytes per pixel.
    EXPECT_EQ(jpg.rgba.size(), 40u * 30u * 4u);

    std::vector<uint8_t> png = picture(6, 4, false);
    png.resize(png.size() / 2);
    Image bad;
    EXPECT_FALSE(decodeImageRGBA(png, &bad));
    EXPECT_FALSE(decodeImageRGBA({}, &bad));
    EXPECT_FALSE(decodeImageRGBA({1, 2, 3, 4, 5, 6, 7, 8}, &bad));
    // bad went through three failed decodes and must still look like a fresh Image.
    EXPECT_EQ(bad.width, 0);
    EXPECT_TRUE(bad.rgba.empty());
}

}  // namespace
}  // namespace eng
