// The map reader's fuzz entry on its seed corpus and on damaged copies of it (every
// truncation step and flipped bytes): each input is read without a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/tile_map_node_fuzz.cpp"

// Each seed must first parse as a sound map, so the damaged copies start from input that gets deep
// into the reader. Results of damaged runs go unchecked, since rejecting them is fine and only a
// crash counts.
TEST(TileMapNodeFuzz, SeedCorpusAndDamagedCopiesLoadSafely) {
    const char* src = std::getenv("GAME_TEST_SRC");
    ASSERT_NE(src, nullptr);
    int inputs = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(src) / "fuzz/corpus/tile_map_node")) {
        std::ifstream f(e.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(eng::TmxMapInfo::parse(text.data(), text.size(), "", nullptr, "seed")) << e.path();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0);
        // Starts at 0, so the empty input is tried too, then prefixes of 37, 74 and so on.
        for (size_t cut = 0; cut < text.size(); cut += 37)
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), cut);
        for (size_t at = 0; at < text.size(); at += 53) {
            // A fresh copy each round keeps the damage to a single byte; XOR with a non-zero mask
            // is certain to change it.
            std::string damaged = text;
            damaged[at] = char(damaged[at] ^ 0x5A);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
        }
        // Numbers taken to extremes.
        for (const char* big : {"99999999", "-99999999", "1e30", "nan"}) {
            std::string odd = text;
            // Resuming at p + 1 ends the loop, because no replacement contains the searched text
            // again.
            for (size_t p = odd.find("x=\"8\""); p != std::string::npos; p = odd.find("x=\"8\"", p + 1))
                odd.replace(p, 5, std::string("x=\"") + big + "\"");
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(odd.data()), odd.size());
        }
        ++inputs;
    }
    // Without this, an empty corpus directory would pass with nothing read.
    EXPECT_GE(inputs, 1);
}
