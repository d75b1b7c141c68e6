// The form shared by condition and action texts of a stage event script: a keyword and its
// arguments separated by commas. Only the first 1,022 characters count; a run of commas is
// one separator and leading or trailing commas give nothing, so no token is ever empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <cjson/cJSON.h>

constexpr size_t kEventTextMax = 1022;

// The tokens of a text after the rules above (token 0 the keyword).
std::vector<std::string> splitEventText(std::string_view text);

// A number argument as the C library reads it: strtod (narrowed to float by the callers)
// and atoi. Bad digits are not reported: "abc" reads as 0.
double do_strtod2(const char* text);
int eventTextInt(const std::string& text);
float eventTextFloat(const std::string& text);

// The text of a script item: mode 1 the item's own string value, mode 2 its "value"
// string. False (out untouched) when the item has no such string or the mode is another.
bool eventItemText(const cJSON* item, int mode, std::string* out);

// The array member name of a script's root object (matched without regard to case), or
// null when root is not an object or the member is not an array.
const cJSON* namedRootArray(const cJSON* root, const std::string& name);
