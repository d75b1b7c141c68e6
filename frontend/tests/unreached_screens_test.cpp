// The screens no button reaches, created by hand: the saved-games screen (slot popup by mode,
// back order, help), the crafting screen (its first touch claimed, back to the act stage map,
// the back key ends the program) and the sample layer's three files; and the medals route
// asked from a screen without a popup holder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/progress/SlotStart.h"
#include "data/records/IdLists.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Plist.h"
#include "frontend/CloudDataScene.h"
#include "frontend/CraftScene.h"
#include "frontend/HelloWorld.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/LobbyScene.h"
#include "frontend/MainInGameMenuSceneMedal.h"
#include "frontend/TitleScene.h"
#include "frontend/tests/LobbyTestSupport.h"

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::textOf;

namespace {

class UnreachedScreensTest : public lobby_test::LobbyTest {
protected:
    template <class T>
    T* run(eng::Scene* scene, int tag) {
        scene_ = scene;
        driver_->runScene(scene_.get());
        return dynamic_cast<T*>(scene_->getChildByTag(tag));
    }
    template <class T>
    T* runningScreen() const {
        eng::Scene* s = eng::Director::getInstance()->getRunningScene();
        return s ? dynamic_cast<T*>(s->getChildByTag(1000000)) : nullptr;
    }
    void settle(int frames = 90) {
        for (int i = 0; i < frames; ++i) driver_->step();
    }
};

TEST_F(UnreachedScreensTest, SavedGamesSlotPopupByModeAndTheBackOrder) {
    // Saved slots of types 1 and 2: in upload mode the second slot offers its button, the
    // third (type 3) does not; download mode keeps the layout's look.
    std::vector<_HSS_HERO_SLOT_DATA> slots(2);
    slots[0].heroId = "chhero_3", slots[0].hstype = 1;
    slots[1].heroId = "chhero_10", slots[1].hstype = 2;
    saveHeroSlotTypeData(slots);
    auto* cloud = run<CloudDataScene>(CloudDataScene::createScene(), CloudDataScene::kTag);
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(cloud->base(), nullptr);
    tap(cloud->base(), "base_panel/panel_upload");
    EXPECT_EQ(cloud->mode(), CloudDataScene::kUpload);
    ASSERT_NE(cloud->slotPopup(), nullptr);
    for (int i = 0; i < 3; ++i) {
        eng::Node* slot = findByPath(cloud->slotPopup(), "base/slot_panel/panel_hero" + std::to_string(i));
        ASSERT_NE(slot, nullptr);
        EXPECT_FALSE(isShown(findByPath(slot, "box_select")));
        EXPECT_EQ(findByPath(slot, "btn_select")->getTag(), i);
        EXPECT_EQ(isShown(findByPath(slot, "btn_select")), i < 2) << i;
    }
    const std::string shot = screenshot("saved_games_slots.png");
    if (!shot.empty()) { EXPECT_TRUE(std::filesystem::exists(shot)); }
    tap(cloud->slotPopup(), "base/btn_close");
    EXPECT_EQ(cloud->slotPopup(), nullptr);
    tap(cloud->base(), "base_panel/panel_download");
    EXPECT_EQ(cloud->mode(), CloudDataScene::kDownload);
    ASSERT_NE(cloud->slotPopup(), nullptr);
    EXPECT_TRUE(isShown(findByPath(cloud->slotPopup(), "base/slot_panel/panel_hero2/btn_select")));

    // The back key closes the slot popup first, then goes to the title.
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(cloud->slotPopup(), nullptr);
    EXPECT_EQ(runningScreen<CloudDataScene>(), cloud);

    tap(cloud->base(), "base_panel/btn_help");
    ASSERT_NE(cloud->helpPopup(), nullptr);
    EXPECT_EQ(textOf(findByPath(cloud->helpPopup(), "base/box_popup_message/text_title")),
              getLocalString("help_save_slot_title"));
    tap(cloud->helpPopup(), "base/box_popup_message/button_ok");
    EXPECT_EQ(cloud->helpPopup(), nullptr);
    driver_->key(eng::KeyCode::Back);
    settle(2);
    EXPECT_NE(runningScreen<TitleScene>(), nullptr);
}

TEST_F(UnreachedScreensTest, CraftingClaimsItsFirstTouchAndLeaves) {
    scene_ = CraftScene::createScene();
    ASSERT_TRUE(scene_);
    driver_->runScene(scene_.get());
    ASSERT_FALSE(scene_->getChildren().empty());
    auto* craft = dynamic_cast<CraftScene*>(scene_->getChildren().front());
    ASSERT_NE(craft, nullptr);
    eng::Node* back = findByPath(craft->base(), "button_back");
    ASSERT_NE(back, nullptr);
    // The first touch goes to the claiming listener, not to the back button; the listener
    // goes when that touch ends.
    EXPECT_TRUE(craft->isSwallowingTouches());
    driver_->tapNode(back);
    settle(2);
    EXPECT_FALSE(craft->isSwallowingTouches());
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), scene_.get());

    int quits = 0;
    titleHooks().quitProgram = [&] { ++quits; };
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(quits, 1);
    titleHooks() = TitleHooks();

    prepareLeaderSlotRecords();
    setCurrentAct("act_id_0");
    driver_->tapNode(back);
    settle();
    EXPECT_NE(runningScreen<LobbyScene>(), nullptr);
}

