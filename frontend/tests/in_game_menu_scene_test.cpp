// The main menu hub on the sample slot and the menu sample document: badges, the weekly
// button, medals, side-shop panels, the ad gift through the host's scripted video, the link
// popup, sign-in results and the back key's order.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/services/AdServices.h"
#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/util/GameUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widget.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/OptionLayer.h"
#include "frontend/TitleScene.h"
#include "frontend/MainInGameMenuSceneDetailInBox.h"
#include "frontend/ServerEventDocument.h"
#include "frontend/ServerGifts.h"
#include "frontend/tests/LobbyTestSupport.h"
#include "host/Services.h"

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::seekByName;
using eng::ui::textOf;

namespace {

// Runs the main menu hub on a saved slot and a stored sample server document, then checks badges,
// popups, routes and balances after taps. SetUp empties the offers and ad gifts in the shared
// GamePlayCommonInfo and gives the listed routes empty handlers, so a tap is recorded without
// another screen opening. A test prepares shared state first and then calls enter, which builds
// the scene and sets hub_. The lookup helper w starts at the hub's base, so it can be used only
// after enter has succeeded.
class InGameMenuSceneTest : public lobby_test::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        const std::string src = std::getenv("GAME_TEST_SRC");
        // The badge counts expected further down, such as 12 for the inbox and 3 for the shop,
        // come from this document.
        ASSERT_FALSE(storeServerEventAnswer(readText(src + "/content/server/zvevent_menu.json")).empty());
        GamePlayCommonInfo::getInstance()->sideShopOffers.clear();
        GamePlayCommonInfo::getInstance()->adGifts.clear();
        for (const char* r : {routes::kHeroMenu, routes::kWeeklyDungeon, routes::kDollarShop, routes::kGemShop,
                              routes::kHeroSlotSelect, routes::kAchievementsPopup,
                              routes::kMedalPopup, routes::kInventoryPopup, routes::kMasteryPopup, routes::kSideShop})
            ScreenRoutes::get().set(r, [](const RouteArgs&) {});
    }
    InGameMenuScene* enter() {
        scene_ = InGameMenuScene::createScene();
        driver_->runScene(scene_.get());
        // The cast gives null when the scene has no hub under this tag, so tests assert on the
        // result of enter before they use hub_.
        hub_ = dynamic_cast<InGameMenuScene*>(scene_->getChildByTag(InGameMenuScene::kTag));
        return hub_;
    }
    eng::Node* w(const std::string& path) const { return findByPath(hub_->base(), path); }
    const ScreenRoutes::Taken* lastRoute(const std::string& name) const {
        const auto& t = ScreenRoutes::get().taken();
        // Searching from the newest entry back finds the latest visit when a route was taken more
        // than once. The result points into the list of taken routes, so it should be read before
        // that list changes.
        for (auto it = t.rbegin(); it != t.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    InGameMenuScene* hub_ = nullptr;
};

TEST_F(InGameMenuSceneTest, BadgeShowsOnlyPositiveCounts) {
    eng::Node* badge = eng::ui::LayoutLoader::createNode("Res/ui_menu_main.csb");
    ASSERT_NE(badge, nullptr);
    // Any badge will do for this check, so the inbox one is taken straight from the layout,
    // without a hub.
    eng::Node* alert = seekByName(seekByName(badge, "btn_inbox"), "alert");
    ASSERT_NE(alert, nullptr);
    // Zero and negative counts both hide the badge; 1 is the smallest count that shows it.
    for (int n : {-3, 0}) {
        showAlertNumber(alert, n);
        EXPECT_FALSE(alert->isVisible()) << n;
    }
    showAlertNumber(alert, 1);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(textOf(seekByName(alert, "number")), "1");
}

TEST_F(InGameMenuSceneTest, HubShowsBadgesCaptionsAndTakesItsRoutes) {
    // Emptied before enter so that the hub is built without a weekly list, the case checked
    // further down.
    getGameProgressP()->weeklyLists.clear();
    ASSERT_NE(enter(), nullptr);
    ASSERT_NE(hub_->base(), nullptr);
    // Twelve unacted inbox messages and gifts, three shop events; the two ad gifts are queued.
    EXPECT_EQ(textOf(w("btn_inbox/alert/number")), "12");
    EXPECT_EQ(textOf(w("btn_shop/alert/number")), "3");
    EXPECT_FALSE(isShown(w("btn_hero/alert")));
    EXPECT_FALSE(isShown(w("btn_acheivements/alert")));
    // SetUp cleared this list, so the two entries were queued by entering the hub.
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->adGifts.size(), 2u);
    // No weekly list: disabled, no badge.
    auto* weekly = dynamic_cast<eng::ui::Widget*>(w("btn_weekly"));
    ASSERT_NE(weekly, nullptr);
    EXPECT_FALSE(weekly->isEnabled());
    EXPECT_FALSE(isShown(w("btn_weekly/alert")));
    // The act's picture and the captions of the current language.
    auto* map = dynamic_cast<eng::ui::Button*>(w("btn_map"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getNormalFile(), "Res/act/act1.png");
    EXPECT_EQ(textOf(w("small_menu_panel/button_upgrade/text")), getLocalString("MASTERY"));
    EXPECT_EQ(textOf(w("panel_vc/box_vc1/bmfont_gold_number")), getNumberString(getGold()));

    // The number is the argument that the route must carry. It is part of the check because a
    // popup or shop route can take a value of its own, such as 2 for the gem shop and -1 for the
    // inventory.
    struct Case {
        const char* widget;
        const char* route;
        int number;
    };
    const Case cases[] = {
        {"btn_hero", routes::kHeroMenu, 0},         {"btn_shop", routes::kDollarShop, 0},
        {"panel_vc/box_vc1", routes::kGemShop, 2},  {"panel_vc/box_vc3", routes::kDollarShop, 0},
        {"btn_slot", routes::kHeroSlotSelect, 0},  {"small_menu_panel/button_inven", routes::kInventoryPopup, -1},
        {"small_menu_panel/button_upgrade", routes::kMasteryPopup, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        // btn_shop and box_vc3 lead to the same route, so without clearing the list a tap that did
        // nothing could pass on the record of an earlier case.
        ScreenRoutes::get().clearTaken();
        tap(hub_->base(), c.widget);
        const auto* taken = lastRoute(c.route);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->args.number, c.number);
    }
    // The popup buttons leave one popup holder on the hub; the inbox, the medals and the
    // achievements are ours.
    EXPECT_NE(hub_->popupHolder(), nullptr);
    for (const char* b : {"btn_inbox", "band_info", "btn_acheivements"}) {
        tap(hub_->base(), b);
        ASSERT_NE(hub_->popupHolder(), nullptr) << b;
        // The three buttons are tapped without closing anything between them, so a single child
        // shows that a new popup replaces the old one and does not pile up on it.
        EXPECT_EQ(hub_->popupHolder()->getChildren().size(), 1u) << b;
    }
}

TEST_F(InGameMenuSceneTest, WeeklyBadgeCountsEntriesNotCleared) {
    _EVT_WD_DATA open, done;
    done.clear = true;
    // Four entries in two lists, one of them cleared: the badge adds up both lists and shows 3.
    getGameProgressP()->weeklyLists = {{open, done, open}, {open}};
    ASSERT_NE(enter(), nullptr);
    EXPECT_TRUE(dynamic_cast<eng::ui::Widget*>(w("btn_weekly"))->isEnabled());
    EXPECT_EQ(textOf(w("btn_weekly/alert/number")), "3");
}

TEST_F(InGameMenuSceneTest, AtMostSevenOwnedMedalsAreShown) {
    auto& medals = GamePlayCommonInfo::getInstance()->medals;
    medals.clear();
    for (int i = 0; i < 10; ++i) {
        _MEDAL_INFO m;
        m.id = "emblem_id_t" + std::to_string(i);
        m.image = "emblem_0.png";
        // Entry 1 is not owned, which leaves nine medals for seven places. All of m_0 to m_6 are
        // shown, so the entry that is not owned leaves no gap in the row.
        m.owned = i != 1;  // nine owned
        medals.push_back(m);
    }
    ASSERT_NE(enter(), nullptr);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(isShown(w("band_info/medal_panel/m_" + std::to_string(i)))) << i;
}

_SIDE_SHOP_ITEM_INFO offer(const std::string& name, bool open, const std::string& kind = "cash") {
    _SIDE_SHOP_ITEM_INFO o;
    o.name = name;
    o.priceType = kind;
    o.priceEn = 9.99f, o.priceJa = 1200, o.priceKo = 11000;
    // The first member is false in every offer made here, so the open argument alone decides
    // whether the offer counts.
    o.members = {{"pkg_a", false}, {"pkg_b", open}};
    return o;
}

TEST_F(InGameMenuSceneTest, SideShopPanelsTakeCountingOffersWithTheirIndexes) {
    auto& offers = GamePlayCommonInfo::getInstance()->sideShopOffers;
    // Only offers 1 and 3 have an open member, so they take panels 0 and 1 and panel 2 stays
    // hidden.
    offers = {offer("side_a", false), offer("side_b", true), offer("side_c", false), offer("side_d", true, "gold")};
    ASSERT_NE(enter(), nullptr);
    EXPECT_TRUE(isShown(w("side_panel")));
    // A panel's tag is the index of its offer in the whole list, not its place on the screen. This
    // is why a tap on panel_1 has to carry 3 to the side shop.
    EXPECT_EQ(w("side_panel/panel_0")->getTag(), 1);
    EXPECT_EQ(w("side_panel/panel_1")->getTag(), 3);
    EXPECT_FALSE(isShown(w("side_panel/panel_2")));
    EXPECT_EQ(textOf(seekByName(w("side_panel/panel_0"), "price_number")), "9.99");
    // An offer priced in gold shows the currency icon; the tap further down uses the same panel.
    eng::Node* gold = seekByName(w("side_panel/panel_1"), "vc_icon");
    ASSERT_NE(gold, nullptr);
    EXPECT_TRUE(gold->isVisible());
    tap(hub_->base(), "side_panel/panel_1");
    ASSERT_NE(lastRoute(routes::kSideShop), nullptr);
    EXPECT_EQ(lastRoute(routes::kSideShop)->args.number, 3);
    EXPECT_NE(hub_->sideShopLayer(), nullptr);

    // A fourth counting offer has no panel: skipped.
    offers = {offer("a", true), offer("b", true), offer("c", true), offer("d", true)};
    // offers refers to the shared list, so the new content is already in place and the hub only
    // has to refresh its panels. All four offers count now, so panel 2 appears with index 2.
    hub_->showSideShopButton();
    EXPECT_EQ(w("side_panel/panel_2")->getTag(), 2);
}

TEST_F(InGameMenuSceneTest, SideShopPricesFollowTheLanguage) {
    const _SIDE_SHOP_ITEM_INFO cash = offer("x", true), gem = offer("y", true, "gem");
    struct Case {
        const _SIDE_SHOP_ITEM_INFO* offer;
        const char* lang;
        const char* icon;
        const char* text;
    } cases[] = {
        {&cash, "jp", "Res/icon/yen.png", "1200"},   {&cash, "en", "Res/icon/dollar.png", "9.99"},
        {&cash, "ko", "Res/icon/won.png", "11000"},  {&gem, "ko", "Res/icon/icon_crystal.png", "9"},
    };
    // A cash price changes both icon and amount with the language: 1200 for jp, 9.99 for en, 11000
    // for ko. A gem price does not take the Korean amount: it uses 9.99 cut down to 9, where
    // rounding would give 10.
    for (const Case& c : cases) {
        const SidePrice p = sideShopPrice(*c.offer, c.lang);
        EXPECT_EQ(p.icon, c.icon) << c.lang;
        EXPECT_EQ(p.text, c.text) << c.lang;
    }
}

TEST_F(InGameMenuSceneTest, AdGiftIsGrantedWhenTheScriptedVideoEnds) {
    // The listener has to be set before the video is played, since the gift is granted when its
    // end is reported.
    setVungleListener();
    // The button depends on a cached video as well as on a waiting gift and the daily count, so
    // these are all set before the hub is built.
    host::VungleService::instance().videoCached = true;
    host::VungleService::instance().watchToEnd = true;
    GamePlayCommonInfo::getInstance()->adGiftCount = 0;
    ASSERT_NE(enter(), nullptr);
    ASSERT_TRUE(isShown(w("btn_ad_gift")));
    EXPECT_EQ(textOf(w("btn_ad_gift/alert/number")), "2");
    // The balance is read before the tap, so the check measures the 5 gems of the gift whatever
    // the sample slot holds.
    const int gems = getGem();
    tap(hub_->base(), "btn_ad_gift");
    driver_->step();
    EXPECT_EQ(getGem(), gems + 5);
    // The stamp in the acted-events store marks the gift as taken, and the entry leaves the
    // pending list together with it, so the badge drops from 2 to 1.
    EXPECT_TRUE(isEventActed(loadActedEventStore().get(), "ad_gem_2026"));
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->adGifts.size(), 1u);
    EXPECT_EQ(textOf(w("btn_ad_gift/alert/number")), "1");
    ASSERT_NE(hub_->popupHolder(), nullptr);
    tap(hub_->popupHolder(), "base/info_panel/btn_close");
    EXPECT_EQ(hub_->popupHolder(), nullptr);

    // A skipped video grants nothing.
    host::VungleService::instance().watchToEnd = false;
    // One gift is still waiting and the video is still cached, so the button can be tapped again;
    // only the way the video ends is different.
    tap(hub_->base(), "btn_ad_gift");
    driver_->step();
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->adGifts.size(), 1u);

    // The second gift: two potions, stamped under its id.
    hub_->showAdGiftPopup();
    EXPECT_TRUE(isEventActed(loadActedEventStore().get(), "ev_ad_potion"));
    // Calling showAdGiftPopup directly hands out the waiting gift without a video. It was the last
    // one, so the button goes away.
    EXPECT_FALSE(isShown(w("btn_ad_gift")));
    // Nothing pending: nothing happens.
    const int count = GamePlayCommonInfo::getInstance()->adGiftCount;
    // A call with an empty list must not use up one of the day's gifts, so the count has to stay
    // the same.
    hub_->showAdGiftPopup();
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->adGiftCount, count);
}

