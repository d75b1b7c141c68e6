/*
 * Loads the shipped tables, the line lists and the current language's strings from enciphered
 * containers into one singleton and answers lookups from memory. The text passes through
 * table_text, which cuts it into lines, and the lines land in tables_, lists_ or strings_. Row and
 * list lookups return pointers into those containers, good until the same name is loaded again or
 * the instance is destroyed. gameDic is built from the loaded "dic" table, so loadDic must follow
 * that load. The free readers at the end bypass the singleton and work on the caller's lines or a
 * named file.
 */
#include "data/store/GameFileDataInfo.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "data/store/FileContainer.h"
#include "data/store/TableText.h"
#include "data/util/KeptValues.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

using table_text::kNone;

namespace {

std::string dataFile(const std::string& name) { return "Res/data/" + name + ".csv"; }

// First comma-separated token, empty runs of commas skipped (as a field split does).
std::string firstToken(const std::string& line) { return table_text::field(line, 0); }

}  // namespace

GameFileDataInfo* GameFileDataInfo::getInstance() { return eng::Singleton<GameFileDataInfo>::get(); }

void GameFileDataInfo::destroyInstance() { eng::Singleton<GameFileDataInfo>::destroy(); }

// The destructor body runs before the members are destroyed, so kept values are dropped while the
// rows still exist.
GameFileDataInfo::~GameFileDataInfo() { forgetTableValues(); }

const std::vector<std::string>& GameFileDataInfo::tableNames() {
    static const std::vector<std::string> names = {
        "item_upgrade_key_data", "item_upgrade_option_data", "costume_ani_data", "help_data",
        "stage_luckycat_data", "act_data", "animation_data", "attack_type_data", "attribute_data",
        "band_rank_data", "char_ai_type_data", "char_attribute_add_data", "char_data", "color_data", "dic",
        "direction_data", "episode_data", "event_flag_data", "global_event_flag_data", "hero_class_data",
        "hero_level_exp_data", "hero_rank_data", "item_craft_recipe_data", "item_data",
        "item_equip_option_data", "item_equip_type_data", "item_grade_data", "item_set_bonus_data",
        "item_type_data", "magic_trans_table", "magic_mob_trans_table", "map_data", "material_data",
        "melee_trans_table", "monster_immune_data", "monster_skill_data", "monster_stat_type_data",
        "object_data", "package_item_data", "party_combination_data", "range_trans_table", "reward_data",
        "reward_feedback_data", "skill_buff_aura_data", "skill_bullet_data", "skill_casting_data",
        "skill_damage_data", "skill_data", "skill_effect_data", "skill_elemental_feedback_data",
        "skill_hit_data", "skill_lvup_aura_rate", "skill_lvup_elemental_earth", "skill_lvup_elemental_fire",
        "skill_lvup_elemental_water", "skill_lvup_etc", "skill_lvup_melee_basic", "skill_lvup_melee_rapid",
        "skill_point_data", "skill_summon_data", "skin_data", "species_data", "stat_data", "titleskin_data",
        "unit_data_list", "upgrade_data",
    };
    return names;
}

const std::vector<std::string>& GameFileDataInfo::lineListNames() {
    static const std::vector<std::string> names = {
        "item_drop_data", "x_box_basic_data", "x_box_value_data", "x_random_reward_box_data",
        "x_set_dungeon_reward_data", "hero_slot_data", "cutscene_data", "lucky_dragon_data",
        "mastery_unlock_data", "achievement_data", "emblem_data",
    };
    return names;
}

bool GameFileDataInfo::loadTable(const std::string& name) {
    const auto& tn = tableNames();
    const auto& ln = lineListNames();
    bool isTable = std::find(tn.begin(), tn.end(), name) != tn.end();
    bool isList = !isTable && std::find(ln.begin(), ln.end(), name) != ln.end();
    if (!isTable && !isList) return false;
    // Comes before the old rows are destroyed below, even if the file then proves unreadable. An
    // unknown name has already returned and drops nothing.
    forgetTableValues();
    std::string text;
    if (!getFileDataString(dataFile(name), text)) {
        ENG_WARN("data: %s is missing or damaged; the table stays empty", dataFile(name).c_str());
        // A failed read carries on with empty text, so the old content is still cleared, the name
        // gets an empty entry and the result is true. getTable then gives an empty map, not null.
        text.clear();
    }
    if (isTable) {
        Table& table = tables_[name];
        // The index goes first because its keys and pointers refer to strings inside rows.
        table.byKey.clear();
        table.rows.clear();
        table_text::forEachDataLine(text, table_text::kTableLineMax, [&](std::string&& line) {
            // The key is copied out because rowKey returns a view into line, which the next
            // statement moves away. For "12,Sword,5" the key is "12" and the stored row is still
            // the whole line.
            std::string key(table_text::rowKey(line));
            table.rows.emplace(std::move(key), std::move(line));  // the first row of a key wins
        });
        table.byKey.reserve(table.rows.size());
        // The index views the key inside the map node, not a temporary. Map nodes do not move, so
        // views and pointers hold until rows is cleared.
        for (const auto& [key, row] : table.rows) table.byKey.emplace(std::string_view(key), &row);
    } else {
        auto& list = lists_[name];
        list.clear();
        table_text::forEachDataLine(text, table_text::kTableLineMax,
                                    [&](std::string&& line) { list.push_back(std::move(line)); });
    }
    return true;
}

