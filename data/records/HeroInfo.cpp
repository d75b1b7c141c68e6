/*
 * Builds hero records from JSON files and keeps the active band and its party. A new hero is
 * filled from its file, given its basic items, has its stats computed and is then copied into the
 * band, which owns it. The party holds bare pointers into the band, and the hero's party flag is
 * what lets it be rebuilt after the band changes. The skill rows for the screens also point into a
 * hero's own lists, so they last only as long as those lists stay unchanged.
 */
#include "data/records/HeroInfo.h"

#include <algorithm>

#include "data/records/Guild.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/records/LeaderHeroes.h"
#include "data/records/RecordTables.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"

using records::tableField;
using records::toFloat;
using records::toInt;

namespace {

HeroBandList m_bandList;
// Owns nothing: a pointer here must be dropped when its hero leaves m_bandList.
std::vector<_ST_J_HERO_INFO*> partyList;

float jsonNumber(const cJSON* item) { return cJSON_IsNumber(item) ? float(item->valuedouble) : 0.f; }
int jsonInt(const cJSON* item) { return cJSON_IsNumber(item) ? records::truncInt(item->valuedouble) : 0; }
std::string jsonText(const cJSON* item) {
    return cJSON_IsString(item) && item->valuestring ? std::string(item->valuestring) : std::string();
}

// An absent field leaves the text as it was, so a second load into the same record can keep older
// values.
void readInfoString(const cJSON* info, const char* name, std::string& out) {
    std::string v;
    if (cJSON_GetObjectItemValue(info, name, &v)) out = v;
}

bool inParty(const _ST_J_HERO_INFO* hero) {
    return std::find(partyList.begin(), partyList.end(), hero) != partyList.end();
}

}  // namespace

// ---- band storage ----

_ST_J_HERO_INFO& HeroBandList::push_back(const _ST_J_HERO_INFO& hero) {
    // Growing the vector moves only the unique_ptrs, never the heroes, so party pointers survive
    // an append.
    heroes_.push_back(std::make_unique<_ST_J_HERO_INFO>(hero));
    return *heroes_.back();
}

void HeroBandList::erase(size_t i) {
    if (i < heroes_.size()) heroes_.erase(heroes_.begin() + std::ptrdiff_t(i));
}

// ---- record ----

void resetJHeroInfo(_ST_J_HERO_INFO* hero) {
    if (!hero) return;
    hero->party = 0;
    hero->heroId.clear();
    hero->batSkills.clear();
    hero->skills.clear();
    hero->vasharnSkills.clear();
    hero->dashSkills.clear();
    hero->basicItems.clear();
    hero->upgrades.clear();
    hero->opslotcount = 0;
    hero->uppoint = 0;
    hero->statBlock.fill({});
    hero->finalAttr.fill(0.f);
    hero->stat.fill(0.f);
    hero->equipSlot = {kEquipSlotEmpty, kEquipSlotEmpty, kEquipSlotEmpty, kEquipSlotLocked, kEquipSlotLocked,
                       kEquipSlotEmpty};
}

std::string getJHeroFilePathWithID(const std::string& heroId) { return tableField("unit_data_list", heroId, 1); }

int setHeroBasicData(_ST_J_HERO_INFO* hero, const std::string& heroId) {
    if (!hero) return 0;
    std::string file = getJHeroFilePathWithID(heroId);
    // "-1" is the answer for an id without a row; catching it here avoids building a file path
    // from it.
    if (file == "-1" || file.empty()) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, heroId, "unit_data_list");
        return 0;
    }
    if (!loadJHeroInfo("Res/unitJson/" + file, hero)) return 0;
    hero->party = 0;
    return 1;
}

