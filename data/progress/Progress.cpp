/*
 * Keeps the progress record in memory. loadAllActGameData clears it and fills it with act
 * definitions from the shipped JSON documents; loadGameProgress then lays the player's saved state
 * over them, so the load of definitions has to come first. Lookups go from an act to its stage and
 * dungeon maps and return pointers into the record, which lets callers change progress in place.
 * saveGameProgressJson writes the state back in the layout the loader expects.
 */
#include "data/progress/Progress.h"

#include "engine/base/PathName.h"

#include <algorithm>
#include <cstdlib>

#include "data/progress/EventFlags.h"
#include "data/progress/StagePlay.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/records/HeroInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/TableText.h"
#include "engine/base/Log.h"

namespace {

_ST_GAME_PROGRESS m_gameProgress;

// A stage's lucky-cat range is a few dozen numbers; a damaged row is cut to this many.
constexpr int kMaxLuckyCatsPerStage = 1000;

// The first of equal ids wins. The returned pointer leads into the vector and is no longer valid
// once an act is appended or the list is cleared.
_ST_ACT_DATA* findAct(const std::string& id) {
    for (auto& a : m_gameProgress.acts)
        if (a.id == id) return &a;
    return nullptr;
}

using table_text::toInt;

// Appends to out without clearing it. Anything but an array is passed to the loop as null, which
// cJSON_ArrayForEach treats as no elements. skipNone drops "-1" entries, so ["-1"] leaves the list
// empty.
void readStrings(const cJSON* arr, std::vector<std::string>& out, bool skipNone) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
        if (!cJSON_IsString(e)) continue;
        if (skipNone && std::string(e->valuestring) == "-1") continue;
        out.emplace_back(e->valuestring);
    }
}

void readRewardLines(const cJSON* arr, std::vector<_ST_REWARD_DATA_INFO>& out) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
        if (!cJSON_IsObject(e)) continue;
        _ST_REWARD_DATA_INFO r;
        r.type = getJsonString(e, "type");
        r.item = getJsonString(e, "item");
        cJSON_GetObjectItemValue(e, "num", &r.num);
        out.push_back(std::move(r));
    }
}

// Values are read back by position, so the order here must match the indexes in loadStageArrays.
// An open stage with a best haul of 120 could be ["stga0_3", "act", 120, 1, 2, 120]. cJSON takes
// ownership of each added value.
void saveStageArray(cJSON* arr, const _ST_STAGE_OBJECT& s, const std::string& actId, bool open) {
    cJSON* e = cJSON_CreateArray();
    cJSON_AddItemToArray(e, cJSON_CreateString(s.id.c_str()));
    cJSON_AddItemToArray(e, cJSON_CreateString(actId.c_str()));
    cJSON_AddItemToArray(e, cJSON_CreateNumber(s.bestScore));
    cJSON_AddItemToArray(e, cJSON_CreateNumber(open ? 1 : 0));
    cJSON_AddItemToArray(e, cJSON_CreateNumber(s.luckyCatsFound));
    cJSON_AddItemToArray(e, cJSON_CreateNumber(s.highestGold));
    cJSON_AddItemToArray(arr, e);
}

// Lays the saved six-element arrays over the records the lookup finds.
void loadStageArrays(const cJSON* arr, _ST_STAGE_OBJECT* (*lookup)(const std::string&, const std::string&)) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, arr) {
        // An entry of another length is skipped whole. A seventh value in saveStageArray would
        // need a change here too, or new saves would lose their stages.
        if (!cJSON_IsArray(e) || cJSON_GetArraySize(e) != 6) continue;
        auto str = [&](int i) {
            const cJSON* v = cJSON_GetArrayItem(e, i);
            return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
        };
        // Not a number reads as 0. The clamp comes before the conversion because casting a double
        // outside the int range is undefined.
        auto num = [&](int i) {
            const cJSON* v = cJSON_GetArrayItem(e, i);
            if (!cJSON_IsNumber(v)) return 0;
            return int(std::clamp(v->valuedouble, -2147483648.0, 2147483647.0));
        };
        // The lookup wants the act id first, while the array starts with the stage id. Entries
        // that match no loaded stage are dropped.
        _ST_STAGE_OBJECT* s = lookup(str(1), str(0));
        if (!s) continue;
        s->bestScore = std::max(0, num(2));
        s->open = num(3) == 1 || s->type == kMasteryIconStageType;
        // Held to the stage's own flag list: with three flags a saved 7 becomes 3 and -1 becomes
        // 0. The flags must therefore be loaded before the save is applied.
        s->luckyCatsFound = std::clamp(num(4), 0, int(s->luckyCatFlags.size()));
        s->highestGold = std::max(0, num(5));
    }
}

}  // namespace

