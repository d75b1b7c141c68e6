// Play statistics: the file "dev_stic_info.dat" with its exact keys, counting, play-day runs
// and the progress ratio.
#include <ctime>

#include "data/records/Items.h"
#include "data/store/AtomicFile.h"
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

// Counts play events on the statistics object, saves them, and compares both the text of the file
// and the values found after loading it again. Counting goes to the slot chosen with
// setPlaySlotInfo(), so each session sets the clock, loads, and picks a slot before it counts. To
// prove that a value was really saved, a test destroys the instance and loads a new one. The clock
// seam decides which day a session belongs to, and with it the runs of play days.
class StatisticTest : public ProgressTest {
protected:
    // The clock is set before loading because the load takes its session time from it. The slot is
    // chosen after loading, once the three slots are in place.
    void SetUp() override {
        ProgressTest::SetUp();
        game_seams::setNow(kDay0);
        st()->loadStatisticInfo();
        st()->setPlaySlotInfo(1);
    }
    static GameStatistic* st() { return GameStatistic::getInstance(); }
    std::string fileText() {
        std::string text;
        EXPECT_TRUE(getFileDataString(path("dev_stic_info.dat"), text));
        return text;
    }
    static constexpr int64_t kDay0 = 1720000000;  // noon-ish, any day
    static constexpr int64_t kDay = 86400;
};

