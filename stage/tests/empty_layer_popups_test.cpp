// The shared overlay's popups and battle animations on the sample layouts and skeletons:
// the dungeon information popup (tap or 7 s, once), the feedback popup of the stage win
// screen, box opening, the help popups, the start and boss animations (also when their
// skeleton cannot load), the colour layer and the plain node.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/progress/Progress.h"
#include "engine/core/Director.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/Text.h"
#include "stage/overlay/EffColorLayer.h"
#include "stage/overlay/EmptyLayer.h"
#include "stage/overlay/EmptyNode.h"
#include "stage/tests/OverlayTestSupport.h"

using overlay_test::Calls;
using overlay_test::OverlayTest;
using overlay_test::RecordingBattle;

namespace {
const std::string kInfo = "1000010/popup_dungeon_info/base/info_panel/";
const std::string kFeedback = "1000010/popup_common_feedback/base/box_popup_message/";

EmptyLayer* addOverlay(eng::Node* screen, int z = 1) {
    EmptyLayer* layer = EmptyLayer::create();
    screen->addChild(layer, z);
    return layer;
}
}  // namespace

TEST_F(OverlayTest, DungeonInfoClosesOnceByTapOrAfterSevenSeconds) {
    loadAllActGameData();
    setCurrentAct("act_id_0");
    setStagePlay("stga0_1", PLAY_STAGE);
    for (bool byTap : {true, false}) {
        SCOPED_TRACE(byTap ? "tap" : "timer");
        RecordingBattle* battle = runScreen(RecordingBattle::create());
        addOverlay(battle)->showDungeonInfoPopup("str_dungeon_info_title", "str_dungeon_info_text");
        EXPECT_EQ(text(kInfo + "text_title"), "Dungeon");
        EXPECT_EQ(text(kInfo + "text_contents"), "Defeat every monster in the hall to win.");
        EXPECT_EQ(text(kInfo + "stage_name_panel/text_act"), "ACT 1");
        EXPECT_EQ(text(kInfo + "stage_name_panel/text_stage"), "Stage 2");
        if (byTap) {
            ASSERT_TRUE(tap(kInfo.substr(0, kInfo.size() - 1)));
            tap(kInfo.substr(0, kInfo.size() - 1));
        } else {
            driver->advance(6.9f);
            EXPECT_TRUE(battle->calls.empty());
        }
        driver->advance(7.2f);
        EXPECT_EQ(battle->calls, (Calls{"removeDungeonInfo", "runCheck 2 0"}));
    }
    // An act dungeon shows its act and hides the stage line.
    setStagePlay("dun_bug_hunt_0", PLAY_ACT_DUNGEON);
    runScreen(RecordingBattle::create());
    addOverlay(find(""))->showDungeonInfoPopup("str_dungeon_info_title", "str_dungeon_info_text");
    EXPECT_TRUE(shown(kInfo + "stage_name_panel/text_act"));
    EXPECT_FALSE(shown(kInfo + "stage_name_panel/text_stage"));
}

TEST_F(OverlayTest, FeedbackPopupOfTheStageWinScreen) {
    EXPECT_EQ(runCommonFeedbackPopup("-1", "fb_check_upgrade"), nullptr);  // not the stage win screen
    auto* win = runScreen(overlay_test::RecordingStageWin::create());
    EmptyLayer* popup = runCommonFeedbackPopup("-1", "fb_check_upgrade");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 3);
    EXPECT_FALSE(shown(kFeedback + "text_title"));
    EXPECT_EQ(text(kFeedback + "text_contents"), "Your heroes can learn upgrades. Open the hero menu?");
    EXPECT_EQ(text(kFeedback + "button_ok/bmfont_ok"), "Go");
    EXPECT_EQ(find(kFeedback + "button_ok")->getTag(), 1);

    ASSERT_TRUE(tap(kFeedback + "button_close"));
    EXPECT_EQ(win->calls, Calls{"popupNextStage"});
    // OK with a hero-menu target in the feedback row opens the hero menu.
    getStagePlayP()->feedback = "rwd_exp_stga0_1,fb_check_upgrade,upgrade_tab";
    ASSERT_TRUE(tap(kFeedback + "button_ok"));
    ASSERT_EQ(ScreenRoutes::get().taken().size(), 1u);
    EXPECT_EQ(ScreenRoutes::get().taken()[0].name, routes::kHeroMenu);
    EXPECT_EQ(ScreenRoutes::get().taken()[0].args.text, "upgrade_tab");
    // Without one (or with "-1") it offers the next stage.
    for (const char* fb : {"", "rwd_exp_stga0_1,fb_check_upgrade,-1", "rwd_exp_stga0_1,fb_check_upgrade"}) {
        getStagePlayP()->feedback = fb;
        ASSERT_TRUE(tap(kFeedback + "button_ok"));
    }
    EXPECT_EQ(win->calls.size(), 4u);
    EXPECT_EQ(ScreenRoutes::get().taken().size(), 1u);
    // An empty contents key hides the contents.
    addOverlay(win)->showCommonFeedbackPopup("-1", "", 1);
    EXPECT_FALSE(eng::ui::isShown(eng::ui::findByPath(win->getChildren().back(),
                                                      "popup_common_feedback/base/box_popup_message/text_contents")));
}

