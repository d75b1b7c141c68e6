/*
 * Runs the state machine of a unit, along with what death, vanishing and the end of an action
 * bring about. Handlers ask changeAiStat for a state, and it sets the animation, route, target and
 * timers that go with it. When a one-shot animation ends, TEST_endAiStat leads on: an attack plays
 * its next casting step or returns to IDLE, and a transformation casting spawns its successors and
 * vanishes. A leader without HP is judged in vasharnSkillEnd, which keeps its progress in the
 * world's vasharnData, so the skill can revive it or let it die.
 */
#include "battle/units/GameAINode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "app/services/GameSound.h"
#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/StageUtilNode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/util/GameUtils.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "engine/nodes/DrawNode.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// These bosses enter IDLE with no waiting time; endAttackAction gives them a fixed pause after an
// attack instead.
bool isIdleStayBoss(const std::string& id) {
    static const char* const kIds[] = {"chmon_hmb1", "chmon_deboss", "chmon_dfboss1", "chmon_oc23",
                                       "chmon_sk26", "chmon_dem20",  "chmon_dem21",   "chmon_bgglm_b"};
    for (const char* k : kIds)
        if (id == k) return true;
    return false;
}

std::string aniName(UnitWorld* world, const B2DBodyNode* unit, const char* kind) {
    return unitAnimationName(world ? world->getStageUtilNode() : nullptr, unit->unitId, kind);
}

// Box2D never collides two fixtures that share a negative group and always collides two that share
// a positive one. Heroes in group -2 therefore walk through each other, while standing heroes in
// group 1 push apart. Only the first fixture of the body is changed.
void setHeroFixtureGroup(B2DBodyNode* unit, int group) {
    if (unit->kind != UNIT_KIND_HERO || !unit->body) return;
    b2Fixture* f = unit->body->GetFixtureList();
    if (!f) return;
    b2Filter filter = f->GetFilterData();
    // Setting a filter makes Box2D check the contacts of the fixture again, so an unchanged group
    // is left alone.
    if (filter.groupIndex == group) return;
    filter.groupIndex = int16_t(group);
    f->SetFilterData(filter);
}

}  // namespace

const char* aiStateName(int state) {
    static const char* const kNames[] = {"IDLE", "MOVE", "MOVE_TARGET", "ATTACK", "HIT", "HIT_BLOWN", "DEAD", "CASTING"};
    return (state >= 0 && state < 8) ? kNames[state] : "";
}

GameAINode* GameAINode::create() { return eng::createAutoreleased<GameAINode>(); }

bool GameAINode::init() {
    // The member initialisers hold the start values; only the teleport timer is drawn.
    teleportTimer = float(uniformRand(0, 100000) % 20 + 20);
    if (!Node::init()) return false;
    setIdleStayTime();
    return true;
}

// Needs the node to be a child of its unit already; before that it returns and leaves the timers
// as they are. Otherwise idleStay becomes 3.00 to 3.99, and wanderTimer 5 to 10 for slow wanderers
// or 1 to 10 for the rest.
void GameAINode::setIdleStayTime() {
    B2DBodyNode* u = unit();
    if (!u) return;
    if (isIdleStayBoss(u->unitId)) {
        idleStay = 0.f;
        wanderTimer = 0.f;
        return;
    }
    idleStay = 3.f + float(uniformRand(0, 100000) % 100) / 100.f;
    wanderTimer = u->slowWander == 1 ? float(uniformRand(0, 100000) % 6 + 5) : float(uniformRand(0, 100000) % 10 + 1);
}

void GameAINode::setAutoMoveTime(B2DBodyNode* u) {
    if (!u) return;
    autoMoveTime = float(uniformRand(0, 100000) % (u->slowWander == 1 ? 3 : 5) + 1);
}

// A time of zero or less asks for a random one from 2 to 6.
void GameAINode::setFallDownStayTime(float time) {
    falldownTime = time > 0.f ? time : float(uniformRand(0, 100000) % 5 + 2);
}

