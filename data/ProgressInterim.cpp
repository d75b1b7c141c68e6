// INTERIM definitions of the neighbouring records declared in data/ProgressDecls.h: small
// working versions kept together so their owners can replace this file as a whole.
#include <algorithm>
#include <set>

#include "data/AchievementRecords.h"
#include "data/Container.h"
#include "data/HeroInfo.h"
#include "data/HeroStats.h"
#include "data/JsonHelpers.h"
#include "data/PlayHeroSlot.h"
#include "data/ProgressDecls.h"
#include "data/SaveFiles.h"

// ---- game progress ----

namespace {
// currentAct points into the acts vector of this same record, so setCurrentAct must run again
// after acts is refilled or resized.
_ST_GAME_PROGRESS m_gameProgress;
std::vector<GAME_ACHIEVEMENT_INFO> g_achievements;
std::set<std::string> g_ownedMedals;
PINK_BOX_OPEN_INFO g_pinkInfo;

// The returned pointer goes into the acts vector and is valid only until that vector changes.
_ST_ACT_DATA* findAct(const std::string& id) {
    for (auto& a : m_gameProgress.acts)
        if (a.id == id) return &a;
    return nullptr;
}
}  // namespace

_ST_GAME_PROGRESS* getGameProgressP() { return &m_gameProgress; }

// Also drops the acts and clears currentAct, so the acts must be filled again before
// loadGameProgress has anything to lay the save over.
void initGameProgress() { m_gameProgress = _ST_GAME_PROGRESS(); }

_ST_ACT_DATA getActDataWithId(const std::string& actId) {
    if (_ST_ACT_DATA* a = findAct(actId)) return *a;
    _ST_ACT_DATA none;
    none.id = "-1";
    return none;
}

// An unknown act counts as locked.
bool isActUnlocked(const std::string& actId) {
    _ST_ACT_DATA* a = findAct(actId);
    return a && a->unlocked;
}

// The result reports the first stage, not the act: a second call returns false although the act is
// unlocked, and so does an act whose first stage is not in its stages.
bool unlockAct(const std::string& actId) {
    _ST_ACT_DATA* a = findAct(actId);
    if (!a) return false;
    a->unlocked = true;
    auto it = a->stages.find(a->first);
    if (it == a->stages.end() || it->second.open) return false;
    it->second.open = true;
    return true;
}

void setCurrentAct(const char* actId) {
    if (!actId) return;
    // A change of act invalidates the stage, so it goes back to "-1" and is then replaced by the
    // new act's first stage. Setting the same act again keeps the current stage. For an unknown
    // act currentAct becomes null and the stage stays "-1".
    if (m_gameProgress.actId != actId) {
        m_gameProgress.actId = actId;
        m_gameProgress.stageId = "-1";
    }
    m_gameProgress.currentAct = findAct(m_gameProgress.actId);
    if (m_gameProgress.currentAct && m_gameProgress.stageId == "-1")
        m_gameProgress.stageId = m_gameProgress.currentAct->first;
}

// Looks in the act's stages only, not in its dungeons. The pointer allows changes in place and
// lasts until the acts are changed.
_ST_STAGE_OBJECT* getActStageObjectP(const std::string& actId, const std::string& stageId) {
    _ST_ACT_DATA* a = findAct(actId);
    if (!a) return nullptr;
    auto it = a->stages.find(stageId);
    return it == a->stages.end() ? nullptr : &it->second;
}

