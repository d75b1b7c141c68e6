/*
 * Builds the battle HUD and keeps it in step with the battle: party boxes, leader skill slots,
 * target and boss gauges, wave and loot panels, banners and popups. initHud looks widgets up
 * through index_ and keeps pointers; setBoxPartyHeroSlot then ties a hero to a box. records_ (hero
 * and skill data) and boxes_ (nodes) share the box index, and slots_ shows the skills of
 * records_[0]. A tap queues a skill on the unit's skill node, initSkillBtnTouch or
 * initSoldierSkillBtnTouch starts its cooldown, and hudframeTickUpdate counts it down and redraws.
 * Units are looked up again by id, so one that has left the battle reads as null.
 */
#include "stage/hud/StagePlayHUDLayer.h"

#include <algorithm>
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Medals.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/store/GameFileDataInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SafeFormat.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Label.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/KeptTreeNote.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenWidgets.h"

namespace {

constexpr const char* kLayout = "Res/ui_hud.csb";
constexpr const char* kBossLayout = "Res/part_boss_hud.csb";
// Used for two rings of a party box: the skill cooldown ring and the revive ring.
constexpr const char* kBoxRing = "Res/box/ingame_area.png";
// Serves three purposes in a slot: the dimming mask, the cooldown ring and the stencil that cuts
// the icon to shape.
constexpr const char* kSlotImage = "Res/slot/ingame_skill_slot1.png";
// The leader's slots and the soldiers' boxes refuse a skill of this pattern unless
// GameSkillNode::isAvailableMonSpawn accepts it.
constexpr int kPatternSummon = 7;
constexpr int kPatternSwordC = 11;  // "pattern_sword_c_effect": refused while the guard time runs

// NaN and infinity become 0, so a broken ratio or frame time counts as nothing instead of
// spreading through later sums.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.f; }

// A percentage of a part in a whole: 0 when the whole is 0 or below.
float percentOf(float part, float whole) { return whole > 0.f ? finiteOr0(part / whole * 100.f) : 0.f; }

// A plain relative file name (no "..", no absolute path, no backslash) taken from a table.
bool plainName(const std::string& name) {
    // The text "-1" counts as no file, the same as an empty name.
    if (name.empty() || name == "-1" || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

// Gives a hidden radial timer, or null after reporting the image as missing, so callers test the
// result before placing it. The callers set a negative X scale, which mirrors the direction of the
// sweep.
eng::ProgressTimer* makeRing(const std::string& file, float percent) {
    auto* sprite = eng::Sprite::create(file);
    if (!sprite) {
        eng::reportMissingLookup(eng::LookupKind::File, file, "battle HUD");
        return nullptr;
    }
    auto* ring = eng::ProgressTimer::create(sprite);
    ring->setType(eng::ProgressTimer::Type::Radial);
    ring->setPercentage(percent);
    ring->setVisible(false);
    return ring;
}


bool shownNode(const eng::Node* n) { return n && n->isVisible(); }
void show(eng::Node* n, bool v) { stage_ui::setVisible(n, v); }
// One decimal place: 2.34 seconds reads "2.3".
std::string oneDecimal(float seconds) { return eng::formatText("%.1f", double(seconds)); }

}  // namespace

StagePlayHUDLayer::~StagePlayHUDLayer() = default;

// Gives null when initHud fails, which happens just when the base layer's init fails; a missing
// layout or widget still yields a HUD. The failed object is deleted directly because it has not
// been handed to the autorelease pool yet.
StagePlayHUDLayer* StagePlayHUDLayer::create(HudBattleWorld* world, HudPadHooks* pad, int playType) {
    auto* hud = new StagePlayHUDLayer();
    if (hud->initHud(world, pad, playType)) {
        hud->autorelease();
        return hud;
    }
    delete hud;
    return nullptr;
}

// The first call styles one label and keeps it as a pattern; callers get clones of it and place
// them themselves. The cast holds because the pattern is a Label.
eng::Label* StagePlayHUDLayer::newSecondsLabel() {
    if (!secondsLabel_) {
        auto* label = eng::Label::createWithSystemFont("0", "Arial", 35, eng::Size(), eng::TextHAlignment::Center);
        label->setTextColor(eng::Color4B(0, 0, 0, 255));
        label->setAnchorPoint({0.5f, 0.5f});
        label->setVisible(false);
        secondsLabel_ = label;
    }
    return static_cast<eng::Label*>(secondsLabel_->cloneNode());
}

// A null root gives null without a report, so a missing panel is reported once and not again for
// each part inside it. After initHud has cleared the index, need falls back to a walk of the tree,
// so this keeps working during the battle, just more slowly.
eng::Node* StagePlayHUDLayer::widget(eng::Node* root, const std::string& name) const {
    return root ? index_.need(root, name) : nullptr;
}

// As widget, but a name that is not found is not reported. A null root gives null here too, which
// lets lookups be chained.
eng::Node* StagePlayHUDLayer::seek(eng::Node* root, const std::string& name) const { return index_.seek(root, name); }

// The order of the steps matters: the slots must be built (4) and the options loaded (5) before
// the slots are placed for the pad option (7), and the lookups of the main layout profit from the
// index only until it is cleared at the end. When the layout is missing, root_ and hideBg_ stay
// null and the lookups below come back null.
bool StagePlayHUDLayer::initHud(HudBattleWorld* world, HudPadHooks* pad, int playType) {
    if (!eng::Layer::init()) return false;
    world_ = world;
    padHooks_ = pad;
    playType_ = playType;
    // 1. the stage record and the medal
    const _ST_STAGE_PLAY* play = getStagePlayP();
    // The play type picks the table: 0 the stages, 1 the dungeons of the current act, 2 and up the
    // weekly dungeons. Without a play record, or for type 1 without a current act, no record is
    // set and showGetGoldInfo falls back to its plain gold box.
    if (play) {
        if (playType == 0)
            stage_ = getStageObjectP(play->stageId);
        else if (playType == 1 && getGameProgressP() && getGameProgressP()->currentAct)
            stage_ = getActDungeonObjectP(getGameProgressP()->currentAct->id, play->stageId);
        else if (playType >= 2)
            stage_ = getWeeklyDungeonObjectP(play->stageId);
    }
    // Whether this medal is owned decides if the dash slot and the dash gauge are shown (see
    // medalOwned).
    medal_ = GamePlayCommonInfo::getInstance()->getOneMedalInfoByMedalId("emblem_id_0");
    // 2. the layout
    std::shared_ptr<eng::ui::KeptTreeNote> note;
    root_ = eng::ui::LayoutLoader::createNode(kLayout, &note);
    if (root_) {
        addChild(root_);
        // The layout is looked up by name hundreds of times below: once indexed, each lookup is
        // answered without a walk of the tree (the index's shape is shared by the layout's copies).
        index_.build(root_, note.get());
        hideBg_ = eng::ui::requireByPath(root_, "base/hide_bg");
    }
    eng::Node* p = hideBg_;
    // 3. panels moved for the screen's height
    attackedPanel_ = widget(p, "atk_monsterinfo_panel");
    show(attackedPanel_, false);
    if (eng::Node* pause = widget(p, "button_pause")) nodeMoveToTopPos(pause, false);
    for (const char* name : {"skill_panel", "skill_panel_direct"})
        if (eng::Node* n = widget(p, name)) nodeMoveToBottomPos(n, false);
    if ((mpBack_ = widget(p, "gauge_mp_back"))) {
        nodeMoveToBottomPos(mpBack_, false);
        mpBar_ = seek(mpBack_, "mp_bar");
    }
    if (eng::Node* dash = widget(p, "gauge_dash_back")) {
        nodeMoveToBottomPos(dash, false);
        dash->setVisible(false);
        findDashGaugeParts(dash);
    }
    if (eng::Node* banner = banner_ = widget(p, "hero_skill_panel")) {
        banner->setVisible(false);
        nodeMoveToBottomPos(banner, false);
        // The illustration's resting place is kept before a banner has moved it: showSkillName
        // slides it in from the left and needs this point as the end of the slide.
        if (eng::Node* illust = widget(banner, "illust")) illustHome_ = illust->getPosition();
    }
    if (eng::Node* wave = wavePanel_ = widget(p, "wave_info_panel")) nodeMoveToTopPos(wave, false);
    // 4. interaction button, target panel, party boxes, skill slots, boss panel
    if (padHooks_) padHooks_->setupInteractionButton(root_);
    setTargetMonsterInfoBox();
    // Boxes are set up empty here. setBoxPartyHeroSlot fills one when a hero is put into it,
    // working from the parts found in this step.
    for (int i = 0; i < 4; ++i) init_hero_slot(i);
    init_skill_slot();
    bossPanel_ = widget(p, "bosscombat_panel");
    show(bossPanel_, false);
    // 5. the pad and the options
    initOptionData(&options_);
    // The options must be in place before the pad below and the slot placement in step 7 read
    // vc_pad.
    loadOptionDataFromFile(&options_);
    if (padHooks_ && (pad_ = padHooks_->createVirtualPad())) {
        addChild(pad_, 1);
        nodeMoveToBottomPos(pad_, false);
        pad_->setVisible(options_.vc_pad == 1);
    }
    // 6. the boss HUD
    bossHud_ = eng::ui::LayoutLoader::createNode(kBossLayout);
    if (bossHud_) {
        bossHud_->setVisible(false);
        addChild(bossHud_);
        nodeMoveToTopPos(bossHud_, false);
    }
    // 7. slots for the pad option
    changeHeroLeaderSkillSlotPos();
    // 8. the hold-to-open layer
    if (padHooks_ && (holdLayer_ = padHooks_->createHoldLayer())) addChild(holdLayer_, 1);
    // 9. the loot panel
    if (eng::Node* loot = widget(p, "loot_info_panel")) {
        nodeMoveToTopPos(loot, false);
        // Puts an empty node at the top centre of a gold box, where showGetGoldInfo hangs the
        // multiplier label. A box 200 wide and 60 high gets its anchor at (100, 60). A missing box
        // gives a null anchor, and the label is then left out.
        auto anchorOn = [](eng::Node* box) -> eng::Node* {
            if (!box) return nullptr;
            auto* anchor = eng::Node::create();
            anchor->setPosition({box->getContentSize().width * 0.5f, box->getContentSize().height});
            box->addChild(anchor, 5);
            return anchor;
        };
        boxGoldAnchor_ = anchorOn(widget(loot, "box_gold"));
        firstGoldAnchor_ = anchorOn(widget(loot, "first_gold"));
    }
    // 10. the giant's buttons
    if (auto* giant = dynamic_cast<eng::ui::Widget*>(widget(p, "giant_btn"))) {
        nodeMoveToTopPos(giant, false);
        giant->setVisible(false);
        stage_ui::onClick(giant, [this] { pressGiantButton(); });
    }
    if (auto* giantSkill = dynamic_cast<eng::ui::Widget*>(widget(p, "giant_skill"))) {
        nodeMoveToBottomPos(giantSkill, false);
        giantSkill->setVisible(false);
        stage_ui::onClick(giantSkill, [this] { pressGiantSkillButton(); });
    }
    // Others may change the tree's shape from here on.
    index_.clear();
    return true;
}

// ---------------------------------------------------------------- party boxes

void StagePlayHUDLayer::init_hero_slot(int box) {
    // Empties a box and finds its parts again. The record is cleared before the widget is looked
    // for, so even a box missing from the layout has an empty unit id and is passed over by the
    // lookups by id.
    if (box < 0 || box > 3) return;
    records_[size_t(box)] = HUD_BOX_PART_HERO_INFO();
    HudPartyBox& b = boxes_[size_t(box)];
    // The cooldown ring, the seconds label and the revive ring are not reset with the rest:
    // setBoxPartyHeroSlot creates them when they are absent and otherwise uses them again.
    b.hpBar = b.mpBar = nullptr;
    b.reviveTime = 0.f;
    b.skillRunning = false;
    b.parts = HudBoxParts();
    eng::Node* party = widget(hideBg_, "party_panel");
    b.box = widget(party, "box_party_hero" + std::to_string(box));
    if (!b.box) return;
    b.box->setVisible(false);
    b.box->setTag(box);
    // Box 0 gets no listener: the leader's skills are run from the skill slots, while a soldier's
    // one skill is run by tapping its box.
    if (box > 0)
        if (auto* w = dynamic_cast<eng::ui::Widget*>(b.box)) {
            w->setTouchEnabled(true);
            w->addTouchEventListener([this, box](eng::Ref*, eng::ui::TouchEventType t) {
                if (t == eng::ui::TouchEventType::Ended) soldierSkillBtnCallBack(box);
            });
        }
    HudBoxParts& parts = b.parts;
    eng::Node* yellow = parts.yellow = widget(b.box, "box_yellow");
    show(widget(b.box, "box_select"), false);
    show(parts.status = widget(b.box, "box_hero_status"), false);
    // A visible box_yellow marks the box as taken. getBoxPartyHero and soldierSkillBtnCallBack
    // turn away a box where it is hidden, so it must stay hidden until a hero comes in.
    show(widget(b.box, "box_yellow"), false);
    show(parts.levelBack = widget(b.box, "level_back"), false);
    show(widget(b.box, "redbox"), false);
    show(parts.dead = widget(b.box, "dead"), false);
    show(parts.skillIcon = widget(yellow, "icon_skill"), false);
    show(parts.ready = widget(b.box, "ready"), true);
    // Asked for only when a hero comes into the box: looked up quietly here.
    parts.illust = seek(yellow, "illust_hero_small");
    // Each part is sought under the one before it. A null scope gives null, so one missing parent
    // leaves the parts below it null instead of failing.
    parts.hpBack = seek(parts.illust, "gauge_bar_hp");
    parts.hpGauge = seek(parts.hpBack, "gauge_hp");
    parts.expBack = seek(parts.illust, "gauge_bar_exp");
    parts.expGauge = seek(parts.expBack, "gauge_exp");
    parts.levelNumber = seek(parts.levelBack, "number_level");
    b.redbox = widget(b.box, "redbox");
    if (b.redbox) {
        // Stopping first keeps a second setup from stacking another pulse on the first. One pulse
        // lasts 0.3 + 0.5 + 0.5 + 0.1 = 1.4 seconds and repeats; changeHeroHpBarRatio merely shows
        // or hides the node.
        b.redbox->stopAllActions();
        b.redbox->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::FadeTo::create(0.3f, 255), eng::DelayTime::create(0.5f), eng::FadeTo::create(0.5f, 100),
             eng::DelayTime::create(0.1f)})));
    }
}

