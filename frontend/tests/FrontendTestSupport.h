// Fixture of the front-end screen tests: a fresh writable folder, the built sample content
// pack on the search path behind it (tables and strings loaded, language English), the
// host stand-in reset, routes and cut-scenes recorded, and a headless driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/services/ScreenHooks.h"
#include "data/store/FileContainer.h"
#include "data/store/Container.h"
#include "data/progress/EventFlags.h"
#include "data/store/GameFileDataInfo.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/progress/Progress.h"
#include "data/tests/DataTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/platform/MessageBox.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Armature.h"
#include "engine/ui/UiHelpers.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostActivity.h"
#include "host/HostBridge.h"
#include "host/HostLog.h"
#include "stage/ScreenRoutes.h"

namespace frontend_test {

// Each test gets its own state although tables, progress, routes, hooks and caches are
// process-wide singletons: SetUp resets them and TearDown resets or empties them again. The search
// path and language are set before the tables and strings are loaded, and the driver is created
// last. A test then runs a scene through `driver`, reaches nodes by path with at, text and shown,
// and learns where the screen led from tookRoute and `cutscenes`. A derived fixture calls this
// SetUp first and builds its own progress on top.
class FrontendTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        resDir_ = GAME_TEST_RES_DIR;
        ASSERT_TRUE(std::filesystem::exists(resDir_ + "/ui_title_logo.csb")) << "the content pack is not built";
        usePack(true);
        g_LocaleType = "en";
        // Drops the tables an earlier test may have loaded, so that the loads below read through
        // the search path just set.
        GameFileDataInfo::destroyInstance();
        GameFileDataInfo::getInstance()->allLoadFileData();
        GameFileDataInfo::getInstance()->loadLocalKeyStringData();
        loadDic();
        resetSingletons();
        host::HostLog::instance().setFileEnabled(false);
        host::HostLog::instance().clear();
        host::HostActivity::instance().reset();
        host::HostActivity::instance().script().externalStorageDirectory = path("storage");
        resetHostBridge();
        ScreenRoutes::get().reset();
        // The handlers do nothing: a route taken by the screen is recorded, and the next screen is
        // not built.
        for (const char* r : {routes::kTitle, routes::kLobby, routes::kStoryReplay})
            ScreenRoutes::get().set(r, [](const RouteArgs&) {});
        // The lambda holds `this`, so TearDown has to clear the hook before the fixture is
        // destroyed.
        transitSceneActions().runCutsceneAniLayerWithScene = [this](const std::string& name, void*) {
            cutscenes.push_back(name);
        };
        eng::clearShownMessageBoxes();
        driver = std::make_unique<eng::HeadlessDriver>();
    }
    void TearDown() override {
        // The order matters: the driver goes first, then the pool releases what is still waiting
        // in it, and only then are the textures and skeleton data dropped that those nodes may
        // have used.
        driver.reset();
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::ui::ArmatureDataManager::destroyInstance();
        transitSceneActions().runCutsceneAniLayerWithScene = nullptr;
        ScreenRoutes::get().reset();
        resetSingletons();
        host::HostActivity::instance().reset();
        resetHostBridge();
        GameFileDataInfo::destroyInstance();
        gameDic.clear();
        DataTest::TearDown();
    }
    static void resetSingletons() {
        GamePlayCommonInfo::destroyInstance();
        GameStatistic::destroyInstance();
        GameGoogleApiClient::destroyInstance();
        getEventFlageGlobalArrayData()->clear();
        initGuild();
        initGameItemFile();
        initGameProgress();
    }
    // The writable folder first (test overrides), then the pack (or nothing).
    void usePack(bool on) {
        std::vector<std::string> paths{dir_};
        // The parent of resDir_ is added because game names start with the folder itself:
        // "/b/pack/Res" adds "/b/pack/", under which "Res/data/x.csv" is found.
        if (on) paths.push_back(std::filesystem::path(resDir_).parent_path().string() + "/");
        eng::FileUtils::getInstance()->setSearchPaths(paths);
        // Lookups cached under the former paths would otherwise still be answered from them.
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }
    // Replaces a shipped table by an enciphered file of the writable folder and reloads it.
    void overrideTable(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(path("Res/data"));
        ASSERT_TRUE(localDataFileSave(path("Res/data/" + name + ".csv"), text));
        // The name may already be cached as the pack's file; without the purge the reload could
        // miss the new one.
        eng::FileUtils::getInstance()->purgeCachedEntries();
        GameFileDataInfo::getInstance()->loadTable(name);
    }
    eng::Node* at(const std::string& p) const { return driver->find(p); }
    std::string text(const std::string& p) const { return eng::ui::textOf(at(p)); }
    bool shown(const std::string& p) const { return eng::ui::isShown(at(p)); }
    // Looks at every route recorded since the last reset, so neither order nor repetition matters.
    bool tookRoute(const std::string& name) const {
        for (const auto& t : ScreenRoutes::get().taken())
            if (t.name == name) return true;
        return false;
    }
    // The running frame as a PNG in the test's folder, drawn by the SDL backend under its
    // dummy video driver; skipped where SDL's video cannot start.
    void screenshot(const std::string& name) {
        // Has to be set before the renderer is created, as SDL reads the variable when its video
        // starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        eng::SdlRendererOptions o;
        o.hidden = true;
        o.software = true;
        std::string err;
        auto r = eng::SdlRenderer::create(o, &err);
        // The skip returns from this helper only, so the caller's next statements still run.
        if (!r) GTEST_SKIP() << "SDL video unavailable: " << err;
        // The driver takes ownership below; this plain pointer stays usable until
        // setRenderer(nullptr) at the end.
        eng::SdlRenderer* sdl = r.get();
        sdl->setView(&eng::Director::getInstance()->getView());
        const std::string file = path(name + ".png");
        // Only a request: the file is written by the frame that step(1) draws, so it must come
        // first.
        sdl->requestScreenshot(file);
        driver->setRenderer(std::move(r));
        driver->step(1);
        EXPECT_TRUE(sdl->lastScreenshotOk());
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        // The test's folder goes with the test: FRONTEND_SCREENSHOT_DIR keeps a copy.
        if (const char* keep = std::getenv("FRONTEND_SCREENSHOT_DIR"); keep && std::filesystem::exists(file)) {
            // With an error code the copy does not throw, so a failed copy leaves the test's
            // result alone.
            std::error_code ec;
            std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        driver->setRenderer(nullptr);
    }

    std::unique_ptr<eng::HeadlessDriver> driver;
    std::vector<std::string> cutscenes;
    std::string resDir_;
};

}  // namespace frontend_test
