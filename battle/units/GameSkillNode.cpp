/*
 * Keeps a unit's skill state: the current skill, a bounded queue of skills to run, and the lists
 * of buffs and debuffs with their icons and auras. addBuffOrDeBuffSkill refreshes or adds an entry
 * and makes the icon bar when it is first needed. skillBuffDebuffUpdate counts the entries down,
 * and layoutList then removes the ended ones and moves the icons together. Both lists share one id
 * counter and the rule that one aura is shown at a time. The node must be a child of its unit,
 * because the owner is found through the parent.
 */
#include "battle/units/GameSkillNode.h"

#include <algorithm>

#include "battle/units/B2DBodyNode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitSkeletons.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "data/records/HeroStats.h"
#include "data/records/RecordTables.h"
#include "engine/base/PathName.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {
constexpr float kHeroIcon = 50.f;
constexpr float kUnitIcon = 20.f;
constexpr float kBuffBarRise = 55.f;
}  // namespace

GameSkillNode* GameSkillNode::create() { return eng::createAutoreleased<GameSkillNode>(); }

bool GameSkillNode::init() {
    currentSkill = nullptr;
    buffs.clear();
    debuffs.clear();
    nextBuffId = 0;
    buffBar.reset();
    debuffBar.reset();
    fireAnimation.clear();
    return Node::init();
}

// Looked up on every call and null while the node has no unit as its parent, so callers have to
// test it.
B2DBodyNode* GameSkillNode::unit() const { return dynamic_cast<B2DBodyNode*>(getParent()); }

void GameSkillNode::addRunSkill(_COMBAT_SKILL_INFO* skill) {
    // A skill offered to a full queue is dropped without notice. Duplicates are accepted;
    // checkRunSkillList is there to ask first. The queue holds the pointer, so the skill must
    // outlive its entry.
    if (!skill || runQueue.size() >= kRunQueueMax) return;
    runQueue.push_back({skill});
}

bool GameSkillNode::checkRunSkillList(const std::string& skillId) const {
    for (const auto& r : runQueue)
        if (r.skill && r.skill->id == skillId) return true;
    return false;
}

void GameSkillNode::resetRunSkillInfo() {
    currentSkill = nullptr;
    // The icons go but the bars stay for later entries. nextBuffId is not reset either, so ids
    // given out before are not used again.
    if (auto* b = buffBar.get()) b->removeAllChildren();
    if (auto* b = debuffBar.get()) b->removeAllChildren();
    runQueue.clear();
    buffs.clear();
    debuffs.clear();
}

bool GameSkillNode::isAvailableMonSpawn(const _COMBAT_SKILL_INFO* skill) {
    // A maxAlive below 1 counts as 1: with 0 set and none alive the summon is allowed, with one
    // alive it is not.
    return skill && skill->maySummon != 0 && skill->liveCount < std::max(1, skill->maxAlive);
}

bool GameSkillNode::iconsInHudBox() const { return barsInHud_; }

float GameSkillNode::iconSize() const {
    B2DBodyNode* u = unit();
    return (u && u->kind == UNIT_KIND_HERO) ? kHeroIcon : kUnitIcon;
}

// A hero whose scene has a party box gets the bar in that box; every other case hangs it on this
// node, placed by the hp frame if there is one.
void GameSkillNode::makeBuffOrDebuffIconNode(int kind) {
    if (kind != BUFF_KIND_BUFF && kind != BUFF_KIND_DEBUFF) return;
    B2DBodyNode* u = unit();
    if (!u) return;
    float size = iconSize();
    eng::Node* bar = eng::Node::create();
    bar->setContentSize({size, size});
    UnitScene* scene = u->getWorld() ? u->getWorld()->getStagePlayScenePoint() : nullptr;
    eng::Node* box = (u->kind == UNIT_KIND_HERO && scene) ? scene->getBoxPartyHero(u->partySlot) : nullptr;
    if (box) {
        bar->setAnchorPoint({0.f, 0.f});
        float x = 0.f;
        if (eng::Node* sel = box->getChildByName("box_select")) x = sel->getContentSize().width * sel->getScaleX();
        // The bar starts where the selection frame ends: a width of 80 at scale 0.5 gives x 40.
        // Buffs sit 55 above the debuffs, which clears the hero's 50 high icons.
        bar->setPosition(x, kind == BUFF_KIND_BUFF ? kBuffBarRise : 0.f);
        box->addChild(bar);
        barsInHud_ = true;
    } else {
        bar->setAnchorPoint({0.5f, 0.f});
        float y = 0.f;
        int z = 2;
        if (u->hpFrame) {
            y = u->hpFrame->getPositionY() + u->hpFrame->getContentSize().height * u->hpFrame->getScaleY();
            z = u->hpFrame->getLocalZOrder();
        }
        if (kind == BUFF_KIND_BUFF) y += kBuffBarRise;
        bar->setPosition(u->getContentSize().width * 0.5f, y);
        // A hero without a box still gets a bar, but a hidden one, so the entries work the same
        // and only their icons are unseen.
        if (u->kind == UNIT_KIND_HERO) bar->setVisible(false);
        addChild(bar, z);
    }
    (kind == BUFF_KIND_BUFF ? buffBar : debuffBar) = bar;
}

