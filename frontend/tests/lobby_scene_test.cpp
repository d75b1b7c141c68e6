/*
 * Runs the stage-map screen under a scene driver and checks what it shows, what a tap selects and
 * where its buttons lead. The fixture writes one known progress state into the global records
 * before any scene exists; enter() then builds the scene from them, and the tests tap its nodes or
 * call its handlers. Several neighbouring screens are replaced by empty route handlers, so results
 * are read from the list of taken routes, the stage play record and the saved slot keys. Because
 * the screen reads its data while it is built, a test that needs another starting state changes
 * the records before enter().
 */
#include "frontend/LobbyScene.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "data/progress/SlotStart.h"
#include "data/store/SaveFiles.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "app/services/ScreenHooks.h"
#include "frontend/OptionLayer.h"
#include "frontend/tests/LobbyTestSupport.h"
#include "stage/overlay/EmptyLayer.h"

namespace {

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::seekByName;
using eng::ui::textOf;

// scene_ holds the scene, while lobby_ is a plain pointer into its tree. A second enter() replaces
// both, so nodes found earlier must be looked up again.
class LobbySceneTest : public lobby_test::LobbyTest {
protected:
    // The act is set before its stages are written, and the lookups are used without a null check,
    // so the sample content must hold these five ids under "act_id_0".
    void SetUp() override {
        LobbyTest::SetUp();
        prepareLeaderSlotRecords();
        setCurrentAct("act_id_0");
        // The sample progress of a player half-way through the first act.
        stage("stga0_0")->open = true, stage("stga0_0")->bestScore = 950;  // three stars (900)
        // Open with a best score of 0 means playable but not yet won, which is the state the quick
        // battle looks for.
        stage("stga0_1")->open = true, stage("stga0_1")->bestScore = 0;
        stage("stga0_2")->open = false;
        dungeon("dun_bug_hunt_0")->open = true, dungeon("dun_bug_hunt_0")->bestScore = 0;
        dungeon("dun_mastery_0")->open = false;
        // "-1" matches no stage, so the lobby has to choose a selection itself on entry.
        getGameProgressP()->stageId = "-1";
        // Event rates are percentages tied to one stage or dungeon id: 200 on "stga0_1" must show
        // as "x2" on that marker.
        GamePlayCommonInfo::getInstance()->goldEvents.push_back({200, "stga0_1"});
        GamePlayCommonInfo::getInstance()->expEvents.push_back({150, "dun_bug_hunt_0"});
        // With this flag false the lobby opens its help popup on entry, which would lie over the
        // map in the other tests.
        GamePlayCommonInfo::getInstance()->actMenuHelpShown = true;
        setIntegerForKey("cut_act0_intro", 1, SAVE_SLOT_KEY_VALUE);  // the introduction was seen
        // The handlers do nothing, so the lobby stays on screen after a button is pressed and the
        // test can go on using it.
        for (const char* r : {routes::kStageStart, routes::kStageLoading, routes::kMainMenu, routes::kCutscene,
                              routes::kActWorld})
            ScreenRoutes::get().set(r, [](const RouteArgs&) {});
    }
    // Reloads the act when the cached pointer is null or belongs to another id; a test can force
    // the reload by setting currentAct to null.
    static _ST_ACT_DATA* currentActForTest() {
        _ST_GAME_PROGRESS* p = getGameProgressP();
        if (!p->currentAct || p->currentAct->id != p->actId) setCurrentAct(p->actId.c_str());
        return p->currentAct;
    }
    // Both lookups name the act outright, so they keep returning records of "act_id_0" after a
    // test switches to another act. The pointers lead to the records themselves, and writing
    // through them changes what the next enter() shows.
    static _ST_STAGE_OBJECT* stage(const std::string& id) { return getActStageObjectP("act_id_0", id); }
    static _ST_STAGE_OBJECT* dungeon(const std::string& id) { return getActDungeonObjectP("act_id_0", id); }
    // The scene is run before the layer is looked up by its tag. Returns null when the layer is
    // not found, and may be called again within one test to play leaving and coming back.
    LobbyScene* enter() {
        scene_ = LobbyScene::createScene();
        driver_->runScene(scene_.get());
        lobby_ = dynamic_cast<LobbyScene*>(scene_->getChildByTag(LobbyScene::kTag));
        return lobby_;
    }
    // The id occurs twice in the path: the outer node is the slot on the map, the inner one the
    // marker placed in it, as in "stage_layer/stga0_1/root/stga0_1". Needs a map, so it must not
    // be called when mapBase() is null.
    eng::Node* marker(const std::string& layer, const std::string& id) const {
        return findByPath(lobby_->mapBase(), layer + "/" + id + "/root/" + id);
    }
    eng::Node* menu(const std::string& name) const { return seekByName(lobby_->menuBase(), name); }
    // Searches from the newest entry back, so a repeated route gives its latest arguments. The
    // result points into the taken list: read it before more routes are taken or the list is
    // cleared.
    const ScreenRoutes::Taken* lastRoute(const std::string& name) const {
        const auto& t = ScreenRoutes::get().taken();
        for (auto it = t.rbegin(); it != t.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    LobbyScene* lobby_ = nullptr;
};

TEST_F(LobbySceneTest, MarkersShowTheProgressStarsLocksAndServerBadges) {
    // Must exist before enter(), since the lookups to be watched happen while the screen is built.
    eng::MissingLookupRecorder missing;
    ASSERT_NE(enter(), nullptr);
    ASSERT_NE(lobby_->mapBase(), nullptr);
    EXPECT_EQ(textOf(findByPath(lobby_->mapBase(), "info_panel/text_act")), "ACT 1");
    EXPECT_EQ(textOf(findByPath(lobby_->mapBase(), "info_panel/text_act_name")), "The Border Woods");

    eng::Node* won = marker("stage_layer", "stga0_0");
    ASSERT_NE(won, nullptr);
    EXPECT_TRUE(isShown(findByPath(won, "clear")));
    EXPECT_FALSE(isShown(findByPath(won, "icon")));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(isShown(findByPath(won, "star_panel/star" + std::to_string(i) + "_on")));
    eng::Node* open = marker("stage_layer", "stga0_1");
    EXPECT_TRUE(isShown(findByPath(open, "icon")));
    EXPECT_FALSE(isShown(findByPath(open, "clear")));
    EXPECT_FALSE(isShown(findByPath(open, "lock")));
    EXPECT_FALSE(isShown(findByPath(open, "star_panel/star0_on")));
    EXPECT_EQ(textOf(seekByName(open, "num_gold")), "x2");
    EXPECT_TRUE(isShown(seekByName(open, "num_gold")));
    eng::Node* boss = marker("stage_layer", "stga0_2");
    // A closed stage keeps its icon beneath the lock, unlike the closed dungeon below, which hides
    // its parts altogether.
    EXPECT_TRUE(isShown(findByPath(boss, "lock")));
    EXPECT_TRUE(isShown(findByPath(boss, "icon")));
    EXPECT_EQ(findByPath<eng::ui::ImageView>(boss, "icon")->getImageFile(), "Res/english/stage_boss.png");
    eng::Node* dun = marker("dungeon_layer", "dun_bug_hunt_0");
    EXPECT_TRUE(isShown(findByPath(dun, "icon")));
    // The badge shows whole multiples: 150 / 100 gives 1, and the remaining half is dropped.
    EXPECT_EQ(textOf(seekByName(dun, "num_exp")), "x1");  // 150 percent
    eng::Node* closed = marker("dungeon_layer", "dun_mastery_0");
    for (const char* n : {"icon", "clear", "lock", "star_panel", "people"}) EXPECT_FALSE(isShown(findByPath(closed, n))) << n;

    // The band, gold and gems, the medal of the act.
    EXPECT_EQ(textOf(menu("number_herolv")), std::to_string(getPartyHeroAt(0)->level));
    EXPECT_EQ(textOf(menu("bmfont_gold_number")), std::to_string(getGold()));
    EXPECT_EQ(textOf(menu("bmfont_gem_number")), std::to_string(getGem()));
    eng::Node* medal = findByPath(lobby_->mapBase(), "medal_panel");
    EXPECT_TRUE(isShown(medal));
    EXPECT_EQ(textOf(findByPath(medal, "goal_number")), "3");
    EXPECT_FALSE(isShown(findByPath(medal, "complete")));
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_lobby2");
    // front() would be invalid on an empty list, but the streamed text is evaluated only when the
    // expectation fails, and then there is an entry.
    EXPECT_TRUE(missing.seen.empty()) << missing.seen.front().name << " in " << missing.seen.front().where;
}

TEST_F(LobbySceneTest, TheFirstStageIsSelectedAndMarkersSelectWithTheInfoBox) {
    enter();
    // The "-1" from SetUp has been replaced in the progress record too, not just in the lobby's
    // own selection.
    EXPECT_EQ(getGameProgressP()->stageId, "stga0_0");  // the act's first stage
    EXPECT_EQ(lobby_->selectedStageId(), "stga0_0");
    ASSERT_TRUE(driver_->tapNode(marker("stage_layer", "stga0_1")));
    EXPECT_EQ(lobby_->selectedStageId(), "stga0_1");
    EXPECT_FALSE(lobby_->selectionIsDungeon());
    EXPECT_TRUE(isShown(lobby_->cursor()));
    eng::Node* slot = findByPath(lobby_->mapBase(), "stage_layer/stga0_1");
    // Compared with the outer slot, not with the node marker() returns, whose position is relative
    // to its own parent.
    EXPECT_EQ(lobby_->cursor()->getPosition(), slot->getPosition());
    eng::Node* info = menu("stageinfo_panel");
    EXPECT_TRUE(isShown(info));
    EXPECT_FALSE(isShown(menu("locked_back")));
    EXPECT_EQ(textOf(findByPath(info, "text_stage")), "Stage 2");
    EXPECT_EQ(textOf(findByPath(info, "stage_name")), "Wolf Den");
    EXPECT_NE(findByPath(info, "icon_panel/root/base"), nullptr);
    auto* attack = dynamic_cast<eng::ui::Widget*>(menu("btn_attack"));
    EXPECT_TRUE(isShown(attack));
    EXPECT_TRUE(attack->isEnabled());

    // A closed stage shows its box, but cannot be attacked.
    ASSERT_TRUE(driver_->tapNode(marker("stage_layer", "stga0_2")));
    EXPECT_EQ(lobby_->selectedStageId(), "stga0_2");
    EXPECT_FALSE(attack->isEnabled());
    ScreenRoutes::get().clearTaken();
    // Calls the handler directly, past the disabled button, to show that the handler itself
    // refuses a closed stage.
    lobby_->pressAttackButton();
    EXPECT_EQ(lastRoute(routes::kStageStart), nullptr);
    // A closed dungeon cannot be chosen by touch.
    ASSERT_TRUE(driver_->tapNode(marker("dungeon_layer", "dun_mastery_0")));
    // The tap was delivered, yet the selection stays on the closed stage chosen before it.
    EXPECT_EQ(lobby_->selectedStageId(), "stga0_2");
    ASSERT_TRUE(driver_->tapNode(marker("dungeon_layer", "dun_bug_hunt_0")));
    EXPECT_EQ(lobby_->selectedStageId(), "dun_bug_hunt_0");
    EXPECT_TRUE(lobby_->selectionIsDungeon());
    EXPECT_EQ(textOf(findByPath(info, "text_stage")), "Dungeon");
}

TEST_F(LobbySceneTest, AttackTakesTheStageStartRouteWithTheStageAndPlayType) {
    enter();
    ASSERT_TRUE(driver_->tapNode(marker("stage_layer", "stga0_1")));
    ASSERT_TRUE(driver_->tapNode(menu("btn_attack")));
    const auto* start = lastRoute(routes::kStageStart);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->args.text, "stga0_1");
    EXPECT_EQ(start->args.number, PLAY_STAGE);
    // The choice travels two ways, in the route's arguments and in the global play record, and
    // both must name the same stage.
    EXPECT_EQ(getStagePlayP()->stageId, "stga0_1");
    EXPECT_EQ(getStagePlayP()->playType, PLAY_STAGE);
    // The button must accept touches again after an attack, or the second attack below could not
    // be made from the same screen.
    EXPECT_TRUE(dynamic_cast<eng::ui::Widget*>(menu("btn_attack"))->isTouchEnabled());
    ASSERT_TRUE(driver_->tapNode(marker("dungeon_layer", "dun_bug_hunt_0")));
    ASSERT_TRUE(driver_->tapNode(menu("btn_attack")));
    // Asks for the route afresh, because start was taken from the list before this second entry
    // was added.
    EXPECT_EQ(lastRoute(routes::kStageStart)->args.text, "dun_bug_hunt_0");
    EXPECT_EQ(getStagePlayP()->playType, PLAY_ACT_DUNGEON);
}

TEST_F(LobbySceneTest, QuickBattleTakesTheFirstUnplayedStageAndSavesTheDefaultFormation) {
    // A hero is added so that the formation has a companion to place beside the party the fixture
    // starts with.
    ASSERT_TRUE(addHeroToBand("chhero_10", 1));
    addHeroToParty(getBandHeroById("chhero_10"));
    const int party = int(getPartyListP()->size());
    ASSERT_GE(party, 1);
    enter();
    lobby_->quickBattleStart(0);
    const auto* loading = lastRoute(routes::kStageLoading);
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->args.flag);  // with the fade
    // "stga0_0" already has 950 points, so the first open stage with a score of 0 is "stga0_1".
    EXPECT_EQ(getStagePlayP()->stageId, "stga0_1");
    EXPECT_EQ(getFormationHeroCount(), party);
    // Reads back the saved text rather than the formation in memory, which proves that the default
    // places were stored.
    cJSON* doc = cJSON_Parse(loadHeroFormationInfo().c_str());
    ASSERT_NE(doc, nullptr);
    cJSON* heroes = cJSON_GetObjectItem(cJSON_GetObjectItem(doc, "formationinfo"), "heroes");
    ASSERT_EQ(cJSON_GetArraySize(heroes), party);
    // The x and y index by party position: member 0 stands at 2,2, member 1 at 2,1, member 2 at
    // 1,2. The table covers a party of up to four.
    const int places[4][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1}};
    for (int i = 0; i < party; ++i) {
        cJSON* h = cJSON_GetArrayItem(heroes, i);
        EXPECT_EQ(cJSON_GetObjectItem(h, "partyindex")->valueint, i);
        EXPECT_EQ(cJSON_GetObjectItem(h, "xindex")->valueint, places[i][0]);
        EXPECT_EQ(cJSON_GetObjectItem(h, "yindex")->valueint, places[i][1]);
    }
    cJSON_Delete(doc);

