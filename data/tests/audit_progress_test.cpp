// Act dungeons name the dungeons their win opens ("opendungeon") as stages do; weekly
// dungeons read through the same element reader have none.
#include "data/progress/Rewards.h"
#include "data/progress/SlotStart.h"
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

// An act whose first dungeon opens the second one and a stage when won.
const char* kActDoc = R"({
    "actInfo": {"width": 100, "height": 100, "first": "stg_x_0", "intro": "-1", "ending": "-1"},
    "stages": [{"id": "stg_x_0", "type": "part_act_stage_icon", "nextStage": "", "level": 1}],
    "dungeons": [
        {"id": "dun_x_0", "type": "part_act_dun_icon", "level": 1,
         "opendungeon": ["dun_x_1", "dun_x_missing"],
         "exprwd": {"id": "", "exp": 0}, "score": {"scr": 100, "scr2": 200}},
        {"id": "dun_x_1", "type": "part_act_dun_icon", "level": 2}
    ]
})";

class AuditProgressTest : public ProgressTest {};

TEST_F(AuditProgressTest, ActDungeonsReadTheDungeonsTheyOpenWeeklyDungeonsDoNot) {
    ASSERT_TRUE(loadActGameDataJson(kActDoc, "act_id_x", 0, 0, 0));
    const _ST_STAGE_OBJECT* d0 = getActDungeonObjectP("act_id_x", "dun_x_0");
    ASSERT_NE(d0, nullptr);
    EXPECT_EQ(d0->opendungeon, (std::vector<std::string>{"dun_x_1", "dun_x_missing"}));
    EXPECT_TRUE(d0->nextStage.empty());  // dungeons have no next stage
    EXPECT_TRUE(getActDungeonObjectP("act_id_x", "dun_x_1")->opendungeon.empty());

    // The weekly reader takes the same element without its opened dungeons.
    CJsonPtr el(cJSON_Parse(R"({"id": "wd_0", "type": "wave", "icon": "i.png", "opendungeon": ["dun_x_1"]})"));
    _ST_STAGE_OBJECT weekly;
    readStageObjectJson(el.get(), weekly, false, true);
    EXPECT_EQ(weekly.icon, "i.png");
    EXPECT_TRUE(weekly.opendungeon.empty());
}

TEST_F(AuditProgressTest, WinningAnActDungeonOpensTheDungeonsItNames) {
    GameStatistic::getInstance()->loadStatisticInfo();
    prepareLeaderSlotRecords();
    screens.battle = &battle;
    ASSERT_TRUE(loadActGameDataJson(kActDoc, "act_id_x", 0, 0, 0));
    unlockAct("act_id_x");
    setCurrentAct("act_id_x");
    getActDungeonObjectP("act_id_x", "dun_x_0")->open = true;
    ASSERT_FALSE(getActDungeonObjectP("act_id_x", "dun_x_1")->open);

    setStagePlay("dun_x_0", PLAY_ACT_DUNGEON);
    startStagePlay();
    GameStatistic::getInstance()->addStagePlayNumPlayList("act_id_x", "dun_x_0", true);
    GameStatistic::getInstance()->getStagePlayInfo("act_id_x", "dun_x_0")->win_num += 1;
    battle.rec = BattleSceneRecord();
    battle.rec.gold = 50;
    battle.rec.won = true;
    battle.rec.surpriseCountdown = 3.f;
    winTempStagePlay();

    ASSERT_EQ(screens.shown.size(), 1u);
    EXPECT_TRUE(getActDungeonObjectP("act_id_x", "dun_x_1")->open);
    EXPECT_EQ(getActDungeonObjectP("act_id_x", "dun_x_0")->bestScore, 50);
    // The opened dungeon is in the saved progress.
    CJsonPtr saved(saveGameProgressJson());
    const cJSON* dungeons = cJSON_GetObjectItem(saved.get(), "dungeons");
    bool found = false;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, dungeons) {
        if (std::string(cJSON_GetArrayItem(e, 0)->valuestring) == "dun_x_1") found = true;
    }
    EXPECT_TRUE(found);
}

}  // namespace