TEST_F(StatisticTest, RoundTripWithTheFilesKeys) {
    ASSERT_EQ(st()->slots.size(), 3u);
    EXPECT_EQ(st()->slots[1].hero_id, "chhero_10");
    // The first call creates the record and the next two raise its count to 3. Deaths do not
    // create one, so a unit has to be counted as created before its deaths can be recorded.
    st()->addCreateUnitList("chmon_sk0", 2, true);
    st()->addCreateUnitList("chmon_sk0", 2, true);
    st()->addCreateUnitList("chmon_sk0", 2, true);
    st()->addDeadUnitList("chmon_sk0");
    st()->addDeadUnitList("chmon_sk0");
    st()->addDeadUnitList("chmon_never");  // no record: ignored
    st()->addSkillRunUnitList("chmon_sk0", "sk_bite", 1);
    st()->addSkillRunUnitList("chmon_sk0", "sk_bite", 1);
    st()->addCreateUnitList("chhero_10", 0, false);
    st()->addVasharnSkillRunUnitList("chhero_10");
    st()->addVasharnSkillOkUnitList("chhero_10");
    // No unit is named here. The kill goes to chhero_10, the hero of the current slot, as the
    // check after loading shows.
    st()->addVasharnSkillBossMonKill();
    st()->addGemReviveUnitList("chhero_10");
    st()->addNoGemReviveUnitList("chhero_10");
    st()->addStagePlayNumPlayList("act_id_0", "dun_bug_hunt_0", true);
    st()->getStagePlayInfo("act_id_0", "dun_bug_hunt_0")->play_time = 2.5;
    st()->getStagePlayInfo("act_id_0", "dun_bug_hunt_0")->win_num = 1;
    // Opening does not create a box record, obtaining does. Of the two open calls just the second
    // counts, which leaves one obtained and one opened.
    st()->addOpenBoxInfo("itbox_basic");  // never obtained: nothing
    st()->addObtainBoxInfo("itbox_basic");
    st()->addOpenBoxInfo("itbox_basic");
    _ST_ITEM sword;
    sword.id = "it_sword_01";
    sword.type = ITEM_TYPE_EQUIP;
    sword.equip.equipType = 4;
    sword.equip.grade = 2;
    sword.equip.upCount = 5;
    // One upgrade feeds three separate tallies: by equipment type (4), by grade (2) and by upgrade
    // number (5). Each of them is checked after loading.
    st()->addItemUpgradeInfo(&sword);
    st()->addCraftItemList(&sword);
    _ST_ITEM potion;
    potion.id = "it_potion_hp";
    potion.type = 1;
    st()->addCraftItemList(&potion);  // not equipment: no record
    st()->addLeaderMaxLevelSkillUpgrade();
    st()->saveStatisticInfo();

    std::string text = fileText();
    // The keys as the file spells them, in the file's order.
    const char* slotKeys[] = {"\"slot_index\"", "\"hero_id\"", "\"accrued_gold\"", "\"totla_neko\"",
                              "\"obtain_neko\"", "\"total_stage\"", "\"clear_stage\"", "\"total_dungeon\"",
                              "\"clear_dungeon\"", "\"total_recipe\"", "\"obtain_recipe\"", "\"mxlvSkNum\"",
                              "\"max_play_day\"", "\"con_play_day\"", "\"firstTime\"", "\"lastPlayTime\"",
                              "\"currentTime\"", "\"unit_info\"", "\"play_info\"", "\"equip_info\"",
                              "\"grade_info\"", "\"upgrade_info\"", "\"box_info\"", "\"craft_info\""};
    // The hero id marks the right slot in the text. Since slot_index stands before hero_id, the
    // search then goes backwards from there to reach the start of that slot's object.
    size_t slot1 = text.find("\"hero_id\": \"chhero_10\"");
    ASSERT_NE(slot1, std::string::npos) << text;
    size_t pos = text.rfind("\"slot_index\"", slot1);
    // Each search begins where the last key was found, so a key has to stand at or after the one
    // before it. That turns a test for presence into a test of the order as well.
    for (const char* k : slotKeys) {
        size_t at = text.find(k, pos);
        ASSERT_NE(at, std::string::npos) << k;
        EXPECT_GE(at, pos) << k;
        pos = at;
    }
    // For these keys the place does not matter, they just have to occur somewhere in the text.
    // play_time is searched with its value to show how 2.5 is written.
    for (const char* k : {"\"combine_info\"", "\"slot_info\"", "\"unit_id\"", "\"unit_name\"", "\"unit_species\"",
                          "\"unit_type\"", "\"isSpawnUnit\"", "\"create_num\"", "\"dead_num\"", "\"vsn_sk_run_num\"",
                          "\"vsn_sk_ok_num\"", "\"gem_revive_num\"", "\"nogem_revive_num\"",
                          "\"vsn_sk_boss_kill_num\"", "\"skill_info\"", "\"sk_id\"", "\"use_num\"", "\"slot_type\"",
                          "\"act_id\"", "\"stage_id\"", "\"isDungeon\"", "\"play_time\": 2.5", "\"play_num\"",
                          "\"win_num\"", "\"fail_num\"", "\"equipType\"", "\"gradeType\"", "\"upgradeNum\"",
                          "\"box_id\"", "\"obtain_num\"", "\"open_num\"", "\"item_id\"", "\"equiptype\"",
                          "\"gradetype\"", "\"count\""})
        EXPECT_NE(text.find(k), std::string::npos) << k;
    EXPECT_NE(text.find("\n    \""), std::string::npos);  // four-space indent

    // A new instance starts without the counts, so whatever is found from here on was read from
    // the file. Moving the clock by 100 s lets the two times be told apart.
    GameStatistic::destroyInstance();
    game_seams::setNow(kDay0 + 100);
    st()->loadStatisticInfo();
    st()->setPlaySlotInfo(1);
    const _STATISTIC_UNIT_INFO* u = st()->getUnitInfo("chmon_sk0");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->create_num, 3);
    EXPECT_EQ(u->dead_num, 2);
    EXPECT_EQ(u->isSpawnUnit, 1);
    ASSERT_NE(st()->getSkillInfo("chmon_sk0", "sk_bite"), nullptr);
    EXPECT_EQ(st()->getSkillInfo("chmon_sk0", "sk_bite")->use_num, 2);
    const _STATISTIC_UNIT_INFO* h = st()->getUnitInfo("chhero_10");
    EXPECT_EQ(h->vsn_sk_run_num, 1);
    EXPECT_EQ(h->vsn_sk_ok_num, 1);
    EXPECT_EQ(h->vsn_sk_boss_kill_num, 1);
    EXPECT_EQ(h->gem_revive_num, 1);
    EXPECT_EQ(h->nogem_revive_num, 1);
    const _STATISTIC_STAGE_PLAY_INFO* p = st()->getStagePlayInfo("act_id_0", "dun_bug_hunt_0");
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->play_time, 2.5);
    EXPECT_EQ(p->isDungeon, 1);
    EXPECT_EQ(p->win_num, 1);
    EXPECT_EQ(st()->getBoxInfo("itbox_basic")->obtain_num, 1);
    EXPECT_EQ(st()->getBoxInfo("itbox_basic")->open_num, 1);
    EXPECT_EQ(st()->getItemUpgradeEquipInfo(4)->count, 1);
    EXPECT_EQ(st()->getItemUpgradeGradeInfo(2)->count, 1);
    EXPECT_EQ(st()->getItemUpgradeNumInfo(5)->count, 1);
    EXPECT_EQ(st()->getItemCraftInfo("it_sword_01")->equiptype, 4);
    EXPECT_EQ(st()->getItemCraftInfo("it_potion_hp"), nullptr);
    EXPECT_EQ(st()->getItemCraftCount(1), 1);
    EXPECT_EQ(st()->getLeaderMaxLevelSkillUpgradeCount(1), 1);
    // The first time stays with the session that created the file, while the last play time takes
    // the time of this load.
    EXPECT_EQ(st()->firstTime, kDay0);
    EXPECT_EQ(st()->lastPlayTime, kDay0 + 100);
    // Counting went to slot 1 alone; the other leader's records must still be empty after the
    // round trip.
    EXPECT_TRUE(st()->slots[0].unit_info.empty());
}