// The first attack comes without delay. firstAttack is cleared on entering ATTACK or a
// transformation casting, and from then on both delays add up.
float GameAINode::getAttackDelayTime(B2DBodyNode* u) const {
    if (firstAttack || !u) return 0.f;
    return u->combat.attackDelay1 + u->combat.attackDelay2;
}

int GameAINode::getHeroMoveDirection(float angle) {
    // Converting NaN or infinity to int is undefined in C++, so such angles are caught before the
    // cast.
    if (!std::isfinite(angle)) return DIRECTION_SOUTH;
    int a = int(std::fmod(angle, 360.f));
    // The four main directions come first with a margin of 5 degrees, and the diagonals take what
    // lies between: 94 is north, 97 is north-west.
    if (std::abs(a) <= 5) return DIRECTION_EAST;
    if (std::abs(a - 90) <= 5) return DIRECTION_NORTH;
    if (std::abs(a - 180) <= 5) return DIRECTION_WEST;
    if (std::abs(a - 270) <= 5) return DIRECTION_SOUTH;
    if (a >= 1 && a <= 89) return DIRECTION_NORTH_EAST;
    if (a >= 91 && a <= 179) return DIRECTION_NORTH_WEST;
    if (a >= 181 && a <= 269) return DIRECTION_SOUTH_WEST;
    if (a >= 271 && a <= 359) return DIRECTION_SOUTH_EAST;
    return DIRECTION_SOUTH;
}

int GameAINode::getHeroMoveDirection(const std::string& text) {
    // The order must match UNIT_DIRECTION_TYPE, because the index found is returned as the
    // direction.
    static const char* const kNames[] = {"DIRECTION_SOUTH", "DIRECTION_SOUTH_WEST", "DIRECTION_WEST",
                                         "DIRECTION_NORTH_WEST", "DIRECTION_NORTH", "DIRECTION_NORTH_EAST",
                                         "DIRECTION_EAST", "DIRECTION_SOUTH_EAST"};
    for (int i = 0; i < 8; ++i)
        if (text == kNames[i]) return i;
    return DIRECTION_SOUTH;
}

void GameAINode::checkSpawnDelayTime(float dt, B2DBodyNode* u) {
    if (!u) return;
    // A timer may end slightly below zero; it then stays there, as only positive ones are counted
    // down.
    for (auto& s : u->combat.skills)
        if (s.currentSummonTime > 0.f) s.currentSummonTime -= dt;
}

bool GameAINode::isActionFinished(UnitWorld*, B2DBodyNode* u) const {
    return u && u->listener() && u->listener()->actionFinished;
}

// ---- state change

