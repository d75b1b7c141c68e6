// The hero record (an owned hero, or the combat values of a monster), the hero files under
// "Res/unitJson/", and the band and party lists of the active leader slot.
//
// The band keeps each hero in its own heap node, so a hero's address never changes while it
// is in the band; the party is a list of pointers to band heroes and is rebuilt from the
// heroes' party flags after every change of the band.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr int kStatCount = 6;
constexpr int kAttrCount = 65;
constexpr int kQuickSlotCount = 4;
constexpr int kEquipSlotCount = 6;
constexpr int kEquipSlotLocked = -2;
constexpr int kEquipSlotEmpty = -1;

struct _ST_HERO_SKILL {
    std::string id;
    int bonusLevel = 0;  // from worn equipment; rebuilt by resetEquipStatAttr
    int level = 0;       // 0 or below: not yet learned
    int tree = 0;
    bool use = false;
    float value = 0.f;   // dash skills: the charge value
};

struct _ST_HERO_UPGRADE {
    std::string id;
    int value = -1;  // -1 locked, 0 open, 1 or more learned
};

struct _ST_STAT_BLOCK {
    float base = 0.f;
    float growth = 0.f;
};

struct _ST_J_HERO_INFO {
    unsigned char party = 0;
    int heroPK = 0;
    std::string heroId;
    std::array<_ST_STAT_BLOCK, kStatCount> statBlock{};
    std::array<float, kAttrCount> basicAttr{};
    std::array<float, kAttrCount> finalAttr{};
    std::array<float, kStatCount> stat{};
    std::multimap<std::string, float> equipStatBonus;
    std::multimap<std::string, float> equipAttrBonus;
    std::multimap<std::string, float> equipSkillBonus;  // monster records only
    std::multimap<std::string, float> attrTable;        // read by getAttrFromUnit
    std::string CharName, CharClass, CharSpecies, CharDesc, CharHead, CharRank;
    float CharSpeed = 0.f;
    std::vector<_ST_HERO_SKILL> batSkills;      // "Batk"
    std::vector<_ST_HERO_SKILL> skills;         // "Skills"
    std::vector<_ST_HERO_SKILL> vasharnSkills;  // "DSkill"
    std::vector<_ST_HERO_SKILL> dashSkills;     // "Dash"
    std::vector<std::string> basicItems;
    std::vector<_ST_HERO_UPGRADE> upgrades;
    int level = 0;
    float exp = 0.f;
    float maxExp = 0.f;
    float hp = 0.f;
    float mp = 0.f;
    int opslotcount = 0;
    std::array<int, kQuickSlotCount> quickSlot{-1, -1, -1, -1};  // skill index, -1 empty
    int uppoint = 0;
    std::array<int, kEquipSlotCount> equipSlot{-1, -1, -1, -2, -2, -1};  // item number, -1 empty, -2 locked
    std::string portrait;  // under "Res/illust/"; CharHead when the hero file is read
    std::string CharIllust;
    float skillCoolReduce = 0.f;  // flat skill cool-down reduction in seconds
};

// ---- the band: heroes in stable nodes ----
class HeroBandList {
public:
    using Storage = std::vector<std::unique_ptr<_ST_J_HERO_INFO>>;
    class iterator {
    public:
        explicit iterator(Storage::iterator it) : it_(it) {}
        _ST_J_HERO_INFO& operator*() const { return **it_; }
        _ST_J_HERO_INFO* operator->() const { return it_->get(); }
        iterator& operator++() { ++it_; return *this; }
        bool operator==(const iterator& o) const { return it_ == o.it_; }
        bool operator!=(const iterator& o) const { return it_ != o.it_; }
    private:
        Storage::iterator it_;
    };
    size_t size() const { return heroes_.size(); }
    bool empty() const { return heroes_.empty(); }
    _ST_J_HERO_INFO& operator[](size_t i) { return *heroes_[i]; }
    const _ST_J_HERO_INFO& operator[](size_t i) const { return *heroes_[i]; }
    // Appends a copy and returns the band's own record.
    _ST_J_HERO_INFO& push_back(const _ST_J_HERO_INFO& hero);
    void erase(size_t i);
    void clear() { heroes_.clear(); }
    iterator begin() { return iterator(heroes_.begin()); }
    iterator end() { return iterator(heroes_.end()); }
private:
    Storage heroes_;
};

