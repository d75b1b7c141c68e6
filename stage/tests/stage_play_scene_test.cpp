// The battle scene's life: the loading scene's switch, the loading layer's steps at their
// counts, the start of play by the start animation or (weekly wave dungeon) at count 100, a
// world that cannot be built, the delayed stage events, the backgrounds, the dungeon-info and
// help popups, the reward list and the overlays' end reports; and a screenshot of the running
// sample battle with its HUD.
#include <gtest/gtest.h>

#include "app/services/GameSound.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/GameStatistic.h"
#include "engine/core/Director.h"
#include "engine/ui/ImageView.h"
#include "host/HostLog.h"
#include "stage/StageRoutes.h"
#include "stage/hud/StagePlayHUDLayer.h"
#include "stage/hud/StageScreenEffects.h"
#include "stage/overlay/DialogLayer.h"
#include "stage/overlay/EmptyLayer.h"
#include "stage/tests/StagePlaySceneTestSupport.h"

namespace {

using stage_test::StagePlaySceneTest;

// A script of events given as (id, trigger, condition text, action text).
std::string script(const std::vector<std::array<std::string, 4>>& events) {
    // Joins the JSON text by hand, with a comma before each entry but the first. Nothing is
    // escaped, so the four texts must not contain quotes or backslashes. The commas inside a
    // condition or an action belong to that text and separate its name from its arguments.
    std::string s = "{\"events\":[";
    for (size_t n = 0; n < events.size(); ++n) {
        const auto& e = events[n];
        s += (n ? "," : "") + std::string("{\"id\":\"") + e[0] + "\",\"trigger\":\"" + e[1] + "\",\"condition\":\"" +
             e[2] + "\",\"Mcondition\":\"N\",\"result\":\"" + e[3] + "\",\"Mresult\":\"N\"}";
    }
    return s + "]}";
}

// The checks sit one count below a step and on it, as with 29 and 30, 69 and 70, 89 and 90, so a
// step that moves by a single count fails here. The order matters too: the world exists at 30 but
// has no maps until 50, and the party boxes are filled from its heroes only at 70.
TEST_F(StagePlaySceneTest, LoadingRunsTheSixStepsAtTheirCountsAndTheStartAnimationStartsPlay) {
    // Music is started first so that there is a key for the battle to clear, and the host log is
    // emptied afterwards so that the count of 1 below belongs to entering the battle. The target
    // numbers 3 and 5 play the part of leftovers from an earlier stage, which must come back as 0.
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_lobby0", true);
    GameSound::getInstance()->gamePlayBackgroundMusic();
    host::HostLog::instance().clear();
    getStagePlayP()->targetCount = 3;
    getStagePlayP()->targetTotal = 5;

    StagePlayScene* scene = enterBattle("stga0_0");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(getStagePlayP()->targetCount, 0);
    EXPECT_EQ(getStagePlayP()->targetTotal, 0);
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "") << "the music stops before the battle is built";
    EXPECT_EQ(services_.cleanups, 1);
    EXPECT_EQ(host::HostLog::instance().count("activity", "androidGarbageGollection"), 1u);
    EXPECT_TRUE(scene->isLoading());
    EXPECT_EQ(scene->getPlayState(), 0);
    ASSERT_NE(scene->loadingLayer(), nullptr);
    // Any hero of the list passes, so the test does not depend on which one the layer picked.
    EXPECT_NE(std::find(LoadingLayer::kTipHeroes.begin(), LoadingLayer::kTipHeroes.end(),
                        scene->loadingLayer()->tipHero()),
              LoadingLayer::kTipHeroes.end());

