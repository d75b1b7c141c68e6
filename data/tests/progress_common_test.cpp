// The common play info (play gems, server multipliers, daily ad counters, ad gifts, side-shop
// offers), achievements and medals, event flags and lucky cats, and the battle lookups.
#include <set>

#include "data/progress/BattleLookups.h"
#include "data/records/HeroInfo.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/tests/ProgressTestSupport.h"

using progress_test::ProgressTest;

namespace {

// Drives the shared play-info object and the global achievement, flag and lookup functions with
// server text, hand-made records and saved files, then reads back fields, lists and integer keys.
// The clock and the random draws come from game_seams, so dates and draws repeat from run to run.
// Much of the state is global, so the order inside a test matters: tables, saves and flags go in
// first, then the loading call, then the checks. Destroying the instance, or reading a file again,
// is how a test tells saved values from those still in memory.
class CommonTest : public ProgressTest {
protected:
    static GamePlayCommonInfo* common() { return GamePlayCommonInfo::getInstance(); }
    // Appends a copy to the global achievement list and returns a pointer into that list. Later
    // additions may move the records, so a test that adds more rows looks its record up again by
    // id before reading it.
    static GAME_ACHIEVEMENT_INFO* addAch(const std::string& id, int steps, int total, int completed = 0) {
        GAME_ACHIEVEMENT_INFO a;
        a.id = id;
        a.steps = steps;
        a.total = total;
        a.completed = completed;
        getGameAchievementInfoListP()->push_back(a);
        return &getGameAchievementInfoListP()->back();
    }
};

TEST_F(CommonTest, PlayGemDrawsAndServerValues) {
    game_seams::seedRandom(11u);
    std::set<int> seconds, gems;
    for (int i = 0; i < 200; ++i) {
        // With the seed fixed the 200 draws repeat exactly. Collecting them in sets checks two
        // things at once: no value outside the expected ones turns up, and each expected one does.
        // The seconds are 13, 14 and 15 minutes.
        common()->setPlayGemInfo();
        seconds.insert(int(common()->secondsLeft));
        gems.insert(common()->gemCount);
        EXPECT_TRUE(common()->kind == 1 || common()->kind == 2);
    }
    EXPECT_EQ(seconds, (std::set<int>{780, 840, 900}));
    EXPECT_EQ(gems, (std::set<int>{1, 2, 3}));

    common()->setSeverPlayGemInfo(serverDocumentText());  // the first "BONUS_GEM": 20, 1, 5, 1
    EXPECT_TRUE(common()->severGemValues);
    // Base 20 with range 1 gives 20 x 60 = 1200 s, and base 5 with range 1 gives 5 gems. A range
    // of 1 therefore leaves a single possible value, which is why exact results can be expected
    // here without fixing a seed.
    EXPECT_FLOAT_EQ(common()->secondsLeft, 1200.f);
    EXPECT_EQ(common()->gemCount, 5);
    // 600 s off 1200 s leaves 600 s, so the time is not up yet. The next 700 s go past the end:
    // the call reports it, and the rest is held at 0 instead of becoming -100.
    EXPECT_FALSE(common()->playGemTimeOneMinutePasses(600.f));
    EXPECT_TRUE(common()->playGemTimeOneMinutePasses(700.f));
    EXPECT_FLOAT_EQ(common()->secondsLeft, 0.f);

    // Base minutes 0 falls back to 780 s plus the range; absurd values are bounded.
    common()->setSeverPlayGemInfo(R"({"events":[{"type":"BONUS_GEM","value":"0,1,0,1"}]})");
    EXPECT_FLOAT_EQ(common()->secondsLeft, 780.f);
    EXPECT_EQ(common()->gemCount, 1);
    common()->setSeverPlayGemInfo(R"({"events":[{"type":"BONUS_GEM","value":"1e30,-4,99999999,0"}]})");
    // 1e30 minutes must come out under the cap, with one minute allowed on top, before the factor
    // 60. The negative range -4 becomes 1, the smallest range that still gives a draw something to
    // choose from.
    EXPECT_LE(common()->secondsLeft, (kPlayGemMaxMinutes + 1) * 60.f);
    EXPECT_LE(common()->gemCount, kPlayGemMaxCount);
    EXPECT_EQ(common()->minuteRange, 1);
    // A value list of the wrong length must leave the timer as the previous document set it, so
    // the seconds are noted before the call and compared after it.
    float before = common()->secondsLeft;
    common()->setSeverPlayGemInfo(R"({"events":[{"type":"BONUS_GEM","value":"3,2"}]})");  // not four values
    EXPECT_FLOAT_EQ(common()->secondsLeft, before);
    common()->initPlayGemInfo();
    EXPECT_FALSE(common()->severGemValues);
}

TEST_F(CommonTest, ServerMultipliersAreKeptForOneStageAndBounded) {
    common()->setSeverPlayEventInfo(serverDocumentText());
    ASSERT_NE(common()->getOneSeverExpEventInfo("stga0_0"), nullptr);
    // The lookup goes by stage id and gives null where no multiplier is stored, so callers have to
    // test the pointer before they read num.
    EXPECT_EQ(common()->getOneSeverExpEventInfo("stga0_0")->num, 200);
    EXPECT_EQ(common()->getOneSeverExpEventInfo("stga0_1"), nullptr);  // num 100 ignored
    EXPECT_EQ(common()->getOneSeverGoldEventInfo("stga0_0")->num, 150);
    EXPECT_EQ(common()->getOneSeverGoldEventInfo(""), nullptr);       // empty array ignored
    EXPECT_EQ(common()->getOneSeverGoldEventInfo("stga0_1"), nullptr);
    // 5e9 is larger than a 32-bit int can hold (2147483647). The stored multiplier has to come out
    // as kServerMultiplierMax, not as a wrapped or negative number.
    common()->setSeverPlayEventInfo(R"({"events":[{"type":"EVENT_GOLD_MULTIPLY","array":"stga0_2","num":5e9}]})");
    EXPECT_EQ(common()->getOneSeverGoldEventInfo("stga0_2")->num, kServerMultiplierMax);
    // Text that cannot be parsed has to be survived; the call passes by returning. The download
    // buffer is then filled by hand, to show that the delete call brings its size back to 0.
    common()->setSeverPlayEventInfo("not json");
    common()->downloadBuffer.data = "abc";
    common()->downloadBuffer.size = 3;
    common()->delSeverRevDataInfo();
    EXPECT_EQ(common()->downloadBuffer.size, 0u);
}

TEST_F(CommonTest, DailyAdCountersFollowTheLocalDate) {
    game_seams::setNow(1720000000);
    // The expected date is taken from the same local-date function after the clock is set, so the
    // checks hold in whatever time zone the test runs.
    int today = game_seams::localDateYmd();
    common()->loadAdReviveCount();  // nothing stored: restart today
    EXPECT_EQ(common()->adReviveCount, 0);
    EXPECT_EQ(getIntegerForKey("LARD", SAVE_KEY_VALUE), today);
    common()->addAdReviveCount();
    common()->addAdReviveCount();
    EXPECT_EQ(getIntegerForKey("TARC", SAVE_KEY_VALUE), 2);
    // Dropping the instance loses the count held in memory, so the 2 found afterwards must have
    // come from the saved key.
    GamePlayCommonInfo::destroyInstance();
    common()->loadAdReviveCount();
    EXPECT_EQ(common()->adReviveCount, 2);
    // 86400 s later the local date is another one. The stored 2 belongs to the old day and is
    // dropped, so this call gives 1 and not 3.
    game_seams::setNow(1720000000 + 86400);
    common()->addAdReviveCount();  // a new day: count 1 and the new day stored
    EXPECT_EQ(common()->adReviveCount, 1);
    EXPECT_EQ(getIntegerForKey("LARD", SAVE_KEY_VALUE), game_seams::localDateYmd());
    // Ad gifts have a count and a date key of their own, TAGC and LAGD, so the revive count made
    // just before does not show in them.
    common()->addAdGiftGetCount();
    EXPECT_EQ(getIntegerForKey("TAGC", SAVE_KEY_VALUE), 1);
    EXPECT_EQ(getIntegerForKey("LAGD", SAVE_KEY_VALUE), game_seams::localDateYmd());

    // Gifts are told apart by id: "g1" goes in twice and "g2" once, which leaves two entries.
    INBOX_MSG_INFO gift;
    gift.id = "g1";
    common()->addAdGiftInfo(gift);
    common()->addAdGiftInfo(gift);
    gift.id = "g2";
    common()->addAdGiftInfo(gift);
    EXPECT_EQ(common()->adGifts.size(), 2u);
}

TEST_F(CommonTest, SideShopOffersMarkWhatIsOwned) {
    common()->loadSideShopInfo();  // no server document: no offers
    EXPECT_TRUE(common()->sideShopOffers.empty());
    putServerDocument();
    // The soldier must be in the band before the offers are loaded, because the load itself
    // decides which members are open.
    addHeroToBand("chmerce_7", 1);
    common()->loadSideShopInfo();
    ASSERT_EQ(common()->sideShopOffers.size(), 2u);
    const _SIDE_SHOP_ITEM_INFO& a = common()->sideShopOffers[0];
    ASSERT_EQ(a.members.size(), 2u);  // "p1" is "N"
    EXPECT_FALSE(a.members[0].open);  // the soldier is in the band
    EXPECT_TRUE(a.members[1].open);
    // One closed member is enough to take the whole offer off sale, although the other member is
    // still open. The second offer has both members open and can be bought.
    EXPECT_FALSE(a.buyable);
    EXPECT_FLOAT_EQ(a.priceEn, 9.99f);
    EXPECT_EQ(a.priceType, "gem");
    const _SIDE_SHOP_ITEM_INFO& b = common()->sideShopOffers[1];
    ASSERT_EQ(b.members.size(), 2u);  // "p2" is empty
    EXPECT_TRUE(b.buyable);
    // A package bought and an item held close their members on the next check.
    saveBuyPackageItemData({"itpkg_starter"});
    addItemToInven(0, "it_helm_01", 1, nullptr);
    // The check works on the offers already in memory. Nothing is loaded again between the two
    // purchases and the changed open and buyable marks.
    common()->checkPackagePurchased();
    EXPECT_FALSE(common()->sideShopOffers[1].members[0].open);
    EXPECT_FALSE(common()->sideShopOffers[1].members[1].open);
    EXPECT_FALSE(common()->sideShopOffers[1].buyable);
}

TEST_F(CommonTest, SideShopOfAHostileDocumentStaysBounded) {
    // Many events naming one long array would multiply into a walk of their product.
    std::string events, junk, offers;
    // 50000 events that each name an array of 50000 rows would make 2,500,000,000 steps if every
    // pair were visited. The one event with real offers stands behind them.
    for (int i = 0; i < 50000; ++i) events += "{\"type\": \"SHOP_SIDE\", \"array\": \"junk\"},";
    events += "{\"type\": \"SHOP_SIDE\", \"array\": \"offers\"}";
    for (int i = 0; i < 50000; ++i) junk += i ? ",0" : "0";
    for (int i = 0; i < 300; ++i) offers += i ? ",{\"name\": \"o\"}" : "{\"name\": \"o\"}";
    // Writes the given events, with the same two arrays, as the saved server document and loads
    // the offers from it. A failed ASSERT leaves just this lambda, not the test around it.
    auto load = [&](const std::string& ev) {
        std::string doc = "{\"events\": [" + ev + "], \"junk\": [" + junk + "], \"offers\": [" + offers + "]}";
        ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_SERVER_EVENT), doc));
        common()->loadSideShopInfo();
    };
    load(events);
    EXPECT_TRUE(common()->sideShopOffers.empty());  // the row budget is spent on the junk
    // With the real offers named first, they are read before the junk uses up the budget. Of the
    // 300 rows 256 are kept, which shows a second limit on the number of offers.
    load("{\"type\": \"SHOP_SIDE\", \"array\": \"offers\"}," + events);
    EXPECT_EQ(common()->sideShopOffers.size(), 256u);
}

