// The leader-slot choice by taps on the sample layout: slot types and panels, selecting and
// the band story, the level of each slot's own leader, choosing (saves checked), opening a
// slot, help and the back key, and short or broken leader lists.
#include <filesystem>

#include "data/progress/MainSave.h"
#include "data/records/HeroInfo.h"
#include "data/records/IdLists.h"
#include "data/store/JsonHelpers.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "data/progress/SlotStart.h"
#include "frontend/ActWorldScene.h"
#include "frontend/HeroSlotSelectScene.h"
#include "frontend/tests/FrontendTestSupport.h"

namespace fs = std::filesystem;
using frontend_test::FrontendTest;

namespace {

// Opens the leader-slot screen, taps its panels and compares the widgets, the screen's own state
// and the save files. Tests write their saves or table overrides first and call open afterwards,
// because the screen takes its slots from them. The helpers look up the running screen again on
// each call, so they need the slot screen to be the one running. makePlayedSlot goes through
// memory, save and reload, so a level shown later has to come from a file.
class HeroSlotSelectTest : public FrontendTest {
protected:
    // The layer is the scene's only child (it has no screen tag).
    HeroSlotSelectScene* screen() const {
        eng::Scene* s = driver->runningScene();
        if (!s) return nullptr;
        // Searching by type gives null once a scene without this layer is running, which open
        // turns into a test failure.
        for (eng::Node* c : s->getChildren())
            if (auto* h = dynamic_cast<HeroSlotSelectScene*>(c)) return h;
        return nullptr;
    }
    void open() {
        driver->runScene(HeroSlotSelectScene::createScene());
        ASSERT_NE(screen(), nullptr);
    }
    eng::Node* inPanel(int i, const std::string& name) const {
        // An empty name stands for the panel itself; that is how tapPanel(i) taps the whole panel
        // and not a widget in it.
        eng::Node* p = eng::ui::findByPath(screen(), "root/base/slot_panel/panel_hero" + std::to_string(i));
        return name.empty() ? p : eng::ui::seekByName(p, name);
    }
    bool panelShows(int i, const std::string& name) const {
        eng::Node* n = inPanel(i, name);
        // A missing node counts as not shown, so a false result does not tell hidden from absent.
        return n && n->isVisible();
    }
    std::string panelText(int i, const std::string& name) const { return eng::ui::textOf(inPanel(i, name)); }
    bool tapPanel(int i, const std::string& name = "") { return driver->tapNode(inPanel(i, name)); }
    // Plays slot `slot` once so it has a main save whose leader has `level`.
    void makePlayedSlot(int slot, int level) {
        // prepareLeaderSlotRecords takes no arguments, so the hero and the slot have to be in the
        // play info before it runs.
        getPlayHeroSlotInfo()->heroId = leaderHeroOfSlot(slot);
        getPlayHeroSlotInfo()->slot = slot;
        prepareLeaderSlotRecords();
        ASSERT_NE(getBandHeroAt(0), nullptr);
        getBandHeroAt(0)->level = level;
        // The level is only in memory until saveGuild writes it. The save has to come before the
        // reset, which drops the loaded state, and the play info is then set up again for the
        // screen.
        saveGuild();
        resetSingletons();
        initPlayHeroSlotInfo();
    }
};

TEST_F(HeroSlotSelectTest, WithoutSavedTypesTheFirstSlotIsOpenAndSelected) {
    open();
    ASSERT_EQ(screen()->slots().size(), 3u);
    EXPECT_EQ(screen()->slots()[0].heroId, "chhero_3");
    // Slot types as they appear in these tests: 0 is not opened yet, 1 is opened, 2 is chosen for
    // play.
    EXPECT_EQ(screen()->slots()[0].slotType, 1);
    EXPECT_EQ(screen()->slots()[1].slotType, 0);
    EXPECT_EQ(screen()->slots()[2].heroFile, "chhero_17.json");
    // The three panels look alike although only slot 0 has type 1: type 0 alone does not bring up
    // the lock or the buy button here.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(panelShows(i, "btn_select"));
        EXPECT_TRUE(panelShows(i, "panel_progress"));
        EXPECT_FALSE(panelShows(i, "panel_lock"));
        EXPECT_FALSE(panelShows(i, "btn_buy"));
        EXPECT_EQ(panelText(i, "number_herolv"), "1");
        EXPECT_EQ(panelText(i, "percent"), "0.00%");
        EXPECT_EQ(panelText(i, "btn_select"), "Select");
        EXPECT_EQ(panelText(i, "text_prgress"), "Progress");
    }
    EXPECT_TRUE(panelShows(0, "box_select"));
    EXPECT_TRUE(panelShows(0, "info"));
    EXPECT_FALSE(panelShows(1, "box_select"));
    // Illustrations come from the hero files.
    EXPECT_EQ(screen()->slots()[1].illust, "chhero_10_illust.png");
    EXPECT_EQ(screen()->slots()[1].descKey, "str_desc_chhero_10");
}

