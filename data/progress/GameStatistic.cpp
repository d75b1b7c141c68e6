/*
 * Keeps play statistics per hero slot and across slots, and stores them as a JSON file. Loading
 * builds the slots from the hero slot table and then lays the file's values over them by hero id;
 * it also clears the selection, so setPlaySlotInfo has to follow before counting works. The
 * counting functions act on the selected slot through current(), and without one they do nothing.
 * Saving first refreshes the selected slot's summary from the game progress and then writes the
 * slots. Several counters also drive achievements in GamePlayCommonInfo.
 */
#include "data/progress/GameStatistic.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>

#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Progress.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/records/RecordsLink.h"
#include "data/store/AtomicFile.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"
#include "engine/platform/FileUtils.h"

std::atomic<GameStatistic*>& GameStatistic::_gmStatistic = eng::Singleton<GameStatistic>::instance;

GameStatistic* GameStatistic::getInstance() { return eng::Singleton<GameStatistic>::get(); }

GameStatistic* GameStatistic::peekInstance() { return eng::Singleton<GameStatistic>::peek(); }

// The hook lets records code report an obtained box; the destructor takes it back, so it is set
// only while the object exists.
GameStatistic::GameStatistic() { records_link::setBoxObtainedSink(&statisticAddObtainBoxInfo); }

GameStatistic::~GameStatistic() { records_link::setBoxObtainedSink(nullptr); }

void GameStatistic::destroyInstance() {
    eng::Singleton<GameStatistic>::destroy();
}