TEST_F(UnreachedScreensTest, SampleLayerWritesItsThreeFiles) {
    eng::RefPtr<HelloWorld> hello(HelloWorld::create());
    ASSERT_TRUE(hello);
    hello->close_btn_run();
    ASSERT_TRUE(hello->sample_file_save_1());
    ASSERT_TRUE(hello->sample_file_save_2());
    ASSERT_TRUE(hello->sample_file_save_3());
    const std::string dir = eng::FileUtils::getInstance()->getWritablePath();
    eng::PlistValue plist = eng::loadPlistFile(dir + "test1.plist");
    ASSERT_TRUE(plist.isDict());
    EXPECT_EQ(plist.getString("type"), "c1");
    EXPECT_EQ(plist.getInt("atk"), 10);
    EXPECT_EQ(plist.getInt("hp"), 30);
    EXPECT_EQ(eng::FileUtils::getInstance()->getStringFromFile(dir + "test2.txt"), "abcdefg 12345");
    std::vector<uint8_t> bytes = eng::FileUtils::getInstance()->getDataFromFile(dir + "test3.txt");
    ASSERT_EQ(bytes.size(), 12u);
    float values[3];
    std::memcpy(values, bytes.data(), sizeof values);
    EXPECT_EQ(values[0], 10.0f);
    EXPECT_EQ(values[1], 7.0f);
    EXPECT_EQ(values[2], 3.5f);
}

// The medals route from the hub without a holder makes one; a screen without a holder takes
// the popup itself and its close button removes it.
TEST_F(UnreachedScreensTest, TheMedalsRouteOpensTheGridWhereverItIsAsked) {
    registerFrontendRoutesD();
    GamePlayCommonInfo::getInstance()->setBasicMedalInfo();
    auto* hub = run<InGameMenuScene>(InGameMenuScene::createScene(), InGameMenuScene::kTag);
    ASSERT_NE(hub, nullptr);
    ASSERT_EQ(hub->popupHolder(), nullptr);
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kMedalPopup));
    ASSERT_NE(hub->popupHolder(), nullptr);
    auto* medals = dynamic_cast<MainInGameMenuSceneMedal*>(hub->popupHolder()->getChildren().front());
    ASSERT_NE(medals, nullptr);
    // The sample table's twelve medals all get a panel.
    for (int i = 0; i < MainInGameMenuSceneMedal::kMedalCount; ++i) EXPECT_NE(medals->panelOf(i), nullptr) << i;
    tap(medals->base(), "box/btn_close");
    EXPECT_EQ(hub->popupHolder(), nullptr);

    eng::Scene* plain = eng::ui::createLayoutScene("Res/ui_craft.csb");
    ASSERT_NE(plain, nullptr);
    scene_ = plain;
    driver_->runScene(plain);
    eng::Node* screen = plain->getChildByTag(1000000);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kMedalPopup));
    MainInGameMenuSceneMedal* own = nullptr;
    for (eng::Node* c : screen->getChildren())
        if (auto* m = dynamic_cast<MainInGameMenuSceneMedal*>(c)) own = m;
    ASSERT_NE(own, nullptr);
    eng::RefPtr<MainInGameMenuSceneMedal> keep(own);
    tap(own->base(), "box/btn_close");
    EXPECT_EQ(own->getParent(), nullptr);
}

}  // namespace
