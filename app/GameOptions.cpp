/*
 * Reads the command line and the input script, and plays that script against the running game. The
 * parsers turn text into plain data: a bad option stops the parse, while a bad script line is
 * warned about and skipped. InputPlayer hangs tick() on the director's frame hook; each tick
 * counts a frame and hands due steps to runStep until one has to wait. The waiting step keeps its
 * start time and progress in members, so a false result means it is called again on the next
 * frame. A step that fails or times out goes through fail(), which skips the rest of the script.
 */
#include "app/GameOptions.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"
#include "engine/core/Scheduler.h"

namespace {
// Digits only, so a sign, a space or a point is refused. With at most 12 digits the value stays
// far below the 64-bit limit and strtoull cannot overflow. *out is written on success only.
bool parseUint(const std::string& s, uint64_t* out) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = std::strtoull(s.c_str(), nullptr, 10);
    return true;
}
// Accepts 0 to 10 million, and only when strtod uses up the whole text: "1.5s" leaves "s" and is
// refused.
bool parseDouble(const std::string& s, double* out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Written as !(v >= 0) so that a NaN, which fails each comparison, is refused too. Infinity
    // falls to the upper limit.
    if (s.empty() || !end || *end || !(v >= 0) || v > 1e7) return false;
    *out = v;
    return true;
}
// As parseDouble, but negative values pass, so a scripted touch may lie outside the window. Both
// limits are exclusive and the negated test again keeps NaN out.
bool parseFloat(const std::string& s, float* out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || !end || *end || !(v > -1e6 && v < 1e6)) return false;
    *out = float(v);
    return true;
}
}  // namespace

std::string gameUsage(const char* program) {
    std::string p = program ? program : "game";
    return "usage: " + p + " [options]\n"
           "  --headless          run without a window (no display needed)\n"
           "  --frames N          stop after N frames, N of 1 or more (headless default 120)\n"
           "  --seconds S         stop after S seconds, S above 0 (headless: S * 60 frames)\n"
           "  --size WxH          frame size in pixels (default 1280x720)\n"
           "  --screenshot F.png  write the last frame to F.png; headless runs draw it in a hidden\n"
           "                      software window (offscreen video driver); when no such window\n"
           "                      can open, no screenshot is written\n"
           "  --res DIR           resource folder (the folder named Res, or the one holding it);\n"
           "                      the game stops when it is neither\n"
           "  --writable DIR      writable folder for saves and logs\n"
           "  --event-server URL  https address of the event and web server\n"
           "  --ca-file FILE      certificate authority file for downloads\n"
           "  --input FILE        scripted touches and keys, one per line: '30 tap 640 360',\n"
           "                      '31 down X Y', '32 move X Y', '33 up X Y', '45 key back',\n"
           "                      '46 keydown left', '50 keyup left' (or 'key down left', 'key up\n"
           "                      left'), 'key left hold 1.5' (held 1.5 s), '200 quit'; without a frame\n"
           "                      number a step runs after the one before it: 'wait screen NAME',\n"
           "                      'wait widget PATH', 'tap widget PATH' (each [timeout S]),\n"
           "                      'wait S', 'screenshot NAME', 'dump', 'tap X Y', 'key back', ...\n"
           "  --shots DIR         folder of the script's screenshots and their contact sheet\n"
           "                      (default: the current folder)\n"
           "  --strict-lookups    a content lookup that finds nothing fails the run\n"
           "  --lookup-allow FILE as --strict-lookups, except the lookups the file lists\n"
           "  --seed N            the random source's seed (scripted runs: 1 unless given)\n"
           "  --max-speed X       headless: at most X game seconds per wall second (0: no cap;\n"
           "                      step-by-step scripts default to 5)\n"
           "  --storage DIR       the device's external storage folder (the expansion archive)\n"
           "  --demo              an engine demo scene instead of the game (120 frames headless)\n"
           "  --help              this text\n";
}

// Finds the folder that holds Res and returns it with a closing slash, or as an empty string for
// the current folder. "x/Res/" loses its slash, holds no Res of its own, is itself named Res and
// gives "x/". Plain "Res" has no slash and gives "". *root is written on success only, and error
// may be null.
bool resourceRootFor(const std::string& dir, std::string* root, std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        if (error) *error = "resource folder '" + dir + "' " + why;
        return false;
    };
    // The overloads taking an error code do not throw for a folder that cannot be read; they
    // answer false and the path is refused.
    std::error_code ec;
    if (dir.empty() || !fs::exists(dir, ec)) return fail("does not exist");
    if (!fs::is_directory(dir, ec)) return fail("is not a folder");
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    auto withSlash = [](std::string p) { return p.empty() || p.back() == '/' ? p : p + '/'; };
    // Tested before the folder's own name, so a Res inside another Res makes the outer one the
    // root.
    if (fs::is_directory(d + "/Res", ec)) {
        *root = withSlash(d);
        return true;
    }
    // The folder named "Res" itself ("Res", "x/Res", "/x/Res/", "./Res").
    const size_t slash = d.find_last_of('/');
    if ((slash == std::string::npos ? d : d.substr(slash + 1)) == "Res") {
        *root = slash == std::string::npos ? std::string() : withSlash(d.substr(0, slash + 1));
        return true;
    }
    return fail("holds no Res folder and is not one");
}

