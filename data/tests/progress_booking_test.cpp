// Booking the end of a battle on the sample acts: a first win, a repeat win and a loss, with
// the records and save files they leave; rewards of every kind; the clear random box.
#include <limits>

#include "data/progress/Rewards.h"
#include "data/progress/SlotStart.h"
#include "data/records/Guild.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

class BookingTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        GameStatistic::getInstance()->loadStatisticInfo();
        prepareLeaderSlotRecords();
        ASSERT_EQ(GameStatistic::getInstance()->currentSlot, 0);
        screens.battle = &battle;
    }
    // What the battle world and the battle scene do around a battle of the stage.
    _STATISTIC_STAGE_PLAY_INFO* play(const std::string& actId, const std::string& stageId, int type, int gold,
                                     bool won) {
        setStagePlay(stageId, type);
        startStagePlay();
        GameStatistic::getInstance()->addStagePlayNumPlayList(actId, stageId, type == PLAY_ACT_DUNGEON);
        _STATISTIC_STAGE_PLAY_INFO* st = GameStatistic::getInstance()->getStagePlayInfo(actId, stageId);
        st->play_time += 2.0;
        (won ? st->win_num : st->fail_num) += 1;
        battle.rec = BattleSceneRecord();
        battle.rec.gold = gold;
        battle.rec.won = won;
        battle.rec.surpriseCountdown = 3.f;  // the surprise monster not yet due
        return st;
    }
    static int potions() { return getItemTotalCountWithID(0, "it_potion_hp"); }
    // The leader after experience n, computed on a copy.
    static _ST_J_HERO_INFO afterExp(float n) {
        _ST_J_HERO_INFO copy = *getBandHeroAt(0);
        addHeroUnitExpValue(&copy, n, nullptr, nullptr);
        return copy;
    }
    static int countRecords(const StageResultRecord& r, int type, const std::string& id, int count) {
        int n = 0;
        for (const auto& x : r.rewards)
            if (x.type == type && x.id == id && x.count == count) ++n;
        return n;
    }
};

// The result screen's stars at the thresholds of stga0_0 (scr 500, scr2 900), without multipliers.
TEST_F(BookingTest, ResultStarsAtTheThresholdsExactly) {
    const struct {
        int gold;
        float stars;
    } cases[] = {{1, 1.f}, {499, 1.f}, {500, 2.f}, {899, 2.f}, {900, 3.f}};
    for (const auto& c : cases) {
        screens.shown.clear();
        play("act_id_0", "stga0_0", PLAY_STAGE, c.gold, true);
        winTempStagePlay();
        ASSERT_EQ(screens.shown.size(), 1u) << c.gold;
        ASSERT_TRUE(screens.shown[0].stars.has_value()) << c.gold;
        EXPECT_FLOAT_EQ(*screens.shown[0].stars, c.stars) << c.gold;
    }
}

