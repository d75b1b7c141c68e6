// The act world by taps on the sample layouts and acts: the acts of each episode, the
// second episode's open first three, the other episode's preselected first act, the
// progress panel, entering an act, and help and back.
#include "frontend/ActWorldScene.h"
#include "frontend/tests/FrontendTestSupport.h"

using frontend_test::FrontendTest;

namespace {

// Opens the act world on the sample acts and checks it by taps, by what is visible and by the
// routes taken. SetUp picks the hero slot, loads the acts, then unlocks act_id_0 and makes it
// current, so each test starts with that act open. Nodes are looked up anew by path on each call,
// since switching episodes rebuilds the screen. Buttons are numbered from 1 within an episode,
// while shownActs and the play button's tag hold indices into the global act list; indexOf turns
// an act id into such an index.
class ActWorldTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        getPlayHeroSlotInfo()->heroId = "chhero_3";
        getPlayHeroSlotInfo()->slot = 0;
        loadAllActGameData();
        unlockAct("act_id_0");
        setCurrentAct("act_id_0");
    }
    ActWorldScene* world() const { return driver->runningScene()->getChildByTag<ActWorldScene>(ActWorldScene::kTag); }
    void open(int episode) {
        eng::Scene* s = ActWorldScene::createScene();
        driver->runScene(s);
        ASSERT_NE(world(), nullptr);
        // Chooses the episode explicitly, so a test does not depend on the one the scene starts
        // with.
        world()->showEpisodeActList(episode);
    }
    eng::Node* act(const std::string& name) const {
        return eng::ui::findByPath(world()->basePanel(), "act_panel/" + name);
    }
    eng::Node* actButton(int p) const { return act("btn_act" + std::to_string(p)); }
    // A missing child counts as not visible, so a false result does not prove that the child
    // exists.
    bool buttonShows(int p, const std::string& child) const {
        eng::Node* n = eng::ui::seekByName(actButton(p), child);
        return n && n->isVisible();
    }
    std::string info(const std::string& name) const {
        return eng::ui::textOf(eng::ui::seekByName(act("act_info_panel"), name));
    }
    int indexOf(const std::string& actId) const {
        const auto& acts = getGameProgressP()->acts;
        for (size_t i = 0; i < acts.size(); ++i)
            if (acts[i].id == actId) return int(i);
        // No act has this index, so a wrong id in a test cannot match a real entry.
        return -1;
    }
};

TEST_F(ActWorldTest, FirstEpisodeListsItsActsWithTheCurrentOneSelected) {
    open(0);
    ASSERT_EQ(world()->shownActs().size(), 3u);  // act_id_0, act_id_1, act_id_test
    EXPECT_TRUE(eng::ui::isShown(actButton(1)));
    EXPECT_TRUE(eng::ui::isShown(actButton(3)));
    EXPECT_FALSE(eng::ui::isShown(actButton(4)));
    EXPECT_TRUE(buttonShows(1, "select_box"));
    EXPECT_FALSE(buttonShows(1, "lock"));
    EXPECT_TRUE(buttonShows(2, "lock"));
    EXPECT_TRUE(eng::ui::isShown(act("act_info_panel")));
    // The play button carries the selected act in its tag, as an index into the global list.
    EXPECT_EQ(act("btn_play")->getTag(), indexOf("act_id_0"));
    EXPECT_EQ(info("fnt_act"), "ACT 1");
    EXPECT_EQ(info("stage_info_txt"), "0/3");
    EXPECT_EQ(info("dun_info_txt"), "0/2");
    EXPECT_EQ(info("progress_info_txt"), "0%");
    EXPECT_EQ(eng::ui::textOf(eng::ui::findByPath(world()->basePanel(), "title_panel/text_title")),
              "Episode 1    " + getLocalString("episode_id_0"));
    // Tapping the selected act changes nothing; a locked one hides the info panel.
    ASSERT_TRUE(driver->tapNode(actButton(1)));
    EXPECT_TRUE(eng::ui::isShown(act("act_info_panel")));
    ASSERT_TRUE(driver->tapNode(actButton(2)));
    // A locked act can still be selected: the box moves to it, and only the info panel is
    // withheld.
    EXPECT_TRUE(buttonShows(2, "select_box"));
    EXPECT_FALSE(buttonShows(1, "select_box"));
    EXPECT_FALSE(eng::ui::isShown(act("act_info_panel")));
}