TEST_F(CommonTest, AchievementStepsCapAndTellTheMirror) {
    GAME_ACHIEVEMENT_INFO* time = addAch("acmt_total_play_time_1", 3500, 3600);
    addAch("acmt_kill_mon_1000", 0, 1000);
    addAch("acmt_kill_undead_3000", 0, 3000);
    addAch("acmt_kill_larva_101", 0, 101);
    addAch("acmt_neko_1", 0, 1);
    addAch("acmt_all_stg_silence", 0, 5);
    addAch("acmt_clear_all_dgn", 0, 2);
    GAME_ACHIEVEMENT_INFO* done = addAch("acmt_dead_hero_100", 100, 100, 1);
    // Seven more records were added after this one, so the pointer from the first call may be out
    // of date and is fetched anew.
    time = getOneGameGameAchievementInfoData("acmt_total_play_time_1");

    // 3500 + 250 = 3750 would pass the total, so the steps stop at 3600 and the record is marked
    // completed in the same call.
    common()->checkAchievementPlayTime(250.0);
    EXPECT_EQ(time->steps, 3600);
    EXPECT_EQ(time->completed, 1);
    common()->checkAchievementPlayTime(1.0e12);  // completed: unchanged
    EXPECT_EQ(time->steps, 3600);

    // One kill can advance several achievements, and the monster's id decides which. This one
    // counts for the general and the undead record but not for the larva record; the second
    // monster moves the larva record to 1.
    common()->checkAchievementMonsterKill("chmon_sk4_earth");
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_kill_mon_1000")->steps, 1);
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_kill_undead_3000")->steps, 1);
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_kill_larva_101")->steps, 0);
    common()->checkAchievementMonsterKill("chmon_de33_water");
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_kill_larva_101")->steps, 1);

    done = getOneGameGameAchievementInfoData("acmt_dead_hero_100");
    common()->checkAchievementHeroDead();
    EXPECT_EQ(done->steps, 100);

    // The mirror is told in every case.
    auto* mirror = GameGoogleApiClient::getInstance();
    // The link joins the game's achievement id to the mirror's own id. The game record is already
    // at 100 of 100 and stays there, yet the mirror's pending count still goes up to 1.
    _ACHIEVEMENT_INFO link;
    link.googleId = "g_dead";
    link.gameId = "acmt_dead_hero_100";
    link.incremental = true;
    mirror->achievements.push_back(link);
    common()->checkAchievementHeroDead();
    EXPECT_EQ(mirror->getOneGoogleAchievementInfoByGameAchId("acmt_dead_hero_100")->pending, 1);

    // Stage and dungeon achievements from the slot summaries.
    GameStatistic* st = GameStatistic::getInstance();
    st->slots.resize(3);
    st->slots[0].clear_stage = 9;  // capped at the total of 5
    st->slots[1].clear_dungeon = 1;
    st->slots[2].clear_dungeon = 2;
    common()->checkAchievementClearStageDungeon();
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_all_stg_silence")->steps, 5);
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_all_stg_silence")->completed, 1);
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_clear_all_dgn")->steps, 2);
    // A null record has to be accepted; there is nothing to compare, so the call passes by
    // returning.
    common()->checkGameOneAchievementInfo(nullptr);
}

