// Sample units in the test world: direction skeletons, bodies and their filters, the HP
// bar, costumes, serial numbers and what is drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/records/Items.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

class UnitNodeTest : public UnitTestContent {
protected:
    // The cast is unchecked, so it relies on the fixture's driver running with the headless
    // renderer.
    const eng::HeadlessRenderer& renderer() { return *static_cast<eng::HeadlessRenderer*>(driver->renderer()); }
    // Looks only at the last drawn frame, so frames() has to run first. The size is compared
    // before the subtraction, because a path shorter than the suffix would wrap around to a huge
    // offset.
    bool drew(const std::string& suffix) {
        for (const auto& d : renderer().lastFrame())
            if (d.texturePath.size() >= suffix.size() &&
                d.texturePath.compare(d.texturePath.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        return false;
    }
    // GoogleTest builds a new fixture for each test, so equipment put on these heroes in one test
    // does not reach the next.
    _ST_J_HERO_INFO hero3 = makeHero("chhero_3");
    _ST_J_HERO_INFO hero10 = makeHero("chhero_10");
};

TEST_F(UnitNodeTest, DirectionsSharingAJsonShareOneSkeletonAndOnlyFlip) {
    B2DBodyNode* h = world->spawnHero(&hero3, 0, {300, 300}, true);
    // The directions of this skin name two json files between them, so two skeletons are made and
    // two loads counted.
    ASSERT_EQ(h->skeletons.size(), 2u);
    EXPECT_EQ(world->skeletonLoads, 2);
    eng::SkeletonNode* se = h->directions[0].skeleton;
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(h->directions[1].skeleton, se);
    EXPECT_EQ(h->direction, DIRECTION_SOUTH);  // facing 270
    EXPECT_TRUE(se->isVisible());
    EXPECT_GT(se->getScaleX(), 0.f);
    // South and south-west use the same skeleton; a negative x scale mirrors it, so turning
    // between them only changes the sign.
    h->changeMoveDirectionAnimation(DIRECTION_SOUTH_WEST);
    EXPECT_TRUE(se->isVisible());
    EXPECT_LT(se->getScaleX(), 0.f);
    EXPECT_EQ(h->direction, DIRECTION_SOUTH_WEST);
    h->changeMoveDirectionAnimation(DIRECTION_NORTH);
    // North belongs to the other skeleton, so the first must be hidden or both would be drawn at
    // once.
    EXPECT_FALSE(se->isVisible());
    EXPECT_TRUE(h->directions[4].skeleton->isVisible());
    EXPECT_GT(h->directions[4].skeleton->getScaleX(), 0.f);
    // A second unit takes the skeleton data from the cache.
    world->spawnMonster("chmon_test", 5, {500, 300});
    EXPECT_EQ(world->skeletonLoads, 2);
    // Every skeleton reports to the unit's listener: starting an animation clears the flag.
    h->listener()->actionFinished = true;
    h->changeMoveDirectionAnimation(DIRECTION_SOUTH);
    h->changeUnitAnimation("attack", false);
    EXPECT_FALSE(h->listener()->actionFinished);
}

TEST_F(UnitNodeTest, StaticAndDynamicBodiesWithTheirFilters) {
    B2DBodyNode* h = world->spawnHero(&hero3, 1, {100, 100});
    B2DBodyNode* m = world->spawnMonster("chmon_test", 5, {200, 100});
    B2DBodyNode* boss = world->spawnMonster("chmon_hmb1", 5, {300, 100});
    // The 2 as last argument gives this unit a static body, like the boss.
    B2DBodyNode* dark = world->spawnMonster("chmon_weak", 5, {400, 100}, 2);
    // The bodies are dereferenced below, so a missing one has to end the test here.
    for (B2DBodyNode* u : {h, m, boss, dark}) ASSERT_NE(u->body, nullptr) << u->unitId;
    EXPECT_EQ(h->body->GetType(), b2_dynamicBody);
    EXPECT_EQ(m->body->GetType(), b2_dynamicBody);
    EXPECT_EQ(boss->body->GetType(), b2_staticBody);
    EXPECT_EQ(dark->body->GetType(), b2_staticBody);
    // The body's user data points back to its unit, which is how code that holds only a body can
    // find the unit.
    EXPECT_EQ(reinterpret_cast<B2DBodyNode*>(m->body->GetUserData().pointer), m);
    const b2Fixture* hf = h->body->GetFixtureList();
    EXPECT_EQ(hf->GetFilterData().categoryBits, 2);
    // 0xFFFD is every bit except 2, the heroes' own category, so by the masks alone two heroes
    // would not touch. Box2D looks at the group first: two fixtures in the same positive group
    // collide whatever their masks say, and group 1 makes standing heroes solid to each other.
    EXPECT_EQ(hf->GetFilterData().maskBits, 0xFFFD);
    EXPECT_EQ(hf->GetFilterData().groupIndex, 1);
    const b2Fixture* mf = m->body->GetFixtureList();
    EXPECT_EQ(mf->GetFilterData().categoryBits, 1);
    EXPECT_EQ(mf->GetFilterData().maskBits, 3);
    // The radius is half the hit box width in metres: 40 px gives 20 / 32 = 0.625, and the boss's
    // 96 px gives 48 / 32 = 1.5.
    EXPECT_FLOAT_EQ(mf->GetShape()->m_radius, 40.f * 0.5f / 32.f);
    EXPECT_FLOAT_EQ(boss->body->GetFixtureList()->GetShape()->m_radius, 96.f * 0.5f / 32.f);
    // Each unit has its own serial number; arrow type -1 draws no arrow.
    EXPECT_NE(h->index, m->index);
    EXPECT_EQ(world->findUnitBySerial(boss->index), boss);
    EXPECT_NE(h->partyArrow, nullptr);
    EXPECT_FLOAT_EQ(h->partyArrow->getSkewX(), 25.f);
    EXPECT_EQ(m->partyArrow, nullptr);
}

TEST_F(UnitNodeTest, MovingHeroesPassThroughEachOtherWhileMonstersCollide) {
    B2DBodyNode* a = world->spawnHero(&hero3, 0, {100, 300});
    B2DBodyNode* b = world->spawnHero(&hero10, 1, {200, 300});
    B2DBodyNode* m1 = world->spawnMonster("chmon_test", 5, {100, 600});
    B2DBodyNode* m2 = world->spawnMonster("chmon_weak", 5, {200, 600});
    // One hero walks and the other chases, so both moving states are covered by the crossing
    // below.
    a->ai()->changeAiStat(world.get(), a, AI_STAT_MOVE);
    b->ai()->changeAiStat(world.get(), b, AI_STAT_MOVE_TARGET);
    // Box2D never lets two fixtures in the same negative group collide. If the groups differ the
    // masks decide, and those refuse hero against hero as well.
    EXPECT_EQ(a->body->GetFixtureList()->GetFilterData().groupIndex, -2);
    // At 4 m/s, 60 steps of 1/60 s cover up to 4 m, or 128 px. The pairs start 100 px apart and
    // close in from both sides, so without contact they have ample time to swap places.
    a->body->SetLinearVelocity({4.f, 0.f});
    b->body->SetLinearVelocity({-4.f, 0.f});
    m1->body->SetLinearVelocity({4.f, 0.f});
    m2->body->SetLinearVelocity({-4.f, 0.f});
    for (int i = 0; i < 60; ++i) world->stepPhysics(1.f / 60.f);
    EXPECT_GT(a->getPositionX(), b->getPositionX());    // passed through
    EXPECT_LT(m1->getPositionX(), m2->getPositionX());  // stopped by each other
    // Contact has to keep the centres apart, not merely in order: at least 36 px must remain of
    // the 100 px they started with.
    EXPECT_GE(m2->getPositionX() - m1->getPositionX(), 36.f);
    // Standing again, heroes collide with each other as any unit does.
    a->ai()->changeAiStat(world.get(), a, AI_STAT_IDLE);
    EXPECT_EQ(a->body->GetFixtureList()->GetFilterData().groupIndex, 1);
}

TEST_F(UnitNodeTest, HpBarShowsForActiveNonBossUnitsAndClamps) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 5, {200, 100});
    B2DBodyNode* boss = world->spawnMonster("chmon_hmb1", 5, {300, 100});
    // The 3 as last argument hides the bar of a unit whose table row would otherwise allow one.
    B2DBodyNode* dark = world->spawnMonster("chmon_weak", 5, {400, 100}, 3);
    ASSERT_NE(m->hpFrame, nullptr);
    ASSERT_NE(m->hpGauge, nullptr);
    EXPECT_TRUE(m->hpFrame->isVisible());
    EXPECT_FALSE(boss->hpGauge->isVisible());
    EXPECT_FALSE(dark->hpGauge->isVisible());
    // The bar sits above the hit box (72 px high) by the table's bar height.
    EXPECT_FLOAT_EQ(m->hpFrame->getPositionY(), 20.f + 72.f + 10.f);
    m->combat.hp = m->combat.maxHp * 3.f;
    // The call writes the clamped value back into combat.hp as well as into the gauge, so three
    // times the maximum becomes exactly the maximum.
    m->changeHpBarGauge();
    EXPECT_FLOAT_EQ(m->combat.hp, m->combat.maxHp);
    EXPECT_FLOAT_EQ(m->hpGauge->getPercentage(), 100.f);
    m->combat.hp = m->combat.maxHp * 0.25f;
    m->changeHpBarGauge();
    EXPECT_FLOAT_EQ(m->hpGauge->getPercentage(), 25.f);
    m->combat.maxHp = 0.f;
    // A maximum of 0 must read as an empty bar, not as a division by zero.
    m->changeHpBarGauge();
    EXPECT_FLOAT_EQ(m->hpGauge->getPercentage(), 0.f);
    // The MP ratio times 0 adds nothing when it is finite, but a NaN or an infinity would turn the
    // sum into NaN and fail the check.
    EXPECT_FLOAT_EQ(m->mpRatio() * 0.f + m->hpRatio(), 0.f);
    m->hpBarBlankAni();
    frames(70);
    // Either visibility will do after the animation, as long as the frame and its gauge agree.
    EXPECT_FALSE(m->hpGauge->isVisible() != m->hpFrame->isVisible());
}

