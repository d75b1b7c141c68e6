/*
 * Builds the content pack into a temporary folder for a whole suite, then gives each test newly
 * loaded tables, a running headless scene and a world on it. SetUpTestSuite must come before
 * SetUp, which reads the tables from the folder it made. The folder and the saved search paths are
 * file-level state shared by all fixtures, so one fixture must be torn down before another is
 * started.
 */
#include "battle/units/testing/UnitTestContent.h"

#include <cstdlib>
#include <filesystem>

#include "data/store/Container.h"
#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/util/GameSeams.h"
#include "data/store/PlayHeroSlot.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tools/pack/ContentPack.h"

namespace fs = std::filesystem;

namespace {
fs::path g_root;  // the temporary folder holding Res/
std::vector<std::string> g_savedPaths;
}  // namespace

void UnitTestContent::SetUpTestSuite() {
    // Checked first because the path below is built from this pointer; a failed ASSERT returns
    // from the function at once.
    const char* src = std::getenv("GAME_TEST_SRC");
    ASSERT_NE(src, nullptr) << "GAME_TEST_SRC must name the source tree";
    std::string tmpl = (fs::temp_directory_path() / "unit_test_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy of the name.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    g_root = buf.data();
    pack::BuildReport report;
    ASSERT_TRUE(pack::buildContent(fs::path(src) / "content", g_root / "Res", &report))
        << (report.errors.empty() ? "" : report.errors.front());
}

void UnitTestContent::TearDownTestSuite() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the teardown.
    fs::remove_all(g_root, ec);
}

void UnitTestContent::SetUp() {
    auto* fu = eng::FileUtils::getInstance();
    g_savedPaths = fu->getSearchPaths();
    // The override folder is listed ahead of the built pack, so a table written by putTable is
    // meant to win over the built one.
    fu->setSearchPaths({(g_root / "override").string() + "/", g_root.string() + "/"});
    fu->setWritablePath(g_root.string() + "/");
    eng::UserDefault::getInstance()->setFilePath((g_root / "UserDefault.xml").string());
    initPlayHeroSlotInfo();
    // Dropped before loading so that no table of an earlier test is left; each file is then loaded
    // by its name without the extension.
    GameFileDataInfo::destroyInstance();
    for (const auto& e : fs::directory_iterator(g_root / "Res" / "data"))
        GameFileDataInfo::getInstance()->loadTable(e.path().stem().string());
    loadDic();
    initGameItemFile();
    game_seams::seedRandom(1234u);
    driver = std::make_unique<eng::HeadlessDriver>();
    stage = eng::Scene::create();
    driver->runScene(stage);
    world = std::make_unique<UnitTestWorld>(stage);
}

void UnitTestContent::TearDown() {
    // The world goes before the driver, the reverse of SetUp, as it was built on the scene the
    // driver runs.
    world.reset();
    driver.reset();
    initGameItemFile();
    for (const char* m : {"emblem_id_3", "emblem_id_4", "emblem_id_6", "emblem_id_7"})
        GamePlayCommonInfo::getInstance()->setMedalOwned(m, false);
    std::error_code ec;
    // Removes only the replaced tables; Res/ stays for the next test of the suite.
    fs::remove_all(g_root / "override", ec);
    GameFileDataInfo::destroyInstance();
    gameDic.clear();
    eng::FileUtils::getInstance()->setSearchPaths(g_savedPaths);
    eng::FileUtils::getInstance()->purgeCachedEntries();
    eng::UserDefault::destroyInstance();
    game_seams::seedRandom(std::nullopt);
}

void UnitTestContent::frames(int n) { driver->step(n); }

void UnitTestContent::putTable(const std::string& name, const std::string& text) {
    fs::path p = g_root / "override" / "Res" / "data" / (name + ".csv");
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(localDataFileSave(p.string(), text));
    // Purged between the write and the load so the reload does not rely on entries cached before
    // the override existed.
    eng::FileUtils::getInstance()->purgeCachedEntries();
    ASSERT_TRUE(GameFileDataInfo::getInstance()->loadTable(name));
}

// Only the level field follows the argument: a level 1 and a level 10 hero both get 250 hit points
// and 30 attack. Attributes not set here are zero.
_ST_J_HERO_INFO UnitTestContent::makeHero(const std::string& heroId, int level) {
    _ST_J_HERO_INFO h;
    resetJHeroInfo(&h);
    h.heroId = heroId;
    h.party = 1;
    h.level = level;
    h.exp = 5.f;
    h.maxExp = 100.f;
    h.finalAttr.fill(0.f);
    h.finalAttr[ATTR_HITPOINT] = 250.f;
    h.finalAttr[ATTR_MANAPOINT] = 80.f;
    h.finalAttr[ATTR_ATTACK_NORMAL] = 30.f;
    h.finalAttr[ATTR_MOVE_SPEED] = 5.f;
    h.attrTable.clear();
    // Repeats the two values set in finalAttr above; change both places together.
    h.attrTable.emplace("hitpoint", 250.f);
    h.attrTable.emplace("manapoint", 80.f);
    h.opslotcount = 2;
    return h;
}