TEST_F(CommonTest, MedalsFromStars) {
    // Flags and act data are loaded and the owned medal is saved before the medals are built: the
    // star sums need the stages and dungeons, and the owned marks need the saved ids.
    loadGlobalEventFlageData();
    loadAllActGameData();
    saveGetMedalData({"emblem_id_1"});
    common()->setBasicMedalInfo();
    ASSERT_EQ(common()->medals.size(), 12u);  // the twelve of "emblem_data"
    _MEDAL_INFO* m = common()->getOneMedalInfoByActId("act_id_0");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, "emblem_id_2");
    EXPECT_EQ(m->starGoal, 3);
    // Each of the five places can give up to three stars: 5 x 3 = 15.
    EXPECT_EQ(m->starMax, 15);  // three stages and two dungeons
    EXPECT_EQ(m->starSum, 0);   // never won: no stars, also the stage without score rules
    EXPECT_FALSE(m->owned);
    EXPECT_TRUE(isMedalOwned("emblem_id_1"));
    EXPECT_FALSE(isMedalOwned("emblem_id_2"));
    EXPECT_EQ(common()->getOneMedalInfoByActId("act_id_test"), nullptr);

    std::vector<std::string> fresh;
    // A best score of 1 is worth one star in each of these places. The two together stay below the
    // goal of 3, so the sum changes but no medal is reported.
    getActStageObjectP("act_id_0", "stga0_1")->bestScore = 1;             // 1
    getActDungeonObjectP("act_id_0", "dun_bug_hunt_0")->bestScore = 1;  // 1
    common()->calcMedalInfoPlayGetStarNum(&fresh);
    EXPECT_EQ(m->starSum, 2);
    EXPECT_TRUE(fresh.empty());
    getActStageObjectP("act_id_0", "stga0_2")->bestScore = 1;  // 1 more: 3 reached
    common()->calcMedalInfoPlayGetStarNum(&fresh);
    EXPECT_EQ(m->starSum, 3);
    EXPECT_EQ(fresh, (std::vector<std::string>{"emblem_id_2"}));
    EXPECT_TRUE(isMedalOwned("emblem_id_2"));
    // The list is not cleared between the calls. Its size staying at 1 shows that a medal already
    // owned is not added a second time.
    common()->calcMedalInfoPlayGetStarNum(&fresh);  // reported as new only once
    EXPECT_EQ(fresh.size(), 1u);
    // The saved list keeps the medal owned from the start and gains the one just won, in that
    // order.
    common()->checkSaveGetMedalInfo();
    IdList owned;
    loadGetMedalDataFromFileData(owned);
    EXPECT_EQ(owned, (IdList{"emblem_id_1", "emblem_id_2"}));

    // Older players past the tutorial get "emblem_id_0".
    common()->checkOldPlayerGetMedal();
    EXPECT_TRUE(isMedalOwned("emblem_id_0"));
    int dash = 0, medal = 0;
    // Besides giving the medal, the call sets both tutorial flags to 1 and leaves a flag file on
    // disk.
    EXPECT_TRUE(isGetEventFlageArrayOneData("event_tuto_dash", &dash));
    EXPECT_TRUE(isGetEventFlageArrayOneData("event_tuto_medal", &medal));
    EXPECT_EQ(dash, 1);
    EXPECT_EQ(medal, 1);
    EXPECT_TRUE(exists(SAVE_EVENT_FLAG));
}

