/*
 * Turns byte strings into XXTEA-enciphered buffers and back. Input is packed into 32-bit words,
 * the key into four more, the word array is enciphered or deciphered in place, and the words are
 * unpacked into bytes again. The plaintext length travels as the last word, which lets deciphering
 * restore the exact size and refuse a result whose length does not fit. The pointer-based
 * functions wrap the container forms: they bring the key to 16 bytes and copy the result into a
 * buffer the caller owns.
 */
#include "data/store/Xxtea.h"

#include <cstring>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// Computes the amount added to or taken from word p out of its neighbours y and z; both directions
// must pass the same values for a word to cancel out. e is 0 to 3, so the index (p & 3) ^ e stays
// within the four key words.
inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encipherWords(uint32_t* v, uint32_t n, const uint32_t* k) {
    if (n < 2) return;
    // Short arrays get more rounds: 2 words give 6 + 26 = 32, while 53 or more give 6.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void decipherWords(uint32_t* v, uint32_t n, const uint32_t* k) {
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / n;
    // Starts from the sum enciphering ended with, wrapped to 32 bits, and runs back to 0. The
    // words also go last to first, so each one sees the y and z that encipherWords used for it.
    uint32_t sum = rounds * kDelta, y = v[0], z;
    while (sum != 0) {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

void keyWords(const void* key, size_t keyLen, uint32_t out[4]) {
    uint8_t k[16] = {};
    if (key) std::memcpy(k, key, keyLen < 16 ? keyLen : 16);
    for (int i = 0; i < 4; ++i)
        out[i] = uint32_t(k[4 * i]) | uint32_t(k[4 * i + 1]) << 8 | uint32_t(k[4 * i + 2]) << 16 |
                 uint32_t(k[4 * i + 3]) << 24;
}

std::vector<uint32_t> toWords(const uint8_t* b, size_t len, bool appendLength) {
    size_t n = (len + 3) / 4;
    std::vector<uint32_t> w(n + (appendLength ? 1 : 0), 0);
    // Shifting makes the layout little-endian on any host. Five bytes fill w[0] and the low byte
    // of w[1]; with appendLength, w[2] then holds 5.
    for (size_t i = 0; i < len; ++i) w[i >> 2] |= uint32_t(b[i]) << ((i & 3) * 8);
    if (appendLength) w[n] = uint32_t(len);
    return w;
}

void wordsToBytes(const std::vector<uint32_t>& w, uint8_t* out, size_t len) {
    for (size_t i = 0; i < len; ++i) out[i] = uint8_t(w[i >> 2] >> ((i & 3) * 8));
}

}  // namespace

namespace xxtea {

std::vector<uint8_t> encrypt(const void* data, size_t len, const uint8_t key[16]) {
    // The length word is 32 bits: refuse what it cannot describe.
    if (len > 0xFFFFFFF0u || (len > 0 && !data)) return {};
    uint32_t k[4];
    keyWords(key, 16, k);
    std::vector<uint32_t> w = toWords(static_cast<const uint8_t*>(data), len, true);
    encipherWords(w.data(), uint32_t(w.size()), k);
    std::vector<uint8_t> out(w.size() * 4);
    wordsToBytes(w, out.data(), out.size());
    return out;
}

bool decrypt(const void* data, size_t len, const uint8_t key[16], std::string& out) {
    out.clear();
    if (!data || len == 0 || len > 0xFFFFFFF0u) return false;
    uint32_t k[4];
    keyWords(key, 16, k);
    std::vector<uint32_t> w = toWords(static_cast<const uint8_t*>(data), len, false);
    size_t n = w.size();
    if (n < 2) return false;  // a single word is left as it is and never passes the check
    decipherWords(w.data(), uint32_t(n), k);
    uint64_t m = w[n - 1];
    uint64_t maxLen = 4 * uint64_t(n) - 4;
    // With n = 3 the accepted lengths are 5 to 8, exactly those that pack into two data words. m
    // is 64 bits wide, so m + 7 cannot wrap.
    if (m + 7 < 4 * uint64_t(n) || m > maxLen) return false;
    out.resize(size_t(m));
    wordsToBytes(w, reinterpret_cast<uint8_t*>(out.data()), size_t(m));
    return true;
}

}  // namespace xxtea

std::unique_ptr<uint8_t[]> xxtea_encrypt(const void* data, size_t len, const void* key, size_t keyLen,
                                         size_t* outLen) {
    if (outLen) *outLen = 0;
    // xxtea::encrypt takes 16 key bytes whatever keyLen says, so a short key is widened here
    // first.
    uint8_t k[16] = {};
    if (key) std::memcpy(k, key, keyLen < 16 ? keyLen : 16);
    std::vector<uint8_t> v = xxtea::encrypt(data, len, k);
    // Only a refusal gives an empty vector, since the length word alone makes 4 bytes.
    if (v.empty()) return nullptr;
    auto out = std::make_unique<uint8_t[]>(v.size());
    std::memcpy(out.get(), v.data(), v.size());
    if (outLen) *outLen = v.size();
    return out;
}

std::unique_ptr<uint8_t[]> xxtea_decrypt(const void* data, size_t len, const void* key, size_t keyLen,
                                         size_t* outLen) {
    if (outLen) *outLen = 0;
    uint8_t k[16] = {};
    if (key) std::memcpy(k, key, keyLen < 16 ? keyLen : 16);
    std::string s;
    if (!xxtea::decrypt(data, len, k, s)) return nullptr;
    auto out = std::make_unique<uint8_t[]>(s.size() + 1);
    std::memcpy(out.get(), s.data(), s.size());
    out[s.size()] = 0;
    if (outLen) *outLen = s.size();
    return out;
}
