// The battle's pause and quit by taps over a recording battle scene: the pause popup and its
// texts, the pad toggle showing or hiding the pad and moving the skill slots, the options
// saved when the pause ends, a loading pause lifted by the foreground while a play pause
// stays, pausing refused in the last stand, help, the loot summary, a damaged options save,
// and quitting that saves and leaves by the play type's route.
#include <gtest/gtest.h>

#include "data/records/IdLists.h"
#include "data/store/SaveFiles.h"
#include "stage/VirtualPadLayer.h"
#include "stage/tests/PlayEndTestSupport.h"

namespace {

using play_end_test::PlayEndTest;

// Starts from the values initOptionData gives and reads the save file over them, so the result is
// what is on disk, not what the HUD holds in memory. The tests set it against hud->options() to
// tell an edited option from a saved one.
OPTION_DATA savedOptions() {
    OPTION_DATA o;
    initOptionData(&o);
    loadOptionDataFromFile(&o);
    return o;
}

// The pad option is tapped three times, 1 to 0 to 1 to 0, so the popup closes on a value that
// differs from the saved 1. Without the third tap the check after the resume could pass with
// nothing written.
TEST_F(PlayEndTest, PauseByTapShowsThePopupAndTheResumeSavesTheOptions) {
    StagePlayHUDLayer* hud = play->hudLayer;
    ASSERT_TRUE(tap(hud->panelRoot(), "button_pause"));
    EXPECT_TRUE(play->paused);
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    eng::Node* popup = menu->pausePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), hud);
    EXPECT_EQ(text(popup, "text_act"), getLocalString("ACT") + " 1");
    EXPECT_EQ(text(popup, "text_stage"), getLocalString("Stage") + " 1");
    EXPECT_EQ(text(popup, "bmfont_gold_number"), "1234");
    EXPECT_EQ(text(popup, "bmfont_mana_number"), "1 / 3");
    EXPECT_TRUE(shown(popup, "btn_more"));
    EXPECT_FALSE(shown(popup, "icon_weekly"));
    EXPECT_FALSE(shown(popup, "item_scroll"));  // nothing picked up

    // The pad toggle: the pad hides, the slots move to their direct-control places.
    ASSERT_NE(hud->virtualPadLayer(), nullptr);
    EXPECT_TRUE(hud->virtualPadLayer()->isVisible());
    ASSERT_TRUE(tap(popup, "btn_control"));
    EXPECT_EQ(hud->options().vc_pad, 0);
    EXPECT_FALSE(hud->virtualPadLayer()->isVisible());
    // Changing the control mode must also drop a drag aim in progress; the recording scene logs
    // that as a call.
    EXPECT_TRUE(play->called("drag-aim-reset"));
    const HudSkillSlot& slot = hud->skillSlot(1);
    // A slot may have no button, so the position is compared only when there is one. The same
    // guard is repeated after the second tap.
    if (slot.button) {
        EXPECT_EQ(slot.button->getPosition(), slot.posDirect);
    }
    EXPECT_EQ(savedOptions().vc_pad, 1);  // not saved yet
    ASSERT_TRUE(tap(popup, "btn_control"));
    EXPECT_TRUE(hud->virtualPadLayer()->isVisible());
    if (slot.button) {
        EXPECT_EQ(slot.button->getPosition(), slot.pos);
    }
    // Leaves both options at 0 while the file still has vc_pad at 1, so the resume has something
    // to save.
    ASSERT_TRUE(tap(popup, "btn_control"));
    ASSERT_TRUE(tap(popup, "btn_skill"));
    EXPECT_EQ(hud->options().sc_sk_eff, 0);

    ASSERT_TRUE(tap(popup, "btn_resume"));
    EXPECT_FALSE(play->paused);
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());
    EXPECT_EQ(menu->pausePopup(), nullptr);
    EXPECT_EQ(savedOptions().vc_pad, 0);
    EXPECT_EQ(savedOptions().sc_sk_eff, 0);
    // The next pause reads the saved options back.
    menu->checkPauseBtnType();
    EXPECT_FALSE(hud->virtualPadLayer()->isVisible());
    EXPECT_EQ(hud->options().vc_pad, 0);
}

// checkPauseBtnType is a toggle, so each call depends on the state the one before left. The
// loading flag decides which kind of pause results: with it set there is no popup and the
// foreground call lifts the pause; with it clear the popup appears and the foreground call changes
// nothing.
TEST_F(PlayEndTest, ALoadingPauseIsLiftedByTheForegroundAPlayPauseStays) {
    play->loading = true;
    menu->checkPauseBtnType();
    EXPECT_TRUE(play->paused);
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    EXPECT_EQ(menu->pausePopup(), nullptr);
    menu->checkPauseAppForeground();
    EXPECT_FALSE(play->paused);
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());

    // Before the battle world exists the toggle only resumes.
    play->world = false;
    // Play is not paused at this point, so with a world present this same call would pause it.
    menu->checkPauseBtnType();
    EXPECT_FALSE(play->paused);
    play->world = true;

    play->loading = false;
    menu->checkPauseBtnType();
    ASSERT_NE(menu->pausePopup(), nullptr);
    menu->checkPauseAppForeground();
    EXPECT_TRUE(play->paused);
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    EXPECT_NE(menu->pausePopup(), nullptr);
}

// The tap itself succeeds; the refusal has to leave the play flag, the engine and the popup all
// untouched.
TEST_F(PlayEndTest, PausingIsRefusedInTheLastStand) {
    play->lastStand = true;
    ASSERT_TRUE(tap(play->hudLayer->panelRoot(), "button_pause"));
    EXPECT_FALSE(play->paused);
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());
    EXPECT_EQ(menu->pausePopup(), nullptr);
}