// Both failure exits come before the first write to the hero, so a failed load leaves the record
// untouched. A successful one also reaches outside the record: basic items may be added to the
// inventory and are put on the hero.
bool loadJHeroInfo(const std::string& path, _ST_J_HERO_INFO* hero) {
    if (!hero) return false;
    CJsonPtr doc = loadJsonDocument(path);
    if (!doc) {
        ENG_WARN("hero: %s is missing or not JSON", path.c_str());
        return false;
    }
    const cJSON* info = cJSON_GetObjectItem(doc.get(), "Info");
    if (!cJSON_IsObject(info)) {
        ENG_WARN("hero: %s has no \"Info\"", path.c_str());
        return false;
    }
    readInfoString(info, "CharName", hero->CharName);
    readInfoString(info, "CharClass", hero->CharClass);
    readInfoString(info, "CharSpecies", hero->CharSpecies);
    readInfoString(info, "CharDesc", hero->CharDesc);
    readInfoString(info, "CharHead", hero->CharHead);
    readInfoString(info, "CharIllust", hero->CharIllust);
    readInfoString(info, "CharRank", hero->CharRank);
    float speed = 0.f;
    if (cJSON_GetObjectItemValue(info, "CharSpeed", &speed)) hero->CharSpeed = speed;
    hero->portrait = hero->CharHead;

    // Must be zeroed first, since the "attributes" pairs further down are added and would pile up
    // on a repeated load.
    hero->basicAttr.fill(0.f);

    const cJSON* basicItems = cJSON_GetObjectItem(doc.get(), "basicitem");
    if (cJSON_IsArray(basicItems)) {
        hero->basicItems.clear();
        const cJSON* e = nullptr;
        cJSON_ArrayForEach(e, basicItems) {
            std::string id = jsonText(e);
            if (id.empty()) continue;
            hero->basicItems.push_back(id);
            // An item of this id already in the inventory is used before a new one is added. If
            // adding fails, item stays null and nothing is worn, though the id remains in
            // basicItems.
            _ST_ITEM* item = searchItem(0, id);
            if (!item) {
                int pk = -1;
                if (addItemToInven(0, id, 1, &pk) == kInvenOk) item = searchItemWithPK(0, pk);
            }
            if (item) wearItem(hero, item);
        }
    }

    const cJSON* stats = cJSON_GetObjectItem(doc.get(), "stats");
    const cJSON* e = nullptr;
    // cJSON_ArrayForEach over a null array runs zero times, so a missing or mistyped section is
    // simply skipped. The loops below use the same form.
    cJSON_ArrayForEach(e, (cJSON_IsArray(stats) ? stats : nullptr)) {
        if (!cJSON_IsArray(e)) continue;
        int s = getStatNameKeyIndex(jsonText(cJSON_GetArrayItem(e, 0)));
        // A negative index means an unknown stat name and would be out of range for statBlock.
        if (s < 0) continue;
        hero->statBlock[size_t(s)].base = jsonNumber(cJSON_GetArrayItem(e, 1));
        hero->statBlock[size_t(s)].growth = jsonNumber(cJSON_GetArrayItem(e, 2));
    }

    const cJSON* attrs = cJSON_GetObjectItem(doc.get(), "Attrs");
    const cJSON* basic = cJSON_IsObject(attrs) ? cJSON_GetObjectItem(attrs, "BasicAttr") : nullptr;
    if (cJSON_IsObject(basic)) {
        for (int i = 0; i < kAttrCount; ++i) {
            const cJSON* v = cJSON_GetObjectItem(basic, ATTR_NAME_KEY_DB[i]);
            // "BasicAttr" assigns by name, then "attributes" adds to the result: 10 here and a
            // pair with 5 there give 15, and repeated pairs for one attribute add up.
            if (cJSON_IsNumber(v)) hero->basicAttr[size_t(i)] = float(v->valuedouble);
        }
    }
    const cJSON* attributes = cJSON_GetObjectItem(doc.get(), "attributes");
    cJSON_ArrayForEach(e, (cJSON_IsArray(attributes) ? attributes : nullptr)) {
        if (!cJSON_IsArray(e)) continue;
        int i = getAttrNameKeyDbIndex(jsonText(cJSON_GetArrayItem(e, 0)));
        if (i >= 0) hero->basicAttr[size_t(i)] += jsonNumber(cJSON_GetArrayItem(e, 1));
    }

    // Emptied before reading, so that loading into a used record does not list skills twice.
    // Pointers to the old entries become invalid.
    hero->skills.clear();
    hero->batSkills.clear();
    hero->dashSkills.clear();
    hero->vasharnSkills.clear();
    const cJSON* list = cJSON_GetObjectItem(doc.get(), "Skills");
    cJSON_ArrayForEach(e, (cJSON_IsArray(list) ? list : nullptr)) {
        if (!cJSON_IsArray(e)) continue;
        _ST_HERO_SKILL s;
        s.id = jsonText(cJSON_GetArrayItem(e, 0));
        s.level = jsonInt(cJSON_GetArrayItem(e, 1));
        s.tree = jsonInt(cJSON_GetArrayItem(e, 2));
        hero->skills.push_back(s);
    }
    list = cJSON_GetObjectItem(doc.get(), "Batk");
    // Entries here are plain ids, not arrays as in "Skills", so level and tree are fixed at 1.
    cJSON_ArrayForEach(e, (cJSON_IsArray(list) ? list : nullptr)) {
        _ST_HERO_SKILL s;
        s.id = jsonText(e);
        s.level = 1;
        s.tree = 1;
        hero->batSkills.push_back(s);
    }
    list = cJSON_GetObjectItem(doc.get(), "Dash");
    cJSON_ArrayForEach(e, (cJSON_IsArray(list) ? list : nullptr)) {
        if (!cJSON_IsArray(e)) continue;
        _ST_HERO_SKILL s;
        s.id = jsonText(cJSON_GetArrayItem(e, 0));
        s.level = 1;
        // Dash entries are pairs of id and value; the level is not in the file and is set to 1.
        s.value = jsonNumber(cJSON_GetArrayItem(e, 1));
        hero->dashSkills.push_back(s);
    }
    list = cJSON_GetObjectItem(doc.get(), "DSkill");
    cJSON_ArrayForEach(e, (cJSON_IsArray(list) ? list : nullptr)) {
        _ST_HERO_SKILL s;
        s.id = jsonText(e);
        s.level = 1;
        hero->vasharnSkills.push_back(s);
    }

    hero->opslotcount = 0;
    hero->quickSlot.fill(-1);
    // The second quick slot gets the first skill only if the band already has a hero.
    // addHeroToBand loads the file before appending, so the very first hero starts with all four
    // slots empty.
    if (!m_bandList.empty() && !hero->skills.empty()) hero->quickSlot[1] = 0;

    list = cJSON_GetObjectItem(doc.get(), "Upgrades");
    if (cJSON_IsArray(list)) {
        hero->upgrades.clear();
        cJSON_ArrayForEach(e, list) {
            _ST_HERO_UPGRADE u;
            u.id = jsonText(e);
            // Each upgrade starts locked; initHeroUpgradeData runs below, once the list is
            // complete.
            u.value = -1;
            hero->upgrades.push_back(u);
        }
    }
    hero->uppoint = 0;
    initHeroUpgradeData(hero);
    return true;
}

