// Cut-scenes of the shared overlay on the sample skeletons: captions by skeleton events,
// the skip button of the story replay, the finish run once (end, skip or a skeleton that
// cannot load), replacement, and what comes next by the screen it ran over.
#include <gtest/gtest.h>

#include "app/services/EmptyScene.h"
#include "app/services/ScreenHooks.h"
#include "data/store/SaveFiles.h"
#include "engine/nodes/Menu.h"
#include "stage/ScreenRoutes.h"
#include "stage/overlay/EmptyLayer.h"
#include "stage/tests/OverlayTestSupport.h"

using overlay_test::Calls;
using overlay_test::OverlayTest;
using overlay_test::RecordingBattle;

namespace {
// Path of the overlay's caption layout. It ends in a slash so that a test can append a panel name,
// while find() with only the first part tells whether the overlay is still on the screen.
const std::string kPanels = "1000010/part_cutscene_text/base/";
}

TEST_F(OverlayTest, CutSceneShowsItsCaptionsAndFinishesOnceAtItsEnd) {
    RecordingBattle* battle = runScreen(RecordingBattle::create());
    EmptyLayer* cut = runCutsceneAniLayerWithScene("cutscene_prologue.json", battle);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getLocalZOrder(), EmptyLayer::kCutSceneZOrder);
    EXPECT_EQ(cut->cutSceneName(), "cutscene_prologue.json");
    EXPECT_EQ(cut->captionPanelNames(), (std::vector<std::string>{"bottom_panel", "middle_panel"}));
    ASSERT_NE(cut->animation(), nullptr);
    EXPECT_EQ(cut->skipMenu(), nullptr);  // skip only in the story replay
    // Both panels are loaded but start hidden; only a caption event shows one.
    EXPECT_FALSE(shown(kPanels + "bottom_panel"));

    driver->advance(0.6f);
    EXPECT_TRUE(shown(kPanels + "bottom_panel"));
    EXPECT_EQ(text(kPanels + "bottom_panel/text"), "Long ago, the light of the old kingdom faded.");
    EXPECT_FALSE(shown(kPanels + "middle_panel"));
    driver->advance(2.5f);  // 3.1 s: the first caption ended, the second began
    EXPECT_FALSE(shown(kPanels + "bottom_panel"));
    EXPECT_TRUE(shown(kPanels + "middle_panel"));
    EXPECT_EQ(text(kPanels + "middle_panel/text"), "Only the bands of wanderers still walked the roads.");
    EXPECT_TRUE(reports.calls.empty());

    // 3.1 s have passed, so 4.0 s more makes 7.1 s, just beyond the end of the animation. A
    // shorter step would leave the cut-scene running and the report list empty.
    driver->advance(4.0f);  // past the 7 s of "stand"
    settle();
    EXPECT_EQ(find("1000010"), nullptr);
    EXPECT_EQ(reports.calls, Calls{"cutSceneEnd cutscene_prologue.json"});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // A finish run twice would record a second pair here.
    EXPECT_EQ(battle->calls, (Calls{"music", "showHud"}));
    driver->advance(1.f);
    EXPECT_EQ(reports.calls.size(), 1u);
}

TEST_F(OverlayTest, SkipInTheStoryReplayFinishesOnceAndHidesAtOnce) {
    auto* replay = runScreen(overlay_test::RecordingStoryReplay::create());
    // The screen passed in decides about the skip button: the same call over the battle screen
    // gives no skip menu.
    EmptyLayer* cut = runCutsceneAniLayerWithScene("cutscene_act1_intro.json", replay);
    ASSERT_NE(cut->skipMenu(), nullptr);
    ASSERT_EQ(cut->skipMenu()->getChildrenCount(), 1u);
    auto* item = dynamic_cast<eng::MenuItem*>(cut->skipMenu()->getChildren()[0]);
    ASSERT_NE(item, nullptr);
    // With the anchor at (1, 1) the position is that of the item's top right corner, so a larger
    // label grows left and down instead of off the edge.
    EXPECT_EQ(item->getAnchorPoint(), eng::Vec2(1, 1));
    EXPECT_EQ(item->getPosition(), eng::Vec2(1270, 690));
    driver->advance(0.6f);
    ASSERT_TRUE(driver->tapNode(item));
    // These two states are checked before settle() on purpose: the overlay must be marked and
    // hidden within the tap itself, while its removal and its report are checked only afterwards.
    EXPECT_TRUE(cut->isFinishing());
    EXPECT_FALSE(cut->isVisible());
    // activate() calls the item directly, without looking for a touched node, so the second call
    // reaches it although the layer is already hidden. The finishing state has to absorb it, or
    // two ends would be reported.
    item->activate();  // a second tap in the same frame
    settle();
    EXPECT_EQ(find("1000010"), nullptr);
    EXPECT_EQ(reports.calls, Calls{"cutSceneEnd cutscene_act1_intro.json"});
}

