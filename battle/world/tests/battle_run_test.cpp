// Whole battles in the recording battle host, each frame run as the battle scene runs it: the
// event queues drained, then (while playing) the world's tick, then the engine's frame. The
// scripted stage spawns its monsters at build and starts on its start animation's end; the
// party's own AI fights it out to a win, a loss, or a win after a revive; the weekly wave
// dungeon plays its waves to the last; the puzzle stage's gate, shrines and key portal work
// with the units on the map, and its exit area wins it.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/units/GameAINode.h"
#include "battle/units/testing/RecordingUnitScene.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/tests/BattleHostTestSupport.h"
#include "data/progress/EventFlags.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/Progress.h"
#include "data/progress/ScreenServices.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/util/GameSeams.h"

using eng::Vec2;
using world_test::BattleWorldTest;

namespace {

constexpr float kFrame = 1.f / 60.f;

// The battle host as the battle scene of the units and of the event engine: it records the
// start animation, the end of play, the wave popups and the zooms, and answers them as the
// scene does (the test calls the answers, as the animations' events would).
class RunHost : public world_test::RecordingBattleHost, public RecordingUnitScene, public EventScene {
public:
    static RunHost* create() { return eng::createAutoreleased<RunHost>(); }
    void showSpineAnimation(int which) override { log.push_back("spine:" + std::to_string(which)); }
    void setGamePlayEndAni() override { log.push_back("end"); }
    void showWaveInfoPopUp() override { log.push_back("wave-ready"); }
    void setMapScaleAni(const std::vector<float>& v, float) override {
        log.push_back("run-scale:" + std::to_string(v.size()));
    }
    void setMapScaleAni(float s, float t) override { RecordingUnitScene::setMapScaleAni(s, t); }
    void addPlayingRewardItem(const std::string& id, int count, const std::string&) override {
        log.push_back("reward:" + id + ":" + std::to_string(count));
    }
    void showShortMessage(const std::string& text, const std::string&, float, const std::string&) override {
        log.push_back("toast:" + text);
    }
    int count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
    std::vector<std::string> log;
};

// The host as the running battle scene the data side looks up (the stage's flags live in it).
class RunServices : public ScreenServices {
public:
    BattleSceneLink* runningBattleScene() override { return battle; }
    void showResultScreen(const StageResultRecord&) override {}
    void allCleanupMemory() override {}
    void googleAnalyticsHeroBuyLogEvent(const std::string&, int) override {}
    BattleSceneLink* battle = nullptr;
};

class BattleRunTest : public BattleWorldTest {
protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        loadGlobalEventFlageData();
        ev = GameMsgEvent::getInstance();
    }
    void TearDown() override {
        game_seams::seedRandom(std::nullopt);
        setScreenServices(nullptr);
        BattleWorldTest::TearDown();
    }
    // A party hero record after the stat calculation: HP, attack and a brisk walk.
    static _ST_J_HERO_INFO hero(const std::string& heroId, float hp, float attack) {
        _ST_J_HERO_INFO h = world_test::makePartyHero(heroId);
        h.finalAttr[ATTR_HITPOINT] = hp;
        h.finalAttr[ATTR_MANAPOINT] = 500.f;
        h.finalAttr[ATTR_MOVE_SPEED] = 10.f;
        h.finalAttr[4] = attack;  // attack_normal
        h.attrTable.clear();
        h.attrTable.emplace("hitpoint", hp);
        h.attrTable.emplace("manapoint", 500.f);
        return h;
    }
    void party(float hp, float attack) {
        for (const char* id : {"chhero_3", "chhero_10", "chhero_17"}) heroes_.push_back(hero(id, hp, attack));
        for (auto& h : heroes_) getPartyListP()->push_back(&h);
        world_test::saveFormation({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 0);
    }
    // Builds the stage under the host; play waits for the start animation (state 0).
    TileMapCombineNode* build(const std::string& stageId, int playType = PLAY_STAGE) {
        setStagePlay(stageId, playType);
        getStagePlayP()->stageId = stageId;
        getStagePlayP()->playType = playType;
        scene_ = eng::Scene::create();
        host = RunHost::create();
        host_ = host;
        host->state = 0;
        initEventFlageArrayData(host->record().stageFlags, "event_flag_data");
        services_.battle = host;
        setScreenServices(&services_);
        scene_->addChild(host, 0, kScreenTag);
        host->holder = eng::Node::create();
        host->addChild(host->holder);
        host->world = TileMapCombineNode::create();
        host->holder->addChild(host->world);
        world = host->world;
        if (!world->loadIsolTileMap()) return nullptr;
        driver_->runScene(scene_.get());
        return world;
    }
    // One frame of the battle scene.
    void frame() {
        ev->gmMsgEventAction();
        if (host->state == 1) world->IsometricTileMapTick(host, kFrame, {});
        driver_->step(1);
    }
    // Frames until the battle has a result (or the cap); the frames run.
    int runToResult(int cap) {
        int n = 0;
        while (n < cap && world->battleResult() == 0) {
            frame();
            ++n;
        }
        return n;
    }
    // The start animation's "start_ani_end": play begins, and act stages arm the surprise
    // monster when no wins are owed before it.
    void startAniEnd() {
        host->state = 1;
        if (getStagePlayP()->playType < PLAY_WEEKLY && getGameProgressP()->exeCount == 0)
            world->setSurpriseMonsterSpawnTime();
    }
    int monstersOf(const std::string& checkId) const {
        return int(std::count_if(world->monsterList().begin(), world->monsterList().end(),
                                 [&](const B2DBodyNode* m) { return m->checkId == checkId; }));
    }
    const _STATISTIC_UNIT_INFO* unitStats(const std::string& unitId) const {
        const _STATISTIC_HERO_SLOT_INFO* s = GameStatistic::getInstance()->current();
        if (!s) return nullptr;
        auto it = std::find_if(s->unit_info.begin(), s->unit_info.end(),
                               [&](const _STATISTIC_UNIT_INFO& u) { return u.unit_id == unitId; });
        return it == s->unit_info.end() ? nullptr : &*it;
    }

    // The new game's party (its leader and the two soldiers it starts with), every hero at
    // `level`, as the band's records hold them.
    void newGameParty(int level) {
        initGuild();
        for (const char* id : {"chhero_10", "chmerce_7", "chmerce_9"}) {
            addHeroToBand(id, level);
            addHeroToParty(getBandHeroById(id));
        }
        world_test::saveFormation({{0, 1, 1}, {1, 2, 1}, {2, 1, 2}}, 0);
    }
    // Plays the second sample stage with the new game's party at `level` for at most three
    // minutes: 1 won, -1 the leader fell, 0 neither.
    int playSecondStage(int level) {
        game_seams::seedRandom(2027);
        newGameParty(level);
        if (!build("stga0_1")) return 0;
        frame();
        startAniEnd();
        for (int i = 0; i < 60 * 180; ++i) {
            if (world->battleResult() == 1) return 1;
            if (host->called("fail-effect")) return -1;
            frame();
        }
        return 0;
    }

    std::vector<_ST_J_HERO_INFO> heroes_;
    RunServices services_;
    GameMsgEvent* ev = nullptr;
    RunHost* host = nullptr;
    TileMapCombineNode* world = nullptr;
};

}  // namespace

