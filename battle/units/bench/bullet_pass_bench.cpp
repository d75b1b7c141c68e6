// The battle tick's bullet pass: 30 sword-effect bullets, each testing its attack box
// against 40 units' hit boxes, beside the floor of one bullet over one unit timed 1200 times
// in the same run. The counter ratio_to_floor is the pass over 1200 floors (goal: within 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "battle/units/AttackBullet.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/bench/UnitBenchWorld.h"

namespace {

// A sword-effect bullet whose fixed box lies beside the unit at `near` (tested, never hit).
AttackBullet* makeBullet(UnitTestWorld* world, B2DBodyNode* owner, eng::Vec2 near) {
    _COMBAT_SKILL_INFO s;
    s.id = "sk_bench";
    s.pattern = pattern_sword_effect;
    AttackBullet* b = AttackBullet::create();
    b->setupFromOwner(owner, s);
    b->setPosition(near);
    b->attackBox = {near + eng::Vec2{30, -10}, near + eng::Vec2{60, -10}, near + eng::Vec2{60, 10},
                    near + eng::Vec2{30, 10}};
    b->remainingTime = b->lifeTime = 1000.f;
    world->addAttackBullet(b);
    return b;
}

void BM_BulletPass(benchmark::State& state) {
    if (!std::getenv("GAME_TEST_SRC")) setenv("GAME_TEST_SRC", GAME_SOURCE_DIR, 0);
    UnitBenchWorld env;
    env.start();
    UnitTestWorld* world = env.w();
    _ST_J_HERO_INFO hero = UnitBenchWorld::makeHero("chhero_3");
    B2DBodyNode* owner = world->spawnHero(&hero, 0, {50, 50}, true);
    std::vector<B2DBodyNode*> units;
    for (int i = 0; i < 40; ++i)
        units.push_back(world->spawnMonster("chmon_weak", 1, {100.f + 80.f * float(i % 8), 100.f + 120.f * float(i / 8)}));
    std::vector<AttackBullet*> bullets;
    for (int i = 0; i < 30; ++i) bullets.push_back(makeBullet(world, owner, units[size_t(i)]->getPosition()));

    // The floor: one bullet over one unit (a world of one monster).
    UnitBenchWorld single;
    const float dt = 1.f / 60.f;
    for (auto _ : state)
        for (AttackBullet* b : bullets) b->checkBulletStateRun(dt);

    const int n = 50;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        for (AttackBullet* b : bullets) b->checkBulletStateRun(dt);
    auto t1 = std::chrono::steady_clock::now();
    env.stop();

    single.start();
    UnitTestWorld* one = single.w();
    _ST_J_HERO_INFO h1 = UnitBenchWorld::makeHero("chhero_3");
    B2DBodyNode* o1 = one->spawnHero(&h1, 0, {50, 50}, true);
    B2DBodyNode* u1 = one->spawnMonster("chmon_weak", 1, {100, 100});
    AttackBullet* b1 = makeBullet(one, o1, u1->getPosition());
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < n * 1200; ++i) b1->checkBulletStateRun(dt);
    auto t3 = std::chrono::steady_clock::now();
    single.stop();

    const double pass = std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
    const double floor = std::chrono::duration<double, std::micro>(t3 - t2).count() / n;
    state.counters["us_per_pass"] = pass;
    state.counters["us_per_1200_floors"] = floor;
    state.counters["ratio_to_floor"] = floor > 0 ? pass / floor : 0;
}
BENCHMARK(BM_BulletPass)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
