// Base64, the one decoder (and encoder) of the engine: plist <data>, TMX layer data and the
// images embedded in particle files all read through it.
//
// Decoding reads the standard alphabet and the URL-safe one ('-' for '+', '_' for '/'), skips
// white space, and takes padding as optional; padding, when present, must complete the last
// group and end the data. `maxOut` caps the decoded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class Base64Status { Ok, Malformed, TooLong };

// Decodes into `out` (cleared first). TooLong once more than `maxOut` bytes would result.
Base64Status decodeBase64(std::string_view text, std::vector<uint8_t>* out, size_t maxOut = SIZE_MAX);
// Standard alphabet with padding.
std::string encodeBase64(const uint8_t* data, size_t size);
inline std::string encodeBase64(const std::vector<uint8_t>& bytes) { return encodeBase64(bytes.data(), bytes.size()); }

}  // namespace eng
