// The shipped game-data tables (row key to whole row), the line lists, the string table of
// the current language, the language and its font file, the name dictionary, stand-alone
// table readers and per-language image paths.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <string_view>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "data/util/Language.h"

#include "engine/base/Singleton.h"

class GameFileDataInfo {
public:
    static GameFileDataInfo* getInstance();
    static void destroyInstance();

    // The 66 tables and the 11 line lists, in load order (file = "Res/data/" + name + ".csv").
    static const std::vector<std::string>& tableNames();
    static const std::vector<std::string>& lineListNames();

    // Loads every table and line list once; later calls (also during loading) do nothing.
    void allLoadFileData();
    // True once allLoadFileData has finished (not while it runs on the title's loader), so a
    // reader on another thread that sees true may read the tables.
    bool isLoaded() const { return loaded_.load(); }
    // Loads one table or line list by name from its file (replacing what was there); false for
    // an unknown name. allLoadFileData uses it; tests and tools may too. Every load (and the
    // tables' end) makes the values kept from them stale (data/util/KeptValues.h).
    bool loadTable(const std::string& name);

    // The whole row, or null for an unknown table or a missing key (owned by the table).
    const std::string* getValueDataFromKeyValMap(const std::string& table, const std::string& key) const;
    // Field n of the row (0 the key); "-1" for an unknown table, a missing key or too few fields.
    std::string getOneValueDataFromKeyValMap(const std::string& table, const std::string& key, int n) const;
    // For "cutscene_data" only: the first line (longer than 3 characters) whose first token is key.
    const std::string* getValueDataFromValList(const std::string& list, const std::string& key) const;
    // A table's rows in key order, or a line list; null for an unknown name.
    const std::map<std::string, std::string>* getTable(const std::string& table) const;
    const std::vector<std::string>* getLineList(const std::string& list) const;

    // (Re)loads the string table of getLanguageType() unless it is already the loaded one.
    void loadLocalKeyStringData();
    // The text of key, or key itself.
    std::string getLocalString(const std::string& key) const;
    const std::string& loadedLanguage() const { return stringsLanguage_; }

private:
    friend class eng::Singleton<GameFileDataInfo>;
    GameFileDataInfo() = default;
    ~GameFileDataInfo();
    // A table keeps its rows in key order for the readers that walk them, and a hashed index
    // of the same rows for lookups by key (the units read thousands of fields per battle).
    struct Table {
        std::map<std::string, std::string> rows;
        std::unordered_map<std::string_view, const std::string*> byKey;  // into rows
    };
    std::unordered_map<std::string, Table> tables_;
    std::map<std::string, std::vector<std::string>> lists_;
    std::map<std::string, std::string> strings_;
    std::string stringsLanguage_;
    std::atomic<bool> loadStarted_{false};
    std::atomic<bool> loaded_{false};
};

// The engine's language code: 8 "ko", 9 "jp", any other "en"; then the font file, then strings.
void setLanguageType(int engineLanguageCode);
// Deletes the writable font copy for "jp"; otherwise copies it in from the first place that
// has the source file, when it is missing.
void checkUseNanumGothicBoldFont();
constexpr const char* kFontTarget = "Res/font/NanumGothic_Bold.ttf";
constexpr const char* kFontSource = "Res/font/row_NanumGothic_Bold.ttf";

std::string getLocalString(const std::string& key);

// Name-to-number dictionary from the "dic" table.
extern std::map<std::string, int> gameDic;
void loadDic();
int getDicValue(const std::string& name);

// Stand-alone readers (lines cut at 1023 characters).
// Appends every data line of a container file, in file order. False when the file is missing.
bool setArrayFromFileData(std::vector<std::string>& lines, const std::string& file);
bool setArrayFromFileData(std::list<std::string>& lines, const std::string& file);
// The first line whose text before its first comma equals key (a line without a comma
// matches when it begins with key).
std::optional<std::string> getKeyLineFromMemoryData(const std::vector<std::string>& lines, const std::string& key);
std::optional<std::string> getKeyLineFromMemoryData(const std::list<std::string>& lines, const std::string& key);
// Field n of a line (0 the key), or "-1".
std::string getValueFromMemory(const std::string& line, int n);
// The first data line of a container file that begins with key.
std::optional<std::string> csv_file_get_key_line(const std::string& file, const std::string& key);