// Each list holds at most one entry per attribute, so a second effect on the same attribute
// refreshes the first. The row supplies the duration and the icon, while value comes from the
// caller.
void GameSkillNode::addBuffOrDeBuffSkill(const _COMBAT_SKILL_INFO& skill, int damageRow, int attribute, float value,
                                         int kind) {
    if (kind != BUFF_KIND_BUFF && kind != BUFF_KIND_DEBUFF) return;
    if (damageRow < 0 || size_t(damageRow) >= skill.damages.size()) return;
    if (attribute < 0 || attribute >= kAttrCount) return;
    B2DBodyNode* u = unit();
    BuffDebuffList& list = kind == BUFF_KIND_BUFF ? buffs : debuffs;
    eng::WeakRef<eng::Node>& barRef = kind == BUFF_KIND_BUFF ? buffBar : debuffBar;
    // The bar is held weakly, so one that has been destroyed is made anew here. Without a unit
    // there is no bar, and the entry is stored without an icon.
    if (!barRef.get()) makeBuffOrDebuffIconNode(kind);
    const _COMBAT_SKILL_DAMAGE_INFO& row = skill.damages[size_t(damageRow)];
    // 1. duration
    float duration = row.timeBase + float(skill.level) * row.timePerLevel;
    // A base of 5 plus 0.5 per level at level 4 gives 7; an upgrade ratio of 0.2 makes that 8.4.
    // Debuffs do not get this extension.
    if (kind == BUFF_KIND_BUFF && u && u->combat.upgradeRatio[2] > 0.f) duration += duration * u->combat.upgradeRatio[2];
    // 2. refresh
    if (_BUFF_DEBUFF_INFO* e = getOneBuffDebuffInfo(attribute, list)) {
        // The remaining time decides alone: with 6 left, an effect of 5 is ignored even if its
        // value is higher, and one of 8 takes over even if its value is lower.
        if (e->remainingTime < duration) {
            e->skillId = skill.id;
            e->remainingTime = duration;
            if (attribute == kAttrDmgAmplify) {
                // For this attribute value is baseValue times stackCount. With a base of 10 and 3
                // stacks it is 30; a new value of 12 makes it 36, while 8 renews the remaining
                // time and leaves the 30 standing.
                if (value > e->baseValue) {
                    e->value = value * float(e->stackCount);
                    e->duration = duration;
                    e->baseValue = value;
                }
            } else {
                e->value = value;
            }
        }
        return;
    }
    // 3. new entry
    _BUFF_DEBUFF_INFO e;
    e.id = nextBuffId++;
    e.skillId = skill.id;
    e.remainingTime = duration;
    e.value = value;
    e.attribute = attribute;
    e.baseValue = value;
    e.duration = duration;
    // 4. icon
    eng::Node* bar = barRef.get();
    if (bar && row.icon != "-1" && !row.icon.empty() && eng::isPlainRelativePath(row.icon)) {
        if (eng::Sprite* icon = eng::Sprite::create("Res/icon/skillicon/" + row.icon)) {
            float size = iconSize();
            // The entry is not in the list yet, so its size is the new icon's index: the third
            // entry of a monster goes to x 40 and widens the bar to 60. Entries without an icon
            // count here too, until layoutList closes the gap.
            float n = float(list.size());
            icon->setAnchorPoint({0.f, 0.f});
            const eng::Size cs = icon->getContentSize();
            if (cs.width > 0.f && cs.height > 0.f) icon->setScale(size / cs.width, size / cs.height);
            icon->setPosition(n * size, 0.f);
            bar->addChild(icon);
            bar->setContentSize({(n + 1.f) * size, size});
            e.icon = icon;
        }
    }
    // 5. aura
    std::string auraName = records::tableField("skill_buff_aura_data", getAttrKeyWithNumber(attribute),
                                               kind == BUFF_KIND_BUFF ? 1 : 2);
    if (auraName != "-1" && !auraName.empty()) addBuffDebuffAuraAni(&e.aura, auraName);
    // 6.
    list.push_back(e);
    // Has to follow the push_back, because checkShowAruaAni searches the lists: called earlier it
    // would hide the other auras and not find the new one.
    if (e.aura) checkShowAruaAni(e.id);
}

