// The fixture of the play-through tests: a fresh folder under <build>/<folder> with a writable
// folder and a copy of the store's expansion archive, the local HTTPS event server answering
// the event document (content/server/zvevent_menu.json unless a test serves another) and the
// news page, and the run of one script of tests/playthrough/ by the game binary, headless,
// seeded, at the fixed frame time, failing on a content lookup the allow-list does not name,
// its screenshots and contact sheet in <folder>/<script>/ and its output in <folder>/<script>.log.
#pragma once

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/GameRun.h"
#include "data/store/JsonHelpers.h"
#include "data/tests/TlsTestServer.h"

#ifndef GAME_TEST_BUILD_DIR
#error "GAME_TEST_BUILD_DIR names the build folder holding Res/"
#endif
#ifndef PLAYTHROUGH_SCRIPTS
#error "PLAYTHROUGH_SCRIPTS names the folder of the play-through scripts"
#endif

namespace playthrough {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// The local server's routes: each path answers 200 with its body.
inline std::string routesJson(const std::vector<std::pair<std::string, std::string>>& routes) {
    CJsonPtr table(cJSON_CreateObject());
    for (const auto& [path, body] : routes) {
        cJSON* r = cJSON_AddObjectToObject(table.get(), path.c_str());
        cJSON_AddNumberToObject(r, "code", 200);
        cJSON_AddStringToObject(r, "body", body.c_str());
    }
    char* text = cJSON_PrintUnformatted(table.get());
    std::string out = text ? text : "{}";
    cJSON_free(text);
    return out;
}

class PlaythroughTest : public ::testing::Test {
protected:
    // The folder under the build folder that this test's runs use.
    virtual std::string folder() const { return "playthrough"; }

    void SetUp() override {
        root = fs::path(GAME_TEST_BUILD_DIR) / folder();
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::create_directories(root / "writable");
        // The store's expansion archive where the device keeps it.
        fs::copy(fs::path(GAME_TEST_BUILD_DIR) / "expansion", root / "storage", fs::copy_options::recursive);
        serverUp = server.prepare() && server.start();
        if (serverUp) serveDocument("content/server/zvevent_menu.json");
    }
    void TearDown() override { server.cleanup(); }

    // The event document the title fetches from now on (a file of the source tree).
    void serveDocument(const std::string& sourceFile) {
        const std::string doc = readText(fs::path(std::getenv("GAME_TEST_SRC")) / sourceFile);
        routes = routesJson({{"/zv/msg/zvevent.php", doc},
                             {"/preload/zvpreload.php", "<html><body>News of the day</body></html>"}});
        server.setRoutes(routes);
    }

    app_test::GameRun play(const std::string& script) {
        // The server ends itself two minutes after it starts, and a run under the sanitizers
        // can take longer than that: each run gets a server of its own.
        server.stop();
        serverUp = server.start();
        if (serverUp) server.setRoutes(routes);
        const fs::path scripts = PLAYTHROUGH_SCRIPTS;
        // PLAYTHROUGH_WINDOW=1 with a display: in a window a person can watch, in real time.
        const char* window = std::getenv("PLAYTHROUGH_WINDOW");
        const char* display = std::getenv("DISPLAY");
        const bool watched = window && *window == '1' && display && *display;
        const std::string args = std::string(watched ? "" : "--headless ") + "--res '" +
                                 std::string(GAME_TEST_BUILD_DIR) + "' --writable '" +
                                 (root / "writable").string() + "' --storage '" + (root / "storage").string() +
                                 "' --event-server " + server.base() + " --ca-file '" + server.caFile() +
                                 "' --input '" + (scripts / (script + ".txt")).string() + "' --lookup-allow '" +
                                 (scripts / "lookup_allow.txt").string() + "' --shots '" + (root / script).string() + "'";
        app_test::GameRun r = app_test::runGame(root.string(), args, true, watched);
        std::ofstream(root / (script + ".log")) << r.output;
        return r;
    }
    // The run's speed lines ("... simulated seconds per wall second"), kept in the test's
    // report: a ratio to watch, not a limit.
    void reportSpeed(const std::string& script, const app_test::GameRun& r) {
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);)
            if (line.find("simulated seconds per wall second") != std::string::npos) {
                std::printf("%s: %s\n", script.c_str(), line.c_str());
                RecordProperty(script + (line.find("frames alone") != std::string::npos ? "_frames" : "_run"), line);
            }
    }
    // The end of a run's output (the whole of it is in <folder>/<script>.log).
    static std::string tail(const app_test::GameRun& r) {
        const size_t keep = 6000;
        return r.output.size() <= keep ? r.output : "...\n" + r.output.substr(r.output.size() - keep);
    }

    fs::path root;
    tls_test::TlsTestServer server;
    bool serverUp = false;
    std::string routes = "{}";  // the server's routes (routesJson)
};

}  // namespace playthrough
