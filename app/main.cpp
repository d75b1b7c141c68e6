// The game on this machine: in a window (SDL2) where there is a display, headless
// otherwise. `game --help` lists the options.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/DemoScene.h"
#include "app/GameOptions.h"
#include "app/services/GameSound.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/SaveFiles.h"
#include "engine/ui/WebView.h"
#include "host/DesktopWebView.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/sdl/SdlApp.h"
#include "engine/render/TextureCache.h"

#ifndef GAME_BUILD_DIR
#define GAME_BUILD_DIR "."
#endif
#ifndef GAME_SOURCE_DIR
#define GAME_SOURCE_DIR "."
#endif

namespace {
bool isDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}
// The folder the game's "Res/..." names hang from.
std::string resourceRootFor(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (isDir(dir + "/Res")) return withSlash(dir);
    const size_t slash = dir.find_last_of('/');
    const std::string base = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (base == "Res") return slash == std::string::npos ? std::string() : withSlash(dir.substr(0, slash));
    return withSlash(dir);
}
std::string defaultResourceRoot() {
    for (const std::string& d : {std::string(GAME_BUILD_DIR) + "/Res", std::string(GAME_SOURCE_DIR) + "/Res"})
        if (isDir(d)) return resourceRootFor(d);
    return withSlash(GAME_SOURCE_DIR);
}
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
std::string runningScreenName() {
    eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    if (!s) return "(none)";
    eng::Node* screen = s->getChildByTag(AppDelegate::kScreenTag);
    return screen ? (screen->getName().empty() ? "(unnamed)" : screen->getName()) : "(no screen)";
}
}  // namespace

int main(int argc, char** argv) {
    GameOptions opt;
    std::string error;
    if (!parseGameOptions(argc, argv, &opt, &error)) {
        std::fprintf(stderr, "game: %s\n%s", error.c_str(), gameUsage(argv[0]).c_str());
        return 2;
    }
    if (opt.help) {
        std::printf("%s", gameUsage(argv[0]).c_str());
        return 0;
    }

    auto* files = eng::FileUtils::getInstance();
    if (!opt.writableDir.empty()) files->setWritablePath(withSlash(opt.writableDir));
    const std::string root = opt.resDir.empty() ? defaultResourceRoot() : resourceRootFor(opt.resDir);
    files->setDefaultResourceRootPath(root);
    ENG_LOG("game: resources from '%s', writable '%s'", root.c_str(), files->getWritablePath().c_str());
    if (!opt.eventServer.empty()) setEventServerBaseUrl(opt.eventServer);
    if (!opt.caFile.empty()) setDownloadCaFile(opt.caFile);
    host::DesktopWebViewSettings web;
    web.caFile = getDownloadCaFile();
    eng::ui::WebView::setBackend(std::make_shared<host::DesktopWebViewBackend>(web));

    std::vector<ScriptedInput> script;
    if (!opt.inputFile.empty()) {
        std::string text, err;
        if (!readInputScriptFile(opt.inputFile, &text, &err)) {
            std::fprintf(stderr, "game: %s\n", err.c_str());
            return 2;
        }
        std::vector<std::string> warnings;
        script = parseInputScript(text, &warnings);
        for (const auto& w : warnings) ENG_WARN("game: %s", w.c_str());
    }

    bool headless = opt.headless || !hasDisplay();
    uint64_t frames = opt.frames;
    if (headless && opt.seconds > 0) {
        uint64_t bySeconds = uint64_t(opt.seconds * 60.0 + 0.5);
        if (!frames || bySeconds < frames) frames = bySeconds;
    }
    if (headless && !frames) frames = 120;

    eng::Director* director = eng::Director::getInstance();
    director->getView().setFrameSize(float(opt.width), float(opt.height));
    if (!headless) eng::AudioEngine::getInstance()->setBackend(std::make_unique<eng::SdlMixerAudioBackend>());

    std::unique_ptr<AppDelegate> app;
    if (opt.demo) {
        AppDelegate::applyDesignResolution(director->getView());
        director->setAnimationInterval(1.0 / 60.0);
        director->runWithScene(DemoLayer::createScene());
    } else {
        appHooks().createStageEventEngine = [] { GameMsgEvent::getInstance(); };
        appHooks().destroyStageEventEngine = [] { GameMsgEvent::destroyInstance(); };
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
    }

    std::unique_ptr<InputPlayer> player;
    if (!script.empty()) {
        player = std::make_unique<InputPlayer>(std::move(script));
        player->start();
    }

    bool ran = false;
    if (!headless || !opt.screenshot.empty()) {
        eng::WindowedOptions w;
        w.title = opt.demo ? "Engine demo" : "My Game";
        w.width = opt.width;
        w.height = opt.height;
        w.maxFrames = frames;
        w.maxSeconds = headless ? 0 : opt.seconds;
        if (headless) {
            // A hidden software window on the offscreen driver draws the frame to capture.
            if (!hasDisplay()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
            w.hidden = true;
            w.software = true;
            w.realTime = false;
        }
        if (!opt.screenshot.empty()) {
            w.screenshotPath = opt.screenshot;
            w.screenshotAfterFrames = frames ? frames : 120;
            if (!frames) w.maxFrames = 0;
        }
        if (app) {
            AppDelegate* delegate = app.get();
            w.onEnterBackground = [delegate] { delegate->applicationDidEnterBackground(); };
            w.onEnterForeground = [delegate] { delegate->applicationWillEnterForeground(); };
        }
        std::string err;
        if (eng::runWindowed(w, &err) == eng::RunResult::Finished) {
            ran = true;
        } else {
            ENG_WARN("game: no window (%s); running headless%s", err.c_str(),
                     opt.screenshot.empty() ? "" : ", without a screenshot");
            if (!frames) frames = 120;
        }
    }
    if (!ran) eng::runHeadless(frames);

    std::printf("game: %llu frames, screen %s\n", static_cast<unsigned long long>(director->getTotalFrames()),
                runningScreenName().c_str());

    player.reset();
    const bool demo = !app;
    app.reset();  // tears the game's singletons down
    eng::ui::WebView::setBackend(nullptr);  // waits for a page fetch still running
    if (demo) GameSound::destroyInstance();
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
    eng::AudioEngine::destroyInstance();
    eng::UserDefault::destroyInstance();
    return 0;
}