cJSON* saveGameProgressJson() {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "actId", m_gameProgress.actId.c_str());
    cJSON_AddStringToObject(o, "stageId", m_gameProgress.stageId.c_str());
    cJSON_AddNumberToObject(o, "exeCount", m_gameProgress.exeCount);
    cJSON* stages = cJSON_AddArrayToObject(o, "stages");
    cJSON* acts = cJSON_AddArrayToObject(o, "acts");
    for (const auto& a : m_gameProgress.acts) {
        // A locked act is left out with all its stages, whatever scores they hold.
        if (!a.unlocked) continue;
        cJSON_AddItemToArray(acts, cJSON_CreateString(a.id.c_str()));
        for (const auto& [id, s] : a.stages) {
            // A closed stage without a score has no row; on load it keeps the state it already
            // has.
            if (!s.open && s.bestScore <= 0) continue;
            // The row is read back by position: stage id, act id, best score, open as 1 or 0,
            // lucky cats, highest gold. loadGameProgress skips rows that do not have exactly six
            // entries, so a change here needs the same change there.
            cJSON* e = cJSON_CreateArray();
            cJSON_AddItemToArray(e, cJSON_CreateString(id.c_str()));
            cJSON_AddItemToArray(e, cJSON_CreateString(a.id.c_str()));
            cJSON_AddItemToArray(e, cJSON_CreateNumber(s.bestScore));
            cJSON_AddItemToArray(e, cJSON_CreateNumber(s.open ? 1 : 0));
            cJSON_AddItemToArray(e, cJSON_CreateNumber(s.luckyCatsFound));
            cJSON_AddItemToArray(e, cJSON_CreateNumber(s.highestGold));
            cJSON_AddItemToArray(stages, e);
        }
    }
    return o;
}

bool loadGameProgress(const cJSON* json) {
    // Without a save the current act is still resolved, so currentAct and the stage are set up for
    // a new game.
    if (!json) {
        setCurrentAct(m_gameProgress.actId.c_str());
        return false;
    }
    std::string actId = getJsonString(json, "actId", m_gameProgress.actId);
    // The act id is stored directly, ahead of setCurrentAct below. That call then sees no change
    // of act and keeps the saved stage id instead of resetting it.
    m_gameProgress.actId = actId;
    m_gameProgress.stageId = getJsonString(json, "stageId", m_gameProgress.stageId);
    cJSON_GetObjectItemValue(json, "exeCount", &m_gameProgress.exeCount);
    const cJSON* e = nullptr;
    const cJSON* acts = cJSON_GetObjectItem(json, "acts");
    cJSON_ArrayForEach(e, (cJSON_IsArray(acts) ? acts : nullptr)) {
        // Opens the act's first stage as well; the stage rows are applied afterwards, so their
        // saved open flags have the last word.
        if (cJSON_IsString(e)) unlockAct(e->valuestring);
    }
    setCurrentAct(actId.c_str());
    const cJSON* stages = cJSON_GetObjectItem(json, "stages");
    // The acts and the current stage have already been applied when this returns false.
    if (!cJSON_IsArray(stages)) return false;
    cJSON_ArrayForEach(e, stages) {
        if (!cJSON_IsArray(e) || cJSON_GetArraySize(e) != 6) continue;
        // An entry of the wrong type becomes an empty string here and 0 in num, so a damaged row
        // does not stop the load.
        auto str = [&](int i) {
            const cJSON* v = cJSON_GetArrayItem(e, i);
            return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
        };
        auto num = [&](int i) {
            const cJSON* v = cJSON_GetArrayItem(e, i);
            return cJSON_IsNumber(v) ? v->valueint : 0;
        };
        _ST_STAGE_OBJECT* s = getActStageObjectP(str(1), str(0));
        if (!s) continue;
        s->bestScore = num(2);
        // Stages of this type are open whatever the saved flag says.
        s->open = num(3) == 1 || s->type == "part_act_dun_mastery_icon";
        s->luckyCatsFound = num(4);
        s->highestGold = num(5);
    }
    return true;
}

// ---- active slot and pink box counters ----

void loadHeroSlotActionHeroData(std::string& heroId, int& slot) {
    // The file holds "heroId,slot": "chhero_10,1" gives the hero "chhero_10" and slot 1. The save
    // kind is not a per-slot one, so it can be read before a slot is active.
    std::string text;
    std::string path = getSaveDataFullPath(SAVE_ACTION_HERO);
    if (path.empty() || !getFileDataString(path, text)) return;
    if (text.size() > 511) text.resize(511);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) return;
    size_t comma = text.find(',');
    // Without a comma the count is npos, so the whole text is the hero id and the slot becomes -1.
    heroId = text.substr(0, comma);
    slot = comma == std::string::npos ? -1 : std::atoi(text.c_str() + comma + 1);
    // Only the slot of the shared record is set; the hero id goes back to the caller alone.
    getPlayHeroSlotInfo()->slot = slot;
}