void GameAINode::changeAiStat(UnitWorld* world, B2DBodyNode* u, int newState) {
    if (!u) return;
    // 1. DEAD and VANISH accept only VANISH; a second VANISH would pay the kill's gold twice.
    if (state == AI_STAT_VANISH) return;
    if (state == AI_STAT_DEAD && newState != AI_STAT_VANISH) return;
    // The previous state is kept because the cases below overwrite state, and IDLE restarts its
    // animation only when coming from another one.
    const int old = state;
    // 2., 3.
    u->unbeatable[0] = false;
    setHeroFixtureGroup(u, (newState == AI_STAT_MOVE || newState == AI_STAT_MOVE_TARGET) ? -2 : 1);
    // 4.
    switch (newState) {
    case AI_STAT_IDLE:
        u->removeMovePointInfoList();
        // Timers and route are reset even when the unit was already idle, so a repeated call
        // starts the wait anew.
        setIdleStayTime();
        if (old != AI_STAT_IDLE) u->changeUnitAnimation(aniName(world, u, "stand"), true);
        state = AI_STAT_IDLE;
        // Only the leader keeps its target in IDLE, and only while the marker is visible. Other
        // units must find theirs again.
        if (!(u->leader && world && world->isTargetMarkerVisible())) target.reset();
        if (homeMode == 2) homeMode = 0;
        if (u->unitId == "chmon_deboss" && bossMovePoint.empty()) wanderTimer = 0.f;
        hpRegenDelay = -3.f;
        break;
    case AI_STAT_MOVE:
        setAutoMoveTime(u);
        // The route is left alone here: callers such as the follower code plan it before they ask
        // for MOVE, and clearing it would stop the unit at once.
        u->changeUnitAnimation(aniName(world, u, "move"), true);
        state = AI_STAT_MOVE;
        if (u->slowWander == 1)
            for (auto& s : u->skeletons)
                if (s.skeleton) s.skeleton->setTimeScale(0.7f);
        if (u->kind == UNIT_KIND_HERO) u->delHeroAttackedTargetSymbol();
        break;
    case AI_STAT_MOVE_TARGET:
        u->changeUnitAnimation(aniName(world, u, "move"), true);
        state = AI_STAT_MOVE_TARGET;
        if (u->kind == UNIT_KIND_HERO) u->delHeroAttackedTargetSymbol();
        break;
    case AI_STAT_ATTACK:
        // The delay of the next attack counts from the start of this one. No animation is set in
        // this case, unlike in most others.
        attackTimer = 0.f;
        u->removeMovePointInfoList();
        state = AI_STAT_ATTACK;
        firstAttack = false;
        // Counts attacks until the boss draws a new way of moving: from 2, the first attack leaves
        // 1 and the second calls setMonBossMoveType. The reset to 0 keeps the count from running
        // further below zero.
        if (--bossMoveTurns <= 0) {
            bossMoveTurns = 0;
            setMonBossMoveType(u);
        }
        break;
    case AI_STAT_HIT:
        u->removeMovePointInfoList();
        u->changeUnitAnimation(aniName(world, u, "hit"), false);
        state = AI_STAT_HIT;
        break;
    case AI_STAT_DEAD:
        enterDead(world, u, old);
        break;
    case AI_STAT_VANISH:
        enterVanish(world, u);
        break;
    case AI_STAT_TRANSFORM_CASTING:
        // Unlike the KEEP form below, this casting also gives up the target and sets activity to
        // 0.
        u->activity = 0;
        u->removeMovePointInfoList();
        target.reset();
        u->changeUnitAnimation(aniName(world, u, "casting"), false);
        state = AI_STAT_TRANSFORM_CASTING;
        u->changeAnimationColor();
        firstAttack = false;
        break;
    case AI_STAT_TRANSFORM_CASTING_KEEP:
        u->removeMovePointInfoList();
        u->changeUnitAnimation(aniName(world, u, "casting"), false);
        state = AI_STAT_TRANSFORM_CASTING_KEEP;
        firstAttack = false;
        break;
    case AI_STAT_FALLDOWN:
        // Passing 0 requests a random time on the ground.
        setFallDownStayTime(0.f);
        u->removeMovePointInfoList();
        u->changeUnitAnimation(aniName(world, u, "falldown"), false);
        state = AI_STAT_FALLDOWN;
        break;
    case AI_STAT_COERCIVE_MOVE:
        u->changeUnitAnimation(aniName(world, u, "move"), true);
        state = AI_STAT_COERCIVE_MOVE;
        break;
    // HIT_BLOWN, CASTING and unknown values end up here: the state stays as it was, though the
    // flag and the collision group above have already changed.
    default:
        break;
    }
    // 5.
    {
        UnitScene* scene = world ? world->getStagePlayScenePoint() : nullptr;
        bool show = scene && scene->debugSwitches().rangeCircles &&
                    (state == AI_STAT_MOVE_TARGET || state == AI_STAT_ATTACK);
        if (show) u->makeDebugCircles();  // built at the first showing
        // Runs after each accepted change, so the circles disappear again once the unit leaves
        // pursuit or attack.
        if (u->debugCircles) u->debugCircles->setVisible(show);
    }
}