TEST_F(HeroSlotSelectTest, TappingSelectsThenOpensTheBandStory) {
    open();
    // The first tap only moves the selection, so no popup may be there yet. The second tap finds
    // panel 2 already selected and opens its story.
    ASSERT_TRUE(tapPanel(2));
    EXPECT_EQ(screen()->selectedSlot(), 2);
    EXPECT_EQ(screen()->selectedHeroId(), "chhero_17");
    EXPECT_TRUE(panelShows(2, "box_select"));
    EXPECT_FALSE(panelShows(0, "box_select"));
    EXPECT_EQ(screen()->popup(), nullptr);
    ASSERT_TRUE(tapPanel(2));
    ASSERT_NE(screen()->popup(), nullptr);
    eng::Node* story = eng::ui::findByPath(screen()->popup(), "base/box_hero_story");
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(story, "band_name")), "PAPAYA");
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(story, "class_name")), "Arch Mage");
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(story, "hero_name")), getLocalString("chhero_17"));
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(story, "desc")), getLocalString("str_desc_chhero_17"));
    // The back key closes the popup first, then leaves for the title.
    driver->key(eng::KeyCode::Back);
    EXPECT_EQ(screen()->popup(), nullptr);
    EXPECT_FALSE(tookRoute(routes::kTitle));
    ASSERT_TRUE(driver->tapNode(eng::ui::findByPath(screen(), "root/base/btn_help")));
    ASSERT_NE(screen()->helpPopup(), nullptr);
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(screen()->helpPopup(), "text_title")),
              getLocalString("help_save_slot_title"));
    // Back closes only the help popup here; it takes one more press to leave for the title.
    driver->key(eng::KeyCode::Back);
    EXPECT_EQ(screen()->helpPopup(), nullptr);
    driver->key(eng::KeyCode::Back);
    EXPECT_TRUE(tookRoute(routes::kTitle));
}

TEST_F(HeroSlotSelectTest, PlayedSlotsShowTheirOwnLeadersLevelWithoutSwitchingTheActiveSlot) {
    // Levels 7 and 12 differ from each other and from the 1 of an unplayed slot, so a panel that
    // read the wrong leader would show it.
    makePlayedSlot(1, 7);
    makePlayedSlot(2, 12);
    // Type 2 marks all three slots as played, but only 1 and 2 have a main save. Slot 0 therefore
    // shows level 0 and not the 1 of a slot that was not played.
    saveHeroSlotTypeData({{"chhero_3", "", "", "", 0, "", 2}, {"chhero_10", "", "", "", 0, "", 2},
                          {"chhero_17", "", "", "", 0, "", 2}});
    // The last helper call worked on slot 2. Storing slot 1 as the active one makes sure that the
    // screen follows the stored choice, and reading the level of slot 2 must not change it.
    saveHeroSlotActionHeroData("chhero_10", 1);
    open();
    EXPECT_EQ(screen()->selectedSlot(), 1);
    EXPECT_EQ(getPlayHeroSlotInfo()->slot, 1);  // still the stored one
    EXPECT_EQ(panelText(1, "number_herolv"), "7");
    EXPECT_EQ(panelText(2, "number_herolv"), "12");
    EXPECT_EQ(panelText(0, "number_herolv"), "0");  // played but never saved
    EXPECT_TRUE(panelShows(1, "playicon"));
    EXPECT_TRUE(panelShows(1, "box_select"));
    EXPECT_FALSE(panelShows(0, "box_select"));
    EXPECT_NE(panelText(1, "percent").find('%'), std::string::npos);
}

