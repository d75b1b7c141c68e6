// Units entering and leaving the running battle over the real sample stages: spawns by
// actions and summons, the removal passes with kill counts, drops, gems and summon
// bookkeeping, the medal revive, the surprise monster, waves, revives, the giant, and the
// clearing of everything that pointed at a unit that left.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/RecordingUnitScene.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/tests/BattleHostTestSupport.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameSeams.h"

using eng::Vec2;
using world_test::BattleWorldTest;

namespace {

// The battle scene as the world's spawns, deaths and revives see it.
class DeathsHost : public eng::Layer, public BattleWorldScene, public RecordingUnitScene {
public:
    static DeathsHost* create() { return eng::createAutoreleased<DeathsHost>(); }
    bool hudVisible() const override { return hudShown; }
    void setHudBossUnit(B2DBodyNode* u) override { boss = u; }
    // The scale is noted in whole tenths, cut off and not rounded, which keeps float digits out of
    // the recorded text: 0.65 would read "map-scale:6".
    void setMapScale(float s) override { calls.push_back("map-scale:" + std::to_string(int(s * 10))); }
    void showHeroStatusTextSprite(const std::string& id, int status) override {
        calls.push_back("status:" + id + "," + std::to_string(status));
    }
    void changeHeroStatus(const std::string& id, bool down) override {
        calls.push_back("box-" + std::string(down ? "down:" : "up:") + id);
    }
    bool stopHeroBoxReviveCountdown(const std::string& id) override {
        calls.push_back("box-stop:" + id);
        // The answer steers the world: with boxesShown off, it is told that no party box holds
        // this hero, and the medal's revive does not happen.
        return boxesShown;
    }
    void hideHeroBoxReviveGauge(const std::string& id) override { calls.push_back("box-gauge-hidden:" + id); }
    void runSkillCancel() override { calls.push_back("skill-cancel"); }
    void setHudChildVisible(const std::string& name, bool v) override {
        calls.push_back("hud-child:" + name + (v ? ",1" : ",0"));
    }
    size_t count(const std::string& prefix) const {
        // rfind with position 0 tries the start of the text alone, so this is a prefix test.
        // "box-down:" therefore counts falls of whichever hero, where called() is given a complete
        // text.
        return size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    bool hudShown = true;
    bool boxesShown = true;
};

class BattleWorldDeathsTest : public BattleWorldTest {
protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        for (const char* id : {"chhero_3", "chhero_10", "chhero_17"}) heroes_.push_back(world_test::makePartyHero(id));
        // The party list keeps addresses of the elements of heroes_, so this needs a loop of its
        // own after the vector is full: a push_back that moves the storage would leave earlier
        // addresses dangling.
        for (auto& h : heroes_) getPartyListP()->push_back(&h);
        world_test::saveFormation({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 0);
        // A fixed seed makes the random parts, such as the medal's roll and the surprise
        // countdown, come out alike on every run.
        game_seams::seedRandom(11);
        // Medal ownership sits in a shared singleton, so it is reset here and a test that needs
        // the medal switches it on itself.
        GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_5", false);
    }
    // Builds the stage in a scene whose battle layer is the recording host.
    TileMapCombineNode* build(const std::string& stageId, int playType = PLAY_STAGE) {
        // The stage and play type are set before the world loads. A second build in one test
        // replaces scene, host and world, so unit pointers from the earlier stage must not be used
        // after it.
        setStagePlay(stageId, playType);
        getStagePlayP()->stageId = stageId;
        getStagePlayP()->playType = playType;
        scene_ = eng::Scene::create();
        host = DeathsHost::create();
        scene_->addChild(host, 0, kScreenTag);
        eng::Node* holder = eng::Node::create();
        host->addChild(holder);
        world = TileMapCombineNode::create();
        holder->addChild(world);
        // The world already hangs under the tagged host at this point, so units made during the
        // load enter a scene that has its battle layer.
        EXPECT_TRUE(world->loadIsolTileMap());
        return world;
    }
    // One frame as the tick runs it: units think, one physics step, the removal passes.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            for (auto* list : {&world->heroList(), &world->monsterList()}) {
                // The loop walks a copy because a unit's thinking may spawn or remove units, which
                // would invalidate iterators into the world's own list.
                const std::vector<B2DBodyNode*> units = *list;
                for (B2DBodyNode* u : units)
                    if (u->ai()) u->ai()->gameAiUpdate(1.f / 60.f, world, u);
            }
            // The removal passes come after the step: Box2D locks its world while stepping, and
            // bodies cannot be destroyed in that time.
            world->getPhysicsWorld()->Step(1.f / 60.f, 8, 3);
            world->removeDeadMonster();
            world->removeDeadHero();
        }
    }
    // Skips the death animation: the unit is ready to leave.
    static void vanish(B2DBodyNode* u) { u->ai()->state = AI_STAT_VANISH; }
    // Spawns at level 1 on the first map, 40 pixels right and up from its origin. A check id of
    // "-1" and a summoner of -1 stand for none, and the result may be null when no unit was made.
    B2DBodyNode* spawn(const std::string& id, const std::string& checkId = "-1", int summoner = -1) {
        TileMapNode* map = world->maps().front().get();
        UnitSpawnRequest r;
        r.unitId = id;
        r.checkId = checkId;
        r.level = 1;
        r.position = map->getPosition() + Vec2(40.f, 40.f);
        r.map = map;
        r.summonerIndex = summoner;
        B2DBodyNode* u = world->addEvtOneMonster(r);
        // The flag is set after the spawn has returned, so code that runs inside the spawn knows a
        // summon by its summoner index alone.
        if (u && summoner >= 0) u->summoned = true;
        return u;
    }
    bool listed(const B2DBodyNode* u) const {
        // Pointers are compared and not followed, and both lists are searched, since a summon of a
        // party hero is kept among the heroes.
        const auto& m = world->monsterList();
        const auto& h = world->heroList();
        return std::find(m.begin(), m.end(), u) != m.end() || std::find(h.begin(), h.end(), u) != h.end();
    }
    void useStrings(const std::string& lines) {
        // The file is written first and then loaded, replacing the table the messages are looked
        // up in, so tests call this before the texts are needed.
        put("Res/strings/strings_en.csv", "key,text\n" + lines);
        GameFileDataInfo::getInstance()->loadLocalKeyStringData();
    }
    std::vector<_ST_J_HERO_INFO> heroes_;
    DeathsHost* host = nullptr;
    TileMapCombineNode* world = nullptr;
};

}  // namespace