    countTo(29);
    EXPECT_EQ(scene->world(), nullptr);
    EXPECT_FALSE(scene->eventFlags().empty()) << "step 1 read the stage's event flags";
    ASSERT_NE(scene->hud(), nullptr) << "step 2 built the HUD";
    EXPECT_FALSE(scene->hud()->isVisible());
    countTo(30);
    ASSERT_NE(scene->world(), nullptr);
    EXPECT_TRUE(scene->world()->maps().empty());
    countTo(50);
    EXPECT_EQ(scene->world()->maps().size(), 2u);
    EXPECT_FLOAT_EQ(scene->world()->getScale(), 1.2f);
    EXPECT_NE(scene->stageStatistic(), nullptr);
    countTo(69);
    EXPECT_TRUE(scene->hud()->boxRecord(0).unitId.empty());
    countTo(70);
    EXPECT_FALSE(scene->hud()->boxRecord(0).unitId.empty()) << "party boxes filled from the world's heroes";
    countTo(89);
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "");
    countTo(90);
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_stg0");  // the act document's key
    countTo(100);
    // The layer needs a frame after count 100 before it can be expected to be gone.
    driver_->step();
    EXPECT_EQ(scene->loadingLayer(), nullptr);
    EXPECT_FALSE(scene->isLoading());
    EXPECT_EQ(scene->getPlayState(), 0) << "a stage waits for its start animation";
    EXPECT_FALSE(scene->hud()->isVisible());

    scene->showSpineAnimation(1);
    // Bounded at 600 frames, about ten seconds, so an animation that never reports its end fails
    // the check below instead of hanging the test.
    for (int i = 0; i < 600 && scene->getPlayState() == 0; ++i) driver_->step();
    EXPECT_EQ(scene->getPlayState(), 1) << "\"start_ani_end\" starts play";
    EXPECT_TRUE(scene->hud()->isVisible());
}

// Goes through the whole kTipHeroes list on one layer, so each call also has to replace the name,
// text and picture of the hero before. A text that still begins with "str_" is taken as a key that
// found no translation.
TEST_F(StagePlaySceneTest, EveryTipHeroShowsItsIllustrationNameAndText) {
    StagePlayScene* scene = enterBattle("stga0_0");
    ASSERT_NE(scene, nullptr);
    LoadingLayer* layer = scene->loadingLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->layoutBase(), nullptr);
    eng::Node* box = find(layer->layoutBase(), "box_tip");
    for (const char* id : LoadingLayer::kTipHeroes) {
        layer->showLoadingTip(id);
        const std::string name = text(box, "name"), tip = text(box, "text_tip");
        EXPECT_FALSE(name.empty() || name.rfind("str_", 0) == 0) << id << ": " << name;
        EXPECT_FALSE(tip.empty() || tip.rfind("str_", 0) == 0) << id << ": " << tip;
        auto* illust = dynamic_cast<eng::ui::ImageView*>(find(layer->layoutBase(), "illust"));
        ASSERT_NE(illust, nullptr);
        EXPECT_EQ(illust->getImageFile(), std::string("Res/illust/") + id + "_illust.png") << id;
    }
}

// The route does not open the battle directly: a LoadingScene comes first, as a child of the
// running scene, and the battle follows some frames later.
TEST_F(StagePlaySceneTest, TheLoadingRouteLeadsFromAStartScreenIntoTheBattle) {
    registerStageRoutes();
    setStagePlay("stga0_0", PLAY_STAGE);
    driver_->runScene(eng::Scene::create());
    RouteArgs args;
    args.number = 1;
    args.flag = true;  // at once, as after the act introduction
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kStageLoading, args));
    driver_->step();
    EXPECT_EQ(runningBattleScene(), nullptr);
    bool sawLoading = false;
    // Remembers a match found at any child, so the position of the loading scene among the
    // children does not matter.
    for (eng::Node* child : driver_->runningScene()->getChildren()) sawLoading = sawLoading || dynamic_cast<LoadingScene*>(child);
    EXPECT_TRUE(sawLoading);
    // An upper limit, not the exact frame of the switch; the battle must be there by now and still
    // be loading.
    driver_->step(45);
    ASSERT_NE(runningBattleScene(), nullptr);
    EXPECT_TRUE(runningBattleScene()->isLoading());
}

