#include "data/records/Guild.h"

#include <algorithm>
#include <filesystem>

#include "data/store/Container.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/store/JsonHelpers.h"
#include "data/store/PlayHeroSlot.h"
#include "data/progress/Progress.h"
#include "data/progress/SlotStart.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

const GUILD_RANK_DATA kGuildRankData[kGuildRankCount] = {
    {0, 0}, {1, 18}, {2, 45}, {3, 80}, {4, 120}, {5, 160}, {6, 200}, {7, 250}, {8, 320}, {9, 400}, {10, 500},
};

namespace {

_ST_GUILD m_myGuild;
_ST_GEM m_gem;

// a + n within [0, cap], computed wide so that no sum overflows.
int cappedAdd(int a, int n, int cap) { return int(std::clamp<long long>((long long)a + n, 0, cap)); }

bool readContainer(const std::string& fullPath, std::string& text) {
    if (fullPath.empty() || !std::filesystem::exists(fullPath)) return false;
    return getFileDataString(fullPath, text);
}

void addSkillArray(cJSON* hero, const char* name, std::vector<_ST_HERO_SKILL>& skills, bool withTree,
                   bool vasharn) {
    cJSON* arr = cJSON_AddArrayToObject(hero, name);
    for (auto& s : skills) {
        if (vasharn && s.level < 0) s.level = 1;
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "id", s.id.c_str());
        cJSON_AddNumberToObject(o, "level", s.level);
        cJSON_AddNumberToObject(o, "use", s.use ? 1 : 0);
        if (withTree) cJSON_AddNumberToObject(o, "tree", s.tree);
        cJSON_AddItemToArray(arr, o);
    }
}

cJSON* heroJson(_ST_J_HERO_INFO& h) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "level", h.level);
    cJSON_AddNumberToObject(o, "exp", h.exp);
    cJSON_AddNumberToObject(o, "hp", h.hp);
    cJSON_AddNumberToObject(o, "mp", h.mp);
    cJSON_AddNumberToObject(o, "party", h.party ? 1 : 0);
    cJSON_AddNumberToObject(o, "heroPK", h.heroPK);
    cJSON_AddStringToObject(o, "heroId", h.heroId.c_str());
    cJSON_AddNumberToObject(o, "opslotcount", h.opslotcount);
    cJSON_AddNumberToObject(o, "uppoint", h.uppoint);
    addSkillArray(o, "batSkillInfo", h.batSkills, false, false);
    addSkillArray(o, "vasharnSkillInfo", h.vasharnSkills, false, true);
    cJSON* slots = cJSON_AddArrayToObject(o, "skillSlot");
    for (int i = 0; i < std::min(h.opslotcount, kQuickSlotCount); ++i)
        cJSON_AddItemToArray(slots, cJSON_CreateNumber(h.quickSlot[size_t(i)]));
    addSkillArray(o, "skillInfo", h.skills, true, false);
    cJSON* equip = cJSON_AddArrayToObject(o, "equipSlot");
    for (int s : h.equipSlot) cJSON_AddItemToArray(equip, cJSON_CreateNumber(s));
    cJSON* ups = cJSON_AddArrayToObject(o, "upgradeInfo");
    for (const auto& u : h.upgrades) {
        cJSON* e = cJSON_CreateObject();
        cJSON_AddStringToObject(e, "id", u.id.c_str());
        cJSON_AddNumberToObject(e, "level", u.value);
        cJSON_AddItemToArray(ups, e);
    }
    return o;
}

// kind 1 skills, 2 basic attacks, 3 last-stand skills.
void readSkillArray(const cJSON* arr, _ST_J_HERO_INFO* hero, int kind) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
        _ST_HERO_SKILL* s = getHeroSkillData(hero, getJsonString(e, "id"), kind);
        if (!s) continue;
        s->bonusLevel = 0;
        cJSON_GetObjectItemValue(e, "level", &s->level);
        if (kind == 1) cJSON_GetObjectItemValue(e, "tree", &s->tree);
        s->use = getJsonIntZero(e, "use") == 1;
        if (kind == 3 && s->level < 0) s->level = 1;
    }
}

