// A seeded skirmish on the sample stage driven by the units' own AI through the battle tick:
// the party of three follows its leader in formation, the leader attacks the monster the
// player's tap marked, the monsters see, chase and attack, and every monster dies and
// vanishes with its gold and statistics accounted for.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/world/tests/BattleTickTestSupport.h"
#include "data/records/HeroStats.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"
#include "data/util/PhysicsUtils.h"

using eng::Vec2;
using world_test::saveFormation;

namespace {

constexpr float kFrame = 1.f / 60.f;

class AiSkirmishTest : public world_test::BattleTickTest {
protected:
    void SetUp() override {
        BattleTickTest::SetUp();
        for (_ST_J_HERO_INFO& h : heroes_) {
            h.finalAttr.fill(0.f);
            h.finalAttr[ATTR_HITPOINT] = 2500.f;
            h.finalAttr[ATTR_MANAPOINT] = 500.f;
            h.finalAttr[ATTR_MOVE_SPEED] = 10.f;  // 320 px a second
            h.finalAttr[4] = 30.f;                 // attack_normal: a few hits a slime
            h.attrTable.clear();
            h.attrTable.emplace("hitpoint", 2500.f);
            h.attrTable.emplace("manapoint", 500.f);
        }
    }
    void TearDown() override {
        game_seams::seedRandom(std::nullopt);
        BattleTickTest::TearDown();
    }
    TileMapCombineNode* start(const std::string& stageId) {
        if (!BattleTickTest::build(stageId)) return nullptr;
        driver_->runScene(scene_.get());
        return world_;
    }
    // One frame of the battle scene: the tick, then the engine (actions, animations, events).
    void frame() {
        world_->IsometricTileMapTick(input_, kFrame, {});
        driver_->step(1);
    }
    std::vector<B2DBodyNode*> monsters() const {
        return std::vector<B2DBodyNode*>(world_->monsterList().begin(), world_->monsterList().end());
    }
    // The gold the HUD was told of.
    int goldShown() const {
        int sum = 0;
        for (const std::string& c : input_->RecordingUnitScene::calls)
            if (c.rfind("gold:", 0) == 0) sum += std::stoi(c.substr(5));
        return sum;
    }
};

}  // namespace

TEST_F(AiSkirmishTest, ThePartyFightsTheSampleStageToTheLastMonster) {
    game_seams::seedRandom(1234);
    saveFormation({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 0);
    ASSERT_NE(start("stg_test_0"), nullptr);
    B2DBodyNode* l = world_->getHeroLeaderB2DBodyNode();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(world_->heroList().size(), 3u);
    const std::vector<B2DBodyNode*> foes = monsters();
    ASSERT_EQ(foes.size(), 2u);
    std::vector<eng::WeakRef<B2DBodyNode>> watched(foes.begin(), foes.end());
    // The player picks the farther monster: the leader walks to it and attacks it.
    B2DBodyNode* picked = foes[0];
    for (B2DBodyNode* m : foes)
        if (distanceP1toP2(m->getPosition(), l->getPosition()) > distanceP1toP2(picked->getPosition(), l->getPosition()))
            picked = m;
    // The player's tap on it marks it.
    input_->touchEnd = insideTouchBox(picked);
    world_->checkMapTouchRun();
    ASSERT_EQ(l->ai()->target.get(), picked);
    ASSERT_TRUE(world_->isTargetMarkerVisible());
    bool leaderAttackedPick = false, monsterChased = false, monsterAttacked = false;
    const float partyHp = [&] {
        float s = 0.f;
        for (B2DBodyNode* h : world_->heroList()) s += h->combat.hp;
        return s;
    }();
    // The tick takes a vanished monster off the map: what it was paid for is kept here.
    std::vector<int> combos(foes.size(), 0), goldGrades(foes.size(), 0);
    std::vector<bool> vanished(foes.size(), false);
    for (int i = 0; i < 60 * 60; ++i) {
        frame();
        if (l->ai()->state == AI_STAT_ATTACK && l->ai()->target.get() == picked) leaderAttackedPick = true;
        for (size_t k = 0; k < watched.size(); ++k) {
            B2DBodyNode* m = watched[k].get();
            if (!m) {
                vanished[k] = true;
                continue;
            }
            monsterChased = monsterChased || m->ai()->state == AI_STAT_MOVE_TARGET;
            monsterAttacked = monsterAttacked || m->ai()->state == AI_STAT_ATTACK;
            combos[k] = m->killCombo;
            goldGrades[k] = m->combat.goldGrade;
            if (m->ai()->state == AI_STAT_VANISH) vanished[k] = !m->isVisible();
        }
        if (std::all_of(vanished.begin(), vanished.end(), [](bool v) { return v; })) break;
    }
    // Once the field is clear the followers take their formation places again.
    for (int i = 0; i < 600; ++i) frame();
    for (B2DBodyNode* h : world_->heroList()) {
        if (h == l) continue;
        const Vec2 place = l->getPosition() + world_->formationOffset(h->partySlot);
        EXPECT_LT(distanceP1toP2(h->getPosition(), place), 60.f) << h->unitId;
    }
    EXPECT_TRUE(leaderAttackedPick);
    EXPECT_TRUE(monsterChased);
    EXPECT_TRUE(monsterAttacked);
    float partyHpNow = 0.f;
    for (B2DBodyNode* h : world_->heroList()) {
        partyHpNow += h->combat.hp;
        EXPECT_NE(h->ai()->state, AI_STAT_DEAD) << h->unitId;
    }
    EXPECT_LT(partyHpNow, partyHp);  // the monsters landed their attacks
    int paid = 0;
    const int grade = std::max(1, input_->stage.condition.grade);
    for (size_t k = 0; k < foes.size(); ++k) {
        EXPECT_TRUE(vanished[k]) << k;
        EXPECT_GT(combos[k], 0) << k;
        paid += GameAINode::vanishGold(combos[k], grade, goldGrades[k], false);
    }
    EXPECT_TRUE(world_->monsterList().empty()) << "the vanished left the map";
    EXPECT_EQ(input_->record().gold, paid);
    EXPECT_EQ(goldShown(), paid);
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
    ASSERT_NE(start("stg_test_boss"), nullptr);
    for (const char* p : {"BMP1", "BMP2", "BMP3", "BMP4", "BAP1", "BAP2", "BAP3", "BAP4", "BAP11", "BAP12", "BAP13",
                          "BAP14", "BAP15", "BAP16", "P100"}) {
        const Vec2 at = world_->getDummyObjectPosition(p);
        EXPECT_FALSE(at.x == 0.f && at.y == 0.f) << p;
    }
    B2DBodyNode* boss = nullptr;
    for (B2DBodyNode* m : world_->monsterList())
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
        ai->gameAiUpdate(kFrame, world_, boss);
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
            ai->changeAiStat(world_, boss, AI_STAT_IDLE);
            ai->idleStay = 0.f;
        }
        driver_->step(1);
    }
    EXPECT_GE(walks, 2);
    for (const std::string& p : points) EXPECT_TRUE(p == "BMP1" || p == "BMP2" || p == "BMP3") << p;
    for (size_t i = 1; i < points.size(); ++i) EXPECT_NE(points[i], points[i - 1]);
    EXPECT_TRUE(foughtAfterWalk);
}