TEST_F(InGameMenuSceneTest, AdGiftButtonHidesAtTheDailyLimit) {
    host::VungleService::instance().videoCached = true;
    // Five gifts reach the daily limit. The video is cached, so the count is what hides the
    // button.
    GamePlayCommonInfo::getInstance()->adGiftCount = 5;
    ASSERT_NE(enter(), nullptr);
    EXPECT_FALSE(isShown(w("btn_ad_gift")));
    // isAdGiftOk looks at the current state on each call, so no new hub is needed. A count of 4 is
    // still below the limit; with the same count, a video that is not cached turns the answer to
    // false.
    GamePlayCommonInfo::getInstance()->adGiftCount = 4;
    EXPECT_TRUE(InGameMenuScene::isAdGiftOk());
    host::VungleService::instance().videoCached = false;
    EXPECT_FALSE(InGameMenuScene::isAdGiftOk());
}

TEST_F(InGameMenuSceneTest, AdGiftThatDoesNotFitStaysPending) {
    ASSERT_NE(enter(), nullptr);
    INBOX_MSG_INFO g;
    g.id = "ev_big";
    g.type = "GIFT_ITEM";
    g.code = "N";
    g.value = "it_sword_01";
    g.num = 1;
    // Replaced after enter, because entering the hub queues the document's own ad gifts and this
    // test wants exactly one pending.
    GamePlayCommonInfo::getInstance()->adGifts = {g};
    _ST_ITEM_INVEN* inven = getItemInvenP(0);
    // Lowering the limit to the number of items held fills the bag, whatever the sample slot
    // contains.
    inven->maxSize = int(inven->items.size());  // full
    hub_->showAdGiftPopup();
    // A gift that was not handed out keeps its place in the list and gets no stamp, so it can
    // still be claimed once there is room. The player gets a message instead.
    EXPECT_EQ(GamePlayCommonInfo::getInstance()->adGifts.size(), 1u);
    EXPECT_FALSE(isEventActed(loadActedEventStore().get(), "ev_big"));
    EXPECT_NE(hub_->askPopup(), nullptr);
}

