// Play statistics read back from a file that holds one hero's slot object twice.
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

class StatisticFileTest : public ProgressTest {
protected:
    static GameStatistic* st() { return GameStatistic::getInstance(); }
};

// The slot takes the counts of each of its objects in turn and appends the records of all of
// them: nothing recorded under the first object is lost.
TEST_F(StatisticFileTest, RepeatedSlotObjectsAppendTheirRecords) {
    game_seams::setNow(1720000000);
    ASSERT_TRUE(localDataFileSave(
        path("dev_stic_info.dat"),
        "{\"combine_info\": {\"max_play_day\": 2}, \"slot_info\": ["
        "{\"hero_id\": \"chhero_10\", \"mxlvSkNum\": 4, \"con_play_day\": 2,"
        " \"unit_info\": [{\"unit_id\": \"u1\", \"create_num\": 3}],"
        " \"box_info\": [{\"box_id\": \"b1\", \"obtain_num\": 1}]},"
        "{\"hero_id\": \"chhero_10\", \"slot_index\": 5, \"mxlvSkNum\": 7,"
        " \"unit_info\": [{\"unit_id\": \"u2\", \"create_num\": 5}],"
        " \"play_info\": [{\"act_id\": \"act_id_0\", \"stage_id\": \"stga0_0\", \"play_num\": 2}]}]}"));
    st()->loadStatisticInfo();
    st()->setPlaySlotInfo(1);
    const _STATISTIC_HERO_SLOT_INFO* s = st()->current();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->hero_id, "chhero_10");
    // Every slot key, the slot index too: the later object's (a missing key reads as 0).
    EXPECT_EQ(s->slot_index, 5);
    EXPECT_EQ(s->mxlvSkNum, 7);
    EXPECT_EQ(s->con_play_day, 0);
    // Records: both objects'.
    ASSERT_EQ(s->unit_info.size(), 2u);
    EXPECT_EQ(st()->getUnitInfo("u1")->create_num, 3);
    EXPECT_EQ(st()->getUnitInfo("u2")->create_num, 5);
    ASSERT_NE(st()->getBoxInfo("b1"), nullptr);
    EXPECT_EQ(st()->getStagePlayInfo("act_id_0", "stga0_0")->play_num, 2);
    // The other slots stay fresh.
    EXPECT_TRUE(st()->slots[0].unit_info.empty());
    EXPECT_TRUE(st()->slots[2].unit_info.empty());
}

}  // namespace