// Ties a hero to a box. The box is the place on the HUD and partySlot the place in the party list;
// the two need not be equal, and getPartyHeroSlotIndex maps one to the other. Nothing changes when
// the box lies beyond the party's size or the party holds no record for the hero.
void StagePlayHUDLayer::setBoxPartyHeroSlot(int box, B2DBodyNode* hero) {
    const auto* party = getPartyListP();
    if (!hero || box < 0 || box > 3 || !party || box >= int(party->size())) return;
    _ST_J_HERO_INFO* record = getPartyHeroAt(hero->partySlot);
    if (!record) return;
    HUD_BOX_PART_HERO_INFO& r = records_[size_t(box)];
    HudPartyBox& b = boxes_[size_t(box)];
    r.hero = record;
    r.unitId = hero->unitId;
    r.partySlot = hero->partySlot;
    // Must come after r.hero is set, since the skills are read from that record. It replaces the
    // five skill entries, so cooldowns that were running in this box are dropped. It also comes
    // before the widget check, so the skill data is filled even when the box has no widget.
    setSkillFname(r);
    if (!b.box) return;
    b.box->setVisible(true);
    // The parts found when the box was set up; a missing one is asked for (and reported) again.
    const HudBoxParts& parts = b.parts;
    eng::Node* yellow = partOr(parts.yellow, b.box, "box_yellow");
    show(yellow, true);
    eng::Node* illust = partOr(parts.illust, yellow, "illust_hero_small");
    // The name comes from the hero's record and is joined to a folder, so it has to pass plainName
    // first; otherwise the picture already there stays.
    if (illust && plainName(record->CharHead)) stage_ui::loadImage(illust, "Res/illust/" + record->CharHead);
    b.hpBar = partOr(parts.hpGauge, partOr(parts.hpBack, illust, "gauge_bar_hp"), "gauge_hp");
    setBarPercent(b.hpBar, percentOf(hero->combat.hp, hero->combat.maxHp));
    eng::Node* expBack = partOr(parts.expBack, illust, "gauge_bar_exp");
    show(expBack, false);
    // The box's gauge_exp doubles as its mp bar. It is filled but kept hidden together with its
    // back; for box 0, changeHeroMpBarRatio also drives the separate bar in gauge_mp_back.
    b.mpBar = partOr(parts.expGauge, expBack, "gauge_exp");
    show(b.mpBar, false);
    setBarPercent(b.mpBar, percentOf(hero->combat.mp, hero->combat.maxMp));
    eng::Node* icon = partOr(parts.skillIcon, yellow, "icon_skill");
    // Entry 1, read from the hero's quick slot 1, is the one skill a party box offers.
    if (icon && plainName(r.skills[1].icon)) stage_ui::loadImage(icon, "Res/icon/skillicon/" + r.skills[1].icon);
    eng::Node* levelBack = partOr(parts.levelBack, b.box, "level_back");
    // The leader's skill icons go to the skill slots, so its box shows level_back instead of an
    // icon. A soldier's box shows the icon, provided the skill can be run with what the hero has
    // now.
    if (hero->leader) {
        show(levelBack, true);
        setSkillIcon(r);
    } else {
        show(icon, hero->isSkillRunEnoughValue(r.skills[1].skillId));
    }
    if (parts.levelNumber)
        stage_ui::setText(parts.levelNumber, std::to_string(record->level));
    else
        stage_ui::setTextOf(levelBack, "number_level", std::to_string(record->level));
    // One above level_back, so the rings and the seconds are drawn over it.
    const int z = levelBack ? levelBack->getLocalZOrder() + 1 : 1;
    if (eng::Node* status = partOr(parts.status, b.box, "box_hero_status")) {
        if (!b.ring && (b.ring = makeRing(kBoxRing, 100.f))) {
            const eng::Size s = b.ring->getContentSize();
            const eng::Size t = status->getContentSize();
            // The ring is stretched to cover the status box, and the minus sign mirrors its sweep.
            // A ring 100 wide over a status box 80 wide gets an X scale of -0.8. An image of width
            // 0 would divide by zero, so it takes a factor of 1.
            b.ring->setScaleX(-(s.width > 0 ? t.width / s.width : 1.f));
            b.ring->setScaleY(s.height > 0 ? t.height / s.height : 1.f);
            b.ring->setPosition(status->getPosition());
            b.box->addChild(b.ring, z);
        }
        if (!b.seconds) {
            b.seconds = newSecondsLabel();
            b.seconds->setPosition(status->getPosition());
            b.box->addChild(b.seconds, z);
        }
    }
    if (eng::Node* dead = partOr(parts.dead, b.box, "dead"))
        if (!b.reviveRing && (b.reviveRing = makeRing(kBoxRing, 80.f))) {
            // The revive ring copies the position and scale of the "dead" mark. Its first
            // percentage is of no consequence, because changeHeroStatus sets 100 before showing
            // it.
            b.reviveRing->setPosition(dead->getPosition());
            b.reviveRing->setScaleX(-dead->getScaleX());
            b.reviveRing->setScaleY(dead->getScaleY());
            b.box->addChild(b.reviveRing, z);
        }
}

// Takes both kinds of bar the HUD has, a LoadingBar from a layout or a ProgressTimer made in code.
// A null bar fails both casts and nothing happens. The value is forced into 0 to 100: 130 gives
// 100 and NaN gives 0.
void StagePlayHUDLayer::setBarPercent(eng::Node* bar, float percent) {
    percent = std::clamp(finiteOr0(percent), 0.f, 100.f);
    if (auto* loading = dynamic_cast<eng::ui::LoadingBar*>(bar))
        loading->setPercent(percent);
    else if (auto* timer = dynamic_cast<eng::ProgressTimer*>(bar))
        timer->setPercentage(percent);
}

// Gives the box that holds the unit, or -1. The empty id is refused up front, since it would match
// an unfilled box. Should two boxes hold the same unit id, the lower one is given.
int StagePlayHUDLayer::getPartyHeroSlotIndex(const std::string& unitId) const {
    if (unitId.empty()) return -1;
    for (int i = 0; i < 4; ++i)
        if (records_[size_t(i)].unitId == unitId) return i;
    return -1;
}