// Reads one stage, act dungeon or weekly dungeon element of a document.
void readStageObjectJson(const cJSON* o, _ST_STAGE_OBJECT& s, bool withNext, bool withIcon) {
    // Expects a fresh record, since lists are appended to and a second read would double them.
    // withNext covers nextStage here and opendungeon further down; a caller that passes false and
    // wants opendungeon reads it itself.
    s.id = getJsonString(o, "id");
    s.type = getJsonString(o, "type");
    if (withNext) s.nextStage = getJsonString(o, "nextStage");
    if (withIcon) s.icon = getJsonString(o, "icon");
    cJSON_GetObjectItemValue(o, "level", &s.level);
    cJSON_GetObjectItemValue(o, "ax", &s.ax);
    cJSON_GetObjectItemValue(o, "ay", &s.ay);
    s.name = getJsonString(o, "name");
    s.desc = getJsonString(o, "desc");
    cJSON_GetObjectItemValue(o, "point", &s.point);
    s.open = s.type == kMasteryIconStageType;
    s.map.event = getJsonString(o, "event");
    s.map.bgcolor = getJsonString(o, "bgcolor");
    s.map.bgimg = getJsonString(o, "bgimg");
    s.map.sound = getJsonString(o, "sound");
    const cJSON* m = nullptr;
    const cJSON* maps = cJSON_GetObjectItem(o, "mapinfo");
    cJSON_ArrayForEach(m, (cJSON_IsArray(maps) ? maps : nullptr)) {
        if (!cJSON_IsObject(m)) continue;
        _ST_STAGE_MAP_INFO mi;
        mi.id = getJsonString(m, "id");
        cJSON_GetObjectItemValue(m, "x", &mi.x);
        cJSON_GetObjectItemValue(m, "y", &mi.y);
        cJSON_GetObjectItemValue(m, "zorder", &mi.zorder);
        s.map.maps.push_back(std::move(mi));
    }
    if (withNext) readStrings(cJSON_GetObjectItem(o, "opendungeon"), s.opendungeon, false);
    if (const cJSON* x = cJSON_GetObjectItem(o, "exprwd"); cJSON_IsObject(x)) {
        s.reward.exprwd.id = getJsonString(x, "id");
        cJSON_GetObjectItemValue(x, "exp", &s.reward.exprwd.exp);
    }
    if (const cJSON* c = cJSON_GetObjectItem(o, "clear"); cJSON_IsObject(c)) {
        // Dropping "-1" matters: grantBlock uses the rwd lines only when this list is empty, so a
        // leftover placeholder would keep them from being granted.
        readStrings(cJSON_GetObjectItem(c, "idrwd"), s.reward.clear.idrwd, true);
        readRewardLines(cJSON_GetObjectItem(c, "rwd"), s.reward.clear.rwd);
    }
    if (const cJSON* c = cJSON_GetObjectItem(o, "score"); cJSON_IsObject(c)) {
        cJSON_GetObjectItemValue(c, "scr", &s.reward.score.scr);
        cJSON_GetObjectItemValue(c, "scr2", &s.reward.score.scr2);
        readStrings(cJSON_GetObjectItem(c, "idscr"), s.reward.score.idscr, true);
        readRewardLines(cJSON_GetObjectItem(c, "rwd"), s.reward.score.rwd);
    }
    if (const cJSON* c = cJSON_GetObjectItem(o, "condition"); cJSON_IsObject(c)) {
        s.condition.leader = getJsonString(c, "leader");
        cJSON_GetObjectItemValue(c, "number", &s.condition.number);
        cJSON_GetObjectItemValue(c, "rec", &s.condition.rec);
        cJSON_GetObjectItemValue(c, "grade", &s.condition.grade);
        cJSON_GetObjectItemValue(c, "mastery", &s.condition.mastery);
        const cJSON* el = nullptr;
        const cJSON* elements = cJSON_GetObjectItem(c, "element");
        cJSON_ArrayForEach(el, (cJSON_IsArray(elements) ? elements : nullptr)) {
            if (!cJSON_IsString(el)) continue;
            std::string k = el->valuestring;
            if (k == "f") s.condition.f = 1;
            else if (k == "w") s.condition.w = 1;
            else if (k == "m") s.condition.m = 1;
            else if (k == "n") s.condition.n = 1;
            else if (k == "e") s.condition.e = 1;
        }
    }
}

