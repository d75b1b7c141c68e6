// The enciphered container every shipped data file and every save uses:
//   [16-byte decimal L1][L1 bytes: header][16-byte decimal L2][L2 bytes: body]
// The header deciphers (header key) to the version in decimal; the version picks the
// body's key (0 and 1 have their own, any other the all-zero key). Writers always put 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace container {

constexpr int kWriteVersion = 1;
constexpr size_t kLengthField = 16;

// The 16-byte key of each role, from the build settings (data/store/DataConfig.h).
const uint8_t* headerKey();
const uint8_t* payloadKey(int version);

// Parses the decimal number at the start of a 16-byte length field: digits only, at most
// the field's width, stopped by the first other byte. Returns -1 when there is no digit.
int64_t parseLengthField(const uint8_t* field);

// Whole-file forms, no file access: encode a text as a version-1 container, and decode a
// container (false for anything damaged; never reads outside [bytes, bytes + size)).
std::vector<uint8_t> encode(const void* text, size_t len);
bool decode(const uint8_t* bytes, size_t size, std::string& text, int* version = nullptr);

}  // namespace container
