// The battle frame on a headless, seeded battle of 4 heroes, 40 monsters and 100 flying bullets
// at 1/60 s frames. Beside the frames the same run times a bare Box2D world holding copies of
// the battle's bodies (shapes, filters, positions) stepped as often: the counters give the
// simulated seconds per wall second and the frame's cost as a ratio to the bare step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/world/TileMapCombineNode.h"
#include "engine/base/Ref.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kHeroes = 4, kMonsters = 40, kBullets = 100;

struct Battle {
    eng::RefPtr<TileMapCombineNode> world;
    std::vector<eng::RefPtr<AttackBullet>> bullets;
};

B2DBodyNode* makeUnit(TileMapCombineNode* world, int kind, eng::Vec2 at, bool leader) {
    B2DBodyNode* u = B2DBodyNode::create();
    u->kind = kind;
    u->leader = leader;
    u->bodyScale = 40.f;
    u->combat.hp = u->combat.maxHp = 100.f;
    u->setWorld(world);
    u->setPosition(at);
    u->spawnPoint = u->secondPoint = u->thirdPoint = at;
    u->index = world->nextUnitSerial();
    world->addChild(u, world->zOrderForY(at.y));
    u->setB2DBody(world->getPhysicsWorld(), -1);
    if (kind == UNIT_KIND_HERO) world->appendHero(u);
    else world->appendMonster(u);
    return u;
}

std::unique_ptr<Battle> makeBattle(unsigned seed) {
    auto battle = std::make_unique<Battle>();
    battle->world = TileMapCombineNode::create();
    TileMapCombineNode* w = battle->world.get();
    w->createPhysicsWorld();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(0.f, 1600.f), y(0.f, 1200.f), angle(0.f, 360.f);
    for (int i = 0; i < kHeroes; ++i) makeUnit(w, UNIT_KIND_HERO, {x(rng), y(rng)}, i == 0);
    for (int i = 0; i < kMonsters; ++i) makeUnit(w, UNIT_KIND_MONSTER, {x(rng), y(rng)}, false);
    for (int i = 0; i < kBullets; ++i) {
        AttackBullet* b = AttackBullet::create();
        b->setWorld(w);
        b->skill.pattern = pattern_bullet;
        b->skill.speed = 3.f;
        b->travel = b->remainingTime = b->lifeTime = 1e9f;  // they fly for the whole run
        b->facing = angle(rng);
        b->ownerKind = UNIT_KIND_HERO;
        b->setPosition(x(rng), y(rng));
        w->addAttackBullet(b);
        battle->bullets.emplace_back(b);
    }
    return battle;
}

// A bare world with copies of the battle's bodies.
std::unique_ptr<b2World> copyBodies(b2World* from) {
    auto to = std::make_unique<b2World>(b2Vec2(0.f, 0.f));
    to->SetAllowSleeping(true);
    to->SetContinuousPhysics(true);
    for (b2Body* b = from->GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        b2Body* c = to->CreateBody(&def);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.filter = f->GetFilterData();
            fd.friction = f->GetFriction();
            fd.density = f->GetDensity();
            c->CreateFixture(&fd);
        }
    }
    return to;
}

void BM_BattleTick(benchmark::State& state) {
    auto battle = makeBattle(17);
    TileMapCombineNode* w = battle->world.get();
    const std::vector<int> noKeys;
    int frames = 0;
    for (auto _ : state) {
        w->IsometricTileMapTick(nullptr, kFrame, noKeys);
        ++frames;
    }
    if (w->attackBullets().size() != size_t(kBullets)) state.SkipWithError("bullets were lost");
    // The same number of frames of the tick and of the bare step, timed here so that the
    // ratio comes from one run.
    const int n = 300;
    auto fresh = makeBattle(17);
    auto bare = copyBodies(fresh->world->getPhysicsWorld());
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fresh->world->IsometricTileMapTick(nullptr, kFrame, noKeys);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) bare->Step(kFrame, 8, 3);
    auto t2 = std::chrono::steady_clock::now();
    const double tick = std::chrono::duration<double>(t1 - t0).count();
    const double step = std::chrono::duration<double>(t2 - t1).count();
    state.counters["sim_s_per_wall_s"] = tick > 0 ? n * double(kFrame) / tick : 0;
    state.counters["ratio_to_bare_step"] = step > 0 ? tick / step : 0;
    state.counters["frames"] = frames;
    eng::AutoreleasePool::instance().drain();
}
BENCHMARK(BM_BattleTick)->Unit(benchmark::kMicrosecond);

}  // namespace