_ST_GAME_PROGRESS* getGameProgressP() { return &m_gameProgress; }

void initGameProgress() {
    m_gameProgress.actId.clear();
    m_gameProgress.stageId.clear();
    m_gameProgress.currentAct = nullptr;
    m_gameProgress.acts.clear();
    m_gameProgress.exeCount = 0;
    m_gameProgress.weeklyDungeons.clear();
    initStagePlay();
}

// Starts from an empty record, so the player's state is gone until loadGameProgress runs again. A
// bad row costs just its own act, but without act_data rows the function returns before the weekly
// data is loaded.
void loadAllActGameData() {
    initGameProgress();
    const auto* rows = GameFileDataInfo::getInstance()->getTable("act_data");
    if (!rows || rows->empty()) return;
    for (const auto& [key, row] : *rows) {
        std::string actId = table_text::field(row, 0);
        std::string file = table_text::field(row, 1);
        int episode = toInt(table_text::field(row, 7));
        int a = toInt(table_text::field(row, 8));
        int b = toInt(table_text::field(row, 9));
        if (file == "-1" || !eng::isPlainRelativePath(file)) {
            ENG_WARN("progress: the act document name \"%s\" of %s is not a plain name", file.c_str(), actId.c_str());
            continue;
        }
        std::string text = getJsonDataString("Res/dataJson/" + file);
        if (text.empty()) {
            ENG_WARN("progress: the act document %s of %s is missing", file.c_str(), actId.c_str());
            continue;
        }
        if (!loadActGameDataJson(text, actId, episode, a, b))
            ENG_WARN("progress: the act document %s of %s is not usable", file.c_str(), actId.c_str());
    }
    loadWeeklyGameDataJson();
}

// Builds the act in a local record and appends it near the end, so unreadable JSON or a missing
// section returns false with the progress unchanged. Ids are not compared with loaded acts; a
// second act of the same id would stay hidden behind the first.
bool loadActGameDataJson(const std::string& text, const std::string& actId, int episode, int valueA, int valueB) {
    _ST_ACT_DATA act;
    act.id = actId;
    act.episode = episode;
    act.valueA = valueA;
    act.valueB = valueB;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc) return false;
    const cJSON* stages = cJSON_GetObjectItem(doc.get(), "stages");
    const cJSON* dungeons = cJSON_GetObjectItem(doc.get(), "dungeons");
    const cJSON* info = cJSON_GetObjectItem(doc.get(), "actInfo");
    if (!stages || !dungeons || !info) return false;
    auto readAll = [&](const cJSON* arr, std::map<std::string, _ST_STAGE_OBJECT>& into, bool withNext) {
        const cJSON* o = nullptr;
        cJSON_ArrayForEach(o, (cJSON_IsArray(arr) ? arr : nullptr)) {
            if (!cJSON_IsObject(o)) continue;
            _ST_STAGE_OBJECT s;
            s.actId = actId;
            s.episode = episode;
            readStageObjectJson(o, s, withNext, false);
            // Act dungeons name the dungeons their win opens as stages do; weekly dungeons
            // (the same reader without this step) have none.
            if (!withNext) readStrings(cJSON_GetObjectItem(o, "opendungeon"), s.opendungeon, false);
            loadActLuckyCataFlgData(&s);
            // Passing s.id while moving s works because the map's pair builds its key, a copy,
            // before its value.
            into.emplace(s.id, std::move(s));  // the first of equal ids stays
        }
    };
    readAll(stages, act.stages, true);
    readAll(dungeons, act.dungeons, false);
    cJSON_GetObjectItemValue(info, "width", &act.width);
    cJSON_GetObjectItemValue(info, "height", &act.height);
    act.first = getJsonString(info, "first");
    act.intro = getJsonString(info, "intro");
    act.ending = getJsonString(info, "ending");
    // The current act points into the vector: keep it pointing at the same act.
    std::string current = m_gameProgress.currentAct ? m_gameProgress.currentAct->id : std::string();
    m_gameProgress.acts.push_back(std::move(act));
    // Appending may move the vector's storage and leave the old pointer dangling, so the id was
    // copied before the append and is looked up again here.
    if (!current.empty()) m_gameProgress.currentAct = findAct(current);
    return true;
}