TEST_F(StatisticTest, DamagedOrForeignFilesStartFresh) {
    // The hero id matches none of the three slots, so the records under it are dropped, while the
    // combined count next to them is still taken.
    ASSERT_TRUE(localDataFileSave(path("dev_stic_info.dat"),
                                  "{\"combine_info\": {\"max_play_day\": 4}, \"slot_info\": "
                                  "[{\"hero_id\": \"chhero_99\", \"unit_info\": [{\"unit_id\": \"x\"}]}]}"));
    st()->loadStatisticInfo();
    EXPECT_EQ(st()->max_play_day, 4);
    for (const auto& s : st()->slots) EXPECT_TRUE(s.unit_info.empty());
    ASSERT_TRUE(localDataFileSave(path("dev_stic_info.dat"), "{ not json"));
    st()->loadStatisticInfo();
    EXPECT_EQ(st()->slots.size(), 3u);
    // No slot current: counting does nothing.
    st()->currentSlot = -1;
    st()->addCreateUnitList("u", 0, false);
    // The slots have the indexes 0 to 2. Choosing 3 leaves no current slot, and the ratio of an
    // unknown slot is 0 instead of a read outside the list.
    st()->setPlaySlotInfo(3);
    EXPECT_EQ(st()->current(), nullptr);
    EXPECT_FLOAT_EQ(st()->getGameProgressRatio(7), 0.f);
    // The broken file is kept aside when the statistics are written again.
    st()->saveStatisticInfo();
    std::string kept;
    // The text kept under the extra suffix is the broken one, byte for byte, so saving fresh
    // statistics does not destroy what was there.
    ASSERT_TRUE(getFileDataString(path("dev_stic_info.dat") + kDamagedFileSuffix, kept));
    EXPECT_EQ(kept, "{ not json");
}

TEST_F(StatisticTest, CountersAtTheTopOfIntStayThere) {
    // 1e20 does not fit an int and has to load as the largest one, 2147483647. Adding 1 to that
    // would overflow, which is undefined for a signed int, so the counters have to stop there; a
    // wrapped count would turn negative.
    ASSERT_TRUE(localDataFileSave(path("dev_stic_info.dat"),
                                  "{\"combine_info\": {\"con_play_day\": 1}, \"slot_info\": [{\"hero_id\": \"chhero_10\", "
                                  "\"unit_info\": [{\"unit_id\": \"u\", \"create_num\": 1e20, \"skill_info\": "
                                  "[{\"sk_id\": \"k\", \"use_num\": 2147483647}]}], "
                                  "\"box_info\": [{\"box_id\": \"b\", \"obtain_num\": 2147483647}]}]}"));
    st()->loadStatisticInfo();
    st()->setPlaySlotInfo(1);
    st()->addCreateUnitList("u", 0, false);
    st()->addSkillRunUnitList("u", "k", 0);
    st()->addObtainBoxInfo("b");
    EXPECT_EQ(st()->getUnitInfo("u")->create_num, 2147483647);
    EXPECT_EQ(st()->getSkillInfo("u", "k")->use_num, 2147483647);
    EXPECT_EQ(st()->getBoxInfo("b")->obtain_num, 2147483647);
}

TEST_F(StatisticTest, RunsOfPlayDays) {
    // Each play in a session of its own: saved, and loaded again at the time of the play.
    auto playAt = [&](int64_t t) {
        st()->saveStatisticInfo();
        GameStatistic::destroyInstance();
        game_seams::setNow(t);
        st()->loadStatisticInfo();
        st()->setPlaySlotInfo(1);
        st()->addStagePlayNumPlayList("act_id_0", "stga0_0", false);
        return st()->current();
    };
    EXPECT_EQ(playAt(kDay0)->con_play_day, 1);         // the slot's first play
    EXPECT_EQ(playAt(kDay0 + 3600)->con_play_day, 1);  // same day: no change
    EXPECT_EQ(playAt(kDay0 + kDay)->con_play_day, 2);
    EXPECT_EQ(playAt(kDay0 + 2 * kDay)->con_play_day, 3);
    EXPECT_EQ(st()->con_play_day, 3);
    // Days 0, 1 and 2 made a run of 3. Days 3 and 4 have no play, so day 5 starts again at 1,
    // while the longest run keeps its 3 for the slot and for the combined figures.
    _STATISTIC_HERO_SLOT_INFO* s = playAt(kDay0 + 5 * kDay);  // a gap: the run starts again
    EXPECT_EQ(s->con_play_day, 1);
    EXPECT_EQ(s->max_play_day, 3);
    EXPECT_EQ(st()->max_play_day, 3);
    // Every play counts, also the second one on the same day: two on the first day and one on each
    // of the three later ones make 5.
    EXPECT_EQ(st()->getStagePlayInfo("act_id_0", "stga0_0")->play_num, 5);
}