TEST_F(CommonTest, EventFlagsAndLuckyCats) {
    initNekoFlagInfo();
    ASSERT_EQ(getNekoFlagInfoArray()->size(), 6u);
    EXPECT_EQ((*getNekoFlagInfoArray())[5].first, 150);
    tmp_neko_info();
    EXPECT_EQ(getNekoFlagInfoArray()->size(), 6u);
    // The number is padded to two digits and longer numbers are written in full, so 5 becomes 05
    // and 123 stays 123. Flags are found by exact name, so the padding matters.
    EXPECT_EQ(luckyCatFlagName(5), "event_lucky_cat_flag_05");
    EXPECT_EQ(luckyCatFlagName(123), "event_lucky_cat_flag_123");

    // A saved flag removed from the table is dropped.
    ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_EVENT_FLAG),
                                  R"({"g_evt_flg_info":[{"flg_id":"event_tuto_dash","status":1},)"
                                  R"({"flg_id":"event_gone","status":1}]})"));
    loadGlobalEventFlageData();
    int v = 0;
    EXPECT_TRUE(isGetEventFlageArrayOneData("event_tuto_dash", &v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(isGetEventFlageArrayOneData("event_gone", &v));
    // Saving writes the flags held in memory, so the dropped entry also disappears from the file
    // the next time it is written.
    saveGlobalEventFlagData();
    std::string text;
    ASSERT_TRUE(getFileDataString(getSaveDataFullPath(SAVE_EVENT_FLAG), text));
    EXPECT_EQ(text.find("event_gone"), std::string::npos);

    // In a battle: stage flags, the first lucky cat ever, the HUD's weekly check.
    screens.battle = &battle;
    // The battle has to be set as the current screen first, since the flag calls below reach its
    // stage flags, messages and weekly checks through it.
    initEventFlageArrayData(battle.rec.stageFlags, "event_flag_data");
    battle.rec.stageFlags.push_back({"event_tuto_dash", 0});  // also global: the global one is used
    GAME_ACHIEVEMENT_INFO neko;
    neko.id = "acmt_neko_10";
    neko.total = 10;
    getGameAchievementInfoListP()->push_back(neko);
    setEventFlageArrayOneData("event_lucky_cat_flag_08", 1);  // not a lucky-cat row: counted, not stored
    EXPECT_EQ(battle.rec.luckyCatsFound, 1);
    EXPECT_EQ(battle.feedback, (std::vector<std::string>{"msg_luckydragon"}));
    // The message depends on how many cats are stored as collected. Flag 08 was not stored, so
    // flag 00 still finds none and shows it again; flag 01 finds one and stays silent. That makes
    // two messages for three finds, while the found count, the achievement and the weekly check
    // move each time.
    setEventFlageArrayOneData("event_lucky_cat_flag_00", 1);
    setEventFlageArrayOneData("event_lucky_cat_flag_01", 1);
    EXPECT_EQ(battle.rec.luckyCatsFound, 3);
    EXPECT_EQ(battle.feedback.size(), 2u);  // the second still saw none collected
    EXPECT_EQ(getOneGameGameAchievementInfoData("acmt_neko_10")->steps, 3);
    EXPECT_EQ(battle.weeklyChecks.size(), 3u);
    setEventFlageArrayOneData("event_boss_seen", 1);
    EXPECT_EQ(battle.rec.stageFlags[0].status, 1);
    setEventFlageArrayOneData("event_tuto_dash", 0);
    EXPECT_EQ(battle.rec.stageFlags.back().status, 0);
    EXPECT_TRUE(isGetEventFlageArrayOneData("event_tuto_dash", &v));
    EXPECT_EQ(v, 0);
    int total = 0, found = 0;
    getObatinNekoInfo(&total, &found);
    // Flags 00 and 01 were stored as collected, and 08 was not, so two of the eight count as found
    // although the battle counted three.
    EXPECT_EQ(total, 8);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(getNakoCount(0), 2);
    EXPECT_EQ(getNakoCount(42), 0);
    resetPlayEventFlageArrayData();
    EXPECT_EQ(battle.rec.stageFlags[0].status, 0);

    // Three entries with different ids go in and two rows are saved, as many as carry the number
    // 2.
    saveLuckyCataInfo({{"ld_0", 2}, {"ld_1", 1}, {"ld_2", 2}});
    CJsonPtr doc = saved(SAVE_LUCKY_CAT);
    ASSERT_TRUE(doc);
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(doc.get(), "nekoinfo")), 2);
}

