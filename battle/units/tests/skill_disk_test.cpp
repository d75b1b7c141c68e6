// The skill disk: loading its armatures, showing a type, the pierce rule of a release, the
// bullets of a release, "ani_end" firing the leader's skill, and a pending casting step.
#include <gtest/gtest.h>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillDiskNode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "engine/ui/Armature.h"

namespace {

// Each test starts with a leader at (300, 300) who owns one skill, and a disk at (400, 300) with
// its animations loaded but not yet shown.
class SkillDiskTest : public UnitTestContent {
protected:
    void SetUp() override {
        UnitTestContent::SetUp();
        hero = makeHero("chhero_3");
        hero.skills = {{"sk_sc_swd0", 1, 1}};
        // Quick slot 0 points at index 0 of the skill list, and -1 leaves a slot empty; the
        // "skill-btn:0,..." call expected after a release relies on this.
        hero.quickSlot = {0, -1, -1, -1};
        leader = world->spawnHero(&hero, 0, {300, 300}, true);
        disk = GameSkillDiskNode::create(world.get());
        world->mapNode()->addChild(disk, 10);
        disk->changeMapPos({400, 300});
        disk->load_disk_animation();
    }
    // The leader casting a skill at its last step (or at `step`).
    _COMBAT_SKILL_INFO* cast(const std::string& id, int step = -1) {
        // Sets the cast up directly instead of going through the run queue. The pointer is to the
        // leader's own skill entry, so a test that changes its shots changes what the disk fires.
        _COMBAT_SKILL_INFO* s = leader->getSelectedSkillInfo(id);
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        s->casting.step = step < 0 ? int(s->casting.steps.size()) - 1 : step;
        leader->skillNode()->currentSkill = s;
        leader->ai()->state = AI_STAT_ATTACK;
        return s;
    }
    _ST_J_HERO_INFO hero;
    B2DBodyNode* leader = nullptr;
    GameSkillDiskNode* disk = nullptr;
};

TEST_F(SkillDiskTest, PierceRuleOfARelease) {
    struct Case {
        float piercing;
        int roll;
        bool pierces;
    };
    // The roll must be strictly greater than the piercing value: 30 against 30 fails and 31
    // passes. Piercing 0 is a case of its own, since even a roll of 99 does not pierce.
    for (const Case& c : {Case{0.f, 99, false}, Case{30.f, 30, false}, Case{30.f, 31, true}, Case{99.f, 99, false}})
        EXPECT_EQ(piercesOnRoll(c.piercing, c.roll), c.pierces) << c.piercing << " " << c.roll;
}

TEST_F(SkillDiskTest, ShowsOneTypeAndReleasesItsShots) {
    for (auto* a : disk->disks) ASSERT_NE(a, nullptr);
    EXPECT_FALSE(disk->isShowSkillDisk());
    // Type and size are set first because showSkillDisk() applies them: it shows only the armature
    // of that type and scales its circle.
    disk->diskType = DISK_AREA;
    disk->size = 1.5f;
    disk->showSkillDisk();
    EXPECT_TRUE(disk->shown);
    EXPECT_TRUE(disk->isShowSkillDisk());
    EXPECT_TRUE(disk->disks[DISK_AREA]->isVisible());
    EXPECT_FALSE(disk->disks[DISK_BULLET]->isVisible());
    EXPECT_FLOAT_EQ(disk->circles[DISK_AREA]->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(disk->getSkewX(), 25.f);

    _COMBAT_SKILL_INFO* s = cast("sk_sc_swd0");
    s->shots = 3;
    disk->skillDiskUseSkillRun(leader->index, {400, 300});
    EXPECT_EQ(world->bullets.size(), 3u);
    EXPECT_FALSE(disk->isShowSkillDisk());
    EXPECT_TRUE(world->scene.called("skill-btn:0,sk_sc_swd0,1"));
    // Shot count 0 makes exactly one bullet; a hidden disk releases nothing.
    s->shots = 0;
    // The first release hid the disk, so it must be shown again before another can fire. The total
    // then goes from 3 to 4, and the next call, made while hidden, leaves it at 4.
    disk->setVisible(true);
    disk->showSkillDisk();
    disk->skillDiskUseSkillRun(leader->index, {400, 300});
    EXPECT_EQ(world->bullets.size(), 4u);
    disk->skillDiskUseSkillRun(leader->index, {400, 300});
    EXPECT_EQ(world->bullets.size(), 4u);
    // A type outside 0..3 shows nothing; an unknown serial does nothing.
    disk->diskType = 7;
    disk->showSkillDisk();
    EXPECT_FALSE(disk->shown);
    disk->skillDiskUseSkillRun(9999, {0, 0});
}

TEST_F(SkillDiskTest, AniEndFiresTheLeadersSkillAtTheDisk) {
    cast("sk_sc_swd0");
    disk->diskType = DISK_LASER;
    disk->showSkillDisk();
    // The test makes no release call itself; these frames let the disk's animation run to
    // "ani_end", which fires the skill and hides the disk.
    frames(70);
    ASSERT_EQ(world->bullets.size(), 1u);
    EXPECT_FALSE(disk->shown);
}

TEST_F(SkillDiskTest, PendingCastingStepPlaysAndHidesWithoutBullets) {
    // Step 1 is not the last step, so the release moves casting on to step 2 and plays a fire
    // animation instead of making bullets.
    _COMBAT_SKILL_INFO* s = cast("sk_sc_swd0", 1);
    disk->diskType = DISK_BULLET;
    disk->showSkillDisk();
    disk->skillDiskUseSkillRun(leader->index, {400, 300});
    EXPECT_TRUE(world->bullets.empty());
    EXPECT_EQ(s->casting.step, 2);
    EXPECT_FALSE(disk->isShowSkillDisk());
    // rfind() with position 0 tests only the prefix, because the slash variant is picked from
    // several.
    EXPECT_EQ(leader->skillNode()->fireAnimation.rfind("attack_slash_", 0), 0u);
}

}  // namespace
