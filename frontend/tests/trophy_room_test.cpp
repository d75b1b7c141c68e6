// The trophy room and its lucky-dragon tab on the sample table: row states from the lucky cats
// found and save kind 14, the collect popup's reward panel per kind, each reward kind granted
// to the leader once and written to kind 14, locked and ungrantable rows left as they were,
// damaged saves, the tabs and their badge, and the back key.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/progress/EventFlags.h"
#include "data/progress/SlotStart.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "engine/platform/FileUtils.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/LobbyScene.h"
#include "frontend/MainInGameMenuScene.h"
#include "frontend/MainInGameMenuSceneDetailAchievements.h"
#include "frontend/MainInGameMenuSceneDetailInBox.h"
#include "frontend/MainInGameMenuSceneDetailLuckyCat.h"
#include "frontend/tests/LobbyTestSupport.h"

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::seekByName;
using eng::ui::textOf;

namespace {

// Puts one hero into the party and gives the tests short ways into the room and its lucky-dragon
// tab. The leader, room and tab pointers are borrowed from the party and the scene, so they hold
// only as long as those do.
class TrophyRoomTest : public lobby_test::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // The flags have to be loaded before findCats can change them. The hero joins the band
        // before the party, because the party is given the band's record.
        loadGlobalEventFlageData();
        ASSERT_TRUE(addHeroToBand("chhero_10", 1));
        addHeroToParty(getBandHeroById("chhero_10"));
        leader_ = getPartyListP()->front();
    }
    // The first n lucky cats of the table are found.
    static void findCats(int n) {
        int i = 0;
        // The counter moves only on flags with the lucky cat prefix, so other flags neither change
        // nor use up a place. With n = 3 the first three cats get 1 and the rest get 0, which also
        // undoes an earlier call.
        for (auto& f : *getEventFlageGlobalArrayData())
            if (f.name.rfind(kLuckyCatFlagPrefix, 0) == 0) f.status = i++ < n ? 1 : 0;
    }
    // Reads the ids from the save file and not from the open tab, so the checks see what was
    // really written. A missing file or array gives an empty list. Each entry has to be a string,
    // as its text is used directly.
    static std::vector<std::string> savedCollected() {
        std::vector<std::string> ids;
        CJsonPtr doc = loadJsonDocument(getSaveDataFullPath(SAVE_LUCKY_CAT));
        const cJSON* list = doc ? cJSON_GetObjectItem(doc.get(), "nekoinfo") : nullptr;
        const cJSON* e = nullptr;
        cJSON_ArrayForEach(e, list) ids.push_back(e->valuestring);
        return ids;
    }
    // The scene member keeps the new scene, and the room is found in it by its tag. A scene
    // without the room gives null, which the tests check before going on.
    MainInGameMenuScene* enterRoom() {
        scene_ = MainInGameMenuScene::createScene();
        driver_->runScene(scene_.get());
        room_ = dynamic_cast<MainInGameMenuScene*>(scene_->getChildByTag(MainInGameMenuScene::kTag));
        return room_;
    }
    // Opens the tab by its button, as a player would. The panel is the first child of the room's
    // holder, and null comes back when the holder is missing or empty or shows another tab.
    MainInGameMenuSceneDetailLuckyCat* openLuckyTab() {
        if (!room_) return nullptr;
        tap(room_->base(), "menu_panel/button_luckydragon");
        eng::Node* holder = room_->tabHolder();
        if (!holder || holder->getChildren().empty()) return nullptr;
        return dynamic_cast<MainInGameMenuSceneDetailLuckyCat*>(holder->getChildren().front());
    }
    static int indexOf(MainInGameMenuSceneDetailLuckyCat* p, const std::string& id) {
        for (size_t i = 0; i < p->rows().size(); ++i)
            if (p->rows()[i].id == id) return int(i);
        // An unknown id is recorded as a failure, and 0 is returned so that the caller still has
        // an index to use.
        ADD_FAILURE() << id;
        return 0;
    }
    // The row states in table order: 0 is locked, 1 can be collected and 2 has been collected.
    static std::vector<int> states(MainInGameMenuSceneDetailLuckyCat* p) {
        std::vector<int> s;
        for (const auto& r : p->rows()) s.push_back(r.state);
        return s;
    }
    // The reward panels the collect popup shows.
    static std::vector<std::string> shownRewardPanels(MainInGameMenuSceneDetailLuckyCat* p) {
        std::vector<std::string> shown;
        eng::Node* rewards = findByPath(p->collectPopup(), "base/box/reward_panel");
        // Goes through the tab's full list of reward panels, so a panel left visible by mistake
        // appears in the result beside the right one.
        for (const char* name : MainInGameMenuSceneDetailLuckyCat::kRewardPanels)
            if (isShown(seekByName(rewards, name))) shown.push_back(name);
        return shown;
    }
    _ST_J_HERO_INFO* leader_ = nullptr;
    MainInGameMenuScene* room_ = nullptr;
};