TEST_F(BattleWorldDeathsTest, ADeadMonsterIsCountedOnceAndLeavesWhenItsBulletIsGone) {
    build("stga0_0");
    GameMsgEvent* events = GameMsgEvent::getInstance();
    B2DBodyNode* m = spawn("chmon_slime", "slime_x");
    ASSERT_NE(m, nullptr);
    // Holds the unit past its leaving, since its removed flag is read after the lists have dropped
    // it.
    eng::RefPtr<B2DBodyNode> keep(m);
    AttackBullet* bullet = AttackBullet::create();
    // A live bullet with this owner is what keeps the dead monster in the list; its body goes all
    // the same.
    bullet->owner = m;
    world->addAttackBullet(bullet);
    vanish(m);
    // Three passes over the same waiting monster show that the kill is counted on the first one
    // and not again.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(events->isGetMonsterKillNumberOneData("chmon_slime"), 1);
    // One kill is entered under two keys, the unit id and the check id, so scripts can ask by
    // either.
    EXPECT_EQ(events->isGetMonsterKillNumberOneData("slime_x"), 1);
    EXPECT_TRUE(listed(m));
    EXPECT_EQ(m->body, nullptr);
    // With its bullet inactive nothing holds the monster any more, and the next pass takes it out
    // without touching the count.
    bullet->active = false;
    frame();
    EXPECT_FALSE(listed(m));
    EXPECT_TRUE(m->removed);
    EXPECT_EQ(events->isGetMonsterKillNumberOneData("chmon_slime"), 1);
}

TEST_F(BattleWorldDeathsTest, SummonersLoseTheirGuardByTheirOwnRule) {
    struct Case {
        const char* summoner;
        int summons;
        int guardedAfterFirst;  // 1: still unbeatable after the first summon died
    };
    // With two summons the first boss stays guarded after one death while the second opens at
    // once. The ogre has a single summon and is still guarded after losing it, so its guard does
    // not hang on its summons.
    for (const Case& c : {Case{"chmon_deboss", 2, 1}, Case{"chmon_hmb1", 2, 0}, Case{"chmon_boss_ogre", 1, 1}}) {
        build("stga0_0");
        B2DBodyNode* boss = spawn(c.summoner);
        ASSERT_NE(boss, nullptr) << c.summoner;
        _COMBAT_SKILL_INFO record;
        record.id = "sk_test_call";
        record.summonUnitId = "chmon_slime";
        record.maxAlive = c.summons;
        // The live count is filled in by hand to match the summons spawned below, because no skill
        // ran that would have counted them.
        record.liveCount = c.summons;
        record.maySummon = 0;
        boss->combat.skills.push_back(record);
        boss->unbeatable[1] = true;
        std::vector<B2DBodyNode*> summons;
        // The boss's index is the link by which the death pass finds whose record to lower.
        for (int i = 0; i < c.summons; ++i) summons.push_back(spawn("chmon_slime", "-1", boss->index));
        vanish(summons[0]);
        frame();
        const _COMBAT_SKILL_INFO& after = boss->combat.skills.back();
        EXPECT_EQ(after.liveCount, c.summons - 1) << c.summoner;
        // One fewer alive is within the record's limit (1 of 2, or 0 of 1), so the pass lets the
        // boss summon again.
        EXPECT_EQ(after.maySummon, 1) << c.summoner;
        EXPECT_EQ(boss->unbeatable[1], c.guardedAfterFirst == 1) << c.summoner;
        for (size_t i = 1; i < summons.size(); ++i) vanish(summons[i]);
        frame();
        EXPECT_EQ(boss->combat.skills.back().liveCount, 0) << c.summoner;
        // Bosses that wait for all their summons are open once the last one died.
        if (std::string(c.summoner) != "chmon_boss_ogre") {
            EXPECT_FALSE(boss->unbeatable[1]) << c.summoner;
        }
    }
}

TEST_F(BattleWorldDeathsTest, APartyHerosSummonLivesByItsSummonRecord) {
    build("stga0_0");
    B2DBodyNode* hero = world->getHeroB2DBodyNode("chhero_10");
    ASSERT_NE(hero, nullptr);
    // No current skill: a summon without a record lives until it is killed.
    B2DBodyNode* unlimited = spawn("chmon_weak", "-1", hero->index);
    ASSERT_NE(unlimited, nullptr);
    // The summoner decides the side: the unit has a monster's id, yet it becomes a soldier among
    // the heroes because a party hero called it.
    EXPECT_TRUE(unlimited->soldier);
    EXPECT_EQ(unlimited->kind, UNIT_KIND_HERO);
    EXPECT_FALSE(unlimited->lifeTimerOn);
    const auto& heroes = world->heroList();
    EXPECT_TRUE(std::find(heroes.begin(), heroes.end(), unlimited) != heroes.end());
    _COMBAT_SKILL_INFO skill;
    skill.level = 3;
    skill.summonUnitId = "chmon_weak";
    skill.summonColumn1 = 2;
    skill.summonTime = 10.f;
    // The hero now points at a local record, so the pointer has to be taken back before the test
    // ends. It must be set before the spawn, which reads the life time from it.
    hero->skillNode()->currentSkill = &skill;
    B2DBodyNode* timed = spawn("chmon_weak", "-1", hero->index);
    ASSERT_NE(timed, nullptr);
    EXPECT_TRUE(timed->lifeTimerOn);
    // The base time plus level times the column value: 10 + 3 * 2 = 16 seconds.
    EXPECT_FLOAT_EQ(timed->lifeTime, 16.f);
    hero->skillNode()->currentSkill = nullptr;
    // Killed, a soldier leaves the hero list like a monster leaves its own.
    vanish(timed);
    frame();
    EXPECT_FALSE(listed(timed));
}