// Expands ranges of flag numbers, both ends included: a row with 5 and 8 adds 5, 6, 7 and 8, and
// an end below the start adds nothing. Several rows for one stage add up, and so would a second
// call.
void loadActLuckyCataFlgData(_ST_STAGE_OBJECT* stage) {
    if (!stage) return;
    const auto* rows = GameFileDataInfo::getInstance()->getTable("stage_luckycat_data");
    if (!rows) return;
    for (const auto& [key, row] : *rows) {
        if (table_text::field(row, 0) != stage->id) continue;
        int a = toInt(table_text::field(row, 1));
        int b = toInt(table_text::field(row, 2));
        // The counter is wider than int so that an end at the largest int cannot overflow it. The
        // limit holds for the stage's whole list, not per row.
        for (long long n = a; n <= b && int(stage->luckyCatFlags.size()) < kMaxLuckyCatsPerStage; ++n)
            stage->luckyCatFlags.push_back(int(n));
    }
}

_ST_ACT_DATA getActDataWithId(const std::string& actId) {
    if (_ST_ACT_DATA* a = findAct(actId)) return *a;
    _ST_ACT_DATA none;
    none.id = "-1";
    return none;
}

bool isActUnlocked(const std::string& actId) {
    _ST_ACT_DATA* a = findAct(actId);
    return a && a->unlocked;
}

// False covers an unknown id, a missing first stage and one already open; in the last two cases
// the act is still marked unlocked.
bool unlockAct(const std::string& actId) {
    _ST_ACT_DATA* a = findAct(actId);
    if (!a) return false;
    a->unlocked = true;
    auto it = a->stages.find(a->first);
    if (it == a->stages.end() || it->second.open) return false;
    it->second.open = true;
    return true;
}

// Changing the act sets the stage to "-1", which is then replaced by the new act's first stage.
// With the same id a chosen stage is kept. An unknown id is still stored in actId.
void setCurrentAct(const char* actId) {
    if (!actId) return;
    if (m_gameProgress.actId != actId) {
        m_gameProgress.actId = actId;
        m_gameProgress.stageId = "-1";
    }
    // Looked up even for an unchanged id: loadGameProgress stores the id itself and relies on this
    // line to set the pointer.
    m_gameProgress.currentAct = findAct(m_gameProgress.actId);
    // No act of that id: nothing is current and the stage stays "-1".
    if (m_gameProgress.currentAct && m_gameProgress.stageId == "-1")
        m_gameProgress.stageId = m_gameProgress.currentAct->first;
}

_ST_STAGE_OBJECT* getStageObjectP(_ST_ACT_DATA* act, const std::string& stageId) {
    if (!act) return nullptr;
    auto it = act->stages.find(stageId);
    return it == act->stages.end() ? nullptr : &it->second;
}

_ST_STAGE_OBJECT* getDungeonObjectP(_ST_ACT_DATA* act, const std::string& dungeonId) {
    if (!act) return nullptr;
    auto it = act->dungeons.find(dungeonId);
    return it == act->dungeons.end() ? nullptr : &it->second;
}

// The current act goes first because the same id may occur in more than one act. Dungeons are not
// searched.
_ST_STAGE_OBJECT* getStageObjectP(const std::string& stageId) {
    if (_ST_STAGE_OBJECT* s = getStageObjectP(m_gameProgress.currentAct, stageId)) return s;
    for (auto& a : m_gameProgress.acts)
        if (_ST_STAGE_OBJECT* s = getStageObjectP(&a, stageId)) return s;
    return nullptr;
}

_ST_STAGE_OBJECT* getActStageObjectP(const std::string& actId, const std::string& stageId) {
    return getStageObjectP(findAct(actId), stageId);
}

_ST_STAGE_OBJECT* getActDungeonObjectP(const std::string& actId, const std::string& dungeonId) {
    return getDungeonObjectP(findAct(actId), dungeonId);
}