// No showSpineAnimation call is made here. Reaching count 100 is enough to set the play state to 1
// and show the HUD, whereas an ordinary stage stays at 0 until its start animation has ended.
TEST_F(StagePlaySceneTest, TheWeeklyWaveDungeonPlaysAtCountOneHundred) {
    putServerDocument();
    StagePlayScene* scene = enterBattle("wd_wave_0", PLAY_WEEKLY_WAVE);
    ASSERT_NE(scene, nullptr);
    countTo(99);
    EXPECT_EQ(scene->getPlayState(), 0);
    countTo(100);
    EXPECT_EQ(scene->getPlayState(), 1);
    ASSERT_NE(scene->hud(), nullptr);
    EXPECT_TRUE(scene->hud()->isVisible());
    EXPECT_FALSE(scene->isLoading());
}

TEST_F(StagePlaySceneTest, AWorldThatCannotBeBuiltEndsTheLoadingAndGoesBack) {
    StagePlayScene* scene = enterBattle("stga0_0");
    ASSERT_NE(scene, nullptr);
    getStagePlayP()->stageId = "no_such_stage";  // the record goes before the maps are read
    // Asks for ten counts more than the failing step, so a gauge that kept running would be seen
    // beyond 50.
    countTo(60);
    ASSERT_NE(scene->loadingLayer(), nullptr);
    EXPECT_TRUE(scene->loadingLayer()->stopped());
    EXPECT_EQ(scene->loadingLayer()->count(), 50) << "the gauge stops at the failed step";
    EXPECT_FALSE(routeTaken(routes::kLobby));
    // About two and a half seconds of frames, enough for the message to pass; the check just above
    // shows that the route was not taken earlier.
    driver_->step(150);
    EXPECT_TRUE(routeTaken(routes::kLobby)) << "the route back is taken after the message";
    EXPECT_EQ(scene->getPlayState(), 0);
}

TEST_F(StagePlaySceneTest, AStartAnimationThatCannotLoadStartsPlayAtOnce) {
    // Broken before the battle loads it (the world caches what it loaded once).
    put("Res/effects/skill_effect/start.json", "not a skeleton");
    StagePlayScene* scene = enterBattle("stga0_0");
    ASSERT_NE(scene, nullptr);
    countTo(100);
    driver_->step();
    scene->removeDeungeonInfoPopup();
    scene->showSpineAnimation(1);
    // Ten frames is the whole allowance here, against up to 600 in the test where the animation
    // really plays.
    driver_->step(10);
    EXPECT_EQ(scene->getPlayState(), 1);
}

// Two rules are tested together: the play clock stands still while any of the bits 0 to 3 is set,
// and full minutes are moved from the clock into play_time one per frame, even in a frame where
// the clock is held.
TEST_F(StagePlaySceneTest, PlayMinutesCountOnlyWithoutRunCheckBits) {
    StagePlayScene* scene = playSampleStage();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getPlayState(), 1);
    _STATISTIC_STAGE_PLAY_INFO* stats = scene->stageStatistic();
    ASSERT_NE(stats, nullptr);
    const double before = stats->play_time;
    const float seconds0 = scene->playSeconds();
    driver_->step(60);
    EXPECT_NEAR(scene->playSeconds() - seconds0, 1.f, 0.05f);

    // Each bit is set alone and cleared again, so every one of them must stop the clock without
    // help from the others. Half a second of frames would show clearly if it did not.
    for (int bit : {0, 1, 2, 3}) {
        scene->setIsRunCheck(bit, true);
        const float held = scene->playSeconds();
        driver_->step(30);
        EXPECT_FLOAT_EQ(scene->playSeconds(), held) << "bit " << bit;
        scene->setIsRunCheck(bit, false);
    }
    scene->setIsRunCheck(4, true);  // outside 0..3: nothing
    scene->setIsRunCheck(-1, true);
    EXPECT_FALSE(scene->anyRunCheck());

    // One minute is booked a frame; one still owed is booked in a frame under a bit.
    const float owed = scene->playSeconds();
    // A single frame whose length is 125 minus the present clock brings it to 125 seconds. That
    // frame books one minute, leaving 125 - 60 = 65, so a second full minute is still owed.
    driver_->step(1, 125.f - owed);
    EXPECT_DOUBLE_EQ(stats->play_time, before + 1.0);
    EXPECT_NEAR(scene->playSeconds(), 65.f, 0.01f);
    // The bit keeps this frame's own time off the clock, but the 65 seconds already there still
    // hold a minute: it is booked and 65 - 60 = 5 remains.
    scene->setIsRunCheck(1, true);
    driver_->step();
    EXPECT_DOUBLE_EQ(stats->play_time, before + 2.0);
    EXPECT_NEAR(scene->playSeconds(), 5.f, 0.01f);
}