TEST_F(BattleWorldDeathsTest, DropsAndPlayGemsFillTheirTextsSafely) {
    // The texts carry stray percent signs on purpose. The drop text has a %d without a value and a
    // %n, the gem text a %s without a value and a lone % at the end; given to printf as they are,
    // they would be undefined behaviour.
    useStrings("msg_loot_item,Got %s 100% %d%n\nplay_mon_kill_gem,+%d gems %s%\nstr_itstf_oriharcon,Orichalcum\n");
    build("stga0_0");
    GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
    struct Case {
        const char* itemId;
        int rate;
        int count;
        bool drops;
    };
    // One row drops and the others each break one condition: a rate of 0, a count of 0, and an
    // item id without a record.
    for (const Case& c : {Case{"itstf_oriharcon", 100, 1, true}, Case{"itstf_oriharcon", 0, 1, false},
                          Case{"itstf_oriharcon", 100, 0, false}, Case{"it_no_such_row", 100, 1, false}}) {
        host->calls.clear();
        B2DBodyNode* m = spawn("chmon_slime");
        // The drop is written onto the spawned unit, so the outcome depends on the case and not on
        // the monster's own data.
        m->combat.dropItemId = c.itemId;
        m->combat.dropItemName = "str_itstf_oriharcon";
        m->combat.dropItemIcon = "oriharcon.png";
        m->combat.dropItemRate = c.rate;
        m->combat.dropItemCount = c.count;
        info->kind = 2;  // no play gems this time
        vanish(m);
        frame();
        EXPECT_EQ(host->count("reward:"), c.drops ? 1u : 0u) << c.itemId << c.rate << c.count;
        EXPECT_EQ(host->count("message:"), c.drops ? 1u : 0u) << c.itemId << c.rate << c.count;
        if (c.drops) {
            EXPECT_TRUE(host->called("reward:itstf_oriharcon,1,oriharcon.png"));
            EXPECT_TRUE(host->called("item-info:itstf_oriharcon,oriharcon.png"));
            // %s takes the translated item name, %d has no value and vanishes, and the plain % and
            // the %n stay as text.
            EXPECT_TRUE(host->called("message:Got Orichalcum 100% %n,color_gold"));
        }
    }
    // A kill while play gems are due: the gems, the re-armed offer and the toast.
    host->calls.clear();
    info->kind = 1;
    // A zero countdown together with kind 1 makes the gems due at the next kill.
    info->secondsLeft = 0.f;
    info->gemCount = 3;
    const int before = host->record().gems;
    B2DBodyNode* m = spawn("chmon_slime");
    vanish(m);
    frame();
    EXPECT_EQ(host->record().gems, before + 3);
    // The countdown is above zero again, so the offer has to run down once more before another
    // kill pays.
    EXPECT_GT(info->secondsLeft, 0.f);
    // %d takes the 3, the %s without a value disappears, and the closing % is kept.
    EXPECT_TRUE(host->called("message:+3 gems %,color_gold"));
}

TEST_F(BattleWorldDeathsTest, PartyHeroesGoDownOneAFrameAndTheMedalRevivesByItsThreshold) {
    build("stga0_0");
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    std::vector<B2DBodyNode*> others;
    for (B2DBodyNode* h : world->heroList())
        if (h != leader) others.push_back(h);
    ASSERT_EQ(others.size(), 2u);
    // Without the medal: two falls in one frame are processed in two frames; nobody rises.
    vanish(others[0]);
    vanish(others[1]);
    // The pass is called directly and not through frame(), so that no thinking or physics comes
    // between and one call equals one pass.
    world->removeDeadHero();
    EXPECT_EQ(host->count("box-down:"), 1u);
    world->removeDeadHero();
    EXPECT_EQ(host->count("box-down:"), 2u);
    world->removeDeadHero();
    EXPECT_EQ(host->count("box-down:"), 2u);  // a hero goes down once
    for (B2DBodyNode* h : others) {
        // Unlike a monster, a party hero who is down keeps the place in the list and loses just
        // the body, which is what a later revive builds on.
        EXPECT_TRUE(listed(h));
        EXPECT_EQ(h->body, nullptr);
        EXPECT_TRUE(world->isDownProcessed(h));
    }
    // With the medal: the fall that reaches the threshold since the last medal revive is
    // always revived (the others by the 20 percent roll).
    GamePlayCommonInfo::getInstance()->setMedalOwned("emblem_id_5", true);
    // Both heroes are raised by hand first, so that the falls below start from a standing party.
    for (B2DBodyNode* h : others) world->oneSoldierRevive(h->unitId);
    const int threshold = world->getMedal5Threshold();
    // Starts from the world's own counter and not from zero, because the count may already hold
    // earlier falls.
    int sinceRevive = world->medal5Deaths();
    for (int fall = 0; fall < 24; ++fall) {
        B2DBodyNode* h = others[size_t(fall) % 2];
        // A hero goes down once until revived, so one who is still down must be raised before the
        // next fall can count.
        if (world->isDownProcessed(h)) world->oneSoldierRevive(h->unitId);
        host->calls.clear();
        vanish(h);
        world->removeDeadHero();
        ++sinceRevive;
        const bool revived = !world->isDownProcessed(h);
        // The check works in one direction: at the threshold a revive is certain, but below it the
        // roll may also bring one, so an early revive is no error.
        if (sinceRevive >= threshold) {
            EXPECT_TRUE(revived) << "fall " << fall;
        }
        if (revived) {
            EXPECT_EQ(world->medal5Deaths(), 0);
            EXPECT_TRUE(host->called("box-gauge-hidden:" + h->unitId));
            EXPECT_EQ(h->ai()->state, AI_STAT_IDLE);
            EXPECT_NE(h->body, nullptr);
            // The world's counter goes back to zero with a medal revive, and the test's copy has
            // to follow or it would expect the next sure revive too early.
            sinceRevive = 0;
        }
    }
    // No party box shows the hero: the medal's turn passes without a revive.
    host->boxesShown = false;
    for (B2DBodyNode* h : others)
        if (world->isDownProcessed(h)) world->oneSoldierRevive(h->unitId);
    for (int fall = 0; fall < 8; ++fall) {
        B2DBodyNode* h = others[size_t(fall) % 2];
        vanish(h);
        world->removeDeadHero();
        EXPECT_TRUE(world->isDownProcessed(h));
        // Raised by hand after every fall, which readies the hero for the next one and leaves
        // others[0] standing for the leader check below.
        world->oneSoldierRevive(h->unitId);
    }
    // The leader's fall ends the pass at once.
    host->calls.clear();
    vanish(leader);
    // Both are ready in the same pass, so the two results show which of them it took.
    vanish(others[0]);
    world->removeDeadHero();
    EXPECT_TRUE(world->isDownProcessed(leader));
    EXPECT_FALSE(world->isDownProcessed(others[0]));
}

