// The engine's own key-value store: integers, floats, booleans and strings kept in one
// file in the writable path ("UserDefault.xml"). Every set writes the file
// (temporary file and rename); a missing or damaged file reads as empty.
// Keys and values are arbitrary byte strings. Calls are safe from any thread.
#pragma once

#include "engine/base/Singleton.h"

#include <map>
#include <mutex>
#include <string>

namespace eng {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    // A stored value that does not parse as the asked type gives the default.
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);
    // Writes the file now (sets already do). False when the write failed.
    bool flush();
    // Full path of the store's file (by default the writable path + "UserDefault.xml").
    std::string getFilePath() const;
    // Tests: use another file (full path), forgetting what is loaded. "" restores the default.
    void setFilePath(const std::string& fullPath);

private:
    friend class Singleton<UserDefault>;
    UserDefault();
    void load();            // mutex_ held
    void ensureLoaded();    // mutex_ held; reloads when the file path changed
    bool save();            // mutex_ held
    void setValue(const std::string& key, std::string value);
    bool lookup(const std::string& key, std::string* out);
    std::string filePathLocked() const;  // mutex_ held
    mutable std::recursive_mutex mutex_;
    std::string path_;        // explicit path, "" for the default
    std::string loadedPath_;  // the file the loaded values came from
    bool loaded_ = false;
    // The store exists but could be neither read nor moved aside: writing would destroy it.
    bool writeBlocked_ = false;
    std::map<std::string, std::string> values_;
};

}  // namespace eng