std::map<std::string, _ST_STAGE_OBJECT> getStageMapList() {
    _ST_ACT_DATA* a = findAct(m_gameProgress.actId);
    return a ? a->stages : std::map<std::string, _ST_STAGE_OBJECT>();
}

std::map<std::string, _ST_STAGE_OBJECT> getActDungeonList() {
    _ST_ACT_DATA* a = findAct(m_gameProgress.actId);
    return a ? a->dungeons : std::map<std::string, _ST_STAGE_OBJECT>();
}

std::map<std::string, _ST_STAGE_OBJECT>* getStagePoolP() {
    _ST_ACT_DATA* a = findAct(m_gameProgress.actId);
    return a ? &a->stages : nullptr;
}

// The higher threshold is tested first. With scr 100 and scr2 200, a haul of 200 gives 3, 150
// gives 2, 40 gives 1 and 0 gives 0.
int stageStarsForGold(const _ST_STAGE_OBJECT* stage, int gold) {
    if (!stage) return 0;
    float g = float(gold);
    if (g >= stage->reward.score.scr2) return 3;
    if (g >= stage->reward.score.scr) return 2;
    return gold > 0 ? 1 : 0;
}

int getStageStar(const _ST_STAGE_OBJECT* stage) {
    // A stage never won has no stars, also when it has no score block (thresholds 0).
    if (!stage || stage->bestScore <= 0) return 0;
    return stageStarsForGold(stage, stage->bestScore);
}

// The level sum is divided by 4 whatever the party's size, in whole numbers. Two heroes of level
// 20 give 40 / 4 = 10; on a level 12 stage the difference is -2, which counts as hard. A null
// stage counts as normal.
int evaluateStage(const _ST_STAGE_OBJECT* stage) {
    if (!stage) return 1;
    long long sum = 0;
    if (auto* party = getPartyListP())
        for (const _ST_J_HERO_INFO* h : *party)
            if (h) sum += h->level;
    long long d = sum / 4 - stage->level;
    if (d > 4) return 0;
    if (d >= -1) return 1;
    if (d >= -5) return 2;
    return 3;
}

// The texts follow the order of evaluateStage's results, and the clamp keeps a stray difficulty
// inside the array.
std::string getStageHintString(const _ST_STAGE_PLAY* play) {
    static const char* const kHints[] = {"Too Easy", "Noraml", "Hard", "Impossible"};
    int d = play ? std::clamp(play->difficulty, 0, 3) : 1;
    return kHints[d];
}

// Locked acts are left out with their stages, as are stages neither open nor won. Saving also
// changes the record: luckyCatsFound is refreshed from the event flags on the way. Act ids get a
// list of their own so that the loader can unlock acts before it reads stages.
cJSON* saveGameProgressJson() {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "actId", m_gameProgress.actId.c_str());
    cJSON_AddStringToObject(o, "stageId", m_gameProgress.stageId.c_str());
    cJSON_AddNumberToObject(o, "exeCount", m_gameProgress.exeCount);
    cJSON* stages = cJSON_AddArrayToObject(o, "stages");
    for (auto& a : m_gameProgress.acts) {
        if (!a.unlocked) continue;
        for (auto& [id, s] : a.stages) {
            if (!s.open && s.bestScore <= 0) continue;
            int count = 0, found = 0;
            getObationNekoStageInfo(&count, &found, id);
            s.luckyCatsFound = found;
            saveStageArray(stages, s, a.id, s.open);
        }
    }
    cJSON* acts = cJSON_AddArrayToObject(o, "acts");
    for (const auto& a : m_gameProgress.acts)
        if (a.unlocked) cJSON_AddItemToArray(acts, cJSON_CreateString(a.id.c_str()));
    // Dungeons go by their own open flag, so an open dungeon of a locked act is saved too.
    cJSON* dungeons = cJSON_AddArrayToObject(o, "dungeons");
    for (const auto& a : m_gameProgress.acts)
        for (const auto& [id, d] : a.dungeons)
            if (d.open) saveStageArray(dungeons, d, a.id, true);
    return o;
}

