// The hooks the result screens install: the currency panel filler and the weekly screen's
// box reward popup (host type 27), on the sample layouts.
#include "stage/ResultScreenHooks.h"

#include "app/services/ScreenHooks.h"
#include "data/records/Guild.h"
#include "engine/ui/LayoutLoader.h"
#include "stage/StageHooks.h"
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

}  // namespace
