// A seeded skirmish on the sample stage driven by the units' own AI: a small frame loop that
// steps every unit's AI, the physics world (with the nodes following their bodies) and the
// bullets. The party of three follows its leader in formation, the leader attacks the
// monster picked with the target marker, the monsters see, chase and attack, and every
// monster dies and vanishes with its gold and statistics accounted for.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/world/tests/BattleHostTestSupport.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"
#include "data/util/PhysicsUtils.h"

using eng::Vec2;
using world_test::BattleWorldTest;
using world_test::saveFormation;

namespace {

constexpr float kFrame = 1.f / 60.f;

// The battle host as the units see it: the play record and the gold the HUD was told of.
class SkirmishHost : public world_test::RecordingBattleHost, public UnitScene {
public:
    BattleSceneRecord& record() override { return record_; }
    bool hasHud() const override { return true; }
    void hudCheckWeeklyTargetInfo(const std::string&) override {}
    void showFeedbackMessage(const std::string&) override {}
    void releaseBattleResources(int) override {}
    void showGetGoldInfo(int gold, int) override { goldShown += gold; }
    const OPTION_DATA* hudOptions() const override { return &options; }
    int goldShown = 0;
    OPTION_DATA options;

private:
    BattleSceneRecord record_;
};

// What the battle tick brings to the world (the aim markers and the bullet list), kept here
// until it lands.
class SkirmishWorld : public TileMapCombineNode {
public:
    bool isTargetMarkerVisible() const override { return markerOn; }
    UnitAimMarkers* aimMarkers() override { return &aim; }
    UnitKillCombo* killComboRecord() override { return &combo; }
    void addAttackBullet(AttackBullet* b) override {
        if (!b) return;
        bullets.emplace_back(b);
        if (!b->getParent()) addChild(b, 0);
    }
    bool markerOn = false;
    UnitAimMarkers aim;
    UnitKillCombo combo;
    std::vector<eng::RefPtr<AttackBullet>> bullets;
};

class AiSkirmishTest : public BattleWorldTest {
protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        for (const char* id : {"chhero_3", "chhero_10", "chhero_17"}) heroes_.push_back(hero(id));
        for (auto& h : heroes_) getPartyListP()->push_back(&h);
    }
    void TearDown() override {
        game_seams::seedRandom(std::nullopt);
        BattleWorldTest::TearDown();
    }
    static _ST_J_HERO_INFO hero(const std::string& heroId) {
        _ST_J_HERO_INFO h;
        resetJHeroInfo(&h);
        h.heroId = heroId;
        h.party = 1;
        h.level = 10;
        h.finalAttr.fill(0.f);
        h.finalAttr[ATTR_HITPOINT] = 2500.f;
        h.finalAttr[ATTR_MANAPOINT] = 500.f;
        h.finalAttr[ATTR_MOVE_SPEED] = 10.f;  // 320 px a second
        h.finalAttr[4] = 30.f;                 // attack_normal: a few hits a slime
        h.attrTable.clear();
        h.attrTable.emplace("hitpoint", 2500.f);
        h.attrTable.emplace("manapoint", 500.f);
        return h;
    }
    SkirmishWorld* build(const std::string& stageId) {
        setStagePlay(stageId, PLAY_STAGE);
        getStagePlayP()->stageId = stageId;
        getStagePlayP()->playType = PLAY_STAGE;
        scene_ = eng::Scene::create();
        host = eng::createAutoreleased<SkirmishHost>();
        scene_->addChild(host, 0, kScreenTag);
        host->holder = eng::Node::create();
        host->addChild(host->holder);
        world = eng::createAutoreleased<SkirmishWorld>();
        host->world = world;
        host->holder->addChild(world);
        for (eng::Node** n : {&world->aim.ball, &world->aim.base, &world->aim.targetMarker}) {
            *n = eng::Node::create();
            world->addChild(*n);
        }
        if (!world->loadIsolTileMap()) return nullptr;
        driver_->runScene(scene_.get());
        return world;
    }
    // One frame: every unit's AI, the physics step with the nodes on their bodies, the
    // bullets, then the engine (actions, animations and their events).
    void frame() {
        B2DBodyNode* l = world->getHeroLeaderB2DBodyNode();
        elapsed += kFrame;
        if (l && trail <= elapsed) {
            l->secondPoint = l->getPosition();
            trail = elapsed + 0.8f;
        }
        if (l && l->ai() && l->ai()->state != AI_STAT_MOVE) l->thirdPoint = l->getPosition();
        if (l && l->ai() && l->ai()->target.get()) world->aim.targetMarker->setPosition(l->ai()->target.get()->getPosition());
        std::vector<B2DBodyNode*> units(world->heroList());
        units.insert(units.end(), world->monsterList().begin(), world->monsterList().end());
        for (B2DBodyNode* u : units)
            if (u->ai()) u->ai()->gameAiUpdate(kFrame, world, u);
        // The nodes lead (move actions, straight walks); the step keeps the bodies apart.
        for (B2DBodyNode* u : units)
            if (u->body && u->body->GetType() != b2_staticBody) b2BodySetTransform(u->body, u);
        world->getPhysicsWorld()->Step(kFrame, 8, 3);
        for (B2DBodyNode* u : units)
            if (u->body && u->body->GetType() != b2_staticBody) {
                const Vec2 p{u->body->GetPosition().x * 32.f, u->body->GetPosition().y * 32.f};
                u->setPosition(p);
                u->spawnPoint = p;
            }
        for (size_t i = 0; i < world->bullets.size(); ++i) world->bullets[i]->checkBulletStateRun(kFrame);
        std::erase_if(world->bullets, [](const eng::RefPtr<AttackBullet>& b) { return b->isSpent(); });
        if (world->combo.timer > 0.f) world->combo.timer -= kFrame;
        driver_->step(1);
    }
    std::vector<B2DBodyNode*> monsters() const {
        return std::vector<B2DBodyNode*>(world->monsterList().begin(), world->monsterList().end());
    }