TEST_F(BattleWorldDeathsTest, AllHeroReviveBringsThePartyBackAtTheLeader) {
    build("stga0_0");
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    // One pass takes down one hero, so a party of three needs three rounds. Setting the state
    // again on one who is already down does no harm, as that hero is not processed twice.
    for (int i = 0; i < 3; ++i) {
        for (B2DBodyNode* h : world->heroList()) {
            // Hit points are emptied as well, so that the full value expected after the revive
            // must come from the revive itself.
            h->combat.hp = 0.f;
            vanish(h);
        }
        world->removeDeadHero();
    }
    for (B2DBodyNode* h : world->heroList()) ASSERT_TRUE(world->isDownProcessed(h));
    world->allHeroRevive();
    for (B2DBodyNode* h : world->heroList()) {
        EXPECT_FALSE(world->isDownProcessed(h)) << h->unitId;
        EXPECT_EQ(h->combat.hp, h->combat.maxHp);
        EXPECT_NE(h->body, nullptr);
        // The party is gathered on the leader's spot and not raised where each hero fell.
        EXPECT_EQ(h->getPosition(), leader->getPosition());
        EXPECT_EQ(h->ai()->state, AI_STAT_IDLE);
        EXPECT_TRUE(host->called("status:" + h->unitId + ",1"));
    }
    EXPECT_TRUE(world->vasharnData().shieldOn);
    EXPECT_FLOAT_EQ(world->vasharnData().shieldTime, 5.f);
    EXPECT_TRUE(host->called("skill-cancel"));
    EXPECT_TRUE(host->called("scale:0,0,1"));
    EXPECT_TRUE(host->called("hud-menu"));
    EXPECT_TRUE(host->called("sound:sdfx_recovery"));
}

TEST_F(BattleWorldDeathsTest, WithoutALeaderRevivesTheSurpriseAndTheGiantDoNothing) {
    // The party list is emptied before the build, so the stage comes up with no heroes and hence
    // no leader.
    getPartyListP()->clear();
    build("stga0_0");
    ASSERT_EQ(world->getHeroLeaderB2DBodyNode(), nullptr);
    world->allHeroRevive();
    world->oneSoldierRevive("chhero_3");
    world->addGiantHero("chmon_df11");
    world->showGiantHero();
    EXPECT_TRUE(world->giantList().empty());
    EXPECT_FALSE(world->isGiantMode());
    world->setSurpriseMonsterSpawnTime();
    const size_t monsters = world->monsterList().size();
    // 120 seconds are more than the longest countdown of 59, so the monster is due. With no leader
    // to place it by, the state stays at 1 and no unit is added.
    world->checkSurpriseMonsterTime(120.f);
    EXPECT_EQ(world->monsterList().size(), monsters);
    EXPECT_EQ(world->surpriseState(), 1);
    EXPECT_FALSE(host->called("skill-cancel"));
}

TEST_F(BattleWorldDeathsTest, TheSurpriseMonsterDropsOnlyWhileItsLifeLasts) {
    for (bool killedInTime : {true, false}) {
        build("stga0_0");
        host->hudShown = false;
        world->setSurpriseMonsterSpawnTime();
        const float countdown = world->surpriseCountdown();
        EXPECT_GE(countdown, 30.f);
        EXPECT_LE(countdown, 59.f);
        // The countdown is at most 59 seconds, so 60 run it out whatever the random draw was.
        world->checkSurpriseMonsterTime(60.f);
        EXPECT_EQ(world->surpriseMonster(), nullptr);  // waits for the HUD
        host->hudShown = true;
        // The countdown is already over, so a single short frame brings the monster once the HUD
        // is visible.
        world->checkSurpriseMonsterTime(1.f / 60.f);
        B2DBodyNode* s = world->surpriseMonster();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->unitId == "chmon_spc0" || s->unitId == "chmon_spc1");
        // The states seen here are 1 while counting down, 2 while the monster is out, 3 once its
        // life has run out, and 0 when it has left.
        EXPECT_EQ(world->surpriseState(), 2);
        EXPECT_TRUE(host->called("message:msg_spawn_soul_mob,color_gold"));
        if (!killedInTime) {
            // 20 seconds outlast its life. The monster is then hidden but stays in the list, so it
            // still has to leave through the death pass.
            world->checkSurpriseMonsterTime(20.f);
            EXPECT_EQ(world->surpriseState(), 3);
            EXPECT_FALSE(s->isVisible());
            EXPECT_TRUE(listed(s));
        }
        host->calls.clear();
        vanish(s);
        frame();
        // The death pass looks at the state: a monster that vanishes in state 2 pays its reward,
        // one in state 3 leaves without.
        EXPECT_EQ(host->count("reward:"), killedInTime ? 1u : 0u);
        EXPECT_EQ(world->surpriseState(), 0);
        EXPECT_EQ(world->surpriseMonster(), nullptr);
        EXPECT_FALSE(listed(s));
    }
}