namespace {

std::string statisticsPath() { return eng::FileUtils::getInstance()->getWritablePath() + kStatisticsFileName; }

// The day number of a time (local calendar).
long long dayNumber(int64_t t) {
    std::time_t tt = std::time_t(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return 0;
    // tm_year counts from 1900 and tm_mon from 0. Because the local calendar date is used, 23:59
    // and 00:01 belong to different days although they are two minutes apart.
    return total_day(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Times travel through JSON as doubles. The limit of 9.0e15 lies below 2 to the power 53, up to
// which a double holds whole numbers exactly, and the negated test also turns NaN away. The result
// 0 stands for a time not set, which callers test for.
int64_t getTime(const cJSON* o, const char* key) {
    double v = getJsonDouble(o, key);
    if (!(v > 0.0) || v > 9.0e15) return 0;
    return int64_t(v);
}

void addNum(cJSON* o, const char* key, double v) { cJSON_AddNumberToObject(o, key, v); }

// Counters come back from the file as any int: one at the top stays there.
void bump(int& counter) {
    if (counter < std::numeric_limits<int>::max()) ++counter;
}

// Returns the first match as a pointer into the list, or null. The pointer holds only until the
// list grows, so use it before appending.
template <class T, class Pred>
T* findIn(std::vector<T>& list, Pred pred) {
    for (auto& e : list)
        if (pred(e)) return &e;
    return nullptr;
}

// Overwrites the plain fields but appends to the record lists. hero_id is not read, since readFile
// has already used it to choose the slot.
void readSlot(const cJSON* o, _STATISTIC_HERO_SLOT_INFO& s) {
    s.slot_index = getJsonIntZero(o, "slot_index");
    s.accrued_gold = getJsonIntZero(o, "accrued_gold");
    s.totla_neko = getJsonIntZero(o, "totla_neko");
    s.obtain_neko = getJsonIntZero(o, "obtain_neko");
    s.total_stage = getJsonIntZero(o, "total_stage");
    s.clear_stage = getJsonIntZero(o, "clear_stage");
    s.total_dungeon = getJsonIntZero(o, "total_dungeon");
    s.clear_dungeon = getJsonIntZero(o, "clear_dungeon");
    s.total_recipe = getJsonIntZero(o, "total_recipe");
    s.obtain_recipe = getJsonIntZero(o, "obtain_recipe");
    s.mxlvSkNum = getJsonIntZero(o, "mxlvSkNum");
    s.max_play_day = getJsonIntZero(o, "max_play_day");
    s.con_play_day = getJsonIntZero(o, "con_play_day");
    s.firstTime = getTime(o, "firstTime");
    s.lastPlayTime = getTime(o, "lastPlayTime");
    s.currentTime = getTime(o, "currentTime");
    // Handing null to the loop macro makes it run zero times, so a missing key or a value that is
    // not an array adds nothing; array members that are not objects are skipped.
    auto each = [&](const char* key, auto fn) {
        const cJSON* arr = cJSON_GetObjectItem(o, key);
        const cJSON* e = nullptr;
        cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
            if (cJSON_IsObject(e)) fn(e);
        }
    };
    each("unit_info", [&](const cJSON* e) {
        _STATISTIC_UNIT_INFO u;
        u.unit_id = getJsonString(e, "unit_id");
        u.unit_name = getJsonString(e, "unit_name");
        u.unit_species = getJsonString(e, "unit_species");
        u.unit_type = getJsonIntZero(e, "unit_type");
        u.isSpawnUnit = getJsonIntZero(e, "isSpawnUnit");
        u.create_num = getJsonIntZero(e, "create_num");
        u.dead_num = getJsonIntZero(e, "dead_num");
        u.vsn_sk_run_num = getJsonIntZero(e, "vsn_sk_run_num");
        u.vsn_sk_ok_num = getJsonIntZero(e, "vsn_sk_ok_num");
        u.gem_revive_num = getJsonIntZero(e, "gem_revive_num");
        u.nogem_revive_num = getJsonIntZero(e, "nogem_revive_num");
        u.vsn_sk_boss_kill_num = getJsonIntZero(e, "vsn_sk_boss_kill_num");
        const cJSON* sk = cJSON_GetObjectItem(e, "skill_info");
        const cJSON* k = nullptr;
        cJSON_ArrayForEach(k, (cJSON_IsArray(sk) ? sk : nullptr)) {
            if (!cJSON_IsObject(k)) continue;
            u.skill_info.push_back({getJsonString(k, "sk_id"), getJsonIntZero(k, "use_num"),
                                    getJsonIntZero(k, "slot_type")});
        }
        s.unit_info.push_back(std::move(u));
    });
    each("play_info", [&](const cJSON* e) {
        _STATISTIC_STAGE_PLAY_INFO p;
        p.act_id = getJsonString(e, "act_id");
        p.stage_id = getJsonString(e, "stage_id");
        p.isDungeon = getJsonIntZero(e, "isDungeon");
        p.play_time = getJsonDouble(e, "play_time");
        p.play_num = getJsonIntZero(e, "play_num");
        p.win_num = getJsonIntZero(e, "win_num");
        p.fail_num = getJsonIntZero(e, "fail_num");
        s.play_info.push_back(std::move(p));
    });
    each("equip_info", [&](const cJSON* e) {
        s.equip_info.push_back({getJsonIntZero(e, "equipType"), getJsonIntZero(e, "count")});
    });
    each("grade_info", [&](const cJSON* e) {
        s.grade_info.push_back({getJsonIntZero(e, "gradeType"), getJsonIntZero(e, "count")});
    });
    each("upgrade_info", [&](const cJSON* e) {
        s.upgrade_info.push_back({getJsonIntZero(e, "upgradeNum"), getJsonIntZero(e, "count")});
    });
    each("box_info", [&](const cJSON* e) {
        s.box_info.push_back({getJsonString(e, "box_id"), getJsonIntZero(e, "obtain_num"), getJsonIntZero(e, "open_num")});
    });
    each("craft_info", [&](const cJSON* e) {
        _STATISTIC_CRAFT_INFO c;
        c.item_id = getJsonString(e, "item_id");
        c.equiptype = getJsonIntZero(e, "equiptype");
        c.gradetype = getJsonIntZero(e, "gradetype");
        c.count = getJsonIntZero(e, "count");
        s.craft_info.push_back(std::move(c));
    });
}

// Builds the object that readSlot takes apart; a field added to one needs its counterpart in the
// other under the same key, or it is lost on the next load. The caller owns the result until it is
// attached to an array or object.
cJSON* slotJson(const _STATISTIC_HERO_SLOT_INFO& s) {
    cJSON* o = cJSON_CreateObject();
    addNum(o, "slot_index", s.slot_index);
    cJSON_AddStringToObject(o, "hero_id", s.hero_id.c_str());
    addNum(o, "accrued_gold", s.accrued_gold);
    addNum(o, "totla_neko", s.totla_neko);
    addNum(o, "obtain_neko", s.obtain_neko);
    addNum(o, "total_stage", s.total_stage);
    addNum(o, "clear_stage", s.clear_stage);
    addNum(o, "total_dungeon", s.total_dungeon);
    addNum(o, "clear_dungeon", s.clear_dungeon);
    addNum(o, "total_recipe", s.total_recipe);
    addNum(o, "obtain_recipe", s.obtain_recipe);
    addNum(o, "mxlvSkNum", s.mxlvSkNum);
    addNum(o, "max_play_day", s.max_play_day);
    addNum(o, "con_play_day", s.con_play_day);
    addNum(o, "firstTime", double(s.firstTime));
    addNum(o, "lastPlayTime", double(s.lastPlayTime));
    addNum(o, "currentTime", double(s.currentTime));
    // The array already belongs to o here, so it is filled through this pointer and needs no later
    // attach.
    cJSON* units = cJSON_AddArrayToObject(o, "unit_info");
    for (const auto& u : s.unit_info) {
        cJSON* e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "unit_id", u.unit_id.c_str());
        cJSON_AddStringToObject(e, "unit_name", u.unit_name.c_str());
        cJSON_AddStringToObject(e, "unit_species", u.unit_species.c_str());
        addNum(e, "unit_type", u.unit_type);
        addNum(e, "isSpawnUnit", u.isSpawnUnit);
        addNum(e, "create_num", u.create_num);
        addNum(e, "dead_num", u.dead_num);
        addNum(e, "vsn_sk_run_num", u.vsn_sk_run_num);
        addNum(e, "vsn_sk_ok_num", u.vsn_sk_ok_num);
        addNum(e, "gem_revive_num", u.gem_revive_num);
        addNum(e, "nogem_revive_num", u.nogem_revive_num);
        addNum(e, "vsn_sk_boss_kill_num", u.vsn_sk_boss_kill_num);
        cJSON* sk = cJSON_AddArrayToObject(e, "skill_info");
        for (const auto& k : u.skill_info) {
            cJSON* ko = cJSON_CreateObject();
            cJSON_AddStringToObject(ko, "sk_id", k.sk_id.c_str());
            addNum(ko, "use_num", k.use_num);
            addNum(ko, "slot_type", k.slot_type);
            // Hands the skill object over to the array, so deleting the document frees it too.
            cJSON_AddItemToArray(sk, ko);
        }
        cJSON_AddItemToArray(units, e);
    }
    cJSON* plays = cJSON_AddArrayToObject(o, "play_info");
    for (const auto& p : s.play_info) {
        cJSON* e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "act_id", p.act_id.c_str());
        cJSON_AddStringToObject(e, "stage_id", p.stage_id.c_str());
        addNum(e, "isDungeon", p.isDungeon);
        addNum(e, "play_time", p.play_time);
        addNum(e, "play_num", p.play_num);
        addNum(e, "win_num", p.win_num);
        addNum(e, "fail_num", p.fail_num);
        cJSON_AddItemToArray(plays, e);
    }
    cJSON* equip = cJSON_AddArrayToObject(o, "equip_info");
    for (const auto& q : s.equip_info) {
        cJSON* e = cJSON_CreateObject();
        addNum(e, "equipType", q.equipType);
        addNum(e, "count", q.count);
        cJSON_AddItemToArray(equip, e);
    }
    cJSON* grade = cJSON_AddArrayToObject(o, "grade_info");
    for (const auto& g : s.grade_info) {
        cJSON* e = cJSON_CreateObject();
        addNum(e, "gradeType", g.gradeType);
        addNum(e, "count", g.count);
        cJSON_AddItemToArray(grade, e);
    }
    cJSON* up = cJSON_AddArrayToObject(o, "upgrade_info");
    for (const auto& u : s.upgrade_info) {
        cJSON* e = cJSON_CreateObject();
        addNum(e, "upgradeNum", u.upgradeNum);
        addNum(e, "count", u.count);
        cJSON_AddItemToArray(up, e);
    }
    cJSON* boxes = cJSON_AddArrayToObject(o, "box_info");
    for (const auto& b : s.box_info) {
        cJSON* e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "box_id", b.box_id.c_str());
        addNum(e, "obtain_num", b.obtain_num);
        addNum(e, "open_num", b.open_num);
        cJSON_AddItemToArray(boxes, e);
    }
    cJSON* crafts = cJSON_AddArrayToObject(o, "craft_info");
    for (const auto& c : s.craft_info) {
        cJSON* e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "item_id", c.item_id.c_str());
        addNum(e, "equiptype", c.equiptype);
        addNum(e, "gradetype", c.gradetype);
        addNum(e, "count", c.count);
        cJSON_AddItemToArray(crafts, e);
    }
    return o;
}

}  // namespace