// The same search by place in the party list. A negative slot is refused before the search so that
// it cannot match a record without a hero.
int StagePlayHUDLayer::getPartyHeroSlotIndex(int partySlot) const {
    if (partySlot < 0) return -1;
    for (int i = 0; i < 4; ++i)
        if (records_[size_t(i)].partySlot == partySlot) return i;
    return -1;
}

// Takes a party slot, not a box number, and gives the box node just when the box is taken, that is
// when its box_yellow is visible.
eng::Node* StagePlayHUDLayer::getBoxPartyHero(int partySlot) {
    const int i = getPartyHeroSlotIndex(partySlot);
    if (i < 0 || !boxes_[size_t(i)].box) return nullptr;
    const HudPartyBox& b = boxes_[size_t(i)];
    return shownNode(keptOr(b.parts.yellow, b.box, "box_yellow")) ? b.box : nullptr;
}

void StagePlayHUDLayer::changeHeroHpBarRatio(const std::string& unitId, float percent) {
    const int i = getPartyHeroSlotIndex(unitId);
    if (i < 0) return;
    HudPartyBox& b = boxes_[size_t(i)];
    setBarPercent(b.hpBar, percent);
    // The red warning pulse shows above 0 and up to 20 percent: 20 shows it, 21 does not, and 0
    // hides it because the unit is down.
    show(b.redbox, percent > 0.f && percent <= 20.f);
}

void StagePlayHUDLayer::changeHeroMpBarRatio(const std::string& unitId, float percent) {
    const int i = getPartyHeroSlotIndex(unitId);
    if (i < 0) return;
    setBarPercent(boxes_[size_t(i)].mpBar, percent);
    // Box 0 also feeds the large mp gauge at the bottom of the screen.
    if (i == 0) setBarPercent(keptOr(mpBar_, partOr(mpBack_, hideBg_, "gauge_mp_back"), "mp_bar"), percent);
}

// Shortens the full revive time by the share r, or by r times m when both are above 0; m alone has
// no effect. With r = 0.2 the time is 80 percent of the full time; with r = 0.2 and m = 2 it is 60
// percent. The result is not let below 1 second, so a share of 1 or more still leaves a countdown
// for the tick to finish.
float StagePlayHUDLayer::soldierReviveTime(float r, float m) {
    r = finiteOr0(r);
    m = finiteOr0(m);
    float t = kReviveFullTime;
    if (r > 0.f && m > 0.f)
        t = kReviveFullTime - kReviveFullTime * r * m;
    else if (r > 0.f)
        t = kReviveFullTime - kReviveFullTime * r;
    return std::max(1.f, t);
}

// Sets up the revive countdown and shows or hides its marks. The time is set whatever `dead` says,
// but soldierSkillCooldownProgressFrameTickUpdate counts it down just while the unit is dead,
// vanished or gone from the battle.
void StagePlayHUDLayer::changeHeroStatus(const std::string& unitId, bool dead) {
    const int i = getPartyHeroSlotIndex(unitId);
    if (i < 0) return;
    HudPartyBox& b = boxes_[size_t(i)];
    show(keptOr(b.parts.skillIcon, partOr(b.parts.yellow, b.box, "box_yellow"), "icon_skill"), false);
    B2DBodyNode* l = leader();
    // The reductions are read from the leader, not from the fallen unit; without a leader the full
    // time applies.
    b.reviveTime = l ? soldierReviveTime(l->combat.upgradeRatio[kReviveReduction], l->combat.upgradeRatio[kReviveMultiplier])
                     : kReviveFullTime;
    if (b.reviveRing) {
        b.reviveRing->setPercentage(100.f);
        b.reviveRing->setVisible(dead);
    }
    show(keptOr(b.parts.dead, b.box, "dead"), dead);
}

// With the time at 0 the tick passes over the revive step, so the HUD no longer asks the world to
// revive this unit. The ring and the "dead" mark stay as they are; hideHeroBoxReviveGauge takes
// them away. The result tells whether the unit has a box.
bool StagePlayHUDLayer::stopHeroBoxReviveCountdown(const std::string& unitId) {
    const int i = getPartyHeroSlotIndex(unitId);
    if (i < 0 || !boxes_[size_t(i)].box) return false;
    boxes_[size_t(i)].reviveTime = 0.f;
    return true;
}

// Changes the display alone. A countdown that is running goes on and still ends in a revive;
// stopHeroBoxReviveCountdown is what stops it.
void StagePlayHUDLayer::hideHeroBoxReviveGauge(const std::string& unitId) {
    const int i = getPartyHeroSlotIndex(unitId);
    if (i < 0) return;
    HudPartyBox& b = boxes_[size_t(i)];
    if (b.reviveRing) b.reviveRing->setVisible(false);
    show(keptOr(b.parts.dead, b.box, "dead"), false);
}

// Searches the whole HUD, including the pad, the boss HUD and open popups, and acts on the first
// node of that name in depth-first order.
void StagePlayHUDLayer::setHudChildVisible(const std::string& name, bool visible) {
    show(eng::ui::seekByName(this, name), visible);
}

// Puts a short notice beside the unit's box, the "return" or the "fall" picture according to
// `returned`. It removes itself after 3 seconds, and no pointer to it is kept.
void StagePlayHUDLayer::showHeroStatusTextSprite(const std::string& unitId, bool returned) {
    const int i = getPartyHeroSlotIndex(unitId);
    const auto* party = getPartyListP();
    if (i < 0 || !party || i >= int(party->size()) || !boxes_[size_t(i)].box) return;
    eng::Node* partyPanel = widget(hideBg_, "party_panel");
    if (!partyPanel) return;
    auto* sprite = eng::Sprite::create(getLocalImgFname(returned ? "heroreturn.png" : "herofalldown.png"));
    if (!sprite) return;
    eng::Node* box = boxes_[size_t(i)].box;
    sprite->setAnchorPoint({0.f, 0.5f});
    const eng::Rect r = box->getBoundingBox();
    // The left edge of the picture (anchor x is 0) lands 10 units past the right edge of the box:
    // a box ending at 210 puts it at 220.
    sprite->setPosition({r.getMaxX() + 10.f, box->getPositionY()});
    partyPanel->addChild(sprite);
    sprite->runAction(eng::Sequence::create({eng::DelayTime::create(3.f), eng::RemoveSelf::create()}));
}

// Finds the unit by its id at each call instead of keeping a pointer, so a unit that was removed
// is not touched. Gives null without a world, for an unfilled box, or when no live hero has the
// id; callers must test for it.
B2DBodyNode* StagePlayHUDLayer::unitOfBox(int box) const {
    UnitWorld* w = world_ ? world_->unitWorld() : nullptr;
    if (!w || box < 0 || box > 3 || records_[size_t(box)].unitId.empty()) return nullptr;
    for (B2DBodyNode* h : w->heroList())
        if (h && !h->removed && h->unitId == records_[size_t(box)].unitId) return h;
    return nullptr;
}

// The first hero in the world's list is taken as the leader. This does not look at box 0's record,
// as unitOfBox(0) does, nor at the removed flag.
B2DBodyNode* StagePlayHUDLayer::leader() const {
    UnitWorld* w = world_ ? world_->unitWorld() : nullptr;
    if (!w || w->heroList().empty()) return nullptr;
    return w->heroList().front();
}

bool StagePlayHUDLayer::lastStandRunning() const {
    UnitWorld* w = world_ ? world_->unitWorld() : nullptr;
    return w && w->vasharnData().running;
}

// Without a medal record the medal counts as not owned.
bool StagePlayHUDLayer::medalOwned() const { return medal_ && medal_->owned; }

// ---------------------------------------------------------------- target and boss

void StagePlayHUDLayer::setTargetMonsterInfoBox() {
    targetPanel_ = widget(hideBg_, "monsterinfo_panel");
    show(targetPanel_, false);
    targetHpBar_ = widget(targetPanel_, "gauge_hp");
}

namespace {
// Picks the icon of the first attribute above 0 in the order of the table: a unit with both fire
// and wind gets the fire icon. Without withNormal the search starts at entry 1, leaving out
// resist_normal. Null means no icon, and the callers then leave the icon hidden.
const char* damageIcon(const B2DBodyNode* u, bool withNormal) {
    struct Pick { const char* attr; const char* file; };
    static const Pick picks[] = {{"resist_normal", "Res/icon/attributeicon/resistnormal.png"},
                                 {"attack_water", "Res/icon/attributeicon/waterdamage.png"},
                                 {"attack_fire", "Res/icon/attributeicon/firedamage.png"},
                                 {"attack_earth", "Res/icon/attributeicon/earthdamage.png"},
                                 {"attack_wind", "Res/icon/attributeicon/winddamage.png"}};
    for (size_t i = withNormal ? 0 : 1; i < std::size(picks); ++i) {
        const int a = getAttrNameKeyDbIndex(picks[i].attr);
        // The index comes from a lookup by name and is checked against the array's bounds before
        // it is used.
        if (a >= 0 && a < kCombatAttrCount && u->combat.attr[size_t(a)] > 0.f) return picks[i].file;
    }
    return nullptr;
}
}  // namespace

void StagePlayHUDLayer::showTargetMonsterInfo(B2DBodyNode* unit) {
    if (!unit) return;
    target_ = unit;
    show(targetPanel_, true);
    stage_ui::setTextOf(targetPanel_, "name", getLocalString(unit->nameKey));
    if (eng::Node* icon = widget(targetPanel_, "icon_attribute")) {
        // Hidden first, so that a target without an attribute does not keep the icon of the one
        // before.
        icon->setVisible(false);
        if (const char* file = damageIcon(unit, true)) {
            stage_ui::loadImage(icon, file);
            icon->setVisible(true);
        }
    }
    stage_ui::setTextOf(targetPanel_, "species", getLocalString(unit->speciesKey));
    stage_ui::setTextOf(widget(targetPanel_, "box_level"), "number_level", getNumberString(unit->combat.level));
    // Fills the bar at once; otherwise the panel would show the last target's health until the
    // next tick.
    showTargetMonsterHpProgress();
}

void StagePlayHUDLayer::showTargetMonsterHpProgress() {
    if (!targetPanel_) return;
    B2DBodyNode* t = target_.get();
    if (!t) {
        // The target left the battle: its panel goes with it.
        if (targetPanel_->isVisible()) hideTargetMonsterInfo();
        return;
    }
    // A unit whose maximum health is 0 gives 0 percent here, not a division by zero.
    const float p = percentOf(t->combat.hp, t->combat.maxHp);
    setBarPercent(targetHpBar_, p);
    if (p > 0.f) show(targetHpBar_, true);
}

