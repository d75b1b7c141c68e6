// The game binary as a new user runs it: every form of --res finds the content, and a run
// that cannot do what it was asked (a missing resource folder, a zero frame count, a
// screenshot that cannot be written) says so and exits non-zero.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/GameRun.h"

#ifndef GAME_TEST_BUILD_DIR
#error "GAME_TEST_BUILD_DIR names the build folder holding Res/"
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using app_test::GameRun;
using app_test::runGame;

TEST(GameCommandLineTest, EveryFormOfTheResourceFolderDrawsTheDemoMapAndSkeleton) {
    // The build folder is split so that the game can start in its parent and be given relative
    // paths. It must come without a trailing slash, or filename() would be empty.
    const fs::path build = fs::path(GAME_TEST_BUILD_DIR).lexically_normal();
    const std::string parent = build.parent_path().string();
    const std::string name = build.filename().string();
    ASSERT_TRUE(fs::is_directory(build / "Res"));
    // Leaves the starting folder and comes back in: for /work/game/build the game starts in
    // /work/game and gets ../game/build.
    const std::string up = "../" + build.parent_path().filename().string() + "/" + name;
    for (const std::string& res : std::vector<std::string>{name, name + "/", "./" + name, "./" + name + "/Res",
                                                           name + "/Res/", build.string(), build.string() + "/Res/", up}) {
        const GameRun r = runGame(parent, "--demo --headless --frames 2 --res '" + res + "'");
        EXPECT_EQ(r.exitCode, 0) << res << "\n" << r.output;
        EXPECT_THAT(r.output, Not(HasSubstr("cannot read"))) << res;
        EXPECT_THAT(r.output, Not(HasSubstr("not available"))) << res;
    }
}

TEST(GameCommandLineTest, RunsThatCannotDoWhatWasAskedSaySoAndFail) {
    const std::string tmp = fs::temp_directory_path().string();
    const std::string res = std::string(GAME_TEST_BUILD_DIR);
    // The first three rows give --res a missing path, a file and a folder without Res, so the temp
    // folder must not hold a Res of its own. The screenshot row has a good resource folder, which
    // leaves the unwritable image as the one reason to fail.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--headless --frames 2 --res '" + tmp + "/no such folder'", "does not exist"},
        {"--headless --frames 2 --res '" + res + "/CMakeCache.txt'", "is not a folder"},
        {"--headless --frames 2 --res '" + tmp + "'", "holds no Res folder"},
        {"--headless --frames 0", "--frames needs a whole number of 1 or more"},
        {"--headless --seconds 0", "--seconds needs a number of seconds above 0"},
        {"--demo --headless --frames 2 --res '" + res + "' --screenshot '" + tmp + "/no such folder/shot.png'",
         "was not written"},
    };
    for (const auto& c : cases) {
        // The last argument is true only for the row that asks for a screenshot.
        const GameRun r = runGame(tmp, c.args, c.args.find("--screenshot") != std::string::npos);
        EXPECT_NE(r.exitCode, 0) << c.args << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message)) << c.args;
    }
}

TEST(GameCommandLineTest, StepScriptsEndTheRunAtATimeOutOrABadLine) {
    // The process id keeps two test runs at the same time from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("game_cli_steps_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string res = std::string(GAME_TEST_BUILD_DIR);
    struct Case {
        const char* script;
        // 3 for a step that timed out, 2 for a line that does not parse, 0 for a script that ran
        // to its end.
        int exitCode;
        const char* message;
    } cases[] = {
        {"wait 0.1\nwait screen NoSuchScreen timeout 0.2\n", 3,
         "line 2: 'wait screen NoSuchScreen' timed out after 0.2 s; the screen showing: DemoLayer"},
        {"wait screen DemoLayer timeout 2\ntap widget */star timeout 2\nwait 0.2\n", 0, "game: "},
        {"wait screen DemoLayer\nwiat 3\n", 2, "input line 2: unknown command"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the game finds the
        // whole script on disk. Opening the file again empties it, so nothing of the previous row
        // is left.
        std::ofstream(dir / "steps.txt") << c.script;
        const GameRun r = runGame(dir.string(), "--demo --headless --res '" + res + "' --input steps.txt");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message)) << c.script;
    }
    fs::remove_all(dir);
}

TEST(GameCommandLineTest, AWrittenScreenshotAndAGivenFrameCountSucceed) {
    const std::string res = std::string(GAME_TEST_BUILD_DIR);
    const fs::path shot = fs::temp_directory_path() / ("game_cli_shot_" + std::to_string(::getpid()) + ".png");
    const GameRun r = runGame(fs::temp_directory_path().string(),
                          "--demo --headless --frames 3 --res '" + res + "' --screenshot '" + shot.string() + "'", true);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("game: 3 frames"));
    // file_size throws for a missing file, so existence is checked first and a missing image
    // counts as 0 bytes, which fails the expectation.
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 0u);
    fs::remove(shot);
}

}  // namespace
