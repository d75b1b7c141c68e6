// Property lists in the XML form (<plist><dict>...</dict></plist>).
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace eng {

class PlistValue {
public:
    enum class Type { None, String, Integer, Real, Bool, Data, Array, Dict };

    PlistValue() = default;
    Type type() const { return type_; }
    bool isNone() const { return type_ == Type::None; }
    bool isDict() const { return type_ == Type::Dict; }
    bool isArray() const { return type_ == Type::Array; }

    // Scalars convert between each other where that makes sense ("12" reads as 12,
    // <true/> as 1); anything else gives the default.
    std::string asString(const std::string& def = "") const;
    double asDouble(double def = 0) const;
    // Held within +-1e30: a double beyond the float range has no float value.
    float asFloat(float def = 0) const { return float(std::clamp(asDouble(def), -1e30, 1e30)); }
    int asInt(int def = 0) const;
    bool asBool(bool def = false) const;

    // Dictionaries: keys in file order and lookups (a missing key gives a None value).
    const PlistValue& operator[](const std::string& key) const;
    bool has(const std::string& key) const;
    const std::vector<std::string>& keys() const { return keys_; }
    // Arrays.
    const std::vector<PlistValue>& items() const { return items_; }

    // Shorthands for dictionaries.
    std::string getString(const std::string& key, const std::string& def = "") const { return (*this)[key].asString(def); }
    float getFloat(const std::string& key, float def = 0) const { return (*this)[key].asFloat(def); }
    int getInt(const std::string& key, int def = 0) const { return (*this)[key].asInt(def); }
    bool getBool(const std::string& key, bool def = false) const { return (*this)[key].asBool(def); }

    static PlistValue makeString(std::string s, Type t = Type::String);

private:
    friend class PlistParser;
    Type type_ = Type::None;
    std::string scalar_;  // text of strings, numbers and (decoded) data
    std::vector<std::string> keys_;
    std::map<std::string, PlistValue> dict_;
    std::vector<PlistValue> items_;
};

// Parses XML plist text; a None value (and a logged message naming `what`) on failure.
PlistValue parsePlist(const std::string& xml, const std::string& what = "plist");
// Reads a plist through FileUtils.
PlistValue loadPlistFile(const std::string& path);

// "{x,y}" and "{{x,y},{w,h}}" as written in sprite sheets; false (and zeros) when malformed.
bool parsePlistPoint(const std::string& s, Vec2* out);
bool parsePlistSize(const std::string& s, Size* out);
bool parsePlistRect(const std::string& s, Rect* out);


}  // namespace eng
