/*
 * Checks how a run is told what to do: by the command line, by the text of an input script and by
 * the script file on disk. The readers return what they parsed and report trouble through a
 * result, an error text or a list of warnings. One test goes on to play a parsed script on the
 * demo scene, where the player acts on the frames the driver steps.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "app/DemoScene.h"
#include "app/GameOptions.h"
#include "app/tests/AppTestSupport.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/TextureCache.h"

using app_test::AppTest;

namespace {

TEST(GameOptionsTest, ParsesTheCommandLine) {
    const char* argv[] = {"game", "--headless", "--frames", "30", "--size", "1024x768", "--res", "/r",
                          "--writable", "/w", "--input", "in.txt", "--screenshot", "s.png", "--demo",
                          "--seconds", "2.5", "--event-server", "https://events.test:8443", "--ca-file", "ca.pem"};
    GameOptions o;
    std::string err;
    ASSERT_TRUE(parseGameOptions(int(std::size(argv)), argv, &o, &err)) << err;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.frames, 30u);
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.resDir, "/r");
    EXPECT_EQ(o.writableDir, "/w");
    EXPECT_EQ(o.inputFile, "in.txt");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.eventServer, "https://events.test:8443");
    EXPECT_EQ(o.caFile, "ca.pem");

    // Each row breaks one rule: a value is missing, zero, negative, not a number or too large, a
    // size lacks its second half, an option is unknown, or the event server is not https.
    const std::vector<std::vector<const char*>> bad = {
        {"game", "--frames"}, {"game", "--frames", "-3"}, {"game", "--frames", "0"}, {"game", "--seconds", "0"}, {"game", "--size", "100"}, {"game", "--size", "0x0"},
        {"game", "--seconds", "nan"}, {"game", "--bogus"}, {"game", "--size", "99999x10"},
        {"game", "--event-server", "http://events.test"}, {"game", "--ca-file"}};
    for (const auto& b : bad) {
        GameOptions x;
        EXPECT_FALSE(parseGameOptions(int(b.size()), b.data(), &x, &err)) << b.back();
    }
}

TEST(GameOptionsTest, InputScriptLinesAndBadLines) {
    std::vector<std::string> warnings;
    auto events = parseInputScript(
        "# a comment\n"
        "45 key back\n"
        "30 tap 640 360\n"
        "31 down 10 20 2   # finger 2\n"
        "0 tap 1 1\n"
        "x tap 1 1\n"
        "40 tap 1\n"
        "41 key nosuchkey\n"
        "42 jump 1 2\n"
        "50 keydown left\n"
        "60 quit\n",
        &warnings);
    // Of the eleven lines the comment counts for nothing, five parse and five are refused with a
    // warning each: frame 0, a frame that is no number, a tap without y, an unknown key and an
    // unknown command.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].frame, 30u);  // sorted by frame
    EXPECT_EQ(events[0].kind, ScriptedInput::Kind::Tap);
    EXPECT_FLOAT_EQ(events[0].point.x, 640.f);
    EXPECT_EQ(events[1].touchId, 2);
    EXPECT_EQ(events[2].key, eng::KeyCode::Back);
    EXPECT_EQ(events[3].key, eng::KeyCode::Left);
    EXPECT_EQ(events[4].kind, ScriptedInput::Kind::Quit);
    EXPECT_EQ(warnings.size(), 5u);
}

TEST_F(AppTest, TapOnAHeldFingerLeavesThatFingerDown) {
    driver_->runScene(DemoLayer::createScene());
    auto* demo = dynamic_cast<DemoLayer*>(driver_->runningScene()->getChildByTag(DemoLayer::kTag));
    ASSERT_NE(demo, nullptr);
    InputPlayer player(parseInputScript("2 down 100 100\n3 tap 300 200\n4 up 500 500\n"));
    player.start();
    driver_->step(5);
    EXPECT_EQ(player.eventsRun(), 3u);
    EXPECT_EQ(demo->taps(), 1);  // only the held finger's own up
    // A release by the tap would have left the star at 300; 500 is where the held finger itself
    // went up.
    EXPECT_FLOAT_EQ(demo->star()->getPositionX(), 500.f);
    eng::TextureCache::destroyInstance();
}

TEST_F(AppTest, InputScriptFileIsReadOnlyWhenItIsASmallRegularFile) {
    std::string text, err;
    {
        // The inner block closes the stream, so the text is written out before it is read back.
        std::ofstream f(dir_ + "in.txt");
        f << "30 tap 1 2\n";
    }
    ASSERT_TRUE(readInputScriptFile(dir_ + "in.txt", &text, &err)) << err;
    EXPECT_EQ(text, "30 tap 1 2\n");
    std::filesystem::resize_file(dir_ + "in.txt", kMaxInputScriptBytes + 1);  // sparse
    // One byte over the limit, a missing file, a folder and a device that never ends.
    for (const std::string& bad : {dir_ + "in.txt", dir_ + "missing.txt", dir_, std::string("/dev/zero")}) {
        err.clear();
        EXPECT_FALSE(readInputScriptFile(bad, &text, &err)) << bad;
        EXPECT_FALSE(err.empty());
    }
}

}  // namespace