// The same event id is queued twice with different delays, so the second request must neither
// replace the first nor be dropped. The frames add up to 20, 35, 75 and 135, or about 0.33, 0.58,
// 1.25 and 2.25 seconds: before both timers, past the one at 0.5, past the one at 1.0, and long
// after, when nothing may repeat.
TEST_F(StagePlaySceneTest, DelayedEventsEachRunOnceAfterTheirOwnDelay) {
    StagePlayScene* scene = playSampleStage();
    ASSERT_NE(scene, nullptr);
    GameMsgEvent* events = GameMsgEvent::getInstance();
    events->clearEventFileData();  // only the called event: the stage's own triggers stay quiet
    events->loadEventScriptText(script({{{"call_a", "ETC_TRIGGER", "N", "EVENT_SET_DUNGEON_LEVEL,ADD,1"}}}), nullptr);
    // Each run of the called event raises the play's level by one.
    const int level = getStagePlayP()->level;
    scene->addNextEventDataNode("call_a", 0.5f);
    scene->addNextEventDataNode("call_a", 1.0f);
    driver_->step(20);
    EXPECT_EQ(getStagePlayP()->level, level);
    driver_->step(15);
    EXPECT_EQ(getStagePlayP()->level, level + 1) << "the first timer ran";
    driver_->step(40);
    EXPECT_EQ(getStagePlayP()->level, level + 2) << "the second timer ran once";
    driver_->step(60);
    EXPECT_EQ(getStagePlayP()->level, level + 2);
}

// Counts the overlays' end reports on their way to the scene.
class CountingReports : public OverlayEventReports {
public:
    // Keeps a plain pointer and does not own the scene, which must outlive this object.
    explicit CountingReports(StagePlayScene* s) : scene(s) {}
    // Counts first and then hands the report on. The forwarding is needed because the test also
    // looks at what the scene does with an end: the cleared bit and the triggers that run.
    void checkDialogEndTrage(const std::string& id) override {
        ++dialogues;
        scene->checkDialogEndTrage(id);
    }
    void checkCutSceneAnimationEndTrage(const std::string& name) override {
        ++cutScenes;
        scene->checkCutSceneAnimationEndTrage(name);
    }
    StagePlayScene* scene;
    int dialogues = 0, cutScenes = 0;
};

