// The game on this machine: in a window (SDL2) where there is a display, headless
// otherwise. `game --help` lists the options.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/DemoScene.h"
#include "app/GameOptions.h"
#include "app/LookupAllowList.h"
#include "app/ScreenName.h"
#include "app/ScriptShots.h"
#include "app/services/AdServices.h"
#include "app/services/GameSound.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/store/Download.h"
#include "data/util/GameSeams.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/sdl/SdlApp.h"
#include "engine/sdl/SdlRenderer.h"
#include "host/HostActivity.h"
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
// Without a value from the build, the resource search starts from the working directory.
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
// Tries the build's Res folder before the source tree's and takes the first that exists and that
// resourceRootFor accepts. If neither does, the source directory is returned unchecked.
std::string defaultResourceRoot() {
    std::string root, ignored;
    for (const std::string& d : {std::string(GAME_BUILD_DIR) + "/Res", std::string(GAME_SOURCE_DIR) + "/Res"})
        if (isDir(d) && resourceRootFor(d, &root, &ignored)) return root;
    return withSlash(GAME_SOURCE_DIR);
}
// A variable that is set but empty counts as no display. A true result does not promise that a
// window opens; main has a fallback for that.
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

// What a scripted run keeps beside the game: its screenshots in play order, the missing
// lookups reported while it ran (from any thread), and its failure.
struct ScriptedRun {
    std::string shotsDir;
    std::vector<std::pair<std::string, std::string>> shots;  // label, file
    // There is room for one shot only: a new request overwrites this and pendingFrame, so its
    // outcome must be collected first.
    std::string pendingShot;                                 // file of the shot asked for
    uint64_t pendingFrame = 0;
    // Guards lookups, which the sink fills and main reads at the end; the other fields are used
    // without it.
    std::mutex mutex;
    std::vector<eng::MissingLookup> lookups;
    std::string failure;
    // Headless: frames are drawn by `frameRenderer` (draws recorded, nothing rasterised) and
    // only the screenshot frames by `shotRenderer`, a hidden software window.
    eng::Renderer* frameRenderer = nullptr;
    // Not owned: main holds the renderer and sets this only when a headless script takes
    // screenshots. Null otherwise, and then the hooks use whatever renderer is current.
    eng::SdlRenderer* shotRenderer = nullptr;
};

// The script's screenshot steps: the frame is written by the window's renderer as it ends,
// then read back and checked to show more than the clear colour.
static InputPlayerHooks scriptHooks(ScriptedRun* run, bool endWhenDone) {
    // The hooks keep the raw run pointer, so the run must outlive the player that holds them; main
    // declares it earlier and resets the player first.
    InputPlayerHooks h;
    h.screenName = [] { return runningScreenName(); };
    h.screenIs = [](const std::string& name) { return runningScreenIs(name); };
    h.requestScreenshot = [run](const std::string& name, std::string* error) {
        // Has to come before the cast below: in a headless run the current renderer only records
        // draws and would fail it.
        if (run->shotRenderer) eng::Director::getInstance()->setRenderer(run->shotRenderer);
        auto* sdl = dynamic_cast<eng::SdlRenderer*>(eng::Director::getInstance()->getRenderer());
        if (!sdl) {
            *error = "cannot take the screenshot '" + name + "': no window could open (no video driver)";
            return false;
        }
        std::error_code ec;
        std::filesystem::create_directories(run->shotsDir, ec);
        run->pendingShot = (std::filesystem::path(run->shotsDir) / (name + ".png")).string();
        // Remembers the frame count at the request. A shot asked for at count 120 is looked at
        // only once the count reaches 121, when a frame has been drawn since.
        run->pendingFrame = eng::Director::getInstance()->getTotalFrames();
        sdl->requestScreenshot(run->pendingShot);
        return true;
    };
    // Answers -1 while the frame is still to come, 0 when the shot failed and 1 when it was
    // written and shows enough.
    h.screenshotOutcome = [run](std::string* error) {
        auto* sdl = dynamic_cast<eng::SdlRenderer*>(eng::Director::getInstance()->getRenderer());
        if (!sdl) return 0;
        if (eng::Director::getInstance()->getTotalFrames() <= run->pendingFrame) return -1;
        // Goes back to the cheap renderer as soon as the frame is over. The sdl pointer was taken
        // before the switch, so the checks below still ask the renderer that took the shot.
        if (run->shotRenderer && run->frameRenderer) eng::Director::getInstance()->setRenderer(run->frameRenderer);
        const std::string file = run->pendingShot;
        if (!sdl->lastScreenshotOk()) {
            *error = "could not write " + file;
            return 0;
        }
        eng::Image image;
        if (!readImageFile(file, &image, error)) return 0;
        const double share = shareDifferentFrom(image, eng::Director::getInstance()->getClearColor());
        // Listed before the blank check, so a shot that fails it still appears in the contact
        // sheet.
        run->shots.emplace_back(std::filesystem::path(file).stem().string(), file);
        // A share of exactly 0.05 passes. A 1280x720 frame has 921600 pixels, so at least 46080 of
        // them must differ.
        if (share < kMinShownShare) {
            char why[160];
            std::snprintf(why, sizeof why, "shows almost nothing: %.1f%% of its pixels differ from the clear colour "
                          "(at least %.0f%% must)", share * 100, kMinShownShare * 100);
            *error = why + std::string(" in ") + file;
            return 0;
        }
        ENG_LOG("game: screenshot %s (%.0f%% shown)", file.c_str(), share * 100);
        return 1;
    };
    // Keeps the message for main, which turns it into exit code 3, and prints it at once; ending
    // the Director stops the headless loop before its next frame.
    h.failed = [run](const std::string& message) {
        run->failure = message;
        std::fprintf(stderr, "game: %s\n", message.c_str());
        eng::Director::getInstance()->end();
    };
    // Set for headless runs only; with a window the game stays open after the last step.
    if (endWhenDone) h.finished = [] { eng::Director::getInstance()->end(); };
    return h;
}