TEST_F(BookingTest, FirstWinRepeatWinAndLossOnTheSampleAct) {
    auto* common = GamePlayCommonInfo::getInstance();
    common->setSeverPlayEventInfo(serverDocumentText());  // stga0_0: experience x2, gold x1.5
    _ST_GAME_PROGRESS* p = getGameProgressP();
    int exeBefore = p->exeCount;
    ASSERT_GE(exeBefore, 4);
    const int gold0 = getGold(), gem0 = getGem(), potions0 = potions();

    // ---- first win: 600 gold (two stars), two potions and 3 gems picked up ----
    play("act_id_0", "stga0_0", PLAY_STAGE, 600, true);
    battle.rec.gems = 3;
    battle.rec.items = {{"it_potion_hp", 2, ""}};
    battle.rec.surpriseCountdown = 0.f;  // no surprise monster left: the countdown runs
    _ST_J_HERO_INFO expected = afterExp(160.f);  // 80 x 2
    winTempStagePlay();

    ASSERT_EQ(screens.shown.size(), 1u);
    const StageResultRecord& r1 = screens.shown[0];
    EXPECT_EQ(r1.kind, StageResultRecord::STAGE_WIN);
    ASSERT_TRUE(r1.stars.has_value());
    EXPECT_FLOAT_EQ(*r1.stars, 2.f);
    EXPECT_EQ(r1.gold, 900);  // the gold the multiplier made of the haul
    EXPECT_EQ(r1.gems, 3);
    EXPECT_EQ(r1.play, getStagePlayP());
    EXPECT_EQ(battle.released, 1);
    EXPECT_EQ(screens.cleanups, 1);
    EXPECT_EQ(host::HostLog::instance().count("activity", "androidGarbageGollection"), 1u);
    EXPECT_EQ(host::HostActivity::instance().submittedScore(g_stagePointsBoardId), 10);
    EXPECT_EQ(GameGoogleApiClient::getInstance()->mainBoardScore, 10);

    const _ST_STAGE_OBJECT* s0 = getActStageObjectP("act_id_0", "stga0_0");
    EXPECT_EQ(s0->bestScore, 600);
    EXPECT_EQ(s0->highestGold, 600);
    EXPECT_EQ(getStageStar(s0), 2);
    EXPECT_TRUE(getActStageObjectP("act_id_0", "stga0_1")->open);
    EXPECT_EQ(p->stageId, "stga0_1");
    EXPECT_EQ(p->exeCount, exeBefore - 1);
    // Clear rewards (3 potions, 100 gold), score reward (5 gems), then the pickings.
    EXPECT_EQ(countRecords(r1, REWARD_ITEM, "it_potion_hp", 1), 3);
    EXPECT_EQ(countRecords(r1, REWARD_GOLD, "-1", 100), 1);
    EXPECT_EQ(countRecords(r1, REWARD_GEM, "", 5), 1);  // the score row's gems
    EXPECT_EQ(getStagePlayP()->feedback, "rwd_score_stga0_0,fb_best_score,upgrade_tab");
    EXPECT_EQ(getGold() - gold0, 100 + 900);
    EXPECT_EQ(getGem() - gem0, 5 + 3);
    EXPECT_EQ(potions() - potions0, 3 + 2);
    EXPECT_EQ(getBandHeroAt(0)->level, expected.level);
    EXPECT_FLOAT_EQ(getBandHeroAt(0)->exp, expected.exp);

    // Saves: the main save holds the progress, achievements were written.
    {
        std::string text;
        ASSERT_TRUE(getFileDataString(getSaveDataFullPath(SAVE_GUILD), text));
        EXPECT_NE(text.find("\"stga0_0\""), std::string::npos);
        EXPECT_NE(text.find("600"), std::string::npos);
        EXPECT_TRUE(exists(SAVE_ACHIEVEMENT));
        // The currency files hold the booked amounts.
        const _ST_GEM held = *getGemP();
        *getGemP() = _ST_GEM();
        loadGemData();
        EXPECT_EQ(getGemP()->gold, held.gold);
        EXPECT_EQ(getGemP()->gem, held.gem);
        // The main save's inventory holds the potions.
        EXPECT_NE(text.find("it_potion_hp"), std::string::npos);
        CJsonPtr doc(cJSON_Parse(text.c_str()));
        CJsonPtr fresh(cJSON_Duplicate(cJSON_GetObjectItem(doc.get(), "gameprogress"), 1));
        loadAllActGameData();  // the save restores the booked state
        ASSERT_TRUE(loadGameProgress(fresh.get()));
        EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_0")->bestScore, 600);
        EXPECT_TRUE(getActStageObjectP("act_id_0", "stga0_1")->open);
    }

    // ---- repeat win: 950 gold (three stars); no clear or score rewards; experience halved ----
    play("act_id_0", "stga0_0", PLAY_STAGE, 950, true);
    const int gold1 = getGold(), gem1 = getGem(), potions1 = potions();
    int exe1 = p->exeCount;
    expected = afterExp(80.f);  // 80 x 2, halved
    winTempStagePlay();
    ASSERT_EQ(screens.shown.size(), 2u);
    const StageResultRecord& r2 = screens.shown[1];
    EXPECT_FLOAT_EQ(*r2.stars, 3.f);
    EXPECT_TRUE(r2.rewards.empty());
    EXPECT_EQ(getGold() - gold1, 1425);
    EXPECT_EQ(getGem(), gem1);
    EXPECT_EQ(potions(), potions1);
    EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_0")->bestScore, 950);
    EXPECT_EQ(getBandHeroAt(0)->level, expected.level);
    EXPECT_FLOAT_EQ(getBandHeroAt(0)->exp, expected.exp);
    EXPECT_EQ(p->exeCount, exe1);  // the surprise monster was still to come

    // ---- a loss: the lost screen, nothing granted ----
    play("act_id_0", "stga0_1", PLAY_STAGE, 321, false);
    battle.rec.items = {{"it_potion_hp", 4, ""}};
    const int gold2 = getGold();
    const _ST_J_HERO_INFO before = *getBandHeroAt(0);
    failTempStagePlay();
    ASSERT_EQ(screens.shown.size(), 3u);
    EXPECT_EQ(screens.shown[2].kind, StageResultRecord::STAGE_FAIL);
    EXPECT_EQ(screens.shown[2].gold, 321);
    ASSERT_EQ(screens.shown[2].items.size(), 1u);
    EXPECT_EQ(getGold(), gold2);
    EXPECT_EQ(potions(), potions1);
    EXPECT_EQ(getBandHeroAt(0)->exp, before.exp);
    EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_1")->bestScore, 0);
    EXPECT_EQ(battle.released, 3);
}

