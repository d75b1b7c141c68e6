// Base64: every length round-trips, both alphabets read, malformed text and the size cap.
#include <gtest/gtest.h>

#include "engine/base/Base64.h"

namespace eng {
namespace {

// Each pass checks the bytes gathered so far and then appends one more, so lengths 0 to 39 are
// covered, starting with empty input.
TEST(Base64, EveryLengthRoundTrips) {
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 40; ++n) {
        std::string text = encodeBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        std::vector<uint8_t> back;
        ASSERT_EQ(decodeBase64(text, &back), Base64Status::Ok) << text;
        EXPECT_EQ(back, bytes);
        // Padding may be left out, and white space is skipped.
        std::string bare = text.substr(0, text.find('='));
        // For lengths divisible by three there is no '=', so find gives npos and substr keeps the
        // whole text.
        ASSERT_EQ(decodeBase64("\n  " + bare + "\t\r\n", &back), Base64Status::Ok) << bare;
        EXPECT_EQ(back, bytes);
        bytes.push_back(uint8_t(n * 37 + 250));
    }
}

TEST(Base64, AlphabetsAndMalformedText) {
    std::vector<uint8_t> out;
    // The three characters stand for 62, 63 and 60, in bits 111110 111111 111100: the first
    // sixteen give FB FF and the last two, both zero, are dropped.
    ASSERT_EQ(decodeBase64("+/8=", &out), Base64Status::Ok);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFB, 0xFF}));
    ASSERT_EQ(decodeBase64("-_8", &out), Base64Status::Ok);  // the URL-safe alphabet
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFB, 0xFF}));
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"QUJD*", "a character outside both alphabets"},
        {"QUJDR", "a lone sixth of a group"},
        {"QQ==QQ==", "data after padding"},
        {"QQ===", "three padding characters"},
        {"QUI==", "padding that does not complete the group"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeBase64(c.text, &out), Base64Status::Malformed) << c.why;
}

TEST(Base64, StopsAtTheCap) {
    std::vector<uint8_t> out;
    // Ten bytes encode to 16 characters, so passing with a cap of 10 shows that the cap counts
    // decoded bytes, not text.
    const std::string text = encodeBase64(std::vector<uint8_t>(10, 7));
    EXPECT_EQ(decodeBase64(text, &out, 10), Base64Status::Ok);
    EXPECT_EQ(decodeBase64(text, &out, 9), Base64Status::TooLong);
    EXPECT_LE(out.size(), 9u);
}

}  // namespace
}  // namespace eng