void GameFileDataInfo::allLoadFileData() {
    // The exchange lets exactly one caller load. Another caller returns at once, perhaps while
    // loading still runs, so returning from here does not mean the tables are ready; isLoaded
    // tells that.
    if (loadStarted_.exchange(true)) return;
    for (const auto& name : tableNames()) loadTable(name);
    for (const auto& name : lineListNames()) loadTable(name);
    // Must stay the last step: this atomic store is what makes the filled containers visible to a
    // thread that reads true from isLoaded.
    loaded_ = true;
}

const std::map<std::string, std::string>* GameFileDataInfo::getTable(const std::string& table) const {
    auto it = tables_.find(table);
    return it == tables_.end() ? nullptr : &it->second.rows;
}

const std::vector<std::string>* GameFileDataInfo::getLineList(const std::string& list) const {
    auto it = lists_.find(list);
    return it == lists_.end() ? nullptr : &it->second;
}

const std::string* GameFileDataInfo::getValueDataFromKeyValMap(const std::string& table, const std::string& key) const {
    auto t = tables_.find(table);
    if (t == tables_.end()) return nullptr;
    auto it = t->second.byKey.find(std::string_view(key));
    return it == t->second.byKey.end() ? nullptr : it->second;
}

// Empty fields are not counted: for the row "7,,3", n = 1 gives "3" and n = 2 gives "-1". A field
// that really holds "-1" looks the same as a missing one.
std::string GameFileDataInfo::getOneValueDataFromKeyValMap(const std::string& table, const std::string& key,
                                                           int n) const {
    const std::string* row = getValueDataFromKeyValMap(table, key);
    return row ? table_text::field(*row, n) : kNone;
}

const std::string* GameFileDataInfo::getValueDataFromValList(const std::string& list, const std::string& key) const {
    if (list != "cutscene_data") return nullptr;
    const auto* l = getLineList(list);
    if (!l) return nullptr;
    for (const auto& line : *l) {
        // A line such as "1,2" has only three characters and can never match. The token test skips
        // leading commas, so ",a1,b" is found under "a1".
        if (line.size() <= 3) continue;
        if (firstToken(line) == key) return &line;
    }
    return nullptr;
}

void GameFileDataInfo::loadLocalKeyStringData() {
    const std::string lang = getLanguageType();
    if (lang == stringsLanguage_) return;
    // Recorded before the file is read, so a failed read is not repeated until the language
    // changes; until then getLocalString returns the keys themselves.
    stringsLanguage_ = lang;
    strings_.clear();
    std::string text;
    const std::string file = "Res/strings/strings_" + lang + ".csv";
    if (!getFileDataString(file, text)) {
        ENG_WARN("data: string table %s is missing or damaged", file.c_str());
        return;
    }
    table_text::forEachDataLine(text, table_text::kTableLineMax, [&](std::string&& line) {
        size_t comma = line.find(',');
        // Only the first comma separates, so "k1,Yes, sir" stores "Yes, sir" under "k1". Lines
        // with no key or no comma are dropped, and the first of two equal keys stays.
        if (comma == std::string::npos || comma == 0) return;
        strings_.emplace(line.substr(0, comma), line.substr(comma + 1));
    });
}

std::string GameFileDataInfo::getLocalString(const std::string& key) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? key : it->second;
}

// ---- language ----