// Fills a local copy, so *out keeps its old content when an option is refused. The first error
// ends the parse, and its text goes to error when that is not null. An option given twice keeps
// the later value.
bool parseGameOptions(int argc, const char* const* argv, GameOptions* out, std::string* error) {
    GameOptions o;
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it as an option. It fails when nothing follows.
        auto value = [&](std::string* v) {
            if (i + 1 >= argc || !argv[i + 1]) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--demo") o.demo = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--frames") {
            if (!value(&v) || !parseUint(v, &o.frames) || o.frames == 0)
                return fail("--frames needs a whole number of 1 or more");
        } else if (a == "--seconds") {
            if (!value(&v) || !parseDouble(v, &o.seconds) || o.seconds <= 0)
                return fail("--seconds needs a number of seconds above 0");
        } else if (a == "--size") {
            size_t x = std::string::npos;
            uint64_t w = 0, h = 0;
            // The order matters: x is set by the second test and used by the ones after it.
            // "1280x720" splits at 4 into 1280 and 720, while "x720" leaves an empty width, which
            // parseUint refuses.
            if (!value(&v) || (x = v.find_first_of("xX")) == std::string::npos || !parseUint(v.substr(0, x), &w) ||
                !parseUint(v.substr(x + 1), &h) || w < 16 || h < 16 || w > 8192 || h > 8192)
                return fail("--size needs WxH, each 16 to 8192");
            o.width = int(w);
            o.height = int(h);
        } else if (a == "--screenshot") {
            if (!value(&o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file name");
        } else if (a == "--res") {
            if (!value(&o.resDir) || o.resDir.empty()) return fail("--res needs a folder");
        } else if (a == "--writable") {
            if (!value(&o.writableDir) || o.writableDir.empty()) return fail("--writable needs a folder");
        } else if (a == "--event-server") {
            // rfind from position 0 can match only at the very start, so this is a test for the
            // prefix.
            if (!value(&o.eventServer) || o.eventServer.rfind("https://", 0) != 0)
                return fail("--event-server needs an https:// address");
        } else if (a == "--ca-file") {
            if (!value(&o.caFile) || o.caFile.empty()) return fail("--ca-file needs a file");
        } else if (a == "--input") {
            if (!value(&o.inputFile) || o.inputFile.empty()) return fail("--input needs a file");
        } else if (a == "--shots") {
            if (!value(&o.shotsDir) || o.shotsDir.empty()) return fail("--shots needs a folder");
        } else if (a == "--storage") {
            if (!value(&o.storageDir) || o.storageDir.empty()) return fail("--storage needs a folder");
        } else if (a == "--lookup-allow") {
            if (!value(&o.lookupAllowFile) || o.lookupAllowFile.empty()) return fail("--lookup-allow needs a file");
            // The allow list switches strict lookups on by itself, so it works with or without the
            // other option.
            o.strictLookups = true;
        } else if (a == "--strict-lookups") {
            o.strictLookups = true;
        } else if (a == "--max-speed") {
            if (!value(&v) || !parseDouble(v, &o.maxSpeed)) return fail("--max-speed needs a number, 0 for no cap");
        } else if (a == "--seed") {
            uint64_t seed = 0;
            // parseUint lets 12 digits through, so the 32-bit limit has to be checked before the
            // cast, which would otherwise cut the number short.
            if (!value(&v) || !parseUint(v, &seed) || seed > 0xffffffffull)
                return fail("--seed needs a whole number from 0 to 4294967295");
            o.seed = uint32_t(seed);
            // Lets the user of the options tell a seed typed as the default value from none typed
            // at all.
            o.seedGiven = true;
        } else {
            return fail("unknown option " + a);
        }
    }
    *out = o;
    return true;
}

// Case does not matter. The named keys are tried first, then one letter, one digit and the
// function keys; *out is left alone when nothing matches.
bool keyCodeFromName(const std::string& name, eng::KeyCode* out) {
    std::string n;
    for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, eng::KeyCode> kNamed[] = {
        {"back", eng::KeyCode::Back},   {"escape", eng::KeyCode::Escape}, {"menu", eng::KeyCode::Menu},
        {"left", eng::KeyCode::Left},   {"right", eng::KeyCode::Right},   {"up", eng::KeyCode::Up},
        {"down", eng::KeyCode::Down},   {"enter", eng::KeyCode::Enter},   {"space", eng::KeyCode::Space},
    };
    for (const auto& k : kNamed)
        if (n == k.first) {
            *out = k.second;
            return true;
        }
    // Needs the letters of KeyCode to be numbered without gaps from A, as the digits below need
    // from Num0.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        *out = eng::KeyCode(int(eng::KeyCode::A) + (n[0] - 'a'));
        return true;
    }
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
        *out = eng::KeyCode(int(eng::KeyCode::Num0) + (n[0] - '0'));
        return true;
    }
    // A lone "f" has already been taken as the letter. "f5" gives F1 + 5 - 1, and "f13" passes the
    // length test but not the range.
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
        uint64_t f = 0;
        if (parseUint(n.substr(1), &f) && f >= 1 && f <= 12) {
            *out = eng::KeyCode(int(eng::KeyCode::F1) + int(f) - 1);
            return true;
        }
    }
    return false;
}