TEST_F(BattleRunTest, TheScriptedStageIsWonByThePartysOwnFight) {
    game_seams::seedRandom(4321);
    party(2500.f, 30.f);
    ASSERT_NE(build("stg_battle_0"), nullptr);
    // MAP_START spawned both monsters while the world was built; play waits for the animation.
    EXPECT_EQ(monstersOf("grp_battle"), 2);
    ASSERT_EQ(world->heroList().size(), 3u);
    const Vec2 at = world->getHeroLeaderB2DBodyNode()->getPosition();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(host->count("spine:1"), 1) << "EVENT_START_STAGE shows the start animation once";
    EXPECT_EQ(world->getHeroLeaderB2DBodyNode()->getPosition(), at) << "no tick before the animation's end";
    EXPECT_EQ(world->battleResult(), 0);

    startAniEnd();
    const int frames = runToResult(60 * 90);
    ASSERT_EQ(world->battleResult(), 1) << "after " << frames << " frames";
    EXPECT_EQ(monstersOf("grp_battle"), 0);
    // The party's HP went into the records as it stood at the win.
    float lost = 0.f;
    for (const _ST_J_HERO_INFO& h : heroes_) {
        const B2DBodyNode* u = world->getHeroB2DBodyNode(h.heroId);
        ASSERT_NE(u, nullptr) << h.heroId;
        EXPECT_FLOAT_EQ(h.hp, u->combat.hp) << h.heroId;
        lost += u->combat.maxHp - h.hp;
    }
    EXPECT_GT(lost, 0.f) << "the slimes hit back";
    for (int i = 0; i < 120; ++i) frame();  // the win holds; nothing fires it again
    EXPECT_EQ(world->battleResult(), 1);
    EXPECT_EQ(host->count("end"), 1);

    // The global flag the win set was saved with the win.
    getEventFlageGlobalArrayData()->clear();
    loadGlobalEventFlageData();
    int status = -1;
    ASSERT_TRUE(isGetEventFlageArrayOneData("event_test_battle_won", &status));
    EXPECT_EQ(status, 1);
    // The statistics counted the play and both kills.
    ASSERT_NE(host->statistic, nullptr);
    EXPECT_EQ(host->statistic->stage_id, "stg_battle_0");
    EXPECT_EQ(host->statistic->play_num, 1);
    const _STATISTIC_UNIT_INFO* slime = unitStats("chmon_slime");
    ASSERT_NE(slime, nullptr);
    EXPECT_EQ(slime->dead_num, 2);
    EXPECT_GE(slime->create_num, 2);
    EXPECT_GT(host->record().gold, 0);
}