TEST_F(CommonTest, BattleLookups) {
    EXPECT_EQ(getSkillElementalFeedBackType("attack_water"), 0);
    EXPECT_EQ(getSkillElementalFeedBackType("resist_wind"), 8);
    EXPECT_EQ(getSkillElementalFeedBackType("attack_normal"), -1);
    // The same lookup also takes a number in place of a name. In both forms -1 means there is no
    // feedback type, so a result must be tested before it is used as an index.
    EXPECT_EQ(getSkillElementalFeedBackType(14), 4);
    EXPECT_EQ(getSkillElementalFeedBackType(9), -1);
    EXPECT_EQ(getCombatUpgradeInfoIndex("upskilltrain_0"), 0);
    EXPECT_EQ(getCombatUpgradeInfoIndex("upmrev_1"), 17);
    EXPECT_EQ(getCombatUpgradeInfoIndex("upnope"), -1);
    VASHARN_DATA_INFO v;
    // A count other than 0 is put in first, so that the reset can be seen. The threshold is
    // checked as a range because each value from 9 to 11 is valid.
    v.kills = 5;
    initVasharnDataInfo(&v);
    EXPECT_EQ(v.kills, 0);
    EXPECT_FLOAT_EQ(v.reviveHpRatio, 0.3f);
    EXPECT_TRUE(v.reviveThreshold >= 9 && v.reviveThreshold <= 11);

    _ST_DROP_ITEM_INFO drop;
    getDropItemInfo("chmon_none", &drop);  // no rows: an empty drop (no draw over zero rows)
    EXPECT_TRUE(drop.itemId.empty());
    EXPECT_EQ(drop.count, 0);
    game_seams::seedRandom(3u);
    std::set<std::string> seen;
    // Count and rate can be checked just when the iron is drawn. The comparison after the loop
    // requires both items to have turned up, so it also proves that the inner checks ran.
    for (int i = 0; i < 40; ++i) {
        getDropItemInfo("chmon_sk0", &drop);
        seen.insert(drop.itemId);
        if (drop.itemId == "itstf_iron") {
            EXPECT_EQ(drop.count, 2);
            EXPECT_EQ(drop.rate, 10);
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"it_potion_hp", "itstf_iron"}));
}

}  // namespace