TEST_F(BattleWorldDeathsTest, UnitsLeavingByAnActionLeaveNothingPointingAtThem) {
    build("stga0_0");
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    B2DBodyNode* s = world->addSurpriseMonster();
    ASSERT_NE(s, nullptr);
    s->checkId = "soul";
    // Keeps the memory valid after the removal; what is tested is that the others let go of the
    // unit, not that it was freed.
    eng::RefPtr<B2DBodyNode> keep(s);
    eng::Node* cam = eng::Node::create();
    s->addChild(cam);
    // The camera node is a child of the monster and goes with it, so the host must be told to
    // forget it too.
    host->setCameraMoveNode(cam);
    host->boss = s;
    leader->ai()->target = s;
    AttackBullet* bullet = AttackBullet::create();
    bullet->target = s;
    world->addAttackBullet(bullet);
    EXPECT_EQ(world->isMapSameMonsterExist("soul"), 1);
    // With false, one matching unit is taken and not the whole group.
    world->delMapMonster("soul", false);
    EXPECT_FALSE(listed(s));
    EXPECT_EQ(world->surpriseMonster(), nullptr);
    EXPECT_EQ(world->surpriseState(), 0);
    EXPECT_EQ(host->cameraMoveNode(), nullptr);
    EXPECT_EQ(host->boss, nullptr);
    EXPECT_EQ(leader->ai()->target.get(), nullptr);
    EXPECT_EQ(bullet->target.get(), nullptr);
    // Ids that name nobody remove nobody; "all" removes every match.
    const size_t before = world->monsterList().size();
    // "-1" is the check id that units without one carry, so matching it literally would remove
    // unrelated monsters.
    for (const char* id : {"", "-1", "nobody"}) world->delMapMonster(id, true);
    EXPECT_EQ(world->monsterList().size(), before);
    // The lookup accepts a unit id as well as a check id, as with "soul" above. More than one
    // match is required, or the next call could not show that it removes them all.
    const int slimes = world->isMapSameMonsterExist("chmon_slime");
    ASSERT_GT(slimes, 1);
    world->delMapMonster("chmon_slime", true);
    EXPECT_EQ(world->isMapSameMonsterExist("chmon_slime"), 0);
}

TEST_F(BattleWorldDeathsTest, DeathClearsTheOtherSidesTargetsOnTheUnit) {
    build("stga0_0");
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    B2DBodyNode* m = spawn("chmon_slime");
    leader->ai()->target = m;
    m->ai()->target = leader;
    AttackBullet* bullet = AttackBullet::create();
    bullet->target = m;
    world->addAttackBullet(bullet);
    m->combat.hp = 0.f;
    // The targets are dropped by the change of state itself; no removal pass has run yet and the
    // monster is still in the list.
    m->ai()->changeAiStat(world, m, AI_STAT_DEAD);
    EXPECT_EQ(leader->ai()->target.get(), nullptr);
    EXPECT_EQ(bullet->target.get(), nullptr);
    leader->ai()->target = spawn("chmon_slime");
    // A new monster is appended, so the last entry is the one spawned on the line above.
    B2DBodyNode* hunter = world->monsterList().back();
    hunter->ai()->target = leader;
    leader->combat.hp = 0.f;
    leader->ai()->changeAiStat(world, leader, AI_STAT_DEAD);
    EXPECT_EQ(hunter->ai()->target.get(), nullptr);
}

TEST_F(BattleWorldDeathsTest, WaveReadyIsQueuedOnlyWhileWavesRemainAndNoTriggerEndedThePlay) {
    auto waveText = [](const std::string& action) { return "{\"value\":\"" + action + "\"}"; };
    struct Case {
        int currentWave;
        const char* clearScript;  // the WAVE_CLEAR event, "" for none
        bool ready;
    };
    const std::string win =
        R"({"events":[{"id":"w","trigger":"WAVE_CLEAR","condition":"EVENT_CHECK_INVENTORY,STATUS_GREATER_EQUAL,0",)"
        R"("Mcondition":"N","result":"EVENT_WIN_STAGE,1","Mresult":"N"}]})";
    // Of three waves, 0 and 1 have a successor and 2 is the last. The fourth case is wave 0 again,
    // but its WAVE_CLEAR event wins the stage, so no next wave is announced.
    for (const Case& c : {Case{0, "", true}, Case{1, "", true}, Case{2, "", false}, Case{0, win.c_str(), false}}) {
        build("wd_wave_0", PLAY_WEEKLY_WAVE);
        GameMsgEvent* events = GameMsgEvent::getInstance();
        // The stage's own events are dropped, so that the script of the case is the one thing that
        // can answer the cleared wave.
        events->clearEventFileData();
        if (*c.clearScript) {
            ASSERT_GT(events->loadEventScriptText(c.clearScript, nullptr), 0);
        }
        _ST_EVENT_ACTION init;
        init.type = EVENT_WAVE_INIT;
        for (int w = 0; w < 3; ++w) {
            _ST_WAVE_INFO wave;
            wave.actionTexts = {waveText("EVENT_MULTI_SPAWN_MONSTER_L,chmon_slime,0,wd_wave_0.tmx,dummy_wave_a,w,2")};
            init.waves.push_back(wave);
        }
        world->initWaveInfo(init);
        EXPECT_EQ(getStagePlayP()->currentWaveIndex, -1);
        EXPECT_EQ(getStagePlayP()->waveCount, 3);
        // The index starts at -1, so reaching wave n takes n + 1 calls: wave 2 needs three.
        for (int w = 0; w <= c.currentWave; ++w) world->startNextWave();
        EXPECT_EQ(getStagePlayP()->currentWaveIndex, c.currentWave);
        EXPECT_EQ(getStagePlayP()->waveState, 1);
        // Throws away the spawn actions queued by the waves. They have not run, so a monster is
        // spawned by hand to have something to clear.
        events->stageQueue.clear();
        ASSERT_NE(spawn("chmon_slime"), nullptr);
        const std::vector<B2DBodyNode*> all = world->monsterList();
        ASSERT_FALSE(all.empty());
        for (B2DBodyNode* m : all) vanish(m);
        frame();
        ASSERT_TRUE(world->monsterList().empty());
        const auto ready = std::count_if(events->stageQueue.begin(), events->stageQueue.end(),
                                         [](const _ST_EVENT_ACTION& a) { return a.type == EVENT_WAVE_READY; });
        EXPECT_EQ(ready, c.ready ? 1 : 0) << c.currentWave << " " << (*c.clearScript ? "win" : "");
        // A win that comes first stays the result when a fail follows.
        if (*c.clearScript) {
            // The queue is copied before its actions run, because an action may queue others and
            // change the list under the loop.
            for (const _ST_EVENT_ACTION& a : std::list<_ST_EVENT_ACTION>(events->stageQueue))
                events->msgStageEventOneAction(*world, a);
            _ST_EVENT_ACTION fail;
            fail.type = EVENT_FAIL_STAGE;
            fail.intArgs = {1};
            events->msgStageEventOneAction(*world, fail);
            EXPECT_EQ(world->battleResult(), 1);
        }
    }
}

