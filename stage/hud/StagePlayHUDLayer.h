// The battle's heads-up display: four party boxes (the leader's and the soldiers') with HP
// and MP bars, warning box, skill state and the soldiers' revive countdown; the target and
// boss panels; the five leader skill slots with their presses, lock and cooldown rings; the
// giant hero's buttons and the last-stand cooldown. The battle scene creates it, keeps it
// above the map and runs its tick; the HUD side of UnitScene is forwarded to the methods of
// the same names here.
//
// The target and the boss are weak handles: a unit that leaves the battle hides its panel.
// The world and the pad hooks are owned by the scene and outlive the HUD.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "battle/units/B2DBodyNode.h"
#include "data/records/HeroInfo.h"
#include "data/records/IdLists.h"
#include "engine/core/Scene.h"
#include "stage/WidgetIndex.h"
#include "stage/hud/HudBattleWorld.h"

namespace eng {
class Label;
class ProgressTimer;
class Sprite;
}  // namespace eng
struct _ST_STAGE_OBJECT;
struct _MEDAL_INFO;

struct HUD_SKILL_ENTRY {
    std::string icon;
    std::string skillId;
    float cooldown = 0.f;
    float remaining = 0.f;
};

struct HUD_BOX_PART_HERO_INFO {
    std::string unitId;
    int partySlot = -1;
    _ST_J_HERO_INFO* hero = nullptr;  // the band's record (outlives the battle)
    std::array<HUD_SKILL_ENTRY, 5> skills{};  // 0 basic attack, 1..3 quick slots, 4 dash
};

// Parts of a party box's layout, looked up when the box is set up (null where missing); each
// name is found once in its box, so the part is what a lookup would find at any later time.
struct HudBoxParts {
    eng::Node* yellow = nullptr;       // "box_yellow"
    eng::Node* skillIcon = nullptr;    // "box_yellow" -> "icon_skill"
    eng::Node* illust = nullptr;       // "box_yellow" -> "illust_hero_small"
    eng::Node* hpBack = nullptr;       // "illust_hero_small" -> "gauge_bar_hp"
    eng::Node* hpGauge = nullptr;      // "gauge_bar_hp" -> "gauge_hp"
    eng::Node* expBack = nullptr;      // "illust_hero_small" -> "gauge_bar_exp"
    eng::Node* expGauge = nullptr;     // "gauge_bar_exp" -> "gauge_exp"
    eng::Node* levelBack = nullptr;    // "level_back"
    eng::Node* levelNumber = nullptr;  // "level_back" -> "number_level"
    eng::Node* status = nullptr;       // "box_hero_status"
    eng::Node* dead = nullptr;         // "dead"
    eng::Node* ready = nullptr;        // "ready"
};

// The parts of one party box (children of the HUD's layout, or made by the HUD).
struct HudPartyBox {
    eng::Node* box = nullptr;
    eng::Node* hpBar = nullptr;
    eng::Node* mpBar = nullptr;
    eng::Node* redbox = nullptr;
    eng::ProgressTimer* ring = nullptr;
    eng::Label* seconds = nullptr;
    eng::ProgressTimer* reviveRing = nullptr;
    float reviveTime = 0.f;
    bool skillRunning = false;
    HudBoxParts parts;
};

// One leader skill slot (0..3, 4 the dash).
struct HudSkillSlot {
    eng::Node* button = nullptr;
    eng::Node* status = nullptr;
    eng::Node* icon = nullptr;    // "icon_skill" in the button
    eng::Node* cancel = nullptr;  // "cancel" in the button
    eng::ProgressTimer* ring = nullptr;
    eng::Label* seconds = nullptr;
    eng::Sprite* mask = nullptr;
    eng::Vec2 pos, posDirect;
    float scale = 1.f, scaleDirect = 1.f;
};

class StagePlayHUDLayer : public eng::Layer {
public:
    static constexpr float kSkillLockTime = 0.35f;
    static constexpr float kReviveFullTime = 180.f;
    // Indices of the leader's upgrade ratios the HUD reads.
    static constexpr int kSkillCoolRatioA = 9, kSkillCoolRatioB = 10;      // "upskilldt_0", "upskilldt_1"
    static constexpr int kSoldierCoolRatioC = 3, kSoldierCoolRatioD = 4;   // "upmskill_0", "upmskill_1"
    static constexpr int kReviveReduction = 1, kReviveMultiplier = 8;      // "upskilltrain_1", "upskilltrain_2"

    ~StagePlayHUDLayer() override;
    // world: the battle world (may be null in a HUD without a battle); pad: the pad hooks (may be null).
    static StagePlayHUDLayer* create(HudBattleWorld* world, HudPadHooks* pad, int playType);
    bool initHud(HudBattleWorld* world, HudPadHooks* pad, int playType);

