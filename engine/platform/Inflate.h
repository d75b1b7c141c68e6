// Inflating zlib and gzip streams, the one wrapper over zlib for the engine's readers (TMX
// layer data, images embedded in particle files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

enum class InflateFormat { Zlib, Gzip, Either };  // Either: told apart by the stream's header

enum class InflateStatus {
    Ok,         // the whole stream, at most maxOut bytes
    TooLong,    // more than maxOut bytes would result
    Corrupt,    // not a stream of that format, or damaged
    Truncated,  // the input ends before the stream does
};

struct InflateResult {
    InflateStatus status = InflateStatus::Corrupt;
    std::string message;  // zlib's own words for a corrupt stream, when it gives any
    bool ok() const { return status == InflateStatus::Ok; }
};

// Inflates `size` bytes into `out` (replaced), never growing it past `maxOut`.
InflateResult inflateBytes(const uint8_t* data, size_t size, InflateFormat format, size_t maxOut,
                           std::vector<uint8_t>* out);
inline InflateResult inflateBytes(const std::vector<uint8_t>& in, InflateFormat format, size_t maxOut,
                                  std::vector<uint8_t>* out) {
    return inflateBytes(in.data(), in.size(), format, maxOut, out);
}

}  // namespace eng
