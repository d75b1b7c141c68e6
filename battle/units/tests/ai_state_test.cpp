// AI state changes: the state table's rules, death and vanishing with the gold of a kill,
// the end of an action, transformations and splits, directions and weak targets.
#include <gtest/gtest.h>

#include <climits>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Requests states straight from changeAiStat(), so a test can check one transition without running
// the battle loop up to it.
class AiStateTest : public UnitTestContent {
protected:
    // Gives an empty string when no skeleton is shown or track 0 is idle, so a missing animation
    // fails as a plain text mismatch.
    static std::string playing(B2DBodyNode* u) {
        eng::SkeletonNode* sk = u->shownSkeleton();
        auto* e = sk ? sk->getCurrent(0) : nullptr;
        return e ? e->animation().name : "";
    }
    void change(B2DBodyNode* u, int s) { u->ai()->changeAiStat(world.get(), u, s); }
};

TEST_F(AiStateTest, DeadIgnoresOtherRequestsAndVanishPaysTheKillOnce) {
    world->scene.stage.condition.grade = 2;
    B2DBodyNode* m = world->spawnMonster("chmon_test", 5, {300, 300});  // gold grade 1
    // The combo has to be in place before the unit vanishes, because the gold is worked out then.
    // Combo 3, condition grade 2 and gold grade 1 give 300, the same inputs as the first row of
    // GoldTable.
    m->killCombo = 3;
    change(m, AI_STAT_DEAD);
    EXPECT_EQ(m->ai()->state, AI_STAT_DEAD);
    EXPECT_EQ(playing(m), "dead");
    EXPECT_FLOAT_EQ(m->shownSkeleton()->getTimeScale(), 0.5f);
    // The body goes at death already, before the vanish, so the dying unit no longer takes part in
    // the physics while its animation plays.
    EXPECT_EQ(m->body, nullptr);
    EXPECT_TRUE(world->called("bottom-effect:chmon_test"));
    EXPECT_TRUE(world->called("dead-monster:chmon_test"));
    // A second request for death is refused like the others; the vanish below is the one request
    // here that gets through.
    for (int s : {AI_STAT_HIT, AI_STAT_IDLE, AI_STAT_MOVE, AI_STAT_DEAD}) {
        change(m, s);
        EXPECT_EQ(m->ai()->state, AI_STAT_DEAD) << s;
    }
    change(m, AI_STAT_VANISH);
    EXPECT_EQ(m->ai()->state, AI_STAT_VANISH);
    EXPECT_FALSE(m->isVisible());
    EXPECT_TRUE(world->scene.called("gold:300,3"));
    EXPECT_TRUE(world->called("gold-particle:chmon_test"));
    EXPECT_EQ(world->scene.record().gold, 300);
    // A repeated vanish must not pay again: the record stays at 300 and does not become 600.
    change(m, AI_STAT_VANISH);
    EXPECT_EQ(world->scene.record().gold, 300);
}

TEST_F(AiStateTest, TheEndOfTheDeathAnimationAsksForVanish) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    change(m, AI_STAT_DEAD);
    // At 60 frames a second the slowed animation takes 1.6 s, or 96 frames, so 120 leave some
    // room. Nothing here requests the vanish; the end of the animation has to do it.
    frames(120);  // "dead" lasts 0.8 s at time scale 0.5
    EXPECT_EQ(m->ai()->state, AI_STAT_VANISH);
    EXPECT_TRUE(world->scene.calls.empty() || !world->scene.called("gold:1,0"));  // no party kill, no gold
}

// The rows pin the edges of the formula. The medal adds a tenth, turning 300 into 330; combo 0
// pays nothing even at grade 5; condition grade 0 still pays 5 for one kill. The last row
// multiplies values that overflow an int, and the result must stop at INT_MAX instead of wrapping.
TEST(VanishGoldTest, GoldTable) {
    struct Case { int combo, grade, goldGrade; bool medal; int gold; };
    for (const Case& c : {Case{3, 2, 1, false, 300}, Case{3, 2, 1, true, 330}, Case{1, 1, 9, false, 1},
                          Case{2, 1, 7, false, 1}, Case{0, 5, 2, false, 0}, Case{1, 0, 0, false, 5},
                          Case{2, 3, 2, false, 3000}, Case{1, 2, 99, false, 3000},
                          Case{INT_MAX, INT_MAX, 99, true, INT_MAX}}) {
        EXPECT_EQ(GameAINode::vanishGold(c.combo, c.grade, c.goldGrade, c.medal), c.gold)
            << c.combo << " " << c.grade << " " << c.goldGrade;
    }
}