    // Every stage won: the first open, unplayed dungeon they open; then, all won, the last stage.
    for (const char* id : {"stga0_0", "stga0_1", "stga0_2"}) stage(id)->open = true, stage(id)->bestScore = 100;
    // With a score on all three stages the search moves on to the dungeons, where the bug hunt is
    // open with a score of 0.
    lobby_->quickBattleStart(0);
    EXPECT_EQ(getStagePlayP()->stageId, "dun_bug_hunt_0");
    EXPECT_EQ(getStagePlayP()->playType, PLAY_ACT_DUNGEON);
    dungeon("dun_bug_hunt_0")->bestScore = 100;
    lobby_->quickBattleStart(1);
    // Nothing unplayed is left, so the choice falls back to the last stage instead of starting
    // nothing.
    EXPECT_EQ(getStagePlayP()->stageId, "stga0_2");
    EXPECT_TRUE(lastRoute(routes::kStageLoading)->args.flag);  // mode 1: at once
    // A closed stage before any unplayed one: nothing starts.
    stage("stga0_0")->open = false;
    // Without clearing, the routes of the three earlier starts would still be found and the null
    // check would fail.
    ScreenRoutes::get().clearTaken();
    lobby_->quickBattleStart(0);
    EXPECT_EQ(lastRoute(routes::kStageLoading), nullptr);
}