TEST_F(BattleRunTest, AFallenHeroFailsTheStageAndTheLeaderDownEndsPlay) {
    game_seams::seedRandom(99);
    party(1.f, 0.f);  // frail and harmless
    for (_ST_J_HERO_INFO& h : heroes_) h.hp = 123.f;
    ASSERT_NE(build("stg_battle_0"), nullptr);
    frame();
    startAniEnd();
    const int frames = runToResult(60 * 120);
    ASSERT_EQ(world->battleResult(), 2) << "the script's HERO_KILL fails the stage; " << frames << " frames";
    EXPECT_EQ(host->count("end"), 1);
    EXPECT_EQ(ev->isGetMonsterKillNumberOneData("chhero_10"), 1);
    // A failed battle books no HP.
    for (const _ST_J_HERO_INFO& h : heroes_) EXPECT_FLOAT_EQ(h.hp, 123.f) << h.heroId;
    // The slimes go on until the leader is down too: the fail effect, and still one result.
    for (int i = 0; i < 60 * 120 && !host->called("fail-effect"); ++i) frame();
    EXPECT_TRUE(host->called("fail-effect"));
    EXPECT_EQ(world->battleResult(), 2);
    EXPECT_EQ(host->count("end"), 1);
    int status = -1;
    ASSERT_TRUE(isGetEventFlageArrayOneData("event_test_battle_won", &status));
    EXPECT_EQ(status, 0);
}

