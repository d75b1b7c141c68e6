// Text of TMX attributes: numbers, booleans and colours read exactly (the whole text, no
// trailing rubbish), and the folder parts of relative names. Used by the map and tileset
// parsers and by the property accessors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Math.h"

namespace eng::tmx {

// Without leading and trailing white space.
std::string_view trim(std::string_view s);
// Integers in range; a leading '+' is allowed.
bool parseIntText(std::string_view s, int* out);
bool parseUint32Text(std::string_view s, uint32_t* out);
// Finite numbers up to 1e30 in size.
bool parseFloatText(std::string_view s, float* out);
// "true"/"false"/"1"/"0".
bool parseBoolText(std::string_view s, bool* out);
// "#AARRGGBB", "#RRGGBB" (the '#' optional).
bool parseColorText(std::string_view s, Color4B* out);
// The folder with a trailing '/', or "".
std::string withSlash(const std::string& folder);
// The folder part of a path, with its trailing '/', or "".
std::string dirName(const std::string& path);

}  // namespace eng::tmx
