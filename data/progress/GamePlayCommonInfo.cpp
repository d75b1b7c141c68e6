/*
 * Draws and counts down the bonus gem drop, takes event values from a server document, keeps two
 * daily ad counters and advances achievements. Achievement hooks look an entry up by id and go
 * through addGameAchievementSteps or setGameAchievementSteps, which clamp the steps, mark
 * completion and tell the mirror. The daily counters must be loaded before they are added to,
 * because the add functions work on the members and overwrite the stored values.
 */
#include "data/progress/GamePlayCommonInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/progress/GameStatistic.h"
#include "data/records/Items.h"
#include "data/records/RecordsLink.h"
#include "data/store/JsonHelpers.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"
#include "engine/base/Log.h"
#include "host/GameGoogleApiClient.h"

GamePlayCommonInfo* GamePlayCommonInfo::getInstance() { return eng::Singleton<GamePlayCommonInfo>::get(); }

void GamePlayCommonInfo::destroyInstance() { eng::Singleton<GamePlayCommonInfo>::destroy(); }

GamePlayCommonInfo::GamePlayCommonInfo() {
    initPlayGemInfo();
    records_link::setMedalOwnedQuery(&isMedalOwned);
}

GamePlayCommonInfo::~GamePlayCommonInfo() {
    // Unhooks what the constructor installed, so the records code is not left asking about medals
    // of an object that is gone. pinkInfo is a reference to counters kept outside this object, so
    // they have to be reset by hand.
    records_link::setMedalOwnedQuery(nullptr);
    pinkInfo = PINK_BOX_OPEN_INFO();
}

std::vector<GAME_ACHIEVEMENT_INFO>* getGameAchievementInfoListP() {
    return &GamePlayCommonInfo::getInstance()->achievements;
}

// ---- play gems ----

void GamePlayCommonInfo::initPlayGemInfo() {
    severGemValues = false;
    baseMinutes = 13.f;
    baseCount = 1;
    minuteRange = 3;
    countRange = 3;
    setPlayGemInfo();
}

// Draws one drop: delay, gem count and kind. With the local values the delay is 780, 840 or 900
// seconds and the count 1 to 3. A server base of 0 falls back to the local formula but keeps the
// server's range.
void GamePlayCommonInfo::setPlayGemInfo() {
    int r1 = uniformRand(0, 100000);
    int r2 = uniformRand(0, 100000);
    int r3 = uniformRand(0, 100000);
    // A range below 1 would make the remainder divide by zero.
    int mr = std::max(1, minuteRange);
    int cr = std::max(1, countRange);
    if (severGemValues && baseMinutes > 0.f)
        secondsLeft = (baseMinutes + float(r1 % mr)) * 60.f;
    else
        secondsLeft = float((r1 % mr) * 60 + 780);
    if (severGemValues && baseCount > 0)
        gemCount = baseCount + r2 % cr;
    else
        gemCount = r2 % cr + 1;
    kind = r3 % 100 < 50 ? 1 : 2;
}

namespace {

// The "events" array of a server document, or null.
const cJSON* serverEvents(const cJSON* doc) {
    const cJSON* events = doc ? cJSON_GetObjectItem(doc, "events") : nullptr;
    return cJSON_IsArray(events) ? events : nullptr;
}

// strtod leaves end at the start when it reads no number, and it accepts words such as inf and
// nan, so both cases are turned into a failure.
double parseNumber(const std::string& s, bool* ok) {
    const char* b = s.c_str();
    while (*b == ' ') ++b;
    char* end = nullptr;
    double v = std::strtod(b, &end);
    *ok = end != b && std::isfinite(v);
    return *ok ? v : 0.0;
}

}  // namespace