// ---- load and save ----

void GameStatistic::loadStatisticInfo() {
    int64_t now = game_seams::nowSeconds();
    std::vector<std::string> types;
    loadHeroSlotTypeDataFromFileData(types);
    // The old slots are destroyed here, so pointers obtained from current() or the lookup
    // functions must not be kept across a load. The selection is cleared with them.
    slots.clear();
    currentSlot = -1;
    if (const auto* lines = GameFileDataInfo::getInstance()->getLineList("hero_slot_data")) {
        int n = 0;
        for (const auto& line : *lines) {
            std::string key(table_text::rowKey(line));
            if (key.empty()) continue;
            _STATISTIC_HERO_SLOT_INFO s;
            s.slot_index = n++;
            s.hero_id = key;
            s.currentTime = now;
            // A slot whose key appears in the loaded slot types gets a first time of now; a time
            // from the file replaces it later if there is one.
            if (auto t = getKeyLineFromMemoryData(types, key)) {
                s.hero_id = std::string(table_text::rowKey(*t));
                s.firstTime = now;
            }
            slots.push_back(std::move(s));
        }
    }
    std::string path = statisticsPath();
    std::error_code ec;
    // The error code overload does not throw; on an error exists returns false and the load goes
    // on as if there were no file.
    if (!std::filesystem::exists(path, ec)) {
        firstTime = now;
    } else {
        // Read after the slots exist, because readFile only fills slots it can find by hero id;
        // objects for other heroes are dropped.
        readFile(getJsonDataString(path));
    }
    // Replaces the shared time readFile has just restored. The slots keep their own lastPlayTime
    // from the file, and that is the one the day count uses.
    lastPlayTime = now;
    currentTime = now;
}