TEST_F(InGameMenuSceneTest, GiftBoundsAreCheckedBeforeAnyGrant) {
    // The refused cases are a negative, a zero and a too large amount, a path in place of an item
    // id, too many of a real item, and a type that is no gift. 2000000000 still fits an int, so
    // the bounds check has to refuse it. The last case shows that an ordinary gift of 300 gold
    // passes.
    struct Case {
        const char* type;
        const char* value;
        int num;
        GiftGrant expected;
    } cases[] = {
        {"GIFT_GOLD", "-1", -500, GiftGrant::Invalid},          {"GIFT_GEM", "-1", 0, GiftGrant::Invalid},
        {"GIFT_GEM", "-1", 2000000000, GiftGrant::Invalid},     {"GIFT_ITEM", "../../etc/passwd", 1, GiftGrant::Invalid},
        {"GIFT_ITEM", "it_potion_hp", 100000, GiftGrant::Invalid}, {"SHOP", "-1", 5, GiftGrant::Invalid},
        {"GIFT_GOLD", "-1", 300, GiftGrant::Granted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        INBOX_MSG_INFO g;
        g.type = c.type;
        g.value = c.value;
        g.num = c.num;
        // Balances are read again for each case, so a refused gift is compared with the state just
        // before it. All three are checked, because a refusal must not leave a partial grant in
        // another place.
        const int gold = getGold(), gems = getGem(), items = getItemTotalCountWithID(0, "it_potion_hp");
        EXPECT_EQ(grantServerGift(g), c.expected);
        if (c.expected != GiftGrant::Granted) {
            EXPECT_EQ(getGold(), gold);
            EXPECT_EQ(getGem(), gems);
            EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp"), items);
        }
    }
}

TEST_F(InGameMenuSceneTest, LinkRowsAndSignInResults) {
    ASSERT_NE(enter(), nullptr);
    tap(hub_->base(), "btn_link");
    ASSERT_NE(hub_->popupHolder(), nullptr);
    EXPECT_EQ(textOf(findByPath(hub_->popupHolder(), "base/list_panel/list_0/text")), getLocalString("msg_appliv"));
    // Rows are numbered from 0, as in the list_0 widget above, and linkForRow is static, so the
    // targets can be checked without tapping a row that would open a page.
    EXPECT_EQ(InGameMenuScene::linkForRow(0), menuLinkSettings().reviewSiteEnglish);
    EXPECT_EQ(InGameMenuScene::linkForRow(1), menuLinkSettings().socialPage);
    tap(hub_->popupHolder(), "base/box/btn_close");
    EXPECT_EQ(hub_->popupHolder(), nullptr);

    // A failure with a code: dimmed, then the network message with the code.
    hub_->changeGoogleApiClientConnectBtnImg(true, 2, 4);
    // A step passes before the checks so that work left for the next frame is done.
    driver_->step();
    EXPECT_EQ(w("google_btn_panel/btn_google")->getOpacity(), 100);
    ASSERT_NE(hub_->askPopup(), nullptr);
    // The last argument of the call, 4, is the code that appears in the message as [4].
    EXPECT_NE(textOf(findByPath(hub_->askPopup(), "base/box_popup_message/text_contents")).find("[4]"), std::string::npos);
    tap(hub_->askPopup(), "base/box_popup_message/button_ok");
    EXPECT_EQ(hub_->askPopup(), nullptr);
    // The state 1 with no code is the good result: the button returns to full opacity and no
    // message opens.
    hub_->changeGoogleApiClientConnectBtnImg(true, 1);
    driver_->step();
    EXPECT_EQ(w("google_btn_panel/btn_google")->getOpacity(), 255);
    EXPECT_EQ(hub_->askPopup(), nullptr);
}

TEST_F(InGameMenuSceneTest, BackKeyClosesInOrderThenAsksToQuit) {
    ASSERT_NE(enter(), nullptr);
    // The side shop showing its own question keeps the back key.
    tap(hub_->base(), "btn_option");
    ASSERT_NE(hub_->optionLayer(), nullptr);
    // A plain node with one child is enough here: the hub keeps the side shop open while the
    // question is attached to it.
    eng::Node* side = eng::Node::create();
    hub_->addChild(side);
    hub_->setSideShopLayer(side);
    eng::Node* question = eng::Node::create();
    side->addChild(question, 0, 1);
    driver_->key(eng::KeyCode::Back);
    EXPECT_NE(hub_->sideShopLayer(), nullptr);
    question->removeFromParent();
    // With the question gone, each press closes one thing: first the side shop, although the
    // options were opened before it, then the options. Only when nothing is open does the key ask
    // to quit, and a further press closes that question without leaving.
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(hub_->sideShopLayer(), nullptr);
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(hub_->optionLayer(), nullptr);
    driver_->key(eng::KeyCode::Back);
    ASSERT_NE(hub_->askPopup(), nullptr);  // the quit question
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(hub_->askPopup(), nullptr);

    const std::string shot = screenshot("in_game_menu.png");
    // An empty path means that no picture was written, and then there is no file to look for.
    if (!shot.empty()) {
        EXPECT_TRUE(std::filesystem::exists(shot));
    }
}

// The options layer and both questions answer the hub that opened them: the options close
// through the hub, the options' exit question and the hub's own quit question close on "no"
// and leave for the title on "yes".
TEST_F(InGameMenuSceneTest, OptionsAndQuestionsActOnTheHub) {
    ASSERT_NE(enter(), nullptr);
    // Taps the button and reads the layer again on each call, since a closed layer is gone and an
    // old pointer must not be used.
    auto options = [&]() -> OptionLayer* {
        tap(hub_->base(), "btn_option");
        return dynamic_cast<OptionLayer*>(hub_->optionLayer());
    };
    OptionLayer* layer = options();
    ASSERT_NE(layer, nullptr);
    // The layer keeps the kind of screen that opened it.
    EXPECT_EQ(layer->hostKind(), OptionLayer::kHostMainMenu);
    tap(layer->shownBase(), "box_option/button_back");
    EXPECT_EQ(hub_->optionLayer(), nullptr);

    layer = options();
    ASSERT_NE(layer, nullptr);
    tap(layer->shownBase(), "box_option/panel_option_ingame/btn_exit");
    ASSERT_NE(layer->askPopup(), nullptr);
    // The exit question is a child of the options layer, so "no" closes the question alone and the
    // same layer stays open on the hub.
    EXPECT_EQ(layer->askPopup()->getParent(), layer);
    tap(layer->askPopup(), "base/box_popup_message/button_no");
    EXPECT_EQ(layer->askPopup(), nullptr);
    EXPECT_EQ(hub_->optionLayer(), layer);
    tap(hub_->base(), "btn_option");  // a new layer replaces the old one
    EXPECT_NE(hub_->optionLayer(), nullptr);
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(hub_->optionLayer(), nullptr);

    driver_->key(eng::KeyCode::Back);
    ASSERT_NE(hub_->askPopup(), nullptr);
    // This question belongs to the hub itself, unlike the exit question of the options, so it is
    // looked up through the hub.
    EXPECT_EQ(hub_->askPopup()->getParent(), hub_);
    tap(hub_->askPopup(), "base/box_popup_message/button_no");
    EXPECT_EQ(hub_->askPopup(), nullptr);
    driver_->key(eng::KeyCode::Back);
    ASSERT_NE(hub_->askPopup(), nullptr);
    tap(hub_->askPopup(), "base/box_popup_message/button_yes");
    // The title comes up through a scene change, so the driver is stepped before the running scene
    // is read.
    driver_->step(2);
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(dynamic_cast<TitleScene*>(running->getChildByTag(TitleScene::kTag)), nullptr);
}

TEST_F(InGameMenuSceneTest, RouteOpensTheHubWithItsMusic) {
    // SetUp gives no empty handler for the main menu route, and this call registers the one that
    // opens the hub.
    registerFrontendRoutesD();
    RouteArgs a;
    a.flag = true;
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kMainMenu, a));
    // The change of scene needs frames to finish, so 90 steps pass before the running scene is
    // read.
    driver_->step(90);
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(dynamic_cast<InGameMenuScene*>(running->getChildByTag(InGameMenuScene::kTag)), nullptr);
}

}  // namespace

