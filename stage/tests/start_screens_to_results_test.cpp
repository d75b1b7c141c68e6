// Whole plays headless on the sample content, with the real screens, routes and battle scene
// under the director at 1/60 s and the party's own AI fighting: the stage start screen's
// attack through the loading scene into the battle, won, to the stage results; and the sample
// wave dungeon from the weekly screen through its start screen, the loading scene and the
// battle, won, to the weekly results and back to the weekly screen with the lobby music, the
// weekly total and the entry flags read back from the saves.
#include <algorithm>

#include "battle/units/GameAINode.h"

#include "app/services/GameSound.h"
#include "data/progress/MainSave.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/util/GameSeams.h"
#include "engine/ui/Widget.h"
#include "host/GameGoogleApiClient.h"
#include "stage/ResultScreenHooks.h"
#include "stage/StageHooks.h"
#include "stage/StageResultScreens.h"
#include "stage/StageRoutes.h"
#include "stage/StageStartScene.h"
#include "stage/StageWinScene.h"
#include "stage/WeeklyDungeonScene.h"
#include "stage/WeeklyDungeonStartScene.h"
#include "stage/WeeklyDungeonWinScene.h"
#include "stage/tests/StagePlaySceneTestSupport.h"

namespace {

// The app's screen services as far as these plays need them: the running battle for the
// bookings, the booked record shown on its result screen.
class PlayServices : public ScreenServices {
public:
    BattleSceneLink* runningBattleScene() override { return ::runningBattleScene(); }
    void showResultScreen(const StageResultRecord& r) override {
        kinds.push_back(r.kind);
        last = r;
        showStageResultScreen(r);
    }
    void allCleanupMemory() override {}
    void googleAnalyticsHeroBuyLogEvent(const std::string&, int) override {}
    std::vector<int> kinds;
    StageResultRecord last;
};

class StartToResultsTest : public stage_test::StageScreenTest {
protected:
    void SetUp() override {
        StageScreenTest::SetUp();
        game_seams::seedRandom(20240714);
        setScreenServices(&services_);
        stagePlaySceneHooks() = StagePlaySceneHooks();
        registerStageRoutes();
        installResultScreenHooks();
        stage_hooks::setRestartLobbyMusic([] {
            GameSound::getInstance()->gameStopBackgroundMusic(false);
            GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_lobby0", true);
            GameSound::getInstance()->gamePlayBackgroundMusic();
        });
        stage_hooks::setPlayStartLog([this](const std::string& id, const std::string&, int kind) {
            started.push_back(id + "|" + std::to_string(kind));
        });
    }
    void TearDown() override {
        stage_hooks::setRestartLobbyMusic(nullptr);
        stage_hooks::setPlayStartLog(nullptr);
        stage_hooks::setBoxRewardPopupMaker(nullptr);
        stagePlaySceneHooks() = StagePlaySceneHooks();
        setScreenServices(nullptr);
        game_seams::seedRandom(std::nullopt);
        game_seams::setNow(std::nullopt);
        GameGoogleApiClient::getInstance()->weeklyScore = 0;  // the weekly total lives on in the client
        StageScreenTest::TearDown();
    }
    // The running screen's layer of class T, or null.
    template <class T>
    T* running() {
        eng::Scene* scene = driver_->runningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* t = dynamic_cast<T*>(child)) return t;
        return nullptr;
    }
    // Frames (at most `cap`) until T runs.
    template <class T>
    T* stepUntil(int cap) {
        for (int i = 0; i < cap && !running<T>(); ++i) driver_->step();
        return running<T>();
    }
    bool enabled(eng::Node* root, const std::string& name) {
        auto* w = dynamic_cast<eng::ui::Widget*>(find(root, name));
        return w && w->isEnabled();
    }
    // The battle: loaded, its start, then frames until the world has a result and the scene
    // hands over (a result screen runs instead). As a player does, every half second the
    // nearest monster is tapped for the leader to attack, unless the leader is busy. The result, or 0 when the cap ran out.
    int playBattle(int capSeconds) {
        StagePlayScene* scene = stepUntil<StagePlayScene>(120);
        if (!scene) return 0;
        eng::WeakRef<StagePlayScene> battle(scene);
        int result = 0;
        for (int i = 0; i < capSeconds * 60 && battle.get() && running<StagePlayScene>() == battle.get(); ++i) {
            TileMapCombineNode* world = battle.get()->world();
            if (world) result = std::max(result, world->battleResult());
            if (world && result == 0 && battle.get()->getPlayState() == 1 && i % 30 == 0) tapNearestMonster(*world);
            driver_->step();
        }
        return result;
    }
    void tapNearestMonster(TileMapCombineNode& world) {
        B2DBodyNode* leader = world.getHeroLeaderB2DBodyNode();
        if (leader && leader->ai() && leader->ai()->state != AI_STAT_IDLE) return;  // busy: let it finish
        const B2DBodyNode* nearest = nullptr;
        float best = 0.f;
        for (const B2DBodyNode* m : world.monsterList()) {
            if (!leader || !m->isVisible() || m->combat.hp <= 0.f) continue;
            const float d = m->getPosition().distance(leader->getPosition());
            if (!nearest || d < best) nearest = m, best = d;
        }
        if (nearest) driver_->tap(world.convertToWorldSpace(nearest->getPosition()));
    }
    // A sturdy party: the battle is the AI's to win, not a matter of luck.
    void sturdyParty() {
        for (size_t i = 0; i < getPartyListP()->size(); ++i) {
            _ST_J_HERO_INFO* h = getPartyHeroAt(int(i));
            h->finalAttr[ATTR_HITPOINT] = 50000.f;
            h->finalAttr[ATTR_ATTACK_NORMAL] = 400.f;
            h->attrTable.erase("hitpoint");
            h->attrTable.emplace("hitpoint", 50000.f);
            h->hp = 50000.f;
        }
    }

