// The story replay screen on the sample "cutscene_data": every listed cut-scene in order,
// the unseen ones dimmed and disabled, a seen one replayed over the list with its music (not
// when the list scrolled), and the way back to the act world on the shown episode.
#include <gtest/gtest.h>

#include "data/store/SaveFiles.h"
#include "engine/ui/Button.h"
#include "frontend/EpisodeStoryScene.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/tests/LobbyTestSupport.h"

using eng::ui::isShown;
using eng::ui::seekByName;
using eng::ui::textOf;

namespace {

class EpisodeStorySceneTest : public lobby_test::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        ScreenRoutes::get().set(routes::kActWorld, [](const RouteArgs&) {});
        setIntegerForKey("cutscene_prologue.json", 1, SAVE_SLOT_KEY_VALUE);  // seen
        registerFrontendRoutesD();
        RouteArgs a;
        a.number = 1;
        ASSERT_TRUE(ScreenRoutes::get().go(routes::kStoryReplay, a));
        driver_->step(90);
        eng::Scene* running = eng::Director::getInstance()->getRunningScene();
        ASSERT_NE(running, nullptr);
        story_ = running->getChildByTag<EpisodeStoryScene>(EpisodeStoryScene::kTag);
        ASSERT_NE(story_, nullptr);
    }
    EpisodeStoryScene* story_ = nullptr;
};

TEST_F(EpisodeStorySceneTest, ListsEveryCutsceneAndReplaysOnlySeenOnes) {
    ASSERT_GE(story_->rows().size(), 4u);
    EXPECT_EQ(story_->rows()[0].file, "cutscene_prologue.json");
    EXPECT_EQ(story_->rows()[0].music, "sdbgm_cut0");
    auto* seen = dynamic_cast<eng::ui::Button*>(story_->rows()[0].button.get());
    auto* unseen = dynamic_cast<eng::ui::Button*>(story_->rows()[1].button.get());
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(unseen, nullptr);
    EXPECT_TRUE(seen->isEnabled());
    EXPECT_FALSE(unseen->isEnabled());
    EXPECT_EQ(textOf(seekByName(seen, "name")), getLocalString("str_cut_prologue"));
    // Rows 0 and 1 side by side, row 2 below row 0.
    eng::Node* r0 = seen->getParent()->getParent();  // the row part
    eng::Node* r2 = story_->rows()[2].button.get()->getParent()->getParent();
    EXPECT_FLOAT_EQ(r0->getPositionY() - r2->getPositionY(), 120.f);

    // A touch that scrolled the list more than 10 points does not replay.
    story_->pressEpisodeStroyButton(0, eng::ui::TouchEventType::Began);
    r0->setPositionY(r0->getPositionY() + 30);
    story_->pressEpisodeStroyButton(0, eng::ui::TouchEventType::Ended);
    EXPECT_FALSE(isShown(story_->rows()[0].select.get()));
    r0->setPositionY(r0->getPositionY() - 30);

    ASSERT_TRUE(driver_->tapNode(seen));
    EXPECT_TRUE(isShown(story_->rows()[0].select.get()));
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_cut0");

    driver_->key(eng::KeyCode::Back);
    ASSERT_FALSE(ScreenRoutes::get().taken().empty());
    EXPECT_EQ(ScreenRoutes::get().taken().back().name, routes::kActWorld);
    EXPECT_EQ(ScreenRoutes::get().taken().back().args.number, 1);
}

}  // namespace