// The result points into the hero's vector and is valid until that list is changed or the hero is
// removed. An unknown kind gives null.
_ST_HERO_SKILL* getHeroSkillData(_ST_J_HERO_INFO* hero, const std::string& skillId, int kind) {
    if (!hero) return nullptr;
    std::vector<_ST_HERO_SKILL>* list = kind == 1 ? &hero->skills
                                       : kind == 2 ? &hero->batSkills
                                       : kind == 3 ? &hero->vasharnSkills
                                                   : nullptr;
    if (!list) return nullptr;
    for (auto& s : *list)
        if (s.id == skillId) return &s;
    return nullptr;
}

_ST_HERO_SKILL* getHeroSkillData(_ST_J_HERO_INFO* hero, const std::string& skillId) {
    // The kinds are tried in order, so an id present in two lists resolves to the one in skills
    // first.
    for (int kind = 1; kind <= 3; ++kind)
        if (auto* s = getHeroSkillData(hero, skillId, kind)) return s;
    return nullptr;
}

_ST_HERO_SKILL* getStHeroSkill(_ST_J_HERO_INFO* hero, const std::string& skillId) {
    if (skillId == "-1") return nullptr;
    return getHeroSkillData(hero, skillId, 1);
}

_ST_HERO_UPGRADE* getStHeroUpgrade(_ST_J_HERO_INFO* hero, const std::string& upgradeId) {
    if (!hero || upgradeId == "-1") return nullptr;
    for (auto& u : hero->upgrades)
        if (u.id == upgradeId) return &u;
    return nullptr;
}

