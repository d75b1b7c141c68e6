// Fixture of the stage screen tests: the sample tables and act documents enciphered into a
// fresh writable folder and loaded, the built content pack for layouts, images and strings,
// a band of five sample heroes in a party of four, the act "act_id_0" current, a headless
// director (those of the battle world tests), and the route table reset so that the routes
// a screen takes are recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/store/FileContainer.h"
#include "data/progress/EventFlags.h"
#include "data/progress/WeeklyDungeon.h"
#include "data/store/SaveFiles.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/ui/UiHelpers.h"
#include "stage/ScreenRoutes.h"

namespace stage_test {
// The build folder: the test runs as <build>/stage/stage_tests.
inline std::string buildDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path().string();
}
}  // namespace stage_test

// The world fixture reads the built content pack from here.
#ifndef GAME_TEST_BUILD_DIR
#define GAME_TEST_BUILD_DIR ::stage_test::buildDir()
#endif
#include "battle/world/tests/BattleHostTestSupport.h"

namespace stage_test {

class StageScreenTest : public world_test::BattleWorldTest {
protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        namespace fs = std::filesystem;
        const char* src = std::getenv("GAME_TEST_SRC");
        for (const auto& e : fs::directory_iterator(fs::path(src) / "content" / "strings"))
            put("Res/strings/" + e.path().filename().string(), readText(e.path().string()));
        GameFileDataInfo::getInstance()->loadLocalKeyStringData();
        setCurrentAct("act_id_0");
        loadGlobalEventFlageData();
        for (const char* id : {"chhero_3", "chhero_10", "chhero_17", "chmerce_7", "chmerce_9"}) addHeroToBand(id, 1);
        getGuildInfo()->maxCombatHero = 4;
        loadPartyList();
        for (int i = 1; i < 4; ++i) addHeroToParty(getBandHeroAt(i));
        ScreenRoutes::get().reset();
    }
    void TearDown() override {
        ScreenRoutes::get().reset();
        BattleWorldTest::TearDown();
    }

    // Runs the scene and returns its first child of the screen class.
    template <class T>
    T* run(eng::Scene* scene) {
        driver_->runScene(scene);
        for (eng::Node* child : driver_->runningScene()->getChildren())
            if (auto* t = dynamic_cast<T*>(child)) return t;
        return nullptr;
    }
    eng::Node* find(eng::Node* root, const std::string& name) { return eng::ui::seekByName(root, name); }
    bool shown(eng::Node* root, const std::string& name) { return eng::ui::isShown(find(root, name)); }
    std::string text(eng::Node* root, const std::string& name) { return eng::ui::textOf(find(root, name)); }
    bool routeTaken(const std::string& name) const {
        for (const auto& t : ScreenRoutes::get().taken())
            if (t.name == name) return true;
        return false;
    }
    int partySize() const { return int(getPartyListP()->size()); }
    // Stores the sample server document (save kind 8) and reloads the weekly data from it.
    void putServerDocument(const std::string& text = sampleServerDocument()) {
        ASSERT_TRUE(localDataFileSave(getSaveDataFullPath(SAVE_SERVER_EVENT), text));
        loadWeeklyGameDataJson();
    }
    static std::string sampleServerDocument() {
        return readText(std::string(std::getenv("GAME_TEST_SRC")) + "/content/server/zvevent_sample.json");
    }

    // Draws the running screen once more through SDL's dummy video driver and writes it to
    // the test's folder; false when SDL video cannot start here.
    bool screenshot(const std::string& file) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        eng::SdlRendererOptions o;
        o.hidden = true;
        o.software = true;
        std::string err;
        auto r = eng::SdlRenderer::create(o, &err);
        if (!r) return false;
        eng::SdlRenderer* raw = r.get();
        driver_->setRenderer(std::move(r));
        driver_->step();
        const bool ok = raw->saveScreenshot(path(file));
        driver_->setRenderer(nullptr);
        return ok && std::filesystem::exists(path(file));
    }
};

}  // namespace stage_test
