// Small shared helpers: random numbers and chance rolls, text, 2D and isometric geometry,
// named colours and icons, dates and fixed conversions. None of them keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"

// ---- random numbers (all draws go through the one random source, data/util/GameSeams.h) ----

// A uniform integer in [a, b], both ends included (a when b < a).
int uniformRand(int a, int b);
// uniformRand(0, 100000) mod n; 0 for n <= 0.
int getRandom(int n);
// A percent chance: true when percent > uniformRand(0, 100000) mod 100.
bool isRunProtRatio(float percent);
// 100 swaps of two positions, each drawn as uniformRand(0, 100000) mod the length.
void shuffleRndLocationIndexArray(std::vector<int>& list);
// a + (a system pseudo-random number mod (b - a + 1)); a when the range is empty.
int getRandomNumber(int a, int b);

// ---- text ----
std::string getNumberString(long long n);
// Characters of a UTF-8 text (bytes that are not 0x80 to 0xBF).
int utf8CharCount(const std::string& text);
// out = name (at most 255 bytes) cut at its last dot; unchanged when there is no dot or
// the dot is the first character.
void removeFileExtension(const std::string& name, std::string& out);
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
// text without its first prefix.size() characters.
std::string subStringAfter(const std::string& text, const std::string& prefix);
void comLogPrint(const std::string& text);

// ---- geometry (pixels) ----
float distanceP1toP2(const eng::Vec2& p, const eng::Vec2& q);
// The direction from q to p in degrees, counter-clockwise from +x, in [0, 360). False (and
// angle unchanged) for equal points or non-finite input.
bool getAngleTwoPoint(const eng::Vec2& p, const eng::Vec2& q, float* angle);
// Crossing-number test; false for fewer than three vertices.
bool posInPoly(const eng::Vec2& point, const std::vector<eng::Vec2>& polygon);
// 45 degrees clockwise: x' = (x + y) * 0.70710677, y' = (y - x) * 0.70710677.
eng::Vec2 isoTileMapRotateTransform(const eng::Vec2& v);
// x' = x * 1.4142135, y' = y * 0.70710677.
eng::Vec2 isoTileMapScaleTransform(const eng::Vec2& v);
// Tile of an isometric map for a point in the map's node space: W x H tiles of w x h
// points; (-1, -1) outside the map.
struct TileCoord {
    int x = -1, y = -1;
    bool operator==(const TileCoord& o) const { return x == o.x && y == o.y; }
};
TileCoord tileCoordinateForNodePosition(const eng::Vec2& p, int mapWidth, int mapHeight, float tileWidth,
                                        float tileHeight);

// ---- colours and icons ----
uint32_t getCommonColor(const std::string& name);       // 0xRRGGBB
eng::Color3B getCommonColor3B(const std::string& name);
eng::Color3B getAttriColor(const std::string& attribute);
// "Res/icon/attributeicon/..." for the four elements; "" for any other attribute.
std::string getAttributeicon(const std::string& attribute);
// The icon setAttribute_Icon_ValTxt shows: as getAttributeicon, plus "dps.png" for "attack_normal".
std::string attributeValueIcon(const std::string& attribute);
// Event tag image by number, in the language folder (getLocalImgFname); "" hides the image.
std::string eventTagImageFname(int type);
// Event tag image by keyword ("Res/deco/..."); "" hides the image.
std::string eventTagKeywordImageFname(const std::string& keyword);
std::string getStepGaugeImgFname(int step);

// ---- dates and amounts ----
// Days from 1 January of year 1 (Gregorian) up to and including the date.
long long total_day(int year, int month, int day);
// The integer part of n / 1000 printed with one decimal (1950 gives 2, 1949 gives 1); a
// positive n that would give 0 gives 1; n of 0 or less gives 0.
int convertedFromGemIntoGold(int n);
// Unit gold price of a stuff item times count; 0 for any other id.
long long convertedFromGoldIntoStuffItem(const std::string& itemId, int count);
