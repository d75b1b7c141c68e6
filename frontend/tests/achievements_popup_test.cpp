// The achievements popup in the hub's popup holder: the first opening creates every progress
// record and its target, rows show by state, the special progress texts, each reward kind is
// granted once and the progress list saved, a full inventory leaves the row collectable, the
// leader level stops at the table's top, help and close.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/progress/GamePlayCommonInfo.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/MainInGameMenuSceneDetailAchievements.h"
#include "engine/base/MissingLookup.h"
#include "engine/ui/LoadingBar.h"
#include "frontend/tests/LobbyTestSupport.h"

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::seekByName;
using eng::ui::textOf;

namespace {

// Drives the popup inside a real hub scene: SetUp gives the party a leader and runs the hub, open
// taps the hub's button and returns the popup found in its holder, and the tests read rows and
// press buttons through it. Tests set `steps` and `completed` on the progress records; those set
// before a popup is opened decide how its rows are drawn. In these tests state 1 means ready to
// collect and 2 collected. savedState empties the global record list and loads it again, so rows
// and record pointers taken earlier must not be used after it.
class AchievementsPopupTest : public lobby_test::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // The list is global; emptying it makes the first opening start without any record.
        getGameAchievementInfoListP()->clear();
        ASSERT_TRUE(addHeroToBand("chhero_10", 1));
        // The tests read the leader as the front of the party list, which therefore must not be
        // empty.
        addHeroToParty(getBandHeroById("chhero_10"));
        scene_ = InGameMenuScene::createScene();
        driver_->runScene(scene_.get());
        // Not owned: scene_ keeps the hub alive until the base TearDown releases it.
        hub_ = dynamic_cast<InGameMenuScene*>(scene_->getChildByTag(InGameMenuScene::kTag));
        ASSERT_NE(hub_, nullptr);
    }
    // Returns null when the holder is absent or empty, or its first child is of another type. A
    // failed assertion in tap ends only tap, so these checks still run, and callers assert the
    // result.
    MainInGameMenuSceneDetailAchievements* open() {
        tap(hub_->base(), "btn_acheivements");
        if (!hub_->popupHolder() || hub_->popupHolder()->getChildren().empty()) return nullptr;
        return dynamic_cast<MainInGameMenuSceneDetailAchievements*>(hub_->popupHolder()->getChildren().front());
    }
    int rowOf(MainInGameMenuSceneDetailAchievements* p, const std::string& id) {
        for (size_t i = 0; i < p->rows().size(); ++i)
            if (p->rows()[i].progress->id == id) return int(i);
        // An unknown id fails the test, yet the caller still gets an index to go on with.
        ADD_FAILURE() << id;
        return 0;
    }
    eng::Node* row(MainInGameMenuSceneDetailAchievements* p, const std::string& id) {
        return p->rows()[size_t(rowOf(p, id))].row.get();
    }
    // Collects the row through its button (rows below the view are not tappable) and the popup's.
    void collect(MainInGameMenuSceneDetailAchievements* p, const std::string& id) {
        p->pressCollectButton(rowOf(p, id));
        ASSERT_NE(p->collectPopup(), nullptr);
        tap(p->collectPopup(), "base/info_panel/btn_close");
        EXPECT_EQ(p->collectPopup(), nullptr);
    }
    // Tells what was really saved, not what is in memory: the list is cleared and read again
    // before the lookup. A record that is not there gives -1, which differs from every state the
    // tests use.
    int savedState(const std::string& id) {
        getGameAchievementInfoListP()->clear();
        getGameAchievementInfoData();
        GAME_ACHIEVEMENT_INFO* a = getOneGameGameAchievementInfoData(id);
        return a ? a->completed : -1;
    }
    InGameMenuScene* hub_ = nullptr;
};