// Summons taken away by an event action free their summoner's room as deaths do, once each,
// so a summoner can summon again and a boss guarded by its summons opens.
TEST_F(BattleWorldDeathsTest, SummonsTakenByAnEventLowerTheSummonersCount) {
    build("stga0_0");
    B2DBodyNode* boss = spawn("chmon_deboss");
    ASSERT_NE(boss, nullptr);
    _COMBAT_SKILL_INFO record;
    record.id = "sk_test_call";
    record.summonUnitId = "chmon_slime";
    // Starts at three against a limit of one, so the steps 3, 2, 1, 0 show separately when
    // summoning is allowed and when the guard falls.
    record.liveCount = 3;
    record.maxAlive = 1;  // may summon again once at most one is left
    record.maySummon = 0;
    boss->combat.skills.push_back(record);
    boss->unbeatable[1] = true;
    B2DBodyNode* dying = spawn("chmon_slime", "called", boss->index);
    for (int i = 0; i < 2; ++i) ASSERT_NE(spawn("chmon_slime", "called", boss->index), nullptr);
    // One died and waits for its bullet: the death pass has counted it already.
    AttackBullet* bullet = AttackBullet::create();
    bullet->owner = dying;
    world->addAttackBullet(bullet);
    vanish(dying);
    frame();
    // This refers into the boss's skill vector, so no skill may be added from here on or the
    // reference would dangle.
    const _COMBAT_SKILL_INFO& after = boss->combat.skills.back();
    // The death pass lowered 3 to 2 although the dying summon is still listed, held by its bullet.
    EXPECT_EQ(after.liveCount, 2);
    world->delMapMonster("called", false);  // the waiting one goes first: not counted again
    EXPECT_EQ(after.liveCount, 2);
    EXPECT_EQ(after.maySummon, 0);
    world->delMapMonster("called", false);
    EXPECT_EQ(after.liveCount, 1);
    // 2 falls to 1, which is within the limit, so the boss may summon again; the guard stays as
    // long as one summon lives.
    EXPECT_EQ(after.maySummon, 1);
    EXPECT_TRUE(boss->unbeatable[1]);
    world->delMapMonster("called", true);
    EXPECT_EQ(after.liveCount, 0);
    // The last one takes the count from 1 to 0, and this boss opens when none is left.
    EXPECT_FALSE(boss->unbeatable[1]);
}

// A running wave whose last monsters an event action takes away is cleared by the next death
// pass, unless something spawned in between.
TEST_F(BattleWorldDeathsTest, AWaveEmptiedByAnEventIsClearedByTheNextPass) {
    for (const bool respawn : {false, true}) {
        build("wd_wave_0", PLAY_WEEKLY_WAVE);
        GameMsgEvent* events = GameMsgEvent::getInstance();
        events->clearEventFileData();
        _ST_EVENT_ACTION init;
        init.type = EVENT_WAVE_INIT;
        // Two empty waves are enough: wave 0 has a successor, without which no ready action would
        // be queued for it.
        init.waves.resize(2);
        world->initWaveInfo(init);
        world->startNextWave();
        events->stageQueue.clear();
        ASSERT_NE(spawn("chmon_slime", "last"), nullptr);
        std::vector<std::string> ids;
        // The ids are copied first because the removal changes the monster list. Repeated ids do
        // no harm, as a later call finds nobody.
        for (const B2DBodyNode* m : world->monsterList()) ids.push_back(m->unitId);
        for (const std::string& id : ids) world->delMapMonster(id, true);
        ASSERT_TRUE(world->monsterList().empty());
        if (respawn) { ASSERT_NE(spawn("chmon_slime"), nullptr); }
        // No monster dies in this pass; it has to notice the empty list by itself. With a respawn
        // the list is not empty and the wave keeps running.
        frame();
        const auto ready = std::count_if(events->stageQueue.begin(), events->stageQueue.end(),
                                         [](const _ST_EVENT_ACTION& a) { return a.type == EVENT_WAVE_READY; });
        EXPECT_EQ(ready, respawn ? 0 : 1) << respawn;
        EXPECT_EQ(getStagePlayP()->waveState, respawn ? 1 : 0) << respawn;
        // waveState went to 0 when the wave was cleared, and a second pass must not queue another
        // ready action.
        frame();  // counted once
        EXPECT_EQ(std::count_if(events->stageQueue.begin(), events->stageQueue.end(),
                                [](const _ST_EVENT_ACTION& a) { return a.type == EVENT_WAVE_READY; }),
                  ready) << respawn;
    }
}

TEST_F(BattleWorldDeathsTest, AWaveQueuesOnlyTheTextsThatReadAsKnownActions) {
    build("wd_wave_0", PLAY_WEEKLY_WAVE);
    GameMsgEvent* events = GameMsgEvent::getInstance();
    events->clearEventFileData();  // no WAVE_START triggers of the stage's own script
    _ST_EVENT_ACTION init;
    init.type = EVENT_WAVE_INIT;
    _ST_WAVE_INFO wave;
    // Three texts that must be dropped one by one (unreadable JSON, an unknown action, no "value"
    // key) stand before the good one, so a bad text may not end the reading either.
    wave.actionTexts = {"not json {", R"({"value":"EVENT_NO_SUCH_THING,1"})", R"({"novalue":1})",
                        R"({"value":"EVENT_SPAWN_MONSTER_L,chmon_slime,0,wd_wave_0.tmx,dummy_wave_a,w1"})"};
    init.waves = {wave, _ST_WAVE_INFO{}};
    world->initWaveInfo(init);
    events->stageQueue.clear();
    world->startNextWave();
    ASSERT_EQ(events->stageQueue.size(), 1u);
    EXPECT_EQ(events->stageQueue.front().type, EVENT_SPAWN_MONSTER_L);
    // A wave with nothing to run queues nothing; past the last wave it starts over.
    events->stageQueue.clear();
    world->startNextWave();
    EXPECT_TRUE(events->stageQueue.empty());
    // With two waves the third call runs past index 1 and comes back to 0, which queues the first
    // wave's one good action again.
    world->startNextWave();
    EXPECT_EQ(getStagePlayP()->currentWaveIndex, 0);
    EXPECT_EQ(events->stageQueue.size(), 1u);
}

