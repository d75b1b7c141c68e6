/*
 * Turns XML property lists into trees of PlistValue and reads numbers from brace strings.
 * loadPlistFile gets the text through FileUtils, parsePlist builds the document and steps past the
 * plist element, and PlistParser recurses through dicts and arrays. Scalars stay as text and are
 * converted when asked for, so a bad number gives the caller's default and not a parse failure.
 */
#include "engine/render/Plist.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace eng {

namespace {
const PlistValue& noneValue() {
    // Allocated once and not deleted, so references handed out by operator[] stay valid even while
    // static objects are being destroyed at exit.
    static const PlistValue* v = new PlistValue();
    return *v;
}
// Bounds the recursion of the parser. The root is at depth 0; an element at depth 65 becomes a
// None value.
constexpr int kMaxDepth = 64;
}  // namespace

PlistValue PlistValue::makeString(std::string s, Type t) {
    PlistValue v;
    v.type_ = t;
    v.scalar_ = std::move(s);
    return v;
}

std::string PlistValue::asString(const std::string& def) const {
    switch (type_) {
        case Type::String: case Type::Integer: case Type::Real: case Type::Bool: case Type::Data:
            return scalar_;
        default:
            return def;
    }
}

double PlistValue::asDouble(double def) const {
    if (type_ == Type::Bool) return scalar_ == "true" ? 1.0 : 0.0;
    if (type_ != Type::String && type_ != Type::Integer && type_ != Type::Real) return def;
    const char* s = scalar_.c_str();
    char* end = nullptr;
    double d = std::strtod(s, &end);
    // strtod reads a leading number, so "12x" gives 12, while "abc" consumes nothing and gives the
    // default.
    if (end == s) return def;
    // strtod also accepts "inf" and "nan", and turns "1e999" into infinity.
    if (!std::isfinite(d)) return def;
    return d;
}

int PlistValue::asInt(int def) const {
    double d = asDouble(double(def));
    // Converting an out-of-range double to int is undefined, so it is held at the limits first:
    // "3e9" gives 2147483647. In range, the fraction is cut off, so "-2.9" gives -2.
    if (d > 2147483647.0) return 2147483647;
    if (d < -2147483648.0) return -2147483647 - 1;
    return int(d);
}

bool PlistValue::asBool(bool def) const {
    if (type_ == Type::Bool) return scalar_ == "true";
    if (type_ == Type::String) {
        if (scalar_ == "true" || scalar_ == "YES" || scalar_ == "yes") return true;
        if (scalar_ == "false" || scalar_ == "NO" || scalar_ == "no") return false;
    }
    // Other text is read as a number: "0" is false and "0.5" true. Passing the default as 1 or 0
    // makes unreadable text, such as "True", come back as that default.
    if (type_ == Type::String || type_ == Type::Integer || type_ == Type::Real) return asDouble(def ? 1 : 0) != 0;
    return def;
}

const PlistValue& PlistValue::operator[](const std::string& key) const {
    // Returning None instead of failing lets lookups be chained through missing keys. A found
    // reference lives only as long as this dictionary.
    if (type_ != Type::Dict) return noneValue();
    auto it = dict_.find(key);
    return it == dict_.end() ? noneValue() : it->second;
}

bool PlistValue::has(const std::string& key) const { return type_ == Type::Dict && dict_.count(key) != 0; }