    // ---- party boxes
    void init_hero_slot(int box);
    void setBoxPartyHeroSlot(int box, B2DBodyNode* hero);
    void changeHeroHpBarRatio(const std::string& unitId, float percent);
    void changeHeroMpBarRatio(const std::string& unitId, float percent);
    void changeHeroStatus(const std::string& unitId, bool dead);
    // A revive by medal: the hero's box stops its revive countdown (false when no box shows the
    // hero), and afterwards hides its revive ring and its child "dead".
    bool stopHeroBoxReviveCountdown(const std::string& unitId);
    void hideHeroBoxReviveGauge(const std::string& unitId);
    // Shows or hides a named child of the HUD's layout.
    void setHudChildVisible(const std::string& name, bool visible);
    void showHeroStatusTextSprite(const std::string& unitId, bool returned);
    eng::Node* getBoxPartyHero(int partySlot);
    int getPartyHeroSlotIndex(const std::string& unitId) const;
    int getPartyHeroSlotIndex(int partySlot) const;
    static int getPartyHeroSlotLeaderIndex() { return 0; }
    // The revive time of a soldier from the leader's two revive ratios (never below 1 s).
    static float soldierReviveTime(float reduction, float multiplier);

    // ---- target and boss
    void setTargetMonsterInfoBox();
    void showTargetMonsterInfo(B2DBodyNode* unit);
    void hideTargetMonsterInfo();
    void showTargetMonsterHpProgress();
    void showBossCombatInfo(const std::string& monsterUnitId);
    void showBossInfoHud();
    void setBossMonHpGauge();
    void hideBossCombatInfo();
    B2DBodyNode* hudBossUnit() const { return boss_.get(); }
    void forgetHudBossUnit() { hideBossCombatInfo(); }
    B2DBodyNode* targetUnit() const { return target_.get(); }

    // ---- skill slots
    void init_skill_slot();
    void setSkillFname(HUD_BOX_PART_HERO_INFO& record);
    void setSkillIcon(const HUD_BOX_PART_HERO_INFO& record);
    void changeHeroLeaderSkillSlotPos();
    void boxSkillBtnCallBack(int slot);
    void soldierSkillBtnCallBack(int box);
    void pressGiantButton();
    void pressGiantSkillButton();
    void allSkillBtnNotTouch();
    void allSkillBtnTouch();
    void checkHeroLeaderSkillBtnStatus(float dt);
    void initSkillBtnTouch(int partySlot, const std::string& skillId, bool started);
    void initSoldierSkillBtnTouch(int partySlot, const std::string& skillId, bool started);
    void setSkCooldownProgressPercentage(int slot, float percent, float remaining, bool showLabel);
    void soldierSkCooldownProgressPercentage(int box, float percent, float remaining, bool enoughMp);
    void skillCooldownProgressFrameTickUpdate(float dt);
    void soldierSkillCooldownProgressFrameTickUpdate(float dt);
    void changeSkillCollTimeByRunRecoverMp();
    bool initSoldierSkillCooldTime(const std::string& unitId);
    void setVasharnSkillCooldownProgress(float fraction);
    // Handlers to which no control is bound.
    void boxPartyHeroBtnCallBack() {}
    void boxSkillCancelBtnCallBack() {}

    // ---- dash, banner
    void setDashGauge();
    void checkLeaderDashGaugeAni(B2DBodyNode* leader);
    void showSkillName(const std::string& unitId, const std::string& skillId);
    void hideSkillName();
    static bool checkShowLeaderSkillNameType(const std::string& skillId);
    void showSkillCancelBtn(int partySlot, const std::string& skillId) { (void)partySlot; (void)skillId; }

    // ---- waves and weekly targets
    void showWaveInfoPopUp();
    void removeWaveInfoPopUpNode();
    void showWaveKillMonsterNum();
    void showWeeklyTargetInfo(const std::vector<std::string>& targetIds, const std::string& titleKey);
    void checkWeeklyTargetInfo(const std::string& flagName);
    eng::Node* wavePopup() const { return wavePopup_.get(); }

    // ---- loot
    void showGetItemInfo(const std::string& itemId, const std::string& iconFile);
    void showGetGoldInfo(int gold, int multiplier);
    void hideGetItemInfo(eng::Node* box);
    eng::Node* goldAnchor(bool first) const { return first ? firstGoldAnchor_ : boxGoldAnchor_; }

    // ---- focus line and message popup
    void showFocuslineEffectNode(const std::string& name);
    void removeFocuslineEffectNode();
    void checkScreenEffAniNode();
    eng::Node* focusLine() const { return focusLine_.get(); }
    void showCommonMsgPopup(const std::string& kind, const std::string& titleKey, const std::string& textKey);
    void removeCommonMsgPopup();
    void pressCommonMsgPopupCloseBtn();
    eng::Node* commonMsgPopup() const { return msgPopup_.get(); }

    // ---- the rest
    void showHudMenu() { setVisible(true); }
    void hideHudMenu() { setVisible(false); }
    void showAttackedMonsterInfo(B2DBodyNode*) {}
    void heroLeaderDeadChangeNewHeroLeader() {}
    void checkAttackedMonsterInfo(float dt);
    void hudframeTickUpdate(float dt, int heldKeys);