// Every quick slot the save names (slot 0 included) is taken when it names a learned skill.
void readSkillSlots(const cJSON* arr, _ST_J_HERO_INFO* hero) {
    hero->quickSlot.fill(-1);
    if (!cJSON_IsArray(arr)) return;
    for (int i = 0; i < kQuickSlotCount; ++i) {
        const cJSON* v = cJSON_GetArrayItem(arr, i);
        if (!cJSON_IsNumber(v)) continue;
        int index = v->valueint;
        if (index >= 0 && size_t(index) < hero->skills.size() && hero->skills[size_t(index)].level > 0)
            hero->quickSlot[size_t(i)] = index;
    }
}

void readEquipSlots(const cJSON* arr, _ST_J_HERO_INFO* hero) {
    hero->equipSlot.fill(kEquipSlotLocked);
    initHeroEquipSlotData(hero);
    if (!cJSON_IsArray(arr)) return;
    for (int i = 0; i < kEquipSlotCount; ++i) {
        const cJSON* v = cJSON_GetArrayItem(arr, i);
        if (!v) break;
        if (cJSON_IsNumber(v)) hero->equipSlot[size_t(i)] = v->valueint;
    }
}

void readUpgrades(const cJSON* arr, _ST_J_HERO_INFO* hero) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
        if (_ST_HERO_UPGRADE* u = getStHeroUpgrade(hero, getJsonString(e, "id")))
            cJSON_GetObjectItemValue(e, "level", &u->value);
    }
}

void readHero(const cJSON* o) {
    std::string heroId = getJsonString(o, "heroId");
    _ST_J_HERO_INFO* existing = getBandHeroById(heroId);
    _ST_J_HERO_INFO fresh;
    fresh.heroPK = -1;
    resetJHeroInfo(&fresh);
    _ST_J_HERO_INFO* h = existing ? existing : &fresh;
    cJSON_GetObjectItemValue(o, "level", &h->level);
    cJSON_GetObjectItemValue(o, "exp", &h->exp);
    cJSON_GetObjectItemValue(o, "hp", &h->hp);
    cJSON_GetObjectItemValue(o, "mp", &h->mp);
    int pk = -1;
    if (cJSON_GetObjectItemValue(o, "heroPK", &pk) && pk >= 0) h->heroPK = pk;
    if (h->heroPK < 0) h->heroPK = getUserHeroPKey();
    if (!existing) {
        h->heroId = heroId;
        setHeroBasicData(h, heroId);
    }
    h->party = getJsonIntZero(o, "party") == 1 ? 1 : 0;
    h->opslotcount = std::clamp(getJsonIntZero(o, "opslotcount"), 0, kQuickSlotCount);
    h->uppoint = std::max(0, getJsonIntZero(o, "uppoint"));
    h->maxExp = getMaxEXPWithLevel(h->level, h->CharRank);
    readSkillArray(cJSON_GetObjectItem(o, "skillInfo"), h, 1);
    readSkillSlots(cJSON_GetObjectItem(o, "skillSlot"), h);
    readSkillArray(cJSON_GetObjectItem(o, "batSkillInfo"), h, 2);
    readSkillArray(cJSON_GetObjectItem(o, "vasharnSkillInfo"), h, 3);
    readEquipSlots(cJSON_GetObjectItem(o, "equipSlot"), h);
    readUpgrades(cJSON_GetObjectItem(o, "upgradeInfo"), h);
    if (!existing) getBandListP()->push_back(fresh);
}

