/*
 * Turns the band record, its heroes, the game progress and inventory 0 into one JSON document and
 * back, working on the shared records behind getGuildInfo, getBandListP and getItemInvenP. Saving
 * runs from saveGuild through writeGuildInfo, which calls heroJson for each hero that has an id.
 * Loading runs from loadGuild through readGuildInfo: heroes first, then progress and inventory,
 * then the repair of links between heroes and items, and last the stats and the party. That order
 * matters, because the repair needs both sides loaded and the stats come after the repaired links.
 * Separately, checkEpisodeUnlockAct opens acts of the second episode from the stage scores in the
 * progress.
 */
#include "data/progress/MainSave.h"

#include <algorithm>
#include <filesystem>

#include "data/progress/Progress.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/records/LeaderHeroes.h"
#include "data/store/AtomicFile.h"
#include "data/store/FileContainer.h"
#include "data/store/JsonHelpers.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

// An empty path, an absent file and a failed read all give false, so a slot without a save is not
// reported as a broken one.
bool readContainer(const std::string& fullPath, std::string& text) {
    if (fullPath.empty() || !std::filesystem::exists(fullPath)) return false;
    return getFileDataString(fullPath, text);
}

// The list is not const because a last-stand skill with a negative level is corrected in the
// record too: -1 is written as 1 and stays 1 in memory.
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

// The caller owns the returned object until it is attached to a document.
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
    // Limited by both the opened slots and the array size. With opslotcount 3 only three numbers
    // are written, and readSkillSlots leaves the remaining slots at -1.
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
    // A missing or wrongly typed value becomes null, for which the macro runs no pass.
    cJSON_ArrayForEach(e, (cJSON_IsArray(arr) ? arr : nullptr)) {
        _ST_HERO_SKILL* s = getHeroSkillData(hero, getJsonString(e, "id"), kind);
        if (!s) continue;
        // The bonus is not part of the save, so a value left from before the load must not survive
        // next to the loaded level.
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
    // Three layers, later ones winning: locked, then what initHeroEquipSlotData sets, then the
    // saved numbers. A short array or an entry that is not a number leaves the earlier value in
    // place.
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

// Updates the band's hero with this id in place, or builds a new one in a local record and appends
// it at the end.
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
    // A negative or missing key does not replace the one an existing hero has. A hero still
    // without a key, such as a new one starting at -1, draws one from getUserHeroPKey.
    if (cJSON_GetObjectItemValue(o, "heroPK", &pk) && pk >= 0) h->heroPK = pk;
    if (h->heroPK < 0) h->heroPK = getUserHeroPKey();
    if (!existing) {
        h->heroId = heroId;
        setHeroBasicData(h, heroId);
    }
    h->party = getJsonIntZero(o, "party") == 1 ? 1 : 0;
    h->opslotcount = std::clamp(getJsonIntZero(o, "opslotcount"), 0, kQuickSlotCount);
    h->uppoint = std::max(0, getJsonIntZero(o, "uppoint"));
    // maxExp is not saved; it follows from the level just read and the hero's rank.
    h->maxExp = getMaxEXPWithLevel(h->level, h->CharRank);
    // Skills go before the quick slots, which are checked against their levels.
    readSkillArray(cJSON_GetObjectItem(o, "skillInfo"), h, 1);
    readSkillSlots(cJSON_GetObjectItem(o, "skillSlot"), h);
    readSkillArray(cJSON_GetObjectItem(o, "batSkillInfo"), h, 2);
    readSkillArray(cJSON_GetObjectItem(o, "vasharnSkillInfo"), h, 3);
    readEquipSlots(cJSON_GetObjectItem(o, "equipSlot"), h);
    readUpgrades(cJSON_GetObjectItem(o, "upgradeInfo"), h);
    // The list receives a copy, so this has to come after the last change made through h.
    if (!existing) getBandListP()->push_back(fresh);
}

// Makes both sides agree, with the hero's slot deciding. First, slots naming a missing item are
// emptied; then items whose hero does not point back are released. If a hero's slot holds 12 while
// item 15 of the same type claims that hero, item 15 gets heroPK -1.
void repairEquipmentLinks() {
    HeroBandList* band = getBandListP();
    for (auto& h : *band)
        for (auto& s : h.equipSlot)
            if (s >= 0 && !searchItemWithPK(0, s)) s = kEquipSlotEmpty;
    for (auto& item : getItemInvenP(0)->items) {
        if (item.heroPK == -1) continue;
        _ST_J_HERO_INFO* h = getBandHeroByHeroPk(item.heroPK);
        // An item whose hero is not in the band keeps its heroPK.
        if (!h) continue;
        int slot = getEquipSlot(item.equip.equipType);
        if (slot < 0 || h->equipSlot[size_t(slot)] != item.pk) item.heroPK = -1;
    }
}

}  // namespace