// Fills the shared values and the matching slots from the file text. Without a combine_info object
// it stops early, so slot_info is not read either, and only the first time is given a default.
void GameStatistic::readFile(const std::string& text) {
    int64_t now = game_seams::nowSeconds();
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc && !text.empty()) noteUnreadableFile(statisticsPath());  // kept aside when rewritten
    const cJSON* c = doc ? cJSON_GetObjectItem(doc.get(), "combine_info") : nullptr;
    if (!cJSON_IsObject(c)) {
        if (firstTime == 0) firstTime = now;
        return;
    }
    max_play_day = getJsonIntZero(c, "max_play_day");
    con_play_day = getJsonIntZero(c, "con_play_day");
    firstTime = getTime(c, "firstTime");
    if (firstTime == 0) firstTime = now;
    lastPlayTime = getTime(c, "lastPlayTime");
    currentTime = getTime(c, "currentTime");
    if (currentTime == 0) currentTime = now;
    const cJSON* arr = cJSON_GetObjectItem(doc.get(), "slot_info");
    const cJSON* o = nullptr;
    cJSON_ArrayForEach(o, (cJSON_IsArray(arr) ? arr : nullptr)) {
        if (!cJSON_IsObject(o)) continue;
        // Slots are matched by hero id, not by position, so reordered rows in the slot table still
        // get their own statistics.
        _STATISTIC_HERO_SLOT_INFO* s = getStaticHeroSlotInfo(getJsonString(o, "hero_id"));
        if (!s) continue;
        // The slot takes every slot key of the object and appends its records: a second object
        // of the same hero adds its records to the first one's instead of dropping them.
        readSlot(o, *s);
        // The time in the file comes from an earlier load. It must become the present one, since
        // addStagePlayNumPlayList measures days from it.
        s->currentTime = now;
        if (s->firstTime == 0) s->firstTime = now;
    }
}