TEST_F(TrophyRoomTest, RowStatesFollowTheCatsFoundAndTheCollectedIds) {
    findCats(3);
    // State 2 saved for the first row. With three cats found, the rows that need up to three are
    // reached, and one of those three is already collected, which leaves a badge of 2.
    saveLuckyCataInfo({{"ldr_gold_1", 2}});
    ASSERT_NE(enterRoom(), nullptr);
    EXPECT_EQ(room_->tab(0).badge, 2);  // the second and third rows can be collected
    EXPECT_EQ(room_->tab(1).badge, 0);
    MainInGameMenuSceneDetailLuckyCat* p = openLuckyTab();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->totalCats(), 8);
    EXPECT_EQ(p->foundCats(), 3);
    // The first row is 2 from the save, the next two are open, and the last two still need more
    // cats than the three found.
    EXPECT_EQ(states(p), (std::vector<int>{2, 1, 1, 0, 0}));
    EXPECT_EQ(textOf(findByPath(room_->base(), "bg/text_inven")), "LUCKY DRAGON");
    ASSERT_NE(room_->tab(0).selectBox.get(), nullptr);
    EXPECT_TRUE(room_->tab(0).selectBox->isVisible());

    eng::Node* collected = p->rows()[0].row.get();
    eng::Node* locked = p->rows()[3].row.get();
    ASSERT_NE(collected, nullptr);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(textOf(seekByName(collected, "title")), getLocalString("str_ldr_gold_1"));
    EXPECT_EQ(textOf(seekByName(locked, "bmfont_number")), "5");
    EXPECT_FALSE(isShown(seekByName(collected, "btn_collect_select")));
    EXPECT_FALSE(isShown(seekByName(collected, "btn_collect_dis")));
    auto* lockedButton = dynamic_cast<eng::ui::Widget*>(seekByName(locked, "btn_collect_select"));
    ASSERT_NE(lockedButton, nullptr);
    // The locked row keeps its button but cannot be pressed, while the collected row above hides
    // both of its buttons.
    EXPECT_FALSE(lockedButton->isEnabled());

    // A collected row opens no popup; a locked one shows its reward but cannot be collected.
    p->pressCollectButton(0);
    EXPECT_EQ(p->collectPopup(), nullptr);
    p->pressCollectButton(3);
    ASSERT_NE(p->collectPopup(), nullptr);
    EXPECT_EQ(textOf(findByPath(p->collectPopup(), "base/box/luckycat_panel/text")), "3/5");
    EXPECT_EQ(shownRewardPanels(p), std::vector<std::string>{"re_upgrade_panel"});
    // Called directly, past the disabled button: the method itself has to refuse a locked row.
    // State and save are both checked, as either could change without the other.
    p->pressPopupCollectButton(3);
    EXPECT_EQ(p->rows()[3].state, 0);
    EXPECT_EQ(savedCollected(), std::vector<std::string>{"ldr_gold_1"});

    // Collecting lowers the room's badge, marks the row and writes kind 14 at once.
    p->pressCollectButton(1);
    ASSERT_NE(p->collectPopup(), nullptr);
    tap(p->collectPopup(), "base/box/btn_collect_select");
    EXPECT_EQ(p->collectPopup(), nullptr);
    EXPECT_EQ(p->rows()[1].state, 2);
    // The badge belongs to the room and not to the tab, so its fall from 2 to 1 shows that
    // collecting reaches the room as well.
    EXPECT_EQ(room_->tab(0).badge, 1);
    EXPECT_TRUE(isShown(seekByName(p->rows()[1].row.get(), "select")));
    EXPECT_FALSE(isShown(seekByName(p->rows()[1].row.get(), "btn_collect_select")));
    // The new id is added behind the one saved before, and the file is read while the tab is still
    // open, so nothing waits for the room to close.
    EXPECT_EQ(savedCollected(), (std::vector<std::string>{"ldr_gold_1", "ldr_uppoint_2"}));

    const std::string shot = screenshot("trophy_room_lucky_dragons.png");
    if (!shot.empty()) { EXPECT_TRUE(std::filesystem::exists(shot)); }
}