TEST_F(BookingTest, WithoutABattleSceneNothingIsBooked) {
    screens.battle = nullptr;
    setStagePlay("stga0_0", PLAY_STAGE);
    int gold = getGold();
    winTempStagePlay();
    failTempStagePlay();
    EXPECT_TRUE(screens.shown.empty());
    EXPECT_EQ(getGold(), gold);
    EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_0")->bestScore, 0);
}

TEST_F(BookingTest, RewardRowsPerLeaderVariantsFeedbackAndOpenedDungeons) {
    getActStageObjectP("act_id_0", "stga0_1")->open = true;
    play("act_id_0", "stga0_1", PLAY_STAGE, 0, true);
    const int gold0 = getGold(), stone0 = getStone(), gem0 = getGem();
    _ST_J_HERO_INFO expected = afterExp(10.f);
    winTempStagePlay();
    ASSERT_EQ(screens.shown.size(), 1u);
    const StageResultRecord& r = screens.shown[0];
    EXPECT_FALSE(r.stars.has_value());  // no gold: no stars written
    // The experience row: 10 experience and 50 gold, only the gold listed; its feedback row.
    EXPECT_EQ(countRecords(r, REWARD_GOLD, "", 50), 1);
    EXPECT_EQ(getBandHeroAt(0)->level, expected.level);
    EXPECT_FLOAT_EQ(getBandHeroAt(0)->exp, expected.exp);
    EXPECT_EQ(getStagePlayP()->feedback, "rwd_exp_stga0_1,fb_check_upgrade,upgrade_tab");
    // The clear row and its variant for the leader "chhero_3".
    EXPECT_EQ(countRecords(r, REWARD_ITEM, "it_ring_01", 1), 1);
    EXPECT_EQ(countRecords(r, REWARD_STONE, "", 3), 1);
    EXPECT_EQ(countRecords(r, REWARD_GEM, "", 2), 1);
    EXPECT_EQ(getStone() - stone0, 3);
    EXPECT_EQ(getGem() - gem0, 2);
    EXPECT_EQ(getGold() - gold0, 50);
    EXPECT_NE(searchItem(0, "it_ring_01"), nullptr);
    // A win of 0 gold is still a win; the dungeon named is opened, the missing one skipped.
    EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_1")->bestScore, 1);
    EXPECT_EQ(getActStageObjectP("act_id_0", "stga0_1")->highestGold, 0);
    EXPECT_TRUE(getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->open);
    EXPECT_TRUE(getActStageObjectP("act_id_0", "stga0_2")->open);

    // After "stga0_2" no stage opens; its soldier reward joins the band.
    play("act_id_0", "stga0_2", PLAY_STAGE, 10, true);
    winTempStagePlay();
    EXPECT_FALSE(getActStageObjectP("act_id_1", "stga0_3")->open);
    EXPECT_NE(getBandHeroById("chhero_17"), nullptr);
    EXPECT_EQ(screens.heroEvents, (std::vector<std::string>{"chhero_17:2"}));

    // The act dungeon "dun_bug_hunt_0" opens "stga0_3" and unlocks its act.
    EXPECT_FALSE(isActUnlocked("act_id_1"));
    play("act_id_0", "dun_bug_hunt_0", PLAY_ACT_DUNGEON, 250, true);
    winTempStagePlay();
    EXPECT_TRUE(isActUnlocked("act_id_1"));
    EXPECT_TRUE(getActStageObjectP("act_id_1", "stga0_3")->open);
    EXPECT_EQ(getGameProgressP()->stageId, "stga0_3");
    EXPECT_EQ(getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->bestScore, 250);
}