TEST_F(UnitNodeTest, CostumesKeepTheFirstImageOfASlotAndAreDrawn) {
    std::vector<BASIC_COSTUME_INFO> slots;
    initBasicCostumeInfo(slots);
    // The last argument says whether an image already in the slot may be replaced; with false the
    // first one stays.
    setBasicCostumeSlotImageName("sword1", "swordc2", slots, false);
    setEquipItemCostumeSlotInfo("it_hero3_wp", slots);  // names sword1 too: refused
    setEquipItemCostumeSlotInfo("it_cos_helmet3", slots);
    // Holds the slots by reference, so each call sees their present images. The question mark
    // tells a missing slot from an empty image name.
    auto image = [&slots](const char* slot) {
        for (const auto& s : slots)
            if (s.slotName == slot) return s.imageName;
        return std::string("?");
    };
    EXPECT_EQ(image("sword1"), "swordc2");
    EXPECT_EQ(image("helmet"), "helmet3");
    // One helmet item fills two slots, helmet and flag, with the same image.
    EXPECT_EQ(image("flag"), "helmet3");
    setBasicCostumeSlotImageName("sword1", "other1", slots, true);
    EXPECT_EQ(image("sword1"), "other1");
    // An empty image name is refused even when replacing is allowed, so the slot keeps what it
    // had.
    setBasicCostumeSlotImageName("sword1", "", slots, true);
    EXPECT_EQ(image("sword1"), "other1");
    // The folder name is the file name without its trailing digits: "a10" loses both and gives
    // "a". The first character stays, so "123" gives "1" and not an empty name.
    for (auto [in, out] : {std::pair{"swordc2", "swordc"}, {"helmet", "helmet"}, {"a10", "a"}, {"123", "1"}}) {
        std::string s = in;
        getDirNameByFileName(s);
        EXPECT_EQ(s, out);
    }
    // The hero's skin row names sword1; its worn helmet adds the directional pictures.
    int pk = -1;
    ASSERT_EQ(addItemToInven(0, "it_cos_helmet3", 1, &pk), 0);
    // A hero wears an item through the key that addItemToInven wrote to pk, and the slot is filled
    // before the spawn so that the unit is built with it.
    hero3.equipSlot[2] = pk;
    B2DBodyNode* h = world->spawnHero(&hero3, 0, {300, 300});
    frames(2);
    EXPECT_TRUE(drew("swordc/swordc2.png"));
    EXPECT_TRUE(drew("costume_se/helmet3.png"));
    EXPECT_TRUE(drew("shadow_s.png"));
    EXPECT_TRUE(drew("gauge_hp_party.png"));
    EXPECT_TRUE(drew("party_arrow_green.png"));
    (void)h;
}