void repairEquipmentLinks() {
    HeroBandList* band = getBandListP();
    for (auto& h : *band)
        for (auto& s : h.equipSlot)
            if (s >= 0 && !searchItemWithPK(0, s)) s = kEquipSlotEmpty;
    for (auto& item : getItemInvenP(0)->items) {
        if (item.heroPK == -1) continue;
        _ST_J_HERO_INFO* h = getBandHeroByHeroPk(item.heroPK);
        if (!h) continue;
        int slot = getEquipSlot(item.equip.equipType);
        if (slot < 0 || h->equipSlot[size_t(slot)] != item.pk) item.heroPK = -1;
    }
}

}  // namespace

// ---- records and currencies ----

_ST_GUILD* getGuildInfo() { return &m_myGuild; }
_ST_GEM* getGemP() { return &m_gem; }
int getGem() { return m_gem.gem; }
int getGold() { return m_gem.gold; }
int getStone() { return m_gem.stone; }

void addGem(int n) {
    if (n < 0) return;
    m_gem.gem = cappedAdd(m_gem.gem, n, kGemMax);
    saveGemData();
}

void addGold(int n) {
    if (n < 0) return;
    m_gem.gold = cappedAdd(m_gem.gold, n, kGoldMax);
    saveGemData();
}

void addStone(int n) {
    if (n < 0) return;
    m_gem.stone = cappedAdd(m_gem.stone, n, kStoneMax);
    saveGemData();
}

namespace {
void useCurrency(int& held, int n) {
    if (n < 0 || held < n) return;
    held = std::max(0, held - n);
    saveGemData();
}
}  // namespace

void useGem(int n) { useCurrency(m_gem.gem, n); }
void useGold(int n) { useCurrency(m_gem.gold, n); }
void useStone(int n) { useCurrency(m_gem.stone, n); }

void saveGemData() {
    std::string path = getSaveDataFullPath(SAVE_GEM);
    if (!path.empty()) {
        CJsonPtr doc(cJSON_CreateObject());
        cJSON_AddNumberToObject(doc.get(), "gem", m_gem.gem);
        saveJsonDocument(doc.get(), path);
    }
    saveGoldData();
}

void saveGoldData() {
    std::string path = getSaveDataFullPath(SAVE_GOLD);
    if (path.empty()) return;
    CJsonPtr doc(cJSON_CreateObject());
    cJSON_AddNumberToObject(doc.get(), "gold", m_gem.gold);
    cJSON_AddNumberToObject(doc.get(), "stone", m_gem.stone);
    saveJsonDocument(doc.get(), path);
}

void readGuildCurrencyGem(const std::string& text) {
    m_gem.gem = 0;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc) return;
    int gem = 0;
    if (cJSON_GetObjectItemValue(doc.get(), "gem", &gem)) m_gem.gem = std::clamp(gem, 0, kGemMax);
}

void readGuildCurrencyGold(const std::string& text) {
    m_gem.gold = 0;
    m_gem.stone = 0;
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc) return;
    int v = 0;
    if (cJSON_GetObjectItemValue(doc.get(), "gold", &v)) m_gem.gold = std::clamp(v, 0, kGoldMax);
    if (cJSON_GetObjectItemValue(doc.get(), "stone", &v)) m_gem.stone = std::clamp(v, 0, kStoneMax);
}

void loadGemData() {
    std::string text;
    if (readContainer(getSaveDataFullPath(SAVE_GEM), text)) readGuildCurrencyGem(text);
    // The slot's gold and stone are read even without a gem file, so that the next save of
    // the currencies does not overwrite them with zero.
    loadGoldData();
}

void loadGoldData() {
    std::string text;
    if (readContainer(getSaveDataFullPath(SAVE_GOLD), text)) readGuildCurrencyGold(text);
}

// ---- band and main save ----

void initGuild() {
    m_myGuild = _ST_GUILD();
    getBandListP()->clear();
    getPartyListP()->clear();
}

