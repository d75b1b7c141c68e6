// Typed properties of TMX maps, layers, objects and tiles.
#include "engine/tmx/TmxMap.h"
#include "engine/tmx/TmxText.h"

namespace eng {

using namespace tmx;

// Tries the strictest reading first: integer, then number, then boolean. "3.7" gives 3, "-2.9"
// gives -2 and "true" gives 1. Going through float first would lose digits of large integers such
// as 16777217.
int TmxProperty::asInt(int def) const {
    int v = 0;
    if (parseIntText(value, &v)) return v;
    float f = 0;
    // Casting a float beyond int's range is undefined. The upper bound is exclusive because
    // 2147483648 is one more than the largest int.
    if (parseFloatText(value, &f) && f >= -2147483648.0f && f < 2147483648.0f) return static_cast<int>(f);
    bool b = false;
    if (parseBoolText(value, &b)) return b ? 1 : 0;
    return def;
}

float TmxProperty::asFloat(float def) const {
    float f = 0;
    return parseFloatText(value, &f) ? f : def;
}

bool TmxProperty::asBool(bool def) const {
    bool b = false;
    return parseBoolText(value, &b) ? b : def;
}

Color4B TmxProperty::asColor(Color4B def) const {
    Color4B c;
    return parseColorText(value, &c) ? c : def;
}

// A linear search; with duplicate names the first one wins.
const TmxProperty* TmxProperties::find(std::string_view name) const {
    for (const TmxProperty& p : items_)
        if (p.name == name) return &p;
    return nullptr;
}

std::string TmxProperties::getString(std::string_view name) const {
    const TmxProperty* p = find(name);
    return p ? p->value : std::string();
}
// def stands in only for an absent property; one that is present but empty gives "".
std::string TmxProperties::getString(std::string_view name, const std::string& def) const {
    const TmxProperty* p = find(name);
    return p ? p->value : def;
}
// def is returned both when the property is absent and when its text cannot be read as a number or
// boolean.
int TmxProperties::getInt(std::string_view name, int def) const {
    const TmxProperty* p = find(name);
    return p ? p->asInt(def) : def;
}
float TmxProperties::getFloat(std::string_view name, float def) const {
    const TmxProperty* p = find(name);
    return p ? p->asFloat(def) : def;
}
bool TmxProperties::getBool(std::string_view name, bool def) const {
    const TmxProperty* p = find(name);
    return p ? p->asBool(def) : def;
}

}  // namespace eng