// runHeadless with a speed cap: at most `maxSpeed` game seconds per wall second (0: as fast as
// frames go). Returns the wall seconds the frames themselves took.
static double runPacedHeadless(uint64_t maxFrames, eng::HeadlessRenderer* renderer, double maxSpeed) {
    using Clock = std::chrono::steady_clock;
    eng::Director* director = eng::Director::getInstance();
    // Remembered so that the caller's renderer can be put back after the loop.
    eng::Renderer* before = director->getRenderer();
    director->setRenderer(renderer);
    // An unset interval would make no game time pass and the pacing meaningless, so 60 frames a
    // second stands in.
    const double interval = director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60.0;
    const Clock::time_point start = Clock::now();
    double work = 0;
    // The ending flag is tested before each frame, so a hook that ends the Director lets the
    // current frame finish. A maxFrames of 0 runs nothing.
    for (uint64_t n = 1; n <= maxFrames && !director->isEnding(); ++n) {
        const Clock::time_point t0 = Clock::now();
        director->mainLoop(float(interval));
        work += std::chrono::duration<double>(Clock::now() - t0).count();
        // Deadlines count from the start, not from the last frame, so a slow frame is made up by
        // shorter waits later. At 60 frames a second and a cap of 4, frame 240 is due 240 / 60 / 4
        // = 1 second in. A deadline already past does not wait.
        if (maxSpeed > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(double(n) * interval / maxSpeed)));
    }
    // Restores only if this renderer is still current: a run that stops between a screenshot's
    // request and its outcome has the shot renderer set, and main clears that one.
    if (director->getRenderer() == renderer) director->setRenderer(before);
    return work;
}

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
    // The old track is stopped before the lobby's is set and started, so the lobby music begins
    // afresh.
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

