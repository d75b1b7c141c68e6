// The hub's inbox on the menu sample document, downloaded from the local HTTPS server: rows in
// document order, each gift kind collected once, one grant for two gifts with one code, an item
// of another leader refused, a full inventory refused yet still collectable, reading messages
// lowering the badge, hostile counts refused, and the pruning of old stamps.
#include <gtest/gtest.h>

#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/store/Download.h"
#include "data/store/PlayHeroSlot.h"
#include "data/tests/TlsTestServer.h"
#include "data/util/GameSeams.h"
#include "data/util/GameUtils.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/MainInGameMenuSceneDetailInBox.h"
#include "frontend/ServerEventDocument.h"
#include "frontend/ServerGifts.h"
#include "frontend/tests/LobbyTestSupport.h"

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::seekByName;
using eng::ui::textOf;

namespace {

class InboxPopupTest : public lobby_test::LobbyTest {
protected:
    static void SetUpTestSuite() { server_.prepare(); }
    static void TearDownTestSuite() { server_.cleanup(); }
    void SetUp() override {
        LobbyTest::SetUp();
        ASSERT_TRUE(server_.prepare() && server_.start()) << "no local HTTPS server";
        setEventServerBaseUrl(server_.base());
        setDownloadCaFile(server_.caFile());
        const std::string src = std::getenv("GAME_TEST_SRC");
        CJsonPtr routes(cJSON_CreateObject());
        cJSON* r = cJSON_AddObjectToObject(routes.get(), kServerEventPath);
        cJSON_AddNumberToObject(r, "code", 200);
        cJSON_AddStringToObject(r, "body", readText(src + "/content/server/zvevent_menu.json").c_str());
        char* text = cJSON_PrintUnformatted(routes.get());
        server_.setRoutes(text);
        cJSON_free(text);
        ASSERT_TRUE(downloadServerEventDocument());
        for (const char* n : {routes::kAchievementsPopup, routes::kMedalPopup})
            ScreenRoutes::get().set(n, [](const RouteArgs&) {});
        scene_ = InGameMenuScene::createScene();
        driver_->runScene(scene_.get());
        hub_ = dynamic_cast<InGameMenuScene*>(scene_->getChildByTag(InGameMenuScene::kTag));
        ASSERT_NE(hub_, nullptr);
        tap(hub_->base(), "btn_inbox");
        ASSERT_NE(hub_->popupHolder(), nullptr);
        inbox_ = dynamic_cast<MainInGameMenuSceneDetailInBox*>(hub_->popupHolder()->getChildren().front());
        ASSERT_NE(inbox_, nullptr);
    }
    void TearDown() override {
        server_.stop();
        setDownloadCaFile("");
        LobbyTest::TearDown();
    }
    int rowOf(const std::string& id) const {
        for (size_t i = 0; i < inbox_->rows().size(); ++i)
            if (inbox_->rows()[i].msg.id == id) return int(i);
        return -1;
    }
    eng::Node* item(const std::string& id) const { return inbox_->rows()[size_t(rowOf(id))].item.get(); }
    bool collectable(const std::string& id) const { return isShown(seekByName(item(id), "btn_collect_select")); }
    // Collect button, then the popup's button.
    void collect(const std::string& id) {
        ASSERT_GE(rowOf(id), 0) << id;
        inbox_->pressCollectButton(rowOf(id));  // rows below the view would need a scroll first
        if (eng::Node* p = inbox_->popup(); p && findByPath(p, "base/info_panel/btn_close"))
            tap(p, "base/info_panel/btn_close");
    }
    int badge() const { return std::atoi(textOf(findByPath(hub_->base(), "btn_inbox/alert/number")).c_str()); }

