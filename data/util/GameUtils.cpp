/*
 * Turns plain arguments into results: random picks, trimmed text, angles and tiles, colours, image
 * paths, day counts and prices. uniformRand() draws from game_seams::uniformOffset(), and
 * getRandom(), isRunProtRatio() and the shuffle build on it, so seedRandom() makes them
 * repeatable; getRandomNumber() uses std::rand and does not follow that seed. Unknown names give
 * white, an empty path or a price of 0.
 */
#include "data/util/GameUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "data/util/GameSeams.h"
#include "data/util/Language.h"

int uniformRand(int a, int b) {
    if (b < a) return a;
    // Widened first because the full int span, INT_MIN to INT_MAX, gives 2^32, which overflows int
    // but is still a range uniformOffset() accepts.
    uint64_t range = uint64_t(int64_t(b) - int64_t(a)) + 1;
    return int(int64_t(a) + int64_t(game_seams::uniformOffset(range)));
}

int getRandom(int n) {
    if (n <= 0) return 0;
    return uniformRand(0, 100000) % n;
}

// The roll is a whole number from 0 to 99: 12.5 passes on rolls 0 to 12, 0 or less never passes,
// and anything above 99 always does.
bool isRunProtRatio(float percent) { return percent > float(uniformRand(0, 100000) % 100); }

void shuffleRndLocationIndexArray(std::vector<int>& list) {
    if (list.empty()) return;
    const int n = int(list.size());
    for (int i = 0; i < 100; ++i) {
        // Both positions may be the same, which makes the swap do nothing. A non-empty list costs
        // 200 uniformRand() calls whatever its length, so changing the count shifts later results
        // under a fixed seed.
        int x = uniformRand(0, 100000) % n;
        int y = uniformRand(0, 100000) % n;
        std::swap(list[size_t(x)], list[size_t(y)]);
    }
}

int getRandomNumber(int a, int b) {
    long long range = (long long)b - a + 1;
    if (range <= 0) return a;
    return int(a + std::rand() % range);
}

std::string getNumberString(long long n) { return std::to_string(n); }

int utf8CharCount(const std::string& text) {
    int count = 0;
    for (unsigned char c : text)
        if (c < 0x80 || c > 0xBF) ++count;
    return count;
}

void removeFileExtension(const std::string& name, std::string& out) {
    std::string s = name.substr(0, std::min<size_t>(name.size(), 255));
    size_t dot = s.rfind('.');
    if (dot == std::string::npos || dot == 0) return;
    out = s.substr(0, dot);
}

std::string TrimLeft(const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    // Only spaces are trimmed; tabs and line breaks stay. A text of nothing but spaces has no
    // start position, and passing npos to substr would throw.
    return i == std::string::npos ? std::string() : text.substr(i);
}

std::string TrimRight(const std::string& text) {
    size_t i = text.find_last_not_of(' ');
    return i == std::string::npos ? std::string() : text.substr(0, i + 1);
}

std::string Trim(const std::string& text) { return TrimRight(TrimLeft(text)); }

std::string subStringAfter(const std::string& text, const std::string& prefix) {
    return prefix.size() >= text.size() ? std::string() : text.substr(prefix.size());
}

void comLogPrint(const std::string&) {}

float distanceP1toP2(const eng::Vec2& p, const eng::Vec2& q) { return p.distance(q); }

bool getAngleTwoPoint(const eng::Vec2& p, const eng::Vec2& q, float* angle) {
    if (!angle) return false;
    double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
    double dist = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(dist) || dist <= 0.0) return false;
    double c = std::clamp(dx / dist, -1.0, 1.0);  // rounding may step outside acos's domain
    double a = std::acos(c) * 57.29578;
    // acos only covers 0 to 180, so a p below q is mirrored: one unit straight below gives 90,
    // then 270.
    if (p.y < q.y) a = 360.0 - a;
    if (a >= 360.0) a -= 360.0;
    *angle = float(a);
    // A double just under 360 can round up to 360 as a float, which would leave the half-open
    // range.
    if (*angle >= 360.f) *angle = 0.f;
    return true;
}

