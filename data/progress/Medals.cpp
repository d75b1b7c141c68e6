// Medals: per-act awards for stars, and the few granted by other rules.
#include "data/progress/Medals.h"

#include <algorithm>
#include <cstdlib>

#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Progress.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"

namespace {

// Owning one of these calls for new hero stats, so code that grants medals asks here whether to
// run recomputeBand.
bool changesHeroStats(const std::string& medalId) {
    return medalId == "emblem_id_1" || medalId == "emblem_id_9" || medalId == "emblem_id_11";
}

void recomputeBand() {
    for (auto& h : *getBandListP()) {
        resetEquipStatAttr(&h);
        calcUnitStatAndAttribute(&h);
    }
}

}  // namespace

// Points into medals, so the result is lost once the list grows or is rebuilt by
// setBasicMedalInfo.
_MEDAL_INFO* GamePlayCommonInfo::getOneMedalInfoByMedalId(const std::string& medalId) {
    for (auto& m : medals)
        if (m.id == medalId) return &m;
    return nullptr;
}

// Medals without an act are skipped, so an empty actId finds nothing.
_MEDAL_INFO* GamePlayCommonInfo::getOneMedalInfoByActId(const std::string& actId) {
    for (auto& m : medals)
        if (!m.actId.empty() && m.actId == actId) return &m;
    return nullptr;
}

// Granting an unknown id adds an entry with nothing but the id; revoking one does nothing. This
// changes memory only: the file is written by checkSaveGetMedalInfo.
void GamePlayCommonInfo::setMedalOwned(const std::string& medalId, bool owned) {
    _MEDAL_INFO* m = getOneMedalInfoByMedalId(medalId);
    if (!m) {
        if (!owned) return;
        _MEDAL_INFO fresh;
        fresh.id = medalId;
        medals.push_back(fresh);
        m = &medals.back();
    }
    m->owned = owned;
}

// The steps build on each other: medals from one table, their act and star goal from another,
// ownership from the file, then the stars.
void GamePlayCommonInfo::setBasicMedalInfo() {
    medals.clear();
    auto* t = GameFileDataInfo::getInstance();
    if (const auto* lines = t->getLineList("emblem_data")) {
        for (const auto& line : *lines) {
            _MEDAL_INFO m;
            initOneMedalInfo(&m);
            m.id = table_text::field(line, 0);
            if (m.id == "-1") continue;
            m.image = table_text::field(line, 1);
            m.nameKey = table_text::field(line, 2);
            m.descKey = table_text::field(line, 3);
            m.value = table_text::toInt(table_text::field(line, 4));
            medals.push_back(std::move(m));
        }
    }
    if (const auto* rows = t->getTable("act_data")) {
        for (const auto& [key, row] : *rows) {
            // Column 11 names the act's medal and column 12 its star goal; a row naming no known
            // medal is passed over.
            if (_MEDAL_INFO* m = getOneMedalInfoByMedalId(table_text::field(row, 11))) {
                m->actId = key;
                m->starGoal = table_text::toInt(table_text::field(row, 12));
            }
        }
    }
    IdList owned;
    loadGetMedalDataFromFileData(owned);
    // Collected over the loop so that the band is recomputed once, however many such medals are
    // owned.
    bool recompute = false;
    for (const auto& id : owned) {
        if (_MEDAL_INFO* m = getOneMedalInfoByMedalId(id)) {
            m->owned = true;
            recompute |= changesHeroStats(id);
        }
    }
    if (recompute) recomputeBand();
    // Null, as nobody here is told about medals that the star count grants.
    calcMedalInfoPlayGetStarNum(nullptr);
}

void GamePlayCommonInfo::calcMedalInfoPlayGetStarNum(std::vector<std::string>* newlyOwned) {
    for (const auto& act : getGameProgressP()->acts) {
        _MEDAL_INFO* m = getOneMedalInfoByActId(act.id);
        if (!m) continue;
        int sum = 0;
        for (const auto& [id, s] : act.stages) sum += getStageStar(&s);
        for (const auto& [id, d] : act.dungeons) sum += getStageStar(&d);
        m->starSum = sum;
        // Three stars per stage or dungeon: 5 stages and 2 dungeons give 21.
        m->starMax = 3 * int(act.stages.size() + act.dungeons.size());
        // A row without a goal (-1) names no star medal.
        if (!m->owned && m->starGoal >= 0 && sum >= m->starGoal) {
            m->owned = true;
            if (changesHeroStats(m->id)) recomputeBand();
            if (newlyOwned) newlyOwned->push_back(m->id);
        }
    }
}

// Acts only while the dash flag exists and is still 0 and stage stga0_2 has a score. Setting the
// flag to 1 keeps it from running twice.
void GamePlayCommonInfo::checkOldPlayerGetMedal() {
    const _ST_STAGE_OBJECT* stage = getStageObjectP("stga0_2");
    int dash = -1;
    if (!stage || !isGetEventFlageArrayOneData("event_tuto_dash", &dash) || dash != 0 || stage->bestScore <= 0) return;
    setEventFlageArrayOneData("event_tuto_dash", 1);
    _MEDAL_INFO* m = getOneMedalInfoByMedalId("emblem_id_0");
    if (m && !m->owned) {
        m->owned = true;
        int status = 0;
        // The medal flag is set only if it exists.
        if (isGetEventFlageArrayOneData("event_tuto_medal", &status)) setEventFlageArrayOneData("event_tuto_medal", 1);
        checkSaveGetMedalInfo();
    }
    saveGlobalEventFlagData();
}

// Starts from the saved list and only adds to it, so ids missing from medals are kept and a
// revoked medal is not removed. Nothing is written when nothing was added.
void GamePlayCommonInfo::checkSaveGetMedalInfo() {
    IdList owned;
    loadGetMedalDataFromFileData(owned);
    bool grew = false;
    for (const auto& m : medals)
        if (m.owned) grew |= addGetMedal(owned, m.id);
    if (grew) saveGetMedalData(owned);
}

void initOneMedalInfo(_MEDAL_INFO* medal) {
    if (medal) *medal = _MEDAL_INFO();
}

bool isMedalOwned(const std::string& medalId) {
    const _MEDAL_INFO* m = GamePlayCommonInfo::getInstance()->getOneMedalInfoByMedalId(medalId);
    return m && m->owned;
}