TEST_F(OverlayTest, CutSceneThatCannotLoadEndsAtOnceTheNormalWay) {
    RecordingBattle* battle = runScreen(RecordingBattle::create());
    eng::MissingLookupRecorder missing;
    // One name has no file, one climbs out of the folder and one is absolute. Each still returns
    // an overlay, already finishing and hidden, so callers get the usual end instead of a null
    // pointer.
    for (const char* name : {"cutscene_nobody_drew.json", "../../secret.json", "/abs/cut.json"}) {
        EmptyLayer* cut = runCutsceneAniLayerWithScene(name, battle);
        ASSERT_NE(cut, nullptr);
        EXPECT_TRUE(cut->isFinishing()) << name;
        EXPECT_FALSE(cut->isVisible()) << name;
        // Settling inside the loop lets this overlay report and go before the next name is tried,
        // so the last report belongs to the current name.
        settle();
        EXPECT_EQ(find("1000010"), nullptr) << name;
        EXPECT_EQ(reports.calls.back(), std::string("cutSceneEnd ") + name);
    }
    EXPECT_EQ(reports.calls.size(), 3u);
    EXPECT_TRUE(missing.has(eng::LookupKind::File, "Res/cutscene/cutscene_nobody_drew.json"));
    EXPECT_EQ(battle->calls, (Calls{"music", "showHud", "music", "showHud", "music", "showHud"}));
    // Without a layer to be added to, no overlay is made at all, so this is the one case here that
    // returns null.
    EXPECT_EQ(runCutsceneAniLayerWithScene("cutscene_prologue.json", nullptr), nullptr);
}

TEST_F(OverlayTest, NewCutSceneReplacesTheOverlayOfItsLayer) {
    eng::Layer* screen = runScreen(eng::Layer::create());
    EmptyLayer* first = runCutsceneAniLayerWithScene("cutscene_prologue.json", screen);
    EmptyLayer* second = runCutsceneAniLayerWithScene("cutscene_act1_intro.json", screen);
    // The replacement is immediate: the first overlay has lost its parent before any frame runs.
    // The plain pointer holds no reference, so it is read only before settle().
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(screen->getChildByTag(EmptyLayer::kTag), second);
    settle();
    EXPECT_TRUE(reports.calls.empty());  // a replaced cut-scene did not finish
}

TEST_F(OverlayTest, CaptionEventsNamingNoShownPanelChangeNothing) {
    eng::Layer* screen = runScreen(eng::Layer::create());
    EmptyLayer* cut = runCutsceneAniLayerWithScene("cutscene_prologue.json", screen);
    // The argument is the caption key and the panel name, separated by a comma. The layout has
    // only a bottom and a middle panel, so "upper_panel" matches nothing, and the next call names
    // no panel at all.
    cut->onAnimationEvent("text_start", "cap_prologue_1,upper_panel");
    cut->onAnimationEvent("text_start", "cap_prologue_1");
    EXPECT_FALSE(shown(kPanels + "bottom_panel"));
    EXPECT_FALSE(shown(kPanels + "middle_panel"));
    cut->onAnimationEvent("text_start", "cap_prologue_2,middle_panel");
    // An end event closes a panel only when its key is that of the caption being shown. Otherwise
    // a late end of caption 1 would hide caption 2, which has already taken over.
    cut->onAnimationEvent("text_end", "cap_prologue_1");
    EXPECT_TRUE(shown(kPanels + "middle_panel"));
    cut->onAnimationEvent("text_end", "cap_prologue_2");
    EXPECT_FALSE(shown(kPanels + "middle_panel"));
}