bool posInPoly(const eng::Vec2& pt, const std::vector<eng::Vec2>& poly) {
    const size_t n = poly.size();
    if (n < 3) return false;
    int crossings = 0;
    for (size_t i = 0; i < n; ++i) {
        const eng::Vec2& a = poly[i];
        const eng::Vec2& b = poly[(i + 1) % n];
        if (a.y == b.y) continue;
        // The lower end counts and the upper does not, so a vertex where two edges meet going up
        // is counted once. In the square (0,0) to (4,4), the point (1,0) crosses only the edge at
        // x 4 and is inside; (1,4) crosses none.
        if (pt.y < std::min(a.y, b.y) || pt.y >= std::max(a.y, b.y)) continue;
        float x = (pt.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
        if (x > pt.x) ++crossings;
    }
    return crossings % 2 != 0;
}

eng::Vec2 isoTileMapRotateTransform(const eng::Vec2& v) {
    return {(v.x + v.y) * 0.70710677f, (v.y - v.x) * 0.70710677f};
}

eng::Vec2 isoTileMapScaleTransform(const eng::Vec2& v) { return {v.x * 1.4142135f, v.y * 0.70710677f}; }

TileCoord tileCoordinateForNodePosition(const eng::Vec2& p, int W, int H, float w, float h) {
    if (W <= 0 || H <= 0 || !(w > 0) || !(h > 0)) return {};
    // Tile (0, 0) is at the top of the diamond. With 10 x 10 tiles of 64 x 32, the point (352,
    // 288) gives e = 1, tx = 1.5 and ty = 0.5, so tile (1, 0).
    double e = double(H) - double(p.y) / h;
    double tx = e + double(p.x) / w - double(W) / 2.0;
    double ty = e - double(p.x) / w + double(W) / 2.0;
    if (!std::isfinite(tx) || !std::isfinite(ty)) return {};
    // Integer part, as a cast truncates: -0.5 still counts as tile 0.
    double ix = std::trunc(tx), iy = std::trunc(ty);
    if (ix < 0 || ix > W - 1 || iy < 0 || iy > H - 1) return {};
    return {int(ix), int(iy)};
}

uint32_t getCommonColor(const std::string& name) {
    if (name == "color_red" || name == "color_gui_red_text") return 0xFF0000;
    if (name == "color_black") return 0x000000;
    if (name == "color_gui_green_text") return 0x00FF00;
    if (name == "color_gold") return 0xF0CA73;
    return 0xFFFFFF;
}

// A separate table from getCommonColor(): the two gui text colours differ between them, so a
// change to one does not carry over to the other.
eng::Color3B getCommonColor3B(const std::string& name) {
    if (name == "color_red") return {255, 0, 0};
    if (name == "color_black") return {0, 0, 0};
    if (name == "color_gui_red_text") return {255, 52, 52};
    if (name == "color_gui_green_text") return {0, 247, 87};
    if (name == "color_gold") return {240, 202, 115};
    return {255, 255, 255};
}

eng::Color3B getAttriColor(const std::string& a) {
    if (a == "attack_water") return {164, 241, 255};
    if (a == "attack_fire") return {255, 74, 87};
    if (a == "attack_earth") return {255, 225, 104};
    if (a == "attack_wind") return {211, 164, 255};
    return {255, 255, 255};
}

std::string getAttributeicon(const std::string& a) {
    const char* f = a == "attack_water"   ? "waterdamage.png"
                    : a == "attack_fire"  ? "firedamage.png"
                    : a == "attack_earth" ? "earthdamage.png"
                    : a == "attack_wind"  ? "winddamage.png"
                                          : nullptr;
    return f ? std::string("Res/icon/attributeicon/") + f : std::string();
}

std::string attributeValueIcon(const std::string& a) {
    if (a == "attack_normal") return "Res/icon/attributeicon/dps.png";
    return getAttributeicon(a);
}

std::string eventTagImageFname(int type) {
    const char* f = nullptr;
    switch (type) {
        case 0: f = "tag_new.png"; break;
        case 1: f = "tag_hot.png"; break;
        case 2: f = "tag_bigsale.png"; break;
        case 3: f = "tag_limited.png"; break;
        case 4: f = "tag_bonus.png"; break;
        case 999: f = "tag_purchased.png"; break;
        // Leaves before getLocalImgFname(), whose result starts with a folder and so could never
        // be empty.
        default: return {};
    }
    return getLocalImgFname(f);
}

std::string eventTagKeywordImageFname(const std::string& k) {
    if (k == "evt_new") return "Res/deco/deco_new.png";
    if (k == "evt_sale") return "Res/deco/deco_sale.png";
    if (k == "evt_hot") return "Res/deco/deco_hot.png";
    if (k == "evt_bigsale") return "Res/deco/deco_bigsale.png";
    if (k == "evt_limited") return "Res/deco/deco_limited.png";
    return {};
}

std::string getStepGaugeImgFname(int step) {
    switch (step) {
        case 1: return "Res/gauge/hinfo_gauge_yellow.png";
        case 2: return "Res/gauge/hinfo_gauge_ygreen.png";
        case 3: return "Res/gauge/hinfo_gauge_green.png";
        default: return "Res/gauge/hinfo_gauge_blue.png";
    }
}

long long total_day(int year, int month, int day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long long y = (long long)year - 1;
    // Whole years before this one, with their leap days; year 1 adds none, so 1 January of year 1
    // is day 1. For 1 March 2000 this gives 730119, and the months and day bring it to 730180.
    long long days = 365 * y + y / 4 - y / 100 + y / 400;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (int m = 1; m < month && m <= 12; ++m) days += (m == 2 && leap) ? 29 : kDays[m - 1];
    return days + day;
}

int convertedFromGemIntoGold(int n) {
    // No gems pay for nothing: a negative amount would otherwise come out as a negative price.
    if (n <= 0) return 0;
    char buf[64];
    // Rounding to one decimal comes before atoi cuts the fraction. The division must stay in
    // float: 1.95 lies just above its decimal value there and prints 2.0, while in double it lies
    // just below and prints 1.9.
    std::snprintf(buf, sizeof buf, "%.1f", double(float(n) / 1000.0f));
    int v = std::atoi(buf);
    if (n > 0 && v == 0) v = 1;
    return v;
}

long long convertedFromGoldIntoStuffItem(const std::string& id, int count) {
    static const std::pair<const char*, int> kPrices[] = {
        {"itstf_gold", 5000},         {"itstf_stone_mana", 5000},  {"itstf_iron", 4000},
        {"itstf_stone_blue", 12000},  {"itstf_stone_fire", 13000}, {"itstf_stone_yellow", 10000},
        {"itstf_oriharcon", 25000},   {"itstf_stone_dark", 30000}, {"itstf_potion_white", 30000},
        {"itstf_mythril", 3000},      {"itstf_silver", 2000},      {"itstf_stone_green", 10000},
    };
    // The product is formed in 64 bits, since 100000 items at 30000 already pass the int range.
    for (const auto& [name, price] : kPrices)
        if (id == name) return (long long)price * count;
    return 0;
}