void GameStatistic::makeStatisticJSon(cJSON* doc) const {
    if (!doc) return;
    cJSON* c = cJSON_AddObjectToObject(doc, "combine_info");
    addNum(c, "max_play_day", max_play_day);
    addNum(c, "con_play_day", con_play_day);
    addNum(c, "firstTime", double(firstTime));
    addNum(c, "lastPlayTime", double(lastPlayTime));
    addNum(c, "currentTime", double(currentTime));
    cJSON* arr = cJSON_AddArrayToObject(doc, "slot_info");
    for (const auto& s : slots) cJSON_AddItemToArray(arr, slotJson(s));
}

void GameStatistic::saveStatisticInfo() {
    // Has to come before the document is built, or the file would hold the stage, cat and recipe
    // totals of the last refresh.
    updateCommonPlaySlotInfo();
    CJsonPtr doc(cJSON_CreateObject());
    makeStatisticJSon(doc.get());
    saveJsonDocument(doc.get(), statisticsPath());
}

// Takes a position in slots. An index out of range is ignored and the earlier selection stays, so
// counting goes on for that slot.
void GameStatistic::setPlaySlotInfo(int n) {
    if (n >= 0 && n < int(slots.size())) currentSlot = n;
}

// Null means no slot is selected; the counting functions rely on this test and return without
// effect.
_STATISTIC_HERO_SLOT_INFO* GameStatistic::current() {
    if (currentSlot < 0 || currentSlot >= int(slots.size())) return nullptr;
    return &slots[size_t(currentSlot)];
}

// Refreshes the selected slot alone, so the loaded game progress must be the one belonging to that
// slot. The other slots keep the totals they had.
void GameStatistic::updateCommonPlaySlotInfo() {
    if (auto* s = current()) getCommonPlaySlotInfo(s);
}

// ---- counting ----

_STATISTIC_UNIT_INFO* GameStatistic::getUnitInfo(const std::string& unitId) {
    auto* s = current();
    return s ? findIn(s->unit_info, [&](const auto& u) { return u.unit_id == unitId; }) : nullptr;
}

_STATISTIC_SKILL_INFO* GameStatistic::getSkillInfo(const std::string& unitId, const std::string& skillId) {
    auto* u = getUnitInfo(unitId);
    return u ? findIn(u->skill_info, [&](const auto& k) { return k.sk_id == skillId; }) : nullptr;
}

// Records a unit the first time it is created and later only raises its count, so unitType and
// spawned matter on that first call alone. The other unit counters touch recorded units only,
// which makes this the call that has to come first.
void GameStatistic::addCreateUnitList(const std::string& unitId, int unitType, bool spawned) {
    auto* s = current();
    if (!s) return;
    if (auto* u = getUnitInfo(unitId)) {
        bump(u->create_num);
        return;
    }
    _STATISTIC_UNIT_INFO u;
    u.unit_id = unitId;
    auto* t = GameFileDataInfo::getInstance();
    // A unit not in char_data is still counted, with an empty name and species.
    if (t->getValueDataFromKeyValMap("char_data", unitId)) {
        u.unit_name = t->getOneValueDataFromKeyValMap("char_data", unitId, 2);
        u.unit_species = t->getOneValueDataFromKeyValMap("char_data", unitId, 13);
    }
    u.unit_type = unitType;
    u.isSpawnUnit = spawned ? 1 : 0;
    u.create_num = 1;
    s->unit_info.push_back(std::move(u));
}

