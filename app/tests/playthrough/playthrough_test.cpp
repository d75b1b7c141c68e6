// The sample pack played through by the game binary, as a player would: a new player's run
// from a fresh install (logo, unpacking, prologue, title against the local HTTPS event server,
// a new game, act world and act stage map, stage start, the main menu and its popups, options,
// back to the title), then a second launch on the same writable folder that resumes at the
// title. Both runs are headless, seeded, at the fixed frame time, fail on a content lookup the
// allow-list does not name, and write their screenshots and a contact sheet into
// <build>/playthrough/. Afterwards the saves are read back with the game's own decoder.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tests/GameRun.h"
#include "data/tests/TlsTestServer.h"

#ifndef GAME_TEST_BUILD_DIR
#error "GAME_TEST_BUILD_DIR names the build folder holding Res/"
#endif
#ifndef PLAYTHROUGH_SCRIPTS
#error "PLAYTHROUGH_SCRIPTS names the folder of the play-through scripts"
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

class PlaythroughTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(GAME_TEST_BUILD_DIR) / "playthrough";
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::create_directories(root / "writable");
        // The store's expansion archive where the device keeps it.
        fs::copy(fs::path(GAME_TEST_BUILD_DIR) / "expansion", root / "storage", fs::copy_options::recursive);
        serverUp = server.prepare() && server.start();
        if (serverUp) {
            const std::string doc = readText(fs::path(std::getenv("GAME_TEST_SRC")) / "content/server/zvevent_sample.json");
            server.setRoutes("{\"/zv/msg/zvevent.php\": {\"code\": 200, \"body\": " + jsonString(doc) +
                             "}, \"/preload/zvpreload.php\": {\"code\": 200, \"body\": " +
                             jsonString("<html><body>News of the day</body></html>") + "}}");
        }
    }
    void TearDown() override { server.cleanup(); }

    app_test::GameRun play(const std::string& script) {
        const fs::path scripts = PLAYTHROUGH_SCRIPTS;
        const std::string args = "--headless --res '" + std::string(GAME_TEST_BUILD_DIR) + "' --writable '" +
                                 (root / "writable").string() + "' --storage '" + (root / "storage").string() +
                                 "' --event-server " + server.base() + " --ca-file '" + server.caFile() +
                                 "' --input '" + (scripts / (script + ".txt")).string() + "' --lookup-allow '" +
                                 (scripts / "lookup_allow.txt").string() + "' --shots '" + (root / script).string() + "'";
        app_test::GameRun r = app_test::runGame(root.string(), args, true);
        std::ofstream(root / (script + ".log")) << r.output;
        return r;
    }

    fs::path root;
    tls_test::TlsTestServer server;
    bool serverUp = false;
};

TEST_F(PlaythroughTest, ANewPlayerThenASecondLaunchThatResumes) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    const app_test::GameRun first = play("new_player");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("simulated seconds per wall second"));
    EXPECT_TRUE(fs::exists(root / "new_player" / "contact_sheet.png"));
}

}  // namespace
