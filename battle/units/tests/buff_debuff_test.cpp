// Buffs and debuffs on a unit: refresh, the buff-time upgrade, icon bars and one visible aura.
#include <gtest/gtest.h>

#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/records/HeroStats.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Puts buffs and debuffs on spawned units and checks the stored entries together with the icons
// and auras that show them. A case builds skills as plain rows, adds them by row index through
// addBuffOrDeBuffSkill, and then moves time on by calling skillBuffDebuffUpdate with whole
// seconds, so the times left can be worked out by hand. Buffs and debuffs lie in separate lists,
// and adding the same attribute again to one list refreshes its entry. The last case needs no unit
// and tests the list functions alone.
class BuffDebuffTest : public UnitTestContent {
protected:
    // A skill of level 1 with one row per (attribute, icon, time base).
    static _COMBAT_SKILL_INFO skill(const std::string& id, std::vector<std::tuple<const char*, const char*, float>> rows) {
        _COMBAT_SKILL_INFO s;
        s.id = id;
        s.level = 1;
        for (auto& [attr, icon, time] : rows) {
            _COMBAT_SKILL_DAMAGE_INFO d;
            // The kind stays the same even for skills used as debuffs, because the last argument
            // of addBuffOrDeBuffSkill picks the list.
            d.kind = "magic_buff";
            d.attribute = attr;
            d.icon = icon;
            d.timeBase = time;
            s.damages.push_back(d);
        }
        return s;
    }
    static int attr(const char* key) { return getAttrNameKeyDbIndex(key); }
};

TEST_F(BuffDebuffTest, RefreshKeepsTheLongerEntryAndTheValueSums) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    GameSkillNode* r = m->skillNode();
    _COMBAT_SKILL_INFO longBuff = skill("sk_a", {{"attack_normal", "-1", 10.f}});
    _COMBAT_SKILL_INFO shortBuff = skill("sk_b", {{"attack_normal", "-1", 5.f}});
    r->addBuffOrDeBuffSkill(longBuff, 0, attr("attack_normal"), 12.f, BUFF_KIND_BUFF);
    // The offered 5 s are shorter than the 10 s left, so the whole refresh is dropped, even though
    // its value of 30 is higher than 12.
    r->addBuffOrDeBuffSkill(shortBuff, 0, attr("attack_normal"), 30.f, BUFF_KIND_BUFF);
    ASSERT_EQ(r->buffs.size(), 1u);
    EXPECT_FLOAT_EQ(r->buffs.front().remainingTime, 10.f);
    EXPECT_FLOAT_EQ(r->buffs.front().value, 12.f);
    EXPECT_EQ(r->buffs.front().skillId, "sk_a");
    // A longer refresh replaces time, skill and value.
    r->skillBuffDebuffUpdate(6.f);
    // After 6 s the entry has 4 s left, so the same 5 s skill that lost before now wins and brings
    // its value along.
    r->addBuffOrDeBuffSkill(shortBuff, 0, attr("attack_normal"), 30.f, BUFF_KIND_BUFF);
    EXPECT_FLOAT_EQ(r->buffs.front().remainingTime, 5.f);
    EXPECT_FLOAT_EQ(r->buffs.front().value, 30.f);
    EXPECT_EQ(r->buffs.front().skillId, "sk_b");
    r->addBuffOrDeBuffSkill(longBuff, 0, attr("attack_normal"), 8.f, BUFF_KIND_DEBUFF);
    // The debuff sits beside the buff and does not replace it: 30 - 8 = 22.
    EXPECT_FLOAT_EQ(r->buffValue(attr("attack_normal")), 22.f);
    // Other kinds and attributes outside the table do nothing.
    r->addBuffOrDeBuffSkill(longBuff, 0, attr("attack_normal"), 8.f, 3);
    r->addBuffOrDeBuffSkill(longBuff, 0, 65, 8.f, BUFF_KIND_BUFF);
    // Still the one buff and the one debuff from above. Neither call added an entry.
    EXPECT_EQ(r->buffs.size() + r->debuffs.size(), 2u);
}