    PlayServices services_;
    std::vector<std::string> started;
};

}  // namespace

TEST_F(StartToResultsTest, StageStartAttackLoadsTheBattleAndAWinReachesTheStageResults) {
    setStagePlay("stga0_0", PLAY_STAGE);
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kStageStart));
    StageStartScene* start = stepUntil<StageStartScene>(120);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(partySize(), 1) << "the first stage takes the leader alone";
    sturdyParty();
    ASSERT_TRUE(driver_->tapNode(find(start->base(), "button_start")));
    ASSERT_TRUE(routeTaken(routes::kStageLoading));

    // The 0.3 s fade, the loading scene, then the battle.
    bool sawLoading = false;
    for (int i = 0; i < 120 && !running<StagePlayScene>(); ++i) {
        sawLoading = sawLoading || running<LoadingScene>();
        driver_->step();
    }
    EXPECT_TRUE(sawLoading);
    ASSERT_EQ(playBattle(240), 1);
    StageWinScene* win = stepUntil<StageWinScene>(240);
    ASSERT_NE(win, nullptr) << "the stage results after the win";
    EXPECT_EQ(services_.kinds, std::vector<int>{StageResultRecord::STAGE_WIN});

    // The win is booked, read back from the saves: the stage cleared with its haul, the next
    // one open.
    loadAllActGameData();
    loadGuild();  // the main save's progress over the act documents
    const _ST_STAGE_OBJECT* won = getActStageObjectP("act_id_0", "stga0_0");
    const _ST_STAGE_OBJECT* next = getActStageObjectP("act_id_0", "stga0_1");
    ASSERT_NE(won, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_GT(won->bestScore, 0);
    EXPECT_TRUE(next->open);
}