// A unit without a record is ignored here and in the similar functions below, so a death with no
// earlier addCreateUnitList call leaves no trace.
void GameStatistic::addDeadUnitList(const std::string& unitId) {
    if (auto* u = getUnitInfo(unitId)) bump(u->dead_num);
}
void GameStatistic::addVasharnSkillRunUnitList(const std::string& unitId) {
    if (auto* u = getUnitInfo(unitId)) bump(u->vsn_sk_run_num);
}
void GameStatistic::addVasharnSkillOkUnitList(const std::string& unitId) {
    if (auto* u = getUnitInfo(unitId)) bump(u->vsn_sk_ok_num);
}
void GameStatistic::addGemReviveUnitList(const std::string& unitId) {
    if (auto* u = getUnitInfo(unitId)) bump(u->gem_revive_num);
}
void GameStatistic::addNoGemReviveUnitList(const std::string& unitId) {
    if (auto* u = getUnitInfo(unitId)) bump(u->nogem_revive_num);
}
void GameStatistic::addVasharnSkillBossMonKill() {
    auto* s = current();
    if (!s) return;
    // The kill is booked on the hero's own unit record, with the slot's hero id used as the unit
    // id.
    if (auto* u = getUnitInfo(s->hero_id)) bump(u->vsn_sk_boss_kill_num);
}

// slotType is stored with the first use of a skill; later uses raise use_num and leave it as it
// was.
void GameStatistic::addSkillRunUnitList(const std::string& unitId, const std::string& skillId, int slotType) {
    auto* u = getUnitInfo(unitId);
    if (!u) return;
    if (auto* k = getSkillInfo(unitId, skillId)) bump(k->use_num);
    else u->skill_info.push_back({skillId, 1, slotType});
}

// Act and stage must both match, so the same stage id under two acts has two records.
_STATISTIC_STAGE_PLAY_INFO* GameStatistic::getStagePlayInfo(const std::string& actId, const std::string& stageId) {
    auto* s = current();
    return s ? findIn(s->play_info, [&](const auto& p) { return p.act_id == actId && p.stage_id == stageId; })
             : nullptr;
}

// Counts the play, then updates the run of consecutive play days in the slot and in the shared
// values. With a last play on the 3rd and a load on the 4th, d is 1 and a run of 5 becomes 6; a
// load on the 6th gives 3 and the run restarts at 1. A second play on the day of the load finds
// lastPlayTime already on that day, so d is 0 and the run stays.
void GameStatistic::addStagePlayNumPlayList(const std::string& actId, const std::string& stageId, bool dungeon) {
    auto* s = current();
    if (!s) return;
    if (auto* p = getStagePlayInfo(actId, stageId)) {
        bump(p->play_num);
    } else {
        _STATISTIC_STAGE_PLAY_INFO np;
        np.act_id = actId;
        np.stage_id = stageId;
        np.isDungeon = dungeon ? 1 : 0;
        np.play_num = 1;
        s->play_info.push_back(std::move(np));
    }
    int64_t now = game_seams::nowSeconds();
    auto* common = GamePlayCommonInfo::getInstance();
    // 0 marks a slot with no play recorded: there is no earlier day to compare with, so the run
    // simply starts.
    if (s->lastPlayTime == 0) {
        bump(s->con_play_day);
        bump(con_play_day);
        common->checkAchievementPlayDay();
    } else {
        // Days are counted from the slot's current time, the time the statistics were loaded.
        long long d = dayNumber(s->currentTime) - dayNumber(s->lastPlayTime);
        if (d == 1) {
            bump(s->con_play_day);
            bump(con_play_day);
            common->checkAchievementPlayDay();
        } else if (d > 1) {
            // The achievement counts days played, not consecutive ones, so it is stepped even
            // though the run is broken.
            common->checkAchievementPlayDay();
            s->con_play_day = 1;
            con_play_day = 1;
        }
        // d <= 0: another play on the same calendar day leaves both runs as they are.
    }
    // Taken after the run has been changed, so a new longest run is kept at once; a restart at 1
    // does not lower the maximum.
    s->max_play_day = std::max(s->max_play_day, s->con_play_day);
    max_play_day = std::max(max_play_day, con_play_day);
    // Set last, because the day comparison above needs the previous play time.
    s->lastPlayTime = now;
}

