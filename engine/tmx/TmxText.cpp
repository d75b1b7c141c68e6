/*
 * Reads attribute text strictly and splits folder names from paths. The number, boolean and colour
 * readers trim first, then accept the text only as a whole, and they write to the caller's
 * variable only on success, so a caller's default survives bad input. Integers go through one
 * 64-bit reader, and the public functions narrow its result after a range check.
 */
#include "engine/tmx/TmxText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace eng::tmx {

// Returns a view into the same characters, so the caller's text must outlive it.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

namespace {

bool parseInt64(std::string_view s, int64_t* out) {
    s = trim(s);
    // from_chars does not take a leading '+', so it is dropped here.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    // Comparing the end pointer refuses trailing text: "12px" stops after the 2. *out may already
    // hold 12 by then, which is why callers pass a local.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool parseIntText(std::string_view s, int* out) {
    int64_t v = 0;
    if (!parseInt64(s, &v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parseUint32Text(std::string_view s, uint32_t* out) {
    int64_t v = 0;
    // Values above the int range are allowed, as with 2147483649, while "-1" is refused instead of
    // wrapping to 4294967295.
    if (!parseInt64(s, &v) || v < 0 || v > 0xFFFFFFFFll) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool parseFloatText(std::string_view s, float* out) {
    s = trim(s);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    // from_chars accepts "inf" and "nan", so they are refused here. The 1e30 limit also keeps the
    // cast to float from overflowing.
    if (!std::isfinite(v) || std::fabs(v) > 1e30) return false;
    *out = static_cast<float>(v);
    return true;
}

// Case matters: "True" is refused, and so is any number other than 0 and 1.
bool parseBoolText(std::string_view s, bool* out) {
    s = trim(s);
    if (s == "true" || s == "1") { *out = true; return true; }
    if (s == "false" || s == "0") { *out = false; return true; }
    return false;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parseColorText(std::string_view s, Color4B* out) {
    s = trim(s);
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    if (s.size() != 6 && s.size() != 8) return false;
    uint8_t bytes[4];
    size_t n = s.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    // With eight digits alpha comes first: "#80FF0000" is red 255 with alpha 128. Six digits are
    // opaque.
    if (n == 4) *out = Color4B(bytes[1], bytes[2], bytes[3], bytes[0]);
    else *out = Color4B(bytes[0], bytes[1], bytes[2], 255);
    return true;
}

std::string withSlash(const std::string& folder) {
    // "" stays empty, since adding a slash would turn a relative name into one from the root.
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

// "maps/a.tmx" gives "maps/", and a bare "a.tmx" gives "", so the result can be put straight
// before another name.
std::string dirName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace eng::tmx