void GameAINode::enterDead(UnitWorld* world, B2DBodyNode* u, int oldState) {
    UnitScene* scene = world ? world->getStagePlayScenePoint() : nullptr;
    // 1.
    if (scene && scene->hudBossUnit() == u) scene->forgetHudBossUnit();
    // 2.
    GameStatistic::getInstance()->addDeadUnitList(u->unitId);
    // Only monsters without the unbeatable[1] flag count for the kill achievements; the elite one
    // also needs a running combo.
    if (u->kind == UNIT_KIND_MONSTER && !u->unbeatable[1]) {
        GamePlayCommonInfo::getInstance()->checkAchievementMonsterKill(u->unitId);
        if (u->combat.elite == 1 && u->killCombo > 0)
            GamePlayCommonInfo::getInstance()->checkAchievementEliteMonsterDeadKillCombo();
    }
    // 3. (the held bullet comes with the bullets)
    (void)oldState;
    regenAccumulator = 0.f;
    // 4.
    if (u->leader && world && world->vasharnData().running)
        u->changeUnitAnimation("dead_vasharn", false);
    else
        u->changeUnitAnimation(aniName(world, u, "dead"), false);
    // The slower speed is set after the death animation has been chosen, and applies to whichever
    // skeleton is shown then.
    if (eng::SkeletonNode* sk = u->shownSkeleton()) sk->setTimeScale(0.5f);
    u->removeMovePointInfoList();
    // The state is already DEAD when the world is told below, so code that looks at the unit from
    // there finds it dead.
    state = AI_STAT_DEAD;
    // 5.
    u->destroyBody();
    if (world) world->addBottomSampleEffect(u);
    // 6.
    if (u->kind == UNIT_KIND_HERO) {
        if (world) world->checkDeadHeroAtkTarget(u);
        GamePlayCommonInfo::getInstance()->checkAchievementHeroDead();
        u->delHeroAttackedTargetSymbol();
    } else {
        if (world) world->checkDeadMonsterAtkTarget(u);
        if (getStagePlayP()->playType > 2) {
            // The wave count goes up even without a HUD; only the display depends on one.
            getStagePlayP()->waveKilled += 1;
            if (scene && scene->hasHud()) scene->showWaveKillMonsterNum();
        }
    }
    // 7.
    if (u->leader) {
        // The death of the leader is what switches to the death music and starts the fail effect;
        // other heroes fall without either.
        GameSound* sound = GameSound::getInstance();
        sound->gameStopBackgroundMusic(true);
        sound->setPlayBackgroundMusic("sdbgm_death", false);
        sound->gamePlayBackgroundMusic();
        if (scene) scene->startFailScreenEffect();
    }
    // 8.
    if (world && world->surpriseMonster() == u) world->setSurpriseState(3);
}

// For combo 3, stage grade 4, gold grade 1 and the medal: 4 * 50 = 200, times 3 = 600, plus 60 =
// 660. Once there is a combo at least 1 is paid, also for an unknown gold grade.
int GameAINode::vanishGold(int killCombo, int stageGrade, int goldGrade, bool goldMedal) {
    if (killCombo <= 0) return 0;
    // The product is built in 64 bits, and a stage grade below 1 counts as 1.
    long long base = std::max(1, stageGrade);
    long long product = 0;
    switch (goldGrade) {
    case 0: product = base * 5; break;
    case 1: product = base * 50; break;
    case 2: product = base * 500; break;
    case 9: product = base / 2; break;
    case 99: product = base * 1500; break;
    default: product = 0; break;
    }
    // Saturating: a combo and a grade from data never wrap the total around.
    long long gold = product > 0 && killCombo > INT_MAX / product ? INT_MAX : killCombo * product;
    gold = std::min<long long>(INT_MAX, gold);
    // The bonus is cut to a whole number, so 15 gold earns 1 more and anything below 10 earns
    // none.
    if (goldMedal) gold = std::min<long long>(INT_MAX, gold + (long long)(double(gold) * 0.1));
    if (gold < 1) gold = 1;
    return int(gold);
}