TEST_F(StartToResultsTest, WaveDungeonFromTheWeeklyScreenToItsResultsAndBack) {
    putServerDocument();
    long long weekEnd = 0;
    ASSERT_TRUE(WeeklyDungeonScene::weekEndSeconds(getGameProgressP()->weeklyNum, &weekEnd));
    game_seams::setNow(weekEnd - 2 * 86400);
    // Earlier this week the forest (entry 3, 60 points) was won and its first-clear reward
    // collected: the wave dungeon (entry 5) after it is open.
    getOneEventWdData(3)->clear = true;
    getGameProgressP()->firstClearRewards.at(0).clear = true;
    getGameProgressP()->firstClearRewards.at(0).isGet = true;
    GameGoogleApiClient::getInstance()->weeklyScore = 60;
    saveWeeklyDungeonClearInfo();
    loadWeeklyGameDataJson();
    const int stones = getGemP()->stone;

    driver_->runScene(WeeklyDungeonScene::createScene());
    WeeklyDungeonScene* weekly = running<WeeklyDungeonScene>();
    ASSERT_NE(weekly, nullptr);
    eng::Node* cell = weekly->dungeonIcon(5);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(enabled(cell, "btn"));
    ASSERT_TRUE(driver_->tapNode(find(cell, "btn")));
    WeeklyDungeonStartScene* start = stepUntil<WeeklyDungeonStartScene>(120);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(getStagePlayP()->stageId, "wd_wave_0");
    sturdyParty();
    ASSERT_TRUE(driver_->tapNode(find(start->base(), "button_start")));
    EXPECT_EQ(getStagePlayP()->playType, PLAY_WEEKLY_WAVE);
    EXPECT_EQ(started, std::vector<std::string>{"wd_wave_0|3"});

    // Every wave of the dungeon is played; the last clear wins.
    ASSERT_EQ(playBattle(600), 1);
    EXPECT_EQ(getStagePlayP()->waveState, 2);
    WeeklyDungeonWinScene* win = stepUntil<WeeklyDungeonWinScene>(240);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(services_.kinds, std::vector<int>{StageResultRecord::WEEKLY_WIN});
    // A first win of the next first-clear target: two clear rewards (the experience and the
    // entry's gold) and the event rewards of the first clear (1) and the score of 100 (2).
    std::vector<std::pair<int, int>> clear, event;
    for (const auto& r : services_.last.rewards) clear.emplace_back(r.type, r.count);
    for (const auto& r : services_.last.eventRewards) event.emplace_back(r.mark, r.count);
    EXPECT_EQ(clear, (std::vector<std::pair<int, int>>{{REWARD_EXP, 40}, {REWARD_GOLD, 500}}));
    EXPECT_EQ(event, (std::vector<std::pair<int, int>>{{1, 7}, {2, 1000}}));
    EXPECT_TRUE(screenshot("weekly_results.png"));

    // Through the results as a player taps: the clear rewards, the event rewards (the
    // first clear and the score reward of 100), the count-up, the lobby popup.
    std::vector<int> steps;
    for (int i = 0; i < 60 * 60 && running<WeeklyDungeonWinScene>() == win; ++i) {
        if (steps.empty() || steps.back() != win->step()) steps.push_back(win->step());
        if (eng::Node* lobby = win->nextStagePopup()) {
            ASSERT_TRUE(driver_->tapNode(find(lobby, "button_lobby")));
            break;
        }
        if (eng::Node* popup = win->commonPopup()) {
            for (const char* button : {"btn_close", "button_ok", "button_close"})
                if (shown(popup, button) && driver_->tapNode(find(popup, button))) break;
        }
        driver_->step();
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 4);
    EXPECT_NE(std::find(steps.begin(), steps.end(), 5), steps.end());
    EXPECT_NE(std::find(steps.begin(), steps.end(), 3), steps.end());
    EXPECT_EQ(steps.back(), 8);
    ASSERT_TRUE(routeTaken(routes::kWeeklyDungeon));
    EXPECT_TRUE(ScreenRoutes::get().taken().back().args.flag);
    WeeklyDungeonScene* back = stepUntil<WeeklyDungeonScene>(120);
    ASSERT_NE(back, nullptr) << "the weekly screen again";
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_lobby0");
    EXPECT_EQ(text(back->base(), "text_score"), "Total Score 210");

    // Read back from the saves: the weekly total, the entry's clear and both reward flags.
    GameGoogleApiClient::getInstance()->weeklyScore = 0;
    loadWeeklyGameDataJson();
    EXPECT_EQ(GameGoogleApiClient::getInstance()->weeklyScore, 60 + 150);
    ASSERT_NE(getOneEventWdData(5), nullptr);
    EXPECT_TRUE(getOneEventWdData(5)->clear);
    EXPECT_TRUE(getOneEventWdData(3)->clear);
    EXPECT_FALSE(getOneEventWdData(7)->clear);
    const auto& first = getGameProgressP()->firstClearRewards;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[1].clear) << "the wave dungeon's first-clear reward";
    ASSERT_NE(getOneScoreRwdData(100), nullptr);
    EXPECT_TRUE(getOneScoreRwdData(100)->clear);
    EXPECT_FALSE(getOneScoreRwdData(200)->clear);
    loadGemData();
    EXPECT_EQ(getGemP()->stone, stones + 7) << "the first-clear stones";
}