// Expects base minutes, minute range, base count and count range separated by commas, so
// "10,5,2,4" gives 10 to 14 minutes and 2 to 5 gems. The first BONUS_GEM event decides, even when
// its value is rejected.
void GamePlayCommonInfo::setSeverPlayGemInfo(const std::string& text) {
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, serverEvents(doc.get())) {
        if (getJsonString(e, "type") != "BONUS_GEM") continue;
        std::string value = getJsonString(e, "value");
        // Collected here first, so a bad fourth number cannot leave the members half changed.
        double v[4] = {0, 0, 0, 0};
        size_t pos = 0;
        for (int i = 0; i < 4; ++i) {
            size_t comma = value.find(',', pos);
            bool ok = false;
            v[i] = parseNumber(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos), &ok);
            if (!ok) {
                ENG_WARN("server: the play-gem values \"%s\" are not four numbers; kept the current ones",
                         value.c_str());
                return;
            }
            if (comma == std::string::npos && i < 3) {
                ENG_WARN("server: the play-gem values \"%s\" are not four numbers; kept the current ones",
                         value.c_str());
                return;
            }
            pos = comma == std::string::npos ? value.size() : comma + 1;
        }
        baseMinutes = float(std::clamp(v[0], 0.0, double(kPlayGemMaxMinutes)));
        minuteRange = int(std::clamp(v[1], 1.0, double(kPlayGemMaxRange)));
        baseCount = int(std::clamp(v[2], 0.0, double(kPlayGemMaxCount)));
        countRange = int(std::clamp(v[3], 1.0, double(kPlayGemMaxRange)));
        severGemValues = true;
        setPlayGemInfo();
        return;
    }
}

// Stays true on further calls until a new delay is drawn; it does not restart the countdown
// itself.
bool GamePlayCommonInfo::playGemTimeOneMinutePasses(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.f) secondsLeft = std::max(0.f, secondsLeft - seconds);
    return secondsLeft <= 0.f;
}

// Adds to the lists without clearing them, and the lookups return the earliest entry, so a later
// event for the same stage does not replace an earlier one.
void GamePlayCommonInfo::setSeverPlayEventInfo(const std::string& text) {
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, serverEvents(doc.get())) {
        std::string type = getJsonString(e, "type");
        bool exp = type == "EVENT_EXP_MULTIPLY";
        if (!exp && type != "EVENT_GOLD_MULTIPLY") continue;
        _SEVER_PLAY_EVENT_INFO info;
        info.array = getJsonString(e, "array");
        double num = getJsonDouble(e, "num");
        // Written as a negated comparison so that a NaN is rejected too.
        if (info.array.empty() || !(num > 100.0)) continue;
        if (num > kServerMultiplierMax)
            ENG_WARN("server: multiplier %g%% for %s capped at %d%%", num, info.array.c_str(), kServerMultiplierMax);
        // The cap comes before the cast, which is undefined for a double beyond the int range. 250
        // stays 250 and 5000 becomes 1000.
        info.num = int(std::min(num, double(kServerMultiplierMax)));
        (exp ? expEvents : goldEvents).push_back(info);
    }
}

void GamePlayCommonInfo::initSeverPlayEventInfo(_SEVER_PLAY_EVENT_INFO* e) {
    if (e) *e = _SEVER_PLAY_EVENT_INFO();
}

// The pointer goes into the vector and may be invalid once setSeverPlayEventInfo adds another gold
// event.
_SEVER_PLAY_EVENT_INFO* GamePlayCommonInfo::getOneSeverGoldEventInfo(const std::string& stageId) {
    for (auto& e : goldEvents)
        if (e.array == stageId) return &e;
    return nullptr;
}

_SEVER_PLAY_EVENT_INFO* GamePlayCommonInfo::getOneSeverExpEventInfo(const std::string& stageId) {
    for (auto& e : expEvents)
        if (e.array == stageId) return &e;
    return nullptr;
}

// The leading colons pick the free function; without them the name would find this member.
void GamePlayCommonInfo::delSeverRevDataInfo() { ::delSeverRevDataInfo(&downloadBuffer); }

// ---- day counters ----