// What a finished cut-scene does next, by the screen it ran over.
TEST_F(OverlayTest, FinishedCutSceneGoesOnByTheRunningScreen) {
    // One row per outcome: button and replayShowsEnding are set on the win screen, name and
    // epilogueSeen describe the cut-scene, and calls and route are what must follow. A null route
    // means that no screen change may be requested.
    struct Case {
        const char* what;
        int button;
        bool replayShowsEnding;
        const char* name;
        bool epilogueSeen;
        Calls calls;
        const char* route;
    };
    // Button 0 replays, 1 goes to the next stage and 2 to the lobby. The last two rows differ only
    // in epilogueSeen: for the act 6 ending, button 1 leads to checkEpilogue while the flag is 0
    // and to nextStage once it is 1.
    const std::vector<Case> wins = {
        {"next stage", 1, false, "cutscene_act1_intro.json", false, {"nextStage"}, nullptr},
        {"lobby", 2, false, "cutscene_act1_intro.json", false, {}, routes::kLobby},
        {"replay", 0, false, "cutscene_act1_intro.json", false, {"replay"}, nullptr},
        {"replay, then the ending", 0, true, "cutscene_act1_intro.json", false, {"replay", "showEndCutscene"}, nullptr},
        {"act 6 ending before the epilogue", 1, false, "cutscene_act6_ending.json", false, {"checkEpilogue"}, nullptr},
        {"act 6 ending after the epilogue", 1, false, "cutscene_act6_ending.json", true, {"nextStage"}, nullptr},
    };
    for (const Case& c : wins) {
        SCOPED_TRACE(c.what);
        // The flag is written for each row, 0 included, so no row depends on a value left by
        // another. The key must keep this exact spelling, which is also the name played over the
        // lobby below.
        setIntegerForKey("cutscene_epliogue.json", c.epilogueSeen ? 1 : 0, 19);
        // Routes taken pile up between rows; clearing them makes the count of one below belong to
        // this row alone.
        ScreenRoutes::get().clearTaken();
        auto* win = runScreen(overlay_test::RecordingStageWin::create());
        win->button = c.button;
        win->replayShowsEnding = c.replayShowsEnding;
        runCutsceneAniLayerWithScene(c.name, win)->finishCutScene();
        settle();
        EXPECT_EQ(win->calls, c.calls);
        if (c.route) {
            ASSERT_EQ(ScreenRoutes::get().taken().size(), 1u);
            EXPECT_EQ(ScreenRoutes::get().taken()[0].name, c.route);
            EXPECT_EQ(ScreenRoutes::get().taken()[0].args.number, 1);
        } else {
            EXPECT_TRUE(ScreenRoutes::get().taken().empty());
        }
    }

    // Both lobby cases clear the cut-scene first; the quick battle follows only when the lobby's
    // epilogue flag is false.
    for (bool epilogue : {false, true}) {
        auto* lobby = runScreen(overlay_test::RecordingLobby::create());
        lobby->epilogue = epilogue;
        runCutsceneAniLayerWithScene("cutscene_epliogue.json", lobby)->finishCutScene();
        settle();
        EXPECT_EQ(lobby->calls, epilogue ? Calls{"clearCutScene"} : (Calls{"clearCutScene", "quickBattle 1"}));
        EXPECT_EQ(lobby->getChildByTag(EmptyLayer::kTag), nullptr);
    }

    auto* gate = runScreen(overlay_test::RecordingGate::create());
    runCutsceneAniLayerWithScene("cutscene_prologue.json", gate)->finishCutScene();
    settle();
    EXPECT_EQ(gate->calls, Calls{"moveToTitle"});

    // Over any other screen it only reports the name.
    reports.calls.clear();
    runCutsceneAniLayerWithScene("cutscene_prologue.json", runScreen(eng::Layer::create()))->finishCutScene();
    settle();
    EXPECT_EQ(reports.calls, Calls{"cutSceneEnd cutscene_prologue.json"});
}