bool writeGuildInfo(const std::string& fullPath) {
    if (fullPath.empty()) return false;
    std::string leader = getPlayHeroSlotInfo()->heroId;
    int slot = getPlayHeroSlotInfo()->slot;
    loadHeroSlotActionHeroData(leader, slot);
    if (m_myGuild.name.empty() || m_myGuild.name == "-1" || m_myGuild.name == " ") {
        if (leader == "chhero_3") m_myGuild.name = "PAPRICA";
        else if (leader == "chhero_10") m_myGuild.name = "RED MANGO";
        else if (leader == "chhero_17") m_myGuild.name = "PAPAYA";
    }
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* g = cJSON_AddObjectToObject(doc.get(), "guildinfo");
    cJSON_AddNumberToObject(g, "rank", m_myGuild.rank);
    cJSON_AddStringToObject(g, "id", "1234567");
    cJSON_AddStringToObject(g, "name", m_myGuild.name.c_str());
    cJSON_AddNumberToObject(g, "exp", m_myGuild.exp);
    cJSON_AddNumberToObject(g, "fame", m_myGuild.fame);
    cJSON_AddNumberToObject(g, "level", m_myGuild.level);
    cJSON_AddNumberToObject(g, "maxHero", m_myGuild.maxHero);
    cJSON_AddNumberToObject(g, "maxCombatHero", m_myGuild.maxCombatHero);
    cJSON_AddStringToObject(g, "emblem", m_myGuild.emblem.c_str());
    cJSON* heroes = cJSON_AddArrayToObject(doc.get(), "heroes");
    for (auto& h : *getBandListP())
        if (!h.heroId.empty()) cJSON_AddItemToArray(heroes, heroJson(h));
    cJSON_AddItemToObject(doc.get(), "gameprogress", saveGameProgressJson());
    cJSON_AddItemToObject(doc.get(), "inventory", saveInventoryJson(0));
    return saveJsonDocument(doc.get(), fullPath);
}

int readGuildInfo(const std::string& text) {
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc || !cJSON_IsObject(doc.get())) return -1;
    if (const cJSON* g = cJSON_GetObjectItem(doc.get(), "guildinfo"); cJSON_IsObject(g)) {
        cJSON_GetObjectItemValue(g, "rank", &m_myGuild.rank);
        cJSON_GetObjectItemValue(g, "name", &m_myGuild.name);
        cJSON_GetObjectItemValue(g, "exp", &m_myGuild.exp);
        cJSON_GetObjectItemValue(g, "fame", &m_myGuild.fame);
        cJSON_GetObjectItemValue(g, "level", &m_myGuild.level);
        cJSON_GetObjectItemValue(g, "maxHero", &m_myGuild.maxHero);
        cJSON_GetObjectItemValue(g, "maxCombatHero", &m_myGuild.maxCombatHero);
        m_myGuild.maxCombatHero = std::clamp(m_myGuild.maxCombatHero, 1, 4);
        m_myGuild.maxExp = getGuildMaxEXPWithLevel(m_myGuild.level);
        std::string emblem;
        cJSON_GetObjectItemValue(g, "emblem", &emblem);
        m_myGuild.emblem = emblem.size() > 3 ? emblem : "emblem_band_0.png";
    }
    const cJSON* heroes = cJSON_GetObjectItem(doc.get(), "heroes");
    if (!heroes) return -1;
    const cJSON* o = nullptr;
    cJSON_ArrayForEach(o, (cJSON_IsArray(heroes) ? heroes : nullptr)) {
        if (cJSON_IsObject(o)) readHero(o);
    }
    loadGameProgress(cJSON_GetObjectItem(doc.get(), "gameprogress"));
    loadInventoryJson(cJSON_GetObjectItem(doc.get(), "inventory"), getItemInvenP(0));
    repairEquipmentLinks();
    for (auto& h : *getBandListP()) {
        resetEquipStatAttr(&h);
        calcUnitStatAndAttribute(&h);
    }
    loadPartyList();
    return 1;
}

void saveGuild() {
    std::string path = getSaveDataFullPath(SAVE_GUILD);
    if (!path.empty()) writeGuildInfo(path);
}