TEST_F(BattleRunTest, TheWaveDungeonsPlayEveryWaveAndTheLastClearWins) {
    game_seams::seedRandom(2024);
    party(50000.f, 400.f);
    // The forest's three waves (its WAVE_START a toast, its clears raising the level and
    // setting the targets) and the wave dungeon's five (a zoom each start, a rest after the third).
    struct Case {
        const char* dungeon;
        int playType;
        int waves;
        std::string waveStartMark;
    };
    const Case cases[] = {
        {"wd_forest_0", PLAY_WEEKLY, 3, "toast:" + getLocalString("msg_wave_start")},
        {"wd_wave_0", PLAY_WEEKLY_WAVE, 5, "run-scale:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dungeon);
        ev->clearEventFileData();  // as the battle scene does for each battle
        ASSERT_NE(build(c.dungeon, c.playType), nullptr);
        const _ST_STAGE_PLAY* play = getStagePlayP();
        const int level = play->level;
        startAniEnd();
        frame();  // the first drain runs the wave list's set-up
        ASSERT_EQ(play->waveCount, c.waves);
        int readies = 0, starts = 0;
        std::vector<int> wavesStarted;
        for (int i = 0; i < 60 * 600 && world->battleResult() == 0; ++i) {
            frame();
            if (host->count("wave-ready") > readies) {
                readies = host->count("wave-ready");
                // The popup's "ready_ani_end": the next wave comes.
                world->startNextWave();
                wavesStarted.push_back(play->currentWaveIndex);
                frame();  // its spawns and WAVE_START actions run with the next drain
                EXPECT_EQ(host->count(c.waveStartMark), ++starts) << "the WAVE_START actions run every wave";
                EXPECT_FALSE(world->monsterList().empty()) << "wave " << play->currentWaveIndex;
            }
        }
        ASSERT_EQ(world->battleResult(), 1);
        std::vector<int> all(size_t(c.waves));
        for (int w = 0; w < c.waves; ++w) all[size_t(w)] = w;
        EXPECT_EQ(wavesStarted, all);
        EXPECT_EQ(play->waveState, 2) << "the clear that won";
        for (int i = 0; i < 120; ++i) frame();
        EXPECT_EQ(host->count("wave-ready"), c.waves) << "no ready popup after the last wave";
        EXPECT_EQ(host->count("end"), 1);
        if (c.playType == PLAY_WEEKLY) {
            EXPECT_EQ(play->level, level + 2);
            for (const char* flag : {"wd_target_wave_1", "wd_target_wave_2", "wd_target_boss"}) {
                int status = -1;
                EXPECT_TRUE(isGetEventFlageArrayOneData(flag, &status) && status == 1) << flag;
            }
        } else {
            EXPECT_EQ(host->count("toast:" + getLocalString("msg_recover_hp")), 1) << "the rest after the third wave";
        }
    }
}

TEST_F(BattleRunTest, ThePuzzleStagesGateUnitLeavesWithTheKeyAndTheShrinesFillTheParty) {
    party(2500.f, 30.f);
    ASSERT_NE(build("stg_puzzle_0"), nullptr);
    startAniEnd();
    for (int i = 0; i < 5; ++i) frame();
    // The key gate's unit stands on the map; its click refuses without a key.
    ASSERT_EQ(monstersOf("gate_a"), 1);
    std::string click;
    for (const _ST_EVENT_DATA& e : ev->events)
        if (e.trigger == TRIGGER_CHAR_CLICK && click.empty()) click = e.id;
    ASSERT_FALSE(click.empty());
    auto clickGate = [&] {
        auto* actions = ev->checkCharClickEventCondition(*world, click);
        ASSERT_NE(actions, nullptr);
        ev->addListRunEvtAction(*actions);
        for (int i = 0; i < 5; ++i) frame();
    };
    clickGate();
    EXPECT_EQ(host->count("toast:" + getLocalString("msg_need_key_a")), 1);
    EXPECT_EQ(monstersOf("gate_a"), 1);
    int pk = 0;
    addItemToInven(0, "itkeyblue", 1, &pk);
    clickGate();
    EXPECT_EQ(getItemTotalCountWithID(0, "itkeyblue"), 0);
    EXPECT_EQ(monstersOf("gate_a"), 0) << "the opened gate left the map";
    EXPECT_EQ(host->count("toast:" + getLocalString("msg_need_key_a")), 1);
    for (int i = 0; i < 60; ++i) frame();  // and nothing points at it any more

    // The shrines: HP, then MP, back to full for the whole party.
    for (B2DBodyNode* h : world->heroList()) {
        h->combat.hp = h->combat.maxHp * 0.25f;
        h->combat.mp = 0.f;
    }
    auto clickShrine = [&](const char* name) {
        auto o = std::find_if(world->mapObjects().begin(), world->mapObjects().end(),
                              [&](const MAP_OBJ_NODE& m) { return m.name == name; });
        ASSERT_NE(o, world->mapObjects().end()) << name;
        auto* actions = ev->checkDirectNpcClickEventCondition(*world, o->eventId);
        ASSERT_NE(actions, nullptr) << name;
        ev->addListRunEvtAction(*actions);
        for (int i = 0; i < 5; ++i) frame();
    };
    clickShrine("shrine_hp");
    for (B2DBodyNode* h : world->heroList()) {
        EXPECT_FLOAT_EQ(h->combat.hp, h->combat.maxHp) << h->unitId;
        EXPECT_LT(h->combat.mp, h->combat.maxMp) << h->unitId;
    }
    clickShrine("shrine_mp");
    for (B2DBodyNode* h : world->heroList()) EXPECT_FLOAT_EQ(h->combat.mp, h->combat.maxMp) << h->unitId;
    EXPECT_TRUE(host->called("sound:sdfx_recovery"));

    // A recovery of any other kind changes nothing and plays no sound.
    for (B2DBodyNode* h : world->heroList()) h->combat.hp = h->combat.maxHp * 0.5f;
    const int sounds = host->count("sound:sdfx_recovery");
    world->runRecoverHpMp(3);
    for (B2DBodyNode* h : world->heroList()) EXPECT_FLOAT_EQ(h->combat.hp, h->combat.maxHp * 0.5f) << h->unitId;
    EXPECT_EQ(host->count("sound:sdfx_recovery"), sounds);
}

TEST_F(BattleRunTest, ThePuzzleStageIsLeftThroughTheKeyPortalAndItsExitWinsOnce) {
    party(2500.f, 30.f);
    ASSERT_NE(build("stg_puzzle_0"), nullptr);
    startAniEnd();
    for (int i = 0; i < 5; ++i) frame();
    auto portal = [&](const char* name) -> std::string {
        for (const MAP_OBJ_NODE& o : world->mapObjects())
            if (o.name == name) return o.eventId;
        return "";
    };
    const std::string click = portal("portal_a");
    ASSERT_FALSE(click.empty());
    int pk = 0;
    addItemToInven(0, "itkeyblue", 1, &pk);
    auto* actions = ev->checkNpcClickEventCondition(*world, click);
    ASSERT_NE(actions, nullptr);
    ev->addListRunEvtAction(*actions);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(getItemTotalCountWithID(0, "itkeyblue"), 0);
    TileMapNode* b = map("stg_puzzle_0_b.tmx");
    ASSERT_NE(b, nullptr);
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(leader->map, b) << "the party went through";
    EXPECT_EQ(world->battleResult(), 0);

    // The leader steps into the exit area: the stage is won, once, however long it stands there.
    leader->setPosition(b->getScreenPointIsometricTileMapObject(Vec2(40, 280)) + b->getPosition());
    for (int i = 0; i < 10 && world->battleResult() == 0; ++i) frame();
    ASSERT_EQ(world->battleResult(), 1);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(world->battleResult(), 1);
    EXPECT_EQ(host->count("end"), 1);
    for (const _ST_J_HERO_INFO& h : heroes_) EXPECT_GT(h.hp, 0.f) << h.heroId;
}

TEST_F(BattleRunTest, AfterTheLeaderFallsARevivedPartyFightsOnToTheWin) {
    game_seams::seedRandom(555);
    party(2500.f, 30.f);
    // Only the leader is frail.
    heroes_[0].finalAttr[ATTR_HITPOINT] = 1.f;
    heroes_[0].attrTable.clear();
    heroes_[0].attrTable.emplace("hitpoint", 1.f);
    heroes_[0].attrTable.emplace("manapoint", 500.f);
    ASSERT_NE(build("stg_battle_0"), nullptr);
    B2DBodyNode* leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(leader->unitId, "chhero_3");
    frame();
    startAniEnd();
    for (int i = 0; i < 60 * 60 && !host->called("fail-effect"); ++i) frame();
    ASSERT_TRUE(host->called("fail-effect")) << "the leader fell";
    EXPECT_EQ(world->battleResult(), 0) << "the leader's fall is the scene's to answer";
    // The revive offer taken: the party stands again and play goes on (the scene's answer).
    host->state = 2;
    for (int i = 0; i < 30; ++i) frame();
    world->allHeroRevive();
    host->state = 1;
    for (B2DBodyNode* h : world->heroList()) EXPECT_GT(h->combat.hp, 0.f) << h->unitId;
    // A revived leader is frail still: make it sturdy so that the fight can be won.
    leader = world->getHeroLeaderB2DBodyNode();
    ASSERT_NE(leader, nullptr);
    leader->combat.maxHp = leader->combat.hp = 2500.f;
    runToResult(60 * 90);
    EXPECT_EQ(world->battleResult(), 1);
    EXPECT_EQ(host->count("end"), 1);
}

TEST_F(BattleRunTest, TheSecondStagesAmbushBringsAYoungPartyDown) {
    // The alpha wolves by the start bring a party of the first stage's levels down.
    for (int level : {2, 3}) {
        EXPECT_EQ(playSecondStage(level), -1) << "level " << level;
        scene_.reset();
        GameMsgEvent::destroyInstance();
        ev = GameMsgEvent::getInstance();
    }
}

TEST_F(BattleRunTest, ASeasonedPartyWinsTheSecondStage) {
    // The stage can be won: the ambush, the pack and the alpha that comes after it fall.
    EXPECT_EQ(playSecondStage(20), 1);
    EXPECT_EQ(monstersOf("ambush"), 0);
    EXPECT_EQ(monstersOf("alpha"), 0);
}