void GameAINode::enterVanish(UnitWorld* world, B2DBodyNode* u) {
    UnitScene* scene = world ? world->getStagePlayScenePoint() : nullptr;
    regenAccumulator = 0.f;
    // Set before any gold is paid: the guard in changeAiStat then refuses a second VANISH, and the
    // reward comes once.
    state = AI_STAT_VANISH;
    u->removeMovePointInfoList();
    u->changeUnitAnimation("", false);
    u->setVisible(false);
    if (u->killCombo <= 0 || !scene) return;
    // The surprise monster brings no gold if it leaves because its recorded life has run out.
    if (world && world->surpriseMonster() == u && scene->record().surpriseLife <= 0.f) return;
    const _ST_STAGE_OBJECT* stage = scene->hudStageObject();
    int grade = stage ? stage->condition.grade : 1;
    int gold = vanishGold(u->killCombo, grade, u->combat.goldGrade, world && world->isMedalActive("emblem_id_3"));
    // The sum is made in 64 bits and capped at INT_MAX, so a full purse stays full and does not
    // turn negative.
    long long total = (long long)scene->record().gold + gold;
    scene->record().gold = int(std::min<long long>(INT_MAX, total));
    if (world) world->addGoldParticle(u);
    scene->showGetGoldInfo(gold, u->killCombo);
}

// ---- end of an action

void GameAINode::TEST_endAiStat(UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    // A unit that lost its last HP during the action dies here instead of finishing it. The leader
    // is left out because vasharnSkillEnd decides whether it gets another chance.
    if (!u->leader && u->combat.hp <= 0.f) {
        changeAiStat(world, u, AI_STAT_DEAD);
        return;
    }
    switch (state) {
    case AI_STAT_ATTACK:
        endAttackAction(world, u);
        break;
    case AI_STAT_HIT:
        u->knockbackDistance = 0.f;
        changeAiStat(world, u, AI_STAT_IDLE);
        break;
    case AI_STAT_TRANSFORM_CASTING:
    case AI_STAT_TRANSFORM_CASTING_KEEP:
        if (world) world->addAppearEffect(u->getPosition());
        // The successors take position, map, level and check id from this unit, so they are
        // spawned before it vanishes.
        addTransformationMonster(world, u);
        u->countsAsKill = false;
        changeAiStat(world, u, AI_STAT_VANISH);
        break;
    default:
        break;
    }
}