TEST_F(OverlayTest, BoxOpeningRunsTheOwnerOnceAfterItsEvent) {
    eng::Layer* screen = runScreen(eng::Layer::create());
    auto* owner = overlay_test::RecordingBoxOwner::create();
    screen->addChild(owner);
    eng::RefPtr<EmptyLayer> box(addOverlay(screen));
    box->showBoxOpenAnimation(owner, 1);
    ASSERT_NE(box->animation(), nullptr);
    EXPECT_EQ(box->animation()->getPosition(), eng::Vec2(640, 360));
    driver->advance(0.9f);
    EXPECT_EQ(owner->runs, 0);
    driver->advance(0.2f);  // "aniend" at 1 s, then 0.001 s
    settle();
    EXPECT_EQ(owner->runs, 1);
    EXPECT_EQ(box->getParent(), nullptr);
    driver->advance(1.f);
    EXPECT_EQ(owner->runs, 1);

    // Another kind keeps the layer; a box whose owner is gone does nothing.
    eng::RefPtr<EmptyLayer> kept(addOverlay(screen));
    kept->showBoxOpenAnimation(nullptr, 0);
    eng::RefPtr<EmptyLayer> orphan(addOverlay(screen));
    auto* gone = overlay_test::RecordingBoxOwner::create();
    screen->addChild(gone);
    orphan->showBoxOpenAnimation(gone, 1);
    gone->removeFromParent();
    driver->advance(2.f);
    EXPECT_EQ(kept->getParent(), static_cast<eng::Node*>(screen));
    EXPECT_EQ(orphan->getParent(), nullptr);
}

TEST_F(OverlayTest, HelpPopupsFollowTheControlTypeAndSwitch) {
    RecordingBattle* battle = runScreen(RecordingBattle::create());
    EmptyLayer* help = addOverlay(battle);
    help->showHelpPopup("part_help_playhud.csb");
    EXPECT_EQ(help->helpPopupName(), "part_help_playhud.csb");
    const std::string touch = "1000010/part_help_touch/base/";
    const std::string pad = "1000010/part_help_playhud/base/";
    ASSERT_NE(find(touch + "btn_dpad"), nullptr);
    EXPECT_EQ(find(touch + "btn_dpad")->getTag(), 2);
    ASSERT_TRUE(tap(touch + "btn_dpad"));
    EXPECT_EQ(find(touch + "btn_dpad"), nullptr);
    ASSERT_NE(find(pad + "btn_dpad"), nullptr);
    EXPECT_EQ(find(pad + "btn_dpad")->getTag(), 1);
    EXPECT_NE(find(pad + "bg_panel_pad/circle_2_0"), nullptr);
    // Closing resumes a battle paused for the help, unless the pause toggle holds it.
    eng::Director::getInstance()->pause();
    battle->pausedFlag = true;
    ASSERT_TRUE(tap(pad + "btn_close"));
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    battle->pausedFlag = false;
    ASSERT_TRUE(tap(pad + "btn_close"));
    EXPECT_FALSE(eng::Director::getInstance()->isPaused());
    EXPECT_EQ(battle->calls, (Calls{"removeHelpPopup", "removeHelpPopup"}));

    // The virtual pad shows the pad help; Korean picks its own layout.
    battle->controlType = 1;
    setLanguageType(8);
    EmptyLayer* kr = addOverlay(battle, 2);
    kr->showHelpPopup("part_help_playhud.csb");
    EXPECT_NE(eng::ui::findByPath(kr, "part_help_playhud_kr/base/btn_dpad"), nullptr);
    // Other help layouts are loaded by name: a name that is not plain is refused.
    EmptyLayer* bad = addOverlay(battle, 3);
    bad->showHelpPopup("../part_help_touch.csb");
    EXPECT_EQ(bad->getChildrenCount(), 0u);
    EmptyLayer* named = addOverlay(battle, 4);
    named->showHelpPopup("part_help_touch.csb");
    EXPECT_NE(eng::ui::findByPath(named, "part_help_touch/base/btn_close"), nullptr);
}