void StagePlayHUDLayer::hideTargetMonsterInfo() {
    show(targetPanel_, false);
    target_.reset();
}

void StagePlayHUDLayer::showBossCombatInfo(const std::string& monsterUnitId) {
    UnitWorld* w = world_ ? world_->unitWorld() : nullptr;
    B2DBodyNode* found = nullptr;
    if (w)
        for (B2DBodyNode* m : w->monsterList())
            if (m && !m->removed && m->unitId == monsterUnitId) {
                found = m;
                break;
            }
    // Without a live monster of this id just the small boss panel is hidden. A boss HUD that is
    // already showing stays, and boss_ is not changed.
    if (!found) {
        show(bossPanel_, false);
        return;
    }
    // world_ needs no test here: a monster can have been found only through it.
    world_->setBossId(monsterUnitId);
    world_->showSpineAnimation(0);
    // The boss flag is read after this call, so the order has to stay.
    found->checkIsMonBoss(monsterUnitId);
    if (found->boss) {
        boss_ = found;
        showBossInfoHud();
    }
}

// Fills the boss panel for boss_. The layout's own gauge is hidden and serves as the pattern for a
// ProgressTimer, which is made the first time and used again for later bosses.
void StagePlayHUDLayer::showBossInfoHud() {
    B2DBodyNode* b = boss_.get();
    if (!bossHud_ || !b) return;
    eng::Node* info = eng::ui::requireByPath(bossHud_, "base/bossinfo_panel");
    if (!info) return;
    stage_ui::setTextOf(info, "name", b->nameKey);
    stage_ui::setTextOf(info, "species", b->speciesKey);
    if (eng::Node* icon = widget(info, "icon_attribute")) {
        icon->setVisible(false);
        if (const char* file = damageIcon(b, false)) {
            stage_ui::loadImage(icon, file);
            icon->setVisible(true);
        }
    }
    if (eng::Node* gauge = widget(info, "gauge_hp")) {
        gauge->setVisible(false);
        if (!bossBar_) {
            if (auto* sprite = eng::Sprite::create("Res/gauge/gauge_boss_hp.png")) {
                bossBar_ = eng::ProgressTimer::create(sprite);
                bossBar_->setType(eng::ProgressTimer::Type::Bar);
                // With the midpoint on the left edge and change along X alone, the bar empties
                // from right to left.
                bossBar_->setMidpoint({0.f, 0.5f});
                bossBar_->setBarChangeRate({1.f, 0.f});
                bossBar_->setAnchorPoint(gauge->getAnchorPoint());
                bossBar_->setPosition(gauge->getPosition());
                bossBar_->setScaleX(gauge->getScaleX());
                bossBar_->setScaleY(gauge->getScaleY());
                // Added to the gauge's own parent at the same z order, because the copied position
                // is measured in that parent.
                gauge->getParent()->addChild(bossBar_, gauge->getLocalZOrder());
            } else {
                eng::reportMissingLookup(eng::LookupKind::File, "Res/gauge/gauge_boss_hp.png", kBossLayout);
            }
        }
        // A full bar to begin with, which also clears what the last boss left behind. The next
        // tick sets the real value through setBossMonHpGauge.
        if (bossBar_) bossBar_->setPercentage(100.f);
    }
    bossHud_->setVisible(true);
}

void StagePlayHUDLayer::setBossMonHpGauge() {
    B2DBodyNode* b = boss_.get();
    // The boss has left the battle: its HUD is hidden once, and later ticks find it hidden and do
    // nothing.
    if (!b) {
        if (bossHud_ && bossHud_->isVisible()) hideBossCombatInfo();
        return;
    }
    if (!bossBar_) return;
    if (eng::Node* info = eng::ui::findByPath(bossHud_, "base/bossinfo_panel")) {
        stage_ui::setTextOf(info, "name", b->nameKey);
        stage_ui::setTextOf(info, "species", b->speciesKey);
    }
    bossBar_->setPercentage(percentOf(b->combat.hp, b->combat.maxHp));
}

// boss_ is let go as well, so the tick has no boss left to draw.
void StagePlayHUDLayer::hideBossCombatInfo() {
    boss_.reset();
    show(bossHud_, false);
    show(bossPanel_, false);
}

// ---------------------------------------------------------------- skill slots

void StagePlayHUDLayer::setSkillFname(HUD_BOX_PART_HERO_INFO& r) {
    // Entry 0 is the first battle skill, 1 to 3 are the quick slots and 4 is the first dash skill.
    // The entries are emptied first, so one with no skill behind it has an empty id, which the
    // buttons and ticks take as "no skill".
    for (auto& e : r.skills) e = HUD_SKILL_ENTRY();
    _ST_J_HERO_INFO* hero = r.hero;
    if (!hero) return;
    // Reads one row of skill_data: field 0 is the id, 3 the icon and 7 the cooldown in seconds. A
    // missing row is reported and leaves the entry empty.
    auto read = [&](HUD_SKILL_ENTRY& e, const std::string& id) {
        const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("skill_data", id);
        if (!row) {
            eng::reportMissingLookup(eng::LookupKind::TableRow, id, "skill_data");
            return;
        }
        e.skillId = table_text::field(*row, 0);
        e.icon = table_text::field(*row, 3);
        float cd = finiteOr0(records::toFloat(table_text::field(*row, 7)));
        // The reduction is in seconds, not a share. A cooldown of 5 with a reduction of 2 gives 3;
        // with a reduction of 6 the sum would be -1, and 0.1 is used instead.
        if (hero->skillCoolReduce > 0.f) {
            cd -= hero->skillCoolReduce;
            if (cd < 0.f) cd = 0.1f;
        }
        e.cooldown = std::max(0.f, cd);
    };
    if (!hero->batSkills.empty()) read(r.skills[0], hero->batSkills.front().id);
    for (int s = 1; s <= 3; ++s) {
        // quickSlot holds an index into the hero's skills. A slot counts as open while its number
        // is below opslotcount: with a count of 2 just slot 1 is read. An index outside the list
        // leaves the entry empty.
        const int idx = hero->quickSlot[size_t(s)];
        if (s < hero->opslotcount && idx >= 0 && idx < int(hero->skills.size()))
            read(r.skills[size_t(s)], hero->skills[size_t(idx)].id);
    }
    if (!hero->dashSkills.empty()) read(r.skills[4], hero->dashSkills.front().id);
}

// The first call finds the widgets and adds the touch listeners. A later call just puts the slots
// back to their idle look, since slotsBuilt_ keeps it from adding a second listener that would
// fire twice per tap. Slot 4 is the dash.
void StagePlayHUDLayer::init_skill_slot() {
    eng::Node* panel = widget(hideBg_, "skill_panel");
    eng::Node* direct = widget(hideBg_, "skill_panel_direct");
    for (int i = 0; i < 5; ++i) {
        HudSkillSlot& s = slots_[size_t(i)];
        const std::string name = i < 4 ? "box_skill_" + std::to_string(i) : std::string("box_skill_dash");
        if (!slotsBuilt_) {
            s.button = widget(panel, name);
            // A slot missing from the layout keeps a null button, and the methods that place or
            // fill the slots pass over it.
            if (!s.button) continue;
            s.button->setTag(i);
            if (auto* w = dynamic_cast<eng::ui::Widget*>(s.button)) {
                w->setTouchEnabled(true);
                w->addTouchEventListener([this, i](eng::Ref*, eng::ui::TouchEventType t) {
                    if (t == eng::ui::TouchEventType::Ended) boxSkillBtnCallBack(i);
                });
            }
            s.pos = s.button->getPosition();
            s.scale = s.button->getScaleX();
            if (eng::Node* d = widget(direct, name)) {
                // The buttons stay in skill_panel; skill_panel_direct just supplies the places and
                // sizes used while the pad is off. Without a counterpart there the normal place
                // serves for both.
                s.posDirect = d->getPosition();
                s.scaleDirect = d->getScaleX();
            } else {
                s.posDirect = s.pos;
                s.scaleDirect = s.scale;
            }
            s.status = widget(s.button, "box_skill_status");
            s.icon = seek(s.button, "icon_skill");
            s.cancel = seek(s.button, "cancel");
        }
        if (!s.button) continue;
        // The dash stays hidden until changeHeroLeaderSkillSlotPos shows it, which takes the pad
        // and the owned medal.
        if (i == 4) s.button->setVisible(false);
        show(s.icon, false);
        show(s.status, false);
        show(s.cancel, false);
        const eng::Vec2 centre(s.button->getContentSize().width * 0.5f, s.button->getContentSize().height * 0.5f);
        if (!s.mask && s.status) {
            // The mask is a half-clear copy of the slot image that updateLeaderSlot shows while
            // the leader cannot run the skill. It is apart from the status cover, which stands for
            // the short lock after a tap.
            if ((s.mask = eng::Sprite::create(kSlotImage))) {
                s.mask->setAnchorPoint(s.status->getAnchorPoint());
                s.mask->setScale(s.status->getScaleX());
                s.mask->setPosition(s.status->getPosition());
                s.mask->setOpacity(150);
                s.button->addChild(s.mask, 1);
            }
        }
        if (!s.ring && (s.ring = makeRing(kSlotImage, 100.f))) {
            s.ring->setPosition(centre);
            const float sc = s.status ? s.status->getScaleX() : 1.f;
            // The negative X scale mirrors the sweep, as on the rings of the party boxes.
            s.ring->setScaleX(-sc);
            s.ring->setScaleY(sc);
            s.ring->setOpacity(200);
            s.button->addChild(s.ring, 1);
        }
        if (!s.seconds) {
            s.seconds = newSecondsLabel();
            s.seconds->setPosition(centre);
            s.button->addChild(s.seconds, 1);
        }
        show(s.mask, false);
        show(s.ring, false);
        show(s.seconds, false);
    }
    // Set even when a slot was not found, so a missing slot is not looked for again.
    slotsBuilt_ = true;
}