// Called each time a casting animation ends. While steps remain it starts the next one and stays
// in ATTACK; after the last it clears the skill and leaves the state.
void GameAINode::endAttackAction(UnitWorld* world, B2DBodyNode* u) {
    GameSkillNode* runner = u->skillNode();
    _COMBAT_SKILL_INFO* s = runner ? runner->currentSkill : nullptr;
    if (!s) return;
    // a. the next playable casting step
    auto& steps = s->casting.steps;
    // Steps whose animation is "-1" are skipped. With three steps of which the middle one is "-1",
    // step 0 is followed by step 2; if only such steps remain, the action is over.
    int next = s->casting.step + 1;
    while (next < int(steps.size()) && steps[size_t(next)].unitAnimation() == "-1") ++next;
    if (next < int(steps.size())) {
        s->casting.step = next;
        bool last = next == int(steps.size()) - 1;
        // Before their last step a few skills jump the unit next to its target.
        if (last && (s->id == "skboss_dum_5" || s->id == "skdeassassin_drop" || s->id == "skgolem_boss_5")) {
            if (B2DBodyNode* t = target.get()) {
                // A target on the unit's own point gives no direction: the unit's facing holds.
                float angle = u->facing;
                getAngleTwoPoint(u->getPosition(), t->getPosition(), &angle);
                const float r = angle * 3.14159265f / 180.f;
                // The landing point is half the body scale plus 10 from the target, along the
                // angle of the approach. With angle 0 and bodyScale 40, d is 30 and the unit lands
                // at the target's x + 30.
                const float d = u->bodyScale * 0.5f + 10.f;
                eng::Vec2 p = t->getPosition() + eng::Vec2{std::cos(r) * d, std::sin(r) * d};
                u->setPosition(p);
                // The spawn point moves along with the unit, and the physics body is set to the
                // new place too, so that the three agree.
                u->spawnPoint = p;
                if (u->body) b2BodySetTransform(u->body, u);
            }
        }
        std::string anim = steps[size_t(next)].unitAnimation();
        // An animation set on the runner replaces that of the last step only.
        if (last && !runner->fireAnimation.empty()) anim = runner->fireAnimation;
        u->changeUnitAnimation(anim, false);
        if (eng::SkeletonNode* sk = u->shownSkeleton()) {
            if (next == int(steps.size()) - 2) sk->setTimeScale(s->casting.secondToLastTimeScale);
            if (last) sk->setTimeScale(s->casting.lastTimeScale);
        }
        // Without this the flag of the step just ended would still be set, and the next check
        // would end the new step before it had played.
        if (u->listener()) u->listener()->actionFinished = false;
        return;
    }
    // b. the action is over
    if (u->leader) {
        // This may kill the leader, revive it or queue its special skill. After a death the
        // function returns, as there is no idle state to go back to.
        vasharnSkillEnd(world, u, s);
        if (state == AI_STAT_DEAD) return;
        runner->currentSkill = nullptr;
        changeAiStat(world, u, AI_STAT_IDLE);
        return;
    }
    // Units of AI type 5 are used up by their attack: they go through the full DEAD entry and are
    // hidden at once, so their death animation is not seen.
    if (u->combat.aiType == 5) {
        runner->currentSkill = nullptr;
        changeAiStat(world, u, AI_STAT_DEAD);
        u->setVisible(false);
        return;
    }
    static const char* const kUnbeatEnd[] = {"skboss_amol_b_0", "skboss_amol_b_1", "skboss_amol_b_2",
                                             "skboss_amol_a_8", "skboss_amol_a_9"};
    // The flag is lifted only when one of these skills has played to its end.
    for (const char* k : kUnbeatEnd)
        if (s->id == k) u->unbeatable[2] = false;
    // After one of the jump skills a unit may be without a body; it needs a new one to collide
    // again.
    if (!u->body && (s->id == "skboss_dum_5" || s->id == "skdeassassin_drop" || s->id == "skgolem_boss_5") && world)
        u->setReviveB2DBody(world->getPhysicsWorld());
    runner->currentSkill = nullptr;
    changeAiStat(world, u, AI_STAT_IDLE);
    // Has to follow the change to IDLE, which has just drawn its own idleStay. A boss with skills
    // still queued gets no extra pause.
    if (u->boss && runner->runQueue.empty()) {
        const std::string& id = u->unitId;
        if (id == "chmon_hmb1" || id == "chmon_deboss" || id == "chmon_oc23" || id == "chmon_dem21") idleStay = 3.f;
        else if (id == "chmon_dfboss1" || id == "chmon_dem20" || id == "chmon_bgglm_b") idleStay = 2.f;
        else if (id == "chmon_sk26") idleStay = 4.f;
        else idleStay = 3.f + float(uniformRand(0, 100000) % 100) / 100.f;
    }
}