// Clears party, id, skills, items and upgrades, counts, stats and final attributes; the
// equipment slots become -1, -1, -1, -2, -2, -1. Basic attributes, level, EXP, HP, MP and
// quick slots stay.
void resetJHeroInfo(_ST_J_HERO_INFO* hero);
// Column 1 of the hero's "unit_data_list" row ("-1" when none).
std::string getJHeroFilePathWithID(const std::string& heroId);
// Reads the hero file of the id; 1 on success (party cleared), 0 otherwise.
int setHeroBasicData(_ST_J_HERO_INFO* hero, const std::string& heroId);
bool loadJHeroInfo(const std::string& path, _ST_J_HERO_INFO* hero);

// kind 1 skills, 2 basic attack skills, 3 last-stand skills.
_ST_HERO_SKILL* getHeroSkillData(_ST_J_HERO_INFO* hero, const std::string& skillId, int kind);
// Skills, then basic attack skills, then last-stand skills.
_ST_HERO_SKILL* getHeroSkillData(_ST_J_HERO_INFO* hero, const std::string& skillId);
_ST_HERO_SKILL* getStHeroSkill(_ST_J_HERO_INFO* hero, const std::string& skillId);
_ST_HERO_UPGRADE* getStHeroUpgrade(_ST_J_HERO_INFO* hero, const std::string& upgradeId);
bool isEquipSkillSlot(const _ST_J_HERO_INFO* hero, int skillIndex);

// ---- band and party ----
HeroBandList* getBandListP();
int getBandSize();
std::vector<_ST_J_HERO_INFO*>* getPartyListP();
_ST_J_HERO_INFO* getBandHeroAt(int i);
_ST_J_HERO_INFO* getPartyHeroAt(int i);
_ST_J_HERO_INFO* getBandHeroByHeroPk(int pk);
_ST_J_HERO_INFO* getBandHeroById(const std::string& heroId);
// The party size limit (the band's maxCombatHero, within 1 to 4).
int getPartySizeLimit();
// 0 when the id is owned already, else builds and appends the hero and returns 1.
int addHeroToBand(const std::string& heroId, int level);
bool addHeroToParty(_ST_J_HERO_INFO* hero);
int removeHeroFromParty(_ST_J_HERO_INFO* hero);
void loadPartyList();
void removeHeroFromHeroById(const std::string& heroId);
void removeHeroFromBandHeroAt(int index);

// ---- skill rows of the hero screens ----
struct _MMSDS_SKILL_INFO {
    std::string id;
    std::string nameKey, descKey, icon;  // "skill_data" columns 1, 2, 3
    std::string attrName;                // "attribute_data" column 1 of the damage attribute
    std::string col16;                   // "skill_data" column 16
    int index = 0;                       // position in the hero's list
    int basic = 0;                       // 1 basic attack row, 0 skill row
    int damageCol1 = 0;                  // "skill_damage_data" column 1
    std::string damageAttr;              // "skill_damage_data" column 3
    int damageBase = 0, damagePerLevel = 0;  // "skill_damage_data" columns 5, 6
    int costBase = 0, costPerLevel = 0;      // "skill_data" columns 5, 6
    int unlockLevel = 0;                     // "skill_data" column 13
    float timeBase = 0.f, timePerLevel = 0.f;  // "skill_damage_data" columns 7, 8
    int reserved = 0;
    int equipped = 0;
    _ST_HERO_SKILL* skill = nullptr;  // the hero's entry
};
bool checkSkillInfoArrayExistSkill(const std::vector<_MMSDS_SKILL_INFO>& rows, const std::string& skillId);
void setSkillInfoData(_ST_J_HERO_INFO* hero, std::vector<_MMSDS_SKILL_INFO>& rows);
void delSkillInfoData(std::vector<_MMSDS_SKILL_INFO>& rows);
