// The game binary as a new user runs it: every form of --res finds the content, and a run
// that cannot do what it was asked (a missing resource folder, a zero frame count, a
// screenshot that cannot be written) says so and exits non-zero.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#ifndef GAME_EXE
#error "GAME_EXE names the game binary"
#endif
#ifndef GAME_TEST_BUILD_DIR
#error "GAME_TEST_BUILD_DIR names the build folder holding Res/"
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct GameRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs the game in `cwd` with `args` (already quoted where needed). A run that opens SDL's
// offscreen window (a screenshot) is not leak-checked in a sanitizer build: the video driver's
// own libraries keep allocations that LeakSanitizer cannot even name.
GameRun runGame(const std::string& cwd, const std::string& args, bool opensWindow = false) {
    const std::string leaks = opensWindow ? "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " : "";
    const std::string cmd = "cd '" + cwd + "' && " + leaks + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                            std::string(GAME_EXE) + "' " + args + " 2>&1";
    GameRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(GameCommandLineTest, EveryFormOfTheResourceFolderDrawsTheDemoMapAndSkeleton) {
    const fs::path build = fs::path(GAME_TEST_BUILD_DIR).lexically_normal();
    const std::string parent = build.parent_path().string();
    const std::string name = build.filename().string();
    ASSERT_TRUE(fs::is_directory(build / "Res"));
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
        const GameRun r = runGame(tmp, c.args, c.args.find("--screenshot") != std::string::npos);
        EXPECT_NE(r.exitCode, 0) << c.args << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message)) << c.args;
    }
}

TEST(GameCommandLineTest, AWrittenScreenshotAndAGivenFrameCountSucceed) {
    const std::string res = std::string(GAME_TEST_BUILD_DIR);
    const fs::path shot = fs::temp_directory_path() / ("game_cli_shot_" + std::to_string(::getpid()) + ".png");
    const GameRun r = runGame(fs::temp_directory_path().string(),
                          "--demo --headless --frames 3 --res '" + res + "' --screenshot '" + shot.string() + "'", true);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("game: 3 frames"));
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 0u);
    fs::remove(shot);
}

}  // namespace
