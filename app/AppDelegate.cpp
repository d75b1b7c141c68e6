/*
 * Brings the application up, carries it through the background and foreground moments, and takes
 * its singletons down. Start-up runs the static steps in a fixed order, from save names and
 * folders to services, language and resolution, then registers the objects that answer the game
 * data and hands a first scene to the director. Subsystems built elsewhere join through the
 * function objects in appHooks(), and an empty one falls back to a default or is skipped. The two
 * life-cycle hooks find the current screen by kScreenTag and act on it through the interfaces it
 * implements. The destructor unregisters what start-up registered before it destroys the
 * singletons.
 */
#include "app/AppDelegate.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "app/services/AdServices.h"
#include "app/services/EngineAnimation.h"
#include "app/services/GameSound.h"
#include "app/services/ScreenHooks.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/ScreenServices.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/util/NodeUtils.h"
#if GAME_DEVTOOLS
#include "devtools/DevTools.h"
#endif
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/GameGoogleApiClient.h"
#include "host/Services.h"

namespace {

class PlaceholderFirstLayer : public eng::Layer {
public:
    bool init() override {
        if (!eng::Layer::init()) return false;
        // The name goes on the layer, not on the scene that holds it.
        setName("PlaceholderFirstScene");
        eng::Size win = eng::Director::getInstance()->getWinSize();
        // Order -1 puts the backdrop under whatever is added at 0 or above.
        if (auto* bg = eng::LayerColor::create(eng::Color4B{16, 16, 32, 255}, win.width, win.height)) addChild(bg, -1);
        return true;
    }
};

// Folders for files unpacked into the writable path. 0755: the owner writes, others read.
void makeFolder(const std::string& path) {
    // mkdir makes one level only, so the parent must exist. A folder left by an earlier run gives
    // EEXIST and counts as success; another error is logged and start-up goes on.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        ENG_WARN("app: cannot create folder %s (errno %d)", path.c_str(), errno);
}
}  // namespace

// The static is built on the first call, so a subsystem can fill in a hook at whatever point it
// starts. The caller gets a reference to the one shared object.
AppHooks& appHooks() {
    static AppHooks hooks;
    return hooks;
}

// Looks at the first two letters only, in lower case: "ko_KR.UTF-8" becomes "ko" and gives 8. The
// plain "C" locale stays "c", matches no entry and falls through to English.
int engineLanguageFromLocale(const std::string& locale) {
    std::string l = locale.substr(0, 2);
    // tolower is undefined for a negative char, hence the cast for bytes above 127.
    for (auto& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, int> kMap[] = {
        {"en", kLangEnglish}, {"zh", kLangChinese}, {"fr", kLangFrench},    {"it", kLangItalian},
        {"de", kLangGerman},  {"es", kLangSpanish}, {"nl", kLangDutch},     {"ru", kLangRussian},
        {"ko", kLangKorean},  {"ja", kLangJapanese}, {"hu", kLangHungarian}, {"pt", kLangPortuguese},
        {"ar", kLangArabic},
    };
    for (const auto& m : kMap)
        if (l == m.first) return m.second;
    return kLangEnglish;
}

int deviceLanguageCode() {
    // The first variable that is set and not empty decides alone. With LC_ALL=C and LANG=ko_KR the
    // answer is English, as LANG is not reached.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return engineLanguageFromLocale(v);
    }
    return kLangEnglish;
}

// The layer carries kScreenTag so that the life-cycle hooks find it like another screen. It
// implements none of the interfaces they cast to, so they leave it alone.
eng::Scene* createPlaceholderFirstScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (auto* layer = eng::createAutoreleased<PlaceholderFirstLayer>()) scene->addChild(layer, 0, AppDelegate::kScreenTag);
    return scene;
}

AppDelegate::AppDelegate() = default;

