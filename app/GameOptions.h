// Command line of the game on this machine, and the scripted input it can replay.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Events.h"

namespace eng {
class Node;
}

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
    std::string shotsDir;        // folder for the script's screenshot steps and their contact sheet
    std::string storageDir;      // the host stand-in's external storage folder
    std::string lookupAllowFile;  // allow-list of missing lookups (implies strictLookups)
    bool strictLookups = false;  // a missing lookup outside the allow-list fails the run
    bool seedGiven = false;
    uint32_t seed = 1;  // the random source's seed (scripted runs are seeded with 1 unless given)
    double maxSpeed = -1;  // headless game seconds per wall second at most; 0: no cap, -1: not given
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

// One step of an input script. A step with a frame number runs during that frame (the first
// frame is 1) or, when the steps before it took longer, as soon as they are done; a step
// without one runs when the step before it has finished.
struct ScriptedInput {
    enum class Kind {
        TouchDown, TouchMove, TouchUp, Tap, KeyDown, KeyUp, Key, Quit,
        KeyHold,     // down now, up after `seconds` of game time (the step waits that long)
        WaitScreen,  // until the named screen runs
        WaitWidget,  // until the widget at a name path is there and shown
        TapWidget,   // waits as WaitWidget, then taps the widget's centre
        WaitText,    // until the text widget at a name path is shown and reads `text`
        WaitGone,    // until the widget at a name path is hidden or not there
        Wait,        // a number of seconds of game time
        Screenshot,  // the next frame, written as <name>.png into the shots folder
        Dump,        // logs the running scene's tree of names (for writing scripts)
    };
    uint64_t frame = 0;  // 0: after the step before it
    Kind kind = Kind::Tap;
    eng::Vec2 point;  // design points, y up
    int touchId = 0;
    eng::KeyCode key = eng::KeyCode::None;
    std::string name;    // screen name, widget name path or screenshot name
    std::string text;    // WaitText: the text
    double seconds = 0;  // Wait: how long; WaitScreen, WaitWidget, TapWidget: the time-out
    bool ifShown = false;  // TapWidget: taps only when the widget is shown now, never waits
    int line = 0;          // the script line, for messages
};

constexpr double kDefaultStepTimeoutSeconds = 30;
// Headless step-by-step scripts run at most this many game seconds per wall second, so the
// game's worker threads (downloads, unpacking, loading) keep pace with its frames.
constexpr double kDefaultScriptSpeedCap = 5;
constexpr double kMaxStepSeconds = 3600;

// The text format, one step a line ('#' starts a comment), with or without a frame number:
//   30 tap 640 360        down and up at a point (nothing while that finger is down)
//   31 down 100 200 [id]  / move X Y [id] / up X Y [id]
//   45 key back           press and release (back, enter, space, menu, left, right, up,
//   46 keydown left       down, escape, a-z, 0-9, f1-f12) / keyup NAME
//   key down left         the same as keydown / keyup: the key stays held until its up
//   key left hold 1.5     held for that many seconds of game time, then let go (the
//                         step ends when the key is let go)
//   200 quit              ends the run
//   wait screen TitleScene [timeout S]     the running screen: the name of the scene's
//                                          screen layer, else its class, else the scene's class
//   wait widget 1000000/ui_panel/slot [timeout S]   a name path from the running scene; a
//                                          number matches a tag; a leading "*/" finds the
//                                          first segment anywhere below the scene (the
//                                          first such path to a shown widget); ".."
//                                          steps to the parent (never above the scene)
//   tap widget */btn_start [timeout S]    waits as above, then taps the widget's centre
//   tap widget */btn_close if shown       taps it when it is shown now, else goes on
//   wait gone */IndicatorLayer [timeout S]   until the widget is hidden or not there
//   wait text */panel_progress/percent 0.00% [timeout S]   a text widget shown and reading
//                                          exactly the words given (single spaces between)
//   wait 1.5              seconds of game time
//   screenshot title      writes title.png into the shots folder (names: a-z 0-9 _ -)
//   dump                  logs the running scene's tree
// A time-out (default kDefaultStepTimeoutSeconds) is game time and at least as much wall
// time, so a slow machine's worker threads do not fail a step. Bad lines are skipped with a
// message in *warnings (one per line). A script of frame-numbered steps only is sorted by
// frame (steps of one frame keep their order); any other script runs in its own order.
std::vector<ScriptedInput> parseInputScript(const std::string& text, std::vector<std::string>* warnings = nullptr);
// True when the script has a step that waits for the game (it then ends the run when done).
bool scriptWaitsForTheGame(const std::vector<ScriptedInput>& script);
bool keyCodeFromName(const std::string& name, eng::KeyCode* out);
// Reads a script file of at most kMaxInputScriptBytes; false with a message in *error
// (missing, not a regular file, too large, unreadable).
constexpr size_t kMaxInputScriptBytes = 4u << 20;
bool readInputScriptFile(const std::string& path, std::string* text, std::string* error);