    // ---- state the scene and the units read
    const HUD_BOX_PART_HERO_INFO& boxRecord(int box) const { return records_[size_t(box)]; }
    HUD_BOX_PART_HERO_INFO& boxRecord(int box) { return records_[size_t(box)]; }
    const HudPartyBox& partyBox(int box) const { return boxes_[size_t(box)]; }
    const HudSkillSlot& skillSlot(int slot) const { return slots_[size_t(slot)]; }
    float skillLock() const { return skillLock_; }
    OPTION_DATA& options() { return options_; }
    const OPTION_DATA* hudOptions() const { return &options_; }
    const _ST_STAGE_OBJECT* hudStageObject() const { return stage_; }
    // The stage record is looked up when the HUD is built; the scene may give another one.
    void setStageObject(const _ST_STAGE_OBJECT* stage) { stage_ = stage; }
    eng::Node* layoutRoot() const { return root_; }
    eng::Node* panelRoot() const { return hideBg_; }
    eng::Node* virtualPadLayer() const { return pad_; }
    eng::Node* bossHudNode() const { return bossHud_; }
    // Developer switch: every started cooldown lasts at most 1 s.
    bool noSkillCost = false;

private:
    // A widget the layout must have under `root` (a missing one is reported; a null root gives
    // null quietly), and one that may be missing. While the HUD is built they are answered by
    // the layout's index, afterwards by a walk of the tree.
    eng::Node* widget(eng::Node* root, const std::string& name) const;
    eng::Node* seek(eng::Node* root, const std::string& name) const;
    // `part` when it was found when the HUD was built, else the lookup of today: reported
    // (partOr) or quiet (keptOr).
    eng::Node* partOr(eng::Node* part, eng::Node* root, const std::string& name) const {
        return part ? part : widget(root, name);
    }
    eng::Node* keptOr(eng::Node* part, eng::Node* root, const std::string& name) const {
        return part ? part : seek(root, name);
    }
    B2DBodyNode* unitOfBox(int box) const;
    B2DBodyNode* leader() const;
    bool lastStandRunning() const;
    bool medalOwned() const;
    void updateLeaderSlot(int slot, B2DBodyNode* hero, const HUD_SKILL_ENTRY& entry);
    void setBarPercent(eng::Node* bar, float percent);
    // The dash gauge "gauge_dash_back" with its pips' backgrounds "bg_N" and pips "p_N" (null
    // where missing), looked up once; null while the gauge itself is missing (reported).
    struct DashGauge {
        static constexpr size_t kPips = 11;
        eng::Node* gauge = nullptr;
        std::array<eng::Node*, kPips> bg{}, pip{};
    };
    const DashGauge* dashGauge();
    void findDashGaugeParts(eng::Node* gauge);

    HudBattleWorld* world_ = nullptr;
    HudPadHooks* padHooks_ = nullptr;
    int playType_ = 0;
    std::array<HUD_BOX_PART_HERO_INFO, 4> records_{};
    std::array<HudPartyBox, 4> boxes_{};
    std::array<HudSkillSlot, 5> slots_{};
    bool slotsBuilt_ = false;
    float skillLock_ = 0.f;
    OPTION_DATA options_;
    const _ST_STAGE_OBJECT* stage_ = nullptr;
    _MEDAL_INFO* medal_ = nullptr;
    eng::Node* root_ = nullptr;    // "Res/ui_hud.csb" (a child)
    eng::Node* hideBg_ = nullptr;  // "base" -> "hide_bg"
    eng::Node* pad_ = nullptr;     // child, or null
    eng::Node* holdLayer_ = nullptr;
    eng::Node* bossHud_ = nullptr;  // "Res/part_boss_hud.csb" (a child)
    eng::Node* bossPanel_ = nullptr;  // "bosscombat_panel"
    eng::Node* targetPanel_ = nullptr;
    // Panels found when the HUD is built (null where missing).
    eng::Node* mpBack_ = nullptr;    // "gauge_mp_back"
    eng::Node* mpBar_ = nullptr;     // "gauge_mp_back" -> "mp_bar"
    eng::Node* banner_ = nullptr;    // "hero_skill_panel"
    eng::Node* wavePanel_ = nullptr; // "wave_info_panel"
    eng::Node* targetHpBar_ = nullptr;
    eng::Node* attackedPanel_ = nullptr;
    eng::ProgressTimer* bossBar_ = nullptr;
    float attackedTime_ = 0.f;
    UnitHandle target_, boss_;
    eng::Vec2 illustHome_;
    eng::WeakRef<eng::Node> wavePopup_, focusLine_, msgPopup_;
    bool focusLineEnded_ = false;
    std::vector<std::string> weeklyTargets_;
    eng::Node* boxGoldAnchor_ = nullptr;
    eng::Node* firstGoldAnchor_ = nullptr;
    DashGauge dash_;
    stage_ui::WidgetIndex index_;  // the layout's widgets while initHud runs
    // The count-down text every box and slot shows, laid out once and copied for each (never shown).
    eng::RefPtr<eng::Label> secondsLabel_;
    eng::Label* newSecondsLabel();
};