TEST_F(OverlayTest, StartAndBossAnimationsEndTheirOverlayOnce) {
    RecordingBattle* battle = runScreen(RecordingBattle::create());
    eng::RefPtr<EmptyLayer> start(addOverlay(battle));
    start->runStartStageAnimation(battle);
    ASSERT_NE(start->animation(), nullptr);
    driver->advance(1.3f);
    EXPECT_TRUE(battle->calls.empty());
    driver->advance(0.4f);
    settle();
    EXPECT_EQ(battle->calls, Calls{"startEnded"});
    EXPECT_EQ(start->getParent(), nullptr);

    setLanguageType(9);
    eng::RefPtr<EmptyLayer> boss(addOverlay(battle));
    boss->runBossCombatAniLayerAnimation(battle);
    ASSERT_NE(boss->animation(), nullptr);
    EXPECT_NE(boss->animation()->getSkeletonData().findAnimation("stand"), nullptr);
    driver->advance(2.f);
    EXPECT_EQ(battle->calls, (Calls{"startEnded", "bossEnded"}));
    EXPECT_EQ(boss->getParent(), nullptr);
}

TEST_F(OverlayTest, StartAnimationThatCannotLoadEndsAtOnce) {
    // A damaged start skeleton in the writable folder hides the shipped one.
    std::filesystem::create_directories(dir_ + "Res/effects/skill_effect");
    std::ofstream(dir_ + "Res/effects/skill_effect/start.json") << "{ not json";
    eng::FileUtils::getInstance()->purgeCachedEntries();
    RecordingBattle* battle = runScreen(RecordingBattle::create());
    eng::MissingLookupRecorder missing;
    eng::RefPtr<EmptyLayer> start(addOverlay(battle));
    start->runStartStageAnimation(battle);
    EXPECT_EQ(start->animation(), nullptr);
    settle();
    EXPECT_EQ(battle->calls, Calls{"startEnded"});
    EXPECT_EQ(start->getParent(), nullptr);
    EXPECT_TRUE(missing.has(eng::LookupKind::File, "Res/effects/skill_effect/start.json"));

    // A start skeleton without its end event ends when its animation does; its other events
    // go to the battle scene.
    std::filesystem::copy_file(std::string(GAME_TEST_BUILD_DIR) + "/Res/effects/skill_effect/ready_wave.json",
                               dir_ + "Res/effects/skill_effect/start.json",
                               std::filesystem::copy_options::overwrite_existing);
    eng::FileUtils::getInstance()->purgeCachedEntries();
    battle->calls.clear();
    eng::RefPtr<EmptyLayer> silent(addOverlay(battle));
    silent->runStartStageAnimation(battle);
    ASSERT_NE(silent->animation(), nullptr);
    driver->advance(1.5f);
    settle();
    EXPECT_EQ(battle->calls, (Calls{"event ready_ani_end", "startEnded"}));
    EXPECT_EQ(silent->getParent(), nullptr);
    EXPECT_TRUE(missing.has(eng::LookupKind::Event, "start_ani_end"));
}

TEST_F(OverlayTest, ColourLayerAndPlainNode) {
    EffColorLayer* colour = EffColorLayer::create();
    ASSERT_NE(colour, nullptr);
    eng::Node* base = eng::ui::findByPath(colour, "ui_emty_layer/base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getOpacity(), 0);
    EXPECT_EQ(colour->getContentSize(), eng::Director::getInstance()->getWinSize());
    EmptyNode* node = EmptyNode::create();
    EXPECT_EQ(node->getTag(), EmptyNode::kTag);
    EXPECT_TRUE(node->text.empty());
    EXPECT_EQ(node->point, eng::Vec2());
}