namespace {
// Letters, digits, underscore and hyphen only. Without a dot or a slash the name cannot point into
// another folder.
bool plainShotName(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}
// Lists the kinds for which runStep can return false and ask for another frame. A new kind that
// waits has to be added here as well, or scriptWaitsForTheGame will miss it.
bool blocking(ScriptedInput::Kind k) {
    using K = ScriptedInput::Kind;
    return k == K::WaitScreen || k == K::WaitWidget || k == K::TapWidget || k == K::WaitText || k == K::WaitGone || k == K::Wait ||
           k == K::Screenshot || k == K::KeyHold;
}
}  // namespace

// Makes one step from each line that can be read. A line with a mistake adds a warning with its
// number and is dropped, and reading goes on. Warnings may be null.
std::vector<ScriptedInput> parseInputScript(const std::string& text, std::vector<std::string>* warnings) {
    std::vector<ScriptedInput> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool anyUnframed = false;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cut before the line is split into words, so a # cannot be part of a text to wait for.
        // Empty lines still count in the line numbers.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::vector<std::string> t;
        for (std::string w; ls >> w;) t.push_back(w);
        if (t.empty()) continue;
        auto warn = [&](const std::string& why) {
            if (warnings) warnings->push_back("input line " + std::to_string(lineNo) + ": " + why);
        };
        ScriptedInput e;
        e.line = lineNo;
        size_t at = 0;  // the command's index
        // A first word that starts with a digit is the frame number. Frame 0 marks a step without
        // one, which is why a written 0 is refused. In "30 tap 640 360" the frame is 30, the
        // command sits at index 1 and two arguments remain.
        if (!t[0].empty() && t[0][0] >= '0' && t[0][0] <= '9') {
            if (!parseUint(t[0], &e.frame) || e.frame == 0 || t.size() < 2) {
                warn("expected a frame number (1 or more) and a command");
                continue;
            }
            at = 1;
        }
        const std::string& cmd = t[at];
        // Cannot wrap below zero: after a frame number the test above has made sure of a second
        // word.
        const size_t args = t.size() - at - 1;
        // Does not check its index, so each branch compares args before it asks for an argument.
        auto arg = [&](size_t i) -> const std::string& { return t[at + 1 + i]; };
        // "[timeout S]" after `used` arguments; false (warned) when malformed.
        auto timeout = [&](size_t used) {
            // The default is set first, so a step without a timeout already holds its limit when
            // this returns.
            e.seconds = kDefaultStepTimeoutSeconds;
            if (args == used) return true;
            double s = 0;
            if (args == used + 2 && arg(used) == "timeout" && parseDouble(arg(used + 1), &s) && s > 0 &&
                s <= kMaxStepSeconds) {
                e.seconds = s;
                return true;
            }
            warn("expected 'timeout S' (S above 0, at most " + std::to_string(int(kMaxStepSeconds)) + ") or nothing");
            return false;
        };
        // Has to come before the branch for plain taps, which would try to read "widget" as an X
        // position.
        if (cmd == "tap" && args >= 1 && arg(0) == "widget") {
            if (args < 2) {
                warn("expected 'tap widget PATH [timeout S]' or 'tap widget PATH if shown'");
                continue;
            }
            e.kind = ScriptedInput::Kind::TapWidget;
            e.name = arg(1);
            // No time limit is set in this form, because such a step passes at once when the
            // widget is not shown.
            if (args == 4 && arg(2) == "if" && arg(3) == "shown") {
                e.ifShown = true;
            } else if (!timeout(2)) {
                continue;
            }
        } else if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up") {
            float x = 0, y = 0, id = 0;
            // The id is read as a float, so 1.5 is refused by comparing it with its whole part.
            // The range is tested first, which keeps that cast within int. Without a third
            // argument the finger is 0.
            if (args < 2 || args > 3 || !parseFloat(arg(0), &x) || !parseFloat(arg(1), &y) ||
                (args == 3 && (!parseFloat(arg(2), &id) || id < 0 || id > 9 || id != float(int(id))))) {
                warn("expected X Y [id 0-9]");
                continue;
            }
            e.point = {x, y};
            e.touchId = int(id);
            e.kind = cmd == "tap"    ? ScriptedInput::Kind::Tap
                     : cmd == "down" ? ScriptedInput::Kind::TouchDown
                     : cmd == "move" ? ScriptedInput::Kind::TouchMove
                                     : ScriptedInput::Kind::TouchUp;
        } else if (cmd == "key" && args == 2 && (arg(0) == "down" || arg(0) == "up")) {
            // "key down NAME" / "key up NAME" ("key down" alone taps the down arrow).
            if (!keyCodeFromName(arg(1), &e.key)) {
                warn("unknown key name");
                continue;
            }
            e.kind = arg(0) == "down" ? ScriptedInput::Kind::KeyDown : ScriptedInput::Kind::KeyUp;
        } else if (cmd == "key" && args >= 2 && arg(1) == "hold") {
            // "key down hold 2" gets here because it has three arguments and the branch above
            // takes exactly two, so it holds the down arrow for 2 seconds.
            if (!keyCodeFromName(arg(0), &e.key)) {
                warn("unknown key name");
                continue;
            }
            if (args != 3 || !parseDouble(arg(2), &e.seconds) || e.seconds <= 0 || e.seconds > kMaxStepSeconds) {
                warn("expected 'key NAME hold S' with S above 0, at most " + std::to_string(int(kMaxStepSeconds)));
                continue;
            }
            e.kind = ScriptedInput::Kind::KeyHold;
        } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
            if (args != 1 || !keyCodeFromName(arg(0), &e.key)) {
                warn("unknown key name");
                continue;
            }
            e.kind = cmd == "key" ? ScriptedInput::Kind::Key
                     : cmd == "keydown" ? ScriptedInput::Kind::KeyDown
                                        : ScriptedInput::Kind::KeyUp;
        } else if (cmd == "quit" && args == 0) {
            e.kind = ScriptedInput::Kind::Quit;
        } else if (cmd == "dump" && args == 0) {
            e.kind = ScriptedInput::Kind::Dump;
        } else if (cmd == "wait" && args >= 2 && (arg(0) == "screen" || arg(0) == "widget" || arg(0) == "gone")) {
            e.kind = arg(0) == "screen"   ? ScriptedInput::Kind::WaitScreen
                     : arg(0) == "widget" ? ScriptedInput::Kind::WaitWidget
                                          : ScriptedInput::Kind::WaitGone;
            e.name = arg(1);
            if (!timeout(2)) continue;
        } else if (cmd == "wait" && args >= 3 && arg(0) == "text") {
            // The words after the path (single spaces between), up to a closing "timeout S".
            e.kind = ScriptedInput::Kind::WaitText;
            e.name = arg(1);
            size_t end = args;
            // Five arguments are "text", the path, one word, "timeout" and S, so at least one word
            // is left to compare. In "wait text P timeout 5" there are only four, and "timeout 5"
            // is the text waited for.
            if (args >= 5 && arg(args - 2) == "timeout") end = args - 2;
            for (size_t i = 2; i < end; ++i) e.text += (i > 2 ? " " : "") + arg(i);
            if (!timeout(end)) continue;
        } else if (cmd == "wait" && args == 1 && arg(0) != "screen" && arg(0) != "widget" && arg(0) != "text" &&
                   arg(0) != "gone") {
            // 0 is allowed and passes in the frame in which the step is reached.
            if (!parseDouble(arg(0), &e.seconds) || e.seconds > kMaxStepSeconds) {
                warn("expected 'wait S' with S from 0 to " + std::to_string(int(kMaxStepSeconds)));
                continue;
            }
            e.kind = ScriptedInput::Kind::Wait;
        } else if (cmd == "wait") {
            // Also reached by "wait screen" without a name, since the branch above leaves those
            // four words out.
            warn("expected 'wait S', 'wait screen NAME [timeout S]', 'wait widget PATH [timeout S]', "
                 "'wait gone PATH [timeout S]' or 'wait text PATH TEXT [timeout S]'");
            continue;
        } else if (cmd == "screenshot") {
            if (args != 1 || !plainShotName(arg(0))) {
                warn("expected 'screenshot NAME' (1 to 64 of a-z A-Z 0-9 _ -)");
                continue;
            }
            e.kind = ScriptedInput::Kind::Screenshot;
            e.name = arg(0);
        } else {
            warn("unknown command or wrong number of arguments");
            continue;
        }
        // A single step without a number keeps the whole script in file order. A numbered step
        // then waits both for its turn and for its frame.
        if (e.frame == 0) anyUnframed = true;
        out.push_back(e);
    }
    // Frame-numbered steps only: stable by frame (steps of one frame keep their order).
    if (!anyUnframed)
        std::stable_sort(out.begin(), out.end(),
                         [](const ScriptedInput& a, const ScriptedInput& b) { return a.frame < b.frame; });
    return out;
}