// Every reward kind with its panel, granted once to the party leader.
TEST_F(TrophyRoomTest, EachRewardKindShowsItsPanelAndIsGrantedOnce) {
    // Seven of the eight cats are enough for all five rows, so each reward kind can be collected
    // in one visit.
    findCats(7);
    ASSERT_NE(enterRoom(), nullptr);
    MainInGameMenuSceneDetailLuckyCat* p = openLuckyTab();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rows().size(), 5u);
    // The values before collecting. The checks after the loop look at the differences, so they do
    // not depend on what a new leader starts with.
    const int gold = getGold();
    const int points = leader_->uppoint;
    const int potions = getItemTotalCountWithID(0, "it_potion_hp");
    // The upgrade has to be on the leader already. The reward raises its value, which the end of
    // the test reads through the same lookup.
    ASSERT_NE(getStHeroUpgrade(leader_, "upcomqs_0"), nullptr);
    struct Case {
        const char* id;
        const char* panel;
        const char* widget;
        const char* shows;
    } cases[] = {
        {"ldr_gold_1", "re_gold_panel", "gold_num", "500"},
        {"ldr_uppoint_2", "re_upgrade_point_panel", "point_num", "1"},
        {"ldr_recipe_3", "re_item_panel", "text_name", "str_rcp_ring_02"},
        {"ldr_upgrade_5", "re_upgrade_panel", "text_name", "str_upcomqs_0"},
        {"ldr_item_7", "re_item_panel", "count_num", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Rows are looked up by id, so the order of the cases need not be the order of the table.
        const int i = indexOf(p, c.id);
        p->pressCollectButton(i);
        ASSERT_NE(p->collectPopup(), nullptr);
        EXPECT_EQ(shownRewardPanels(p), std::vector<std::string>{c.panel});
        if (std::string(c.id) == "ldr_item_7") {
            const std::string shot = screenshot("lucky_dragon_collect.png");
            if (!shot.empty()) { EXPECT_TRUE(std::filesystem::exists(shot)); }
        }
        // An expected text that begins with "str_" is a key and is looked up first, while "500"
        // and "1" are compared as they stand.
        const std::string expected = std::string(c.shows).rfind("str_", 0) == 0 ? getLocalString(c.shows) : c.shows;
        EXPECT_EQ(textOf(findByPath(p->collectPopup(), std::string("base/box/reward_panel/") + c.panel + "/" + c.widget)),
                  expected);
        tap(p->collectPopup(), "base/box/btn_collect_select");
        EXPECT_EQ(p->rows()[size_t(i)].state, 2);
        // The row is in state 2 and its popup is closed by now. The sums below would be too high
        // if this call granted the reward again, for example 1000 more gold and not 500.
        p->pressPopupCollectButton(i);  // a second collect grants nothing
    }
    EXPECT_EQ(getGold(), gold + 500);
    EXPECT_EQ(leader_->uppoint, points + 1);
    EXPECT_EQ(getItemTotalCountWithID(0, "it_potion_hp"), potions + 1);
    EXPECT_EQ(getStHeroUpgrade(leader_, "upcomqs_0")->value, 1);
    // An opened recipe is not kept on the leader. The list is loaded anew here, so the check reads
    // the stored state.
    IdList recipes;
    loadOpenRecipeDataFromFileData(recipes);
    EXPECT_TRUE(isOpenRecipe(recipes, "rcp_ring_02"));
    EXPECT_EQ(savedCollected().size(), 5u);
    // The gold and gem panel of the room shows the new gold.
    EXPECT_EQ(textOf(findByPath(room_->base(), "panel_vc/box_vc1/bmfont_gold_number")), std::to_string(gold + 500));
}