// unlockAct opens an act's first stage, and the stage arrays are laid on afterwards so that the
// saved open flag has the last word. Stages without an array keep their state. Returning false for
// a missing "stages" array does not undo the parts already applied.
bool loadGameProgress(const cJSON* json) {
    if (!json) {
        setCurrentAct(m_gameProgress.actId.c_str());
        return false;
    }
    std::string actId = getJsonString(json, "actId", m_gameProgress.actId);
    // Stored directly so that setCurrentAct finds the id unchanged below; otherwise it would drop
    // the stage id just read and return to the act's first stage.
    m_gameProgress.actId = actId;
    m_gameProgress.stageId = getJsonString(json, "stageId", m_gameProgress.stageId);
    cJSON_GetObjectItemValue(json, "exeCount", &m_gameProgress.exeCount);
    const cJSON* e = nullptr;
    const cJSON* acts = cJSON_GetObjectItem(json, "acts");
    cJSON_ArrayForEach(e, (cJSON_IsArray(acts) ? acts : nullptr)) {
        if (cJSON_IsString(e)) unlockAct(e->valuestring);
    }
    setCurrentAct(actId.c_str());
    const cJSON* stages = cJSON_GetObjectItem(json, "stages");
    if (!cJSON_IsArray(stages)) return false;
    loadStageArrays(stages, &getActStageObjectP);
    const cJSON* dungeons = cJSON_GetObjectItem(json, "dungeons");
    if (cJSON_IsArray(dungeons)) loadStageArrays(dungeons, &getActDungeonObjectP);
    return true;
}

bool isStageUnlocked(const std::string& stageId) {
    const _ST_STAGE_OBJECT* s = getStageObjectP(stageId);
    return s && s->open;
}

// Looks in the current act alone, unlike isStageUnlocked, so the answer can change with
// setCurrentAct.
bool isDungeonUnlocked(const std::string& dungeonId) {
    const _ST_STAGE_OBJECT* d = getDungeonObjectP(m_gameProgress.currentAct, dungeonId);
    return d && d->open;
}

// Wipes the player's state on the stages, but leaves the act's unlocked flag and its dungeons as
// they are.
bool closeAct(const std::string& actId) {
    _ST_ACT_DATA* a = findAct(actId);
    if (!a) return false;
    for (auto& [id, s] : a->stages) {
        s.open = false;
        s.bestScore = 0;
        s.luckyCatsFound = 0;
        s.highestGold = 0;
    }
    return true;
}

void initStageData() {}
void updateStagePlay() {}

void allActUnlock() {
    for (auto& a : m_gameProgress.acts) {
        a.unlocked = true;
        for (auto& [id, s] : a.stages) s.open = true;
        for (auto& [id, d] : a.dungeons) d.open = true;
    }
}

void allActLock() {
    for (auto& a : m_gameProgress.acts) {
        a.unlocked = false;
        for (auto* m : {&a.stages, &a.dungeons})
            for (auto& [id, s] : *m) {
                s.open = false;
                s.bestScore = 0;
                s.highestGold = 0;
            }
        if (!a.stages.empty()) a.stages.begin()->second.open = true;
    }
}

// A best score above 0 marks a stage as won. Stars still come from the thresholds: 100 gives two
// with scr 80 and scr2 150.
void allStageClear() {
    for (auto& a : m_gameProgress.acts) {
        a.unlocked = true;
        for (auto& [id, s] : a.stages) {
            s.open = true;
            s.bestScore = 100;
        }
        for (auto& [id, d] : a.dungeons) d.open = true;
    }
}

// ---- lucky cats of one stage ----

void getObationNekoStageInfo(int* count, int* found, const std::string& stageId) {
    const _ST_STAGE_OBJECT* s = nullptr;
    for (auto& a : m_gameProgress.acts) {
        if ((s = getStageObjectP(&a, stageId)) || (s = getDungeonObjectP(&a, stageId))) break;
    }
    int c = 0, f = 0;
    if (s) {
        c = int(s->luckyCatFlags.size());
        const auto* global = getEventFlageGlobalArrayData();
        // Counts from the event flags, not from luckyCatsFound, which is a stored copy. The break
        // keeps a flag listed twice from counting one cat twice.
        for (int n : s->luckyCatFlags) {
            std::string name = luckyCatFlagName(n);
            for (const auto& flag : *global)
                if (flag.name == name && flag.status == 1) {
                    ++f;
                    break;
                }
        }
        f = std::min(f, c);
    }
    if (count) *count = c;
    if (found) *found = f;
}