namespace {

// A count of 4 from yesterday becomes 5 and then 1, so the first use of a day is itself counted.
// The day is stored only when it changes, the count on each call.
void addDayCount(int& day, int& count, const char* dayKey, const char* countKey) {
    count += 1;
    int today = game_seams::localDateYmd();
    if (today != day) {
        day = today;
        count = 1;
        setIntegerForKey(dayKey, today, SAVE_KEY_VALUE);
    }
    setIntegerForKey(countKey, count, SAVE_KEY_VALUE);
}

// A stored day other than today, even a later one, starts the count at 0 and writes both keys
// back.
void loadDayCount(int& day, int& count, const char* dayKey, const char* countKey) {
    int storedDay = getIntegerForKey(dayKey, SAVE_KEY_VALUE);
    int storedCount = getIntegerForKey(countKey, SAVE_KEY_VALUE);
    int today = game_seams::localDateYmd();
    if (storedDay == today) {
        day = storedDay;
        count = std::max(0, storedCount);
    } else {
        day = today;
        count = 0;
        setIntegerForKey(dayKey, day, SAVE_KEY_VALUE);
        setIntegerForKey(countKey, count, SAVE_KEY_VALUE);
    }
}

}  // namespace

void GamePlayCommonInfo::addAdReviveCount() { addDayCount(adReviveDay, adReviveCount, "LARD", "TARC"); }
void GamePlayCommonInfo::loadAdReviveCount() { loadDayCount(adReviveDay, adReviveCount, "LARD", "TARC"); }
void GamePlayCommonInfo::addAdGiftGetCount() { addDayCount(adGiftDay, adGiftCount, "LAGD", "TAGC"); }
void GamePlayCommonInfo::loadAdGiftGetCount() { loadDayCount(adGiftDay, adGiftCount, "LAGD", "TAGC"); }

void GamePlayCommonInfo::addAdGiftInfo(const INBOX_MSG_INFO& gift) {
    for (const auto& g : adGifts)
        if (g.id == gift.id) return;
    adGifts.push_back(gift);
}

// ---- achievements ----

namespace {

// Matched as whole ids, so a variant such as chmon_de33_water needs its own entry beside
// chmon_de33.
const char* const kLarva[] = {
    "chmon_de9",  "chmon_de10", "chmon_de11", "chmon_de12", "chmon_de13",       "chmon_de14",
    "chmon_de17", "chmon_de18", "chmon_de28", "chmon_de33", "chmon_de33_water", "chmon_de34",
    "chmon_de35", "chmon_de36", "chmon_de37", "chmon_de38", "chmon_oc27",       "chmon_oc28",
};
const char* const kUndead[] = {
    "chmon_sk0",  "chmon_sk0_fire", "chmon_sk1",  "chmon_sk2",  "chmon_sk2_earth", "chmon_sk3",
    "chmon_sk4",  "chmon_sk4_earth", "chmon_sk5", "chmon_sk6",  "chmon_sk7",       "chmon_sk8",
    "chmon_sk8_water", "chmon_sk9", "chmon_sk10", "chmon_sk11", "chmon_sk12",      "chmon_sk13",
    "chmon_sk22", "chmon_sk23",     "chmon_sk25", "chmon_sk26", "chmon_sk33",
};

template <size_t N>
bool inList(const char* const (&list)[N], const std::string& id) {
    for (const char* s : list)
        if (id == s) return true;
    return false;
}

void tellMirror(const GAME_ACHIEVEMENT_INFO* a) {
    GameGoogleApiClient::getInstance()->checkAchievementInfo(a->id, a->completed != 0 ? 1 : 0);
}

void step(GamePlayCommonInfo* c, const char* id) {
    c->checkGameOneAchievementInfo(getOneGameGameAchievementInfoData(id));
}

}  // namespace

bool GamePlayCommonInfo::isLarvaMonster(const std::string& unitId) { return inList(kLarva, unitId); }
bool GamePlayCommonInfo::isUndeadMonster(const std::string& unitId) { return inList(kUndead, unitId); }

void GamePlayCommonInfo::checkGameOneAchievementInfo(GAME_ACHIEVEMENT_INFO* a) { addGameAchievementSteps(a, 1); }

// The sum is formed in long long so that steps near the int limit do not wrap before the clamp.
// With 8 of 10 steps, adding 5 gives 13, stored as 10 and completed. A negative n adds nothing,
// and a completed entry only reports to the mirror again.
void GamePlayCommonInfo::addGameAchievementSteps(GAME_ACHIEVEMENT_INFO* a, long long n) {
    if (!a) return;
    if (a->completed == 0) setGameAchievementSteps(a, (long long)a->steps + std::max(0LL, n));
    else tellMirror(a);
}