    std::vector<_ST_J_HERO_INFO> heroes_;
    SkirmishHost* host = nullptr;
    SkirmishWorld* world = nullptr;
    float elapsed = 0.f, trail = 0.f;
};

}  // namespace

TEST_F(AiSkirmishTest, ThePartyFightsTheSampleStageToTheLastMonster) {
    game_seams::seedRandom(1234);
    saveFormation({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 0);
    ASSERT_NE(build("stg_test_0"), nullptr);
    B2DBodyNode* l = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(world->heroList().size(), 3u);
    const std::vector<B2DBodyNode*> foes = monsters();
    ASSERT_EQ(foes.size(), 2u);
    std::vector<eng::WeakRef<B2DBodyNode>> watched(foes.begin(), foes.end());
    // The player picks the farther monster: the leader walks to it and attacks it.
    B2DBodyNode* picked = foes[0];
    for (B2DBodyNode* m : foes)
        if (distanceP1toP2(m->getPosition(), l->getPosition()) > distanceP1toP2(picked->getPosition(), l->getPosition()))
            picked = m;
    l->ai()->target = picked;
    world->markerOn = true;
    bool leaderAttackedPick = false, monsterChased = false, monsterAttacked = false;
    const float partyHp = [&] {
        float s = 0.f;
        for (B2DBodyNode* h : world->heroList()) s += h->combat.hp;
        return s;
    }();
    for (int i = 0; i < 60 * 60; ++i) {
        frame();
        if (l->ai()->state == AI_STAT_ATTACK && l->ai()->target.get() == picked) leaderAttackedPick = true;
        for (auto& w : watched)
            if (B2DBodyNode* m = w.get()) {
                monsterChased = monsterChased || m->ai()->state == AI_STAT_MOVE_TARGET;
                monsterAttacked = monsterAttacked || m->ai()->state == AI_STAT_ATTACK;
            }
        if (picked->ai()->state >= AI_STAT_DEAD) world->markerOn = false;
        const bool allGone = std::all_of(watched.begin(), watched.end(), [](const eng::WeakRef<B2DBodyNode>& w) {
            return !w.get() || w.get()->ai()->state == AI_STAT_VANISH;
        });
        if (allGone) break;
    }
    // Once the field is clear the followers take their formation places again.
    for (int i = 0; i < 600; ++i) frame();
    for (B2DBodyNode* h : world->heroList()) {
        if (h == l) continue;
        const Vec2 place = l->getPosition() + world->formationOffset(h->partySlot);
        EXPECT_LT(distanceP1toP2(h->getPosition(), place), 60.f) << h->unitId;
    }
    EXPECT_TRUE(leaderAttackedPick);
    EXPECT_TRUE(monsterChased);
    EXPECT_TRUE(monsterAttacked);
    float partyHpNow = 0.f;
    for (B2DBodyNode* h : world->heroList()) {
        partyHpNow += h->combat.hp;
        EXPECT_NE(h->ai()->state, AI_STAT_DEAD) << h->unitId;
    }
    EXPECT_LT(partyHpNow, partyHp);  // the monsters landed their attacks
    int paid = 0;
    for (auto& w : watched) {
        B2DBodyNode* m = w.get();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->ai()->state, AI_STAT_VANISH);
        EXPECT_FALSE(m->isVisible());
        EXPECT_GT(m->killCombo, 0);
        // Stage grade 1 (no stage record in the HUD), the slime's gold grade.
        paid += GameAINode::vanishGold(m->killCombo, 1, m->combat.goldGrade, false);
    }
    EXPECT_EQ(host->record().gold, paid);
    EXPECT_EQ(host->goldShown, paid);
    EXPECT_GT(paid, 0);
    const _STATISTIC_HERO_SLOT_INFO* stats = GameStatistic::getInstance()->current();
    ASSERT_NE(stats, nullptr);
    auto unit = std::find_if(stats->unit_info.begin(), stats->unit_info.end(),
                             [](const _STATISTIC_UNIT_INFO& u) { return u.unit_id == "chmon_slime"; });
    ASSERT_NE(unit, stats->unit_info.end());
    EXPECT_EQ(unit->dead_num, 2);
    EXPECT_GE(unit->create_num, 2);
}

