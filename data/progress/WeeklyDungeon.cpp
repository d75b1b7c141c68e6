/*
 * Builds the running weekly event and books the wins played in it. Loading goes from the dungeon
 * definitions to the server's events and then to the player's save, which is matched against the
 * event just loaded. All of this sits in the shared game progress record, except the score, which
 * the platform client object holds. A win looks up its entry by number, adds score, grants rewards
 * and marks them, writes the save and then opens the result screen.
 */
#include "data/progress/WeeklyDungeon.h"

#include <algorithm>

#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/MainSave.h"
#include "data/progress/Rewards.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostBridge.h"

namespace {

_ST_GAME_PROGRESS& progress() { return *getGameProgressP(); }

const cJSON* namedArray(const cJSON* doc, const std::string& name) {
    // The name comes from the document, so the event list itself is refused as a data array.
    // cJSON_ArrayForEach runs no rounds on the null returned.
    if (name.empty() || name == "events") return nullptr;
    const cJSON* a = cJSON_GetObjectItem(doc, name.c_str());
    return cJSON_IsArray(a) ? a : nullptr;
}

int& weeklyScore() { return GameGoogleApiClient::getInstance()->weeklyScore; }

}  // namespace

void initEventWdData(_EVT_WD_DATA* e) {
    if (e) *e = _EVT_WD_DATA();
}

// Everything is emptied first. If the definition file is missing, the early return skips the event
// and save steps too, and without lists saveWeeklyDungeonClearInfo writes nothing.
void loadWeeklyGameDataJson() {
    _ST_GAME_PROGRESS& p = progress();
    p.weeklyDungeons.clear();
    p.weeklyCode = "-1";
    p.weeklyLists.clear();
    p.weeklyListCount = 1;
    p.weeklyValue.clear();
    p.firstClearRewards.clear();
    p.scoreRewards.clear();
    p.weeklyNum = -1;
    CJsonPtr doc = loadJsonDocument("Res/dataJson/WEEKLY_DUNGEON.json");
    const cJSON* dungeons = doc ? cJSON_GetObjectItem(doc.get(), "dungeons") : nullptr;
    if (!dungeons) return;
    const cJSON* o = nullptr;
    cJSON_ArrayForEach(o, (cJSON_IsArray(dungeons) ? dungeons : nullptr)) {
        if (!cJSON_IsObject(o)) continue;
        _ST_STAGE_OBJECT s;
        s.actId = kWeeklyDungeonActId;
        readStageObjectJson(o, s, false, true);
        // Set after readStageObjectJson, so that these values win over whatever it read.
        s.open = false;
        s.point = std::clamp(s.point, 0, kWeeklyMaxPoint);
        p.weeklyDungeons.emplace(s.id, std::move(s));
    }
    loadWeeklyDungeonEventInfo();
    loadWeeklyDungeonClearInfo();
}