// The loot is added as potion 1, key 1, potion 2. The potions merge into one entry of 1 + 2 = 3,
// which leaves two entries in the order they were first picked up.
TEST_F(PlayEndTest, HelpLeavesThePauseForTheHelpOverlayAndTheSummaryListsTheLoot) {
    addPlayingRewardItem(rewards, "it_potion_hp", 1, "potion_hp.png");
    addPlayingRewardItem(rewards, "itkeyred", 1, "key_red.png");
    addPlayingRewardItem(rewards, "it_potion_hp", 2, "potion_hp.png");
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards[0].count, 3);

    menu->checkPauseBtnType();
    eng::Node* popup = menu->pausePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(shown(popup, "item_scroll"));
    eng::Node* holder = eng::ui::seekByTag(popup, StagePlayPauseMenu::kRewardHolderTag);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->getChildrenCount(), 2u);
    // The icons follow the order of the reward list, so the first child carries the merged count
    // of 3 and the second stands to its right.
    EXPECT_EQ(text(holder->getChildren()[0], "num"), "3");
    EXPECT_GT(holder->getChildren()[1]->getPositionX(), holder->getChildren()[0]->getPositionX());

    ASSERT_TRUE(tap(popup, "btn_more"));
    ASSERT_NE(menu->stageMorePopup(), nullptr);
    // Closing the summary must leave the pause popup alive, because the help tap below still uses
    // the same popup pointer.
    ASSERT_TRUE(tap(menu->stageMorePopup(), "button_ok"));
    EXPECT_EQ(menu->stageMorePopup(), nullptr);

    ASSERT_TRUE(tap(popup, "btn_help"));
    EXPECT_TRUE(play->called("help:part_help_playhud.csb"));
    EXPECT_FALSE(play->paused);
    EXPECT_EQ(menu->pausePopup(), nullptr);
}

// Text that cannot be parsed gives 1 for all four options. In a readable document each value is
// judged by itself: 7 and -3 are out of range and become 1, while the valid 0 of s_bgm is kept.
TEST_F(PlayEndTest, ADamagedOptionsSaveReadsAsAllOn) {
    const struct {
        const char* name;
        const char* file;
        int bgm;
    } cases[] = {
        {"not a document", "{vc_pad: ", 1},
        {"out of range", "{\"vc_pad\": 7, \"s_bgm\": 0, \"s_eff\": -3, \"sc_sk_eff\": 1}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_OPTION), c.file));
        // Showing the popup reads the file again, so the second case takes effect without a resume
        // after the first.
        menu->showPausePopup();
        const OPTION_DATA& o = play->hudLayer->options();
        EXPECT_EQ(o.vc_pad, 1);
        EXPECT_EQ(o.s_bgm, c.bgm);
        EXPECT_EQ(o.s_eff, 1);
        EXPECT_EQ(o.sc_sk_eff, 1);
    }
}

TEST_F(PlayEndTest, QuitSavesAndLeavesByThePlayTypesRoute) {
    const struct {
        int type;
        const char* route;
    } cases[] = {{0, "quit-lobby"}, {1, "quit-lobby"}, {2, "quit-weekly"}, {3, "quit-weekly"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        play->calls.clear();
        play->type = c.type;
        // The previous round ended with state 3, so each case puts the play back in its running
        // state first.
        play->state = 1;
        menu->checkPauseBtnType();
        // Cleared after the pause has made its own calls, so the empty list below speaks only for
        // opening the quit popup and answering no.
        play->calls.clear();
        ASSERT_TRUE(tap(menu->pausePopup(), "btn_lobby"));
        ASSERT_NE(menu->quitPopup(), nullptr);
        EXPECT_EQ(text(menu->quitPopup(), "text_contents"), getLocalString("msg_quit_game"));
        ASSERT_TRUE(tap(menu->quitPopup(), "button_no"));
        EXPECT_EQ(menu->quitPopup(), nullptr);
        EXPECT_TRUE(play->calls.empty());

        // Changed directly in the HUD's options with no resume in between, so a saved 0 can only
        // have been written by the quit.
        play->hudLayer->options().s_eff = 0;
        menu->showQuitPopup();
        ASSERT_TRUE(tap(menu->quitPopup(), "button_yes"));
        EXPECT_EQ(play->state, 3);
        EXPECT_FALSE(eng::Director::getInstance()->isPaused());
        EXPECT_EQ(savedOptions().s_eff, 0);
        for (const char* call : {"detach", "unschedule", "purge", c.route}) EXPECT_TRUE(play->called(call)) << call;
        // A second confirmation in the same moment leaves nothing more.
        menu->lobbyGoBtnCallBack();
        EXPECT_EQ(play->count(c.route), 1);
        // Set back before the resume, which saves the options, so the next case does not begin
        // with the 0 of this one.
        play->hudLayer->options().s_eff = 1;
        menu->checkPauseBtnType();  // resume
    }
}

// PlainHost overrides only sceneNode, so runPlayQuit reaches the quit that PlayEndHost itself
// provides. The menu gets a null second argument and the host a null scene node, so that default
// has to work without either.
TEST_F(PlayEndTest, TheScenesDefaultQuitTakesTheLobbyRouteAtOnceWithTheMusic) {
    struct PlainHost : PlayEndHost {
        eng::Node* sceneNode() override { return nullptr; }
    } host;
    StagePlayPauseMenu plain(host, nullptr);
    plain.runPlayQuit();
    ASSERT_EQ(ScreenRoutes::get().taken().size(), 1u);
    const auto& taken = ScreenRoutes::get().taken().front();
    EXPECT_EQ(taken.name, routes::kLobby);
    EXPECT_EQ(taken.args.number, 1);  // gotoLobby2: no fade
    EXPECT_TRUE(taken.args.flag);
}

}  // namespace