TEST_F(OverlayTest, TransitSceneCutSceneGoesOnWithItsNextAction) {
    // The hooks go in before the test sets its own actions, since the transit scene starts its
    // cut-scene through the function installed here.
    installOverlayHooks();
    TransitSceneActions& a = transitSceneActions();
    ASSERT_TRUE(a.runCutsceneAniLayerWithScene);
    Calls did;
    // Returning true asks for the act's ending to be played after the replay; the name comes from
    // currentActEndingCutscene.
    a.winScnStageReplay = [&] { did.push_back("replay"); return true; };
    a.winScnGotoNextStage = [&] { did.push_back("next"); return false; };
    a.currentActEndingCutscene = [] { return std::string("cutscene_act6_ending.json"); };

    eng::Scene* scene = EmptyScene::createScene();
    driver->runScene(scene);
    auto* transit = dynamic_cast<EmptyScene*>(scene->getChildByTag(EmptyScene::kTag));
    ASSERT_NE(transit, nullptr);
    // The transit scene plays the act's ending through the hook, over the scene.
    transit->showFullScreenAd(EmptyScene::kReplayStage);
    // Dismissing the ad only sets a state; the scene acts on it in the next step, which runs the
    // replay and then adds the overlay.
    transit->setAdState(EmptyScene::kAdDismissed);
    driver->step();
    ASSERT_EQ(did, Calls{"replay"});
    auto* cut = dynamic_cast<EmptyLayer*>(scene->getChildByTag(EmptyLayer::kTag));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->cutSceneName(), "cutscene_act6_ending.json");
    // Its end replays again (next action 3) and, asked to, plays the ending once more.
    cut->finishCutScene();
    settle();
    EXPECT_EQ(did, (Calls{"replay", "replay"}));
    // The replay action returned true again, so a new overlay now sits under the same tag. It has
    // not finished, which is why there is still only one report.
    EXPECT_NE(scene->getChildByTag(EmptyLayer::kTag), nullptr);
    EXPECT_EQ(reports.calls, Calls{"cutSceneEnd cutscene_act6_ending.json"});
    // The actions are shared and the lambdas refer to the local list "did", so they must be
    // cleared before the test returns.
    a = TransitSceneActions();
}

// The cut-scene route plays over the asking screen, else the running one, and reports its end
// to the asker once, after the screen's own follow-up; with no screen it reports at once.
TEST_F(OverlayTest, CutSceneRouteReportsItsEndOnceToTheAsker) {
    // Starting from an empty route table proves that the route found below was registered by
    // installOverlayHooks().
    ScreenRoutes::get().reset();
    installOverlayHooks();
    ASSERT_TRUE(ScreenRoutes::get().has(routes::kCutscene));
    int ends = 0;
    RouteArgs args;
    args.text = "cutscene_prologue.json";
    args.done = [&] { ++ends; };

    auto* gate = runScreen(overlay_test::RecordingGate::create());
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kCutscene, args));
    auto* cut = dynamic_cast<EmptyLayer*>(gate->getChildByTag(EmptyLayer::kTag));
    ASSERT_NE(cut, nullptr);
    cut->finishCutScene();
    cut->finishCutScene();  // the skip button after the end
    settle();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(gate->calls, Calls{"moveToTitle"});

    // A screen not running yet (being built) takes the overlay when it asks as the host.
    eng::RefPtr<eng::Layer> building(eng::Layer::create());
    // This layer is in no scene, so the RefPtr is what keeps it alive. A given host takes
    // precedence over the running gate screen.
    args.host = building.get();
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kCutscene, args));
    EXPECT_NE(building->getChildByTag(EmptyLayer::kTag), nullptr);
    EXPECT_EQ(gate->getChildByTag(EmptyLayer::kTag), nullptr);

    // Nothing to play over: the asker goes on at once.
    args.host = nullptr;
    // The new scene takes over at the next step, so without driver->step() the route would still
    // find the gate screen to play over.
    eng::Director::getInstance()->replaceScene(eng::Scene::create());
    driver->step();
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kCutscene, args));
    // One end came from the gate's cut-scene and one from this call. The overlay on the host was
    // never finished and adds none.
    EXPECT_EQ(ends, 2);
    ScreenRoutes::get().reset();
}
