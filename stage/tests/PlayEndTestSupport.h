// Fixture of the battle's pause, quit, revive, end-of-play and interaction tests: a
// recording battle scene (the host of those components) on the running scene, the sample
// HUD built with the interaction hooks, the pause menu and the end flow over the host, and
// the ad and store stand-ins reset.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/AdServices.h"
#include "battle/world/event/EventWorld.h"
#include "data/progress/StagePlay.h"
#include "engine/core/Director.h"
#include "host/HostActivity.h"
#include "host/Services.h"
#include "stage/hud/StagePlayHUDLayer.h"
#include "stage/play/PlayEndHost.h"
#include "stage/play/StagePlayEndFlow.h"
#include "stage/play/StagePlayPadHooks.h"
#include "stage/play/StagePlayPauseMenu.h"
#include "stage/tests/StageScreenTestSupport.h"

namespace play_end_test {

// Adds nothing to its base. It lets the scene below hold an event world by value and hand out its
// address from eventWorld().
class PlainEventWorld : public EventWorld {};

// The battle scene as these components see it; every scene operation is recorded.
class RecordingPlayScene : public eng::Layer, public PlayEndHost, public PlayPadHost, public RewardedVideoReceiver {
public:
    static RecordingPlayScene* create() { return eng::createAutoreleased<RecordingPlayScene>(); }
    // The answers start as a running battle: state 1, a world present, neither paused nor loading.
    // build() passes type to the HUD when it creates it, so a later change reaches playType() but
    // not the HUD already made.
    int type = 0, state = 1, result = 0;
    bool paused = false, loading = false, world = true, lastStand = false;
    StagePlayHUDLayer* hudLayer = nullptr;
    // Not owned, and null until build() has made the flow. The reward callback checks for that.
    StagePlayEndFlow* flow = nullptr;
    PlainEventWorld events;
    std::vector<std::string> calls;
    // Four slots, one for each bit from 0 to 3, holding the last value set.
    std::vector<int> runCheck = std::vector<int>(4, 0);

    // Compares whole entries, so an entry with an argument must be given in full: after "help:x"
    // is logged, called("help:") is false.
    bool called(const std::string& c) const { return std::count(calls.begin(), calls.end(), c) > 0; }
    int count(const std::string& c) const { return int(std::count(calls.begin(), calls.end(), c)); }

