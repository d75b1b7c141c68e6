// XXTEA (corrected Block TEA) over byte strings.
//
// Enciphering packs the bytes little-endian into 32-bit words (the last one zero-padded),
// appends the byte length as one more word and enciphers all words: the result is
// 4 * (ceil(len / 4) + 1) bytes. Deciphering takes the input as little-endian words
// (a partial last word zero-padded), deciphers them and checks that the last word m, the
// plaintext length, lies in [4n - 7, 4n - 4]; the result is the first m bytes plus a zero.
// A one-word array is neither enciphered nor deciphered, so it never passes the check.
// The key is 16 bytes; a shorter key is padded with zero bytes, a longer one cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Each returns a new buffer (the deciphered one zero-terminated, the zero not counted in
// outLen), or null with *outLen = 0 on failure.
std::unique_ptr<uint8_t[]> xxtea_encrypt(const void* data, size_t len, const void* key, size_t keyLen,
                                         size_t* outLen);
std::unique_ptr<uint8_t[]> xxtea_decrypt(const void* data, size_t len, const void* key, size_t keyLen,
                                         size_t* outLen);

namespace xxtea {
// Container-friendly forms. decrypt returns false on failure and leaves out empty.
std::vector<uint8_t> encrypt(const void* data, size_t len, const uint8_t key[16]);
bool decrypt(const void* data, size_t len, const uint8_t key[16], std::string& out);
}  // namespace xxtea