TEST_F(HeroSlotSelectTest, AStoredHeroThatDoesNotMatchItsSlotSelectsTheFirstPanel) {
    // chhero_3 is the leader of slot 0, so storing it with slot 2 makes a pair that does not
    // match.
    saveHeroSlotActionHeroData("chhero_3", 2);
    open();
    EXPECT_TRUE(panelShows(0, "box_select"));
    EXPECT_FALSE(panelShows(2, "box_select"));
    // Selecting panel 1 leaves only its frame.
    ASSERT_TRUE(tapPanel(1));
    EXPECT_FALSE(panelShows(0, "box_select"));
    EXPECT_TRUE(panelShows(1, "box_select"));
}

TEST_F(HeroSlotSelectTest, SelectSavesTheChoiceOnceAndOpensTheActWorld) {
    open();
    ASSERT_TRUE(tapPanel(1));
    // The choice is saved at the tap, before the scene changes, so the files can be checked
    // without stepping the driver.
    ASSERT_TRUE(tapPanel(1, "btn_select"));
    EXPECT_TRUE(screen()->isStarted());
    // Saves: the active leader (kind 6), the slot types (kind 17), the slot's main save.
    std::string hero;
    int slot = -1;
    // Both variables are filled from the save. The slot starts at -1, so a 1 afterwards cannot be
    // left over from its first value.
    EXPECT_TRUE(checkLocalSaveFile(hero, slot));
    EXPECT_EQ(hero, "chhero_10");
    EXPECT_EQ(slot, 1);
    IdList types;
    loadHeroSlotTypeDataFromFileData(types);
    // A stored entry is the hero id, a comma and the slot type; choosing slot 1 has taken its type
    // to 2.
    EXPECT_NE(std::find(types.begin(), types.end(), "chhero_10,2"), types.end());
    // Further taps do nothing while the fade runs.
    ASSERT_TRUE(tapPanel(2));
    EXPECT_EQ(screen()->selectedSlot(), 1);
    driver->advance(1.2f);
    auto* world = driver->runningScene()->getChildByTag<ActWorldScene>(ActWorldScene::kTag);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->shownEpisode(), 0);
}

TEST_F(HeroSlotSelectTest, OpeningASlotSavesItsTypeAndLogsTheLeader) {
    open();
    // The question is opened by a direct call because the panels of this default state show no buy
    // button to tap.
    screen()->showHeroLeaderBuyAskPopup(2);
    ASSERT_NE(screen()->popup(), nullptr);
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(screen()->popup(), "text_title")), getLocalString("title_buy_aria"));
    ASSERT_TRUE(driver->tapNode(eng::ui::seekByName(screen()->popup(), "button_yes")));
    EXPECT_EQ(screen()->popup(), nullptr);
    // Opening gives type 1 and selects the slot; type 2 comes only when the slot is chosen for
    // play.
    EXPECT_EQ(screen()->slots()[2].slotType, 1);
    EXPECT_EQ(screen()->selectedSlot(), 2);
    IdList types;
    loadHeroSlotTypeDataFromFileData(types);
    EXPECT_NE(std::find(types.begin(), types.end(), "chhero_17,1"), types.end());
    EXPECT_EQ(host::HostLog::instance().count("analytics", "logEvent"), 1u);
}

TEST_F(HeroSlotSelectTest, ShortOrBrokenLeaderListsShowLockedPanels) {
    // One leader for three panels: slots() has a single entry, and a panel beyond it shows the
    // lock in place of its select button. The overrides come before open because the slots are
    // built from these tables.
    overrideTable("hero_slot_data", "hero_id\nchhero_3\n");
    overrideTable("unit_data_list", "unit_id,hero_file\nchhero_3,../../etc/passwd\n");
    eng::MissingLookupRecorder missing;
    open();
    ASSERT_EQ(screen()->slots().size(), 1u);
    EXPECT_TRUE(panelShows(1, "panel_lock"));
    EXPECT_FALSE(panelShows(1, "btn_select"));
    EXPECT_TRUE(screen()->slots()[0].illust.empty());  // the hostile hero file is not read
    screen()->btnSelectCallBack(2);                      // no leader there: nothing happens
    EXPECT_FALSE(screen()->isStarted());
    // Slot 0 has a leader but no hero data, so the popup still opens, with an empty description.
    screen()->showPopupBandInfo(0);
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(screen()->popup(), "desc")), "");
}

TEST_F(HeroSlotSelectTest, Screenshot) {
    open();
    screenshot("hero_slot_select");
}

}  // namespace
