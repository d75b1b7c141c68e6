// Acts, stages and dungeons from the sample act documents; lookups, stars, difficulty and
// the "gameprogress" object of the main save.
#include "data/progress/EventFlags.h"
#include "data/progress/Rewards.h"
#include "data/progress/SlotStart.h"
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

// Fixture for the sample acts. The tests change the shared progress behind getGameProgressP()
// directly, through the pointers the lookups return, so every test depends on the reload in SetUp
// and not on what an earlier test left.
class ActsTest : public ProgressTest {
protected:
    // gtest runs this before each test. The override hides the base SetUp, which therefore has to
    // be called by name before the flags and acts are loaded.
    void SetUp() override {
        ProgressTest::SetUp();
        loadGlobalEventFlageData();
        loadAllActGameData();
    }
};

TEST_F(ActsTest, LoadsActsStagesAndDungeonsFromTheDocuments) {
    _ST_GAME_PROGRESS* p = getGameProgressP();
    // The two acts of the first episode, the six of the second (no stages yet), the test act.
    ASSERT_EQ(p->acts.size(), 9u);
    EXPECT_EQ(p->acts[0].id, "act_id_0");
    EXPECT_EQ(p->acts[1].id, "act_id_1");
    EXPECT_EQ(p->acts[2].id, "act_id_e2_0");
    EXPECT_EQ(p->acts[2].episode, 1);
    EXPECT_EQ(p->acts[8].id, "act_id_test");
    const _ST_ACT_DATA& a0 = p->acts[0];
    EXPECT_FALSE(a0.unlocked);
    EXPECT_EQ(a0.first, "stga0_0");
    EXPECT_EQ(a0.valueA, 1);
    EXPECT_EQ(a0.intro, "cut_act0_intro");
    ASSERT_EQ(a0.stages.size(), 3u);
    ASSERT_EQ(a0.dungeons.size(), 2u);

    const _ST_STAGE_OBJECT& s = a0.stages.at("stga0_0");
    EXPECT_EQ(s.actId, "act_id_0");
    EXPECT_EQ(s.nextStage, "stga0_1");
    EXPECT_EQ(s.level, 1);
    ASSERT_EQ(s.map.maps.size(), 2u);
    EXPECT_EQ(s.map.maps[1].id, "stga0_0_b.tmx");
    EXPECT_EQ(s.map.maps[1].x, 960);
    EXPECT_EQ(s.reward.exprwd.exp, 80);
    ASSERT_EQ(s.reward.clear.rwd.size(), 2u);
    EXPECT_EQ(s.reward.clear.rwd[0].num, 3);
    EXPECT_EQ(s.reward.score.idscr, (std::vector<std::string>{"rwd_score_stga0_0"}));  // "-1" entries are skipped
    EXPECT_FLOAT_EQ(s.reward.score.scr2, 900.f);
    EXPECT_EQ(s.condition.grade, 10);
    EXPECT_EQ(s.condition.f, 1);
    EXPECT_EQ(s.condition.w, 1);
    EXPECT_EQ(s.condition.e, 0);
    EXPECT_EQ(s.luckyCatFlags, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(s.open);
    EXPECT_TRUE(a0.dungeons.at("dun_mastery_0").open);  // mastery icon: open at load
    EXPECT_EQ(a0.stages.at("stga0_1").opendungeon, (std::vector<std::string>{"dun_bug_hunt_0", "dun_missing"}));

    // An act document without "dungeons" or that does not parse adds no act.
    EXPECT_FALSE(loadActGameDataJson("{\"stages\": [], \"actInfo\": {}}", "act_x", 0, 0, 0));
    EXPECT_FALSE(loadActGameDataJson("not json", "act_x", 0, 0, 0));
    // This lookup reports an unknown id with a record whose id is "-1", not with null, so the
    // check shows that neither failed load left a partly filled act behind.
    EXPECT_EQ(getActDataWithId("act_x").id, "-1");
}

TEST_F(ActsTest, EmptyActTableLeavesNoActsAndNoWeeklyData) {
    // A header with no rows. SetUp has already loaded nine acts, so the empty lists below also
    // show that loadAllActGameData replaces what was there and does not append to it.
    putTable("act_data", "act_id,act_file\n");
    putServerDocument();
    loadAllActGameData();
    EXPECT_TRUE(getGameProgressP()->acts.empty());
    EXPECT_TRUE(getGameProgressP()->weeklyDungeons.empty());
    EXPECT_TRUE(getGameProgressP()->weeklyLists.empty());
}

TEST_F(ActsTest, CurrentActLookupsAndUnlocking) {
    // No act of that id: nothing current, no stage, nothing dereferenced.
    setCurrentAct("act_missing");
    EXPECT_EQ(getGameProgressP()->currentAct, nullptr);
    EXPECT_EQ(getGameProgressP()->stageId, "-1");
    EXPECT_TRUE(getStageMapList().empty());
    EXPECT_EQ(getStagePoolP(), nullptr);
    // There is nothing to assert here: the call passes by returning, which shows that a null id is
    // tolerated.
    setCurrentAct(nullptr);

    setCurrentAct("act_id_0");
    ASSERT_NE(getGameProgressP()->currentAct, nullptr);
    // Switching to another act puts stageId on that act's "first" stage, here "stga0_0".
    EXPECT_EQ(getGameProgressP()->stageId, "stga0_0");
    getGameProgressP()->stageId = "stga0_1";
    setCurrentAct("act_id_0");  // same act keeps the stage
    EXPECT_EQ(getGameProgressP()->stageId, "stga0_1");
    setCurrentAct("act_id_1");
    EXPECT_EQ(getGameProgressP()->stageId, "stga0_3");

    // Current act first, then every act; dungeons are not stages.
    EXPECT_EQ(getStageObjectP("stga0_1")->actId, "act_id_0");
    EXPECT_EQ(getStageObjectP("dun_bug_hunt_0"), nullptr);
    EXPECT_NE(getActDungeonObjectP("act_id_0", "dun_bug_hunt_0"), nullptr);
    EXPECT_EQ(getActStageObjectP("act_missing", "stga0_0"), nullptr);
    EXPECT_EQ(getActDataWithId("act_id_0").stages.size(), 3u);

    // The result tells whether the call changed anything: the first call opens "stga0_0" and
    // returns true, the second finds it open and returns false. Later stages such as "stga0_1"
    // stay closed.
    EXPECT_TRUE(unlockAct("act_id_0"));
    EXPECT_FALSE(unlockAct("act_id_0"));  // first stage already open
    EXPECT_FALSE(unlockAct("act_missing"));
    EXPECT_TRUE(isActUnlocked("act_id_0"));
    EXPECT_TRUE(isStageUnlocked("stga0_0"));
    EXPECT_FALSE(isStageUnlocked("stga0_1"));
}

TEST_F(ActsTest, StarsCountOnlyWonStagesAndDifficultyFollowsThePartyLevel) {
    _ST_STAGE_OBJECT* s = getActStageObjectP("act_id_0", "stga0_0");  // scr 500, scr2 900
    // Both thresholds are inclusive: 499 is still one star, 500 reaches scr and gives two, 899
    // stays at two and 900 reaches scr2 for three. A best score of 0 means not won, hence no star.
    struct Case {
        int best;
        int stars;
    } cases[] = {{0, 0}, {1, 1}, {499, 1}, {500, 2}, {899, 2}, {900, 3}};
    for (const auto& c : cases) {
        s->bestScore = c.best;
        EXPECT_EQ(getStageStar(s), c.stars) << c.best;
        // The star count from the stored best score and the one from a passed amount must agree,
        // or the map and the result of a battle would show different stars.
        EXPECT_EQ(stageStarsForGold(s, c.best), c.stars) << c.best;
    }
    EXPECT_EQ(getStageStar(nullptr), 0);
    // A stage without a score block: no stars until won, then three.
    _ST_STAGE_OBJECT* noScore = getActStageObjectP("act_id_1", "stga1_1");
    EXPECT_EQ(getStageStar(noScore), 0);
    noScore->bestScore = 1;
    EXPECT_EQ(getStageStar(noScore), 3);

    addHeroToBand("chhero_3", 20);
    ASSERT_EQ(getPartyListP()->size(), 1u);
    _ST_STAGE_OBJECT stage;
    // Against a party value of 5, levels 1 and 5 give difficulty 1, levels 7 and 10 give 2, and 11
    // gives 3. A level equal to the party value thus stays on the lowest step and twice that value
    // on the second, while level 0 has a step of its own.
    struct Diff {
        int level;
        int difficulty;
    } diffs[] = {{0, 0}, {1, 1}, {5, 1}, {7, 2}, {10, 2}, {11, 3}};
    for (const auto& d : diffs) {
        stage.level = d.level;  // party sum 20 / 4 = 5
        EXPECT_EQ(evaluateStage(&stage), d.difficulty) << d.level;
    }
}

TEST_F(ActsTest, ProgressSaveRoundTrip) {
    unlockAct("act_id_0");
    setCurrentAct("act_id_0");
    _ST_STAGE_OBJECT* s0 = getActStageObjectP("act_id_0", "stga0_0");
    s0->bestScore = 640;
    s0->highestGold = 700;
    getActStageObjectP("act_id_0", "stga0_1")->open = true;
    getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->open = true;
    getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->bestScore = 33;
    // A locked act's open stage is not saved; its open dungeons would be.
    getActStageObjectP("act_id_1", "stga0_3")->open = true;
    // Cats found are saved from these event flags: stga0_0 carries flags 0, 1 and 2, so setting 00
    // and 02 puts a 2 in its row although luckyCatsFound is never set here. They must be set
    // before the save is made.
    setEventFlageArrayOneData("event_lucky_cat_flag_00", 1);
    setEventFlageArrayOneData("event_lucky_cat_flag_02", 1);
    getGameProgressP()->exeCount = 5;
    getGameProgressP()->stageId = "stga0_1";

    CJsonPtr json(saveGameProgressJson());
    // The printed buffer belongs to the caller, so it is copied and then released with cJSON_free.
    // The unformatted print matters too, because the searches below expect rows without spaces.
    char* printed = cJSON_PrintUnformatted(json.get());
    std::string text = printed;
    cJSON_free(printed);
    // A row holds id, act id, best score, open, cats found and highest gold, in that order.
    // Dungeon rows have the same layout.
    EXPECT_NE(text.find("[\"stga0_0\",\"act_id_0\",640,1,2,700]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"acts\":[\"act_id_0\"]"), std::string::npos) << text;
    // The search covers the whole text, so it would also hit a saved stageId. That is why stageId
    // was set to "stga0_1" above.
    EXPECT_EQ(text.find("stga0_3"), std::string::npos) << text;
    EXPECT_NE(text.find("[\"dun_bug_hunt_0\",\"act_id_0\",33,1,0,0]"), std::string::npos) << text;
    EXPECT_NE(text.find("[\"dun_mastery_0\",\"act_id_0\",0,1,0,0]"), std::string::npos) << text;

    // Fresh acts, then the saved state laid over them; cats found cut to the stage's flags.
    loadAllActGameData();
    CJsonPtr doc(cJSON_Parse(text.c_str()));
    cJSON* stages = cJSON_GetObjectItem(doc.get(), "stages");
    // The array takes ownership of each added item, so doc frees them all. This row claims 99 cats
    // for a stage with three, which must come back as 3.
    cJSON_AddItemToArray(stages, cJSON_Parse("[\"stga0_1\",\"act_id_0\",12,1,99,12]"));
    cJSON_AddItemToArray(stages, cJSON_Parse("[\"stga0_2\",\"act_id_0\",12,1]"));          // wrong size
    cJSON_AddItemToArray(stages, cJSON_Parse("[\"gone\",\"act_id_0\",12,1,0,12]"));          // no such stage
    // The row says closed with a best score of 5: the closed mark is overruled for a mastery
    // dungeon, but the score is still taken.
    cJSON_AddItemToArray(cJSON_GetObjectItem(doc.get(), "dungeons"),
                         cJSON_Parse("[\"dun_mastery_0\",\"act_id_0\",5,0,0,5]"));  // mastery stays open
    // The load succeeds although two rows are unusable; bad rows are skipped one by one and do not
    // reject the save.
    ASSERT_TRUE(loadGameProgress(doc.get()));
    EXPECT_TRUE(isActUnlocked("act_id_0"));
    EXPECT_FALSE(isActUnlocked("act_id_1"));
    EXPECT_EQ(getGameProgressP()->exeCount, 5);
    EXPECT_EQ(getGameProgressP()->stageId, "stga0_1");
    ASSERT_NE(getGameProgressP()->currentAct, nullptr);
    EXPECT_EQ(getGameProgressP()->currentAct->id, "act_id_0");
    const _ST_STAGE_OBJECT* r0 = getActStageObjectP("act_id_0", "stga0_0");
    EXPECT_EQ(r0->bestScore, 640);
    EXPECT_EQ(r0->highestGold, 700);
    EXPECT_EQ(r0->luckyCatsFound, 2);
    EXPECT_TRUE(r0->open);
    // None of this stage's own cat flags is set in this test, so the 3 comes from the saved row
    // after the cut from 99, not from a recount of the flags.
    EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_1")->luckyCatsFound, 3);
    // The four-element row asked for this stage to be open. It is dropped as a whole, not read as
    // far as it goes.
    EXPECT_FALSE(getActStageObjectP("act_id_0", "stga0_2")->open);
    EXPECT_EQ(getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->bestScore, 33);
    EXPECT_TRUE(getActDungeonObjectP("act_id_0", "dun_mastery_0")->open);
    EXPECT_EQ(getActDungeonObjectP("act_id_0", "dun_mastery_0")->bestScore, 5);

    // Without "stages" nothing of the stages or dungeons is read.
    CJsonPtr bare(cJSON_Parse("{\"actId\": \"act_id_0\", \"dungeons\": [[\"dun_bug_hunt_0\",\"act_id_0\",77,1,0,0]]}"));
    EXPECT_FALSE(loadGameProgress(bare.get()));
    EXPECT_EQ(getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->bestScore, 33);
    EXPECT_FALSE(loadGameProgress(nullptr));
}

TEST_F(ActsTest, LuckyCatsOfAStageAndTheSlotSummary) {
    setEventFlageArrayOneData("event_lucky_cat_flag_03", 1);
    setEventFlageArrayOneData("event_lucky_cat_flag_05", 1);
    // No real count is -1, so the first check also proves that both outputs were written. An
    // unknown id must write zeros too and not leave the previous stage's numbers.
    int count = -1, found = -1;
    getObationNekoStageInfo(&count, &found, "stga0_1");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(found, 2);
    getObationNekoStageInfo(&count, &found, "dun_bug_hunt_0");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(found, 0);
    getObationNekoStageInfo(&count, &found, "nowhere");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(found, 0);

    getActStageObjectP("act_id_0", "stga0_0")->bestScore = 10;
    getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->bestScore = 1;
    getActStageObjectP("act_id_test", "stg_test_0")->bestScore = 10;  // the test act is not counted
    _STATISTIC_HERO_SLOT_INFO slot;
    getCommonPlaySlotInfo(&slot);
    // Three stages belong to act_id_0 and the other two to act_id_1; the second episode has none
    // yet. Counting the test act would raise both this total and clear_stage, since its stage was
    // given a score above.
    EXPECT_EQ(slot.total_stage, 5);
    EXPECT_EQ(slot.clear_stage, 1);
    EXPECT_EQ(slot.total_dungeon, 2);
    EXPECT_EQ(slot.clear_dungeon, 1);
    EXPECT_EQ(slot.totla_neko, 8);
    EXPECT_EQ(slot.obtain_neko, 2);
    EXPECT_EQ(slot.total_recipe, 1);
}

TEST_F(ActsTest, DeveloperOperations) {
    allStageClear();
    for (const auto& a : getGameProgressP()->acts) {
        EXPECT_TRUE(a.unlocked);
        for (const auto& [id, s] : a.stages) EXPECT_EQ(s.bestScore, 100);
    }
    allActLock();
    for (const auto& a : getGameProgressP()->acts) {
        EXPECT_FALSE(a.unlocked);
        if (a.episode == 1) continue;  // the second episode's sample acts have no stages yet
        // ASSERT, not EXPECT, because the next line dereferences begin(), which an empty container
        // does not allow.
        ASSERT_FALSE(a.stages.empty());
        EXPECT_TRUE(a.stages.begin()->second.open);  // the lowest id opens again
        // This includes "dun_mastery_0": locking closes even the dungeon that is open at load.
        for (const auto& [id, d] : a.dungeons) EXPECT_FALSE(d.open);
    }
    allActUnlock();
    EXPECT_TRUE(getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->open);
    EXPECT_TRUE(closeAct("act_id_0"));
    EXPECT_FALSE(getActStageObjectP("act_id_0", "stga0_0")->open);
    EXPECT_FALSE(closeAct("act_missing"));
}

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

// Adds no loading of its own, unlike ActsTest; each test loads kActDoc itself as "act_id_x".
class ActDungeonTest : public ProgressTest {};

TEST_F(ActDungeonTest, ActDungeonsReadTheDungeonsTheyOpenWeeklyDungeonsDoNot) {
    ASSERT_TRUE(loadActGameDataJson(kActDoc, "act_id_x", 0, 0, 0));
    const _ST_STAGE_OBJECT* d0 = getActDungeonObjectP("act_id_x", "dun_x_0");
    ASSERT_NE(d0, nullptr);
    // The names are kept as written, even "dun_x_missing", which no dungeon has. Loading does not
    // check them against the act; an unknown name is passed over when the win is booked.
    EXPECT_EQ(d0->opendungeon, (std::vector<std::string>{"dun_x_1", "dun_x_missing"}));
    EXPECT_TRUE(d0->nextStage.empty());  // dungeons have no next stage
    EXPECT_TRUE(getActDungeonObjectP("act_id_x", "dun_x_1")->opendungeon.empty());

    // The weekly reader takes the same element without its opened dungeons.
    CJsonPtr el(cJSON_Parse(R"({"id": "wd_0", "type": "wave", "icon": "i.png", "opendungeon": ["dun_x_1"]})"));
    _ST_STAGE_OBJECT weekly;
    readStageObjectJson(el.get(), weekly, false, true);
    // Shows that the element really was read, so the empty list below is not just the result of a
    // failed read.
    EXPECT_EQ(weekly.icon, "i.png");
    EXPECT_TRUE(weekly.opendungeon.empty());
}

TEST_F(ActDungeonTest, WinningAnActDungeonOpensTheDungeonsItNames) {
    GameStatistic::getInstance()->loadStatisticInfo();
    prepareLeaderSlotRecords();
    // Booking needs a battle scene: with none set, winTempStagePlay books nothing and shows no
    // result screen.
    screens.battle = &battle;
    ASSERT_TRUE(loadActGameDataJson(kActDoc, "act_id_x", 0, 0, 0));
    unlockAct("act_id_x");
    setCurrentAct("act_id_x");
    getActDungeonObjectP("act_id_x", "dun_x_0")->open = true;
    // The dungeon must start closed, or the check after the win would prove nothing.
    ASSERT_FALSE(getActDungeonObjectP("act_id_x", "dun_x_1")->open);

    setStagePlay("dun_x_0", PLAY_ACT_DUNGEON);
    startStagePlay();
    // The play entry has to be added before the next line, which dereferences what
    // getStagePlayInfo finds. The win is counted there, ahead of the booking.
    GameStatistic::getInstance()->addStagePlayNumPlayList("act_id_x", "dun_x_0", true);
    GameStatistic::getInstance()->getStagePlayInfo("act_id_x", "dun_x_0")->win_num += 1;
    battle.rec = BattleSceneRecord();
    battle.rec.gold = 50;
    battle.rec.won = true;
    // A countdown above 0 means the surprise monster is still to come, so this win does not lower
    // exeCount.
    battle.rec.surpriseCountdown = 3.f;
    winTempStagePlay();

    ASSERT_EQ(screens.shown.size(), 1u);
    EXPECT_TRUE(getActDungeonObjectP("act_id_x", "dun_x_1")->open);
    // The best score is the battle's gold. 50 is below scr (100), so opening the next dungeon
    // takes only a win, not a score threshold.
    EXPECT_EQ(getActDungeonObjectP("act_id_x", "dun_x_0")->bestScore, 50);
    // The opened dungeon is in the saved progress.
    CJsonPtr saved(saveGameProgressJson());
    const cJSON* dungeons = cJSON_GetObjectItem(saved.get(), "dungeons");
    bool found = false;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, dungeons) {
        // Element 0 of a saved row is the dungeon's id. The list can hold other dungeons too, so
        // it is searched without relying on a position.
        if (std::string(cJSON_GetArrayItem(e, 0)->valuestring) == "dun_x_1") found = true;
    }
    EXPECT_TRUE(found);
}

}  // namespace