TEST_F(BuffDebuffTest, BuffTimeUpgradeLengthensBuffsOnly) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    // Index 2 is the buff-time upgrade: 4 s x 1.5 gives 6 s for the buff, while the debuff keeps
    // its 4 s.
    m->combat.upgradeRatio[2] = 0.5f;
    _COMBAT_SKILL_INFO s = skill("sk_a", {{"attack_normal", "-1", 4.f}});
    m->skillNode()->addBuffOrDeBuffSkill(s, 0, attr("attack_normal"), 5.f, BUFF_KIND_BUFF);
    m->skillNode()->addBuffOrDeBuffSkill(s, 0, attr("attack_normal"), 5.f, BUFF_KIND_DEBUFF);
    EXPECT_FLOAT_EQ(m->skillNode()->buffs.front().remainingTime, 6.f);
    EXPECT_FLOAT_EQ(m->skillNode()->debuffs.front().remainingTime, 4.f);
}

TEST_F(BuffDebuffTest, IconsOfAMonsterCloseUpWhenOneEnds) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    GameSkillNode* r = m->skillNode();
    _COMBAT_SKILL_INFO a = skill("sk_a", {{"attack_normal", "buff_attack.png", 10.f}});
    // The icon file is the same in all three skills, but the attributes differ, so there are three
    // entries with an icon each. This one has the shortest time and lies in the middle.
    _COMBAT_SKILL_INFO b = skill("sk_b", {{"defence_normal", "buff_attack.png", 2.f}});
    _COMBAT_SKILL_INFO c = skill("sk_c", {{"hp_regen", "buff_attack.png", 10.f}});
    r->addBuffOrDeBuffSkill(a, 0, attr("attack_normal"), 1.f, BUFF_KIND_BUFF);
    r->addBuffOrDeBuffSkill(b, 0, attr("defence_normal"), 1.f, BUFF_KIND_BUFF);
    r->addBuffOrDeBuffSkill(c, 0, attr("hp_regen"), 1.f, BUFF_KIND_BUFF);
    ASSERT_NE(r->buffBar.get(), nullptr);
    // Plain pointers, kept to follow the same icons after the update. The middle one must not be
    // read once its entry has ended.
    std::vector<eng::Node*> icons;
    for (auto& e : r->buffs) icons.push_back(e.icon.get());
    ASSERT_EQ(icons.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(icons[i], nullptr);
        EXPECT_FLOAT_EQ(icons[i]->getPositionX(), 20.f * float(i));
    }
    EXPECT_FLOAT_EQ(r->buffBar.get()->getContentSize().width, 60.f);
    EXPECT_FLOAT_EQ(r->buffBar.get()->getContentSize().height, 20.f);
    r->skillBuffDebuffUpdate(3.f);
    EXPECT_EQ(r->buffs.size(), 2u);
    // The third icon moves from 40 to 20, into the gap, and the bar shrinks from 60 to 40.
    EXPECT_FLOAT_EQ(icons[2]->getPositionX(), 20.f);
    EXPECT_FLOAT_EQ(r->buffBar.get()->getContentSize().width, 40.f);
    EXPECT_EQ(r->buffBar.get()->getChildrenCount(), 2u);
    // The bar of a monster sits 55 px above its HP bar.
    EXPECT_FLOAT_EQ(r->buffBar.get()->getPositionY(),
                    m->hpFrame->getPositionY() + m->hpFrame->getContentSize().height + 55.f);
    r->allSkillBuffDebuffApplyTimeinit();
    EXPECT_TRUE(r->buffs.empty());
    // Clearing the entries takes their icons away but leaves the bar itself in place.
    EXPECT_EQ(r->buffBar.get()->getChildrenCount(), 0u);
}