// The days are counted from the load time, not from the clock: a session loaded on the day
// after the last play continues the run, also when it plays past the next midnight.
TEST_F(StatisticTest, PlayDaysCountFromTheLoadTime) {
    // Builds the time from local calendar fields, so that the midnights fall where the test needs
    // them in any time zone. The struct counts years from 1900 and months from 0, and -1 lets the
    // library find out about daylight saving.
    auto localTime = [](int month, int day, int hour) {
        std::tm tm{};
        tm.tm_year = 2024 - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_isdst = -1;
        return int64_t(std::mktime(&tm));
    };
    _STATISTIC_HERO_SLOT_INFO* s = st()->current();
    // Last play on 2 July at 20:00, load on 3 July at 22:00, play on 4 July at 01:00. From the
    // load time one day has passed, so the run goes from 2 to 3. Counted from the clock it would
    // be two days, and the run would fall back to 1.
    s->lastPlayTime = localTime(7, 2, 20);
    s->con_play_day = 2;
    // The combined run is kept apart from the slot's own, so both have to be set before the save
    // for both to continue.
    st()->con_play_day = 2;
    st()->saveStatisticInfo();
    GameStatistic::destroyInstance();
    game_seams::setNow(localTime(7, 3, 22));
    st()->loadStatisticInfo();
    st()->setPlaySlotInfo(1);
    game_seams::setNow(localTime(7, 4, 1));
    st()->addStagePlayNumPlayList("act_id_0", "stga0_0", false);
    EXPECT_EQ(st()->current()->con_play_day, 3);
    EXPECT_EQ(st()->con_play_day, 3);
}

TEST_F(StatisticTest, ProgressRatio) {
    _STATISTIC_HERO_SLOT_INFO& s = st()->slots[2];
    s.total_stage = 15;
    s.total_dungeon = 5;
    s.clear_stage = 8;
    s.clear_dungeon = 2;
    s.totla_neko = 10;
    s.obtain_neko = 5;
    s.total_recipe = 0;
    s.obtain_recipe = 3;  // no recipes in total: that part counts 0
    // Stages and dungeons together stand at 10 of 20 and cats at 5 of 10, one half each; 0.4 is
    // 0.8 times that half, with nothing added for recipes. A total of 0 must not be divided by,
    // whatever the obtained count says.
    EXPECT_NEAR(st()->getGameProgressRatio(2), 0.4f, 1e-6);
    EXPECT_FLOAT_EQ(st()->getGameProgressRatio(0), 0.f);
}

// Loads nothing during setup, unlike the fixture above, so the test can put its own file in place
// before the first load.
class StatisticFileTest : public ProgressTest {
protected:
    static GameStatistic* st() { return GameStatistic::getInstance(); }
};

// The slot takes the counts of each of its objects in turn and appends the records of all of
// them: nothing recorded under the first object is lost.
TEST_F(StatisticFileTest, RepeatedSlotObjectsAppendTheirRecords) {
    game_seams::setNow(1720000000);
    // Both objects name chhero_10. The second has its own slot index and skill count, leaves out
    // con_play_day, and brings other records than the first.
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
    // Slot 1 is chosen although the file says slot_index 5: an object finds its slot by hero id,
    // not by its index or its place in the array.
    st()->setPlaySlotInfo(1);
    const _STATISTIC_HERO_SLOT_INFO* s = st()->current();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->hero_id, "chhero_10");
    // Every slot key, the slot index too: the later object's (a missing key reads as 0).
    EXPECT_EQ(s->slot_index, 5);
    // The later count replaces the earlier one, so the result is 7 and not 4 + 7 = 11.
    EXPECT_EQ(s->mxlvSkNum, 7);
    EXPECT_EQ(s->con_play_day, 0);
    // Records: both objects'.
    ASSERT_EQ(s->unit_info.size(), 2u);
    EXPECT_EQ(st()->getUnitInfo("u1")->create_num, 3);
    EXPECT_EQ(st()->getUnitInfo("u2")->create_num, 5);
    // The box appears just in the first object and the stage play just in the second. Finding both
    // shows that the second object did not clear the lists.
    ASSERT_NE(st()->getBoxInfo("b1"), nullptr);
    EXPECT_EQ(st()->getStagePlayInfo("act_id_0", "stga0_0")->play_num, 2);
    // The other slots stay fresh.
    EXPECT_TRUE(st()->slots[0].unit_info.empty());
    EXPECT_TRUE(st()->slots[2].unit_info.empty());
}

}  // namespace
