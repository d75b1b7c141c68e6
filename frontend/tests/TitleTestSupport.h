// Fixture of the title tests: the progress fixture's sample tables and saves, the title's
// layouts, skeleton, version file and strings from content/, a scripted web view backend,
// recorded routes, and the local HTTPS server as the event server.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "data/tests/ProgressTestSupport.h"
#include "data/tests/TlsTestServer.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/ui/WebView.h"
#include "frontend/TitleScene.h"
#include "stage/ScreenRoutes.h"

namespace title_test {

// Records every load; the test answers through the view's deliver* calls.
class ScriptedWebBackend : public eng::ui::WebViewBackend {
public:
    std::vector<std::string> loads;
    void load(eng::ui::WebView*, const std::string& url) override { loads.push_back(url); }
};

class TitleTest : public progress_test::ProgressTest {
protected:
    static void SetUpTestSuite() { server_.prepare(); }
    static void TearDownTestSuite() { server_.cleanup(); }

    void SetUp() override {
        ProgressTest::SetUp();
        namespace fs = std::filesystem;
        fs::path src = fs::path(std::getenv("GAME_TEST_SRC")) / "content";
        for (const char* f : {"ui_title_custom_7.csb", "ui_emty_layer.csb", "popup_webview.csb",
                              "popup_common_message.csb", "popup_ad_quit.csb", "popup_opiton.csb",
                              "effects/skill_effect/waiting2.json",
                              "effects/skill_effect/waiting2.atlas"}) {
            fs::create_directories(fs::path(path("Res/" + std::string(f))).parent_path());
            fs::copy_file(src / f, path("Res/" + std::string(f)), fs::copy_options::overwrite_existing);
        }
        put("Res/data/_version.csv", readText((src / "data/_version.csv").string()));
        for (const char* lang : {"en", "ko", "jp"}) {
            std::string name = std::string("strings/strings_") + lang + ".csv";
            put("Res/" + name, readText((src / name).string()));
        }
        GameFileDataInfo::getInstance()->loadLocalKeyStringData();
        ScreenRoutes::get().reset();
        titleHooks() = TitleHooks();
        titleHooks().stopMusic = [this] { ++musicStops; };
        GameGoogleApiClient::getInstance()->autoSignIn = false;
        web = std::make_shared<ScriptedWebBackend>();
        eng::ui::WebView::setBackend(web);
        serverUp = server_.prepare() && server_.start();
        if (serverUp) {
            setEventServerBaseUrl(server_.base());
            setDownloadCaFile(server_.caFile());
        }
    }
    void TearDown() override {
        driver.reset();
        server_.stop();
        eng::ui::WebView::setBackend(nullptr);
        titleHooks() = TitleHooks();
        ScreenRoutes::get().reset();
        setDownloadCaFile("");
        setDownloadTimeLimit(kDefaultDownloadSeconds);
        ProgressTest::TearDown();
    }

    void serveDocument(const std::string& body, int code = 200, double stall = 0) {
        std::string b = body;
        std::string esc;
        for (char c : b) {
            if (c == '"' || c == '\\') esc += '\\';
            if (c == '\n') { esc += "\\n"; continue; }
            esc += c;
        }
        server_.setRoutes("{\"/zv/msg/zvevent.php\": {\"code\": " + std::to_string(code) + ", \"body\": \"" + esc +
                          "\", \"stall\": " + std::to_string(stall) + "}}");
    }

    // Runs the title until its animation ended and every worker has published.
    TitleScene* startTitle() {
        driver = std::make_unique<eng::HeadlessDriver>();
        driver->runScene(TitleScene::createScene());
        TitleScene* t = title();
        if (!t) return nullptr;
        for (int i = 0; i < 600 && !t->titleAnimationDone(); ++i) driver->step();
        settle();
        return t;
    }
    // Steps the game, giving the title's worker threads time between frames, until `done` holds
    // or 30 seconds of wall time went by (a loaded machine can hold a worker back for long).
    template <class Done>
    bool stepWhileWorkersRun(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            driver->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Steps until the loader has been handled and the download (if any) has ended.
    void settle() {
        TitleScene* t = title();
        if (t && !stepWhileWorkersRun([&] { return t->work().loaderState == 3 && t->work().serverState == 0 && !busy(); }))
            ADD_FAILURE() << "the title did not settle within 30 s: loader state " << t->work().loaderState
                          << ", server state " << t->work().serverState << ", indicators " << t->indicatorCount();
        driver->step(2);
    }
    bool busy() {
        TitleScene* t = title();
        return t && t->indicatorCount() > (t->webView() && !t->webViewLoaded() ? 1 : 0);
    }
    TitleScene* title() const {
        return driver ? dynamic_cast<TitleScene*>(driver->find("1000000")) : nullptr;
    }
    std::vector<std::string> routesTaken() const {
        std::vector<std::string> out;
        for (const auto& r : ScreenRoutes::get().taken()) out.push_back(r.name);
        return out;
    }

    static inline tls_test::TlsTestServer server_;
    bool serverUp = false;
    std::shared_ptr<ScriptedWebBackend> web;
    std::unique_ptr<eng::HeadlessDriver> driver;
    int musicStops = 0;
};

}  // namespace title_test