TEST_F(ActWorldTest, SecondEpisodeFindsItsActsByPositionAndOpensOnlyTheFirstThree) {
    // With every act unlocked, the locks seen below can only come from the button's position in
    // the episode.
    for (const auto& a : getGameProgressP()->acts) unlockAct(a.id);
    open(1);
    ASSERT_EQ(world()->shownActs().size(), 6u);
    EXPECT_EQ(world()->shownActs()[0], indexOf("act_id_e2_0"));  // not index 6
    // The other episode: its first act is preselected and filled.
    EXPECT_TRUE(buttonShows(1, "select_box"));
    EXPECT_EQ(act("btn_play")->getTag(), indexOf("act_id_e2_0"));
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(actButton(1), "act_name")), getLocalString("str_act_e2_0"));
    // Buttons 4 to 6 show the lock and hide both the name and the number, although their acts are
    // unlocked.
    for (int p = 4; p <= 6; ++p) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(buttonShows(p, "act_name"));
        EXPECT_FALSE(buttonShows(p, "fnt_act"));
        EXPECT_TRUE(buttonShows(p, "lock"));
    }
    ASSERT_TRUE(driver->tapNode(actButton(3)));
    EXPECT_TRUE(eng::ui::isShown(act("act_info_panel")));
    EXPECT_EQ(act("btn_play")->getTag(), indexOf("act_id_e2_2"));
    EXPECT_EQ(info("fnt_act"), "ACT 3");
    ASSERT_TRUE(driver->tapNode(actButton(5)));  // unlocked, but beyond the first three
    EXPECT_FALSE(eng::ui::isShown(act("act_info_panel")));
    EXPECT_TRUE(buttonShows(5, "select_box"));
    // Entering the selected open act.
    ASSERT_TRUE(driver->tapNode(actButton(2)));
    ASSERT_TRUE(driver->tapNode(act("btn_play")));
    // Playing makes the chosen act the current one and then goes on to the lobby.
    EXPECT_EQ(getGameProgressP()->actId, "act_id_e2_1");
    EXPECT_TRUE(tookRoute(routes::kLobby));
}

TEST_F(ActWorldTest, ALockedFirstActOfTheOtherEpisodeShowsTheLockPanel) {
    // Nothing of this episode was unlocked by the test, so its preselected first act is a locked
    // one.
    open(1);
    EXPECT_TRUE(eng::ui::isShown(act("act_lock")));
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(act("act_lock"), "fnt_act_num")), "1");
    EXPECT_FALSE(eng::ui::isShown(act("act_info_panel")));
    ASSERT_TRUE(driver->tapNode(act("btn_play")));  // the play button carries no open act
    EXPECT_FALSE(tookRoute(routes::kLobby));
    // Switching episodes by the episode buttons rebuilds the screen on the next frame.
    ASSERT_TRUE(driver->tapNode(eng::ui::findByPath(world()->basePanel(), "ep_panel/ep0")));
    driver->step(2);
    EXPECT_EQ(world()->shownEpisode(), 0);
    EXPECT_EQ(world()->shownActs().size(), 3u);
    ASSERT_TRUE(driver->tapNode(eng::ui::findByPath(world()->basePanel(), "ep_panel/story")));
    // Checked first, because back() on an empty list is undefined.
    ASSERT_FALSE(ScreenRoutes::get().taken().empty());
    EXPECT_EQ(ScreenRoutes::get().taken().back().name, routes::kStoryReplay);
    // The story route carries the number of the episode shown, which is 0 after the switch.
    EXPECT_EQ(ScreenRoutes::get().taken().back().args.number, 0);
}

TEST_F(ActWorldTest, ProgressWeighsWonStagesAndFoundLuckyCats) {
    _ST_ACT_DATA a;
    // With nothing to count, the ratio has to be 0 and not the result of a division by zero.
    EXPECT_FLOAT_EQ(ActWorldScene::computeActProgress(a).ratio, 0.f);  // nothing to count
    a.valueA = 0;
    a.valueB = 3;  // flags 00 to 03 of the sample table
    // A best score above zero marks a stage as won. The bare lookups below only insert s1 and s2
    // with default values, so one stage of three and one dungeon of one are won: 2 of 4.
    a.stages["s0"].bestScore = 1;
    a.stages["s1"];
    a.stages["s2"];
    a.dungeons["d0"].bestScore = 500;
    // Flags 01 and 02 lie within 00 to 03 and count; 05 lies outside, so 2 of 4 cats are found.
    getEventFlageGlobalArrayData()->push_back({"event_lucky_cat_flag_01", 1});
    getEventFlageGlobalArrayData()->push_back({"event_lucky_cat_flag_02", 1});
    getEventFlageGlobalArrayData()->push_back({"event_lucky_cat_flag_05", 1});  // another act's
    const auto p = ActWorldScene::computeActProgress(a);
    EXPECT_EQ(p.cats, 4);
    EXPECT_EQ(p.catsFound, 2);
    EXPECT_EQ(p.stagesWon + p.dungeonsWon, 2);
    // Stages and dungeons together weigh 0.74 and cats 0.26; with half of each done this is 0.37 +
    // 0.13 = 0.5.
    EXPECT_FLOAT_EQ(p.ratio, 0.74f * 0.5f + 0.26f * 0.5f);
}

TEST_F(ActWorldTest, HelpAndBack) {
    open(0);
    world()->pressHelpButton();
    ASSERT_NE(world()->helpPopup(), nullptr);
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(world()->helpPopup(), "text_contents")),
              getLocalString("help_act_stg_dgn_text"));
    // The first Back closes only the help popup; the screen stays, as the missing lobby route
    // shows.
    driver->key(eng::KeyCode::Back);
    EXPECT_EQ(world()->helpPopup(), nullptr);
    EXPECT_FALSE(tookRoute(routes::kLobby));
    ASSERT_TRUE(driver->tapNode(eng::ui::findByPath(world()->basePanel(), "button_back")));
    EXPECT_TRUE(tookRoute(routes::kLobby));
}

TEST_F(ActWorldTest, Screenshots) {
    open(0);
    screenshot("act_world_episode_1");
    // Switches the episode on the same scene; if SDL was unavailable above, the skip ended only
    // that helper and this part still runs.
    world()->showEpisodeActList(1);
    screenshot("act_world_episode_2");
}

}  // namespace