namespace {

TEST_F(InGameMenuSceneTest, NoDocumentOrADamagedStoreGiveEmptyListsNotACrash) {
    // A damaged acted-events store reads as empty: every message counts as new.
    {
        std::FILE* f = std::fopen(getSaveDataFullPath(SAVE_SERVER_EVENT_DONE).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The array and the object are left open, so the text cannot be parsed as JSON.
        std::fputs("{\"broken\": [", f);
        std::fclose(f);
    }
    // Starting at -1 shows that the call wrote both counts. They equal the 12 and 3 of a slot with
    // nothing acted on yet.
    int inbox = -1, shop = -1;
    isSeverNewEvent(&inbox, &shop);
    EXPECT_EQ(inbox, 12);
    EXPECT_EQ(shop, 3);
    EXPECT_TRUE(stampActedEvent("gift_gem_2026"));  // the next stamp writes a sound store
    EXPECT_TRUE(isEventActed(loadActedEventStore().get(), "gift_gem_2026"));

    // No document: no badges, an empty inbox.
    std::filesystem::remove(getSaveDataFullPath(SAVE_SERVER_EVENT));
    // With no document there is nothing to queue on entry, so an emptied list stays empty and the
    // ad gift button has to be hidden.
    GamePlayCommonInfo::getInstance()->adGifts.clear();
    ASSERT_NE(enter(), nullptr);
    EXPECT_FALSE(isShown(w("btn_inbox/alert")));
    EXPECT_FALSE(isShown(w("btn_shop/alert")));
    EXPECT_FALSE(isShown(w("btn_ad_gift")));
    tap(hub_->base(), "btn_inbox");
    ASSERT_NE(hub_->popupHolder(), nullptr);
    // The holder's first child is the popup itself; the cast confirms that the inbox opened even
    // though it has nothing to list.
    auto* box = dynamic_cast<MainInGameMenuSceneDetailInBox*>(hub_->popupHolder()->getChildren().front());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->rows().empty());
    box->pressCollectButton(0);  // outside the list: nothing
    EXPECT_EQ(box->popup(), nullptr);
}

}  // namespace
