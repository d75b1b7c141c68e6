// Command line of the game on this machine, and the scripted input it can replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Events.h"

struct GameOptions {
    bool headless = false;
    uint64_t frames = 0;  // 0: not given (no limit in a window, 120 headless); given, 1 or more
    double seconds = 0;   // 0: not given; given, above 0
    int width = 1280, height = 720;
    std::string screenshot;
    std::string resDir;
    std::string writableDir;
    std::string eventServer;  // https://host[:port] of the event and web server
    std::string caFile;       // certificate authority file for downloads and the web view
    std::string inputFile;
    bool demo = false;
    bool help = false;
};

// Parses argv; false (with a message in *error) on a bad option or value.
bool parseGameOptions(int argc, const char* const* argv, GameOptions* out, std::string* error);
std::string gameUsage(const char* program);

// The folder the game's "Res/..." names hang from, for `--res dir`: dir itself when it holds
// a "Res" folder, its parent when dir is the folder named "Res" (relative, absolute, "./" and
// trailing-slash forms alike; the root ends with '/', "" for the current folder). False with
// a message in *error when dir does not exist, is not a folder, or is neither of the two.
bool resourceRootFor(const std::string& dir, std::string* root, std::string* error);

// One scripted input event, run during frame `frame` (the first frame is 1).
struct ScriptedInput {
    enum class Kind { TouchDown, TouchMove, TouchUp, Tap, KeyDown, KeyUp, Key, Quit };
    uint64_t frame = 0;
    Kind kind = Kind::Tap;
    eng::Vec2 point;  // design points, y up
    int touchId = 0;
    eng::KeyCode key = eng::KeyCode::None;
};

// The text format, one event a line ('#' starts a comment):
//   30 tap 640 360        down and up at a point (nothing while that finger is down)
//   31 down 100 200 [id]  / move X Y [id] / up X Y [id]
//   45 key back           press and release (back, enter, space, menu, left, right, up,
//   46 keydown left       down, escape, a-z, 0-9, f1-f12) / keyup NAME
//   200 quit              ends the run
// Bad lines are skipped with a message in *warnings (one per line).
std::vector<ScriptedInput> parseInputScript(const std::string& text, std::vector<std::string>* warnings = nullptr);
bool keyCodeFromName(const std::string& name, eng::KeyCode* out);
// Reads a script file of at most kMaxInputScriptBytes; false with a message in *error
// (missing, not a regular file, too large, unreadable).
constexpr size_t kMaxInputScriptBytes = 4u << 20;
bool readInputScriptFile(const std::string& path, std::string* text, std::string* error);

// Replays a script through the director's event dispatcher, frame by frame.
class InputPlayer {
public:
    explicit InputPlayer(std::vector<ScriptedInput> events);
    ~InputPlayer();
    InputPlayer(const InputPlayer&) = delete;
    InputPlayer& operator=(const InputPlayer&) = delete;
    // Schedules itself on the director's scheduler (counts frames from here).
    void start();
    // Runs the events of one more frame (start() calls it every frame).
    void tick();
    uint64_t framesSeen() const { return frame_; }
    size_t eventsRun() const { return next_; }

private:
    // False when nothing was dispatched (a down on a finger already down, a move or up
    // without a down).
    bool touch(eng::TouchPhase phase, eng::Vec2 p, int id);
    std::vector<ScriptedInput> events_;
    size_t next_ = 0;
    uint64_t frame_ = 0;
    std::vector<std::pair<int, eng::Touch*>> touches_;  // live touches (owned)
};
