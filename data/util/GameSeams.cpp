/*
 * Gives the program its random draws and its time, each of which can be pinned to a fixed value.
 * Draws and reseeding go through one engine behind one mutex. The date functions build on
 * nowSeconds(), so a time fixed by setNow() reaches them too.
 */
#include "data/util/GameSeams.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <random>

namespace game_seams {

namespace {
std::atomic<bool> g_clockSet{false};
std::atomic<int64_t> g_clockValue{0};

uint32_t drawOffset(std::mt19937& gen, uint64_t range) {
    if (range >= (uint64_t(1) << 32)) return uint32_t(gen());
    if (range <= 1) return 0;
    const uint64_t scale = 0xFFFFFFFFull / range;
    // Outputs from limit up are redrawn so that each result has exactly scale outputs behind it:
    // for range 6, scale is 715827882 and limit 4294967292, and the top four outputs are refused.
    const uint64_t limit = range * scale;
    uint64_t out;
    do {
        out = uint32_t(gen());
    } while (out >= limit);
    return uint32_t(out / scale);
}

uint32_t deviceSeed() {
    std::random_device dev;
    return dev();
}

// The engine and its lock; workers draw too, so every draw takes the lock.
struct RandomSource {
    std::mutex mutex;
    std::mt19937 engine{deviceSeed()};
};
RandomSource& randomSource() {
    static RandomSource source;
    return source;
}
}  // namespace

uint32_t uniformOffset(uint64_t range) {
    RandomSource& r = randomSource();
    std::lock_guard<std::mutex> lock(r.mutex);
    return drawOffset(r.engine, range);
}

void seedRandom(std::optional<uint32_t> seed) {
    RandomSource& r = randomSource();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.engine.seed(seed ? *seed : deviceSeed());
}

int64_t nowSeconds() {
    if (g_clockSet.load()) return g_clockValue.load();
    return int64_t(std::time(nullptr));
}

LocalDate localDate() {
    std::time_t t = std::time_t(nowSeconds());
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int localDateYmd() {
    LocalDate d = localDate();
    return d.year * 10000 + d.month * 100 + d.day;
}

void setNow(std::optional<int64_t> epochSeconds) {
    // The value goes in before the flag, or a reader could see the flag set and still get the old
    // value.
    if (epochSeconds) g_clockValue.store(*epochSeconds);
    g_clockSet.store(epochSeconds.has_value());
}

}  // namespace game_seams