// Tells whether the script depends on how the game gets on, not on frame numbers alone. An empty
// script gives false.
bool scriptWaitsForTheGame(const std::vector<ScriptedInput>& script) {
    for (const ScriptedInput& e : script)
        if (e.frame == 0 || blocking(e.kind)) return true;
    return false;
}

// Takes over the steps and the hooks; nothing plays until start() is called.
InputPlayer::InputPlayer(std::vector<ScriptedInput> events, InputPlayerHooks hooks)
    : events_(std::move(events)), hooks_(std::move(hooks)) {}

// The frame hook holds this object, so it must be gone before the members are. The director is
// only looked up and may already be missing. Touches still held are freed without an end being
// sent.
InputPlayer::~InputPlayer() {
    if (eng::Director* d = eng::Director::peekInstance()) d->setFrameHook("input_script", nullptr);
    for (auto& t : touches_) delete t.second;
}

void InputPlayer::start() {
    // A frame hook, not a scheduled update: a pause popup pauses the scheduler, and the script
    // must still be able to tap its buttons (and time out).
    eng::Director::getInstance()->setFrameHook("input_script", [this] { tick(); });
}

// Reads the file whole. The size is checked before memory is set aside for it, and *text changes
// on success only.
bool readInputScriptFile(const std::string& path, std::string* text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "input file " + path + ": " + why;
        return false;
    };
    std::error_code ec;
    // Folders, pipes and devices are refused, as they have no fixed size to check.
    if (!std::filesystem::is_regular_file(path, ec)) return fail("missing or not a regular file");
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail(ec.message());
    if (size > kMaxInputScriptBytes) return fail("larger than " + std::to_string(kMaxInputScriptBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open");
    std::string data(size_t(size), '\0');
    in.read(data.data(), std::streamsize(data.size()));
    // Fewer bytes may arrive than the size promised, for example when the file shrinks in between.
    // Cutting to the count read keeps filler zeros out of the script.
    data.resize(size_t(in.gcount()));
    if (in.bad()) return fail("cannot read");
    *text = std::move(data);
    return true;
}

// Keeps one Touch object for each finger that is down, from its start to its end or cancel, so
// that the listeners see the same object throughout. Returns false, with nothing sent, when the
// phase does not fit the finger's state.
bool InputPlayer::touch(eng::TouchPhase phase, eng::Vec2 p, int id) {
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    eng::Touch* t = nullptr;
    size_t index = 0;
    for (; index < touches_.size(); ++index)
        if (touches_[index].first == id) {
            t = touches_[index].second;
            break;
        }
    if (phase == eng::TouchPhase::Began) {
        if (t) return false;  // already down
        t = new eng::Touch(id, p);
        touches_.emplace_back(id, t);
        dispatcher->dispatchTouch(phase, t);
        return true;
    }
    if (!t) return false;  // a move or up without a down
    t->moveTo(p);
    dispatcher->dispatchTouch(phase, t);
    if (phase == eng::TouchPhase::Ended || phase == eng::TouchPhase::Cancelled) {
        // The touch is freed only after the dispatch, which still uses it. The index found above
        // holds as long as touches_ does not change during that dispatch.
        touches_.erase(touches_.begin() + long(index));
        delete t;
    }
    return true;
}

namespace {
// The words used in the script itself, so that a failure message can be matched with its line. The
// switch has no default, which lets a compiler point out a kind added later.
const char* stepWord(ScriptedInput::Kind k) {
    using K = ScriptedInput::Kind;
    switch (k) {
        case K::TouchDown: return "down";
        case K::TouchMove: return "move";
        case K::TouchUp: return "up";
        case K::Tap: return "tap";
        case K::KeyDown: return "keydown";
        case K::KeyUp: return "keyup";
        case K::Key: return "key";
        case K::KeyHold: return "key hold";
        case K::Quit: return "quit";
        case K::WaitScreen: return "wait screen";
        case K::WaitWidget: return "wait widget";
        case K::TapWidget: return "tap widget";
        case K::WaitText: return "wait text";
        case K::WaitGone: return "wait gone";
        case K::Wait: return "wait";
        case K::Screenshot: return "screenshot";
        case K::Dump: return "dump";
    }
    return "?";
}
// A stream prints 10 as "10", where std::to_string would give "10.000000".
std::string seconds(double s) {
    std::ostringstream o;
    o << s;
    return o.str();
}
// Writes one line a node, indented by two spaces a level, with the tag standing in for a missing
// name. Nodes deeper than 40 levels are left out.
void dumpTree(const eng::Node* n, int depth, std::string* out) {
    if (depth > 40) return;
    out->append(size_t(depth) * 2, ' ');
    out->append(n->getName().empty() ? "(tag " + std::to_string(n->getTag()) + ")" : n->getName());
    // Marks only the node that is hidden itself; the children below it are listed without a mark.
    if (!n->isVisible()) out->append(" [hidden]");
    out->push_back('\n');
    for (const eng::Node* c : n->getChildren()) dumpTree(c, depth + 1, out);
}
// Collects matches in tree order, a parent before its children, and searches below a match as
// well. The start node itself is not tested. The limit of 256 is checked on entry, so the children
// of one node may carry the list a little past it.
void findAllByName(eng::Node* n, const std::string& name, int depth, std::vector<eng::Node*>* out) {
    if (depth > 64 || out->size() >= 256) return;
    for (eng::Node* c : n->getChildren()) {
        if (c->getName() == name) out->push_back(c);
        findAllByName(c, name, depth + 1, out);
    }
}
}  // namespace

namespace {
// Walks the path one part at a time and gives null as soon as a part is missing. With no parts
// left it returns the node it started from.
eng::Node* followPath(eng::Node* scene, eng::Node* n, const std::vector<std::string>& parts, size_t from) {
    for (size_t i = from; i < parts.size() && n; ++i) {
        if (parts[i] == "..") {
            n = n == scene ? nullptr : n->getParent();  // never above the scene
        } else {
            // Passed singly, so that a ".." can stand between two names.
            n = n->getChildByPath(std::vector<std::string>{parts[i]});
        }
    }
    return n;
}
}  // namespace

eng::Node* findScriptWidget(eng::Node* scene, const std::string& path) {
    if (!scene) return nullptr;
    std::vector<std::string> parts;
    std::stringstream ss(path);
    // Empty pieces are dropped, so "a//b/" means the same as "a/b".
    for (std::string p; std::getline(ss, p, '/');)
        if (!p.empty()) parts.push_back(p);
    if (parts.empty() || parts[0] != "*") return followPath(scene, scene, parts, 0);
    if (parts.size() < 2) return nullptr;
    // Of the nodes of that name, the first whose path leads to a shown widget, else the
    // first whose path leads anywhere.
    std::vector<eng::Node*> starts;
    findAllByName(scene, parts[1], 0, &starts);
    eng::Node* firstFound = nullptr;
    for (eng::Node* start : starts) {
        eng::Node* n = followPath(scene, start, parts, 2);
        if (n && shownOnScreen(n)) return n;
        if (!firstFound) firstFound = n;
    }
    // Returning a hidden match lets the timeout message say "hidden" instead of "not there".
    return firstFound;
}

// Tries the text classes one after another. A null node fails each cast and gives false, like a
// node without text, and *text is then left as it was.
bool scriptWidgetText(const eng::Node* node, std::string* text) {
    if (auto* t = dynamic_cast<const eng::ui::Text*>(node)) *text = t->getString();
    else if (auto* b = dynamic_cast<const eng::ui::TextBMFont*>(node)) *text = b->getString();
    else if (auto* a = dynamic_cast<const eng::ui::TextAtlas*>(node)) *text = a->getString();
    else if (auto* f = dynamic_cast<const eng::ui::TextField*>(node)) *text = f->getString();
    else if (auto* l = dynamic_cast<const eng::Label*>(node)) *text = l->getString();
    else return false;
    return true;
}

// A node counts as shown only when it and its ancestors are all visible. Position and opacity are
// not looked at, so a widget outside the window still passes. Null gives false.
bool shownOnScreen(const eng::Node* node) {
    for (const eng::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return node != nullptr;
}

// A steady clock does not jump when the system time is set. Only differences between two readings
// are used, so its starting point does not matter.
double InputPlayer::wallNow() const {
    if (hooks_.wallSeconds) return hooks_.wallSeconds();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string InputPlayer::currentStep() const {
    if (done()) return "";
    const ScriptedInput& e = events_[next_];
    std::string s = "line " + std::to_string(e.line) + ": '" + stepWord(e.kind);
    if (!e.name.empty()) s += " " + e.name;
    if (!e.text.empty()) s += " " + e.text;
    if (e.kind == ScriptedInput::Kind::Wait || e.kind == ScriptedInput::Kind::KeyHold) s += " " + seconds(e.seconds);
    return s + "'";
}

void InputPlayer::fail(const std::string& why) {
    // Only the first failure is kept and reported.
    if (!failure_.empty()) return;
    const std::string screen = hooks_.screenName ? hooks_.screenName() : "(unknown)";
    // Has to be built before next_ moves to the end, because currentStep() reads the step from it.
    failure_ = "input " + currentStep() + " " + why + "; the screen showing: " + screen;
    // No step is left after this, so later ticks only count frames and log the screen.
    next_ = events_.size();
    if (hooks_.failed) {
        hooks_.failed(failure_);
    } else {
        ENG_ERROR("%s", failure_.c_str());
        eng::Director::getInstance()->end();
    }
}

// Plays one step and returns true when it is complete. False means that it still waits, or has
// failed, and tick() then stops for this frame.
bool InputPlayer::runStep(const ScriptedInput& e) {
    using K = ScriptedInput::Kind;
    auto* director = eng::Director::getInstance();
    auto* dispatcher = director->getEventDispatcher();
    // The first call for a step fixes its start on both clocks. Later calls keep those values
    // until the step completes.
    if (!stepStarted_) {
        stepStarted_ = true;
        stepFrame_ = frame_;
        stepWall_ = wallNow();
        shotAsked_ = false;
    }
    // Game time is counted in frames: 30 frames at an interval of 1/60 are half a second, however
    // fast they run. An interval of 0 or less is replaced by 1/60.
    const double gameSeconds = double(frame_ - stepFrame_) * (director->getAnimationInterval() > 0
                                                                  ? director->getAnimationInterval()
                                                                  : 1.0 / 60.0);
    // Both clocks must reach the limit. A headless run that plays 600 frames in one second does
    // not use up 10 seconds, and neither does a slow load that takes long over a few frames.
    auto timedOut = [&] { return gameSeconds >= e.seconds && wallNow() - stepWall_ >= e.seconds; };
    switch (e.kind) {
        case K::TouchDown: touch(eng::TouchPhase::Began, e.point, e.touchId); break;
        case K::TouchMove: touch(eng::TouchPhase::Moved, e.point, e.touchId); break;
        case K::TouchUp: touch(eng::TouchPhase::Ended, e.point, e.touchId); break;
        case K::Tap:
            // A tap on a finger that is held would lift that finger instead.
            if (touch(eng::TouchPhase::Began, e.point, e.touchId)) touch(eng::TouchPhase::Ended, e.point, e.touchId);
            break;
        case K::KeyDown: dispatcher->dispatchKey(e.key, true); break;
        case K::KeyUp: dispatcher->dispatchKey(e.key, false); break;
        case K::Key:
            dispatcher->dispatchKey(e.key, true);
            dispatcher->dispatchKey(e.key, false);
            break;
        case K::KeyHold:
            // The press goes out once; on the following frames only the time is checked. A hold of
            // 1.5 s at 60 frames a second is released 90 frames after the press.
            if (!keyPressed_) {
                keyPressed_ = true;
                dispatcher->dispatchKey(e.key, true);
            }
            // The small margin absorbs rounding in frames times interval, which could otherwise
            // cost one more frame.
            if (gameSeconds + 1e-9 < e.seconds) return false;
            keyPressed_ = false;
            dispatcher->dispatchKey(e.key, false);
            break;
        case K::Quit: director->end(); break;
        case K::Dump: {
            std::string tree;
            if (eng::Scene* sc = director->getRunningScene()) dumpTree(sc, 0, &tree);
            ENG_LOG("input line %d: the running scene", e.line);
            // One log line a node: the log cuts long messages.
            std::istringstream lines(tree);
            for (std::string l; std::getline(lines, l);) ENG_LOG("  %s", l.c_str());
            break;
        }
        case K::Wait:
            if (gameSeconds + 1e-9 < e.seconds) return false;
            break;
        case K::WaitScreen: {
            // Without this hook no screen matches, and the step ends in its timeout.
            const bool is = hooks_.screenIs ? hooks_.screenIs(e.name) : false;
            if (!is) {
                if (timedOut()) fail("timed out after " + seconds(e.seconds) + " s");
                return false;
            }
            break;
        }
        case K::WaitWidget:
        case K::TapWidget: {
            eng::Node* n = findScriptWidget(director->getRunningScene(), e.name);
            // The optional tap does not wait: a widget that is missing or hidden at this moment
            // completes the step without a touch.
            if (e.kind == K::TapWidget && e.ifShown && (!n || !shownOnScreen(n))) break;
            if (!n || !shownOnScreen(n)) {
                if (timedOut())
                    fail("timed out after " + seconds(e.seconds) + " s (the widget is " +
                         (n ? "hidden" : "not there") + ")");
                return false;
            }
            if (e.kind == K::TapWidget) {
                // The middle is taken in the widget's own coordinates and then converted, so scale
                // and parents are accounted for. A size of 200 by 80 gives the point (100, 40)
                // before the conversion.
                const eng::Size sz = n->getContentSize();
                const eng::Vec2 c = n->convertToWorldSpace(eng::Vec2{sz.width / 2, sz.height / 2});
                if (touch(eng::TouchPhase::Began, c, e.touchId)) touch(eng::TouchPhase::Ended, c, e.touchId);
            }
            break;
        }
        case K::WaitGone: {
            eng::Node* n = findScriptWidget(director->getRunningScene(), e.name);
            // A widget that has been removed and one that is merely hidden both count as gone.
            if (n && shownOnScreen(n)) {
                if (timedOut()) fail("timed out after " + seconds(e.seconds) + " s (the widget is still shown)");
                return false;
            }
            break;
        }
        case K::WaitText: {
            eng::Node* n = findScriptWidget(director->getRunningScene(), e.name);
            std::string text;
            const bool isText = n && scriptWidgetText(n, &text);
            // The text must match exactly. Script words are joined by single spaces, so a line
            // break or a double space in the widget keeps the step waiting.
            if (!n || !shownOnScreen(n) || !isText || text != e.text) {
                if (timedOut())
                    fail("timed out after " + seconds(e.seconds) + " s (" +
                         (!n ? std::string("the widget is not there")
                          : !isText ? std::string("the widget shows no text")
                          : !shownOnScreen(n) ? std::string("the widget is hidden")
                                              : "the widget reads '" + text.substr(0, 200) + "'") +
                         ")");
                return false;
            }
            break;
        }
        case K::Screenshot: {
            std::string err;
            // Works over at least two frames: the first call asks for the picture, and a later one
            // reads the outcome.
            if (!shotAsked_) {
                if (!hooks_.requestScreenshot || !hooks_.requestScreenshot(e.name, &err)) {
                    fail(err.empty() ? "cannot take a screenshot here" : err);
                    return false;
                }
                shotAsked_ = true;
                return false;
            }
            // Below 0 the picture is still pending, 0 is a failure, and above 0 it is done. A
            // missing hook counts as a failure.
            const int outcome = hooks_.screenshotOutcome ? hooks_.screenshotOutcome(&err) : 0;
            if (outcome < 0) {
                // The parser gives this step no limit of its own, so the default timeout is
                // required here in game time.
                if (timedOut() && gameSeconds >= kDefaultStepTimeoutSeconds) fail("the screenshot never came");
                return false;
            }
            if (outcome == 0) {
                fail(err.empty() ? "the screenshot failed" : err);
                return false;
            }
            break;
        }
    }
    // Only a completed step gets here, so the next one starts its own clocks.
    stepStarted_ = false;
    return true;
}

// Runs once a frame and counts from 1, the lowest frame number a script can name.
void InputPlayer::tick() {
    ++frame_;
    if (hooks_.screenName) {
        std::string screen = hooks_.screenName();
        // Logs a screen only when it changes, with the frame, which helps in timing a script.
        if (screen != lastScreen_) {
            ENG_LOG("input: frame %llu, screen %s", static_cast<unsigned long long>(frame_), screen.c_str());
            lastScreen_ = std::move(screen);
        }
    }
    // Several steps can run in one frame. Steps without a number have frame 0 and are due at once,
    // and a numbered step held up by an earlier wait runs as soon as its turn comes.
    while (next_ < events_.size() && events_[next_].frame <= frame_) {
        if (!runStep(events_[next_])) return;
        ++next_;
        // Reached only after a step has completed, so a failed script does not report that it
        // finished, and neither does an empty one.
        if (done() && hooks_.finished) hooks_.finished();
    }
}
