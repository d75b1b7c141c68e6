// Typed, forgiving reads of RapidJSON values, the one set of JSON getters of the engine (the
// UI formats, skeletons): a member that is missing or of the wrong type gives the default,
// never an assertion. Numbers are range-checked before they become float or int.
#pragma once

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/base/Math.h"

namespace eng::json {

using Value = rapidjson::Value;

inline const Value* member(const Value& obj, const char* name) {
    if (!obj.IsObject()) return nullptr;
    auto it = obj.FindMember(name);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

inline bool has(const Value& obj, const char* name) { return member(obj, name) != nullptr; }

// Any finite number, held within +-1e30 (a double beyond the float range has no float value).
inline float toFloat(const Value& v, float def) {
    if (!v.IsNumber()) return def;
    double d = v.GetDouble();
    if (!std::isfinite(d)) return def;
    return static_cast<float>(std::clamp(d, -1e30, 1e30));
}

inline float getFloat(const Value& obj, const char* name, float def = 0) {
    const Value* v = member(obj, name);
    return v ? toFloat(*v, def) : def;
}

// A number within the int range (fractions dropped); anything else gives the default.
inline int toInt(const Value& v, int def) {
    if (!v.IsNumber()) return def;
    double d = v.GetDouble();
    if (!std::isfinite(d) || d >= 2147483648.0 || d <= -2147483649.0) return def;
    return static_cast<int>(d);
}

inline int getInt(const Value& obj, const char* name, int def = 0) {
    const Value* v = member(obj, name);
    return v ? toInt(*v, def) : def;
}

// A bool, or a number (non-zero is true); anything else gives the default.
inline bool toBool(const Value& v, bool def) {
    if (v.IsBool()) return v.GetBool();
    if (v.IsNumber()) return v.GetDouble() != 0;
    return def;
}

inline bool getBool(const Value& obj, const char* name, bool def = false) {
    const Value* v = member(obj, name);
    return v ? toBool(*v, def) : def;
}

inline std::string toString(const Value& v, const std::string& def = "") {
    if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
    return def;
}

inline std::string getString(const Value& obj, const char* name, const std::string& def = "") {
    const Value* v = member(obj, name);
    return v ? toString(*v, def) : def;
}

// [x, y] or {"x": .., "y": ..}; a single number n gives (n, n).
inline Vec2 toVec2(const Value& v, Vec2 def) {
    if (v.IsArray() && v.Size() >= 2) return {toFloat(v[0], def.x), toFloat(v[1], def.y)};
    if (v.IsObject()) return {getFloat(v, "x", def.x), getFloat(v, "y", def.y)};
    if (v.IsNumber()) {
        float f = toFloat(v, def.x);
        return {f, f};
    }
    return def;
}

inline Vec2 getVec2(const Value& obj, const char* name, Vec2 def) {
    const Value* v = member(obj, name);
    return v ? toVec2(*v, def) : def;
}

// [w, h], {"width": .., "height": ..} or a single number.
inline Size toSize(const Value& v, Size def) {
    if (v.IsObject()) return {getFloat(v, "width", def.width), getFloat(v, "height", def.height)};
    Vec2 p = toVec2(v, Vec2{def.width, def.height});
    return {p.x, p.y};
}

inline Size getSize(const Value& obj, const char* name, Size def) {
    const Value* v = member(obj, name);
    return v ? toSize(*v, def) : def;
}

inline uint8_t clampByte(float f) { return static_cast<uint8_t>(clampf(std::round(f), 0, 255)); }

// [r, g, b] (or [r, g, b, a]; alpha ignored here).
inline Color3B toColor3(const Value& v, Color3B def) {
    if (v.IsArray() && v.Size() >= 3)
        return {clampByte(toFloat(v[0], def.r)), clampByte(toFloat(v[1], def.g)), clampByte(toFloat(v[2], def.b))};
    if (v.IsObject())
        return {clampByte(getFloat(v, "r", def.r)), clampByte(getFloat(v, "g", def.g)), clampByte(getFloat(v, "b", def.b))};
    return def;
}

inline Color3B getColor3(const Value& obj, const char* name, Color3B def) {
    const Value* v = member(obj, name);
    return v ? toColor3(*v, def) : def;
}

inline Color4B getColor4(const Value& obj, const char* name, Color4B def) {
    const Value* v = member(obj, name);
    if (!v) return def;
    Color3B c = toColor3(*v, {def.r, def.g, def.b});
    uint8_t a = def.a;
    if (v->IsArray() && v->Size() >= 4) a = clampByte(toFloat((*v)[3], def.a));
    else if (v->IsObject()) a = clampByte(getFloat(*v, "a", def.a));
    return {c, a};
}

}  // namespace eng::json