TEST_F(LobbySceneTest, TheIntroductionPlaysOnceAndItsEndStartsTheBattleAtOnce) {
    // Undoes the fixture's "seen" mark; this has to come before enter(), which decides whether to
    // play.
    setIntegerForKey("cut_act0_intro", 0, SAVE_SLOT_KEY_VALUE);
    std::function<void()> done;
    std::string played;
    // Keeps the end callback instead of playing anything, so the test decides when the cut-scene
    // ends and can look at the lobby in between.
    ScreenRoutes::get().set(routes::kCutscene, [&](const RouteArgs& a) {
        played = a.text;
        done = a.done;
    });
    enter();
    EXPECT_EQ(played, "cut_act0_intro");
    EXPECT_TRUE(lobby_->cutscenePlaying());
    // The mark is written when the cut-scene starts, before done() is called, so one that is
    // broken off does not play again.
    EXPECT_EQ(getIntegerForKey("cut_act0_intro", SAVE_SLOT_KEY_VALUE), 1);
    ASSERT_TRUE(done);
    done();
    EXPECT_FALSE(lobby_->cutscenePlaying());
    const auto* loading = lastRoute(routes::kStageLoading);
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->args.flag);
    // Emptied so that a replay during the next enter() would show as a new name.
    played.clear();
    enter();  // leaving and coming back does not replay it
    EXPECT_EQ(played, "");
}

