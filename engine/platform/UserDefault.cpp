/*
 * Holds string pairs in memory and mirrors them to one XML file. The first access, or a change of
 * path, loads the file; each set then rewrites the whole of it, as does a delete that removed
 * something. The typed getters and setters only convert to and from text around lookup and
 * setValue, which lock the mutex and load when needed. An unreadable store is moved aside, or else
 * blocks saving to that path.
 */
#include "engine/platform/UserDefault.h"

#include <tinyxml2.h>

#include <charconv>
#include <filesystem>
#include <cmath>
#include <limits>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace eng {
namespace {

constexpr const char* kFileName = "UserDefault.xml";
constexpr const char* kRoot = "userDefaultRoot";
constexpr const char* kEntry = "entry";


// Keys and values go into XML attributes. Control bytes (newlines and tabs among them)
// would not survive attribute normalisation, so they, and '%' itself, are written as %XX.
// Everything else, UTF-8 included, is written as it is (the XML printer escapes < & ").
std::string encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        // A tab becomes %09 and a percent sign %25; escaping the percent sign keeps a literal
        // "%09" in a value from being decoded as a tab.
        if (c < 0x20 || c == 0x7F || c == '%') {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses encode. A null attribute gives an empty string, and a % without two hex digits after it
// is kept, so "50%" reads as it stands.
std::string decode(const char* s) {
    std::string out;
    if (!s) return out;
    for (; *s; ++s) {
        // s[2] is looked at only when s[1] is a hex digit, so a % at the end never leads past the
        // terminator.
        if (*s == '%' && hexValue(s[1]) >= 0 && hexValue(s[2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(s[1]) * 16 + hexValue(s[2])));
            s += 2;
        } else {
            out.push_back(*s);
        }
    }
    return out;
}

template <typename T>
bool parseNumber(const std::string& s, T* out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, *out);
    // The whole text must be used up: as an int, "12" parses but "12abc" and "12.5" do not. *out
    // may have been changed even when this returns false.
    return r.ec == std::errc() && r.ptr == e;
}

template <typename T>
std::string formatNumber(T v) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same value,
    // whatever the locale; 64 bytes are ample for that form.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

UserDefault* UserDefault::getInstance() { return Singleton<UserDefault>::get(); }

void UserDefault::destroyInstance() { Singleton<UserDefault>::destroy(); }

UserDefault::UserDefault() = default;

std::string UserDefault::filePathLocked() const {
    if (!path_.empty()) return path_;
    return FileUtils::getInstance()->getWritablePath() + kFileName;
}

std::string UserDefault::getFilePath() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return filePathLocked();
}

void UserDefault::setFilePath(const std::string& fullPath) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    path_ = fullPath;
    // Nothing is read here; the next access loads from the new path.
    loaded_ = false;
    values_.clear();
}

void UserDefault::ensureLoaded() {
    // The path is compared on each access because the default one follows FileUtils' writable
    // path. Values loaded from one file must not be saved into another.
    if (!loaded_ || loadedPath_ != filePathLocked()) load();
}

void UserDefault::load() {
    values_.clear();
    // Set before reading, so a missing or damaged file counts as loaded and empty and is not read
    // again on every access.
    loaded_ = true;
    writeBlocked_ = false;
    loadedPath_ = filePathLocked();
    FileUtils* fu = FileUtils::getInstance();
    std::vector<uint8_t> data;
    if (!fu->getContents(loadedPath_, &data)) {
        std::error_code ec;
        if (!std::filesystem::exists(loadedPath_, ec)) {
            ENG_LOG("UserDefault: no store at %s yet", loadedPath_.c_str());
            return;
        }
        // There is a store we cannot read: keep it aside rather than overwrite it.
        if (fu->renameFile(loadedPath_, loadedPath_ + ".unreadable")) {
            ENG_WARN("UserDefault: cannot read %s; kept as .unreadable, starting empty", loadedPath_.c_str());
        } else {
            ENG_ERROR("UserDefault: cannot read %s; it is left untouched and nothing is written over it",
                      loadedPath_.c_str());
            writeBlocked_ = true;
        }
        return;
    }
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = nullptr;
    if (!data.empty() &&
        doc.Parse(reinterpret_cast<const char*>(data.data()), data.size()) == tinyxml2::XML_SUCCESS) {
        root = doc.FirstChildElement(kRoot);
    }
    if (!root) {
        // Keep the damaged file aside for inspection; the next set writes a good one.
        ENG_WARN("UserDefault: %s is empty or damaged (%s); starting empty", loadedPath_.c_str(),
                 data.empty() ? "empty" : doc.ErrorStr());
        // An empty file holds nothing to inspect, so only one with content is renamed.
        if (!data.empty()) fu->renameFile(loadedPath_, loadedPath_ + ".damaged");
        return;
    }
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(kEntry); e;
         e = e->NextSiblingElement(kEntry)) {
        const char* key = e->Attribute("key");
        if (!key) continue;
        // A missing value attribute is stored as an empty string, and a repeated key takes the
        // value of its last entry.
        values_[decode(key)] = decode(e->Attribute("value"));
    }
}