void checkUseNanumGothicBoldFont() {
    auto* fu = eng::FileUtils::getInstance();
    const std::string writable = fu->getWritablePath();
    const std::string target = writable + kFontTarget;
    // With an error code these filesystem calls report failure instead of throwing, so removing a
    // font that is not there does no harm.
    std::error_code ec;
    if (g_LocaleType == "jp") {
        std::filesystem::remove(target, ec);
        return;
    }
    if (std::filesystem::exists(target, ec)) return;
    std::vector<std::string> paths = fu->getSearchPaths();
    std::string first = paths.empty() ? std::string() : paths.front();
    // Tried in order. The parts are joined without a separator, so the search path and the
    // writable path must bring their own trailing slash.
    const std::string candidates[] = {
        first + kFontSource,
        first + "Res/obb/" + kFontSource,
        writable + kFontSource,
    };
    for (const auto& c : candidates) {
        std::string full = fu->fullPathForFilename(c);
        if (full.empty() || !std::filesystem::is_regular_file(full, ec)) continue;
        // The folder has to exist before the copy, since fileCopy does nothing when it cannot
        // write the destination. The first source found ends the search, even if copying it fails.
        fu->createDirectory(writable + "Res/font");
        if (!fileCopy(full.c_str(), target.c_str())) ENG_WARN("data: cannot copy the font to %s", target.c_str());
        return;
    }
}

void setLanguageType(int engineLanguageCode) {
    // Set first, because the font check reads g_LocaleType to choose between deleting and copying.
    g_LocaleType = languageCodeForEngineLanguage(engineLanguageCode);
    checkUseNanumGothicBoldFont();
    GameFileDataInfo::getInstance()->loadLocalKeyStringData();
}

std::string getLocalString(const std::string& key) { return GameFileDataInfo::getInstance()->getLocalString(key); }

// ---- dictionary ----

std::map<std::string, int> gameDic;

void loadDic() {
    gameDic.clear();
    const auto* dic = GameFileDataInfo::getInstance()->getTable("dic");
    if (!dic) return;
    for (const auto& [key, row] : *dic) {
        std::string name = table_text::field(row, 0);
        if (name == kNone && row.empty()) continue;
        // emplace keeps the first row of a repeated name, in key order. A row without a second
        // field stores -1, which getDicValue also returns for an unknown name.
        gameDic.emplace(name, table_text::toInt(table_text::field(row, 1)));
    }
}

int getDicValue(const std::string& name) {
    auto it = gameDic.find(name);
    return it == gameDic.end() ? -1 : it->second;
}

// ---- stand-alone readers ----

namespace {
template <class Lines>
bool appendFileLines(Lines& lines, const std::string& file) {
    std::string text;
    // Returns before touching lines, so the caller's earlier content survives a missing file; on
    // success new lines go after it.
    if (!getFileDataString(file, text)) return false;
    table_text::forEachDataLine(text, table_text::kReaderLineMax,
                                [&](std::string&& line) { lines.push_back(std::move(line)); });
    return true;
}

template <class Lines>
std::optional<std::string> findKeyLine(const Lines& lines, const std::string& key) {
    for (const auto& line : lines) {
        // With a comma the key must match exactly: "12,a" is found by "12" but not by "1". Without
        // one a prefix is enough, so the line "12" is found by "1".
        size_t comma = line.find(',');
        if (comma == std::string::npos ? line.compare(0, key.size(), key) == 0 : line.compare(0, comma, key) == 0)
            return line;
    }
    return std::nullopt;
}
}  // namespace

bool setArrayFromFileData(std::vector<std::string>& lines, const std::string& file) {
    return appendFileLines(lines, file);
}
bool setArrayFromFileData(std::list<std::string>& lines, const std::string& file) {
    return appendFileLines(lines, file);
}

std::optional<std::string> getKeyLineFromMemoryData(const std::vector<std::string>& lines, const std::string& key) {
    return findKeyLine(lines, key);
}
std::optional<std::string> getKeyLineFromMemoryData(const std::list<std::string>& lines, const std::string& key) {
    return findKeyLine(lines, key);
}

std::string getValueFromMemory(const std::string& line, int n) { return table_text::field(line, n); }

// Compares only the beginning of the line, not the first field: key "1" also matches "12,abc",
// while "1," does not.
std::optional<std::string> csv_file_get_key_line(const std::string& file, const std::string& key) {
    std::string text;
    if (!getFileDataString(file, text)) return std::nullopt;
    std::optional<std::string> found;
    table_text::forEachDataLine(text, table_text::kReaderLineMax, [&](std::string&& line) {
        // forEachDataLine cannot be stopped early, so the test on found keeps later matches from
        // replacing the first.
        if (!found && line.compare(0, key.size(), key) == 0) found = std::move(line);
    });
    return found;
}
