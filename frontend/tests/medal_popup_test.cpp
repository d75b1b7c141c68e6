// The medals popup in the hub's popup holder: the grid placed by each medal's index in the
// medal list, owned medals untinted, ids outside the twelve left out, tapping (also an unowned
// medal) shows its texts, a drag selects nothing, help and close.
#include <gtest/gtest.h>

#include "frontend/InGameMenuScene.h"
#include "frontend/MainInGameMenuSceneMedal.h"
#include "frontend/tests/LobbyTestSupport.h"

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::seekByName;
using eng::ui::textOf;

namespace {

class MedalPopupTest : public lobby_test::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        auto& medals = GamePlayCommonInfo::getInstance()->medals;
        medals.clear();
        // The fifth medal of the list is "emblem_id_4"; "emblem_id_x" is not one of the twelve.
        for (const char* id : {"emblem_id_3", "emblem_id_0", "emblem_id_x", "emblem_id_1", "emblem_id_4"}) {
            _MEDAL_INFO m;
            m.id = id;
            m.image = "emblem_0.png";
            m.nameKey = "str_emblem_0";
            m.descKey = "str_emblem_0_desc";
            m.owned = std::string(id) == "emblem_id_0";
            medals.push_back(m);
        }
        scene_ = InGameMenuScene::createScene();
        driver_->runScene(scene_.get());
        hub_ = dynamic_cast<InGameMenuScene*>(scene_->getChildByTag(InGameMenuScene::kTag));
        ASSERT_NE(hub_, nullptr);
        tap(hub_->base(), "band_info");
        ASSERT_NE(hub_->popupHolder(), nullptr);
        popup_ = dynamic_cast<MainInGameMenuSceneMedal*>(hub_->popupHolder()->getChildren().front());
        ASSERT_NE(popup_, nullptr);
    }
    InGameMenuScene* hub_ = nullptr;
    MainInGameMenuSceneMedal* popup_ = nullptr;
};

TEST_F(MedalPopupTest, GridFollowsTheListIndexAndTapsShowTexts) {
    EXPECT_EQ(popup_->panelOf(2), nullptr);  // "emblem_id_x"
    eng::Node* p4 = popup_->panelOf(4);
    eng::Node* p0 = popup_->panelOf(0);
    ASSERT_NE(p4, nullptr);
    ASSERT_NE(p0, nullptr);
    eng::Node* list = seekByName(popup_->base(), "list_panel");
    eng::Node* t0 = seekByName(list, "emblem_id_0");
    eng::Node* t1 = seekByName(list, "emblem_id_1");
    eng::Node* t3 = seekByName(list, "emblem_id_3");
    // Index 4: row 1, column 1.
    EXPECT_FLOAT_EQ(p4->getPositionX() - p0->getPositionX(), t1->getPositionX() - t0->getPositionX());
    EXPECT_FLOAT_EQ(p4->getPositionY() - p0->getPositionY(), t3->getPositionY() - t0->getPositionY());
    // Owned "emblem_id_0" (index 1) is white; the others keep the layout's tint.
    EXPECT_EQ(seekByName(popup_->panelOf(1), "icon")->getColor(), eng::Color3B::white());
    EXPECT_NE(seekByName(p0, "icon")->getColor(), eng::Color3B::white());
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->medals[1].panel.get(), popup_->panelOf(1));

    EXPECT_FALSE(isShown(seekByName(popup_->base(), "box_info")));
    ASSERT_TRUE(driver_->tapNode(p0));  // unowned
    EXPECT_TRUE(isShown(seekByName(popup_->base(), "box_info")));
    EXPECT_EQ(textOf(seekByName(popup_->base(), "name")), getLocalString("str_emblem_0"));
    EXPECT_TRUE(isShown(seekByName(p0, "select")));
    EXPECT_FALSE(isShown(seekByName(p4, "select")));

    // A drag of more than 10 points selects nothing.
    popup_->pressMedalPanel(4, eng::ui::TouchEventType::Began);
    p4->setPositionY(p4->getPositionY() + 40);
    popup_->pressMedalPanel(4, eng::ui::TouchEventType::Ended);
    EXPECT_FALSE(isShown(seekByName(p4, "select")));

    tap(popup_->base(), "btn_help");
    ASSERT_NE(popup_->helpPopup(), nullptr);
    tap(popup_->helpPopup(), "base/box_popup_message/button_ok");
    EXPECT_EQ(popup_->helpPopup(), nullptr);
    tap(popup_->base(), "box/btn_close");
    EXPECT_EQ(hub_->popupHolder(), nullptr);
    // The hub's medal walk clears the links again.
    hub_->showGetMallList();
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->medals[1].panel.get(), nullptr);
}

}  // namespace
