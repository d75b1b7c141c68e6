// The weekly dungeon: the shipped document, the server's lists and rewards, the clear record
// (save kind 21) and the booking of a weekly win.
#include "data/progress/Rewards.h"
#include "data/progress/SlotStart.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

class WeeklyTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        putServerDocument();
        GameStatistic::getInstance()->loadStatisticInfo();
        prepareLeaderSlotRecords();
        screens.battle = &battle;
    }
    void winEntry(int no, const std::string& dungeon, int gold) {
        getStagePlayP()->weeklyNo = no;
        setStagePlay(dungeon, getWeeklyDungeonObjectP(dungeon)->type == "wave" ? PLAY_WEEKLY_WAVE : PLAY_WEEKLY);
        startStagePlay();
        battle.rec = BattleSceneRecord();
        battle.rec.gold = gold;
        winWeeklyDungeonPlay();
    }
    static int weeklyScore() { return GameGoogleApiClient::getInstance()->weeklyScore; }
};

TEST_F(WeeklyTest, LoadsTheDocumentAndTheServersEvent) {
    _ST_GAME_PROGRESS* p = getGameProgressP();
    ASSERT_EQ(p->weeklyDungeons.size(), 2u);
    const _ST_STAGE_OBJECT* wave = getWeeklyDungeonObjectP("wd_wave_0");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->actId, "weekly_dungeon");
    EXPECT_EQ(wave->icon, "wd_wave.png");
    EXPECT_EQ(wave->point, 150);
    EXPECT_FALSE(wave->open);
    // Only the first "DUNGEON" event counts; only rewards of its code.
    EXPECT_EQ(p->weeklyCode, "wk_2024_07");
    EXPECT_EQ(p->weeklyValue, "wd_week_illust.png");
    EXPECT_EQ(p->weeklyNum, 20240714);
    ASSERT_EQ(p->weeklyLists.size(), 2u);  // the list without entries is dropped
    EXPECT_EQ(p->weeklyListCount, 2);
    ASSERT_EQ(p->weeklyLists[0].size(), 2u);
    EXPECT_EQ(p->weeklyLists[0][0].no, 3);
    EXPECT_EQ(p->weeklyLists[0][1].no, 5);
    EXPECT_EQ(p->weeklyLists[1][0].no, 7);
    const _EVT_WD_DATA* e3 = getOneEventWdData(3);
    ASSERT_NE(e3, nullptr);
    EXPECT_EQ(e3->id, "wd_forest_0");
    EXPECT_EQ(e3->exp, 30);
    EXPECT_EQ(e3->rwdt, "rwt_item");
    EXPECT_EQ(getOneEventWdData(1), nullptr);  // the other code's entry
    ASSERT_EQ(p->firstClearRewards.size(), 2u);
    EXPECT_EQ(getOneFlashRwdDataByNo(5)->id, "wdf_1");
    EXPECT_EQ(getOneFlashRwdDataById("wdf_0")->no, 3);
    ASSERT_EQ(p->scoreRewards.size(), 2u);
    EXPECT_EQ(getOneScoreRwdData(200)->rwdt, "rwt_gem");
    // Play types of the weekly screen: "wave" makes 3; the level comes from the dungeon.
    setStagePlay("wd_wave_0", PLAY_WEEKLY_WAVE);
    EXPECT_EQ(getStagePlayP()->level, 2);
    setStagePlay("wd_unknown", PLAY_WEEKLY);
    EXPECT_EQ(getStagePlayP()->level, 1);
}