TEST_F(AchievementsPopupTest, FirstOpeningCreatesRecordsAndRowsShowByState) {
    MainInGameMenuSceneDetailAchievements* p = open();
    ASSERT_NE(p, nullptr);
    const auto* lines = GameFileDataInfo::getInstance()->getLineList("achievement_data");
    ASSERT_NE(lines, nullptr);
    // One row and one record for each line of the table, so neither is left out nor doubled.
    EXPECT_EQ(p->rows().size(), lines->size());
    EXPECT_EQ(getGameAchievementInfoListP()->size(), lines->size());
    GAME_ACHIEVEMENT_INFO* time = getOneGameGameAchievementInfoData("acmt_total_play_time_1");
    ASSERT_NE(time, nullptr);
    EXPECT_GT(time->total, 1);  // the targets were set
    EXPECT_EQ(textOf(findByPath(p->base(), "box/text_title")), getLocalString("help_achievement_n"));
    EXPECT_FALSE(isShown(seekByName(p, "achievement_google")));

    // States and progress texts, on a popup opened again from the records.
    time->total = 36000;
    // The play time is shown divided by 60 with the rest cut off, while the bar uses the raw
    // values: 7250 / 60 gives 120 and 36000 / 60 gives 600, but the bar stands at 7250 / 36000,
    // about 20.14 percent.
    time->steps = 7250;
    getOneGameGameAchievementInfoData("acmt_neko_1")->completed = 1;
    getOneGameGameAchievementInfoData("acmt_neko_10")->completed = 2;
    GAME_ACHIEVEMENT_INFO* week = getOneGameGameAchievementInfoData("acmt_total_play_day_7");
    week->steps = 0;
    hub_->removePopupNode();
    p = open();
    ASSERT_NE(p, nullptr);
    eng::Node* r0 = row(p, "acmt_total_play_time_1");
    EXPECT_TRUE(isShown(seekByName(r0, "panel_progress")));
    EXPECT_FALSE(isShown(seekByName(r0, "btn_collect_select")));
    EXPECT_EQ(textOf(findByPath(r0, "panel_progress/gauge_progress_back/number_mp")), "120 / 600");
    auto* bar = dynamic_cast<eng::ui::LoadingBar*>(findByPath(r0, "panel_progress/gauge_progress_back/gauge_mp"));
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->getPercent(), 100.f * 7250 / 36000, 0.01);
    // The day count is shown as it is, without the division used for play time.
    EXPECT_EQ(textOf(seekByName(row(p, "acmt_total_play_day_7"), "number_mp")), "0 / 7");
    eng::Node* r1 = row(p, "acmt_neko_1");
    EXPECT_TRUE(isShown(seekByName(r1, "btn_collect_select")));
    EXPECT_FALSE(isShown(seekByName(r1, "panel_progress")));
    eng::Node* r2 = row(p, "acmt_neko_10");
    EXPECT_FALSE(isShown(seekByName(r2, "btn_collect_select")));
    EXPECT_FALSE(isShown(seekByName(r2, "panel_progress")));
    // A collected row shows none of the three: no progress, no active button and no disabled one.
    EXPECT_FALSE(isShown(seekByName(r2, "btn_collect_dis")));

    // A collected row opens no popup; a tap marks one row.
    p->pressCollectButton(rowOf(p, "acmt_neko_10"));
    EXPECT_EQ(p->collectPopup(), nullptr);
    ASSERT_TRUE(driver_->tapNode(r0));
    EXPECT_TRUE(isShown(seekByName(r0, "select")));
    EXPECT_FALSE(isShown(seekByName(r1, "select")));

    tap(p->base(), "btn_help");
    ASSERT_NE(p->helpPopup(), nullptr);
    tap(p->helpPopup(), "base/box_popup_message/button_ok");
    EXPECT_EQ(p->helpPopup(), nullptr);
    tap(p->base(), "box/btn_close");
    // Closing removes the holder as well, which is why open tests it for null before asking for
    // its children.
    EXPECT_EQ(hub_->popupHolder(), nullptr);
}

TEST_F(AchievementsPopupTest, EveryRewardKindIsGrantedOnceAndSaved) {
    open();
    const char* ids[] = {"acmt_total_play_day_1", "acmt_gold_sample", "acmt_neko_1", "acmt_lvup_sample",
                         "acmt_title_sample", "acmt_emblem_sample"};
    // The first opening was needed only to create these records; marking them now and opening
    // again makes all six rows collectable.
    for (const char* id : ids) getOneGameGameAchievementInfoData(id)->completed = 1;
    hub_->removePopupNode();
    MainInGameMenuSceneDetailAchievements* p = open();
    ASSERT_NE(p, nullptr);
    // Amounts are noted before collecting and compared as differences, so the test does not depend
    // on what the sample save holds.
    const int gem = getGem(), gold = getGold();
    _ST_J_HERO_INFO* leader = getPartyListP()->front();
    const int level = leader->level;
    const int potions = getItemTotalCountWithID(0, "it_potion_hp");

    tap(row(p, "acmt_total_play_day_1"), "btn_collect_select");
    ASSERT_NE(p->collectPopup(), nullptr);
    // Only the digit is searched for, so the text around the amount may have any form.
    EXPECT_EQ(textOf(findByPath(p->collectPopup(), "base/info_panel/vc_panel/count_num")).find('5') != std::string::npos, true);
    tap(p->collectPopup(), "base/info_panel/btn_close");
    EXPECT_EQ(getGem(), gem + 5);
    collect(p, "acmt_gold_sample");
    EXPECT_EQ(getGold(), gold + 500);
    collect(p, "acmt_neko_1");
    EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp"), potions + 3);
    collect(p, "acmt_lvup_sample");
    EXPECT_EQ(leader->level, level + 1);
    // Gaining a level also fills the hit points to the leader's value at the new level.
    EXPECT_FLOAT_EQ(leader->hp, getAttrFromUnit(leader, "hitpoint"));
    collect(p, "acmt_title_sample");
    collect(p, "acmt_emblem_sample");
    IdList titles, emblems;
    // Titles and emblems are read back from their files, which shows that the grant was saved and
    // not just kept in memory.
    loadOpenTitleDataFromFileData(titles);
    loadOpenEmblemDataFromFileData(emblems);
    EXPECT_TRUE(isOpenTitle(titles, "title_id_1"));
    EXPECT_TRUE(isOpenEmblem(emblems, "emblem_id_1"));
    // The popup was not opened again here, so the rows must have been updated in place when they
    // were collected.
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(isShown(seekByName(row(p, id), "btn_collect_select")));
        EXPECT_EQ(p->rows()[size_t(rowOf(p, id))].progress->completed, 2);
    }
    // Once only: the button of a collected row does nothing.
    p->pressPopupCollectButton(rowOf(p, "acmt_gold_sample"));
    // The amount is still one grant above the start; a second grant would have made it 1000.
    EXPECT_EQ(getGold(), gold + 500);
    // Comes last because savedState replaces the record list on each call, after which the open
    // popup's rows are no longer to be used.
    for (const char* id : ids) EXPECT_EQ(savedState(id), 2) << id;
}

