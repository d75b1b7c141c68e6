// One AI frame of 50 monsters chasing the party beside the frame of 5 of them, measured in
// the same run. The counter ratio_to_floor is the 50-monster frame over the 5-monster frame
// (goal: within twice 10, that is 20: the frame grows no faster than the monsters).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "battle/units/GameAINode.h"
#include "battle/units/bench/UnitBenchWorld.h"

namespace {

// Monsters in a ring around the hero, in sight and out of reach, each chasing it.
std::vector<B2DBodyNode*> chasers(UnitTestWorld* world, B2DBodyNode* hero, int n) {
    std::vector<B2DBodyNode*> out;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        const eng::Vec2 at = hero->getPosition() + eng::Vec2{std::cos(a), std::sin(a)} * (200.f + float(i % 5) * 10.f);
        B2DBodyNode* m = world->spawnMonster("chmon_test", 1, at);
        m->ai()->target = hero;
        m->ai()->changeAiStat(world, m, AI_STAT_MOVE_TARGET);
        m->ai()->alert = false;
        out.push_back(m);
    }
    return out;
}

double frameMicros(UnitTestWorld* world, const std::vector<B2DBodyNode*>& units, int frames) {
    const float dt = 1.f / 60.f;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        for (B2DBodyNode* u : units) u->ai()->gameAiUpdate(dt, world, u);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / frames;
}

void BM_AiFrameChasers(benchmark::State& state) {
    if (!std::getenv("GAME_TEST_SRC")) setenv("GAME_TEST_SRC", GAME_SOURCE_DIR, 0);
    UnitBenchWorld env;
    env.start();
    UnitTestWorld* world = env.w();
    world->routableMax = {20000.f, 20000.f};
    _ST_J_HERO_INFO hero = UnitBenchWorld::makeHero("chhero_3");
    B2DBodyNode* h = world->spawnHero(&hero, 0, {2000, 2000}, true);
    const std::vector<B2DBodyNode*> many = chasers(world, h, 50);
    const std::vector<B2DBodyNode*> few(many.begin(), many.begin() + 5);
    const float dt = 1.f / 60.f;
    for (auto _ : state)
        for (B2DBodyNode* u : many) u->ai()->gameAiUpdate(dt, world, u);
    const double frame50 = frameMicros(world, many, 200);
    const double frame5 = frameMicros(world, few, 200);
    env.stop();
    state.counters["us_per_frame_50"] = frame50;
    state.counters["us_per_frame_5"] = frame5;
    state.counters["ratio_to_floor"] = frame5 > 0 ? frame50 / frame5 : 0;
}
BENCHMARK(BM_AiFrameChasers)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