// Since empty slots hold -1, asking for index -1 tells whether some slot is empty.
bool isEquipSkillSlot(const _ST_J_HERO_INFO* hero, int skillIndex) {
    if (!hero) return false;
    return std::find(hero->quickSlot.begin(), hero->quickSlot.end(), skillIndex) != hero->quickSlot.end();
}

// ---- band and party ----

HeroBandList* getBandListP() { return &m_bandList; }
int getBandSize() { return int(m_bandList.size()); }
std::vector<_ST_J_HERO_INFO*>* getPartyListP() { return &partyList; }

_ST_J_HERO_INFO* getBandHeroAt(int i) {
    if (i < 0 || size_t(i) >= m_bandList.size()) return nullptr;
    return &m_bandList[size_t(i)];
}

_ST_J_HERO_INFO* getPartyHeroAt(int i) {
    if (i < 0 || size_t(i) >= partyList.size()) return nullptr;
    return partyList[size_t(i)];
}

_ST_J_HERO_INFO* getBandHeroByHeroPk(int pk) {
    for (auto& h : m_bandList)
        if (h.heroPK == pk) return &h;
    return nullptr;
}

_ST_J_HERO_INFO* getBandHeroById(const std::string& heroId) {
    for (auto& h : m_bandList)
        if (h.heroId == heroId) return &h;
    return nullptr;
}

// Clamped so that a bad stored value can neither block the party completely nor exceed four: 0
// gives 1 and 9 gives 4.
int getPartySizeLimit() { return std::clamp(getGuildInfo()->maxCombatHero, 1, 4); }

// Order matters: the file supplies the rank used for maxExp and the base values for the stats, and
// hp and mp are read only after the attributes are calculated.
int addHeroToBand(const std::string& heroId, int level) {
    if (getBandHeroById(heroId)) return 0;
    _ST_J_HERO_INFO hero;
    resetJHeroInfo(&hero);
    // Set after the reset, which clears the id.
    hero.heroId = heroId;
    hero.heroPK = getUserHeroPKey();
    hero.level = level;
    hero.exp = 0.f;
    setHeroBasicData(&hero, heroId);
    // The basic items are worn by now: their bonuses count from the start, as after a reload.
    resetEquipStatAttr(&hero);
    calcUnitStatAndAttribute(&hero);
    hero.maxExp = getMaxEXPWithLevel(level, hero.CharRank);
    hero.hp = getAttrFromUnit(&hero, "hitpoint");
    hero.mp = getAttrFromUnit(&hero, "manapoint");
    m_bandList.push_back(hero);
    // The new hero's party flag is 0, so it joins only when the party would otherwise be empty, as
    // with the first hero of a band.
    loadPartyList();
    return 1;
}

// The caller must pass a hero owned by the band, because the pointer is kept as given. A null
// hero, a full party or a current member is refused with no change.
bool addHeroToParty(_ST_J_HERO_INFO* hero) {
    if (!hero || int(partyList.size()) >= getPartySizeLimit() || inParty(hero)) return false;
    // Taken before the append, as the party is never empty afterwards. A hero joining others gets
    // its first skill in the second quick slot if that is free; one joining an empty party does
    // not.
    bool hadMember = !partyList.empty();
    hero->party = 1;
    partyList.push_back(hero);
    if (hadMember && !hero->skills.empty() && hero->quickSlot[1] == -1) hero->quickSlot[1] = 0;
    return true;
}

int removeHeroFromParty(_ST_J_HERO_INFO* hero) {
    // The last member cannot leave, so a party once filled is not emptied this way.
    if (partyList.size() <= 1) return 0;
    auto it = std::find(partyList.begin(), partyList.end(), hero);
    if (it == partyList.end()) return 0;
    partyList.erase(it);
    hero->party = 0;
    return 1;
}

// Members are collected in band order, not in the order they joined: if the third hero joined
// before the first, a rebuild puts the first in front. With no flag set, the first band hero is
// added and flagged.
void loadPartyList() {
    partyList.clear();
    for (auto& h : m_bandList)
        if (h.party) partyList.push_back(&h);
    if (!m_bandList.empty() && partyList.empty()) addHeroToParty(&m_bandList[0]);
}

void removeHeroFromHeroById(const std::string& heroId) {
    for (size_t i = 0; i < m_bandList.size(); ++i) {
        if (m_bandList[i].heroId == heroId) {
            removeHeroFromBandHeroAt(int(i));
            // Leaves at once, because the removal shifts the later indices.
            return;
        }
    }
}