TEST_F(AiStateTest, IdleFromIdleKeepsStandButRedrawsTheStay) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    // Leaving idle first makes the next request a real change of state, which starts "stand".
    change(m, AI_STAT_HIT);
    change(m, AI_STAT_IDLE);
    EXPECT_EQ(playing(m), "stand");
    frames(10);
    const auto* entry = m->shownSkeleton()->getCurrent(0);
    const float t = entry->trackTime();
    // Zero lies outside the range of the draw, so a value of at least 3 afterwards proves that a
    // new stay was drawn.
    m->ai()->idleStay = 0.f;
    change(m, AI_STAT_IDLE);
    // The same entry with an unchanged track time shows that the animation was not restarted by
    // the second idle request.
    EXPECT_EQ(m->shownSkeleton()->getCurrent(0), entry);
    EXPECT_FLOAT_EQ(entry->trackTime(), t);
    EXPECT_GE(m->ai()->idleStay, 3.f);
    EXPECT_LT(m->ai()->idleStay, 4.f);
    // Each other state plays its own animation.
    for (auto [s, name] : {std::pair{AI_STAT_MOVE, "move"}, {AI_STAT_HIT, "hit"}, {AI_STAT_FALLDOWN, "falldown"},
                           {AI_STAT_TRANSFORM_CASTING_KEEP, "casting"}}) {
        change(m, s);
        EXPECT_EQ(m->ai()->state, s);
        EXPECT_EQ(playing(m), name);
    }
    // Both ends of this range are allowed, unlike the idle stay above, which has to remain below
    // 4.
    EXPECT_GE(m->ai()->falldownTime, 2.f);
    EXPECT_LE(m->ai()->falldownTime, 6.f);
}

// The straight directions cover a narrow band around their axis: 95 is still north and 96 is
// already north-west. Angles past a full turn wrap, so 405 reads as 45. Slightly negative angles
// have their own expectations: -3 is east, but -10 is south.
TEST_F(AiStateTest, DirectionOfAnAngleAndOfAText) {
    struct Case { float angle; int dir; };
    for (const Case& c : {Case{0.5f, DIRECTION_EAST}, Case{45.f, DIRECTION_NORTH_EAST}, Case{-10.f, DIRECTION_SOUTH},
                          Case{-3.f, DIRECTION_EAST}, Case{90.f, DIRECTION_NORTH}, Case{95.f, DIRECTION_NORTH},
                          Case{96.f, DIRECTION_NORTH_WEST}, Case{180.f, DIRECTION_WEST}, Case{200.f, DIRECTION_SOUTH_WEST},
                          Case{270.f, DIRECTION_SOUTH}, Case{300.f, DIRECTION_SOUTH_EAST}, Case{360.f, DIRECTION_EAST},
                          Case{405.f, DIRECTION_NORTH_EAST}}) {
        EXPECT_EQ(GameAINode::getHeroMoveDirection(c.angle), c.dir) << c.angle;
    }
    EXPECT_EQ(GameAINode::getHeroMoveDirection(std::string("DIRECTION_NORTH_WEST")), DIRECTION_NORTH_WEST);
    // A text that is not one of the direction names falls back to south.
    EXPECT_EQ(GameAINode::getHeroMoveDirection(std::string("north")), DIRECTION_SOUTH);
}

TEST_F(AiStateTest, LeaderDeathStartsTheFailureAndDiesVasharnDuringTheLastStand) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* l = world->spawnHero(&h, 0, {300, 300}, true);
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {400, 300});
    m->ai()->target = l;
    // Set before the death request, since the running last stand is what selects "dead_vasharn"
    // over the usual "dead".
    world->vasharn.running = true;
    change(l, AI_STAT_DEAD);
    EXPECT_EQ(playing(l), "dead_vasharn");
    EXPECT_TRUE(world->scene.called("fail-effect"));
    EXPECT_TRUE(world->called("dead-hero:chhero_3"));
}

