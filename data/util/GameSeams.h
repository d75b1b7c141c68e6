// The game's one random source and one clock, with the seams tests use to make them
// deterministic. Without a test setting, the random source draws a fresh seed from the
// operating system's random device on every call and the clock is the system's.
#pragma once

#include <cstdint>
#include <optional>

namespace game_seams {

// A uniform value in [0, range) for 1 <= range <= 2^32, by the rejection method:
// scale = floor((2^32 - 1) / range), draw 32-bit outputs until one is below range * scale,
// give output / scale; a range of 2^32 takes one output as it is. All draws of one call
// come from one generator.
uint32_t uniformOffset(uint64_t range);
// Tests: a seeded MT19937 that persists between calls (nullopt returns to the device).
void seedRandom(std::optional<uint32_t> seed);

// Seconds since 1970.
int64_t nowSeconds();
// The local calendar date of nowSeconds().
struct LocalDate {
    int year, month, day, hour, minute, second;
};
LocalDate localDate();
// The local date as a yyyymmdd integer.
int localDateYmd();
// Tests: a fixed time in seconds since 1970 (nullopt returns to the system clock).
void setNow(std::optional<int64_t> epochSeconds);

}  // namespace game_seams