TEST_F(UnitNodeTest, ABodySkinInSlotFiveReplacesTheSkinKey) {
    int pk = -1;
    ASSERT_EQ(addItemToInven(0, "it_bodyskin_red", 1, &pk), 0);
    hero3.equipSlot[5] = pk;
    B2DBodyNode* h = world->spawnHero(&hero3, 0, {300, 300});
    ASSERT_EQ(h->skeletons.size(), 1u);  // the red skin's directions all use one skeleton
    EXPECT_EQ(h->skeletons[0].jsonName, "sample_hero_ne.json");
    h->changeMoveDirectionAnimation(DIRECTION_SOUTH_WEST);
    // With a single skeleton for all directions, facing can only show in the sign of its scale.
    EXPECT_LT(h->directions[1].skeleton->getScaleX(), 0.f);  // south-west is a flip
}

TEST_F(UnitNodeTest, MapBodiesAreAdoptedByCheckIdOnly) {
    b2Body* pre = world->addMapBody("gate_1", {500, 500}, 20.f);
    // A map body really named "-1" lies exactly where the next unit spawns, so adopting by
    // position or by the bare name would be noticed.
    world->addMapBody("-1", {600, 500}, 20.f);
    B2DBodyNode* none = world->spawnMonster("chmon_weak", 1, {600, 500}, 1, "-1");
    EXPECT_FALSE(world->called("adopt-map-body:-1"));
    EXPECT_NE(none->body, nullptr);
    B2DBodyNode* gate = world->spawnMonster("chmon_weak", 1, {500, 500}, 1, "gate_1");
    // The very same body is taken over, not a copy, and its user data now leads to the unit.
    EXPECT_EQ(gate->body, pre);
    EXPECT_EQ(reinterpret_cast<B2DBodyNode*>(pre->GetUserData().pointer), gate);
}