TEST_F(AiStateTest, LeaderAtZeroHpStartsTheLastStandOrDies) {
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    // The last stand needs a skill to run, and this is the one expected in the run queue below.
    h.vasharnSkills = {{"sk_vasharn_3", 0, 1}};
    B2DBodyNode* l = world->spawnHero(&h, 0, {300, 300}, true);
    _COMBAT_SKILL_INFO* basic = l->getSelectedSkillInfo("sk_batk_swd");
    ASSERT_NE(basic, nullptr);
    // Ends a basic attack without playing it: the skill is made current, the attack state entered,
    // the casting put on its last step (three steps would give index 2), and the end of the action
    // called directly. The order matters, as the state change comes before the step is
    // overwritten.
    auto endAttack = [&] {
        l->skillNode()->currentSkill = basic;
        change(l, AI_STAT_ATTACK);
        basic->casting.step = int(basic->casting.steps.size()) - 1;
        l->ai()->TEST_endAiStat(world.get(), l);
    };
    // Zero HP alone changes nothing in this test; the end of the attack is where it is acted on.
    l->combat.hp = 0.f;
    endAttack();
    EXPECT_TRUE(world->vasharn.running);
    EXPECT_EQ(world->vasharn.value0, 1);
    EXPECT_EQ(l->ai()->state, AI_STAT_IDLE);
    // The leader returns to idle with the skill waiting in the queue, so the last stand has begun
    // but its skill is not yet being cast.
    ASSERT_EQ(l->skillNode()->runQueue.size(), 1u);
    EXPECT_EQ(l->skillNode()->runQueue.front().skill->id, "sk_vasharn_3");
    EXPECT_TRUE(world->scene.called("vasharn-hint"));
    // The last-stand skill ends with a kill: revived with a shield and a cooldown.
    world->vasharn.kills = 1;
    // Points into the hero's own skill vector, so it holds only while that vector is not resized.
    _COMBAT_SKILL_INFO* v = &l->combat.vasharnSkills.front();
    l->skillNode()->currentSkill = v;
    change(l, AI_STAT_ATTACK);
    v->casting.step = 2;
    l->ai()->TEST_endAiStat(world.get(), l);
    EXPECT_FALSE(world->vasharn.running);
    // The revival gives three tenths of the maximum: 300 HP out of 1000, for example.
    EXPECT_FLOAT_EQ(l->combat.hp, l->combat.maxHp * 0.3f);
    EXPECT_FLOAT_EQ(world->vasharn.cooldown, 20.f);
    EXPECT_FLOAT_EQ(world->vasharn.shieldTime, 5.f);
    EXPECT_EQ(l->ai()->state, AI_STAT_IDLE);
    // Down again with the cooldown running: dead.
    l->combat.hp = 0.f;
    // The 20 second cooldown set by the revival has not run down, so the same call that started
    // the last stand before now leads to death.
    endAttack();
    EXPECT_EQ(l->ai()->state, AI_STAT_DEAD);
}

TEST_F(AiStateTest, TransformationSpawnsItsUnitAndVanishes) {
    B2DBodyNode* t = world->spawnMonster("chmon_trans", 7, {300, 300}, 1, "trans_a");
    change(t, AI_STAT_TRANSFORM_CASTING);
    // The bullet tests expect monsters of activity 0 never to be hit, so the unit cannot be struck
    // by bullets while it transforms.
    EXPECT_EQ(t->activity, 0);
    t->ai()->TEST_endAiStat(world.get(), t);
    EXPECT_EQ(t->ai()->state, AI_STAT_VANISH);
    // The unit is replaced and not defeated, so its vanishing must not count as a kill.
    EXPECT_FALSE(t->countsAsKill);
    EXPECT_TRUE(world->called("appear-effect"));
    ASSERT_EQ(world->spawnRequests.size(), 1u);
    const UnitSpawnRequest& r = world->spawnRequests[0];
    EXPECT_EQ(r.unitId, "chmon_test");
    EXPECT_EQ(r.level, 7);
    // The new unit takes over the level and check id of the old one, so whatever refers to the id
    // still finds a match.
    EXPECT_EQ(r.checkId, "trans_a");
    // The spawn point may be scattered by up to 4 pixels on each axis.
    EXPECT_LE(std::abs(r.position.x - 300.f), 4.f);
    EXPECT_LE(std::abs(r.position.y - 300.f), 4.f);
}