void GamePlayCommonInfo::setGameAchievementSteps(GAME_ACHIEVEMENT_INFO* a, long long steps) {
    if (!a) return;
    if (a->completed == 0) {
        // A total of 0 or less counts as 1, otherwise 0 steps would already complete the entry.
        long long total = std::max(1, a->total);
        long long s = std::clamp(steps, 0LL, total);
        a->steps = int(s);
        if (s >= total) a->completed = 1;
    }
    tellMirror(a);
}

// Adds the seconds to the steps, dropping the fraction, so 59.9 counts as 59. The upper clamp
// keeps the value within int.
void GamePlayCommonInfo::checkAchievementPlayTime(double seconds) {
    if (!std::isfinite(seconds)) return;
    addGameAchievementSteps(getOneGameGameAchievementInfoData("acmt_total_play_time_1"),
                            (long long)std::clamp(seconds, 0.0, 2147483647.0));
}

void GamePlayCommonInfo::checkAchievementPlayDay() {
    for (const char* id : {"acmt_total_play_day_1", "acmt_total_play_day_7", "acmt_total_play_day_30"}) step(this, id);
}

void GamePlayCommonInfo::checkAchievementNeko() {
    for (const char* id : {"acmt_neko_1", "acmt_neko_10", "acmt_neko_100"}) step(this, id);
}

void GamePlayCommonInfo::checkAchievementItemUpgrade(const _ST_ITEM* item) {
    if (!item) return;
    step(this, "acmt_upgrade_10");
    // An item counts when it stands at exactly 5; reaching 6 or more does not step the entry
    // again.
    if (item->equip.upCount == 5) step(this, "acmt_blacksmith_1");
    saveGameAchievementInfoData();
}

void GamePlayCommonInfo::checkAchievementCraftItem() {
    step(this, "acmt_craft_1");
    step(this, "acmt_epic_craft_10");
    saveGameAchievementInfoData();
}

void GamePlayCommonInfo::checkAchievementLeaderSkillMaxUpgrade() {
    step(this, "acmt_sk_up_1");
    saveGameAchievementInfoData();
}

// Sets the steps from the statistics instead of adding to them, so repeated calls do not count
// twice. The first three slots map by position to the stage entries, while the dungeon entry takes
// the best single slot: 4, 9 and 2 give 9.
void GamePlayCommonInfo::checkAchievementClearStageDungeon() {
    GameStatistic* st = GameStatistic::getInstance();
    const char* const stageIds[] = {"acmt_all_stg_silence", "acmt_all_stg_fang", "acmt_all_stg_aria"};
    int maxDungeons = -1;
    for (size_t i = 0; i < st->slots.size(); ++i) {
        if (i < 3) setGameAchievementSteps(getOneGameGameAchievementInfoData(stageIds[i]), st->slots[i].clear_stage);
        maxDungeons = std::max(maxDungeons, st->slots[i].clear_dungeon);
    }
    if (maxDungeons >= 0) setGameAchievementSteps(getOneGameGameAchievementInfoData("acmt_clear_all_dgn"), maxDungeons);
}

// No id is in both lists, so one kill steps at most two entries.
void GamePlayCommonInfo::checkAchievementMonsterKill(const std::string& unitId) {
    step(this, "acmt_kill_mon_1000");
    if (isLarvaMonster(unitId)) step(this, "acmt_kill_larva_101");
    if (isUndeadMonster(unitId)) step(this, "acmt_kill_undead_3000");
}

void GamePlayCommonInfo::checkAchievementVasharnSkillRevive() {
    step(this, "acmt_dskill_1");
    step(this, "acmt_dskill_100");
}

void GamePlayCommonInfo::checkAchievementVasharnSkillBossMonsterKill() { step(this, "acmt_dskill_boss_3"); }
void GamePlayCommonInfo::checkAchievementHeroDead() { step(this, "acmt_dead_hero_100"); }
void GamePlayCommonInfo::checkAchievementHeroSkillRun() { step(this, "acmt_use_hero_skill_200"); }
void GamePlayCommonInfo::checkAchievementEliteMonsterDeadKillCombo() { step(this, "acmt_kill_combo_elite_100"); }
