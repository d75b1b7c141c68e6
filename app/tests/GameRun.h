// Runs the game binary for the app's tests: in a folder, with arguments, headless drivers
// for video and sound, and its output (stdout and stderr) and exit code kept.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#ifndef GAME_EXE
#error "GAME_EXE names the game binary"
#endif

namespace app_test {

struct GameRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs the game in `cwd` with `args` (already quoted where needed). A run that opens SDL's
// offscreen window (a screenshot) is not leak-checked in a sanitizer build: the video driver's
// own libraries keep allocations that LeakSanitizer cannot even name. `onDisplay` leaves the
// video and sound drivers as they are (a window a person can watch).
inline GameRun runGame(const std::string& cwd, const std::string& args, bool opensWindow = false,
                       bool onDisplay = false) {
    const std::string leaks = opensWindow ? "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " : "";
    const std::string drivers = onDisplay ? "" : "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";
    const std::string cmd = "cd '" + cwd + "' && " + leaks + drivers + "'" + std::string(GAME_EXE) + "' " + args +
                            " 2>&1";
    GameRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace app_test