TEST_F(BattleWorldDeathsTest, EventSpawnsBuildUnitsOrNothing) {
    build("stga0_0");
    TileMapNode* map = world->maps().front().get();
    struct Case {
        const char* unitId;
        const char* mapName;
        bool hero;
        bool made;
    };
    // Two rows fail, one for an unknown map and one for an unknown unit; the last row makes a hero
    // out of a unit with a monster's id.
    for (const Case& c : {Case{"chmon_slime", "stga0_0_a.tmx", false, true}, Case{"chmon_slime", "no_map.tmx", false, false},
                          Case{"chmon_no_row", "stga0_0_a.tmx", false, false},
                          Case{"chmon_npc_master", "stga0_0_a.tmx", true, true}}) {
        EventUnitSpawn s;
        s.unitId = c.unitId;
        s.mapName = c.mapName;
        s.checkId = "evt_unit";
        s.point = map->getPosition() + Vec2(30.f, 30.f);
        s.hero = c.hero;
        s.clickEventId = "evt_click";
        const size_t units = world->heroList().size() + world->monsterList().size();
        const int serial = world->eventSpawnUnit(s);
        // A serial of 0 means that nothing was made; any other value finds the unit again.
        EXPECT_EQ(serial != 0, c.made) << c.unitId << c.mapName;
        EXPECT_EQ(world->heroList().size() + world->monsterList().size(), units + (c.made ? 1 : 0));
        if (!c.made) continue;
        B2DBodyNode* u = world->findUnitBySerial(serial);
        ASSERT_NE(u, nullptr);
        // The side follows the request's hero flag and not the unit id.
        EXPECT_EQ(u->kind, c.hero ? UNIT_KIND_HERO : UNIT_KIND_MONSTER);
        EXPECT_EQ(u->clickEventId, "evt_click");
        EXPECT_EQ(u->checkId, "evt_unit");
        // The request sets no level, so the spawn has to supply one of at least 1.
        EXPECT_GE(u->combat.level, 1);
    }
    // A second party spawn adds nobody twice; a missing map spawns nobody.
    const size_t heroes = world->heroList().size();
    // The call reports success although the party is already there; it is the unchanged hero count
    // below that shows nobody was added.
    EXPECT_TRUE(world->spawnPartyOnTile("stga0_0_a.tmx", 2, 2));
    EXPECT_FALSE(world->spawnPartyOnTile("no_map.tmx", 2, 2));
    EXPECT_EQ(world->heroList().size(), heroes);
}

TEST_F(BattleWorldDeathsTest, TheGiantStandsInForThePartyAndBack) {
    build("stga0_0");
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    world->addGiantHero("chmon_df11");
    // A second request for the same giant is ignored, so one entry is expected.
    world->addGiantHero("chmon_df11");
    ASSERT_EQ(world->giantList().size(), 1u);
    B2DBodyNode* giant = world->giantList().front();
    EXPECT_EQ(giant->kind, UNIT_KIND_HERO);
    EXPECT_TRUE(giant->leader);
    EXPECT_NE(giant->partyArrow, nullptr);
    // Body and visibility are taken away first, so that finding them again later proves that giant
    // mode restores them.
    giant->destroyBody();
    giant->setVisible(false);
    // One party hero is down when the giant comes: it stays down when the party returns.
    B2DBodyNode* fallen = nullptr;
    for (B2DBodyNode* h : world->heroList())
        if (h != leader) fallen = h;
    vanish(fallen);
    world->removeDeadHero();
    world->showGiantHero();
    EXPECT_TRUE(world->isGiantMode());
    EXPECT_EQ(world->getHeroLeaderB2DBodyNode(), giant);
    ASSERT_NE(world->giantHeroList(), nullptr);
    EXPECT_EQ(world->giantHeroList()->front(), giant);
    EXPECT_TRUE(giant->isVisible());
    EXPECT_NE(giant->body, nullptr);
    EXPECT_FLOAT_EQ(world->getScale(), 0.6f);
    EXPECT_TRUE(host->called("hud-child:giant_skill,1"));
    // The party stays in the hero list during giant mode, but hidden and without bodies, so it
    // takes no part in the physics.
    for (B2DBodyNode* h : world->heroList()) {
        EXPECT_FALSE(h->isVisible());
        EXPECT_EQ(h->body, nullptr);
    }
    world->showGiantHero();  // the button again leaves giant mode
    EXPECT_FALSE(world->isGiantMode());
    EXPECT_FLOAT_EQ(world->getScale(), 1.2f);
    EXPECT_EQ(giant->body, nullptr);
    EXPECT_TRUE(host->called("hud-child:skill_panel_direct,1"));
    for (B2DBodyNode* h : world->heroList()) {
        // Coming back restores the standing heroes alone; one who went down before the giant came
        // stays hidden and without a body.
        EXPECT_EQ(h->isVisible(), h != fallen) << h->unitId;
        EXPECT_EQ(h->body != nullptr, h != fallen) << h->unitId;
    }
}