TEST_F(TrophyRoomTest, DamagedSavesUnknownRewardsAndUnknownItems) {
    findCats(7);
    // Kind 14 without its array, or not JSON: no rows at all.
    const std::string path = getSaveDataFullPath(SAVE_LUCKY_CAT);
    // First valid JSON without the expected array, then a file that is no save at all. Both have
    // to fail and leave the rows empty, even though seven cats would open them all.
    for (bool json : {true, false}) {
        if (json) saveJsonDocument(CJsonPtr(cJSON_Parse("{\"other\": []}")).get(), path);
        else eng::FileUtils::getInstance()->writeStringToFile("not a container", path);
        std::vector<_MIGMDL_LUCKY_CAT_INFO> rows;
        EXPECT_FALSE(loadLuckyDragonData(rows, 7)) << json;
        EXPECT_TRUE(rows.empty());
    }
    // The broken file goes away so that the room below starts without a save. That also lets the
    // last check tell whether anything was written.
    std::filesystem::remove(getSaveDataFullPath(SAVE_LUCKY_CAT));
    // Entries that are not names are skipped.
    std::vector<std::string> ids;
    // A number, a null and an object stand around one name. Reading still succeeds, since one bad
    // entry must not cost the player the good ones.
    CJsonPtr mixed(cJSON_Parse("{\"nekoinfo\": [1, null, \"ldr_item_7\", {}]}"));
    EXPECT_TRUE(readLuckyDragonSave(mixed.get(), ids));
    EXPECT_EQ(ids, std::vector<std::string>{"ldr_item_7"});

    // Rows whose reward cannot be granted stay collectable and nothing is written.
    put("Res/data/lucky_dragon_data.csv",
        "lucky_dragon_id,needed_cats,title_key,reward_kind,reward_value\n"
        "ldr_bad_item,1,str_ldr_gold_1,rwt_item,it_no_such_item\n"
        "ldr_bad_kind,1,str_ldr_gold_1,rwt_mystery,5\n"
        "ldr_bad_upgrade,1,str_ldr_gold_1,rwt_upgrade,no_such_upgrade\n");
    // The table is already in memory, so the new file counts only after it has been loaded again.
    GameFileDataInfo::getInstance()->loadTable("lucky_dragon_data");
    ASSERT_NE(enterRoom(), nullptr);
    // Each of the three rows needs one cat, so all of them can be collected. Whether a reward can
    // be granted is found out only on collecting.
    EXPECT_EQ(room_->tab(0).badge, 3);
    MainInGameMenuSceneDetailLuckyCat* p = openLuckyTab();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rows().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        p->pressCollectButton(i);
        ASSERT_NE(p->collectPopup(), nullptr);
        p->pressPopupCollectButton(i);
        // The state has to stay 1, because a row marked as collected without its reward could not
        // be tried again.
        EXPECT_EQ(p->rows()[size_t(i)].state, 1) << i;
    }
    EXPECT_EQ(room_->tab(0).badge, 3);
    EXPECT_FALSE(std::filesystem::exists(getSaveDataFullPath(SAVE_LUCKY_CAT)));
}