TEST_F(UnitNodeTest, AUnitWithoutTablesHasNoSkeletonsAndStillWorks) {
    B2DBodyNode* u = world->spawnMonster("chmon_unknown", 3, {100, 100});
    EXPECT_TRUE(u->skeletons.empty());
    EXPECT_EQ(u->shownSkeleton(), nullptr);
    EXPECT_NE(u->body, nullptr);
    // There is no skeleton to animate, so this call has to do nothing; the state change below must
    // still take effect.
    u->changeUnitAnimation("stand", true);
    u->ai()->changeAiStat(world.get(), u, AI_STAT_HIT);
    EXPECT_EQ(u->ai()->state, AI_STAT_HIT);
    frames(1);
}

TEST_F(UnitNodeTest, HitFlashTogglesTheDestinationFactorAndEnds) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 5, {200, 200});
    eng::SkeletonNode* sk = m->shownSkeleton();
    ASSERT_NE(sk, nullptr);
    m->hitWhiteFlashActionRun();
    frames(1);
    ASSERT_TRUE(sk->hasBlendFuncOverride());
    EXPECT_EQ(sk->getBlendFuncOverride().dst, eng::BlendFactor::One);
    frames(12);  // 0.15 s later: back to one-minus-source-alpha
    EXPECT_EQ(sk->getBlendFuncOverride().dst, eng::BlendFactor::OneMinusSrcAlpha);
    frames(40);
    // At the end the override is removed altogether, so the skeleton goes back to its own blending
    // and does not keep the last toggled factor.
    EXPECT_FALSE(sk->hasBlendFuncOverride());
}

TEST_F(UnitNodeTest, FileNamesFromTablesMustBePlainRelativeNames) {
    // Builds a table of 2 + 8 * 3 = 26 columns: key and skin, then json, flip and atlas for each
    // of the eight directions. It must be in place before the spawn, which reads it.
    std::string row = "skin_key,skin";
    for (int d = 0; d < 8; ++d) row += ",j,f,a";
    row += "\nskin_monster,default";
    for (int d = 0; d < 8; ++d) row += ",../../etc/passwd.json,0,sample_hero.atlas";
    putTable("direction_data", row + "\n");
    B2DBodyNode* m = world->spawnMonster("chmon_test", 5, {200, 200});
    EXPECT_TRUE(m->skeletons.empty());
    // The name is refused before the loader is asked, so not even a failed load is counted.
    EXPECT_EQ(world->skeletonLoads, 0);
    m->changeSlotImage("sword1", "../../secret");  // refused, nothing happens
}

TEST_F(UnitNodeTest, RangeCirclesShowWhileChasingWithTheSwitchOn) {
    B2DBodyNode* m = world->spawnMonster("chmon_test", 5, {200, 200});
    m->ai()->changeAiStat(world.get(), m, AI_STAT_MOVE_TARGET);
    EXPECT_EQ(m->debugCircles, nullptr);  // made at the first showing only
    world->scene.debug.rangeCircles = true;
    // Turning the switch on draws nothing by itself. The circles are handled on a state change,
    // and entering the state the unit is already in counts as one.
    m->ai()->changeAiStat(world.get(), m, AI_STAT_MOVE_TARGET);
    ASSERT_NE(m->debugCircles, nullptr);
    EXPECT_TRUE(m->debugCircles->isVisible());
    m->ai()->changeAiStat(world.get(), m, AI_STAT_IDLE);
    // The circles are hidden, not removed, when the chase ends.
    EXPECT_FALSE(m->debugCircles->isVisible());
}

}  // namespace