// Fills the five slots from one record, slot i taking skill entry i. A slot with no usable icon is
// dimmed to opacity 100 and stays in its place.
void StagePlayHUDLayer::setSkillIcon(const HUD_BOX_PART_HERO_INFO& r) {
    for (int i = 0; i < 5; ++i) {
        HudSkillSlot& s = slots_[size_t(i)];
        if (!s.button) continue;
        const std::string& icon = r.skills[size_t(i)].icon;
        eng::Node* place = s.icon;
        if (!plainName(icon) || !place) {
            s.button->setOpacity(100);
            continue;
        }
        auto* sprite = eng::Sprite::create("Res/icon/skillicon/" + icon);
        if (!sprite) {
            s.button->setOpacity(100);
            continue;
        }
        sprite->setName("skill_icon_sprite");
        sprite->setScale(place->getScaleX());
        // The icon is cut to the round slot: only where the slot image is not clear.
        eng::Sprite* shape = eng::Sprite::create(kSlotImage);
        if (!shape) {
            // Without the stencil image the icon is shown uncut.
            sprite->setPosition(place->getPosition());
            s.button->addChild(sprite);
            continue;
        }
        shape->setScale(place->getScaleX());
        eng::ClippingNode* clip = eng::ClippingNode::create(shape);
        clip->setName("skill_icon_clip");
        clip->setInverted(false);
        clip->setAlphaThreshold(0.f);
        // The clip carries the position, while the stencil and the icon both stay at its origin;
        // that keeps the icon centred in the round shape.
        clip->setPosition(place->getPosition());
        clip->addChild(sprite);
        s.button->addChild(clip);
    }
}

// Places the slots for the pad option. With the pad, the slots sit at their own places and the
// dash shows just for an owned medal. Without it, slots 0 and 4 are hidden and 1 to 3 move to the
// direct places. It needs the slots built and options_ loaded.
void StagePlayHUDLayer::changeHeroLeaderSkillSlotPos() {
    const bool padShown = options_.vc_pad == 1;
    for (int i = 0; i < 5; ++i) {
        HudSkillSlot& s = slots_[size_t(i)];
        if (!s.button) continue;
        if (padShown) {
            if (i == 0) s.button->setVisible(true);
            if (i == 4) s.button->setVisible(medalOwned());
            s.button->setPosition(s.pos);
            s.button->setScale(s.scale);
        } else {
            if (i == 0 || i == 4) s.button->setVisible(false);
            s.button->setPosition(s.posDirect);
            s.button->setScale(s.scaleDirect);
        }
    }
}

// Runs a leader skill after a tap on its slot. This method does not start the cooldown: it queues
// the skill and starts the short lock, and initSkillBtnTouch sets the cooldown when told that the
// skill started.
void StagePlayHUDLayer::boxSkillBtnCallBack(int slot) {
    if (slot < 0 || slot > 4 || lastStandRunning()) return;
    B2DBodyNode* l = leader();
    if (!l || !l->skillNode()) return;
    _COMBAT_SKILL_INFO* skill = nullptr;
    if (slot == 4) {
        // The dash goes by charges, not by a cooldown, so it needs at least one charge and skips
        // the checks below.
        skill = l->getDashSkillInfo();
        if (!skill || skill->dashCharges < 1) return;
    } else {
        const HUD_SKILL_ENTRY& e = records_[0].skills[size_t(slot)];
        // A visible status cover means the slot is locked, so the cover is part of the logic and
        // not mere decoration.
        if (e.remaining > 0.f || shownNode(slots_[size_t(slot)].status)) return;
        skill = e.skillId.empty() ? nullptr : l->getSelectedSkillInfo(e.skillId);
        if (!skill || !l->isSkillRunEnoughValue(skill)) return;
        if (skill->pattern == kPatternSummon && !GameSkillNode::isAvailableMonSpawn(skill)) return;
        if (skill->pattern == kPatternSwordC && l->swordCTime > 0.f) return;
    }
    // The lock must be exactly 0, which checkHeroLeaderSkillBtnStatus sees to. One skill may
    // already be waiting: a tap with one in the queue makes two, and a tap with two is refused.
    if (skillLock_ != 0.f || l->skillNode()->runQueue.size() > 1) return;
    // Called before the skill is queued, so that the unit has been dealt with before its new skill
    // goes in.
    if (world_) world_->checkMoveStopSkillRun(l);
    l->skillNode()->addRunSkill(skill);
    skillLock_ = kSkillLockTime;
    allSkillBtnNotTouch();
}

// Runs entry 1 of a soldier's record when its box is tapped. There is no shared lock as for the
// leader; the box's own status cover plays that part.
void StagePlayHUDLayer::soldierSkillBtnCallBack(int box) {
    if (lastStandRunning() || box < 1 || box > 3) return;
    HudPartyBox& b = boxes_[size_t(box)];
    if (!b.box) return;
    eng::Node* yellow = keptOr(b.parts.yellow, b.box, "box_yellow");
    eng::Node* status = keptOr(b.parts.status, b.box, "box_hero_status");
    // Turns away a box that holds no hero, one whose skill is still under way, and one whose
    // soldier is waiting for a revive.
    if (!shownNode(yellow) || shownNode(status) || shownNode(b.reviveRing)) return;
    const HUD_SKILL_ENTRY& e = records_[size_t(box)].skills[1];
    if (e.skillId.empty() || e.remaining > 0.f) return;
    B2DBodyNode* soldier = unitOfBox(box);
    if (!soldier || !soldier->skillNode()) return;
    _COMBAT_SKILL_INFO* skill = soldier->getSelectedSkillInfo(e.skillId);
    if (!skill || !soldier->isSkillRunEnoughValue(skill)) return;
    if (skill->pattern == kPatternSummon && !GameSkillNode::isAvailableMonSpawn(skill)) return;
    if (world_) world_->checkMoveStopSkillRun(soldier);
    soldier->skillNode()->addRunSkill(skill);
    // Keeps soldierSkCooldownProgressPercentage from taking the cover away in the next tick, while
    // the cooldown is still 0 because the skill has not started. initSoldierSkillBtnTouch hides
    // the cover, and the tick clears this flag at the end of the cooldown.
    b.skillRunning = true;
    show(status, true);
    show(keptOr(b.parts.skillIcon, yellow, "icon_skill"), false);
    GamePlayCommonInfo::getInstance()->checkAchievementHeroSkillRun();
}

void StagePlayHUDLayer::pressGiantButton() {
    if (world_) world_->showGiantHero();
}

void StagePlayHUDLayer::pressGiantSkillButton() {
    B2DBodyNode* giant = world_ ? world_->firstGiant() : nullptr;
    if (!giant || !giant->skillNode() || giant->combat.skills.empty()) return;
    _COMBAT_SKILL_INFO& skill = giant->combat.skills.front();
    // An empty id or "-1" means the giant has no skill to run.
    if (skill.id.empty() || skill.id == "-1") return;
    giant->skillNode()->addRunSkill(&skill);
}

// For slots 0 to 3 the covers also block the taps, since boxSkillBtnCallBack refuses a slot whose
// cover is visible.
void StagePlayHUDLayer::allSkillBtnNotTouch() {
    for (auto& s : slots_) show(s.status, true);
}

void StagePlayHUDLayer::allSkillBtnTouch() {
    for (auto& s : slots_) show(s.status, false);
}

void StagePlayHUDLayer::checkHeroLeaderSkillBtnStatus(float dt) {
    if (skillLock_ <= 0.f) return;
    skillLock_ -= std::max(0.f, finiteOr0(dt));
    if (skillLock_ <= 0.f) {
        // The rest is set to exactly 0 because boxSkillBtnCallBack tests for != 0. With 0.01 left
        // and a frame of 0.016 the sum is -0.006, and left so it would keep the slots locked.
        skillLock_ = 0.f;
        allSkillBtnTouch();
    }
}

// Starts the cooldown of a leader skill. Nothing happens when the skill did not start or the party
// slot is not the one in box 0. If the same skill sits in several slots, they all start together.
void StagePlayHUDLayer::initSkillBtnTouch(int partySlot, const std::string& skillId, bool started) {
    if (!started || records_[0].partySlot != partySlot || partySlot < 0) return;
    B2DBodyNode* l = unitOfBox(0);
    const float a = l ? l->combat.upgradeRatio[kSkillCoolRatioA] : 0.f;
    const float b = l ? l->combat.upgradeRatio[kSkillCoolRatioB] : 0.f;
    for (int j = 0; j < 4; ++j) {
        HUD_SKILL_ENTRY& e = records_[0].skills[size_t(j)];
        if (e.skillId.empty() || e.skillId != skillId) continue;
        // The two shares are both taken from the full cooldown: 10 seconds with 0.1 and 0.2 give
        // 10 - 1 - 2 = 7. Shares that add up to more than 1 give 0.
        e.remaining = std::max(0.f, e.cooldown - e.cooldown * a - e.cooldown * b);
        if (noSkillCost) e.remaining = std::min(e.remaining, 1.f);
        if (e.cooldown > 0.f) setSkCooldownProgressPercentage(j, 100.f, e.remaining, true);
    }
}

void StagePlayHUDLayer::initSoldierSkillBtnTouch(int partySlot, const std::string& skillId, bool started) {
    const int box = getPartyHeroSlotIndex(partySlot);
    if (box < 1 || box > 3) return;
    const HudPartyBox& b = boxes_[size_t(box)];
    // The cover goes before the checks, so a skill that did not start frees the box too and does
    // not leave it locked.
    show(keptOr(b.parts.status, b.box, "box_hero_status"), false);
    HUD_SKILL_ENTRY& e = records_[size_t(box)].skills[1];
    if (!started || e.skillId != skillId) return;
    // Soldiers' cooldowns are shortened by the leader's ratios, not by their own. The two are
    // added: 0.1 and 0.2 make 10 seconds into 7.
    B2DBodyNode* l = unitOfBox(0);
    const float cd = l ? l->combat.upgradeRatio[kSoldierCoolRatioC] + l->combat.upgradeRatio[kSoldierCoolRatioD] : 0.f;
    e.remaining = std::max(0.f, cd > 0.f ? e.cooldown * (1.f - cd) : e.cooldown);
    if (noSkillCost) e.remaining = std::min(e.remaining, 1.f);
    if (e.cooldown > 0.f) soldierSkCooldownProgressPercentage(box, 100.f, e.remaining, true);
}

void StagePlayHUDLayer::setSkCooldownProgressPercentage(int slot, float percent, float remaining, bool showLabel) {
    if (slot < 0 || slot > 4) return;
    HudSkillSlot& s = slots_[size_t(slot)];
    if (s.ring) s.ring->setPercentage(std::clamp(finiteOr0(percent), 0.f, 100.f));
    if (s.seconds) s.seconds->setString(oneDecimal(remaining));
    // A percentage above 0 means the cooldown is running; at 0 the ring and the seconds go away
    // together.
    const bool on = percent > 0.f;
    show(s.ring, on);
    show(s.seconds, on && showLabel);
}