TEST_F(BattleWorldDeathsTest, MonsterServicesOfEventActionsWorkByIdAndNameNobodyByAccident) {
    build("stga0_0");
    auto checked = [&](const std::string& id) {
        std::vector<B2DBodyNode*> out;
        for (B2DBodyNode* m : world->monsterList())
            if (m->checkId == id) out.push_back(m);
        return out;
    };
    const std::vector<B2DBodyNode*> slimes = checked("grp_a");
    ASSERT_EQ(slimes.size(), 3u);
    const int alive = world->isGetMonsterRemainNumberOneData("chmon_slime");
    vanish(slimes[0]);
    // The two counts differ on a dying monster: the remaining number drops as soon as it vanishes,
    // while the other lookup counts it until it leaves the list.
    EXPECT_EQ(world->isGetMonsterRemainNumberOneData("chmon_slime"), alive - 1);
    EXPECT_EQ(world->isMapSameMonsterExist("grp_a"), 3);
    // Activity: a gate of status 3 opened to 1 gets its body back; no check id changes nobody.
    B2DBodyNode* gate = checked("boss_gate_a").front();
    ASSERT_EQ(gate->activity, 3);
    std::vector<int> before;
    for (B2DBodyNode* m : world->monsterList()) before.push_back(m->activity);
    // Units without a check id carry "-1", so both values must match nobody and leave every
    // activity as it was.
    for (const char* nobody : {"", "-1"}) world->getChangeHitStatusMonster(nobody, 2);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(world->monsterList()[i]->activity, before[i]);
    world->getChangeHitStatusMonster("boss_gate_a", 1);
    EXPECT_EQ(gate->activity, 1);
    EXPECT_NE(gate->body, nullptr);
    world->eventChangeMonsterDirection("grp_a", "DIRECTION_EAST");
    EXPECT_EQ(slimes[1]->direction, DIRECTION_EAST);
    // Forced moves: nothing for a missing map or point; movers only otherwise.
    world->allMonsterSettingMoveToPoint("no_map.tmx", "dummy_boss");
    world->allMonsterSettingMoveToPoint("stga0_0_b.tmx", "no_point");
    // Either name being unknown cancels the whole order, so not one monster may have started to
    // move.
    for (B2DBodyNode* m : world->monsterList()) EXPECT_NE(m->ai()->state, AI_STAT_COERCIVE_MOVE);
    world->allMonsterSettingMoveToPoint("stga0_0_b.tmx", "dummy_boss");
    EXPECT_EQ(slimes[1]->ai()->state, AI_STAT_COERCIVE_MOVE);
    // The party's recovery and the developer tools' one point.
    for (B2DBodyNode* h : world->heroList()) h->combat.hp = 5.f;
    world->runRecoverHpMp(3);
    EXPECT_FALSE(host->called("sound:sdfx_recovery"));
    world->runRecoverHpMp(1);
    // The sound is played once for the party and not once per hero.
    EXPECT_EQ(host->count("sound:sdfx_recovery"), 1u);
    for (B2DBodyNode* h : world->heroList()) EXPECT_EQ(h->combat.hp, h->combat.maxHp);
    world->changeMonsterHpMinimumVal();
    // This includes the slime that has vanished but is still listed, since the change goes over
    // the whole list.
    for (B2DBodyNode* m : world->monsterList()) EXPECT_EQ(m->combat.hp, 1.f);
    std::string leaderId;
    // The second output is left out as a null pointer; the caller may ask for the id alone.
    EXPECT_TRUE(world->eventLeader(&leaderId, nullptr));
    EXPECT_EQ(leaderId, world->getHeroLeaderB2DBodyNode()->unitId);
    EXPECT_TRUE(world->eventHasPartyHero("chhero_17"));
    EXPECT_FALSE(world->eventHasPartyHero("chmon_slime"));
}

TEST_F(BattleWorldDeathsTest, TheScriptSpawnsThePartyOnATileWithItsLeader) {
    // The pointers are copied before the list is emptied, so the stage loads without heroes and
    // the same party can be handed back for the scripted spawn.
    std::vector<_ST_J_HERO_INFO*> party = *getPartyListP();
    getPartyListP()->clear();
    build("stga0_0");
    ASSERT_TRUE(world->heroList().empty());
    *getPartyListP() = party;
    TileMapNode* map = world->getOneTileMapNode("stga0_0_a.tmx");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(world->spawnPartyOnTile("stga0_0_a.tmx", 3, 3));
    ASSERT_EQ(world->heroList().size(), 3u);
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->partySlot, 0);
    // The tile position is relative to its map, so the map's own position is added to get the
    // place in the world.
    EXPECT_EQ(leader->getPosition(), map->getMapTilePosition(3, 3) + map->getPosition());
}

TEST_F(BattleWorldDeathsTest, TheSurpriseMonsterTakesTheNearestFreeDummyPointOfTheLeadersMap) {
    build("stga0_0");
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    auto* map = dynamic_cast<TileMapNode*>(leader->map);
    ASSERT_NE(map, nullptr);
    const Vec2 at = leader->getPosition();
    // The nearest point is taken by a map object, the next one by a static gate; another
    // map's point is nearer still but not on the leader's map.
    world->addDummyPoint({map->getMapName(), "sp_object", at.x + 3.f, at.y});
    world->addDummyPoint({map->getMapName(), "sp_gate", at.x + 15.f, at.y});
    world->addDummyPoint({map->getMapName(), "sp_free", at.x + 28.f, at.y});
    world->addDummyPoint({"stga0_0_b.tmx", "sp_other", at.x + 1.f, at.y});
    MAP_OBJ_NODE object;
    object.name = "crate";
    object.sprite = eng::Node::create();
    // One pixel beside sp_object, which is close enough to occupy it.
    object.sprite->setPosition(Vec2(at.x + 4.f, at.y));
    world->addMapObject(object);
    B2DBodyNode* gate = spawn("chmon_gate_wood");
    ASSERT_NE(gate, nullptr);
    // Four pixels from sp_gate and about 13.6 from sp_free, so the gate blocks the first and must
    // leave the second open.
    gate->setPosition(Vec2(at.x + 15.f, at.y + 4.f));
    EXPECT_FALSE(world->checkSpawnPointSurpriseMonster(Vec2(at.x + 3.f, at.y)));
    EXPECT_FALSE(world->checkSpawnPointSurpriseMonster(Vec2(at.x + 15.f, at.y)));
    B2DBodyNode* s = world->addSurpriseMonster();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getPosition(), Vec2(at.x + 28.f, at.y));
    EXPECT_EQ(s->activity, 1);
    EXPECT_EQ(world->surpriseMonster(), s);
}