TEST_F(AiSkirmishTest, TheColossusOfTheBossMapAlternatesWalkingBetweenItsPointsAndFighting) {
    game_seams::seedRandom(77);
    saveFormation({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 0);
    ASSERT_NE(build("stg_test_boss"), nullptr);
    for (const char* p : {"BMP1", "BMP2", "BMP3", "BMP4", "BAP1", "BAP2", "BAP3", "BAP4", "BAP11", "BAP12", "BAP13",
                          "BAP14", "BAP15", "BAP16", "P100"}) {
        const Vec2 at = world->getDummyObjectPosition(p);
        EXPECT_FALSE(at.x == 0.f && at.y == 0.f) << p;
    }
    B2DBodyNode* boss = nullptr;
    for (B2DBodyNode* m : world->monsterList())
        if (m->unitId == "chmon_dfboss1") boss = m;
    ASSERT_NE(boss, nullptr);
    ASSERT_TRUE(boss->boss);
    // Only the boss acts (no bullets are stepped): the party stands as its target.
    bool walked = false, foughtAfterWalk = false;
    int walks = 0;
    std::vector<std::string> points;
    for (int i = 0; i < 60 * 60 && !(walks >= 2 && foughtAfterWalk); ++i) {
        GameAINode* ai = boss->ai();
        const int before = ai->state;
        ai->gameAiUpdate(kFrame, world, boss);
        if (ai->state == AI_STAT_COERCIVE_MOVE && before != AI_STAT_COERCIVE_MOVE) {
            walked = true;
            ++walks;
            points.push_back(ai->bossMovePoint);
        }
        if (walked && ai->bossMoveParity == 0 && ai->state == AI_STAT_ATTACK) foughtAfterWalk = true;
        // The boss ends each attack at once.
        if (ai->state == AI_STAT_ATTACK) {
            boss->skillNode()->currentSkill = nullptr;
            boss->skillNode()->clearRunQueue();
            ai->changeAiStat(world, boss, AI_STAT_IDLE);
            ai->idleStay = 0.f;
        }
        driver_->step(1);
    }
    EXPECT_GE(walks, 2);
    for (const std::string& p : points) EXPECT_TRUE(p == "BMP1" || p == "BMP2" || p == "BMP3") << p;
    for (size_t i = 1; i < points.size(); ++i) EXPECT_NE(points[i], points[i - 1]);
    EXPECT_TRUE(foughtAfterWalk);
}
