#include "app/GameOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace {
bool parseUint(const std::string& s, uint64_t* out) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = std::strtoull(s.c_str(), nullptr, 10);
    return true;
}
bool parseDouble(const std::string& s, double* out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || !end || *end || !(v >= 0) || v > 1e7) return false;
    *out = v;
    return true;
}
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
           "                      '46 keydown left', '50 keyup left', '200 quit'\n"
           "  --demo              an engine demo scene instead of the game (120 frames headless)\n"
           "  --help              this text\n";
}

bool resourceRootFor(const std::string& dir, std::string* root, std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        if (error) *error = "resource folder '" + dir + "' " + why;
        return false;
    };
    std::error_code ec;
    if (dir.empty() || !fs::exists(dir, ec)) return fail("does not exist");
    if (!fs::is_directory(dir, ec)) return fail("is not a folder");
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    auto withSlash = [](std::string p) { return p.empty() || p.back() == '/' ? p : p + '/'; };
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

bool parseGameOptions(int argc, const char* const* argv, GameOptions* out, std::string* error) {
    GameOptions o;
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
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
            if (!value(&o.eventServer) || o.eventServer.rfind("https://", 0) != 0)
                return fail("--event-server needs an https:// address");
        } else if (a == "--ca-file") {
            if (!value(&o.caFile) || o.caFile.empty()) return fail("--ca-file needs a file");
        } else if (a == "--input") {
            if (!value(&o.inputFile) || o.inputFile.empty()) return fail("--input needs a file");
        } else {
            return fail("unknown option " + a);
        }
    }
    *out = o;
    return true;
}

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
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        *out = eng::KeyCode(int(eng::KeyCode::A) + (n[0] - 'a'));
        return true;
    }
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
        *out = eng::KeyCode(int(eng::KeyCode::Num0) + (n[0] - '0'));
        return true;
    }
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
        uint64_t f = 0;
        if (parseUint(n.substr(1), &f) && f >= 1 && f <= 12) {
            *out = eng::KeyCode(int(eng::KeyCode::F1) + int(f) - 1);
            return true;
        }
    }
    return false;
}

std::vector<ScriptedInput> parseInputScript(const std::string& text, std::vector<std::string>* warnings) {
    std::vector<ScriptedInput> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::vector<std::string> t;
        for (std::string w; ls >> w;) t.push_back(w);
        if (t.empty()) continue;
        auto warn = [&](const char* why) {
            if (warnings) warnings->push_back("input line " + std::to_string(lineNo) + ": " + why);
        };
        ScriptedInput e;
        if (!parseUint(t[0], &e.frame) || e.frame == 0 || t.size() < 2) {
            warn("expected a frame number (1 or more) and a command");
            continue;
        }
        const std::string& cmd = t[1];
        if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up") {
            float x = 0, y = 0, id = 0;
            if (t.size() < 4 || !parseFloat(t[2], &x) || !parseFloat(t[3], &y) ||
                (t.size() >= 5 && (!parseFloat(t[4], &id) || id < 0 || id > 9))) {
                warn("expected X Y [id 0-9]");
                continue;
            }
            e.point = {x, y};
            e.touchId = int(id);
            e.kind = cmd == "tap"    ? ScriptedInput::Kind::Tap
                     : cmd == "down" ? ScriptedInput::Kind::TouchDown
                     : cmd == "move" ? ScriptedInput::Kind::TouchMove
                                     : ScriptedInput::Kind::TouchUp;
        } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
            if (t.size() < 3 || !keyCodeFromName(t[2], &e.key)) {
                warn("unknown key name");
                continue;
            }
            e.kind = cmd == "key" ? ScriptedInput::Kind::Key
                     : cmd == "keydown" ? ScriptedInput::Kind::KeyDown
                                        : ScriptedInput::Kind::KeyUp;
        } else if (cmd == "quit") {
            e.kind = ScriptedInput::Kind::Quit;
        } else {
            warn("unknown command");
            continue;
        }
        out.push_back(e);
    }
    // Stable by frame: events of one frame keep their order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptedInput& a, const ScriptedInput& b) { return a.frame < b.frame; });
    return out;
}

InputPlayer::InputPlayer(std::vector<ScriptedInput> events) : events_(std::move(events)) {}

InputPlayer::~InputPlayer() {
    if (eng::Director* d = eng::Director::peekInstance()) d->getScheduler()->unscheduleUpdate(this);
    for (auto& t : touches_) delete t.second;
}

void InputPlayer::start() {
    eng::Director::getInstance()->getScheduler()->scheduleUpdate(this, -1000, false, [this](float) { tick(); });
}

bool readInputScriptFile(const std::string& path, std::string* text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "input file " + path + ": " + why;
        return false;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("missing or not a regular file");
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail(ec.message());
    if (size > kMaxInputScriptBytes) return fail("larger than " + std::to_string(kMaxInputScriptBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open");
    std::string data(size_t(size), '\0');
    in.read(data.data(), std::streamsize(data.size()));
    data.resize(size_t(in.gcount()));
    if (in.bad()) return fail("cannot read");
    *text = std::move(data);
    return true;
}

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
        touches_.erase(touches_.begin() + long(index));
        delete t;
    }
    return true;
}

void InputPlayer::tick() {
    ++frame_;
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    while (next_ < events_.size() && events_[next_].frame <= frame_) {
        const ScriptedInput e = events_[next_++];
        switch (e.kind) {
            case ScriptedInput::Kind::TouchDown: touch(eng::TouchPhase::Began, e.point, e.touchId); break;
            case ScriptedInput::Kind::TouchMove: touch(eng::TouchPhase::Moved, e.point, e.touchId); break;
            case ScriptedInput::Kind::TouchUp: touch(eng::TouchPhase::Ended, e.point, e.touchId); break;
            case ScriptedInput::Kind::Tap:
                // A tap on a finger that is held would lift that finger instead.
                if (touch(eng::TouchPhase::Began, e.point, e.touchId))
                    touch(eng::TouchPhase::Ended, e.point, e.touchId);
                break;
            case ScriptedInput::Kind::KeyDown: dispatcher->dispatchKey(e.key, true); break;
            case ScriptedInput::Kind::KeyUp: dispatcher->dispatchKey(e.key, false); break;
            case ScriptedInput::Kind::Key:
                dispatcher->dispatchKey(e.key, true);
                dispatcher->dispatchKey(e.key, false);
                break;
            case ScriptedInput::Kind::Quit: eng::Director::getInstance()->end(); break;
        }
    }
}