namespace {
// Toasts over the running screen, built from their layout.
LayoutShortMessagePresenter g_shortMessagePresenter;

// What the game data asks of the application until the battle and result screens install
// their own: the analytics event and the cache clean-up.
class AppScreenServices : public ScreenServices {
public:
    BattleSceneLink* runningBattleScene() override {
        return appHooks().runningBattleScene ? appHooks().runningBattleScene() : nullptr;
    }
    void showResultScreen(const StageResultRecord& result) override {
        if (appHooks().showResultScreen)
            appHooks().showResultScreen(result);
        else
            ENG_WARN("app: no result screen is installed; the booking stands without one");
    }
    // The leading :: picks the free function of the same name; without it the method would call
    // itself without end.
    void allCleanupMemory() override { ::allCleanupMemory(); }
    void googleAnalyticsHeroBuyLogEvent(const std::string& heroId, int how) override {
        ::googleAnalyticsHeroBuyLogEvent(heroId, how);
    }
};
// Registered by its address, so it must outlive the registration; the destructor of AppDelegate
// withdraws it.
AppScreenServices g_appScreenServices;

// The side-shop offers the analytics event names by index: those of the common play info.
bool sideShopOfferForLog(int index, SideShopOfferForLog* out) {
    const auto& offers = GamePlayCommonInfo::getInstance()->sideShopOffers;
    // On a null target or an index outside the list nothing is written to *out.
    if (!out || index < 0 || static_cast<size_t>(index) >= offers.size()) return false;
    const auto& offer = offers[static_cast<size_t>(index)];
    out->name = offer.name;
    out->priceType = offer.priceType;
    // The caller may pass the same struct again, and without the clear its old ids would stay in
    // front of the new ones.
    out->memberItemIds.clear();
    for (const auto& m : offer.members) out->memberItemIds.push_back(m.id);
    return true;
}
}  // namespace

AppDelegate::~AppDelegate() {
    setShortMessagePresenter(nullptr);
    // Another owner may have installed its own services since start-up; those are left in place.
    if (getScreenServices() == &g_appScreenServices) setScreenServices(nullptr);
    setSideShopOfferSource(nullptr);  // the common play info goes with the application
    // Runs after the pointers above are withdrawn, so nothing can reach the singletons through
    // them while they are being destroyed.
    for (auto& step : teardownSteps()) step.second();
#if GAME_DEVTOOLS
    devtools::uninstall();
#endif
}

// Only builds the list; nothing is destroyed until a caller runs the steps. The first step holds a
// reference to the static hooks and tests its hook when it runs, so a hook set after the list was
// built still counts.
std::vector<std::pair<std::string, std::function<void()>>> AppDelegate::teardownSteps() {
    AppHooks& h = appHooks();
    return {
        {"GameMsgEvent", [&h] { if (h.destroyStageEventEngine) h.destroyStageEventEngine(); }},
        {"GameSound", [] { GameSound::destroyInstance(); }},
        {"GameStatistic", [] { GameStatistic::destroyInstance(); }},
        {"GameGoogleApiClient", [] { GameGoogleApiClient::destroyInstance(); }},
        {"GameFileDataInfo", [] { GameFileDataInfo::destroyInstance(); }},
        {"GamePlayCommonInfo", [] { GamePlayCommonInfo::destroyInstance(); }},
    };
}

// A missing key reads as 0, which means the names have not been changed yet. The mark is written
// after the change, so a run that ends in between tries again at the next start.
void AppDelegate::checkDataFileNameChange() {
    auto* store = eng::UserDefault::getInstance();
    if (store->getIntegerForKey(kSaveNameMigrationKey, 0) != 0) return;
    changeDataFileName_1_06();
    store->setIntegerForKey(kSaveNameMigrationKey, 1);
}

// The five folders go behind the paths already set, in the order listed. Each call appends them
// again, so start-up calls this once.
void AppDelegate::setResourceSearchPaths() {
    auto* fu = eng::FileUtils::getInstance();
    std::vector<std::string> paths = fu->getSearchPaths();
    const std::string writable = fu->getWritablePath();
    for (const std::string& p : {std::string("Res/"), std::string("Res/obb/"), std::string("Res/obb/Res/"), writable,
                                 writable + "Res/"})
        paths.push_back(p);
    fu->setSearchPaths(paths);
}

// Res comes before Res/font because makeFolder does not create missing parents.
void AppDelegate::createWritableFolders() {
    const std::string writable = eng::FileUtils::getInstance()->getWritablePath();
    makeFolder(writable + "Res");
    makeFolder(writable + "Res/font");
}

// Each ad and social service is initialised before its listener is set. The analytics session
// opened here is the one applicationDidEnterBackground stops.
void AppDelegate::initPlatformServices() {
    host::AdMobService::instance().init();
    setAdMobListener();
    host::AdColonyService::instance().init();
    setAdColonyListener();
    host::VungleService::instance().init();
    setVungleListener();
    host::FacebookService::instance().init();
    setFacebookListener();
    auto& analytics = host::AnalyticsService::instance();
    analytics.init();
    analytics.startSession();
}