TEST_F(BookingTest, SingleRewardsOfEveryType) {
    _ST_STAGE_PLAY* sp = getStagePlayP();
    setStagePlay("stga0_0", PLAY_STAGE);
    _ST_J_HERO_INFO* l = getBandHeroAt(0);
    int band = getBandSize();

    addOneStageReward(sp, l, "rwt_gold", "70", nullptr);
    EXPECT_EQ(sp->gold, 70);
    addOneStageReward(sp, l, "rwt_gem", "-5", nullptr);
    EXPECT_EQ(sp->gem, 0);

    // Packages: members added once and recorded as bought, the package too.
    addOneStageReward(sp, l, "rwt_item", "itpkg_starter", nullptr);
    EXPECT_EQ(getItemTotalCountWithID(0, "it_ring_01"), 1);
    IdList bought, packages;
    loadShopBuyItemDataFromFileData(bought);
    loadBuyPackageItemDataFromFileData(packages);
    EXPECT_TRUE(isShopBuyItem(bought, "it_potion_hp"));
    EXPECT_TRUE(isBuyPackageItem(packages, "itpkg_starter"));
    int iron = getItemTotalCountWithID(0, "itstf_iron");
    addOneStageReward(sp, l, "rwt_item", "mapkg_mats", nullptr);
    EXPECT_EQ(getItemTotalCountWithID(0, "itstf_iron") - iron, 5);
    // Equipment is recorded as bought.
    addOneStageReward(sp, l, "rwt_item", "it_helm_01", nullptr);
    bought.clear();
    loadShopBuyItemDataFromFileData(bought);
    EXPECT_TRUE(isShopBuyItem(bought, "it_helm_01"));

    addOneStageReward(sp, l, "rwt_recipe", "rcp_ring_02", nullptr);
    IdList recipes;
    loadOpenRecipeDataFromFileData(recipes);
    EXPECT_EQ(recipes, (IdList{"rcp_ring_02"}));
    int points = l->uppoint;
    addOneStageReward(sp, l, "rwt_uppoint", "3", nullptr);
    EXPECT_EQ(l->uppoint, points + 3);

    // An unknown hero id adds nobody and records nothing.
    addOneStageReward(sp, l, "rwt_merc", "chmerce_nobody", nullptr);
    EXPECT_EQ(getBandSize(), band);
    IdList soldiers;
    loadOpenSoldierDataFromFileData(soldiers);
    EXPECT_FALSE(isOpenSoldier(soldiers, "chmerce_nobody"));
    addOneStageReward(sp, l, "rwt_unknown", "x", nullptr);

    // A reward row read in pairs: experience and gold granted, only the gold listed.
    StageResultRecord res;
    int gold = getGold();
    winStageReward(sp, l, "rwd_exp_stga0_1", &res);
    ASSERT_EQ(res.rewards.size(), 1u);
    EXPECT_EQ(res.rewards[0].type, REWARD_GOLD);
    EXPECT_EQ(res.rewards[0].count, 50);
    EXPECT_EQ(getGold() - gold, 50);
    winStageReward(sp, l, "rwd_missing", &res);
    EXPECT_EQ(res.rewards.size(), 1u);

    addOneStageReward(sp, l, "rwt_gold", "99999999999", nullptr);  // bounded, not wrapped
    EXPECT_EQ(sp->gold, kRewardMaxAmount);
    EXPECT_EQ(getGold(), kGoldMax);
}