// What the player needs of the running game beyond the event dispatcher; the game's main
// fills these in, tests may leave them empty.
struct InputPlayerHooks {
    // The running screen's name, and whether it is `name` (see wait screen).
    std::function<std::string()> screenName;
    std::function<bool(const std::string&)> screenIs;
    // Starts a screenshot of the next frame; false (with *error) when none can be taken.
    std::function<bool(const std::string& name, std::string* error)> requestScreenshot;
    // The outcome of the requested screenshot: 1 written and checked, 0 failed (*error), -1 not yet.
    std::function<int(std::string* error)> screenshotOutcome;
    // Wall-clock seconds (default: a steady clock).
    std::function<double()> wallSeconds;
    // The script has failed (default: logs and ends the director) / has finished.
    std::function<void(const std::string& message)> failed;
    std::function<void()> finished;
};

// Replays a script through the director's event dispatcher, frame by frame.
class InputPlayer {
public:
    explicit InputPlayer(std::vector<ScriptedInput> events, InputPlayerHooks hooks = {});
    ~InputPlayer();
    InputPlayer(const InputPlayer&) = delete;
    InputPlayer& operator=(const InputPlayer&) = delete;
    // Schedules itself on the director's scheduler (counts frames from here).
    void start();
    // Runs the steps of one more frame (start() calls it every frame).
    void tick();
    uint64_t framesSeen() const { return frame_; }
    size_t eventsRun() const { return next_; }
    bool done() const { return next_ >= events_.size(); }
    // The failure message ("" while none).
    const std::string& failure() const { return failure_; }
    // "line N: <step>" of the step running now (or "" when done).
    std::string currentStep() const;

private:
    // False when nothing was dispatched (a down on a finger already down, a move or up
    // without a down).
    bool touch(eng::TouchPhase phase, eng::Vec2 p, int id);
    // Runs the step at next_; false while it is still waiting.
    bool runStep(const ScriptedInput& e);
    void fail(const std::string& why);
    double wallNow() const;
    std::vector<ScriptedInput> events_;
    InputPlayerHooks hooks_;
    size_t next_ = 0;
    uint64_t frame_ = 0;
    // The waiting step: when it began (frame and wall time), and whether its shot was asked for.
    bool stepStarted_ = false;
    uint64_t stepFrame_ = 0;
    double stepWall_ = 0;
    bool shotAsked_ = false;
    bool keyPressed_ = false;  // a hold step's key is down
    std::string failure_;
    std::string lastScreen_;  // logged on each change
    std::vector<std::pair<int, eng::Touch*>> touches_;  // live touches (owned)
};

// The node at a name path from `scene` as the script's widget steps read it, or null.
eng::Node* findScriptWidget(eng::Node* scene, const std::string& path);
// The text a text widget (text, bitmap-font text, atlas text, label, text field) shows;
// false for other nodes.
bool scriptWidgetText(const eng::Node* node, std::string* text);
// Whether a node and every parent up to the scene is shown.
bool shownOnScreen(const eng::Node* node);
