// The screenshots of scripted runs: a frame counts as showing something by its share of
// pixels away from the clear colour, and the contact sheet lays thumbnails out in play order
// with their labels (a missing picture shows as magenta), and survives a PNG round trip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/ScriptShots.h"

namespace {

eng::Image filled(int w, int h, eng::Color4B c) {
    eng::Image im;
    im.width = w;
    im.height = h;
    for (int i = 0; i < w * h; ++i) im.rgba.insert(im.rgba.end(), {c.r, c.g, c.b, c.a});
    return im;
}
eng::Color4B at(const eng::Image& im, int x, int y) {
    const uint8_t* p = &im.rgba[(size_t(y) * size_t(im.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ScriptShotsTest, ShareAwayFromTheClearColour) {
    const eng::Color4B black{0, 0, 0, 255};
    eng::Image im = filled(10, 10, {kClearColourTolerance, 0, 0, 255});  // within the tolerance
    EXPECT_DOUBLE_EQ(shareDifferentFrom(im, black), 0.0);
    for (int i = 0; i < 7; ++i) im.rgba[size_t(i) * 4 + 2] = 200;  // seven blue pixels
    EXPECT_DOUBLE_EQ(shareDifferentFrom(im, black), 0.07);
    EXPECT_DOUBLE_EQ(shareDifferentFrom(im, {0, 0, 200, 255}), 0.93);
    EXPECT_DOUBLE_EQ(shareDifferentFrom(eng::Image{}, black), 0.0);
    eng::Image shortBuffer = filled(10, 10, black);
    shortBuffer.rgba.resize(8);
    EXPECT_DOUBLE_EQ(shareDifferentFrom(shortBuffer, black), 0.0);
}

TEST(ScriptShotsTest, ContactSheetInPlayOrderWithLabels) {
    EXPECT_EQ(composeContactSheet({}).width, 0);
    std::vector<ContactSheetEntry> entries;
    const eng::Color4B colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255},
                                    {200, 200, 0, 255}};
    for (size_t i = 0; i < std::size(colours); ++i)
        entries.push_back({"shot_" + std::to_string(i), filled(1280, 720, colours[i])});
    entries.push_back({"broken", eng::Image{}});
    const eng::Image sheet = composeContactSheet(entries);
    const int thumbH = kThumbWidth * 720 / 1280;
    const int rowH = thumbH + 7 * 2 + 8 + 8;
    ASSERT_EQ(sheet.width, 8 + kContactColumns * (kThumbWidth + 8));
    ASSERT_EQ(sheet.height, 8 + 2 * rowH);
    for (size_t i = 0; i < std::size(colours); ++i) {
        const int x = 8 + int(i % kContactColumns) * (kThumbWidth + 8) + kThumbWidth / 2;
        const int y = 8 + int(i / kContactColumns) * rowH + thumbH / 2;
        EXPECT_EQ(at(sheet, x, y), colours[i]) << i;
    }
    EXPECT_EQ(at(sheet, 8 + 1 * (kThumbWidth + 8) + 5, 8 + rowH + 5), (eng::Color4B{255, 0, 255, 255}));
    // The label under the first thumbnail draws white pixels; the ground stays grey.
    int white = 0;
    for (int y = 8 + thumbH; y < 8 + thumbH + 22; ++y)
        for (int x = 8; x < 8 + kThumbWidth; ++x) white += at(sheet, x, y) == eng::Color4B{255, 255, 255, 255};
    EXPECT_GT(white, 20);
    EXPECT_EQ(at(sheet, 2, 2), (eng::Color4B{64, 64, 64, 255}));

    const std::string file =
        (std::filesystem::temp_directory_path() / ("sheet_" + std::to_string(::getpid()) + ".png")).string();
    std::string err;
    ASSERT_TRUE(writePngFile(sheet, file, &err)) << err;
    eng::Image back;
    ASSERT_TRUE(readImageFile(file, &back, &err)) << err;
    EXPECT_EQ(back.width, sheet.width);
    EXPECT_EQ(back.rgba, sheet.rgba);
    std::filesystem::remove(file);
    EXPECT_FALSE(readImageFile(file, &back, &err));
    EXPECT_FALSE(writePngFile(eng::Image{}, file, &err));
}

}  // namespace