TEST_F(AiStateTest, SplitCountsComeFromTheTableAndAreCapped) {
    B2DBodyNode* s = world->spawnMonster("chmon_split", 3, {300, 300});  // 2 to 4
    GameAINode::addSplitMonster(world.get(), s);
    // The upper bound of the table is exclusive: a range of 2 to 4 spawns two or three units.
    EXPECT_GE(world->spawnRequests.size(), 2u);
    EXPECT_LE(world->spawnRequests.size(), 3u);
    world->spawnRequests.clear();
    // Counts this large would flood the world, because each request really spawns a monster here.
    // The cap has to hold whatever the combat values say.
    s->combat.transformCount = 1000000;
    s->combat.splitMax = 2000000;
    GameAINode::addSplitMonster(world.get(), s);
    EXPECT_EQ(world->spawnRequests.size(), size_t(kMaxSpawnedPerTransform));
}

TEST_F(AiStateTest, TargetsReadAsNoneOnceTheirUnitIsRemoved) {
    B2DBodyNode* a = world->spawnMonster("chmon_weak", 1, {300, 300});
    B2DBodyNode* b = world->spawnMonster("chmon_weak", 1, {400, 300});
    a->ai()->target = b;
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* hero = world->spawnHero(&h, 0, {200, 300});
    B2DBodyNode::addHeroAttackedTargetSymbol(hero, b);
    EXPECT_EQ(hero->markedTarget.get(), b);
    EXPECT_NE(b->targetMarkers[0], nullptr);
    // Both weak references must read null as soon as the unit is removed, even if its memory is
    // released only some frames later.
    world->removeUnit(b);
    EXPECT_EQ(a->ai()->target.get(), nullptr);
    EXPECT_EQ(hero->markedTarget.get(), nullptr);
    frames(2);  // the removed unit is freed
    EXPECT_EQ(a->ai()->target.get(), nullptr);
    // Runs with the marked unit already gone, so it has to cope with an empty markedTarget.
    hero->delHeroAttackedTargetSymbol();
    // A dead enemy is never marked.
    change(a, AI_STAT_DEAD);
    B2DBodyNode::addHeroAttackedTargetSymbol(hero, a);
    EXPECT_EQ(hero->markedTarget.get(), nullptr);
}

TEST_F(AiStateTest, TimersRunUnlessTheSceneHoldsTheBattle) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    GameAINode* ai = m->ai();
    ai->idleStay = 1.f;
    // Shorter than the 0.5 s step below, so one running update uses it up and the countdown goes
    // from 3 to 99999.
    ai->comboTimer = 0.01f;
    ai->comboCountdown = 3;
    world->scene.runCheck = true;
    ai->gameAiUpdate(0.5f, world.get(), m);
    // While runCheck is set the update takes no time off the timers. The same step without it
    // brings the stay from 1 to 0.5.
    EXPECT_FLOAT_EQ(ai->idleStay, 1.f);
    world->scene.runCheck = false;
    ai->gameAiUpdate(0.5f, world.get(), m);
    EXPECT_FLOAT_EQ(ai->idleStay, 0.5f);
    EXPECT_FLOAT_EQ(ai->attackTimer, 0.5f);
    EXPECT_EQ(ai->comboCountdown, 99999);
    // The first attack waits for nothing; later ones for the two delays of the table.
    EXPECT_FLOAT_EQ(ai->getAttackDelayTime(m), 0.f);
    change(m, AI_STAT_ATTACK);
    // Entering the attack restarts the timer, from which the delay before the next attack is
    // measured.
    EXPECT_FLOAT_EQ(ai->attackTimer, 0.f);
    EXPECT_FLOAT_EQ(ai->getAttackDelayTime(m), 1.5f);
    change(m, AI_STAT_MOVE);
    EXPECT_GE(ai->autoMoveTime, 1.f);
    EXPECT_LE(ai->autoMoveTime, 5.f);
    change(m, AI_STAT_IDLE);
    // A summon's life time runs out: dead.
    m->lifeTimerOn = true;
    m->lifeTime = 0.4f;
    ai->gameAiUpdate(0.5f, world.get(), m);
    EXPECT_EQ(ai->state, AI_STAT_DEAD);
}