// The overlay answers the cut-scene route over the lobby being built: a cut-scene without a
// skeleton ends at once, a real one by its end or its skip button, and either way the lobby
// hears of the end once.
TEST_F(LobbySceneTest, TheOverlayPlaysTheIntroductionOverTheLobbyAndReportsItsEndOnce) {
    // The first intro has no animation and must end without help; the other two have one and are
    // ended by hand, twice, to test the single report.
    struct Case {
        const char* intro;
        bool skipTwice;
    } cases[] = {{"cut_no_such_intro", false}, {"cut_act0_intro", true}, {"cutscene_act1_intro.json", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intro);
        // Removes the fixture's empty handler before the overlay hooks are installed, so that the
        // overlay answers the route.
        ScreenRoutes::get().set(routes::kCutscene, nullptr);
        installOverlayHooks();
        // Forces currentActForTest() to set the act again, so each case starts from a freshly
        // chosen act before its intro is replaced.
        getGameProgressP()->currentAct = nullptr;
        ASSERT_NE(currentActForTest(), nullptr);
        currentActForTest()->intro = c.intro;
        // The cut-scene's name is also its slot key, so the mark has to be cleared under the name
        // of this case.
        setIntegerForKey(c.intro, 0, SAVE_SLOT_KEY_VALUE);
        ScreenRoutes::get().clearTaken();
        ASSERT_NE(enter(), nullptr);
        auto* overlay = dynamic_cast<EmptyLayer*>(lobby_->getChildByTag(EmptyLayer::kTag));
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->cutSceneName(), c.intro);
        EXPECT_TRUE(lobby_->cutscenePlaying());
        if (c.skipTwice) {
            ASSERT_NE(overlay->animation(), nullptr);
            overlay->finishCutScene();
            // The same pointer is used again, so the overlay must outlive its first finish; it has
            // to be gone only after the steps below.
            overlay->finishCutScene();
        }
        // Gives the overlay a few frames to end and be removed from the lobby, which does not
        // happen within the call itself.
        for (int i = 0; i < 5; ++i) driver_->step();
        EXPECT_EQ(lobby_->getChildByTag(EmptyLayer::kTag), nullptr);
        EXPECT_FALSE(lobby_->cutscenePlaying());
        int loads = 0;
        // Adds 1 for each loading route since the list was cleared for this case; a second report
        // of the end would make it 2.
        for (const auto& t : ScreenRoutes::get().taken()) loads += t.name == routes::kStageLoading;
        EXPECT_EQ(loads, 1);
    }
}