TEST_F(WeeklyTest, WinsGrantEntryFirstClearAndScoreRewardsOnce) {
    const int gem0 = getGem(), gold0 = getGold(), stone0 = getStone();
    const int potions0 = getItemTotalCountWithID(0, "it_potion_hp");
    EXPECT_EQ(weeklyScore(), 0);

    // Entry 3 (60 points): its own reward (2 potions), first-clear "wdf_0" (3 gems);
    // the score reward at 100 not yet reached.
    winEntry(3, "wd_forest_0", 40);
    ASSERT_EQ(screens.shown.size(), 1u);
    const StageResultRecord& r1 = screens.shown[0];
    EXPECT_EQ(r1.kind, StageResultRecord::WEEKLY_WIN);
    EXPECT_EQ(weeklyScore(), 60);
    ASSERT_EQ(r1.rewards.size(), 2u);
    EXPECT_EQ(r1.rewards[0].type, REWARD_EXP);
    EXPECT_EQ(r1.rewards[0].count, 30);
    EXPECT_EQ(r1.rewards[1].type, REWARD_ITEM);
    EXPECT_EQ(r1.rewards[1].count, 2);
    ASSERT_EQ(r1.eventRewards.size(), 1u);
    EXPECT_EQ(r1.eventRewards[0].mark, 1);
    EXPECT_EQ(r1.eventRewards[0].name, "wdf_0");
    EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp") - potions0, 2);
    EXPECT_EQ(getGem() - gem0, 3);
    EXPECT_EQ(getGold() - gold0, 40);
    EXPECT_TRUE(getOneEventWdData(3)->clear);
    EXPECT_EQ(host::HostActivity::instance().weeklySubmittedScore(), 60);

    // Entry 5 (150 points, total 210): own reward 500 gold, first-clear "wdf_1" (7 stones),
    // and only the first score reward (100) although 200 is reached as well.
    winEntry(5, "wd_wave_0", 0);
    const StageResultRecord& r2 = screens.shown[1];
    EXPECT_EQ(weeklyScore(), 210);
    ASSERT_EQ(r2.eventRewards.size(), 2u);
    EXPECT_EQ(r2.eventRewards[1].mark, 2);
    EXPECT_EQ(r2.eventRewards[1].value, 100);
    EXPECT_EQ(getGold() - gold0, 40 + 500 + 1000);
    EXPECT_EQ(getStone() - stone0, 7);
    EXPECT_TRUE(getOneScoreRwdData(100)->clear);
    EXPECT_FALSE(getOneScoreRwdData(200)->clear);

    // Entry 3 again: experience again, not its own reward; the next score reward (200).
    int potions1 = getItemTotalCountWithID(0, "it_potion_hp");
    winEntry(3, "wd_forest_0", 0);
    const StageResultRecord& r3 = screens.shown[2];
    ASSERT_EQ(r3.rewards.size(), 1u);
    EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp"), potions1);
    ASSERT_EQ(r3.eventRewards.size(), 1u);
    EXPECT_EQ(r3.eventRewards[0].value, 200);
    EXPECT_EQ(weeklyScore(), 270);

    // Entry 7 names 2 000 000 000 potions: bounded to one stack's worth of pieces.
    winEntry(7, "wd_forest_0", 0);
    EXPECT_LE(getItemTotalCountWithID(0, "it_potion_hp") - potions1, kRewardMaxRepeat);

    // The clear record: the same code restores everything; another code restores nothing.
    CJsonPtr saved21 = saved(SAVE_WEEKLY_DUNGEON);
    ASSERT_TRUE(saved21);
    EXPECT_EQ(getJsonString(saved21.get(), "evt_code"), "wk_2024_07");
    EXPECT_EQ(getJsonInt(saved21.get(), "t_score"), 330);
    GameGoogleApiClient::getInstance()->weeklyScore = 0;
    loadWeeklyGameDataJson();
    EXPECT_EQ(weeklyScore(), 330);
    EXPECT_TRUE(getOneEventWdData(3)->clear);
    EXPECT_TRUE(getOneEventWdData(7)->clear);
    EXPECT_TRUE(getOneFlashRwdDataById("wdf_1")->clear);
    EXPECT_TRUE(getOneFlashRwdDataById("wdf_1")->isGet);
    EXPECT_TRUE(getOneScoreRwdData(200)->clear);

    cJSON_ReplaceItemInObject(saved21.get(), "evt_code", cJSON_CreateString("wk_other"));
    ASSERT_TRUE(saveJsonDocument(saved21.get(), getSaveDataFullPath(SAVE_WEEKLY_DUNGEON)));
    GameGoogleApiClient::getInstance()->weeklyScore = 12;
    loadWeeklyGameDataJson();
    EXPECT_EQ(weeklyScore(), 12);
    EXPECT_FALSE(getOneEventWdData(3)->clear);
    EXPECT_FALSE(getOneFlashRwdDataById("wdf_0")->clear);
}

TEST_F(WeeklyTest, NoEventWithoutAServerDocumentOrWithCodeMinusOne) {
    std::filesystem::remove(getSaveDataFullPath(SAVE_SERVER_EVENT));
    loadWeeklyGameDataJson();
    EXPECT_EQ(getGameProgressP()->weeklyCode, "-1");
    EXPECT_TRUE(getGameProgressP()->weeklyLists.empty());
    EXPECT_EQ(getGameProgressP()->weeklyDungeons.size(), 2u);
    std::string text = serverDocumentText();
    text.replace(text.find("wk_2024_07"), 10, "-1");
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_SERVER_EVENT), text));
    loadWeeklyGameDataJson();
    EXPECT_EQ(getGameProgressP()->weeklyCode, "-1");
    EXPECT_TRUE(getGameProgressP()->firstClearRewards.empty());
    // A win matching no entry grants only the pickings.
    int gold = getGold();
    winEntry(3, "wd_forest_0", 25);
    EXPECT_EQ(getGold() - gold, 25);
    EXPECT_TRUE(screens.shown.back().eventRewards.empty());
}

TEST_F(WeeklyTest, AHostileDocumentIsCutToItsBounds) {
    // 64 lists of ten entries each and a reward array far longer than any real one: the lists
    // are capped, and only the head of the reward array is matched against the entries.
    std::string lists, rows;
    for (int i = 0; i < 100; ++i) {
        lists += i ? "," : "";
        lists += "{";
        for (int k = 0; k < 10; ++k) lists += (k ? "," : "") + ("\"s" + std::to_string(k) + "\": ") + std::to_string(1000 + i * 10 + k);
        lists += "}";
    }
    for (int i = 0; i < 200000; ++i) rows += i ? ",{\"no\": 1}" : "{\"no\": 1000, \"id\": \"wd_forest_0\", \"exp\": 5}";
    rows += ",{\"no\": 1001, \"id\": \"wd_late\"}";
    std::string doc = "{\"events\": [{\"type\": \"DUNGEON\", \"code\": \"wk\", \"array\": \"l\", \"num\": 1},"
                      "{\"type\": \"DUNGEON_RWD\", \"code\": \"wk\", \"array\": \"r\"}],"
                      "\"l\": [" + lists + "], \"r\": [" + rows + "]}";
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_SERVER_EVENT), doc));
    loadWeeklyGameDataJson();
    const _ST_GAME_PROGRESS* p = getGameProgressP();
    EXPECT_EQ(p->weeklyCode, "wk");
    EXPECT_EQ(p->weeklyLists.size(), size_t(kWeeklyMaxLists));
    ASSERT_NE(getOneEventWdData(1000), nullptr);
    EXPECT_EQ(getOneEventWdData(1000)->id, "wd_forest_0");
    EXPECT_EQ(getOneEventWdData(1000)->exp, 5);
    EXPECT_TRUE(getOneEventWdData(1001)->id.empty());  // past the rows looked at
}

}  // namespace