    static inline tls_test::TlsTestServer server_;
    InGameMenuScene* hub_ = nullptr;
    MainInGameMenuSceneDetailInBox* inbox_ = nullptr;
};

TEST_F(InboxPopupTest, RowsFollowTheDocumentAndGiftsAreCollectedOnce) {
    // Every inbox and gift event but the ad gifts, in document order.
    ASSERT_EQ(inbox_->rows().size(), 12u);
    EXPECT_EQ(inbox_->rows()[0].msg.id, "ev_welcome");
    EXPECT_EQ(inbox_->rows()[2].msg.id, "ev_gift_potion");
    EXPECT_EQ(textOf(seekByName(item("ev_welcome"), "title")), "Welcome back");
    EXPECT_FALSE(isShown(seekByName(item("ev_welcome"), "btn_collect_select")));
    EXPECT_EQ(badge(), 12);

    const int gems = getGem(), gold = getGold(), potions = getItemTotalCountWithID(0, "it_potion_hp");
    tap(item("ev_gift_potion"), "btn_collect_select");  // a row in view, by its button
    ASSERT_NE(inbox_->popup(), nullptr);
    tap(inbox_->popup(), "base/info_panel/btn_close");
    collect("ev_gift_gem");
    collect("ev_gift_gold");
    EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp"), potions + 5);
    EXPECT_EQ(getGem(), gems + 50);
    EXPECT_EQ(getGold(), gold + 3000);
    const CJsonPtr store = loadActedEventStore();
    EXPECT_TRUE(isEventActed(store.get(), "gift_potion_2026"));
    EXPECT_TRUE(isEventActed(store.get(), "ev_gift_gold"));  // code "N": its id
    EXPECT_FALSE(collectable("ev_gift_gem"));
    EXPECT_EQ(badge(), 9);
    EXPECT_EQ(textOf(findByPath(hub_->base(), "panel_vc/box_vc3/bmfont_gem_number")), getNumberString(getGem()));

    // Two gifts with one code: one grant, both rows greyed.
    collect("ev_gift_shared_a");
    EXPECT_FALSE(collectable("ev_gift_shared_b"));
    collect("ev_gift_shared_b");
    EXPECT_EQ(getGem(), gems + 60);

    // Hostile counts and ids: a message, nothing granted, nothing stamped, still collectable.
    for (const char* id : {"ev_hostile_negative", "ev_hostile_huge", "ev_hostile_path", "ev_hostile_items"}) {
        SCOPED_TRACE(id);
        collect(id);
        EXPECT_TRUE(collectable(id));
        inbox_->removeCollectPopup();
    }
    EXPECT_EQ(getGem(), gems + 60);
    EXPECT_EQ(getGold(), gold + 3000);
    EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp"), potions + 5);
}

TEST_F(InboxPopupTest, LeaderItemsAndAFullInventory) {
    // The sword's option row names no leader: any slot may take it; "it_hero3_wp" is Rigel's.
    INBOX_MSG_INFO msg;
    getPlayHeroSlotInfo()->slot = 1;  // Fang
    inbox_->pressCollectButton(rowOf("ev_gift_leader_sword"));
    ASSERT_NE(inbox_->popup(), nullptr);
    inbox_->removeCollectPopup();
    // A full inventory: refused with a message, still collectable afterwards.
    _ST_ITEM_INVEN* inven = getItemInvenP(0);
    const int room = inven->maxSize;
    inven->maxSize = int(inven->items.size());
    collect("ev_gift_leader_sword");
    EXPECT_TRUE(collectable("ev_gift_leader_sword"));
    EXPECT_FALSE(isEventActed(loadActedEventStore().get(), "gift_sword_2026"));
    ASSERT_NE(inbox_->popup(), nullptr);
    EXPECT_EQ(textOf(findByPath(inbox_->popup(), "base/box_popup_message/text_contents")), getLocalString("msg_inven_full"));
    inbox_->removeCollectPopup();
    inven->maxSize = room;
    collect("ev_gift_leader_sword");
    EXPECT_FALSE(collectable("ev_gift_leader_sword"));
    EXPECT_EQ(getItemTotalCountWithID(0, "it_sword_01") > 0, true);
}

TEST_F(InboxPopupTest, ReadingMessagesLowersTheBadgeNeverBelowZero) {
    auto* row = dynamic_cast<eng::ui::Widget*>(item("ev_welcome"));
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(driver_->tapNode(row));
    EXPECT_EQ(badge(), 10);  // each read lowers it again
    EXPECT_TRUE(isShown(seekByName(row, "select")));
    EXPECT_TRUE(isEventActed(loadActedEventStore().get(), "ev_welcome"));
    eng::Node* alert = findByPath(hub_->base(), "btn_inbox/alert");
    showAlertNumber(alert, 1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(driver_->tapNode(row));
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(InboxPopupTest, AnotherLeadersItemIsRefusedWithTheLeadersName) {
    // A gift of Rigel's weapon for the Fang slot.
    const std::string src = std::getenv("GAME_TEST_SRC");
    getPlayHeroSlotInfo()->slot = 1;
    ASSERT_GE(rowOf("ev_gift_leader_sword"), 0);
    auto& rows = const_cast<std::vector<MainInGameMenuSceneDetailInBox::Row>&>(inbox_->rows());
    rows[size_t(rowOf("ev_gift_leader_sword"))].msg.value = "it_hero3_wp";
    EXPECT_EQ(inbox_->checkLeaderEquipItem(rowOf("ev_gift_leader_sword")), 0);
    ASSERT_NE(inbox_->popup(), nullptr);
    const std::string text = textOf(findByPath(inbox_->popup(), "base/box_popup_message/text_contents"));
    EXPECT_NE(text.find(getLocalString("chhero_3")), std::string::npos);
    getPlayHeroSlotInfo()->slot = 0;
    EXPECT_EQ(inbox_->checkLeaderEquipItem(rowOf("ev_gift_leader_sword")), 1);
}

TEST_F(InboxPopupTest, OldStampsArePrunedAndCountAsNewAgain) {
    stampActedEvent("gift_gem_2026");
    const int64_t now = game_seams::nowSeconds();
    setInteger64ForKey("ev_notice", now - 12 * 86400, SAVE_SERVER_EVENT_DONE);
    setInteger64ForKey("ev_odd", -1, SAVE_SERVER_EVENT_DONE);  // converts to no sensible date
    delOldSeverEvtActData();
    const CJsonPtr store = loadActedEventStore();
    EXPECT_TRUE(isEventActed(store.get(), "gift_gem_2026"));
    EXPECT_FALSE(isEventActed(store.get(), "ev_notice"));
    int inbox = 0, shop = 0;
    isSeverNewEvent(&inbox, &shop);
    EXPECT_EQ(inbox, 11);
    EXPECT_EQ(shop, 3);
}

}  // namespace
