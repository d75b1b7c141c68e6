// The battle's six loading steps on the sample stage (event flags, HUD, world, maps, party and
// camera, music and tick) back to back, beside a floor measured in the same run: reading and
// deciphering the files the stage is made of (its two maps, its event script and the party's
// unit files). The loading benchmarks report their ratio to that floor; the aim is 2 or less.
// The first is a battle after a battle; the second the same after the loading scene's purge.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/Items.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/FileContainer.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/testing/HeadlessDriver.h"
#include "stage/StagePlayScene.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kStage = "stga0_0";
const char* const kParty[] = {"chhero_3", "chhero_10", "chhero_17", "chmerce_7"};

std::unique_ptr<eng::HeadlessDriver> g_driver;
double g_floorSeconds = 0.0;

// The sample content as a player's first slot has it: tables, act documents, a party of four.
bool setUpOnce() {
    static int ready = -1;
    if (ready >= 0) return ready == 1;
    ready = 0;
    const fs::path build = GAME_BENCH_BUILD_DIR;
    if (!fs::exists(build / "Res" / "data")) return false;
    std::string tmpl = (fs::temp_directory_path() / "stage_bench_XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false;
    auto* files = eng::FileUtils::getInstance();
    files->setSearchPaths({build.string() + "/"});
    files->setWritablePath(std::string(buf.data()) + "/");
    eng::UserDefault::getInstance()->setFilePath(std::string(buf.data()) + "/UserDefault.xml");
    eng::setLogLevel(eng::LogLevel::Error);
    initPlayHeroSlotInfo();
    getPlayHeroSlotInfo()->heroId = kParty[0];
    getPlayHeroSlotInfo()->slot = 0;
    for (const auto& e : fs::directory_iterator(build / "Res" / "data"))
        GameFileDataInfo::getInstance()->loadTable(e.path().stem().string());
    GameFileDataInfo::getInstance()->loadLocalKeyStringData();
    loadDic();
    initGuild();
    initGameItemFile();
    initGameProgress();
    GameStatistic::getInstance()->loadStatisticInfo();
    GameStatistic::getInstance()->setPlaySlotInfo(0);
    loadAllActGameData();
    setCurrentAct("act_id_0");
    for (const char* id : kParty) addHeroToBand(id, 1);
    getGuildInfo()->maxCombatHero = 4;
    loadPartyList();
    for (int i = 1; i < 4; ++i) addHeroToParty(getBandHeroAt(i));
    g_driver = std::make_unique<eng::HeadlessDriver>();
    ready = 1;
    return true;
}

void BM_StageFilesFloor(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("the built content pack is missing");
        return;
    }
    const _ST_STAGE_OBJECT* stage = getStageObjectP(kStage);
    std::vector<std::string> maps;
    for (const auto& m : stage->map.maps) maps.push_back("Res/map/" + m.id);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        size_t bytes = 0;
        for (const std::string& m : maps) bytes += eng::FileUtils::getInstance()->getDataFromFile(m).size();
        std::string text;
        getFileDataString("Res/map/" + stage->map.event, text);
        bytes += text.size();
        for (const char* id : kParty) {
            getFileDataString("Res/unitJson/" + getJHeroFilePathWithID(id), text);
            bytes += text.size();
        }
        benchmark::DoNotOptimize(bytes);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    g_floorSeconds = total / double(state.iterations());
}
BENCHMARK(BM_StageFilesFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

// purgeFirst: the loading scene's purge (allCleanupMemory) before every battle, untimed, so
// the steps find no parsed layout, map, skeleton, font or texture of the battle before.
void runSixLoadingSteps(benchmark::State& state, bool purgeFirst) {
    if (!setUpOnce()) {
        state.SkipWithError("the built content pack is missing");
        return;
    }
    double total = 0.0;
    std::array<double, 6> stepSeconds{};
    for (auto _ : state) {
        if (purgeFirst) allCleanupMemory();
        setStagePlay(kStage, PLAY_STAGE);
        eng::Scene* scene = StagePlayScene::createScene();
        g_driver->runScene(scene);
        auto* battle = dynamic_cast<StagePlayScene*>(scene->getChildByTag(StagePlayScene::kSceneTag));
        const auto start = std::chrono::steady_clock::now();
        bool ok = battle != nullptr;
        for (int step = 1; ok && step <= 6; ++step) {
            const auto t0 = std::chrono::steady_clock::now();
            ok = battle->playDataLoaing(step);
            stepSeconds[size_t(step - 1)] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the sample stage did not load");
            break;
        }
        state.SetIterationTime(s);
        total += s;
        g_driver->runScene(eng::Scene::create());  // the battle goes
    }
    if (state.iterations() == 0) return;
    const double n = double(state.iterations());
    for (size_t i = 0; i < stepSeconds.size(); ++i)
        state.counters["step" + std::to_string(i + 1) + "_us"] = stepSeconds[i] / n * 1e6;
    if (g_floorSeconds > 0.0) state.counters["ratio_to_floor"] = total / n / g_floorSeconds;
}
void BM_SixLoadingSteps(benchmark::State& state) { runSixLoadingSteps(state, false); }
void BM_SixLoadingStepsAfterThePurge(benchmark::State& state) { runSixLoadingSteps(state, true); }
BENCHMARK(BM_SixLoadingSteps)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixLoadingStepsAfterThePurge)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engine and the game's singletons go before the program's statics do.
    g_driver.reset();
    GameMsgEvent::destroyInstance();
    GameStatistic::destroyInstance();
    GameFileDataInfo::destroyInstance();
    return 0;
}