void GameSkillNode::addBuffDebuffAuraAni(eng::SkeletonNode** aura, const std::string& skeletonName) {
    // Cleared first, so the caller is left with null on the exits below where no aura is made.
    if (aura) *aura = nullptr;
    B2DBodyNode* u = unit();
    if (!u || !aura) return;
    eng::SkeletonNode* sk = createSkillEffectSkeleton(u->getWorld(), skeletonName);
    if (!sk) return;
    if (eng::SkeletonNode* shown = u->shownSkeleton()) sk->setScale(shown->getScaleX(), shown->getScaleY());
    playSkeletonAnimation(sk, "stand", true);
    sk->setPosition(u->centre());
    // Starts hidden; checkShowAruaAni decides which single aura is seen.
    sk->setVisible(false);
    u->addChild(sk, -1);
    *aura = sk;
}

// An id of 0 or more shows that entry's aura and hides the others in both lists. A negative id
// only fills a gap: if no aura is visible, the one with the most time left is shown, so 7 wins
// over 3.
void GameSkillNode::checkShowAruaAni(int entryId) {
    if (entryId >= 0) {
        for (auto* list : {&buffs, &debuffs})
            for (auto& e : *list)
                if (e.aura) e.aura->setVisible(e.id == entryId);
        return;
    }
    _BUFF_DEBUFF_INFO* longest = nullptr;
    for (auto* list : {&buffs, &debuffs})
        for (auto& e : *list) {
            if (!e.aura) continue;
            if (e.aura->isVisible()) return;
            if (!longest || e.remainingTime > longest->remainingTime) longest = &e;
        }
    if (longest) longest->aura->setVisible(true);
}

void GameSkillNode::check_icon_time_animation(_BUFF_DEBUFF_INFO& entry) {
    if (entry.blink && entry.icon.get()) {
        entry.blink = 0;
        entry.icon.get()->stopAllActions();
    }
}

void GameSkillNode::layoutList(BuffDebuffList& list, eng::Node* bar) {
    B2DBodyNode* u = unit();
    const bool heroInBox = u && u->kind == UNIT_KIND_HERO && iconsInHudBox();
    const bool heroNoBox = u && u->kind == UNIT_KIND_HERO && !iconsInHudBox();
    const float step = heroInBox ? kHeroIcon : kUnitIcon;
    int placed = 0;
    for (auto it = list.begin(); it != list.end();) {
        if (it->remainingTime <= 0.f) {
            if (eng::Node* icon = it->icon.get()) icon->removeFromParent();
            // Copied out because erase destroys the entry that holds the pointer.
            eng::SkeletonNode* aura = it->aura;
            it = list.erase(it);
            if (aura) {
                // The entry is gone first, so the ended aura does not count as the visible one.
                aura->removeFromParent();
                // The aura picked may belong to an entry that has ended as well; it is then
                // removed in its turn and the choice is made again.
                checkShowAruaAni(-1);
            }
            continue;
        }
        if (eng::Node* icon = it->icon.get()) {
            // Only icons are counted, so entries without one leave no hole. When the first of
            // three monster icons ends, those at 20 and 40 move to 0 and 20.
            icon->setPosition(float(placed) * step, 0.f);
            ++placed;
            check_icon_time_animation(*it);
        }
        ++it;
    }
    if (bar && !list.empty() && !heroNoBox) bar->setContentSize({float(list.size()) * step, step});
}

void GameSkillNode::skillBuffDebuffUpdate(float dt) {
    for (auto& e : buffs) e.remainingTime -= dt;
    layoutList(buffs, buffBar.get());
    for (auto& e : debuffs) e.remainingTime -= dt;
    layoutList(debuffs, debuffBar.get());
}

// Setting the times to 0 and updating with a dt of 0 sends every entry through layoutList, so
// icons and auras are removed along with the entries. The queue and the current skill are
// untouched, unlike in resetRunSkillInfo.
void GameSkillNode::allSkillBuffDebuffApplyTimeinit() {
    for (auto& e : buffs) e.remainingTime = 0.f;
    for (auto& e : debuffs) e.remainingTime = 0.f;
    skillBuffDebuffUpdate(0.f);
}
