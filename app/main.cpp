// The game on this machine: in a window (SDL2) where there is a display, headless
// otherwise. `game --help` lists the options.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/DemoScene.h"
#include "app/GameOptions.h"
#include "app/services/AdServices.h"
#include "app/services/GameSound.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/store/Download.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/TextureCache.h"
#include "engine/sdl/SdlApp.h"
#include "engine/ui/WebView.h"
#include "frontend/FrontendRoutesA.h"
#include "frontend/FrontendRoutesB.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/LobbyScene.h"
#include "frontend/TitleScene.h"
#include "frontend/LogoScene.h"
#include "host/DesktopWebView.h"
#include "stage/ResultScreenHooks.h"
#include "stage/StageHooks.h"
#include "stage/StageResultScreens.h"
#include "stage/StagePlayScene.h"
#include "stage/StageRoutes.h"
#include "stage/overlay/EmptyLayer.h"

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
std::string defaultResourceRoot() {
    std::string root, ignored;
    for (const std::string& d : {std::string(GAME_BUILD_DIR) + "/Res", std::string(GAME_SOURCE_DIR) + "/Res"})
        if (isDir(d) && resourceRootFor(d, &root, &ignored)) return root;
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

// The game's screens and the stage event engine answer the app shell's hooks and the route
// table; the app itself knows none of them.
static void installGameScreens() {
    appHooks().createStageEventEngine = [] { GameMsgEvent::getInstance(); };
    appHooks().destroyStageEventEngine = [] { GameMsgEvent::destroyInstance(); };
    installOverlayHooks();
    registerFrontendRoutesA();
    registerFrontendRoutesB();
    registerFrontendRoutesC();
    registerFrontendRoutesD();
    registerStageRoutes();
    installResultScreenHooks();
    appHooks().showResultScreen = [](const StageResultRecord& result) { showStageResultScreen(result); };
    // ---- the battle scene: the running one for the bookings
    appHooks().runningBattleScene = []() -> BattleSceneLink* { return runningBattleScene(); };
    fillStageTransitActions(transitSceneActions());
    stage_hooks::setPlayStartLog([](const std::string& stageId, const std::string& nameKey, int kind) {
        googleAnalyticsPlayLogEvent(stageId, nameKey, kind);
    });
    stage_hooks::setRestartLobbyMusic([] {
        GameSound::getInstance()->gameStopBackgroundMusic(false);
        GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_lobby0", true);
        GameSound::getInstance()->gamePlayBackgroundMusic();
    });
    TitleHooks& title = titleHooks();
    title.playMusic = [](const std::string& key, bool loop) {
        GameSound::getInstance()->setPlayBackgroundMusic(key, loop);
        GameSound::getInstance()->gamePlayBackgroundMusic();
    };
    title.stopMusic = [] { GameSound::getInstance()->gameStopBackgroundMusic(false); };
    title.applySoundOptions = [](bool musicOn, bool effectsOn) {
        GameSound::getInstance()->musicOn = musicOn;
        GameSound::getInstance()->effectsOn = effectsOn;
    };
    title.hideQuitBanners = [] {
        hideAdMobScreen("quitbanner_1");
        hideAdMobScreen("quitbanner_2");
    };
    title.quitProgram = [] { eng::Director::getInstance()->end(); };
    appHooks().createFirstScene = [] { return LogoScene::createScene(); };
}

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
    std::string root = defaultResourceRoot();
    if (!opt.resDir.empty() && !resourceRootFor(opt.resDir, &root, &error)) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        return 2;
    }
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
        const uint64_t bySeconds = std::max<uint64_t>(1, uint64_t(opt.seconds * 60.0 + 0.5));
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
        installGameScreens();
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
    }

    std::unique_ptr<InputPlayer> player;
    if (!script.empty()) {
        player = std::make_unique<InputPlayer>(std::move(script));
        player->start();
    }

    bool ran = false;
    bool screenshotWritten = false;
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
        if (eng::runWindowed(w, &err, &screenshotWritten) == eng::RunResult::Finished) {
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
    if (!opt.screenshot.empty() && !screenshotWritten) {
        std::fprintf(stderr, "game: the screenshot '%s' was not written\n", opt.screenshot.c_str());
        return 1;
    }
    return 0;
}