TEST_F(TrophyRoomTest, TabsReplaceTheirHolderAndTheBackKeyClosesInOrder) {
    ASSERT_NE(enterRoom(), nullptr);
    EXPECT_EQ(room_->tabHolder(), nullptr);
    tap(room_->base(), "menu_panel/button_achievements");
    ASSERT_NE(room_->tabHolder(), nullptr);
    eng::Node* holder = room_->tabHolder();
    EXPECT_NE(dynamic_cast<MainInGameMenuSceneDetailAchievements*>(holder->getChildren().front()), nullptr);
    EXPECT_EQ(textOf(findByPath(room_->base(), "bg/text_inven")), "ACHEIVEMENT");
    tap(room_->base(), "menu_panel/button_achievements");  // already shown: kept
    // The same holder as before: pressing the tab that is already open must not build it again,
    // which would lose what the player was doing there.
    EXPECT_EQ(room_->tabHolder(), holder);
    tap(room_->base(), "menu_panel/button_event");
    ASSERT_NE(room_->tabHolder(), nullptr);
    EXPECT_NE(dynamic_cast<MainInGameMenuSceneDetailInBox*>(room_->tabHolder()->getChildren().front()), nullptr);
    EXPECT_EQ(textOf(findByPath(room_->base(), "bg/text_inven")), "INBOX");
    // The tabs are numbered 0 for lucky dragons, 1 for achievements and 2 for the inbox. Only the
    // mark of the open one may show.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(room_->tab(i).selectBox->isVisible(), i == 2) << i;

    MainInGameMenuSceneDetailLuckyCat* p = openLuckyTab();
    ASSERT_NE(p, nullptr);
    p->pressHelpButton();
    ASSERT_NE(p->helpPopup(), nullptr);
    EXPECT_EQ(textOf(findByPath(p->helpPopup(), "base/box_popup_message/text_contents")),
              getLocalString("help_lucky_dragon_text"));
    // The collect popup opens while the help is still up, so two popups are open for the back key.
    // No cats were marked as found here, and a locked row has a popup too.
    p->pressCollectButton(0);
    ASSERT_NE(p->collectPopup(), nullptr);
    driver_->key(eng::KeyCode::Back);
    // One press closes one thing: the help goes first, although it was opened first, and the
    // collect popup stays until the next press.
    EXPECT_EQ(p->helpPopup(), nullptr);
    EXPECT_NE(p->collectPopup(), nullptr);
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(p->collectPopup(), nullptr);
    // The third press leaves the room, so the leader's slot records and the current act are set up
    // before it for the map.
    prepareLeaderSlotRecords();
    setCurrentAct("act_id_0");
    driver_->key(eng::KeyCode::Back);  // then to the act stage map
    // The change of scene takes some frames. The running scene is asked for only after these
    // steps, and the lobby is then found in it by its tag.
    for (int i = 0; i < 90; ++i) driver_->step();
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(dynamic_cast<LobbyScene*>(running->getChildByTag(LobbyScene::kTag)), nullptr);
}

// The same tab can sit in the room's holder or in the hub's popup holder. Its close button must
// empty the one it is in, so both owners are tried.
TEST_F(TrophyRoomTest, TheCloseButtonGoesThroughTheHoldersOwner) {
    ASSERT_NE(enterRoom(), nullptr);
    MainInGameMenuSceneDetailLuckyCat* p = openLuckyTab();
    ASSERT_NE(p, nullptr);
    tap(p->base(), "box/btn_close");
    EXPECT_EQ(room_->tabHolder(), nullptr);

    // In the hub's popup holder it closes through the hub.
    scene_ = InGameMenuScene::createScene();
    driver_->runScene(scene_.get());
    auto* hub = dynamic_cast<InGameMenuScene*>(scene_->getChildByTag(InGameMenuScene::kTag));
    ASSERT_NE(hub, nullptr);
    hub->pressNekoButton();
    ASSERT_NE(hub->popupHolder(), nullptr);
    auto* lucky = dynamic_cast<MainInGameMenuSceneDetailLuckyCat*>(hub->popupHolder()->getChildren().front());
    ASSERT_NE(lucky, nullptr);
    tap(lucky->base(), "box/btn_close");
    EXPECT_EQ(hub->popupHolder(), nullptr);
}

}  // namespace