TEST_F(LobbySceneTest, EpilogueAfterTheFirstEpisodeAndTheMedalGoal) {
    // Having seen the ending of the sixth act is what makes the epilogue due on the next entry.
    setIntegerForKey("cutscene_act6_ending.json", 1, SAVE_SLOT_KEY_VALUE);
    std::function<void()> done;
    ScreenRoutes::get().set(routes::kCutscene, [&](const RouteArgs& a) {
        // The spelling is part of the data: the same text serves as route argument and slot key,
        // so correcting it in one place breaks the match.
        EXPECT_EQ(a.text, "cutscene_epliogue.json");
        done = a.done;
    });
    _MEDAL_INFO* medal = GamePlayCommonInfo::getInstance()->getOneMedalInfoByActId("act_id_0");
    ASSERT_NE(medal, nullptr);
    // Set before enter(), which must bring it back to 0 in the record as well as on the panel.
    medal->starSum = -3;
    enter();
    EXPECT_TRUE(lobby_->epiloguePlaying());
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_credits");  // its cut-scene row's music
    EXPECT_EQ(getIntegerForKey("cutscene_epliogue.json", SAVE_SLOT_KEY_VALUE), 1);
    ASSERT_TRUE(done);
    done();
    EXPECT_FALSE(lobby_->epiloguePlaying());
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_lobby2");
    eng::Node* panel = findByPath(lobby_->mapBase(), "medal_panel");
    EXPECT_EQ(medal->starSum, 0);  // a negative sum is mended
    EXPECT_EQ(textOf(findByPath(panel, "gold_number")), "0");
    EXPECT_TRUE(isShown(findByPath(panel, "gauge")));
    // The goal reached: the gauge gives way to the completed mark.
    medal->starSum = medal->starGoal;
    // Emptied so that a second epilogue would be noticed: the handler is still set and would fill
    // it again.
    done = nullptr;
    enter();
    EXPECT_FALSE(done) << "the epilogue plays once";
    // The second enter() built a new map, so the panel found earlier belongs to the old one.
    panel = findByPath(lobby_->mapBase(), "medal_panel");
    EXPECT_TRUE(isShown(findByPath(panel, "complete")));
    EXPECT_FALSE(isShown(findByPath(panel, "gauge")));
    EXPECT_FALSE(isShown(findByPath(panel, "goal_number")));
}