TEST_F(StagePlaySceneTest, DialogueAndCutSceneEndsClearTheirBitOnceAndRunTheEndTriggers) {
    StagePlayScene* scene = playSampleStage();
    ASSERT_NE(scene, nullptr);
    // The scene is cast to the interface before comparing because it is known here through more
    // than one base, and the pointers must be compared as the same type.
    EXPECT_EQ(getOverlayEventReports(), static_cast<OverlayEventReports*>(scene)) << "the scene takes the reports";
    CountingReports reports(scene);
    // Takes the scene's place as receiver, so from here an overlay's report reaches the scene only
    // through the counter.
    setOverlayEventReports(&reports);
    GameMsgEvent* events = GameMsgEvent::getInstance();
    events->loadEventScriptText(
        script({{{"after_dlg", "DIALOG_END", "EVENT_CHECK_DIALOG_END,dia_stga0_0_intro", "EVENT_SET_DUNGEON_LEVEL,ADD,1"}},
                {{"after_cut", "CUTSCENE_END", "EVENT_CHECK_CUTSCENE_END,cut_missing", "EVENT_SET_DUNGEON_LEVEL,ADD,1"}}}),
        nullptr);
    const int level = getStagePlayP()->level;  // each end trigger that runs raises it by one
    // The end triggers run once the world hands the event engine its scene.
    const bool triggersRun = scene->world()->eventScene() != nullptr;

    // Set by hand because the dialogue is started directly; without it the later check that the
    // bit is clear would prove nothing. The cut-scene below does the same with bit 0.
    scene->setIsRunCheck(1, true);
    scene->runDialog("dia_stga0_0_intro");
    driver_->step();
    DialogLayer* dialog = nullptr;
    for (eng::Node* child : scene->getChildren())
        if ((dialog = dynamic_cast<DialogLayer*>(child))) break;
    ASSERT_NE(dialog, nullptr);
    dialog->skipDialog();
    // A second skip in the same frame, as from a double tap, must not produce a second report.
    dialog->skipDialog();
    driver_->step(30);
    EXPECT_EQ(reports.dialogues, 1) << "the dialogue reported its end once";
    EXPECT_FALSE(scene->runCheckBits()[1]);
    if (triggersRun) {
        EXPECT_EQ(getStagePlayP()->level, level + 1);
    }

    // A cut-scene that cannot load ends at once, by its normal end.
    scene->setIsRunCheck(0, true);
    scene->runCutsceneAniLayerWithScene("cut_missing");
    driver_->step(30);
    EXPECT_EQ(reports.cutScenes, 1);
    EXPECT_FALSE(scene->runCheckBits()[0]);
    if (triggersRun) {
        // Two above the starting level: one from the dialogue's end trigger and one from the
        // cut-scene's. A trigger that ran twice, or for the wrong kind of end, would show as a
        // different sum.
        EXPECT_EQ(getStagePlayP()->level, level + 2);
    }
    // The counter is a local object that the overlays still report to, so the scene has to be put
    // back before the function returns and the counter is gone.
    setOverlayEventReports(scene);
}