bool writeGuildInfo(const std::string& fullPath) {
    if (fullPath.empty()) return false;
    _ST_GUILD& guild = *getGuildInfo();
    std::string leader = getPlayHeroSlotInfo()->heroId;
    int slot = getPlayHeroSlotInfo()->slot;
    loadHeroSlotActionHeroData(leader, slot);
    // "-1" and a single space count as no name. The default goes into the shared record, so it
    // shows in the running game as well; any other leader leaves the name unchanged.
    if (guild.name.empty() || guild.name == "-1" || guild.name == " ") {
        if (leader == "chhero_3") guild.name = "PAPRICA";
        else if (leader == "chhero_10") guild.name = "RED MANGO";
        else if (leader == "chhero_17") guild.name = "PAPAYA";
    }
    CJsonPtr doc(cJSON_CreateObject());
    cJSON* g = cJSON_AddObjectToObject(doc.get(), "guildinfo");
    cJSON_AddNumberToObject(g, "rank", guild.rank);
    // A constant that readGuildInfo does not read back.
    cJSON_AddStringToObject(g, "id", "1234567");
    cJSON_AddStringToObject(g, "name", guild.name.c_str());
    cJSON_AddNumberToObject(g, "exp", guild.exp);
    cJSON_AddNumberToObject(g, "fame", guild.fame);
    cJSON_AddNumberToObject(g, "level", guild.level);
    cJSON_AddNumberToObject(g, "maxHero", guild.maxHero);
    cJSON_AddNumberToObject(g, "maxCombatHero", guild.maxCombatHero);
    cJSON_AddStringToObject(g, "emblem", guild.emblem.c_str());
    cJSON* heroes = cJSON_AddArrayToObject(doc.get(), "heroes");
    for (auto& h : *getBandListP())
        if (!h.heroId.empty()) cJSON_AddItemToArray(heroes, heroJson(h));
    // The document takes over both trees and frees them with itself.
    cJSON_AddItemToObject(doc.get(), "gameprogress", saveGameProgressJson());
    cJSON_AddItemToObject(doc.get(), "inventory", saveInventoryJson(0));
    return saveJsonDocument(doc.get(), fullPath);
}

int readGuildInfo(const std::string& text) {
    _ST_GUILD& guild = *getGuildInfo();
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    if (!doc || !cJSON_IsObject(doc.get())) return -1;
    if (const cJSON* g = cJSON_GetObjectItem(doc.get(), "guildinfo"); cJSON_IsObject(g)) {
        cJSON_GetObjectItemValue(g, "rank", &guild.rank);
        cJSON_GetObjectItemValue(g, "name", &guild.name);
        cJSON_GetObjectItemValue(g, "exp", &guild.exp);
        cJSON_GetObjectItemValue(g, "fame", &guild.fame);
        cJSON_GetObjectItemValue(g, "level", &guild.level);
        cJSON_GetObjectItemValue(g, "maxHero", &guild.maxHero);
        cJSON_GetObjectItemValue(g, "maxCombatHero", &guild.maxCombatHero);
        // Kept within 1 to 4: a saved 0 becomes 1 and a 9 becomes 4.
        guild.maxCombatHero = std::clamp(guild.maxCombatHero, 1, 4);
        guild.maxExp = getGuildMaxEXPWithLevel(guild.level);
        std::string emblem;
        cJSON_GetObjectItemValue(g, "emblem", &emblem);
        // Three characters or fewer, such as "-1" or nothing, select the default picture.
        guild.emblem = emblem.size() > 3 ? emblem : "emblem_band_0.png";
    }
    const cJSON* heroes = cJSON_GetObjectItem(doc.get(), "heroes");
    // Only a missing key fails here; a value that is not an array is read as no heroes.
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
    // The parse is tried only after a successful read, so an absent save brings no warning.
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

// Looks at the stage with the highest key in the map, not at the one played last. An act id of
// "-1" means that the lookup found nothing.
bool lastStageWon(const std::string& actId) {
    _ST_ACT_DATA act = getActDataWithId(actId);
    return act.id != "-1" && !act.stages.empty() && act.stages.rbegin()->second.bestScore > 0;
}

bool lockedActExists(const std::string& actId) {
    return getActDataWithId(actId).id != "-1" && !isActUnlocked(actId);
}

// The act is fetched after unlocking, and the copy stays alive while first points into it.
// Progress moves only when the first stage has no score yet, so a player who has already won it
// keeps his place.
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

// At most one act is opened per call, the first pair taking precedence. An act that is already
// unlocked fails lockedActExists, so later calls do not move the player back to it.
void checkEpisodeUnlockAct() {
    if (lastStageWon("act_id_5") && lockedActExists("act_id_e2_0")) {
        unlockAndEnter("act_id_e2_0");
        return;
    }
    if (lastStageWon("act_id_e2_1") && lockedActExists("act_id_e2_2")) unlockAndEnter("act_id_e2_2");
}