TEST_F(LobbySceneTest, BackKeyClosesPopupsInOrderThenGoesToTheMainMenu) {
    // A notice is due (the dungeon of the second act opened) and one after it.
    stage("stga0_2")->open = true, stage("stga0_2")->bestScore = 10;
    // The value 1 marks a notice as due; showing it raises the value to 2, as checked at the end.
    setIntegerForKey("msg_skillopen", 1, SAVE_SLOT_KEY_VALUE);
    GamePlayCommonInfo::getInstance()->actMenuHelpShown = false;
    enter();
    EXPECT_TRUE(GamePlayCommonInfo::getInstance()->actMenuHelpShown);
    ASSERT_NE(lobby_->helpPopup(), nullptr);
    // Both popups are open at once, the notice in front: the back key has to take the notice
    // first, then the help, and leave the screen only on the third press.
    ASSERT_NE(lobby_->askPopup(), nullptr);
    EXPECT_EQ(textOf(findByPath(lobby_->askPopup(), "base/box_popup_message/text_contents")),
              getLocalString("msg_dunopen"));
    EXPECT_EQ(getIntegerForKey("msg_dunopen_popup", SAVE_SLOT_KEY_VALUE), 1);
    driver_->key(eng::KeyCode::Back);  // the notice goes, without the next one
    EXPECT_EQ(lobby_->askPopup(), nullptr);
    EXPECT_NE(lobby_->helpPopup(), nullptr);
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(lobby_->helpPopup(), nullptr);
    ScreenRoutes::get().clearTaken();
    driver_->key(eng::KeyCode::Back);
    const auto* menuRoute = lastRoute(routes::kMainMenu);
    ASSERT_NE(menuRoute, nullptr);
    EXPECT_EQ(menuRoute->args.number, 1);

    // Closed by its button, the notice makes way for the next one.
    lobby_->showCommonFeedbackMessage("msg_dunopen");
    tap(lobby_->askPopup(), "base/box_popup_message/button_ok");
    ASSERT_NE(lobby_->askPopup(), nullptr);
    EXPECT_EQ(textOf(findByPath(lobby_->askPopup(), "base/box_popup_message/text_contents")),
              getLocalString("msg_skillopen"));
    EXPECT_EQ(getIntegerForKey("msg_skillopen", SAVE_SLOT_KEY_VALUE), 2);
}

TEST_F(LobbySceneTest, MenuButtonsTakeTheirRoutes) {
    enter();
    ASSERT_TRUE(driver_->tapNode(menu("btn_map")));
    ASSERT_NE(lastRoute(routes::kActWorld), nullptr);
    EXPECT_EQ(lastRoute(routes::kActWorld)->args.number, 0);  // the first episode
    ASSERT_TRUE(driver_->tapNode(menu("btn_back")));
    EXPECT_NE(lastRoute(routes::kMainMenu), nullptr);
    ASSERT_TRUE(driver_->tapNode(menu("box_vc1")));
    EXPECT_NE(lastRoute(routes::kGemShop), nullptr);
    ASSERT_TRUE(driver_->tapNode(menu("box_vc3")));
    EXPECT_NE(lastRoute(routes::kDollarShop), nullptr);
    ASSERT_TRUE(driver_->tapNode(findByPath(lobby_->mapBase(), "medal_panel")));
    EXPECT_NE(lastRoute(routes::kMedalPopup), nullptr);
    ASSERT_NE(lobby_->popupHolder(), nullptr);
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(lobby_->popupHolder(), nullptr);
    // Act ids count from 0 and the pictures from 1, so "act_id_0" has "act1.png".
    EXPECT_EQ(dynamic_cast<eng::ui::Button*>(menu("btn_map"))->getNormalFile(), "Res/act/act1.png");
    // The dungeon help (bound to no widget) comes from its "help_data" row.
    lobby_->pressDungeonHelpButton();
    ASSERT_NE(lobby_->helpPopup(), nullptr);
    tap(lobby_->helpPopup(), "base/btn_close");
    EXPECT_EQ(lobby_->helpPopup(), nullptr);
}