void removeHeroFromBandHeroAt(int index) {
    if (index < 0 || size_t(index) >= m_bandList.size()) return;
    _ST_J_HERO_INFO* gone = &m_bandList[size_t(index)];
    // The pointer is taken out of the party before the erase below frees the hero, so the party
    // does not hold a dangling address in between.
    partyList.erase(std::remove(partyList.begin(), partyList.end(), gone), partyList.end());
    m_bandList.erase(size_t(index));
    loadPartyList();
}

// ---- skill rows ----

bool checkSkillInfoArrayExistSkill(const std::vector<_MMSDS_SKILL_INFO>& rows, const std::string& skillId) {
    return std::any_of(rows.begin(), rows.end(), [&](const _MMSDS_SKILL_INFO& r) { return r.id == skillId; });
}

namespace {

_MMSDS_SKILL_INFO makeSkillRow(_ST_J_HERO_INFO* hero, _ST_HERO_SKILL* skill, int index, bool basic) {
    _MMSDS_SKILL_INFO r;
    const std::string& id = skill->id;
    r.id = id;
    r.nameKey = tableField("skill_data", id, 1);
    r.descKey = tableField("skill_data", id, 2);
    r.icon = tableField("skill_data", id, 3);
    r.costBase = toInt(tableField("skill_data", id, 5));
    r.costPerLevel = toInt(tableField("skill_data", id, 6));
    r.unlockLevel = toInt(tableField("skill_data", id, 13));
    r.col16 = tableField("skill_data", id, 16);
    r.damageCol1 = toInt(tableField("skill_damage_data", id, 1));
    r.damageAttr = tableField("skill_damage_data", id, 3);
    r.damageBase = toInt(tableField("skill_damage_data", id, 5));
    r.damagePerLevel = toInt(tableField("skill_damage_data", id, 6));
    r.timeBase = toFloat(tableField("skill_damage_data", id, 7));
    r.timePerLevel = toFloat(tableField("skill_damage_data", id, 8));
    // Without a row for the damage attribute, attrName stays empty instead of taking the lookup's
    // fallback text.
    if (records::tableRow("attribute_data", r.damageAttr)) r.attrName = tableField("attribute_data", r.damageAttr, 1);
    r.index = index;
    r.basic = basic ? 1 : 0;
    // Quick slots hold indices into skills, so a basic attack at index 0 must not count as
    // equipped just because skill 0 is.
    r.equipped = (!basic && isEquipSkillSlot(hero, index)) ? 1 : 0;
    // Points into the hero's own vector; rows have to be built again after that list is refilled.
    r.skill = skill;
    return r;
}

// Goes before the first row with a higher unlock level, so equal levels keep their order of
// arrival. With rows at 1, 5 and 5, a new 3 lands second and a new 5 lands last. This relies on
// rows being sorted already.
void insertByUnlockLevel(std::vector<_MMSDS_SKILL_INFO>& rows, _MMSDS_SKILL_INFO&& row) {
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const _MMSDS_SKILL_INFO& r) { return r.unlockLevel > row.unlockLevel; });
    rows.insert(it, std::move(row));
}

}  // namespace

// Adds to rows without clearing them: a second call on the same list would repeat the basic
// attacks, while skills are held back by the id check. Use delSkillInfoData first for a fresh
// list.
void setSkillInfoData(_ST_J_HERO_INFO* hero, std::vector<_MMSDS_SKILL_INFO>& rows) {
    if (!hero) return;
    for (size_t i = 0; i < hero->batSkills.size(); ++i)
        insertByUnlockLevel(rows, makeSkillRow(hero, &hero->batSkills[i], int(i), true));
    for (size_t i = 0; i < hero->skills.size(); ++i) {
        // A skill whose id is already listed, for instance as a basic attack, gets no second row.
        if (checkSkillInfoArrayExistSkill(rows, hero->skills[i].id)) continue;
        insertByUnlockLevel(rows, makeSkillRow(hero, &hero->skills[i], int(i), false));
    }
}

void delSkillInfoData(std::vector<_MMSDS_SKILL_INFO>& rows) { rows.clear(); }