// Redraws a soldier's box. When the skill can be run, the ring and seconds follow the cooldown,
// and once both the ring and the cover are gone the icon and the ready mark appear. When it
// cannot, the caller passes 100: a full ring without seconds, and the method ends before the icon
// is touched.
void StagePlayHUDLayer::soldierSkCooldownProgressPercentage(int box, float percent, float remaining, bool enoughMp) {
    if (box < 0 || box > 3) return;
    HudPartyBox& b = boxes_[size_t(box)];
    if (!b.box) return;
    eng::Node* readyMark = keptOr(b.parts.ready, b.box, "ready");
    // Hidden up front and shown again at the end if the box turns out to be ready, so that the
    // early return below leaves it hidden.
    show(readyMark, false);
    if (b.ring) b.ring->setPercentage(std::clamp(finiteOr0(percent), 0.f, 100.f));
    if (b.seconds) b.seconds->setString(oneDecimal(remaining));
    eng::Node* status = keptOr(b.parts.status, b.box, "box_hero_status");
    if (percent > 0.f) {
        show(b.ring, true);
        show(b.seconds, enoughMp);
    } else {
        show(b.ring, false);
        show(b.seconds, false);
        // With skillRunning set the cover stays: the ring is empty then because the cooldown has
        // not begun, not because it is over.
        if (enoughMp && !b.skillRunning) show(status, false);
    }
    if (!enoughMp) return;
    const bool ready = !shownNode(b.ring) && !shownNode(status);
    show(keptOr(b.parts.skillIcon, keptOr(b.parts.yellow, b.box, "box_yellow"), "icon_skill"), ready);
    show(readyMark, ready);
}

void StagePlayHUDLayer::updateLeaderSlot(int j, B2DBodyNode* hero, const HUD_SKILL_ENTRY& e) {
    HudSkillSlot& s = slots_[size_t(j)];
    // A missing leader is masked the same way as one that cannot run the skill.
    show(s.mask, !hero || !hero->isSkillRunEnoughValue(e.skillId));
    setSkCooldownProgressPercentage(j, percentOf(e.remaining, e.cooldown), e.remaining, true);
}

void StagePlayHUDLayer::skillCooldownProgressFrameTickUpdate(float dt) {
    dt = std::max(0.f, finiteOr0(dt));
    for (int box = 0; box < 4; ++box)
        for (int j = 0; j < 4; ++j) {
            HUD_SKILL_ENTRY& e = records_[size_t(box)].skills[size_t(j)];
            if (e.remaining <= 0.f) continue;
            // A countdown still at its full value waits while the cover of slot j is visible, and
            // starts once the lock is over.
            if (shownNode(slots_[size_t(j)].status) && e.remaining == e.cooldown) continue;
            e.remaining = std::max(0.f, e.remaining - dt);
        }
    B2DBodyNode* l = unitOfBox(0);
    for (int j = 0; j < 4; ++j) {
        const HUD_SKILL_ENTRY& e = records_[0].skills[size_t(j)];
        if (!e.skillId.empty()) updateLeaderSlot(j, l, e);
    }
}

void StagePlayHUDLayer::soldierSkillCooldownProgressFrameTickUpdate(float dt) {
    dt = std::max(0.f, finiteOr0(dt));
    for (int box = 1; box < 4; ++box) {
        HUD_BOX_PART_HERO_INFO& r = records_[size_t(box)];
        HudPartyBox& b = boxes_[size_t(box)];
        if (r.unitId.empty() || !b.box) continue;
        B2DBodyNode* soldier = unitOfBox(box);
        // A unit that is no longer in the hero list counts as dead, so its revive countdown runs
        // on without it.
        const int state = soldier && soldier->ai() ? soldier->ai()->state : AI_STAT_DEAD;
        if (state == AI_STAT_DEAD || state == AI_STAT_VANISH) {
            show(b.seconds, false);
            if (b.reviveTime > 0.f) {
                b.reviveTime = std::max(0.f, b.reviveTime - dt);
                // The ring is measured against the full revive time, so a revive shortened to 60
                // percent of it counts down from 60.
                if (b.reviveRing) b.reviveRing->setPercentage(b.reviveTime / kReviveFullTime * 100.f);
                // Reached once per fall: the time is now 0, and the test above keeps later ticks
                // from asking for another revive.
                if (b.reviveTime <= 0.f) {
                    if (world_) world_->oneSoldierRevive(r.unitId);
                    show(b.reviveRing, false);
                    show(keptOr(b.parts.dead, b.box, "dead"), false);
                }
            }
            continue;
        }
        HUD_SKILL_ENTRY& e = r.skills[1];
        eng::Node* status = keptOr(b.parts.status, b.box, "box_hero_status");
        // As for the leader, a cooldown still at its full value does not begin while the box's
        // cover is visible.
        if (e.remaining > 0.f && !(shownNode(status) && e.remaining == e.cooldown)) {
            e.remaining = std::max(0.f, e.remaining - dt);
            if (e.remaining <= 0.f) b.skillRunning = false;
        }
        // soldier is not null here: a missing one was given the dead state above, and the loop has
        // moved on.
        if (soldier->isSkillRunEnoughValue(e.skillId))
            soldierSkCooldownProgressPercentage(box, percentOf(e.remaining, e.cooldown), e.remaining, true);
        else
            soldierSkCooldownProgressPercentage(box, 100.f, e.remaining, false);
    }
}

void StagePlayHUDLayer::changeSkillCollTimeByRunRecoverMp() {
    for (int box = 0; box < 4; ++box) {
        HUD_BOX_PART_HERO_INFO& r = records_[size_t(box)];
        if (r.unitId.empty()) continue;
        B2DBodyNode* hero = unitOfBox(box);
        for (int j = 0; j < 4; ++j) {
            HUD_SKILL_ENTRY& e = r.skills[size_t(j)];
            if (e.skillId.empty() || e.remaining <= 0.f) continue;
            // Takes a quarter of the full cooldown off what is left, not a quarter of the rest: of
            // 8 seconds with 5 left, 3 remain; with 1.5 left the skill is ready.
            e.remaining = std::max(0.f, e.remaining - e.cooldown * 0.25f);
            updateLeaderSlot(j, hero, e);
        }
    }
}

// Drops a soldier's cooldown and tells whether there was one to drop. The hero in party slot 0 is
// refused. The ring is not touched here; the next tick redraws it from the new value.
bool StagePlayHUDLayer::initSoldierSkillCooldTime(const std::string& unitId) {
    const int box = getPartyHeroSlotIndex(unitId);
    if (box < 0) return false;
    HUD_BOX_PART_HERO_INFO& r = records_[size_t(box)];
    if (r.partySlot == 0 || !r.hero || r.skills[1].remaining <= 0.f) return false;
    r.skills[1].remaining = 0.f;
    return true;
}

// Draws a share from 0 to 1 on the ring of box 0, the leader's: 0.35 gives 35 percent, and more
// than 1 stays at 100. At 0, below it, or for a value that is not finite, the ring goes and the
// ready mark returns.
void StagePlayHUDLayer::setVasharnSkillCooldownProgress(float fraction) {
    HudPartyBox& b = boxes_[0];
    if (!b.box) return;
    fraction = finiteOr0(fraction);
    if (fraction > 0.f) {
        show(keptOr(b.parts.ready, b.box, "ready"), false);
        if (b.ring) {
            b.ring->setPercentage(std::min(100.f, fraction * 100.f));
            b.ring->setVisible(true);
        }
    } else {
        show(b.ring, false);
        show(keptOr(b.parts.ready, b.box, "ready"), true);
    }
}

// ---------------------------------------------------------------- tick

void StagePlayHUDLayer::checkAttackedMonsterInfo(float dt) {
    if (attackedTime_ <= 0.f) return;
    attackedTime_ -= std::max(0.f, finiteOr0(dt));
    if (attackedTime_ <= 0.f) {
        attackedTime_ = 0.f;
        show(attackedPanel_, false);
    }
}

// One tick of the HUD. dt is passed on as it comes: the countdowns of this class turn a negative
// or non-finite value into 0 themselves, while the pad hooks get it unchanged.
void StagePlayHUDLayer::hudframeTickUpdate(float dt, int heldKeys) {
    checkScreenEffAniNode();
    skillCooldownProgressFrameTickUpdate(dt);
    soldierSkillCooldownProgressFrameTickUpdate(dt);
    showTargetMonsterHpProgress();
    setBossMonHpGauge();
    checkHeroLeaderSkillBtnStatus(dt);
    if (padHooks_) padHooks_->holdBtnFrameTickUpdate(dt, heldKeys);
    checkAttackedMonsterInfo(dt);
}

// ---------------------------------------------------------------- dash gauge and banner

void StagePlayHUDLayer::findDashGaugeParts(eng::Node* gauge) {
    for (size_t i = 0; i < DashGauge::kPips; ++i) {
        const std::string n = std::to_string(i);
        dash_.bg[i] = seek(gauge, "bg_" + n);
        dash_.pip[i] = seek(gauge, "p_" + n);
    }
    // Set last, since a filled gauge pointer is what dashGauge takes as the sign that the parts
    // have been looked up.
    dash_.gauge = gauge;
}

// Finds the parts now if the setup did not, and gives null when the layout has no dash gauge.
const StagePlayHUDLayer::DashGauge* StagePlayHUDLayer::dashGauge() {
    if (!dash_.gauge) {
        eng::Node* gauge = widget(hideBg_, "gauge_dash_back");
        if (!gauge) return nullptr;
        findDashGaugeParts(gauge);
    }
    return &dash_;
}

void StagePlayHUDLayer::setDashGauge() {
    B2DBodyNode* l = unitOfBox(0);
    _COMBAT_SKILL_INFO* dash = l ? l->getDashSkillInfo() : nullptr;
    if (!dash || dash->dashMaxCharges <= 0) return;
    const DashGauge* d = dashGauge();
    if (!d) return;
    eng::Node* gauge = d->gauge;
    gauge->setVisible(medalOwned());
    // The layout has kPips places, so a larger number of charges is cut to that.
    const int maxCharges = std::min(dash->dashMaxCharges, int(DashGauge::kPips));
    float lastRight = 0.f;
    for (int i = 0; i < int(DashGauge::kPips); ++i) {
        if (eng::Node* bg = d->bg[size_t(i)]) {
            bg->setVisible(i < maxCharges);
            if (i < maxCharges) lastRight = bg->getBoundingBox().getMaxX();
        } else {
            eng::reportMissingLookup(eng::LookupKind::Widget, "bg_" + std::to_string(i), kLayout);
        }
        show(d->pip[size_t(i)], false);
    }
    // Moves the gauge right by the width of the unused places, so that the last used one ends 10
    // units before the old right edge. With a width of 200 and the last place ending at 130 the
    // shift is 200 - 140 = 60. It is added to the gauge's present position.
    gauge->setPositionX(gauge->getPositionX() + gauge->getContentSize().width - (lastRight + 10.f));
    // The dash is covered to begin with; checkLeaderDashGaugeAni uncovers it when there is a
    // charge.
    show(slots_[4].status, true);
}