    int playType() const override { return type; }
    int playState() const override { return state; }
    // State and paused flag are really changed rather than logged, so the components read back
    // what they set. A test checks the fields, not calls.
    void changeGamePlayState(int s) override { state = s; }
    bool isPausedFlag() const override { return paused; }
    void setPausedFlag(bool on) override { paused = on; }
    bool isLoadingFlag() const override { return loading; }
    bool hasBattleWorld() const override { return world; }
    int battleResult() const override { return result; }
    bool leaderPendingLastStand() const override { return lastStand; }
    // Fixed results, 1234 gold and 1 of 3 lucky finds, so that a test knows which numbers to
    // expect.
    int earnedGold() const override { return 1234; }
    int luckyFound() const override { return 1; }
    int luckyCount() const override { return 3; }
    eng::Node* sceneNode() override { return this; }
    StagePlayHUDLayer* hud() const override { return hudLayer; }
    void unscheduleFrameTick() override { calls.push_back("unschedule"); }
    void detachListeners() override { calls.push_back("detach"); }
    void removeChildrenAndPurge() override { calls.push_back("purge"); }
    void removeDeungeonInfoPopup() override { calls.push_back("remove-dungeon-info"); }
    void showHelpPopup(const std::string& id) override { calls.push_back("help:" + id); }
    void resetDragAimMarkers() override { calls.push_back("drag-aim-reset"); }
    // Logged without reaching the fixture's menu, so a pause popup that is open stays open after
    // this call.
    void removePausePopup() override { calls.push_back("remove-pause"); }
    void initScrColorEffRun() override { calls.push_back("colour-reset"); }
    void removeScrVasharnSkillEffect() override { calls.push_back("vasharn-effect-off"); }
    void allHeroRevive() override { calls.push_back("all-hero-revive"); }
    void restartBattleMusic() override { calls.push_back("music"); }
    void bookStageWin() override { calls.push_back("book-win"); }
    void bookStageFail() override { calls.push_back("book-fail"); }
    void bookWeeklyWin() override { calls.push_back("book-weekly-win"); }
    void gotoWeeklyDungeon() override { calls.push_back("weekly-screen"); }
    void quitToLobby() override { calls.push_back("quit-lobby"); }
    void quitToWeeklyDungeon() override { calls.push_back("quit-weekly"); }
    // The ways out of the battle are logged, not carried out, so the scene keeps running and can
    // still be inspected. The argument is part of the entry: a next of 1 gives "quit-ad:1".
    void quitThroughFullScreenAd(int next) override { calls.push_back("quit-ad:" + std::to_string(next)); }
    // PlayPadHost
    EventWorld* eventWorld() override { return &events; }
    // Uses at(), so a bit outside 0 to 3 throws std::out_of_range instead of writing past the
    // vector. Setting bit 2 leaves {0, 0, 1, 0}. No entry goes into calls.
    void setIsRunCheck(int bit, bool on) override { runCheck.at(size_t(bit)) = on; }
    // RewardedVideoReceiver
    void onRewardedVideoEarned(int purpose) override {
        // Passes an earned reward to the flow as the battle scene would. Before the flow exists
        // the reward is dropped.
        if (flow) flow->onRewardedVideoEarned(purpose);
    }
};

class PlayEndTest : public stage_test::StageScreenTest {
protected:
    void SetUp() override {
        StageScreenTest::SetUp();
        host::VungleService::instance().reset();
        host::AdColonyService::instance().reset();
        host::HostActivity::instance().script().purchaseConfirmed = true;
        // The count is static and outlives a test, so gem revives from an earlier test would
        // otherwise carry over into this one.
        StagePlayEndFlow::gemReviveCount() = 0;
        setStagePlay("stga0_0", PLAY_STAGE);
        // Comes last because the components are built over the play recorded just above. A failed
        // assertion in build() is fatal, so the test body is then skipped, while TearDown() still
        // runs and copes with empty pointers.
        build();
    }
    void TearDown() override {
        // The director is shared, so a test that ends while paused must not leave it stopped for
        // the next one.
        eng::Director::getInstance()->resume();
        // Menu, flow and pads each hold a reference to the scene layer, so they go before scene_.
        // The menu's destructor also takes its popups off the HUD, which must still exist then.
        menu.reset();
        flow.reset();
        pads.reset();
        scene_.reset();
        host::VungleService::instance().reset();
        host::AdColonyService::instance().reset();
        StageScreenTest::TearDown();
    }
    void build() {
        scene_ = eng::Scene::create();
        play = RecordingPlayScene::create();
        scene_->addChild(play, 0, kScreenTag);
        // The hooks come before the HUD, which receives them when it is created.
        pads = std::make_unique<StagePlayPadHooks>(*play);
        play->hudLayer = StagePlayHUDLayer::create(nullptr, pads.get(), play->type);
        ASSERT_NE(play->hudLayer, nullptr);
        play->addChild(play->hudLayer, 1);
        flow = std::make_unique<StagePlayEndFlow>(*play);
        play->flow = flow.get();
        menu = std::make_unique<StagePlayPauseMenu>(*play, &rewards);
        // The button is looked up on the host's HUD, so hudLayer has to be set and built by now.
        menu->setupPauseButton();
        driver_->runScene(scene_.get());
    }
    bool tap(eng::Node* root, const std::string& name) {
        // A null root or an unknown name gives false instead of a tap, so a test can assert on the
        // result directly.
        eng::Node* n = root ? find(root, name) : nullptr;
        return n && driver_->tapNode(n);
    }
    // The leader falls and the offer opens (5.5 s later).
    void leaderDown() {
        flow->startFailScreenEffect();
        // The extra 0.1 s carries the clock past the delay: 5.5 + 0.1 = 5.6 s.
        driver_->advance(StagePlayEndFlow::kReviveOfferDelay + 0.1f);
    }

    // Not owned: the layer lives as a child of scene_, so the pointer must not be used after
    // TearDown().
    RecordingPlayScene* play = nullptr;
    std::unique_ptr<StagePlayPadHooks> pads;
    std::unique_ptr<StagePlayEndFlow> flow;
    std::unique_ptr<StagePlayPauseMenu> menu;
    // The menu keeps a pointer to this list, so items a test adds after build() are seen by the
    // summary.
    PlayingRewardList rewards;
};

}  // namespace play_end_test
