// The input script's step-by-step lines: what each line parses to and which lines are
// refused, and the player waiting on the game (screens, widgets by name path, taps on their
// centre, time-outs that name the step and the screen, screenshots through the hooks).
#include <gmock/gmock.h>

#include "app/DemoScene.h"
#include "app/GameOptions.h"
#include "app/tests/AppTestSupport.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/TextureCache.h"

using app_test::AppTest;
using ::testing::HasSubstr;
using K = ScriptedInput::Kind;

namespace {

TEST(InputScriptStepsTest, StepLinesParseAndBadOnesAreNamed) {
    // Frame 0 means the line gave no frame number. The seconds are a time-out for steps that wait
    // for a screen, a widget or a text, a length for a plain wait or a held key, and 0 for the
    // rest. A tap with "if shown" also has 0, as it does not wait.
    struct Case {
        const char* line;
        K kind;
        uint64_t frame;
        const char* name;
        double seconds;
    } good[] = {
        {"wait screen TitleScene", K::WaitScreen, 0, "TitleScene", kDefaultStepTimeoutSeconds},
        {"wait screen TitleScene timeout 5", K::WaitScreen, 0, "TitleScene", 5},
        {"wait widget 1000000/ui_panel/slot timeout 0.5", K::WaitWidget, 0, "1000000/ui_panel/slot", 0.5},
        {"tap widget */play_text", K::TapWidget, 0, "*/play_text", kDefaultStepTimeoutSeconds},
        {"40 tap widget */x timeout 2", K::TapWidget, 40, "*/x", 2},
        {"tap widget */x if shown", K::TapWidget, 0, "*/x", 0},
        {"wait gone */IndicatorLayer timeout 9", K::WaitGone, 0, "*/IndicatorLayer", 9},
        {"wait 1.5", K::Wait, 0, "", 1.5},
        {"wait 0", K::Wait, 0, "", 0},
        {"screenshot act_world-2", K::Screenshot, 0, "act_world-2", 0},
        {"wait text */panel/percent 0.00% timeout 2", K::WaitText, 0, "*/panel/percent", 2},
        {"wait text */title   Engine  demo", K::WaitText, 0, "*/title", kDefaultStepTimeoutSeconds},
        {"dump   # the tree", K::Dump, 0, "", 0},
        {"tap 10 20", K::Tap, 0, "", 0},
        {"key back", K::Key, 0, "", 0},
        {"key down", K::Key, 0, "", 0},
        {"key down left", K::KeyDown, 0, "", 0},
        {"key up down", K::KeyUp, 0, "", 0},
        {"key right hold 1.5", K::KeyHold, 0, "", 1.5},
        {"quit", K::Quit, 0, "", 0},
    };
    // The words after key decide its kind: "key down" is a full press of the key named down, "key
    // down left" only presses left, and "key up down" only releases down.
    for (const Case& c : good) {
        std::vector<std::string> warnings;
        const auto steps = parseInputScript(c.line, &warnings);
        ASSERT_EQ(steps.size(), 1u) << c.line;
        EXPECT_TRUE(warnings.empty()) << c.line;
        EXPECT_EQ(steps[0].kind, c.kind) << c.line;
        EXPECT_EQ(steps[0].frame, c.frame) << c.line;
        EXPECT_EQ(steps[0].name, c.name) << c.line;
        EXPECT_DOUBLE_EQ(steps[0].seconds, c.seconds) << c.line;
        EXPECT_EQ(steps[0].line, 1);
    }
    // Runs of spaces inside the text shrink to one.
    EXPECT_EQ(parseInputScript("wait text */title   Engine  demo")[0].text, "Engine demo");
    EXPECT_TRUE(parseInputScript("tap widget */x if shown")[0].ifShown);
    // Only the last "timeout" and its number set the time-out, so the text itself may be that
    // word.
    EXPECT_EQ(parseInputScript("wait text a timeout timeout 3")[0].text, "timeout");
    // Each of these gives no step and one warning. A time-out of 0 is refused although a plain
    // wait of 0 is fine above, 99999 is over the limit, a screenshot name may not hold a slash,
    // and words left over after a complete step spoil the line.
    for (const char* bad : {"wait", "wait screen", "wait screen A timeout", "wait screen A timeout 0",
                            "wait screen A timeout -1", "wait screen A timeout 99999", "wait screen A after 3",
                            "wait -1", "wait nan", "wait 1 2", "wait text a", "wait text a b timeout x", "tap widget", "tap widget A timeout x", "tap widget A if", "tap widget A if hidden", "wait gone",
                            "screenshot", "screenshot ../up", "screenshot a/b", "screenshot a b", "dump now",
                            "quit now", "tap 1", "tap 1 2 3 4", "tap 1 2 1.5", "key", "key back enter", "hop",
                            "key down nosuchkey", "key left hold", "key left hold 0", "key left hold 1 2",
                            "key nosuchkey hold 1", "key left hold 99999"}) {
        std::vector<std::string> warnings;
        EXPECT_TRUE(parseInputScript(std::string("\n") + bad, &warnings).empty()) << bad;
        ASSERT_EQ(warnings.size(), 1u) << bad;
        EXPECT_THAT(warnings[0], HasSubstr("input line 2: ")) << bad;
    }
    // A script with steps keeps its own order; one of frame numbers only is sorted.
    auto mixed = parseInputScript("50 tap 1 1\nwait screen A\n10 key back\n");
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].frame, 50u);
    EXPECT_TRUE(scriptWaitsForTheGame(mixed));
    auto framed = parseInputScript("50 tap 1 1\n10 key back\n");
    ASSERT_EQ(framed.size(), 2u);
    EXPECT_EQ(framed[0].frame, 10u);
    EXPECT_FALSE(scriptWaitsForTheGame(framed));
}

class InputPlayerStepsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        driver_->runScene(DemoLayer::createScene());
        demo = dynamic_cast<DemoLayer*>(driver_->runningScene()->getChildByTag(DemoLayer::kTag));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use demo
        // without a check.
        ASSERT_NE(demo, nullptr);
        // The hooks read the fixture's fields when they are called, so a test changes the screen
        // or the wall clock for the player by assigning to screen or wall.
        hooks.screenName = [this] { return screen; };
        hooks.screenIs = [this](const std::string& n) { return n == screen; };
        hooks.wallSeconds = [this] { return wall; };
        hooks.failed = [this](const std::string& m) { failures.push_back(m); };
        hooks.finished = [this] { ++finished; };
    }
    void TearDown() override {
        AppTest::TearDown();
        eng::TextureCache::destroyInstance();
    }
    // A widget of 100 x 40 points at (200, 300) under the demo layer.
    eng::Node* addButton(const std::string& name) {
        // Each call adds a box of its own, so two calls with one name give two widgets on the same
        // path. The position is the button's corner, not its middle: the centre is 200 + 50 and
        // 300 + 20, the point (250, 320) a tap must hit.
        eng::Node* box = eng::Node::create();
        box->setName("box");
        demo->addChild(box);
        eng::Node* b = eng::Node::create();
        b->setName(name);
        b->setContentSize({100, 40});
        b->setPosition({200, 300});
        box->addChild(b);
        return b;
    }
    DemoLayer* demo = nullptr;
    InputPlayerHooks hooks;
    std::string screen = "LogoScene";
    // Wall clock in seconds. It stands still until a test moves it, and until then no time-out can
    // strike, however many frames are stepped.
    double wall = 0;
    std::vector<std::string> failures;
    int finished = 0;
};

