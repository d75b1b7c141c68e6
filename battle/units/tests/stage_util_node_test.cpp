// The battle's cache of unit animation names.
#include <gtest/gtest.h>

#include "battle/units/StageUtilNode.h"
#include "battle/units/testing/UnitTestContent.h"

namespace {

class StageUtilNodeTest : public UnitTestContent {};

TEST_F(StageUtilNodeTest, RowsAreCachedOnceAndServedByKind) {
    putTable("animation_data", "unit_id,stand,move,attack,casting,hit,dead,stun,defence,falldown\n"
                               "chmon_a,idle,walk,bite,cast,ouch,die,dizzy,block,fall,extra\n");
    StageUtilNode* cache = world->getStageUtilNode();
    EXPECT_FALSE(cache->checkExistUnitAniInfo("chmon_a"));
    cache->addUnitAniInfo("chmon_a");
    cache->addUnitAniInfo("chmon_missing");  // no row: nothing cached
    EXPECT_TRUE(cache->checkExistUnitAniInfo("chmon_a"));
    EXPECT_FALSE(cache->checkExistUnitAniInfo("chmon_missing"));
    ASSERT_NE(cache->getUnitAniName("chmon_a", "falldown"), nullptr);
    EXPECT_EQ(*cache->getUnitAniName("chmon_a", "falldown"), "fall");  // the tenth name is ignored
    EXPECT_EQ(*cache->getUnitAniName("chmon_a", "stand"), "idle");
    EXPECT_EQ(cache->getUnitAniName("chmon_a", "run"), nullptr);
    EXPECT_EQ(cache->getUnitAniName("chmon_missing", "stand"), nullptr);
    // A unit without a row plays the generic names.
    EXPECT_EQ(unitAnimationName(cache, "chmon_missing", "hit"), "hit");
    EXPECT_EQ(unitAnimationName(cache, "chmon_a", "hit"), "ouch");
    EXPECT_EQ(unitAnimationName(nullptr, "chmon_a", "hit"), "hit");
}

TEST_F(StageUtilNodeTest, EmptyCellsKeepTheirPlaceAndShortRowsPlayTheGenericNames) {
    putTable("animation_data", "unit_id,stand,move,attack,casting,hit,dead,stun,defence,falldown\n"
                               "chmon_b,idle,,bite\n");
    StageUtilNode* cache = world->getStageUtilNode();
    cache->addUnitAniInfo("chmon_b");
    ASSERT_TRUE(cache->checkExistUnitAniInfo("chmon_b"));
    EXPECT_EQ(*cache->getUnitAniName("chmon_b", "attack"), "bite");  // not shifted into "move"
    EXPECT_EQ(unitAnimationName(cache, "chmon_b", "move"), "move");
    EXPECT_EQ(unitAnimationName(cache, "chmon_b", "falldown"), "falldown");
}

// Rows read for one battle serve the next one while the table is unchanged; a replaced table
// is read again, and a battle keeps what it read.
TEST_F(StageUtilNodeTest, RowsReadOnceServeLaterBattlesUntilTheTableChanges) {
    const std::string header = "unit_id,stand,move,attack,casting,hit,dead,stun,defence,falldown\n";
    putTable("animation_data", header + "chmon_c,idle\n");
    StageUtilNode* first = world->getStageUtilNode();
    first->addUnitAniInfo("chmon_c");
    eng::RefPtr<StageUtilNode> next(StageUtilNode::create());
    next->addUnitAniInfo("chmon_c");
    EXPECT_EQ(next->getUnitAniName("chmon_c", "stand"), first->getUnitAniName("chmon_c", "stand")) << "read once";

    putTable("animation_data", header + "chmon_c,rest\n");
    eng::RefPtr<StageUtilNode> later(StageUtilNode::create());
    later->addUnitAniInfo("chmon_c");
    EXPECT_EQ(unitAnimationName(later.get(), "chmon_c", "stand"), "rest");
    EXPECT_EQ(unitAnimationName(first, "chmon_c", "stand"), "idle");
}

}  // namespace