// The first DUNGEON event gives the code; a second pass finds the arrays named by reward events
// with the same code, wherever they stand in the document. The lists are built before the entry
// rewards because a reward row can only fill an entry that exists.
void loadWeeklyDungeonEventInfo() {
    _ST_GAME_PROGRESS& p = progress();
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_SERVER_EVENT));
    const cJSON* events = doc ? cJSON_GetObjectItem(doc.get(), "events") : nullptr;
    if (!cJSON_IsArray(events)) return;
    std::string code, listsName, rwdName, firstName, scoreName;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, events) {
        if (getJsonString(e, "type") != "DUNGEON") continue;
        code = getJsonString(e, "code");
        listsName = getJsonString(e, "array");
        cJSON_GetObjectItemValue(e, "value", &p.weeklyValue);
        cJSON_GetObjectItemValue(e, "num", &p.weeklyNum);
        break;
    }
    if (code.empty() || code == "N" || code == "-1") return;
    p.weeklyCode = code;
    cJSON_ArrayForEach(e, events) {
        std::string type = getJsonString(e, "type");
        if (getJsonString(e, "code") != code) continue;
        if (type == "DUNGEON_RWD") rwdName = getJsonString(e, "array");
        else if (type == "DUNGEON_RWD_F") firstName = getJsonString(e, "array");
        else if (type == "DUNGEON_RWD_S") scoreName = getJsonString(e, "array");
    }
    const cJSON* o = nullptr;
    cJSON_ArrayForEach(o, namedArray(doc.get(), listsName)) {
        if (int(p.weeklyLists.size()) >= kWeeklyMaxLists) break;
        std::vector<_EVT_WD_DATA> list;
        // s0 to s9 hold dungeon numbers, gaps allowed: s0 = 3, s1 = -1, s2 = 7 gives the list 3,
        // 7. A row without numbers adds no list.
        for (int i = 0; i < 10; ++i) {
            std::string key = "s" + std::to_string(i);
            int no = -1;
            if (cJSON_GetObjectItemValue(o, key.c_str(), &no) && no >= 0) {
                _EVT_WD_DATA entry;
                entry.no = no;
                list.push_back(entry);
            }
        }
        if (!list.empty()) p.weeklyLists.push_back(std::move(list));
    }
    p.weeklyListCount = std::max(p.weeklyListCount, int(p.weeklyLists.size()));
    // Each row is matched against every entry: a long hostile array is cut, not walked whole.
    int rwdRows = 0;
    cJSON_ArrayForEach(o, namedArray(doc.get(), rwdName)) {
        if (++rwdRows > kWeeklyMaxRewardRows) break;
        int no = getJsonInt(o, "no");
        if (no < 0) continue;
        _EVT_WD_DATA* entry = getOneEventWdData(no);
        if (!entry) continue;
        cJSON_GetObjectItemValue(o, "id", &entry->id);
        cJSON_GetObjectItemValue(o, "exp", &entry->exp);
        cJSON_GetObjectItemValue(o, "rwdt", &entry->rwdt);
        cJSON_GetObjectItemValue(o, "value", &entry->value);
        cJSON_GetObjectItemValue(o, "num", &entry->num);
    }
    cJSON_ArrayForEach(o, namedArray(doc.get(), firstName)) {
        int no = getJsonInt(o, "no");
        if (no < 0 || int(p.firstClearRewards.size()) >= kWeeklyMaxRewards) continue;
        _EVT_WD_DATA r;
        r.no = no;
        cJSON_GetObjectItemValue(o, "id", &r.id);
        cJSON_GetObjectItemValue(o, "rwdt", &r.rwdt);
        cJSON_GetObjectItemValue(o, "value", &r.value);
        cJSON_GetObjectItemValue(o, "num", &r.num);
        p.firstClearRewards.push_back(std::move(r));
    }
    cJSON_ArrayForEach(o, namedArray(doc.get(), scoreName)) {
        if (int(p.scoreRewards.size()) >= kWeeklyMaxRewards) break;
        _EVT_WD_DATA r;
        // Here no is the score to reach, not a dungeon number.
        cJSON_GetObjectItemValue(o, "score", &r.no);
        cJSON_GetObjectItemValue(o, "rwdt", &r.rwdt);
        cJSON_GetObjectItemValue(o, "value", &r.value);
        cJSON_GetObjectItemValue(o, "num", &r.num);
        p.scoreRewards.push_back(std::move(r));
    }
}

// A save of another event is skipped whole, so its clear marks cannot block the rewards of this
// one.
void loadWeeklyDungeonClearInfo() {
    _ST_GAME_PROGRESS& p = progress();
    if (p.weeklyLists.empty()) return;
    CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_WEEKLY_DUNGEON));
    if (!doc || getJsonString(doc.get(), "evt_code") != p.weeklyCode) return;
    int score = 0;
    cJSON_GetObjectItemValue(doc.get(), "t_score", &score);
    weeklyScore() = std::max(0, score);
    sendLeaderboardScore(g_weeklyBoardId, weeklyScore());
    const cJSON* e = nullptr;
    const cJSON* wd = cJSON_GetObjectItem(doc.get(), "wd_info");
    cJSON_ArrayForEach(e, (cJSON_IsArray(wd) ? wd : nullptr)) {
        if (_EVT_WD_DATA* entry = getOneEventWdData(getJsonInt(e, "no"))) entry->clear = getJsonInt(e, "clear") == 1;
    }
    // A saved reward that the event no longer lists is passed over. isGet sets clear as well,
    // since clear is the flag winWeeklyDungeonPlay tests.
    auto apply = [](_EVT_WD_DATA* r, const cJSON* o) {
        if (!r) return;
        if (getJsonInt(o, "isGet") == 1) r->clear = r->isGet = true;
        else r->clear = false;
    };
    const cJSON* fra = cJSON_GetObjectItem(doc.get(), "fra_info");
    cJSON_ArrayForEach(e, (cJSON_IsArray(fra) ? fra : nullptr)) apply(getOneFlashRwdDataById(getJsonString(e, "id")), e);
    const cJSON* sra = cJSON_GetObjectItem(doc.get(), "sra_info");
    cJSON_ArrayForEach(e, (cJSON_IsArray(sra) ? sra : nullptr)) apply(getOneScoreRwdData(getJsonInt(e, "score")), e);
}

