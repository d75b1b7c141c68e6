// The interpolation the interval actions share: values at a point `t` of their time, exact
// at the end.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

// Exact end value at t == 1; eases may pass t outside 0..1 (overshoot), which extrapolates.
inline float lerp(float a, float b, float t) { return t == 1.f ? b : a + (b - a) * t; }

// A colour or opacity channel from `a` to `b`, rounded and kept in 0..255.
inline uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    if (t == 1.f) return b;
    float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A channel `base` moved by `delta` times t, rounded and kept in 0..255.
inline uint8_t addByte(uint8_t base, int delta, float t) {
    long v = std::lround(static_cast<float>(base) + static_cast<float>(delta) * t);
    return static_cast<uint8_t>(std::clamp(v, 0L, 255L));
}

// `v`, or `fallback` when v is infinite or NaN (a bad argument from data).
inline float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace eng