// Draws the charges: pips below the count are shown, the next one blinks while it recharges, the
// rest are hidden. With 1 charge of 3 and recharging, pip 0 is shown, pip 1 blinks and pip 2 is
// hidden.
void StagePlayHUDLayer::checkLeaderDashGaugeAni(B2DBodyNode* l) {
    _COMBAT_SKILL_INFO* dash = l ? l->getDashSkillInfo() : nullptr;
    const DashGauge* d = dashGauge();
    if (!dash || !d) return;
    const int maxCharges = std::min(dash->dashMaxCharges, int(DashGauge::kPips));
    for (int i = 0; i < maxCharges; ++i) {
        eng::Node* pip = d->pip[size_t(i)];
        if (!pip) continue;
        // Ends a blink from an earlier call; without this, repeated calls would pile blinks up on
        // the same pip.
        pip->stopAllActions();
        if (i < dash->dashCharges) {
            pip->setVisible(true);
        } else if (i == dash->dashCharges && dash->dashRecharging) {
            pip->setVisible(true);
            // Fades of length 0 switch the opacity at once: 0.5 seconds on, then 0.3 seconds off.
            pip->runAction(eng::RepeatForever::create(eng::Sequence::create(
                {eng::FadeTo::create(0.f, 255), eng::DelayTime::create(0.5f), eng::FadeTo::create(0.f, 0),
                 eng::DelayTime::create(0.3f)})));
        } else {
            pip->setVisible(false);
        }
    }
    show(slots_[4].status, dash->dashCharges < 1);
}

// False for two skill ids, which get the long banner with the illustration even when the leader
// runs them.
bool StagePlayHUDLayer::checkShowLeaderSkillNameType(const std::string& skillId) {
    return skillId != "sk_sc_swd0" && skillId != "sk_sc_swd1";
}

// Shows the skill's name in one of two styles. The short one, for the leader's skills other than
// the two long-style ones, is text alone for 2.5 seconds. The long one slides the illustration in,
// fades the text and back in, lasts 3.3 seconds and asks the scene for a camera pan. The sc_sk_eff
// option turns both off.
void StagePlayHUDLayer::showSkillName(const std::string& unitId, const std::string& skillId) {
    eng::Node* banner = keptOr(banner_, hideBg_, "hero_skill_panel");
    const int box = getPartyHeroSlotIndex(unitId);
    if (options_.sc_sk_eff != 1 || !banner || box < 0) return;
    const bool isLeader = box == getPartyHeroSlotLeaderIndex();
    const bool shortStyle = isLeader && checkShowLeaderSkillNameType(skillId);
    eng::Node* illust = widget(banner, "illust");
    eng::Node* bg = widget(banner, "bg");
    _ST_J_HERO_INFO* hero = records_[size_t(box)].hero;
    if (shortStyle || !hero) {
        show(illust, false);
        show(bg, false);
    } else {
        if (illust) {
            if (plainName(hero->CharIllust)) stage_ui::loadImage(illust, "Res/illust/" + hero->CharIllust);
            illust->stopAllActions();
            illust->setVisible(true);
            // Starts one full width left of the parent's origin at the resting height, then slides
            // to the place kept by initHud.
            illust->setPosition({-illust->getContentSize().width, illustHome_.y});
            illust->runAction(eng::MoveTo::create(0.3f, illustHome_));
        }
        show(bg, true);
    }
    std::string name;
    if (const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("skill_data", skillId)) {
        const std::string key = table_text::field(*row, 1);
        // A key of "-1" means the skill has no name, and the banner's text is then empty.
        if (key != "-1") name = getLocalString(key);
    }
    if (name == "-1") name.clear();
    // The layout has two text widgets: text_skill for English and text_skill_ko for the other
    // languages.
    const bool english = getLanguageType() == "en";
    eng::Node* text = widget(banner, "text_skill");
    eng::Node* textKo = widget(banner, "text_skill_ko");
    show(text, english);
    show(textKo, !english);
    if (eng::Node* t = english ? text : textKo) stage_ui::setText(t, name.substr(0, 255));
    // Cancels the hide timer of the banner before. Without this, a second skill 2 seconds after
    // the first would lose its name after half a second.
    banner->stopAllActions();
    banner->setVisible(true);
    if (shortStyle) {
        // A long banner sets this text to opacity 0 for its fade-in, so the short one puts it back
        // to full.
        if (text) text->setOpacity(255);
        banner->runAction(eng::Sequence::create({eng::DelayTime::create(2.5f), eng::CallFunc::create([this] { hideSkillName(); })}));
        return;
    }
    for (eng::Node* n : {text, bg})
        if (n) {
            n->stopAllActions();
            n->setOpacity(0);
            n->runAction(eng::FadeTo::create(0.3f, 255));
        }
    banner->runAction(eng::Sequence::create({eng::DelayTime::create(3.3f), eng::CallFunc::create([this] { hideSkillName(); })}));
    if (world_) world_->skillNameCameraPan(unitOfBox(box), skillId);
}

void StagePlayHUDLayer::hideSkillName() { show(keptOr(banner_, hideBg_, "hero_skill_panel"), false); }

// ---------------------------------------------------------------- waves and weekly targets

void StagePlayHUDLayer::showWaveInfoPopUp() {
    // One popup at a time: a wave that follows quickly replaces the last one's popup.
    removeWaveInfoPopUpNode();
    _ST_STAGE_PLAY* play = getStagePlayP();
    UnitWorld* w = world_ ? world_->unitWorld() : nullptr;
    if (!play) return;
    // The counters are set before the wave begins, as waveReadyAniEnd, which runs later, is what
    // starts it.
    play->waveTarget = w ? int(w->monsterList().size()) : 0;
    play->waveKilled = 0;
    // This panel is shared with showWeeklyTargetInfo, so the kill and target lines are hidden
    // here. showWaveKillMonsterNum brings the kill line back.
    eng::Node* panel = partOr(wavePanel_, hideBg_, "wave_info_panel");
    show(panel, true);
    stage_ui::setTextOf(panel, "mon_info", getLocalString("Kill"));
    show(widget(panel, "mon_info"), false);
    show(widget(panel, "mon_txt"), false);
    stage_ui::setTextOf(panel, "target_info", getLocalString("Target"));
    show(widget(panel, "target_info"), false);
    show(widget(panel, "target_txt"), false);
    stage_ui::setTextOf(panel, "wave_info", getLocalString("Wave"));
    show(widget(panel, "wave_info"), true);
    // The wave index counts from 0 and is moved on later, in waveReadyAniEnd, so the wave being
    // announced is index + 1, and + 2 as people count. Index 1 of 5 waves reads "3 / 5".
    const int number = play->currentWaveIndex + 2;
    stage_ui::setTextOf(panel, "wave_txt", eng::formatText("%d / %d", number, play->waveCount));
    show(widget(panel, "wave_txt"), true);

    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/part_wave_text.csb");
    if (!popup) {
        // Without its popup the wave still starts.
        if (world_) world_->waveReadyAniEnd();
        return;
    }
    addChild(popup, 3);
    wavePopup_ = popup;
    stage_ui::setTextOf(popup, "text_wave", eng::formatText("Wave %d", number));
    eng::Node* point = eng::ui::requireByPath(popup, "base/num_point");
    auto* sk = eng::SkeletonNode::createWithFiles("Res/effects/skill_effect/ready_wave.json",
                                                  "Res/effects/skill_effect/ready_wave.atlas");
    if (!sk || !point) {
        // Without its animation the wave starts at once; the popup goes after its text.
        if (world_) world_->waveReadyAniEnd();
        // The delayed call holds a weak reference, so it does nothing if the HUD has gone by then.
        scheduleOnce([s = eng::WeakRef<StagePlayHUDLayer>(this)](float) { if (s) s.get()->removeWaveInfoPopUpNode(); },
                     1.f, "wave_popup_end");
        return;
    }
    sk->setPosition(point->getPosition());
    point->getParent()->addChild(sk);
    eng::WeakRef<StagePlayHUDLayer> self(this);
    // The wave starts at an event inside the animation, before its end; the popup stays until the
    // complete listener below takes it away.
    sk->setEventListener([self](eng::skel::TrackEntry&, const eng::skel::Event& e) {
        if (self && e.name() == "ready_ani_end" && self.get()->world_) self.get()->world_->waveReadyAniEnd();
    });
    sk->setCompleteListener([self](eng::skel::TrackEntry&, int) {
        // Removal is put off to the scheduler, because taking the popup away here would destroy
        // the skeleton while it is still inside its own callback.
        if (self) self.get()->scheduleOnce([s = self](float) { if (s) s.get()->removeWaveInfoPopUpNode(); }, 0.f, "wave_popup_end");
    });
    // Started after both listeners are set, so that neither the event nor the end can be missed.
    sk->setAnimation(0, "stand", false);
}

void StagePlayHUDLayer::removeWaveInfoPopUpNode() {
    if (eng::Node* n = wavePopup_.get()) n->removeFromParent();
    wavePopup_.reset();
}

// Shows kills against the target and turns on the two lines that showWaveInfoPopUp left hidden.
void StagePlayHUDLayer::showWaveKillMonsterNum() {
    const _ST_STAGE_PLAY* play = getStagePlayP();
    eng::Node* panel = keptOr(wavePanel_, hideBg_, "wave_info_panel");
    if (!play || !panel) return;
    show(widget(panel, "mon_info"), true);
    show(widget(panel, "mon_txt"), true);
    stage_ui::setTextOf(panel, "mon_txt", eng::formatText("%d / %d", play->waveKilled, play->waveTarget));
}