class PlistParser {
public:
    static PlistValue parse(const tinyxml2::XMLElement* e, int depth) {
        PlistValue v;
        if (!e || depth > kMaxDepth) return v;
        const char* name = e->Name();
        const char* text = e->GetText();
        std::string t = text ? text : "";
        if (!std::strcmp(name, "dict")) {
            v.type_ = PlistValue::Type::Dict;
            const tinyxml2::XMLElement* c = e->FirstChildElement();
            while (c) {
                // Keys and values are siblings that come in pairs; an element standing where a key
                // is due is skipped.
                if (std::strcmp(c->Name(), "key") != 0) { c = c->NextSiblingElement(); continue; }
                std::string key = c->GetText() ? c->GetText() : "";
                const tinyxml2::XMLElement* val = c->NextSiblingElement();
                // A last key without a value is dropped.
                if (!val) break;
                // For a repeated key the last value wins but the first position stays, so keys_
                // holds no duplicates.
                if (!v.dict_.count(key)) v.keys_.push_back(key);
                v.dict_[key] = parse(val, depth + 1);
                c = val->NextSiblingElement();
            }
        } else if (!std::strcmp(name, "array")) {
            v.type_ = PlistValue::Type::Array;
            for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) v.items_.push_back(parse(c, depth + 1));
        } else if (!std::strcmp(name, "string") || !std::strcmp(name, "date")) {
            v = PlistValue::makeString(t);
        } else if (!std::strcmp(name, "integer")) {
            v = PlistValue::makeString(t, PlistValue::Type::Integer);
        } else if (!std::strcmp(name, "real")) {
            v = PlistValue::makeString(t, PlistValue::Type::Real);
        } else if (!std::strcmp(name, "true") || !std::strcmp(name, "false")) {
            // The element's name serves as the scalar, which is the "true" that asBool and
            // asDouble compare with.
            v = PlistValue::makeString(name, PlistValue::Type::Bool);
        } else if (!std::strcmp(name, "data")) {
            std::vector<uint8_t> bytes;
            // Building the string from iterators keeps zero bytes in the data. If decoding fails,
            // the value stays None.
            if (decodeBase64(t, &bytes) == Base64Status::Ok) v = PlistValue::makeString(std::string(bytes.begin(), bytes.end()), PlistValue::Type::Data);
        }
        return v;
    }
};

PlistValue parsePlist(const std::string& xml, const std::string& what) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        ENG_ERROR("plist: cannot parse %s: %s", what.c_str(), doc.ErrorStr());
        return {};
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    // The plist wrapper is optional: any other root element is parsed as the value itself.
    if (root && !std::strcmp(root->Name(), "plist")) root = root->FirstChildElement();
    if (!root) {
        ENG_ERROR("plist: %s is empty", what.c_str());
        return {};
    }
    return PlistParser::parse(root, 0);
}

PlistValue loadPlistFile(const std::string& path) {
    std::string text = FileUtils::getInstance()->getStringFromFile(path);
    // An empty file and an unreadable one look the same here and give the same message.
    if (text.empty()) {
        ENG_ERROR("plist: cannot read '%s'", path.c_str());
        return {};
    }
    return parsePlist(text, "'" + path + "'");
}

namespace {
// Reads up to `n` numbers out of a string like "{{1,2},{3,4}}".
int readNumbers(const std::string& s, float* out, int n) {
    int count = 0;
    const char* p = s.c_str();
    while (*p && count < n) {
        // The cast matters because isdigit is undefined for negative char values.
        if (std::isdigit((unsigned char)*p) || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            double d = std::strtod(p, &end);
            // A lone sign or dot starts no number and is stepped over.
            if (end == p) { ++p; continue; }
            // Clamping keeps the value within float range. A non-finite number becomes 0 but still
            // counts, so the ones after it keep their places.
            out[count++] = std::isfinite(d) ? float(std::clamp(d, -1e30, 1e30)) : 0.f;
            p = end;
        } else {
            ++p;
        }
    }
    return count;
}
}  // namespace

bool parsePlistPoint(const std::string& s, Vec2* out) {
    // Braces and commas are just skipped, so the layout is not checked: "{1,2,3}" reads as 1, 2
    // and the rest is ignored. A null out only tests the string.
    float v[2] = {0, 0};
    bool ok = readNumbers(s, v, 2) == 2;
    if (out) *out = ok ? Vec2{v[0], v[1]} : Vec2{};
    return ok;
}

bool parsePlistSize(const std::string& s, Size* out) {
    float v[2] = {0, 0};
    bool ok = readNumbers(s, v, 2) == 2;
    if (out) *out = ok ? Size{v[0], v[1]} : Size{};
    return ok;
}

bool parsePlistRect(const std::string& s, Rect* out) {
    float v[4] = {0, 0, 0, 0};
    bool ok = readNumbers(s, v, 4) == 4;
    if (out) *out = ok ? Rect{v[0], v[1], v[2], v[3]} : Rect{};
    return ok;
}

}  // namespace eng