TEST_F(InputPlayerStepsTest, WaitsForScreenAndWidgetThenTapsTheWidgetsCentre) {
    InputPlayer player(parseInputScript("wait screen TitleScene timeout 5\n"
                                        "tap widget */box/play timeout 5\n"
                                        "wait 0.5\n"
                                        "key back\n"),
                       hooks);
    player.start();
    driver_->step(10);
    EXPECT_EQ(player.eventsRun(), 0u);
    screen = "TitleScene";
    driver_->step(10);
    EXPECT_EQ(player.eventsRun(), 1u) << "the widget is not there yet";
    eng::Node* play = addButton("play");
    play->setVisible(false);
    driver_->step(5);
    EXPECT_EQ(player.eventsRun(), 1u) << "a hidden widget is not tapped";
    play->setVisible(true);
    driver_->step(1);
    EXPECT_EQ(player.eventsRun(), 2u);
    EXPECT_EQ(demo->taps(), 1);
    EXPECT_FLOAT_EQ(demo->star()->getPositionX(), 250.f);  // the centre in world points
    EXPECT_FLOAT_EQ(demo->star()->getPositionY(), 320.f);
    // The wait begins on the frame of the tap, so it is over 30 frames later. That frame also runs
    // the key, as a finished wait hands over to the next step at once.
    driver_->step(29);
    EXPECT_EQ(player.eventsRun(), 2u) << "half a second is 30 frames";
    driver_->step(1);
    EXPECT_TRUE(player.done());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(InputPlayerStepsTest, WidgetPathsFindTheFirstShownMatchAndStepUp) {
    eng::Node* hidden = addButton("play");
    // The button's own flag stays on; a hidden parent is enough for it to count as not shown.
    hidden->getParent()->setVisible(false);
    eng::Node* shown = addButton("play");
    eng::Node* scene = driver_->runningScene();
    EXPECT_EQ(findScriptWidget(scene, "*/play"), shown);
    EXPECT_EQ(findScriptWidget(scene, "*/box/play"), shown);
    EXPECT_EQ(findScriptWidget(scene, "1000000/box/play"), hidden) << "a plain path takes the first child by name";
    EXPECT_EQ(findScriptWidget(scene, "*/play/../play"), shown);
    EXPECT_EQ(findScriptWidget(scene, "*/box/.."), demo);
    // 1000000 leads to the demo layer and the first .. to the scene, so the second would leave it.
    EXPECT_EQ(findScriptWidget(scene, "1000000/../.."), nullptr) << "never above the scene";
    EXPECT_EQ(findScriptWidget(scene, "*/nothing"), nullptr);
    EXPECT_EQ(findScriptWidget(scene, "*"), nullptr);
    shown->getParent()->setVisible(false);
    EXPECT_EQ(findScriptWidget(scene, "*/box/play"), hidden) << "none shown: the first found";

    // A text step reads the widget's text.
    std::string text;
    // A plain node has no text to read, so the call returns false; the steps below use the demo's
    // label.
    EXPECT_FALSE(scriptWidgetText(shown, &text));
    ASSERT_TRUE(scriptWidgetText(demo->label(), &text));
    InputPlayer player(parseInputScript("wait text */" + demo->label()->getName() + " " + text + "\n" +
                                        "wait text */" + demo->label()->getName() + " not-" + text + " timeout 1\n"),
                       hooks);
    player.start();
    // 70 frames are more than the 1 s time-out in game time, but the wall clock is still at 0, so
    // the second step goes on waiting until wall is set.
    driver_->step(70);
    EXPECT_EQ(player.eventsRun(), 1u) << "the first text matched";
    EXPECT_TRUE(failures.empty());
    wall = 5;
    driver_->step(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("the widget reads '" + text + "'"));
}

TEST_F(InputPlayerStepsTest, OptionalTapsGoOnAndGoneWaitsForTheWidgetToLeave) {
    eng::Node* play = addButton("play");
    InputPlayer player(parseInputScript("tap widget */nothing if shown\n"
                                        "tap widget */play if shown\n"
                                        "wait gone */play timeout 5\n"
                                        "key back\n"),
                       hooks);
    player.start();
    // A skipped optional tap counts as a step that has run, so only taps() shows which of the two
    // reached the scene.
    driver_->step(3);
    EXPECT_EQ(player.eventsRun(), 2u) << "the missing widget is skipped, the shown one tapped";
    EXPECT_EQ(demo->taps(), 1);
    // Hiding the button is enough for "gone", though it is still in the tree. The key then runs on
    // the same frame as the end of the wait.
    play->setVisible(false);
    driver_->step(1);
    EXPECT_TRUE(player.done());
    EXPECT_TRUE(failures.empty());
}

TEST_F(InputPlayerStepsTest, ATimeOutNeedsGameAndWallTimeAndNamesStepAndScreen) {
    InputPlayer player(parseInputScript("\n\ntap widget */box/missing timeout 1\nquit\n"), hooks);
    player.start();
    driver_->step(120);  // two seconds of game time, no wall time
    EXPECT_TRUE(failures.empty()) << "a slow machine's wall clock has not run out";
    // Both clocks have now used up the step's 1 s: 120 frames made 2 s of game time, and a wall
    // clock at exactly the limit is enough.
    wall = 1.0;
    driver_->step(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("line 3: 'tap widget */box/missing' timed out after 1 s"));
    EXPECT_THAT(failures[0], HasSubstr("not there"));
    EXPECT_THAT(failures[0], HasSubstr("the screen showing: LogoScene"));
    EXPECT_EQ(player.failure(), failures[0]);
    EXPECT_TRUE(player.done()) << "nothing runs after a failure";
    EXPECT_FALSE(eng::Director::getInstance()->isEnding()) << "quit did not run";
    EXPECT_EQ(finished, 0);
}

TEST_F(InputPlayerStepsTest, HeldKeysStayDownOverTheFramesBetween) {
    // Each frame: the keys down at its end.
    std::vector<eng::KeyCode> down;
    // Entry i holds the keys down after step i. Left goes down and right starts its 30 frames at
    // 0, so both are up at 30. The wait of 0.1 s takes 6 frames from there, the up key goes down
    // at 36, and its 0.05 s are the 3 frames 36 to 38, which leaves 39 empty.
    std::vector<std::vector<eng::KeyCode>> frames;
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [&](eng::KeyCode k, eng::Event*) { down.push_back(k); };
    keys->onKeyReleased = [&](eng::KeyCode k, eng::Event*) { std::erase(down, k); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
    InputPlayer player(parseInputScript("key down left\n"
                                        "key right hold 0.5\n"
                                        "key up left\n"
                                        "wait 0.1\n"
                                        "key up hold 0.05\n"),
                       hooks);
    player.start();
    for (int i = 0; i < 50; ++i) {
        driver_->step(1);
        frames.push_back(down);
    }
    using KC = eng::KeyCode;
    EXPECT_EQ(frames[0], (std::vector<KC>{KC::Left, KC::Right})) << "the hold starts on the frame of the down";
    EXPECT_EQ(frames[29], (std::vector<KC>{KC::Left, KC::Right})) << "held for 30 frames";
    EXPECT_TRUE(frames[30].empty()) << "let go, and the up of the step after it on the same frame";
    EXPECT_TRUE(frames[35].empty());
    EXPECT_EQ(frames[36], std::vector<KC>{KC::Up}) << "after the wait of six frames";
    EXPECT_EQ(frames[38], std::vector<KC>{KC::Up});
    EXPECT_TRUE(frames[39].empty());
    EXPECT_TRUE(player.done());
    EXPECT_TRUE(failures.empty());
    // The callbacks hold a reference to the local list of keys, so the listener must leave the
    // dispatcher before the test returns.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys);
}

TEST_F(InputPlayerStepsTest, ScreenshotStepsWaitForTheOutcome) {
    std::vector<std::string> asked;
    // -1 while the image is pending, 1 once it is taken, 0 when it failed, with the reason in
    // *err.
    int outcome = -1;
    hooks.requestScreenshot = [&](const std::string& n, std::string*) {
        asked.push_back(n);
        return true;
    };
    hooks.screenshotOutcome = [&](std::string* err) {
        if (outcome == 0) *err = "shows almost nothing";
        return outcome;
    };
    InputPlayer player(parseInputScript("screenshot logo\nscreenshot title\n"), hooks);
    player.start();
    // The request goes out once; the frames after it only ask for the outcome.
    driver_->step(3);
    EXPECT_EQ(asked, std::vector<std::string>{"logo"});
    outcome = 1;
    // One frame ends the first step and asks for the second image. That image's outcome is not
    // read until the next frame, or the 1 still set here would let it pass too.
    driver_->step(1);
    EXPECT_EQ(asked, (std::vector<std::string>{"logo", "title"}));
    outcome = 0;
    driver_->step(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("line 2: 'screenshot title' shows almost nothing"));

    // No way to take one: the step fails at once.
    failures.clear();
    hooks.requestScreenshot = nullptr;
    InputPlayer none(parseInputScript("screenshot x\n"), hooks);
    none.start();
    driver_->step(2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("cannot take a screenshot"));
}

}  // namespace