void StagePlayHUDLayer::showWeeklyTargetInfo(const std::vector<std::string>& ids, const std::string& titleKey) {
    eng::Node* panel = partOr(wavePanel_, hideBg_, "wave_info_panel");
    _ST_STAGE_PLAY* play = getStagePlayP();
    if (!panel || !play) return;
    panel->setVisible(true);
    stage_ui::setTextOf(panel, "mon_info", getLocalString("Kill"));
    stage_ui::setTextOf(panel, "wave_info", getLocalString("Wave"));
    // The wave and kill lines share the panel with the weekly targets and give way to them.
    for (const char* n : {"mon_info", "mon_txt", "wave_info", "wave_txt"}) show(widget(panel, n), false);
    stage_ui::setTextOf(panel, "target_info", getLocalString(titleKey).substr(0, 255));
    show(widget(panel, "target_info"), true);
    show(widget(panel, "target_txt"), true);
    // The count starts at 0 of the ids given: three ids read "0 / 3".
    stage_ui::setTextOf(panel, "target_txt", eng::formatText("%d / %d", 0, int(ids.size())));
    play->targetCount = 0;
    play->targetTotal = int(ids.size());
    weeklyTargets_.insert(weeklyTargets_.end(), ids.begin(), ids.end());
}

void StagePlayHUDLayer::checkWeeklyTargetInfo(const std::string& flagName) {
    _ST_STAGE_PLAY* play = getStagePlayP();
    if (!play || play->targetTotal < 1) return;
    // Flags that are not weekly targets are passed over. A flag that counts stays in the list, so
    // the same flag reported again counts again.
    if (std::find(weeklyTargets_.begin(), weeklyTargets_.end(), flagName) == weeklyTargets_.end()) return;
    eng::Node* panel = keptOr(wavePanel_, hideBg_, "wave_info_panel");
    stage_ui::setTextOf(panel, "target_info", getLocalString("Target"));
    show(widget(panel, "target_info"), true);
    show(widget(panel, "target_txt"), true);
    ++play->targetCount;
    stage_ui::setTextOf(panel, "target_txt", eng::formatText("%d / %d", play->targetCount, play->targetTotal));
}

// ---------------------------------------------------------------- loot

void StagePlayHUDLayer::showGetItemInfo(const std::string& itemId, const std::string& iconFile) {
    (void)itemId;
    eng::Node* loot = widget(hideBg_, "loot_info_panel");
    if (!loot) return;
    // The loot panel shows one kind of loot at a time, so its four parts are hidden before the
    // wanted one is shown.
    for (const char* n : {"box_luckydragon", "box_gold", "first_gold", "item_panel"}) show(widget(loot, n), false);
    loot->setVisible(true);
    eng::Node* items = widget(loot, "item_panel");
    show(items, true);
    eng::Node* item0 = widget(items, "item0");
    show(item0, true);
    show(widget(items, "item1"), false);
    show(widget(items, "item2"), false);
    if (eng::Node* icon = widget(item0, "icon"))
        if (plainName(iconFile)) stage_ui::loadImage(icon, "Res/icon/itemicon/" + iconFile);
    if (item0) {
        // Stops the timer of the item before, which would otherwise hide this one too early; the 3
        // seconds start anew.
        item0->stopAllActions();
        item0->runAction(eng::Sequence::create(
            {eng::DelayTime::create(3.f), eng::CallFunc::create([this, item0] { hideGetItemInfo(item0); })}));
    }
}

void StagePlayHUDLayer::showGetGoldInfo(int gold, int multiplier) {
    (void)gold;
    eng::Node* loot = widget(hideBg_, "loot_info_panel");
    if (!loot) return;
    for (const char* n : {"box_luckydragon", "box_gold", "first_gold", "item_panel"}) show(widget(loot, n), false);
    loot->setVisible(true);
    // The number shown is the battle's gold so far from the world, not the amount just picked up.
    const int earned = world_ ? world_->earnedGold() : 0;
    const float scr = stage_ ? stage_->reward.score.scr : 0.f;
    const float scr2 = stage_ ? stage_->reward.score.scr2 : 0.f;
    eng::Node* chosen = nullptr;
    eng::Node* anchor = nullptr;
    // The progress box is for play types 0 and 1, while the stage's best score is still below scr.
    // Otherwise the plain box with the gold total is used.
    if (playType_ <= 1 && stage_ && float(stage_->bestScore) < scr) {
        chosen = widget(loot, "first_gold");
        anchor = firstGoldAnchor_;
        stage_ui::setTextOf(chosen, "gold_number", std::to_string(earned));
        eng::Node* bar = widget(chosen, "guage");
        eng::Node* win = widget(chosen, "gold_win");
        show(bar, false);
        show(win, false);
        // The bar fills twice, towards scr and then towards scr2. With scr 100 and scr2 300, 50
        // gold gives a white bar at 50 percent, 200 gold a brown one at (200 - 100) / (300 - 100)
        // = 50 percent, and from 300 on the bar gives way to gold_win.
        if (scr > 0.f) {
            const float g = float(earned);
            if (g < scr) {
                show(bar, true);
                if (bar) bar->setColor(eng::Color3B(255, 255, 255));
                setBarPercent(bar, g / scr * 100.f);
            } else if (g < scr2) {
                show(bar, true);
                if (bar) bar->setColor(eng::Color3B(165, 42, 42));
                setBarPercent(bar, scr2 > scr ? (g - scr) / (scr2 - scr) * 100.f : 0.f);
            } else {
                show(win, true);
            }
        }
    } else {
        chosen = widget(loot, "box_gold");
        anchor = boxGoldAnchor_;
        stage_ui::setTextOf(chosen, "bmfont_gold_number", eng::formatText("%d", earned));
    }
    show(chosen, true);
    if (multiplier > 0 && anchor) {
        // Both anchors are emptied, so the new label does not lie over an older one.
        for (eng::Node* a : {boxGoldAnchor_, firstGoldAnchor_})
            if (a) a->removeAllChildren();
        if (auto* label = eng::Label::createWithBMFont("Res/font/skillname_1.fnt", eng::formatText("X%d", multiplier))) {
            label->setName("multiplier");
            label->setAnchorPoint({0.5f, 0.f});
            label->setScale(0.8f);
            anchor->addChild(label);
        }
        // hideGetItemInfo hides the anchors, so a new multiplier has to turn its anchor on again.
        anchor->setVisible(true);
    }
    if (chosen) {
        // As for items, the timer starts anew, so that an older one does not hide this box early.
        chosen->stopAllActions();
        chosen->runAction(eng::Sequence::create(
            {eng::DelayTime::create(3.f), eng::CallFunc::create([this, chosen] { hideGetItemInfo(chosen); })}));
    }
}

// The multiplier anchors are hidden along with the box, whichever kind of loot it was.
void StagePlayHUDLayer::hideGetItemInfo(eng::Node* box) {
    show(box, false);
    show(boxGoldAnchor_, false);
    show(firstGoldAnchor_, false);
}

// ---------------------------------------------------------------- focus line and popup

void StagePlayHUDLayer::showFocuslineEffectNode(const std::string& name) {
    // One effect at a time, and the old one goes even if the new name is refused below.
    removeFocuslineEffectNode();
    if (!plainName(name)) {
        ENG_WARN("focus line: refused the effect name '%s'", name.c_str());
        return;
    }
    const std::string base = "Res/effects/skill_effect/" + name;
    auto* sk = eng::SkeletonNode::createWithFiles(base + ".json", base + ".atlas");
    if (!sk) {
        eng::reportMissingLookup(eng::LookupKind::File, base + ".json", "focus line");
        return;
    }
    auto* holder = eng::Node::create();
    holder->addChild(sk);
    sk->setPosition({640.f, 360.f});
    // The z order of -1 draws the effect behind the HUD's other parts.
    addChild(holder, -1);
    focusLine_ = holder;
    focusLineEnded_ = false;
    eng::WeakRef<StagePlayHUDLayer> self(this);
    sk->setCompleteListener([self](eng::skel::TrackEntry&, int) {
        // Just notes the end. The node is removed by checkScreenEffAniNode in the next tick, so
        // the skeleton is not destroyed inside its own callback.
        if (self) self.get()->focusLineEnded_ = true;
    });
    // When the animation cannot be set, the complete listener would not be called, so the effect
    // is marked as ended here and the next tick clears it away.
    if (!sk->setAnimation(0, "animation", false)) focusLineEnded_ = true;
}

void StagePlayHUDLayer::removeFocuslineEffectNode() {
    if (eng::Node* n = focusLine_.get()) n->removeFromParent();
    focusLine_.reset();
    // Cleared with the node, so that an old end mark cannot remove the next effect at its first
    // tick.
    focusLineEnded_ = false;
}

void StagePlayHUDLayer::checkScreenEffAniNode() {
    if (focusLine_ && focusLineEnded_) removeFocuslineEffectNode();
}

void StagePlayHUDLayer::showCommonMsgPopup(const std::string& kind, const std::string& titleKey, const std::string& textKey) {
    // An open popup is closed first, even when the kind turns out to be unknown and no new one
    // appears.
    removeCommonMsgPopup();
    std::string file;
    if (kind == "popup_common_message")
        file = "Res/popup_common_message.csb";
    else if (kind == "popup_common_feedback")
        file = "Res/popup_common_feedback.csb";
    else
        return;
    eng::Node* popup = eng::ui::LayoutLoader::createNode(file);
    if (!popup) return;
    addChild(popup, 3);
    msgPopup_ = popup;
    eng::Node* box = eng::ui::requireByPath(popup, "base/box_popup_message");
    // The buttons are sought quietly, so a layout may have one of the two. Both do the same.
    for (const char* b : {"button_ok", "button_close"})
        if (eng::Node* button = eng::ui::seekByName(box, b)) stage_ui::onClick(button, [this] { pressCommonMsgPopupCloseBtn(); });
    // A title key of "-1" leaves the title as the layout has it.
    if (titleKey != "-1") {
        stage_ui::setTextOf(box, "text_title", getLocalString(titleKey).substr(0, 255));
        show(eng::ui::seekByName(box, "text_title"), true);
    }
    stage_ui::setTextOf(box, "text_contents", getLocalString(textKey).substr(0, 255));
}

void StagePlayHUDLayer::removeCommonMsgPopup() {
    if (eng::Node* n = msgPopup_.get()) n->removeFromParent();
    msgPopup_.reset();
}

// Closing by button also resumes the battle. removeCommonMsgPopup alone does not, so replacing one
// popup with another leaves the pause as it is.
void StagePlayHUDLayer::pressCommonMsgPopupCloseBtn() {
    removeCommonMsgPopup();
    if (world_) world_->resumeFromPopup();
}