// Writes the file only; the active slot in the shared record does not change.
void saveHeroSlotActionHeroData(const std::string& heroId, int slot) {
    std::string path = getSaveDataFullPath(SAVE_ACTION_HERO);
    if (!path.empty()) localDataFileSave(path, heroId + "," + std::to_string(slot));
}

PINK_BOX_OPEN_INFO* getPinkBoxOpenInfoP() { return &g_pinkInfo; }

void savePinkBoxOpenData() {
    std::string path = getSaveDataFullPath(SAVE_PINK_BOX);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* p = cJSON_AddObjectToObject(doc.get(), "pink_info");
    cJSON_AddNumberToObject(p, "tCount", g_pinkInfo.tCount);
    cJSON_AddNumberToObject(p, "bCount", g_pinkInfo.bCount);
    cJSON_AddNumberToObject(p, "mCount", g_pinkInfo.mCount);
    cJSON_AddNumberToObject(p, "sCount", g_pinkInfo.sCount);
    cJSON_AddNumberToObject(p, "msCount", g_pinkInfo.msCount);
    cJSON_AddNumberToObject(p, "lGrade", g_pinkInfo.lGrade);
    saveJsonDocument(doc.get(), path);
}

void loadPinkBoxOpenDataFromFileData() {
    // Resetting first means that an absent file or "pink_info" object leaves the defaults, not the
    // counters of an earlier load.
    g_pinkInfo = PINK_BOX_OPEN_INFO();
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_PINK_BOX));
    const cJSON* p = doc ? cJSON_GetObjectItem(doc.get(), "pink_info") : nullptr;
    if (!p) return;
    cJSON_GetObjectItemValue(p, "tCount", &g_pinkInfo.tCount);
    cJSON_GetObjectItemValue(p, "bCount", &g_pinkInfo.bCount);
    cJSON_GetObjectItemValue(p, "mCount", &g_pinkInfo.mCount);
    cJSON_GetObjectItemValue(p, "sCount", &g_pinkInfo.sCount);
    cJSON_GetObjectItemValue(p, "msCount", &g_pinkInfo.msCount);
    cJSON_GetObjectItemValue(p, "lGrade", &g_pinkInfo.lGrade);
}

// ---- leader heroes ----

namespace {
bool isLeaderHero(const std::string& id) { return id == "chhero_3" || id == "chhero_10" || id == "chhero_17"; }
}  // namespace

void initHeroUpgradeData(_ST_J_HERO_INFO* hero) {
    if (!hero || !isLeaderHero(hero->heroId)) return;
    static const char* const kStart[] = {"upcomqs_0", "upcomes_wp", "upcompt_0", "upcompt_1",
                                         "upcompt_2", "upcompt_3", "upcomqs_1", "upcomes_ar"};
    for (const char* key : kStart) {
        // Only a result of 2 leads on to opening the next lock and updating the hero's state for
        // this upgrade.
        if (setHeroUpgradeValue(hero, key, 1) == 2) {
            nextUpgradeLockOpen(hero, key);
            changeHeroStateInfoByUpgrade(hero, key);
        }
    }
}

void initHeroEquipSlotData(_ST_J_HERO_INFO* hero) {
    if (!hero || !isLeaderHero(hero->heroId)) return;
    // Replaces the whole list, so anything equipped before is dropped. The fourth and fifth slots
    // start locked.
    hero->equipSlot = {kEquipSlotEmpty, kEquipSlotEmpty, kEquipSlotEmpty, kEquipSlotLocked, kEquipSlotLocked,
                       kEquipSlotEmpty};
}

// ---- common play info, medals, statistics ----

std::vector<GAME_ACHIEVEMENT_INFO>* getGameAchievementInfoListP() { return &g_achievements; }

bool isMedalOwned(const std::string& medalId) { return g_ownedMedals.count(medalId) > 0; }

void statisticAddObtainBoxInfo(const std::string&) {}

namespace interim_testing {
void setMedalOwned(const std::string& medalId, bool owned) {
    if (owned) g_ownedMedals.insert(medalId);
    else g_ownedMedals.erase(medalId);
}
}  // namespace interim_testing