// Entries are stored by number, first-clear rewards by id and score rewards by score, so the load
// finds them even when the server has reordered its arrays. The isGet written for a reward is its
// clear flag.
void saveWeeklyDungeonClearInfo() {
    _ST_GAME_PROGRESS& p = progress();
    std::string path = getSaveDataFullPath(SAVE_WEEKLY_DUNGEON);
    if (p.weeklyLists.empty() || path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON_AddStringToObject(doc.get(), "evt_code", p.weeklyCode.c_str());
    cJSON_AddNumberToObject(doc.get(), "t_score", weeklyScore());
    cJSON* wd = cJSON_AddArrayToObject(doc.get(), "wd_info");
    for (const auto& list : p.weeklyLists)
        for (const auto& entry : list) {
            cJSON* o = cJSON_CreateObject();
            cJSON_AddNumberToObject(o, "no", entry.no);
            cJSON_AddNumberToObject(o, "clear", entry.clear ? 1 : 0);
            cJSON_AddItemToArray(wd, o);
        }
    cJSON* fra = cJSON_AddArrayToObject(doc.get(), "fra_info");
    for (const auto& r : p.firstClearRewards) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "id", r.id.c_str());
        cJSON_AddNumberToObject(o, "isGet", r.clear ? 1 : 0);
        cJSON_AddItemToArray(fra, o);
    }
    cJSON* sra = cJSON_AddArrayToObject(doc.get(), "sra_info");
    for (const auto& r : p.scoreRewards) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddNumberToObject(o, "score", r.no);
        cJSON_AddNumberToObject(o, "isGet", r.clear ? 1 : 0);
        cJSON_AddItemToArray(sra, o);
    }
    saveJsonDocument(doc.get(), path);
}

_ST_STAGE_OBJECT* getWeeklyDungeonObjectP(const std::string& dungeonId) {
    auto& m = progress().weeklyDungeons;
    auto it = m.find(dungeonId);
    return it == m.end() ? nullptr : &it->second;
}

// The pointer leads into a vector of the progress record and must not be kept across a reload of
// the weekly data. A number found in two lists gives the first entry.
_EVT_WD_DATA* getOneEventWdData(int no) {
    for (auto& list : progress().weeklyLists)
        for (auto& e : list)
            if (e.no == no) return &e;
    return nullptr;
}

_EVT_WD_DATA* getOneFlashRwdDataById(const std::string& id) {
    for (auto& r : progress().firstClearRewards)
        if (r.id == id) return &r;
    return nullptr;
}

_EVT_WD_DATA* getOneFlashRwdDataByNo(int no) {
    for (auto& r : progress().firstClearRewards)
        if (r.no == no) return &r;
    return nullptr;
}

// Matches the threshold exactly, as the save stores it; it does not find the rewards a score has
// reached.
_EVT_WD_DATA* getOneScoreRwdData(int score) {
    for (auto& r : progress().scoreRewards)
        if (r.no == score) return &r;
    return nullptr;
}

// Books one event row through addOneStageReward and returns the record to show. Type -1 means
// nothing was granted, and the caller leaves it out. rwt_item and rwt_merc take what to give from
// value; the other kinds use num as the amount and ignore value.
_MMSDI_REWARD_NFO grantEventReward(_ST_STAGE_PLAY* play, const _EVT_WD_DATA& e, StageResultRecord* screen) {
    const std::string& t = e.rwdt;
    if (t == "rwt_item") {
        int n = std::clamp(e.num, 0, kRewardMaxRepeat);
        if (n <= 0) return makeRewardRecord(-1, "", 0);
        // One call per piece: num = 3 books the item three times but reports it once, with count
        // 3.
        for (int i = 0; i < n; ++i) addOneStageReward(play, getBandHeroAt(0), t, e.value, screen);
        return makeRewardRecord(REWARD_ITEM, e.value, n);
    }
    if (t == "rwt_exp" || t == "rwt_gold" || t == "rwt_stone" || t == "rwt_gem") {
        int n = std::clamp(e.num, 0, t == "rwt_exp" ? kRewardMaxExp : kRewardMaxAmount);
        addOneStageReward(play, getBandHeroAt(0), t, std::to_string(n), screen);
        return makeRewardRecord(getRewardType(t), "", n);
    }
    if (t == "rwt_merc") {
        addOneStageReward(play, getBandHeroAt(0), t, e.value, screen);
        return makeRewardRecord(REWARD_MERC, e.value, 1);
    }
    return makeRewardRecord(-1, "", 0);
}