_STATISTIC_BOX_INFO* GameStatistic::getBoxInfo(const std::string& boxId) {
    auto* s = current();
    return s ? findIn(s->box_info, [&](const auto& b) { return b.box_id == boxId; }) : nullptr;
}

// The first box of an id opens a record with one obtained and none opened.
void GameStatistic::addObtainBoxInfo(const std::string& boxId) {
    auto* s = current();
    if (!s) return;
    if (auto* b = getBoxInfo(boxId)) bump(b->obtain_num);
    else s->box_info.push_back({boxId, 1, 0});
}

// Raises a record that already exists, such as one made by addObtainBoxInfo; an unknown box id is
// not counted.
void GameStatistic::addOpenBoxInfo(const std::string& boxId) {
    if (auto* b = getBoxInfo(boxId)) bump(b->open_num);
}

_STATISTIC_ITEM_UPGRADE_EQUIP* GameStatistic::getItemUpgradeEquipInfo(int equipType) {
    auto* s = current();
    return s ? findIn(s->equip_info, [&](const auto& e) { return e.equipType == equipType; }) : nullptr;
}
_STATISTIC_ITEM_UPGRADE_GRADE* GameStatistic::getItemUpgradeGradeInfo(int grade) {
    auto* s = current();
    return s ? findIn(s->grade_info, [&](const auto& e) { return e.gradeType == grade; }) : nullptr;
}
_STATISTIC_ITEM_UPGRADE_NUM* GameStatistic::getItemUpgradeNumInfo(int upgradeNum) {
    auto* s = current();
    return s ? findIn(s->upgrade_info, [&](const auto& e) { return e.upgradeNum == upgradeNum; }) : nullptr;
}
_STATISTIC_ITEM_UPGRADE_NUM* GameStatistic::getItemUpgradeNumInfo(int slotIndex, int upgradeNum) {
    if (slotIndex < 0 || slotIndex >= int(slots.size())) return nullptr;
    return findIn(slots[size_t(slotIndex)].upgrade_info, [&](const auto& e) { return e.upgradeNum == upgradeNum; });
}

// Feeds three independent tallies: equipment type, grade and upgrade number, read as the item
// carries them at the call. An item recorded at upgrade numbers 1, 2 and 3 leaves one count at
// each, so upgrade_info counts upgrades, not items. Existing entries are raised without further
// checks; the conditions guard new ones only.
void GameStatistic::addItemUpgradeInfo(const _ST_ITEM* item) {
    auto* s = current();
    if (!s || !item) return;
    GamePlayCommonInfo::getInstance()->checkAchievementItemUpgrade(item);
    const _ST_EQUIP_ITEM& q = item->equip;
    if (auto* e = getItemUpgradeEquipInfo(q.equipType)) bump(e->count);
    else if (item->type == ITEM_TYPE_EQUIP && q.equipType >= 0) s->equip_info.push_back({q.equipType, 1});
    if (auto* g = getItemUpgradeGradeInfo(q.grade)) bump(g->count);
    else if (q.grade >= 0) s->grade_info.push_back({q.grade, 1});
    if (auto* u = getItemUpgradeNumInfo(q.upCount)) bump(u->count);
    else if (q.upCount > 0) s->upgrade_info.push_back({q.upCount, 1});
}

_STATISTIC_CRAFT_INFO* GameStatistic::getItemCraftInfo(const std::string& itemId) {
    auto* s = current();
    return s ? findIn(s->craft_info, [&](const auto& c) { return c.item_id == itemId; }) : nullptr;
}

// The achievement step comes before the test of the item type, so any item counts there, while a
// new record is made only for equipment whose type is not negative.
void GameStatistic::addCraftItemList(const _ST_ITEM* item) {
    auto* s = current();
    if (!s || !item) return;
    GamePlayCommonInfo::getInstance()->checkAchievementCraftItem();
    if (auto* c = getItemCraftInfo(item->id)) {
        bump(c->count);
    } else if (item->type == ITEM_TYPE_EQUIP && item->equip.equipType >= 0) {
        s->craft_info.push_back({item->id, 1, item->equip.equipType, 0});
    }
}