TEST_F(BookingTest, ClearRandomBoxAndSurpriseCountdown) {
    StageResultRecord res;
    _ST_STAGE_PLAY* sp = getStagePlayP();
    game_seams::seedRandom(7u);
    // An act dungeon draws its fixed reward.
    setStagePlay("dun_bug_hunt_0", PLAY_ACT_DUNGEON);
    _CLEAR_RN_BOX_OPEN_INFO box;
    int potions0 = getItemTotalCountWithID(0, "it_potion_hp");
    winStageClearRndBoxReward(sp, getActDungeonObjectP("act_id_0", "dun_bug_hunt_0"), &box, &res);
    EXPECT_EQ(box.type == "rwt_item" || box.type == "rwt_exp", true) << box.type;
    if (box.type == "rwt_item") { EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp") - potions0, 2); }
    // A stage draws from the act's box key ("rbox_act0" for "stga0_3").
    setStagePlay("stga0_3", PLAY_STAGE);
    _CLEAR_RN_BOX_OPEN_INFO box2;
    int gold = getGold();
    winStageClearRndBoxReward(sp, getActStageObjectP("act_id_1", "stga0_3"), &box2, &res);
    ASSERT_FALSE(box2.type.empty());
    if (box2.type == "rwt_gold") { EXPECT_EQ(getGold() - gold, 300); }
    // A dungeon without rows has no fixed reward (no draw over zero rows).
    _CLEAR_RN_BOX_OPEN_INFO none;
    checkSetDungeon("dun_nothing", &none);
    EXPECT_TRUE(none.type.empty());
    winStageClearRndBoxReward(nullptr, nullptr, &none, &res);

    for (int i = 0; i < 50; ++i) {
        int n = setGameProgressExecuteCount();
        EXPECT_GE(n, 4);
        EXPECT_LE(n, 7);
    }
    // exeCount 0 and no surprise monster left: -1, drawn again.
    getGameProgressP()->exeCount = 0;
    play("act_id_0", "stga0_0", PLAY_STAGE, 10, true);
    battle.rec.surpriseCountdown = 0.f;
    winTempStagePlay();
    EXPECT_GE(getGameProgressP()->exeCount, 4);
    // A save holding the lowest int re-arms the same way (no step below it).
    CJsonPtr saved(cJSON_Parse("{\"exeCount\": -1e300}"));
    loadGameProgress(saved.get());
    EXPECT_EQ(getGameProgressP()->exeCount, std::numeric_limits<int>::min());
    play("act_id_0", "stga0_0", PLAY_STAGE, 10, true);
    battle.rec.surpriseCountdown = 0.f;
    winTempStagePlay();
    EXPECT_GE(getGameProgressP()->exeCount, 4);
    EXPECT_LE(getGameProgressP()->exeCount, 7);
}

TEST_F(BookingTest, MasteryUpgradesOpenedByLuckyCats) {
    _ST_J_HERO_INFO* l = getBandHeroAt(0);
    const _ST_HERO_UPGRADE* up = getStHeroUpgrade(l, "upcomqs_2");
    ASSERT_NE(up, nullptr);
    ASSERT_LE(up->value, 0);
    StageResultRecord res;
    setEventFlageArrayOneData("event_lucky_cat_flag_00", 1);
    checkUpgradeByMasteryPoint(&res);  // one cat: only the upgrade that needs none
    EXPECT_EQ(getStHeroUpgrade(l, "upcomqs_3")->value, 1);
    EXPECT_LE(getStHeroUpgrade(l, "upcomqs_2")->value, 0);
    setEventFlageArrayOneData("event_lucky_cat_flag_01", 1);
    checkUpgradeByMasteryPoint(&res);  // two cats; the one opened before is not told again
    EXPECT_EQ(getStHeroUpgrade(l, "upcomqs_2")->value, 1);
    ASSERT_EQ(res.messages.size(), 2u);
    for (const auto& m : res.messages) EXPECT_EQ(m.type, "msg_mastery_add");
    EXPECT_EQ(res.messages[0].item, "upcomqs_3");
    EXPECT_EQ(res.messages[1].item, "upcomqs_2");
}

}  // namespace
