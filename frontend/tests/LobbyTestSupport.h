// Fixture of the act stage map and options tests: the records fixture (sample tables, hero files and
// slot 0 with "chhero_3", enciphered into a fresh writable folder), the act documents and the
// string tables in English, the built content pack for the plain files (layouts, images,
// skeletons), a headless director, the recording audio backend and recording routes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/services/GameSound.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/StagePlay.h"
#include "data/tests/RecordsTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/ui/UiHelpers.h"
#include "host/HostActivity.h"
#include "host/HostBridge.h"
#include "host/Services.h"
#include "stage/ScreenRoutes.h"
#include "stage/tests/BuiltContent.h"

namespace lobby_test {

class LobbyTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        namespace fs = std::filesystem;
        const std::string src = std::getenv("GAME_TEST_SRC");
        for (const char* sub : {"dataJson", "strings"})
            for (const auto& e : fs::directory_iterator(fs::path(src) / "content" / sub))
                put(std::string("Res/") + sub + "/" + e.path().filename().string(), readText(e.path().string()));
        res_ = screen_test::builtContentDir();
        ASSERT_FALSE(res_.empty()) << "the content pack must be built (target content_pack)";
        eng::FileUtils::getInstance()->setSearchPaths({dir_, res_});
        setLanguageType(0);
        GameFileDataInfo::getInstance()->loadLocalKeyStringData();
        GameStatistic::destroyInstance();
        GamePlayCommonInfo::destroyInstance();
        GameStatistic::getInstance()->loadStatisticInfo();
        GameStatistic::getInstance()->setPlaySlotInfo(getPlayHeroSlotInfo()->slot);
        initGameProgress();
        loadAllActGameData();
        initStagePlay();
        host::resetAllServices();
        host::HostActivity::instance().reset();
        resetHostBridge();
        ScreenRoutes::get().reset();
        driver_ = std::make_unique<eng::HeadlessDriver>();
        GameSound::destroyInstance();
    }
    void TearDown() override {
        scene_.reset();
        driver_.reset();
        eng::AutoreleasePool::instance().drain();
        GameSound::destroyInstance();
        ScreenRoutes::get().reset();
        GameStatistic::destroyInstance();
        GamePlayCommonInfo::destroyInstance();
        getPartyListP()->clear();
        RecordsTest::TearDown();
    }
    eng::RecordingAudioBackend* audio() const {
        return dynamic_cast<eng::RecordingAudioBackend*>(eng::AudioEngine::getInstance()->getBackend());
    }
    // Taps the node at a name path below `root`; fails the test when it is not there.
    void tap(eng::Node* root, const std::string& path) {
        eng::Node* n = eng::ui::findByPath(root, path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_TRUE(driver_->tapNode(n)) << path;
    }

    // Draws the running scene once through SDL's software renderer under the dummy video driver
    // (no display) and writes it as a PNG into the test's temp folder; "" when SDL cannot start.
    std::string screenshot(const std::string& name) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        eng::SdlRendererOptions o;
        o.hidden = true;
        o.software = true;
        std::string err;
        auto sdl = eng::SdlRenderer::create(o, &err);
        if (!sdl) return "";
        eng::SdlRenderer* r = sdl.get();
        r->setView(&eng::Director::getInstance()->getView());
        driver_->setRenderer(std::move(sdl));
        driver_->step();
        const std::string path = ::testing::TempDir() + name;
        const bool ok = r->saveScreenshot(path);
        driver_->setRenderer(nullptr);  // back to the headless renderer
        return ok ? path : "";
    }

    std::string res_;
    std::unique_ptr<eng::HeadlessDriver> driver_;
    eng::RefPtr<eng::Scene> scene_;
};

}  // namespace lobby_test