void loadGuild() {
    std::string text;
    const std::string path = getSaveDataFullPath(SAVE_GUILD);
    if (readContainer(path, text) && readGuildInfo(text) < 0) {
        ENG_WARN("guild: the main save does not parse; the slot keeps its defaults");
        // The next save must not destroy what may still be recovered by hand.
        noteUnreadableFile(path);
    }
}

bool checkLocalSaveFile(std::string& heroId, int& slot) {
    loadHeroSlotActionHeroData(heroId, slot);
    if (heroId.empty() || slot < 0) return false;
    std::string name = saveDataFilenameForSlot(SAVE_GUILD, slot);
    if (name.empty()) return false;
    return std::filesystem::exists(eng::FileUtils::getInstance()->getWritablePath() + name);
}

namespace {

// The act's stage that opens with it ("first"), or its lowest stage id.
const _ST_STAGE_OBJECT* firstStage(const _ST_ACT_DATA& act) {
    auto it = act.stages.find(act.first);
    if (it == act.stages.end()) it = act.stages.begin();
    return it == act.stages.end() ? nullptr : &it->second;
}

bool lastStageWon(const std::string& actId) {
    _ST_ACT_DATA act = getActDataWithId(actId);
    return act.id != "-1" && !act.stages.empty() && act.stages.rbegin()->second.bestScore > 0;
}

bool lockedActExists(const std::string& actId) {
    return getActDataWithId(actId).id != "-1" && !isActUnlocked(actId);
}

void unlockAndEnter(const std::string& actId) {
    unlockAct(actId);
    _ST_ACT_DATA act = getActDataWithId(actId);
    const _ST_STAGE_OBJECT* first = firstStage(act);
    if (first && first->bestScore <= 0) {
        _ST_GAME_PROGRESS* p = getGameProgressP();
        p->actId = first->actId.empty() ? actId : first->actId;
        p->stageId = first->id;
        setCurrentAct(actId.c_str());
    }
}

}  // namespace

void checkEpisodeUnlockAct() {
    if (lastStageWon("act_id_5") && lockedActExists("act_id_e2_0")) {
        unlockAndEnter("act_id_e2_0");
        return;
    }
    if (lastStageWon("act_id_e2_1") && lockedActExists("act_id_e2_2")) unlockAndEnter("act_id_e2_2");
}

// ---- fame and level ----

int getGuildRank() { return m_myGuild.rank; }
int getGuildFame() { return m_myGuild.fame; }

int getGuildRankWithFame(int fame) {
    int rank = 0;
    for (const auto& r : kGuildRankData)
        if (r.fame < fame) ++rank;
    return std::min(rank, 10);
}

bool checkGuildRankUp() {
    int rank = getGuildRankWithFame(m_myGuild.fame);
    bool rose = rank > m_myGuild.rank;
    m_myGuild.rank = rank;
    return rose;
}

bool addGuildFame(int n) {
    m_myGuild.fame = int(std::clamp<long long>((long long)m_myGuild.fame + n, INT32_MIN, INT32_MAX));
    return checkGuildRankUp();
}

float getGuildMaxEXPWithLevel(int level) { return float(level) * 10.f - 10.f; }

bool setGuildLevelUp(int level) {
    if (level < 0 || level > 300) return false;
    m_myGuild.level = level;
    m_myGuild.maxExp = getGuildMaxEXPWithLevel(level);
    m_myGuild.exp = 0.f;
    return true;
}

void guildLevelUp() {
    m_myGuild.level += 1;
    m_myGuild.maxExp = getGuildMaxEXPWithLevel(m_myGuild.level);
}

bool checkGuildLevelUp() {
    bool up = false;
    // exp does not change while levelling, so the requirement grows past it; the level cap
    // of setGuildLevelUp ends the loop as well.
    while (m_myGuild.maxExp <= m_myGuild.exp && m_myGuild.level < 300) {
        guildLevelUp();
        up = true;
    }
    return up;
}

void addGuildExp(float n) {
    m_myGuild.exp += n;
    checkGuildLevelUp();
}