TEST_F(AiStateTest, DelayedAppearanceAndDrop) {
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 400});
    GameAINode* ai = m->ai();
    m->setVisible(false);
    ai->appearancePending = true;
    // The first step of 0.3 s leaves 0.2 s, so the unit remains hidden; the second passes zero and
    // shows it.
    ai->wanderTimer = 0.5f;
    EXPECT_FALSE(ai->gameAiUpdate(0.3f, world.get(), m));
    EXPECT_FALSE(m->isVisible());
    ai->gameAiUpdate(0.3f, world.get(), m);
    EXPECT_TRUE(m->isVisible());
    EXPECT_FALSE(ai->appearancePending);
    EXPECT_NE(world->scene.cameraMoveNode(), nullptr);
    EXPECT_TRUE(world->scene.called("soldier-cam"));
    EXPECT_TRUE(world->scene.called("shake:40,8,0.07"));
    // A drop of 100 px at 800 px a second, then the body comes back.
    m->destroyBody();
    // Emptied so that the shake found at the end can only come from the landing, not from the
    // appearance above.
    world->scene.calls.clear();
    ai->dropPoint.y = 100.f;
    // Each frame falls 800 / 60, about 13.3 pixels, so 100 pixels take 7.5 frames. The eighth
    // would overshoot to 106.7, yet the position must end at exactly 400 - 100 = 300.
    for (int i = 0; i < 8; ++i) ai->gameAiUpdate(1.f / 60.f, world.get(), m);
    EXPECT_NE(m->body, nullptr);
    EXPECT_FLOAT_EQ(m->getPositionY(), 300.f);
    EXPECT_TRUE(world->scene.called("shake:40,8,0.07"));
}

TEST_F(AiStateTest, EventsOfTheShownSkeletonReachTheHandler) {
    putTable("animation_data", "unit_id,stand\n");
    B2DBodyNode* m = world->spawnMonster("chmon_weak", 1, {300, 300});
    std::vector<std::string> seen;
    m->listener()->eventHandler = [&seen](B2DBodyNode*, const std::string& name, const std::string& text) {
        seen.push_back(name + ":" + text);
    };
    m->listener()->spAnimationEventCallBack(m->shownSkeleton(), "summon", "x");
    // An event from a skeleton other than the shown one is dropped, which leaves a single entry in
    // the list.
    m->listener()->spAnimationEventCallBack(nullptr, "hidden", "");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "summon:x");
}

TEST_F(AiStateTest, LeaderAimDisplayFollowsItsState) {
    eng::RefPtr<eng::Node> ball(eng::Node::create()), base(eng::Node::create()), way(eng::Node::create()),
        line(eng::Node::create()), marker(eng::Node::create());
    line->addChild(eng::Node::create());
    // aimMarkers() returns null until the ball is set, so the markers have to be filled in before
    // the first update. The RefPtr locals above keep the nodes alive for the whole test.
    world->aim = {ball.get(), base.get(), way.get(), line.get(), marker.get(), true};
    _ST_J_HERO_INFO h = makeHero("chhero_3");
    B2DBodyNode* l = world->spawnHero(&h, 0, {300, 300}, true);
    l->skillNode()->currentSkill = l->getSelectedSkillInfo("sk_batk_swd");  // "slot_combat_ai"
    change(l, AI_STAT_ATTACK);
    ball->setPosition({5.f, 5.f});  // off the base: the ball stays where the player left it
    // A pending skill move of 20 pixels makes the first update end early; it is down to 0
    // afterwards, so the second update reaches the aim.
    l->skMoveDistance = 20.f;
    // The skill move takes the frame (forced movement ends the update), then the aim shows.
    l->ai()->gameAiUpdate(0.f, world.get(), l);
    EXPECT_FALSE(world->called("show-aim"));
    EXPECT_FLOAT_EQ(l->skMoveDistance, 0.f);
    l->ai()->gameAiUpdate(0.f, world.get(), l);
    EXPECT_TRUE(world->called("show-aim"));
    EXPECT_EQ(ball->getPosition(), l->getPosition());
    // The child added at the start must be gone, which shows that the line is cleared when the aim
    // is drawn.
    EXPECT_EQ(line->getChildrenCount(), 0u);
    EXPECT_TRUE(world->called("aim-way"));    // marker shown, no target
    // Drops the calls recorded so far, so the hide found below must come from the death or the
    // update after it.
    world->calls.clear();
    change(l, AI_STAT_DEAD);
    l->ai()->gameAiUpdate(0.f, world.get(), l);
    EXPECT_TRUE(world->called("hide-aim"));
}

}  // namespace