// Sets up options, files, script, sinks and app in that order, runs the frames, then reports and
// tears down. Exit codes: 0 for success, 1 for a requested screenshot not written, 2 for unusable
// options or input files, 3 for a failed script and 4 for missing lookups that are not allowed.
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
    // Starts as the default; resourceRootFor replaces it only when a resource directory was given,
    // and a directory it rejects ends the run instead of falling back.
    std::string root = defaultResourceRoot();
    if (!opt.resDir.empty() && !resourceRootFor(opt.resDir, &root, &error)) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        return 2;
    }
    files->setDefaultResourceRootPath(root);
    ENG_LOG("game: resources from '%s', writable '%s'", root.c_str(), files->getWritablePath().c_str());
    if (!opt.eventServer.empty()) setEventServerBaseUrl(opt.eventServer);
    if (!opt.caFile.empty()) setDownloadCaFile(opt.caFile);
    if (!opt.storageDir.empty()) host::HostActivity::instance().script().externalStorageDirectory = opt.storageDir;
    host::DesktopWebViewSettings web;
    // Read back after the option was applied above, so page fetches and downloads use the same
    // certificate file.
    web.caFile = getDownloadCaFile();
    eng::ui::WebView::setBackend(std::make_shared<host::DesktopWebViewBackend>(web));

    std::vector<ScriptedInput> script;
    if (!opt.inputFile.empty()) {
        std::string text, err;
        if (!readInputScriptFile(opt.inputFile, &text, &err)) {
            std::fprintf(stderr, "game: %s\n", err.c_str());
            return 2;
        }
        // For a script that does not wait for the game, bad lines are only warned about and the
        // run goes on.
        std::vector<std::string> warnings;
        script = parseInputScript(text, &warnings);
        for (const auto& w : warnings) ENG_WARN("game: %s", w.c_str());
        if (!warnings.empty() && scriptWaitsForTheGame(script)) {
            // A step-by-step script missing a line would run on out of step: stop here.
            std::fprintf(stderr, "game: %zu bad line(s) in %s (above)\n", warnings.size(), opt.inputFile.c_str());
            return 2;
        }
    }
    // Scripted runs draw the same numbers every time.
    if (opt.seedGiven || !script.empty()) game_seams::seedRandom(opt.seed);

    ScriptedRun run;
    run.shotsDir = opt.shotsDir.empty() ? std::string(".") : opt.shotsDir;
    std::vector<LookupAllowEntry> allowed;
    if (!opt.lookupAllowFile.empty()) {
        std::string text, err;
        std::vector<std::string> errors;
        if (!readInputScriptFile(opt.lookupAllowFile, &text, &err)) {
            std::fprintf(stderr, "game: %s\n", err.c_str());
            return 2;
        }
        allowed = parseLookupAllowList(text, &errors);
        for (const auto& e : errors) std::fprintf(stderr, "game: %s: %s\n", opt.lookupAllowFile.c_str(), e.c_str());
        // Tested after the loop, so all the bad lines are printed in one go before the run is
        // refused.
        if (!errors.empty()) return 2;
    }
    eng::MissingLookupSink previousSink;
    // Installed before the app starts, so lookups missed during launch are caught too. The lambda
    // refers to run, so the former sink must be back before run goes away.
    if (opt.strictLookups)
        previousSink = eng::setMissingLookupSink([&run](const eng::MissingLookup& m) {
            std::lock_guard<std::mutex> lock(run.mutex);
            // Keeps at most 1000 reports, so a lookup missed on each frame cannot grow the list
            // without end; later ones are dropped and not counted.
            if (run.lookups.size() < 1000) run.lookups.push_back(m);
        });
    // Worked out now because the script is moved into the player further down and can't be asked
    // afterwards; the same holds for wantsShots.
    const bool stepwise = scriptWaitsForTheGame(script);
    // A script's frames can outrun the clock: the title's news page gets its wall time too.
    if (!script.empty())
        titleHooks().wallSeconds = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    bool wantsShots = false;
    for (const ScriptedInput& e : script) wantsShots = wantsShots || e.kind == ScriptedInput::Kind::Screenshot;

    bool headless = opt.headless || !hasDisplay();
    // Zero means that no frame limit was given.
    uint64_t frames = opt.frames;
    if (headless && opt.seconds > 0) {
        // Turns seconds into frames at 60 a second, rounded: 2.5 seconds give 150 frames and 0.001
        // still gives 1. If a frame count was given as well, the smaller one wins.
        const uint64_t bySeconds = std::max<uint64_t>(1, uint64_t(opt.seconds * 60.0 + 0.5));
        if (!frames || bySeconds < frames) frames = bySeconds;
    }
    // A step-by-step script ends the run itself (or fails at a step's time-out); the cap
    // only stops a script that never ends.
    if (headless && !frames) frames = stepwise ? uint64_t(kMaxStepSeconds * 60) : 120;

    eng::Director* director = eng::Director::getInstance();
    director->getView().setFrameSize(float(opt.width), float(opt.height));
    // Only windowed runs get the SDL mixer; a headless run leaves the audio engine's backend as it
    // is.
    if (!headless) eng::AudioEngine::getInstance()->setBackend(std::make_unique<eng::SdlMixerAudioBackend>());

    // Stays null for the demo; later steps test this pointer to tell the two modes apart.
    std::unique_ptr<AppDelegate> app;
    if (opt.demo) {
        // The demo has no AppDelegate to launch, so the design size and frame interval are set by
        // hand before its scene runs.
        AppDelegate::applyDesignResolution(director->getView());
        director->setAnimationInterval(1.0 / 60.0);
        director->runWithScene(DemoLayer::createScene());
    } else {
        // Hooks and routes are filled before the launch call, so whatever launching reaches
        // through them is already in place.
        installGameScreens();
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
    }

    std::unique_ptr<InputPlayer> player;
    if (!script.empty()) {
        // The script is empty after this move; from here on, player tells whether the run is
        // scripted.
        player = std::make_unique<InputPlayer>(std::move(script), scriptHooks(&run, headless));
        player->start();
    }

    bool ran = false;
    bool screenshotWritten = false;
    const auto wallStart = std::chrono::steady_clock::now();
    // A headless script with screenshots rasterises only the frames it shoots.
    eng::HeadlessRenderer frameRenderer;
    // Declared outside the block because run keeps a raw pointer to it for as long as frames are
    // drawn.
    std::unique_ptr<eng::SdlRenderer> shotRenderer;
    // With a separate screenshot option the run goes through runWindowed instead, and its own
    // hidden window can serve the script's shots.
    if (headless && wantsShots && opt.screenshot.empty()) {
        std::string err;
        eng::SdlRendererOptions o;
        o.width = opt.width;
        o.height = opt.height;
        o.hidden = true;
        o.software = true;
        // Must be set before SDL opens its video driver. The last argument 0 keeps a driver the
        // user already chose.
        if (!hasDisplay()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        shotRenderer = eng::SdlRenderer::create(o, &err);
        if (shotRenderer) {
            shotRenderer->setView(&director->getView());
            run.shotRenderer = shotRenderer.get();
            run.frameRenderer = &frameRenderer;
        } else {
            // Only a warning here: the run fails later, with its own message, if the script
            // reaches a screenshot step.
            ENG_WARN("game: no window for the script's screenshots (%s)", err.c_str());
        }
    }
    if (!headless || !opt.screenshot.empty()) {
        eng::WindowedOptions w;
        w.title = opt.demo ? "Engine demo" : "My Game";
        w.width = opt.width;
        w.height = opt.height;
        w.maxFrames = frames;
        // A headless run has already had its seconds turned into frames, so no wall-clock limit is
        // passed.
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
            // Captures after the run's last allowed frame, or after 120 when there is no limit.
            w.screenshotAfterFrames = frames ? frames : 120;
            if (!frames) w.maxFrames = 0;
        }
        if (app) {
            AppDelegate* delegate = app.get();
            w.onEnterBackground = [delegate] { delegate->applicationDidEnterBackground(); };
            w.onEnterForeground = [delegate] { delegate->applicationWillEnterForeground(); };
        }
        std::string err;
        // Any other result leaves ran false, and the paced headless loop below takes over.
        if (eng::runWindowed(w, &err, &screenshotWritten) == eng::RunResult::Finished) {
            ran = true;
        } else {
            ENG_WARN("game: no window (%s); running headless%s", err.c_str(),
                     opt.screenshot.empty() ? "" : ", without a screenshot");
            // A limit of 0 would make the headless loop run no frames at all.
            if (!frames) frames = 120;
        }
    }
    double frameWork = 0;  // wall seconds spent in frames (the rest is the speed cap's waiting)
    if (!ran) {
        // A negative option means it was not given: step-by-step scripts then get the default cap
        // and other runs none. An explicit 0 lifts the cap even for step-by-step scripts.
        const double cap = opt.maxSpeed >= 0 ? opt.maxSpeed : (stepwise ? kDefaultScriptSpeedCap : 0);
        frameWork = runPacedHeadless(frames, &frameRenderer, cap);
    }
    // The shot renderer is still current if the run stopped while a shot was pending; the teardown
    // then goes on with no renderer set.
    if (director->getRenderer() == shotRenderer.get()) director->setRenderer(nullptr);

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("game: %llu frames, screen %s\n", static_cast<unsigned long long>(director->getTotalFrames()),
                runningScreenName().c_str());
    int scriptExit = 0;
    if (player) {
        // Game time follows from the frame count: 600 frames at 1/60 are 10 seconds, and 2.5 wall
        // seconds for them print as 4.00.
        const double simulated = double(director->getTotalFrames()) * director->getAnimationInterval();
        std::printf("game: %.1f simulated seconds in %.1f wall seconds: %.2f simulated seconds per wall second\n",
                    simulated, wall, wall > 0 ? simulated / wall : 0.0);
        if (frameWork > 0)
            std::printf("game: the frames alone: %.2f simulated seconds per wall second\n", simulated / frameWork);
        // Covers a run that stopped without a failed step, such as one that used up its frames;
        // without this an unfinished script would pass as a success.
        if (run.failure.empty() && stepwise && !player->done())
            run.failure = "the run ended (frame " + std::to_string(director->getTotalFrames()) + ") during input " +
                          player->currentStep() + "; the screen showing: " + runningScreenName();
        if (!run.failure.empty()) {
            // The failed hook has already printed the player's own failure, so only a different
            // message is printed here.
            if (run.failure != player->failure()) std::fprintf(stderr, "game: %s\n", run.failure.c_str());
            scriptExit = 3;
        }
    }
    // Written for failed scripts too, from the shots taken up to then. If the sheet can't be
    // written, that is printed but leaves the exit code alone.
    if (!run.shots.empty()) {
        std::vector<ContactSheetEntry> sheet;
        for (const auto& [label, file] : run.shots) {
            ContactSheetEntry e;
            e.label = label;
            // The result is dropped on purpose: an entry left without a picture shows as magenta
            // under its label, so the numbering stays in step with the shots.
            readImageFile(file, &e.image, nullptr);
            sheet.push_back(std::move(e));
        }
        const std::string file = (std::filesystem::path(run.shotsDir) / "contact_sheet.png").string();
        std::string err;
        if (writePngFile(composeContactSheet(sheet), file, &err))
            std::printf("game: contact sheet of %zu screenshots: %s\n", sheet.size(), file.c_str());
        else
            std::fprintf(stderr, "game: %s\n", err.c_str());
    }

    player.reset();
    // Has to be read before app is reset, since afterwards the pointer is null in both modes.
    const bool demo = !app;
    app.reset();  // tears the game's singletons down
    eng::ui::WebView::setBackend(nullptr);  // waits for a page fetch still running
    // The demo made no AppDelegate, so nothing above has torn the sound singleton down.
    if (demo) GameSound::destroyInstance();
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
    eng::AudioEngine::destroyInstance();
    eng::UserDefault::destroyInstance();
    // Comes after the teardown, so lookups missed while closing count as well. The former sink
    // goes back first, and the lock keeps out a report from another thread while the list is read.
    if (opt.strictLookups) {
        eng::setMissingLookupSink(previousSink);
        std::lock_guard<std::mutex> lock(run.mutex);
        size_t refused = 0;
        for (const eng::MissingLookup& m : run.lookups)
            if (!lookupAllowed(allowed, m)) {
                std::fprintf(stderr, "game: missing %s '%s' in %s (not in the allow-list)\n", eng::lookupKindName(m.kind),
                             m.name.c_str(), m.where.c_str());
                ++refused;
            }
        if (refused) {
            std::fprintf(stderr, "game: %zu missing lookup(s) the content must answer\n", refused);
            // A script failure keeps its code 3, because missing lookups may be no more than its
            // side effect.
            if (!scriptExit) scriptExit = 4;
        }
    }
    // Only runWindowed can set the flag, so a run that fell back to headless ends here. This code
    // 1 takes the place of 3 or 4, whose messages are already printed.
    if (!opt.screenshot.empty() && !screenshotWritten) {
        std::fprintf(stderr, "game: the screenshot '%s' was not written\n", opt.screenshot.c_str());
        return 1;
    }
    return scriptExit;
}
