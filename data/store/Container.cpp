/*
 * Builds and takes apart the two-part container in memory. encode encrypts a small header with the
 * version, then the text, and puts a length field before each. decode walks the same layout and
 * has to decipher the header first, because the version found there picks the key of the body.
 */
#include "data/store/Container.h"

#include <cstring>

#include "data/store/DataConfig.h"
#include "data/store/Xxtea.h"

namespace container {

namespace {
const uint8_t kZeroKey[16] = {};
// Larger values cannot come from a real file; refusing them keeps every sum far from overflow.
constexpr int64_t kMaxLength = int64_t(1) << 40;
}  // namespace

const uint8_t* headerKey() { return reinterpret_cast<const uint8_t*>(data_config::kHeaderKey); }

const uint8_t* payloadKey(int version) {
    if (version == 0) return reinterpret_cast<const uint8_t*>(data_config::kPayloadKeyV0);
    if (version == 1) return reinterpret_cast<const uint8_t*>(data_config::kPayloadKeyV1);
    return kZeroKey;
}

int64_t parseLengthField(const uint8_t* field) {
    int64_t v = 0;
    size_t i = 0;
    for (; i < kLengthField && field[i] >= '0' && field[i] <= '9'; ++i) {
        v = v * 10 + (field[i] - '0');
        // Checked after each digit, so v never grows far past the limit; the value returned is one
        // above it, which decode refuses.
        if (v > kMaxLength) return kMaxLength + 1;  // 16 digits fit int64, but stay small
    }
    return i == 0 ? -1 : v;
}

namespace {

// The rest of the field stays zero, and that ends the number for parseLengthField: 40 is written
// as '4', '0' and 14 zero bytes.
void putLengthField(std::vector<uint8_t>& out, size_t len) {
    char buf[kLengthField] = {};
    std::string s = std::to_string(len);
    std::memcpy(buf, s.data(), std::min(s.size(), kLengthField));
    out.insert(out.end(), buf, buf + kLengthField);
}

// The version: the decimal number at the start of the header text, read like atoi
// (leading blanks and a sign allowed, nothing else gives 0), clamped to int.
int parseVersion(const std::string& h) {
    size_t i = 0;
    while (i < h.size() && (h[i] == ' ' || (h[i] >= '\t' && h[i] <= '\r'))) ++i;
    bool neg = false;
    if (i < h.size() && (h[i] == '+' || h[i] == '-')) neg = h[i++] == '-';
    int64_t v = 0;
    for (; i < h.size() && h[i] >= '0' && h[i] <= '9'; ++i) {
        v = v * 10 + (h[i] - '0');
        if (v > 0x7FFFFFFF) { v = 0x7FFFFFFF; break; }
    }
    return int(neg ? -v : v);
}

}  // namespace

std::vector<uint8_t> encode(const void* text, size_t len) {
    uint8_t header[16] = {};
    std::string v = std::to_string(kWriteVersion);
    std::memcpy(header, v.data(), v.size());
    std::vector<uint8_t> h = xxtea::encrypt(header, sizeof header, headerKey());
    std::vector<uint8_t> b = xxtea::encrypt(text, len, payloadKey(kWriteVersion));
    // An empty vector is the failure signal, which localDataFileSave checks before it writes.
    if (h.empty() || b.empty()) return {};
    std::vector<uint8_t> out;
    out.reserve(2 * kLengthField + h.size() + b.size());
    putLengthField(out, h.size());
    out.insert(out.end(), h.begin(), h.end());
    putLengthField(out, b.size());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

bool decode(const uint8_t* bytes, size_t size, std::string& text, int* version) {
    text.clear();
    const uint64_t s = size;
    if (!bytes || s < 2 * kLengthField) return false;
    int64_t l1 = parseLengthField(bytes);
    // Both length fields are counted here, so the second one can be read without leaving the
    // buffer. With 100 bytes L1 may be at most 68, as 32 + 68 = 100.
    if (l1 <= 0 || l1 > kMaxLength || 2 * kLengthField + uint64_t(l1) > s) return false;
    std::string header;
    if (!xxtea::decrypt(bytes + kLengthField, size_t(l1), headerKey(), header)) return false;
    int ver = parseVersion(header);
    // Reported as soon as the header deciphers, so the caller may get a version even when the body
    // then fails.
    if (version) *version = ver;
    const uint8_t* second = bytes + kLengthField + size_t(l1);
    int64_t l2 = parseLengthField(second);
    // Bytes after the body are tolerated, since the total only has to fit within the size.
    if (l2 <= 0 || l2 > kMaxLength || 2 * kLengthField + uint64_t(l1) + uint64_t(l2) > s) return false;
    return xxtea::decrypt(second + kLengthField, size_t(l2), payloadKey(ver), text);
}

}  // namespace container
