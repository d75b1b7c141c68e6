// The application object: start-up, the background and foreground moments, and the
// teardown of the process-wide singletons. The engine's driver (main.cpp on this machine)
// creates it once, calls applicationDidFinishLaunching before the first frame, and the two
// life-cycle hooks when the window loses or regains the foreground.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/View.h"

namespace eng {
class Scene;
}

struct SurfaceAttributes {
    int red = 5, green = 6, blue = 5, alpha = 0, depth = 16, stencil = 8;
};

// Engine language codes (the device's language as the engine reports it).
enum EngineLanguage {
    kLangEnglish = 0, kLangChinese = 1, kLangFrench = 2, kLangItalian = 3, kLangGerman = 4, kLangSpanish = 5,
    kLangDutch = 6, kLangRussian = 7, kLangKorean = 8, kLangJapanese = 9, kLangHungarian = 10,
    kLangPortuguese = 11, kLangArabic = 12,
};
// From a locale name such as "ko_KR.UTF-8" ("" or unknown: English).
int engineLanguageFromLocale(const std::string& locale);
// The device's language: $LC_ALL, $LC_MESSAGES or $LANG.
int deviceLanguageCode();

// Parts of start-up and teardown that belong to subsystems built elsewhere; each is a
// no-op (or a stand-in) until that subsystem fills it in.
struct StageResultRecord;
class BattleSceneLink;

struct AppHooks {
    // The stage event engine (created before any screen runs, destroyed first at teardown).
    std::function<void()> createStageEventEngine;
    std::function<void()> destroyStageEventEngine;
    // The first scene; empty: a placeholder scene (the logo screen fills this in).
    std::function<eng::Scene*()> createFirstScene;
    // The device's language code (default: deviceLanguageCode()).
    std::function<int()> deviceLanguage;
    // The result screen of a booked play (the stage screens fill this in); empty: the booking
    // stands without a screen.
    std::function<void(const StageResultRecord&)> showResultScreen;
    // The running battle scene (the stage screens fill this in); empty: there is none.
    std::function<BattleSceneLink*()> runningBattleScene;
};
AppHooks& appHooks();

class AppDelegate {
public:
    static constexpr float kDesignWidth = 1280.f;
    static constexpr float kDesignHeight = 720.f;
    static constexpr int kScreenTag = 1000000;

    AppDelegate();
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    static SurfaceAttributes initGLContextAttrs() { return {}; }
    // Start-up; always true.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // ---- steps of start-up, callable alone
    static void checkDataFileNameChange();
    static void setResourceSearchPaths();
    static void createWritableFolders();
    static void initPlatformServices();
    // Sets the design resolution on the view for its frame size; returns the half-height
    // offset (0 with the show-all policy) and tells whether the fixed-width policy was taken.
    static float applyDesignResolution(eng::View& view, bool* fixedWidth = nullptr);
    static int chooseLanguage();

    // The teardown steps in their order (run by the destructor).
    static std::vector<std::pair<std::string, std::function<void()>>> teardownSteps();
};

// The scene run first until the logo screen exists.
eng::Scene* createPlaceholderFirstScene();
