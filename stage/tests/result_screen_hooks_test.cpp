// The hooks the result screens install: the currency panel filler and the weekly screen's
// box reward popup (host type 27), on the sample layouts; the transit scene after a
// full-screen ad replaying or going on to the next stage with them.
#include "stage/ResultScreenHooks.h"

#include "app/services/EmptyScene.h"
#include "app/services/ScreenHooks.h"
#include "data/progress/StagePlay.h"
#include "data/store/SaveFiles.h"
#include "data/records/Guild.h"
#include "engine/ui/LayoutLoader.h"
#include "stage/ScreenRoutes.h"
#include "stage/StageHooks.h"
#include "stage/overlay/EmptyLayer.h"
#include "stage/tests/StageScreenTestSupport.h"

namespace {

class ResultScreenHooksTest : public stage_test::StageScreenTest {
protected:
    void TearDown() override {
        stage_hooks::setCurrencyPanelFiller(nullptr);
        stage_hooks::setBoxRewardPopupMaker(nullptr);
        transitSceneActions() = TransitSceneActions{};
        StageScreenTest::TearDown();
    }
};

TEST_F(ResultScreenHooksTest, FillsTheCurrencyPanelTheBoxRewardPopupAndTheTransitActions) {
    driver_->runScene(eng::Scene::create());
    installResultScreenHooks();
    addGold(1234);
    addGem(56);
    eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/ui_stage_win.csb");
    ASSERT_NE(layout, nullptr);
    eng::Node* vc = find(layout, "panel_vc");
    stage_hooks::fillCurrencyPanel(vc);
    EXPECT_EQ(text(vc, "bmfont_gold_number"), std::to_string(getGold()));
    EXPECT_EQ(text(vc, "bmfont_gem_number"), std::to_string(getGem()));

    _MMSDI_REWARD_NFO gems;
    gems.type = REWARD_GEM;
    gems.count = 5;
    int closed = 0;
    eng::Node* popup = stage_hooks::makeBoxRewardPopup({gems}, "wdn_score_rwd", [&closed] { ++closed; });
    ASSERT_NE(popup, nullptr);
    driver_->runningScene()->addChild(popup);
    EXPECT_TRUE(shown(popup, "vc_panel"));
    EXPECT_EQ(text(popup, "count_num"), "5");
    ASSERT_TRUE(driver_->tapNode(find(popup, "btn_close")));
    EXPECT_EQ(closed, 1);

    EXPECT_TRUE(transitSceneActions().winScnStageReplay);
    EXPECT_TRUE(transitSceneActions().winScnGotoNextStage);
}

// Next actions 3 (replay) and 4 (next stage) of the transit scene on the sample acts: a fresh
// play through the loading route; past an act's last stage the unseen ending plays over the
// transit scene first, and its end carries the action out.
TEST_F(ResultScreenHooksTest, TheTransitSceneReplaysOrGoesOnToTheNextStage) {
    installResultScreenHooks();
    installOverlayHooks();
    const char* ending = "cutscene_act0_ending.json";
    struct Case {
        const char* name;
        int action;
        const char* played;
        const char* route;
        const char* nextPlay;
        bool ending;
    };
    const Case cases[] = {
        {"replay", EmptyScene::kReplayStage, "stga0_0", routes::kStageLoading, "stga0_0", false},
        {"next stage", EmptyScene::kNextStage, "stga0_0", routes::kStageLoading, "stga0_1", false},
        {"next act, ending unseen", EmptyScene::kNextStage, "stga0_2", routes::kActWorld, "stga0_3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRoutes::get().clearTaken();
        setCurrentAct("act_id_0");
        setIntegerForKey(ending, 0, 19);
        setStagePlay(c.played, PLAY_STAGE);
        startStagePlay();
        getStagePlayP()->gem = 4;  // booked by the last play
        eng::Scene* scene = EmptyScene::createScene();
        driver_->runScene(scene);
        auto* transit = dynamic_cast<EmptyScene*>(scene->getChildByTag(EmptyScene::kTag));
        ASSERT_NE(transit, nullptr);
        transit->showFullScreenAd(c.action);
        transit->setAdState(EmptyScene::kAdDismissed);
        driver_->step(2);
        if (c.ending) {
            EXPECT_FALSE(routeTaken(c.route));
            auto* cut = dynamic_cast<EmptyLayer*>(scene->getChildByTag(EmptyLayer::kTag));
            ASSERT_NE(cut, nullptr);
            EXPECT_EQ(cut->cutSceneName(), ending);
            EXPECT_EQ(getIntegerForKey(ending, 19), 1);
            cut->finishCutScene();
            driver_->step(2);
        }
        EXPECT_TRUE(routeTaken(c.route));
        EXPECT_EQ(getStagePlayP()->stageId, c.nextPlay);
        EXPECT_EQ(getStagePlayP()->gem, 0);
    }
}

}  // namespace
