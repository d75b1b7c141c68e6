// The game's one random source and one clock, with the seams tests use to make them
// deterministic. The random source is one MT19937 engine for the whole program, seeded once
// from the operating system's random device (opening the device for every draw cost more
// than the draws themselves); a test seeds it instead. The clock is the system's.
#pragma once

#include <cstdint>
#include <optional>

namespace game_seams {

// A uniform value in [0, range) for 1 <= range <= 2^32, by the rejection method:
// scale = floor((2^32 - 1) / range), draw 32-bit outputs until one is below range * scale,
// give output / scale; a range of 2^32 takes one output as it is. All draws of one call
// come from one generator.
uint32_t uniformOffset(uint64_t range);
// Tests: seeds the engine with a fixed word; nullopt seeds it from the random device again.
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
