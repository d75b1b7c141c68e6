/*
 * Converts between bytes and Base64 text. Decoding gathers 6-bit values in an accumulator and
 * emits a byte whenever 8 bits are ready, reporting bad input or excess length as a status.
 * Encoding packs up to three bytes into 24 bits and writes four characters, always padded and in
 * the standard alphabet. The decoder is more lenient: it also takes the URL-safe characters, skips
 * whitespace and accepts missing padding.
 */
#include "engine/base/Base64.h"

namespace eng {

namespace {

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// Earlier contents of out are discarded. On an error out keeps the bytes decoded so far, so check
// the status before using it.
Base64Status decodeBase64(std::string_view text, std::vector<uint8_t>* out, size_t maxOut) {
    out->clear();
    uint32_t acc = 0;
    int bits = 0, quad = 0, pad = 0;
    for (unsigned char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            if (++pad > 2) return Base64Status::Malformed;
            continue;
        }
        if (pad > 0) return Base64Status::Malformed;  // data after padding
        int v = base64Value(c);
        if (v < 0) return Base64Status::Malformed;
        // Old bits may fall off the top; at most 12 low bits are still needed.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        quad = (quad + 1) & 3;
        if (bits >= 8) {
            bits -= 8;
            if (out->size() >= maxOut) return Base64Status::TooLong;
            out->push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // A lone sixth of a byte group cannot come from any input; padding must complete a group.
    if (quad == 1) return Base64Status::Malformed;
    if (pad > 0 && ((quad + pad) & 3) != 0) return Base64Status::Malformed;
    return Base64Status::Ok;
}

std::string encodeBase64(const uint8_t* data, size_t size) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const size_t n = size - i < 3 ? size - i : 3;
        // A lone byte 0xFF gives the values 63 and 48, so the output is "/w==".
        uint32_t v = uint32_t(data[i]) << 16;
        if (n > 1) v |= uint32_t(data[i + 1]) << 8;
        if (n > 2) v |= data[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += n > 1 ? abc[(v >> 6) & 63] : '=';
        out += n > 2 ? abc[v & 63] : '=';
    }
    return out;
}

}  // namespace eng