bool UserDefault::save() {
    tinyxml2::XMLPrinter printer;
    printer.PushHeader(false, true);
    printer.OpenElement(kRoot);
    // The map iterates in key order, so the same values give the same file text.
    for (const auto& [k, v] : values_) {
        printer.OpenElement(kEntry);
        printer.PushAttribute("key", encode(k).c_str());
        printer.PushAttribute("value", encode(v).c_str());
        printer.CloseElement();
    }
    printer.CloseElement();
    // CStrSize counts the terminating zero, which must not end up in the file.
    std::string text(printer.CStr(), static_cast<size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
    std::string path = filePathLocked();
    // The change stays in memory when this refuses, so getters still see it until the store is
    // reloaded.
    if (writeBlocked_ && path == loadedPath_) {
        ENG_ERROR("UserDefault: not writing over the unreadable %s", path.c_str());
        return false;
    }
    if (!FileUtils::getInstance()->writeStringToFile(text, path)) {
        ENG_ERROR("UserDefault: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

// Leaves *out alone and returns false when the key is absent, which is how the getters know to use
// their default.
bool UserDefault::lookup(const std::string& key, std::string* out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    *out = it->second;
    return true;
}

void UserDefault::setValue(const std::string& key, std::string value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensureLoaded();
    values_[key] = std::move(value);
    // A failure is logged by save() but not passed on; flush() is the call that reports it.
    save();
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    std::string v;
    if (!lookup(key, &v)) return defaultValue;
    // The match is exact: "TRUE" or "2" gives the default.
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    return defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    std::string v;
    if (!lookup(key, &v)) return defaultValue;
    int i = 0;
    if (parseNumber(v, &i)) return i;
    // A value stored as a float is accepted and cut toward zero, so 3.9 gives 3 and -3.9 gives -3.
    // The range is tested first because converting a double that does not fit an int is undefined.
    double d = 0;
    if (parseNumber(v, &d) && std::isfinite(d) && d >= std::numeric_limits<int>::min() &&
        d <= std::numeric_limits<int>::max()) {
        return static_cast<int>(d);
    }
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    std::string v;
    if (!lookup(key, &v)) return defaultValue;
    float f = 0;
    // Text beyond a float's range fails to parse, so 1e50 stored as a double gives the default
    // here.
    return parseNumber(v, &f) ? f : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    std::string v;
    if (!lookup(key, &v)) return defaultValue;
    double d = 0;
    return parseNumber(v, &d) ? d : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::string v;
    return lookup(key, &v) ? v : defaultValue;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) { setValue(key, value ? "true" : "false"); }
void UserDefault::setIntegerForKey(const std::string& key, int value) { setValue(key, formatNumber(value)); }
void UserDefault::setFloatForKey(const std::string& key, float value) { setValue(key, formatNumber(value)); }
void UserDefault::setDoubleForKey(const std::string& key, double value) { setValue(key, formatNumber(value)); }
void UserDefault::setStringForKey(const std::string& key, const std::string& value) { setValue(key, value); }

bool UserDefault::hasKey(const std::string& key) {
    std::string v;
    return lookup(key, &v);
}

void UserDefault::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensureLoaded();
    // Removing an absent key changes nothing, so the file is not rewritten.
    if (values_.erase(key) > 0) save();
}

bool UserDefault::flush() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Loading first makes a flush before any other access write back the stored values instead of
    // an empty set.
    ensureLoaded();
    return save();
}

}  // namespace eng