// Needs a running battle scene. A weeklyNo found in no list skips the event rewards, yet the
// battle's gold, gems and items are still added.
void winWeeklyDungeonPlay() {
    BattleSceneLink* scene = getScreenServices()->runningBattleScene();
    if (!scene) return;
    BattleSceneRecord& battle = scene->record();
    _ST_STAGE_PLAY* play = getStagePlayP();
    _ST_GAME_PROGRESS& p = progress();

    StageResultRecord res;
    res.kind = StageResultRecord::WEEKLY_WIN;
    res.play = play;
    res.gold = battle.gold;
    res.gems = battle.gems;
    res.luckyCatsFound = battle.luckyCatsFound;
    res.luckyCatsPlaced = battle.luckyCatsPlaced;
    res.items = battle.items;
    // Copied before any reward is booked, so the result screen gets the leader's level and exp
    // from before the win.
    if (const _ST_J_HERO_INFO* l = getBandHeroAt(0)) {
        res.leaderLevel = l->level;
        res.leaderExp = l->exp;
        res.leaderMaxExp = l->maxExp;
    }

    _EVT_WD_DATA* entry = getOneEventWdData(play->weeklyNo);
    play->levelled = false;
    play->feedback.clear();
    if (entry) {
        // Added in 64 bits and then capped: 2147483000 + 1000 would overflow an int and ends as
        // 2147483647.
        if (const _ST_STAGE_OBJECT* d = getWeeklyDungeonObjectP(entry->id))
            weeklyScore() = int(std::clamp<long long>((long long)weeklyScore() + d->point, 0, 2147483647));
        int exp = std::clamp(entry->exp, 0, kRewardMaxExp);
        addOneStageReward(play, getBandHeroAt(0), "rwt_exp", std::to_string(exp), &res);
        res.rewards.push_back(makeRewardRecord(REWARD_EXP, "", exp));
        // The exp above is paid on each win, the entry's own reward only on the first.
        if (!entry->clear) {
            entry->clear = true;
            _MMSDI_REWARD_NFO r = grantEventReward(play, *entry, &res);
            if (r.type != -1) res.rewards.push_back(r);
        }
        // The loop stops at the first unclaimed reward, so these must be earned in row order. With
        // rewards for dungeons 3, 5 and 7 and the first one claimed, a win in 7 grants nothing
        // here until 5 has been claimed.
        for (auto& f : p.firstClearRewards) {
            if (f.clear) continue;
            if (f.no == play->weeklyNo) {
                f.clear = true;
                _MMSDI_REWARD_NFO r = grantEventReward(play, f, &res);
                if (r.type != -1) {
                    r.mark = 1;
                    r.name = f.id;
                    res.eventRewards.push_back(r);
                }
            }
            break;
        }
        // The score already includes this win, and a win grants one of these at most. With
        // thresholds 100, 200 and 300, a jump from 50 to 250 grants the reward for 100 now and
        // leaves the one for 200 to the next win.
        for (auto& s : p.scoreRewards) {
            if (s.clear) continue;
            if (s.no <= weeklyScore()) {
                s.clear = true;
                _MMSDI_REWARD_NFO r = grantEventReward(play, s, &res);
                if (r.type != -1) {
                    r.mark = 2;
                    r.value = s.no;
                    res.eventRewards.push_back(r);
                }
            }
            break;
        }
    }

    // Comes after the exp rewards, which can raise the leader's level.
    allSolderLevelSameHeroLeaderLevel();
    if (battle.gold > 0) addGold(std::min(battle.gold, kRewardMaxAmount));
    if (battle.gems > 0) addGem(std::min(battle.gems, kRewardMaxAmount));
    for (const auto& it : battle.items) {
        int n = std::clamp(it.count, 0, kRewardMaxRepeat);
        for (int i = 0; i < n; ++i) addItemToInven(0, it.itemId, 1, nullptr);
    }
    saveGuild();
    saveWeeklyDungeonClearInfo();
    sendLeaderboardScore(g_weeklyBoardId, weeklyScore());

    // res has its own copies of the battle figures by now, so the scene can let go of its
    // resources before the screen opens.
    scene->releaseBattleResources(1);
    ScreenServices* services = getScreenServices();
    services->allCleanupMemory();
    androidGarbageGollection();
    services->showResultScreen(res);
}