float AppDelegate::applyDesignResolution(eng::View& view, bool* fixedWidth) {
    const eng::Size frame = view.getFrameSize();
    const float W = frame.width, H = frame.height;
    // A frame without width gives 0, which lands in the show-all case and avoids the division.
    const float r = W > 0 ? H / W : 0.f;
    // Height over width, both ends included: 1280x720 gives 0.5625 and 1024x768 gives 0.75, so
    // both take the fixed width. A long 2400x1080 gives 0.45 and is shown whole.
    const bool fixed = r >= 0.56f && r <= 0.75f;
    if (fixedWidth) *fixedWidth = fixed;
    if (!fixed) {
        view.setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::ShowAll);
        return 0.f;
    }
    view.setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::FixedWidth);
    const float s = view.getScaleY();
    // Half the height left over, turned from pixels into design units. For 1024x768 the design
    // fills 1024 / 1280 * 720 = 576 pixels, leaving 192; half is 96, and at a scale of 0.8 that is
    // 120. The scale must be read after the policy is set, since the policy changes it.
    const float offset = s > 0 ? ((H - W / kDesignWidth * kDesignHeight) * 0.5f) / s : 0.f;
    return offset;
}

int AppDelegate::chooseLanguage() {
    const int stored = getIntegerForKey("currentLanguageType", SAVE_KEY_VALUE);
    int code;
    // 0: never chosen. A negative value is a damaged entry (and stored - 1 could overflow):
    // it is chosen again from the device like a first start.
    if (stored <= 0) {
        AppHooks& h = appHooks();
        code = h.deviceLanguage ? h.deviceLanguage() : deviceLanguageCode();
        // Kept one higher than the code, because English is 0 and would read as never chosen.
        // Korean, 8, is stored as 9 and comes back as 9 - 1.
        setIntegerForKey("currentLanguageType", code + 1, SAVE_KEY_VALUE);
    } else {
        code = stored - 1;
    }
    setLanguageType(code);
    return code;
}

bool AppDelegate::applicationDidFinishLaunching() {
    AppHooks& hooks = appHooks();
    // Comes first because chooseLanguage below already reads a saved value.
    checkDataFileNameChange();
    setResourceSearchPaths();
    createWritableFolders();
    initPlatformServices();

    // The director always holds its view (the window driver titles it "My Game").
    eng::Director* director = eng::Director::getInstance();

    chooseLanguage();

    bool fixed = false;
    const float offset = applyDesignResolution(director->getView(), &fixed);
    // With the show-all policy the stored half-height is not touched.
    if (fixed) setNodeMoveToHalfDiffHeight(offset);

    setShortMessagePresenter(&g_shortMessagePresenter);
    setScreenServices(&g_appScreenServices);
    setSideShopOfferSource(sideShopOfferForLog);
    GameGoogleApiClient::setAchievementDataSource(
        [] {
            // Only once the title's loader has published the tables.
            GameFileDataInfo* files = GameFileDataInfo::getInstance();
            return files->isLoaded() ? files->getLineList("achievement_data") : nullptr;
        });

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60.0);

    if (hooks.createStageEventEngine) hooks.createStageEventEngine();
#if GAME_DEVTOOLS
    devtools::install();  // a build without the option holds no developer tool at all
#endif

    eng::Scene* first = hooks.createFirstScene ? hooks.createFirstScene() : nullptr;
    // Also covers a hook that is set but returns null.
    if (!first) first = createPlaceholderFirstScene();
    if (first) director->runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    host::AnalyticsService::instance().stopSession();
    host::endPluginSession();

    eng::Director* director = eng::Director::getInstance();
    // Null before the first scene runs. A scene without a tagged child needs no test of its own,
    // since dynamic_cast of null gives null.
    if (eng::Scene* running = director->getRunningScene()) {
        if (auto* battle = dynamic_cast<BattleSceneLifecycle*>(running->getChildByTag(kScreenTag))) {
            // Skipped for a battle that is already paused and for one whose HUD is not built yet.
            if (!battle->isBattlePaused() && battle->hasHud()) battle->checkPauseBtnType();
        }
    }
    stopEngineAnimation();
    GameSound::getInstance()->gamePauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    host::AnalyticsService::instance().startSession();
    host::startPluginSession();

    eng::Director* director = eng::Director::getInstance();
    if (eng::Scene* running = director->getRunningScene()) {
        eng::Node* screen = running->getChildByTag(kScreenTag);
        if (auto* battle = dynamic_cast<BattleSceneLifecycle*>(screen)) {
            if (battle->isBattlePaused() && battle->hasHud()) battle->checkPauseAppForeground();
        }
        // Asked of the same node apart from the battle test, so a screen may implement either
        // interface, both or neither.
        if (auto* weekly = dynamic_cast<WeeklyDungeonClock*>(screen)) weekly->calcWeeklyDungeonEndTime();
    }
    startEngineAnimation();
    GameSound::getInstance()->gameResumeBackgroundMusic(false);
}