void GameStatistic::addLeaderMaxLevelSkillUpgrade() {
    auto* s = current();
    if (!s) return;
    GamePlayCommonInfo::getInstance()->checkAchievementLeaderSkillMaxUpgrade();
    bump(s->mxlvSkNum);
}

_STATISTIC_HERO_SLOT_INFO* GameStatistic::getStaticHeroSlotInfo(const std::string& heroId) {
    return findIn(slots, [&](const auto& s) { return s.hero_id == heroId; });
}

double GameStatistic::getGameBattlePlayTime(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= int(slots.size())) return 0.0;
    double sum = 0.0;
    for (const auto& p : slots[size_t(slotIndex)].play_info) sum += p.play_time;
    return sum;
}

int GameStatistic::getItemCraftCount(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= int(slots.size())) return 0;
    // Summed in long long because single counts may reach the int maximum, and two of those would
    // overflow an int. The result is capped at 2147483647.
    long long sum = 0;
    for (const auto& c : slots[size_t(slotIndex)].craft_info) sum += c.count;
    return int(std::min<long long>(sum, 2147483647));
}

int GameStatistic::getItemCraftCount(int slotIndex, int gradeType) const {
    if (slotIndex < 0 || slotIndex >= int(slots.size())) return 0;
    long long sum = 0;
    for (const auto& c : slots[size_t(slotIndex)].craft_info)
        if (c.gradetype == gradeType) sum += c.count;
    return int(std::min<long long>(sum, 2147483647));
}

int GameStatistic::getLeaderMaxLevelSkillUpgradeCount(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= int(slots.size())) return 0;
    return slots[size_t(slotIndex)].mxlvSkNum;
}

// Weighs stages and dungeons together at 0.6, lucky cats at 0.2 and recipes at 0.2. With 40 of 80
// cleared, 5 of 20 cats and 10 of 40 recipes the result is 0.3 + 0.05 + 0.05 = 0.4. The totals are
// those stored in the slot, not a fresh count.
float GameStatistic::getGameProgressRatio(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= int(slots.size())) return 0.f;
    const auto& s = slots[size_t(slotIndex)];
    // A total of 0 gives a share of 0 instead of a division by zero, so a slot with no recipes to
    // find tops out at 0.8.
    auto ratio = [](double part, double total) { return total < 1.0 ? 0.0 : part / total; };
    double a = ratio(double(s.clear_stage) + s.clear_dungeon, double(s.total_stage) + s.total_dungeon);
    double b = ratio(s.obtain_neko, s.totla_neko);
    double c = ratio(s.obtain_recipe, s.total_recipe);
    double r = 0.6 * a + 0.2 * b + 0.2 * c;
    // Counters read from the file may be negative, hence the floor at 0.
    return r < 0.0 ? 0.f : float(r);
}

// ---- the slot summary from the game progress ----

void getCommonPlaySlotInfo(_STATISTIC_HERO_SLOT_INFO* slot) {
    if (!slot) return;
    getObatinNekoInfo(&slot->totla_neko, &slot->obtain_neko);
    getObatinRecipeInfo(&slot->total_recipe, &slot->obtain_recipe);
    // Zeroed first because the loops add up from here; without it a second refresh would double
    // the numbers.
    slot->total_stage = slot->clear_stage = slot->total_dungeon = slot->clear_dungeon = 0;
    for (const auto& act : getGameProgressP()->acts) {
        if (act.id == "act_id_test") continue;
        for (const auto& [id, s] : act.stages) {
            ++slot->total_stage;
            // A best score above 0 is what counts as cleared; entries without one still raise the
            // total.
            if (s.bestScore > 0) ++slot->clear_stage;
        }
        for (const auto& [id, d] : act.dungeons) {
            ++slot->total_dungeon;
            if (d.bestScore > 0) ++slot->clear_dungeon;
        }
    }
}

// Free function for the hook set in the constructor; it reaches the object through getInstance and
// counts nothing while no slot is selected.
void statisticAddObtainBoxInfo(const std::string& boxId) { GameStatistic::getInstance()->addObtainBoxInfo(boxId); }