TEST_F(BuffDebuffTest, HeroIconsGoBesideItsHudBox) {
    eng::Node* box = eng::Node::create();
    eng::Node* select = eng::Node::create();
    select->setContentSize({80, 80});
    select->setName("box_select");
    box->addChild(select);
    stage->addChild(box);
    // The key 1 is the slot the hero is spawned in below, and the box has to be there before the
    // first buff makes the bar.
    world->scene.boxes[1] = box;
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* u = world->spawnHero(&h, 1, {300, 300});
    _COMBAT_SKILL_INFO s = skill("sk_a", {{"attack_normal", "buff_attack.png", 10.f}, {"move_speed", "debuff_slow.png", 5.f}});
    u->skillNode()->addBuffOrDeBuffSkill(s, 0, attr("attack_normal"), 1.f, BUFF_KIND_BUFF);
    u->skillNode()->addBuffOrDeBuffSkill(s, 1, attr("move_speed"), 1.f, BUFF_KIND_DEBUFF);
    eng::Node* bar = u->skillNode()->buffBar.get();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), box);
    // The bar starts at the right edge of the box_select child, which is 80 wide.
    EXPECT_FLOAT_EQ(bar->getPositionX(), 80.f);
    EXPECT_FLOAT_EQ(bar->getPositionY(), 55.f);
    EXPECT_FLOAT_EQ(u->skillNode()->debuffBar.get()->getPositionY(), 0.f);
    // A hero's single icon takes 50, against 20 for a monster's.
    EXPECT_FLOAT_EQ(bar->getContentSize().width, 50.f);
    // The HUD box may go first: the bar is then none.
    box->removeFromParent();
    // The map holds a plain pointer to the box, so the entry is dropped together with it.
    world->scene.boxes.clear();
    frames(1);
    // The skill node's handle does not keep the bar alive and reads as null once the box is gone.
    EXPECT_EQ(u->skillNode()->buffBar.get(), nullptr);
    // Both entries still have time left, so this update has to work without a bar.
    u->skillNode()->skillBuffDebuffUpdate(0.1f);
}

TEST_F(BuffDebuffTest, OnlyOneAuraShowsAndTheLongestTakesOver) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    GameSkillNode* r = m->skillNode();
    _COMBAT_SKILL_INFO buff = skill("sk_a", {{"attack_normal", "-1", 8.f}});
    _COMBAT_SKILL_INFO debuff = skill("sk_b", {{"move_speed", "-1", 3.f}});
    _COMBAT_SKILL_INFO buff2 = skill("sk_c", {{"defence_normal", "-1", 6.f}});
    r->addBuffOrDeBuffSkill(buff, 0, attr("attack_normal"), 1.f, BUFF_KIND_BUFF);
    r->addBuffOrDeBuffSkill(buff2, 0, attr("defence_normal"), 1.f, BUFF_KIND_BUFF);
    r->addBuffOrDeBuffSkill(debuff, 0, attr("move_speed"), 1.f, BUFF_KIND_DEBUFF);
    // Auras are fetched before time moves on. After the update only a and b may be read, because d
    // belongs to the debuff that ends.
    eng::SkeletonNode* a = r->buffs.front().aura;
    eng::SkeletonNode* b = r->buffs.back().aura;
    eng::SkeletonNode* d = r->debuffs.front().aura;
    ASSERT_TRUE(a && b && d);
    EXPECT_EQ(a->getParent(), m);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(d->isVisible());  // the newest
    r->skillBuffDebuffUpdate(4.f);  // the debuff ends; the 8 s buff has the longest time left
    EXPECT_TRUE(r->debuffs.empty());
    // After 4 s the first buff has 4 s left and the second 2 s, so the first one's aura takes over
    // although it is the older.
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
}

TEST(BuffValueTest, BuffsMinusDebuffsOfOneAttribute) {
    BuffDebuffList buffs, debuffs;
    _BUFF_DEBUFF_INFO e;
    e.attribute = 27;
    e.value = 3.f;
    buffs.push_back(e);
    // The list stores copies, so e can be changed and used again. Two entries of one attribute
    // both count.
    buffs.push_back(e);
    e.value = 5.f;
    debuffs.push_back(e);
    e.attribute = 4;
    debuffs.push_back(e);
    // 3 + 3 - 5 = 1. The debuff on attribute 4 is left out.
    EXPECT_FLOAT_EQ(calcBuffDebuffApplyValue(27, buffs, debuffs), 1.f);
    // No buff has attribute 4, so the sum starts at 0 and falls to -5.
    EXPECT_FLOAT_EQ(calcBuffDebuffApplyValue(4, buffs, debuffs), -5.f);
    // The result points at the entry inside the list and not at a copy, so changes made through it
    // reach the list.
    EXPECT_EQ(getOneBuffDebuffInfo(4, debuffs), &debuffs.back());
    EXPECT_EQ(getOneBuffDebuffInfo(9, buffs), nullptr);
}

}  // namespace