TEST_F(AchievementsPopupTest, ZeroGemsFullInventoryAndTopLevel) {
    MainInGameMenuSceneDetailAchievements* p = open();
    ASSERT_NE(p, nullptr);
    const int gem = getGem();
    const int day = rowOf(p, "acmt_total_play_day_1");
    // rows() is read-only, so the cast is needed to set a zero amount on this one row.
    const_cast<_MIGMDA_ACHIEVEMENT_INFO&>(p->rows()[size_t(day)]).rewardValue = "0";
    p->rows()[size_t(day)].progress->completed = 1;
    // Calls the collecting step directly, without opening the collect popup first.
    p->pressPopupCollectButton(day);
    EXPECT_EQ(getGem(), gem);
    // A reward of nothing still counts as collected and is saved, so the row does not stay
    // collectable for ever.
    EXPECT_EQ(savedState("acmt_total_play_day_1"), 2);

    // savedState has just replaced the records, so the popup is built again before its rows are
    // used.
    hub_->removePopupNode();
    p = open();
    ASSERT_NE(p, nullptr);
    // No room for the potions: nothing granted, still collectable.
    const int neko = rowOf(p, "acmt_neko_1");
    p->rows()[size_t(neko)].progress->completed = 1;
    _ST_ITEM_INVEN* inven = getItemInvenP(0);
    const int room = inven->maxSize;
    const size_t held = inven->items.size();
    // A limit equal to the number of entries held leaves no free place, whatever the sample
    // inventory contains.
    inven->maxSize = int(held);
    p->pressPopupCollectButton(neko);
    EXPECT_EQ(p->rows()[size_t(neko)].progress->completed, 1);
    EXPECT_EQ(inven->items.size(), held);
    // The inventory is global, so its real limit is put back before going on.
    inven->maxSize = room;

    // At the level table's top the leader stays there.
    _ST_J_HERO_INFO* leader = getPartyListP()->front();
    leader->level = 100000;
    const int lv = rowOf(p, "acmt_lvup_sample");
    p->rows()[size_t(lv)].progress->completed = 1;
    p->pressPopupCollectButton(lv);
    EXPECT_EQ(leader->level, 100000);
    // Unlike the full inventory, a leader who cannot rise further still uses up the reward.
    EXPECT_EQ(p->rows()[size_t(lv)].progress->completed, 2);
}

TEST_F(AchievementsPopupTest, TableCountsAreCappedAndIconNamesStayPlain) {
    // The table must be replaced before open, since the popup builds its rows from it. The first
    // line asks for a huge count and an icon name with folder parts, the second has a count of -1.
    putTable("achievement_data",
             "achievement_id,name_key,desc_key,icon,extra_text_4,reward_type,reward_value,reward_count,unused_8,"
             "unused_9,extra_text_10,google_id,gamecenter_id\n"
             "acmt_many,n,d,../../secret.png,-1,rwt_item,it_potion_hp,2000000000,-1,-1,-1,g_many,gc_many\n"
             "acmt_plain,n,d,acmt_icon_0.png,-1,rwt_gem,1,-1,-1,-1,-1,g_plain,gc_plain\n");
    std::vector<std::string> missing;
    auto previous = eng::setMissingLookupSink([&](const eng::MissingLookup& m) { missing.push_back(m.name); });
    MainInGameMenuSceneDetailAchievements* p = open();
    // The former sink is put back before any assertion can leave the test, because the lambda
    // refers to the local `missing`.
    eng::setMissingLookupSink(previous);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rows().size(), 2u);
    EXPECT_EQ(p->rows()[0].rewardCount, MainInGameMenuSceneDetailAchievements::kMaxRewardCount);
    // A count of -1 in the table becomes 0 and is not kept as a negative number.
    EXPECT_EQ(p->rows()[1].rewardCount, 0);
    // The icon name is reported as a missing lookup exactly as written, so it was looked up as a
    // plain name and nothing was found for it.
    EXPECT_NE(std::find(missing.begin(), missing.end(), "../../secret.png"), missing.end());
}

}  // namespace