TEST_F(StagePlaySceneTest, PopupsRewardsAndBackgrounds) {
    StagePlayScene* scene = playSampleStage();
    ASSERT_NE(scene, nullptr);

    // The dungeon-info popup: bit 2 while shown, closed once by its 7 s timer.
    scene->showDeungeonInfoPopup("str_stga0_0", "str_stga0_0_desc");
    ASSERT_NE(scene->dungeonInfoPopup(), nullptr);
    EXPECT_TRUE(scene->runCheckBits()[2]);
    // 425 frames: the full seven seconds and five frames to spare.
    driver_->step(7 * 60 + 5);
    EXPECT_EQ(scene->dungeonInfoPopup(), nullptr);
    EXPECT_FALSE(scene->runCheckBits()[2]);
    // Closed by a tap, the first popup's timer does not close the next one.
    scene->showDeungeonInfoPopup("str_stga0_0", "str_stga0_0_desc");
    // The popup is tapped away after three seconds, when its timer would have had about four left.
    // The next popup is then watched for five seconds, past the moment that old timer would fire
    // but short of its own seven. If it is still there, the first timer ended with its popup.
    driver_->step(3 * 60);
    ASSERT_TRUE(driver_->tapNode(find(scene->dungeonInfoPopup(), "info_panel")));
    driver_->step();
    EXPECT_EQ(scene->dungeonInfoPopup(), nullptr);
    EXPECT_FALSE(scene->runCheckBits()[2]);
    scene->showDeungeonInfoPopup("str_stga0_0", "str_stga0_0_desc");
    driver_->step(5 * 60);
    EXPECT_NE(scene->dungeonInfoPopup(), nullptr);
    EXPECT_TRUE(scene->runCheckBits()[2]);
    // Closed by hand, since its own timer still has about two seconds to run.
    scene->removeDeungeonInfoPopup();

    // The help popup pauses the engine; the same id twice keeps the one popup.
    scene->showHelpPopup("part_help_playhud.csb");
    EmptyLayer* help = scene->helpPopup();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(eng::Director::getInstance()->isPaused());
    scene->showHelpPopup("part_help_playhud.csb");
    EXPECT_EQ(scene->helpPopup(), help);
    scene->removeHelpPopup();
    EXPECT_EQ(scene->helpPopup(), nullptr);
    // The director is shared by the whole process, so the pause made by the help popup must not be
    // carried out of this part of the test.
    eng::Director::getInstance()->resume();

    // Rewards merge by item id and keep the icon file.
    scene->addPlayingRewardItem("it_potion_hp", 1, "icon_potion.png");
    scene->addPlayingRewardItem("ithbox0", 1, "icon_hbox_0.png");
    scene->addPlayingRewardItem("it_potion_hp", 2, "icon_potion.png");
    ASSERT_EQ(scene->record().items.size(), 2u);
    // The two potion rewards become 1 + 2 = 3 in the entry made first, so the box added between
    // them keeps index 1.
    EXPECT_EQ(scene->record().items[0].count, 3);
    EXPECT_EQ(scene->record().items[1].icon, "icon_hbox_0.png");

    // Backgrounds: a colour layer of the window's size; an image that is no plain name, or
    // has no size, gives none.
    scene->setCombineMapBgColorLayer(eng::Color3B(10, 20, 30));
    ASSERT_NE(scene->backgroundColorLayer(), nullptr);
    EXPECT_FLOAT_EQ(scene->backgroundColorLayer()->getContentSize().width, 1280.f);
    // Even an image that is refused takes away the colour layer set before it, so afterwards there
    // is no background of either kind. A folder inside the name is allowed, as the rock image
    // further down shows; climbing out with ".." is not.
    scene->setCombineMapBgImgNode("../secret.png");
    EXPECT_EQ(scene->backgroundColorLayer(), nullptr);
    EXPECT_EQ(scene->backgroundImage(), nullptr);
    scene->setCombineMapBgImgNode("no_such_background.png");
    EXPECT_EQ(scene->backgroundImage(), nullptr);
    scene->setCombineMapBgImgNode("mapobj/obj_rock.png");
    ASSERT_NE(scene->backgroundImage(), nullptr);
    {
        eng::Node* bg = scene->backgroundImage();
        // Width and height are scaled separately to fill the 1280 by 720 window, so the size is
        // checked after scaling, with half a unit allowed for rounding.
        EXPECT_NEAR(bg->getContentSize().width * bg->getScaleX(), 1280.f, 0.5f);
        EXPECT_NEAR(bg->getContentSize().height * bg->getScaleY(), 720.f, 0.5f);
    }
}

TEST_F(StagePlaySceneTest, TheRunningBattleIsFoundAndItsHudScreenshotted) {
    StagePlayScene* scene = playSampleStage();
    ASSERT_NE(scene, nullptr);
    // The lookup returns the interface type, so the scene is cast to it to compare like with like.
    EXPECT_EQ(getScreenServices()->runningBattleScene(), static_cast<BattleSceneLink*>(scene));
    driver_->step(30);
    // Without video the test is skipped from here on, but the lookup above has already been
    // checked.
    if (!screenshot("stage_play_battle.png")) GTEST_SKIP() << "SDL video unavailable";
    // Setting this variable to a file path keeps a copy of the picture there, replacing an older
    // one; when it is unset nothing is copied.
    if (const char* keep = std::getenv("GAME_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(path("stage_play_battle.png"), keep, std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(std::filesystem::file_size(path("stage_play_battle.png")), 0u);
}

}  // namespace