TEST_F(LobbySceneTest, FrontendRoutesOpenTheActStageMapAndTheOptionsLayer) {
    registerFrontendRoutesC();
    ASSERT_TRUE(transitSceneActions().gotoLobby2);
    // An empty scene runs first, so that finding a lobby afterwards proves the route brought it
    // in.
    scene_ = eng::Scene::create();
    driver_->runScene(scene_.get());
    RouteArgs now;
    now.number = 1;  // without a transition
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kLobby, now));
    // The route only asks for the change of scene; a step is needed before the director reports
    // the new one as running.
    driver_->step();
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    auto* lobby = dynamic_cast<LobbyScene*>(running->getChildByTag(LobbyScene::kTag));
    ASSERT_NE(lobby, nullptr);
    RouteArgs options;
    options.number = OptionLayer::kHostMainMenu;
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kOption, options));
    // The options are a layer added to the running lobby, not a scene of their own, so they are
    // found among its children.
    auto* layer = dynamic_cast<OptionLayer*>(lobby->getChildByTag(OptionLayer::kTag));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->hostKind(), OptionLayer::kHostMainMenu);
    transitSceneActions().gotoLobby2(false);  // the ad transit scene's way back
    driver_->step();
    EXPECT_NE(eng::Director::getInstance()->getRunningScene(), running);
    // The table of actions is global; resetting it keeps the registered callbacks from reaching
    // later tests.
    transitSceneActions() = TransitSceneActions();
}

TEST_F(LobbySceneTest, MissingMapLayoutOrMarkerPartsLeaveAWorkingScreen) {
    eng::MissingLookupRecorder missing;
    // The type takes part in a file name, so a path in it must be refused. The lookup is recorded
    // as missing, and that marker alone is left out.
    stage("stga0_1")->type = "../outside";  // not a plain name
    enter();
    EXPECT_TRUE(missing.has(eng::LookupKind::File, "../outside"));
    EXPECT_EQ(marker("stage_layer", "stga0_1"), nullptr);
    EXPECT_NE(marker("stage_layer", "stga0_0"), nullptr);
    // An act id without a record gives a lobby with no map but with its menu, and map nodes must
    // not be asked for from here on.
    setCurrentAct("act_id_missing");
    missing.clear();
    enter();
    EXPECT_EQ(lobby_->mapBase(), nullptr);
    EXPECT_NE(lobby_->menuBase(), nullptr);
    lobby_->quickBattleStart(0);  // no stages: nothing
    // Nothing is compared after these two calls; the test is that they return with no stage to
    // work on.
    lobby_->pressAttackButton();
}

TEST_F(LobbySceneTest, HeadlessScreenshot) {
    enter();
    ASSERT_TRUE(driver_->tapNode(marker("stage_layer", "stga0_1")));
    const std::string shot = screenshot("lobby_scene.png");
    // An empty path means no picture could be drawn on this machine, which skips the test rather
    // than failing it.
    if (shot.empty()) GTEST_SKIP() << "SDL's software renderer is not available";
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

TEST(LobbyIds, NumbersOfStageAndActIds) {
    // Reads the whole run of digits at the end: 10, not the last digit 0, and not the 0 before the
    // underscore.
    EXPECT_EQ(trailingIdNumber("stga0_10"), 10);
    // An id without digits gives 0 as well, so the result cannot tell it from an id ending in
    // "_0".
    EXPECT_EQ(trailingIdNumber("plain"), 0);
    bool e2 = false;
    EXPECT_EQ(actButtonNumber("act_id_4", &e2), 4);
    EXPECT_FALSE(e2);
    // The 2 of "e2" belongs to the episode mark, reported through the flag; the number is the 1
    // after it.
    EXPECT_EQ(actButtonNumber("act_id_e2_1", &e2), 1);
    EXPECT_TRUE(e2);
}

}  // namespace