// Decides the leader's fate after a skill. After an ordinary skill, zero HP either starts the
// first vasharn skill or means death; after that skill itself, a kill made during it revives the
// leader and none lets it die.
void GameAINode::vasharnSkillEnd(UnitWorld* world, B2DBodyNode* l, const _COMBAT_SKILL_INFO* finished) {
    if (!world) return;
    VASHARN_DATA_INFO& v = world->vasharnData();
    UnitScene* scene = world->getStagePlayScenePoint();
    const _COMBAT_SKILL_INFO* first = l->combat.vasharnSkills.empty() ? nullptr : &l->combat.vasharnSkills.front();
    GameSkillNode* runner = l->skillNode();
    if (!first || finished->id != first->id) {
        // The last chance needs all three: no HP, no such skill running and no cooldown left.
        // Otherwise the next test lets the leader die.
        if (l->combat.hp <= 0.f && !v.running && v.cooldown <= 0.f) {
            changeAiStat(world, l, AI_STAT_IDLE);
            v.running = true;
            v.value0 += 1;
            GameStatistic::getInstance()->addVasharnSkillRunUnitList(l->unitId);
            if (first && !first->id.empty() && first->id != "-1") {
                // Anything still queued is dropped, so the special skill is the next one to run.
                runner->clearRunQueue();
                runner->addRunSkill(&l->combat.vasharnSkills.front());
                if (scene) scene->checkVasharnCommonMsgPopupShow();
            }
            return;
        }
        if (l->combat.hp <= 0.f) {
            changeAiStat(world, l, AI_STAT_DEAD);
            return;
        }
        if (scene && scene->padSteering()) {
            scene->initSkillBtnTouch(l->partySlot, finished->id, true);
            runner->clearRunQueue();
        }
        return;
    }
    if (v.kills > 0) {
        if (scene) scene->showHudMenu();
        world->showVasharnSkillRunText(l);
        v.running = false;
        v.kills = 0;
        // The ratios add up and the result is capped at full HP: 0.3 + 0.1 + 0 of 500 gives 200.
        float ratio = v.reviveHpRatio + l->combat.upgradeRatio[5] + l->combat.upgradeRatio[17];
        l->combat.hp = std::min(l->combat.maxHp, l->combat.maxHp * ratio);
        l->changeHpBarGauge();
        v.shieldOn = true;
        v.shieldTime = 5.f;
        // Running out of HP again before this has counted down means death, as the special skill
        // cannot start.
        v.cooldown = 20.f;
        v.reviveCount += 1;
        // The draw is 0 to 99 and 10 still counts, so the chance is 11 in 100. Reaching
        // reviveThreshold grants it for certain, and the special skill is then ready again at
        // once.
        if (world->isMedalActive("emblem_id_4") &&
            (uniformRand(0, 100000) % 100 <= 10 || v.reviveCount >= v.reviveThreshold)) {
            v.reviveCount = 0;
            v.cooldown = 0.f;
        }
        if (scene) {
            scene->changeHeroHpBarRatio(l->unitId, l->hpRatio() * 100.f);
            scene->changeHeroMpBarRatio(l->unitId, l->mpRatio() * 100.f);
            scene->screenEffect_Scale("0,0,1");
        }
        GameStatistic::getInstance()->addVasharnSkillOkUnitList(l->unitId);
        GameSound::getInstance()->gamePlayEffect("sdfx_recovery", false);
        changeAiStat(world, l, AI_STAT_IDLE);
        return;
    }
    l->combat.hp = 0.f;
    runner->clearRunQueue();
    // The change to DEAD must come before running is cleared, because enterDead reads that flag to
    // choose the "dead_vasharn" animation.
    changeAiStat(world, l, AI_STAT_DEAD);
    v.running = false;
}

// ---- transformations and splits

void GameAINode::spawnCopies(UnitWorld* world, B2DBodyNode* u, int count) {
    if (!world || !u) return;
    // The count comes from unit data, so it is held between 1 and 16 whatever the caller passes.
    count = std::clamp(count, 1, kMaxSpawnedPerTransform);
    for (int i = 0; i < count; ++i) {
        UnitSpawnRequest r;
        r.unitId = u->combat.transformUnitId;
        r.level = u->combat.level;
        r.checkId = (u->checkId.empty() || u->checkId == "-1") ? std::string("-1") : u->checkId;
        r.activity = 1;
        // Each axis is shifted by 0 to 4 px and the sign is drawn separately, so the copies land
        // within 4 px of the unit on either axis.
        int dx = uniformRand(0, 100000) % 5;
        int dy = uniformRand(0, 100000) % 5;
        if (uniformRand(0, 100000) % 100 < 50) dx = -dx;
        if (uniformRand(0, 100000) % 100 < 50) dy = -dy;
        r.position = u->getPosition() + eng::Vec2{float(dx), float(dy)};
        r.map = u->map;
        r.summonerIndex = -1;
        world->addEvtOneMonster(r);
    }
}

void GameAINode::addTransformationMonster(UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    // The corrected count is written back to the unit, so at least one successor appears.
    if (u->combat.transformCount < 1) u->combat.transformCount = 1;
    spawnCopies(world, u, u->combat.transformCount);
}

void GameAINode::addSplitMonster(UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    if (u->combat.transformCount < 1) u->combat.transformCount = 1;
    int m = std::min(u->combat.transformCount, kMaxSpawnedPerTransform);
    int M = std::min(u->combat.splitMax, kMaxSpawnedPerTransform);
    int count = m;
    // With m = 2 and M = 5 the draw adds 0 to 2, giving 2 to 4 copies. The test also keeps the
    // modulo from dividing by zero when both are equal.
    if (m < M) count += uniformRand(0, 100000) % (M - m);
    spawnCopies(world, u, count);
}
