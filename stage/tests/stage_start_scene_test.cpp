// The stage start screen on the sample act, driven by taps: the leader-only panel and the
// trim, the party size rule with the attack button, the lucky-cat requirement, band taps and
// drags, the formation reset and the loading route, server events, a stage that is missing.
#include "data/records/IdLists.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "stage/StageRoutes.h"
#include "stage/StageStartScene.h"
#include "stage/tests/StageScreenTestSupport.h"

using stage_test::StageScreenTest;

namespace {

// Fixture for the start screen. The helpers below read the screen opened last, so open() has to
// come before them, and node pointers taken from an earlier screen must be looked up again after a
// second open().
class StageStartTest : public StageScreenTest {
protected:
    // The play record is set before the scene is created, because the screen takes its stage from
    // that record. Changes to stage conditions, events or the party must likewise be made before
    // this call.
    StageStartScene* open(const std::string& stageId, int playType = PLAY_STAGE) {
        setStagePlay(stageId, playType);
        screen_ = run<StageStartScene>(StageStartScene::createScene());
        return screen_;
    }
    // A button that is absent or is not a widget counts as disabled.
    bool startEnabled() {
        auto* w = dynamic_cast<eng::ui::Widget*>(find(screen_->base(), "button_start"));
        return w && w->isEnabled();
    }
    // Position 0 is the leader and 1 to 3 are the other members. The index is not checked, so it
    // must stay in that range.
    eng::Node* partySlot(int pos) {
        const char* names[] = {"button_leader", "button_party0", "button_party1", "button_party2"};
        return eng::ui::findByPath(find(screen_->base(), "party_panel"), names[pos]);
    }
    // Rows are found by tag, and the tag is the hero's index in the band. Gives null when the
    // scroll is absent.
    eng::Node* bandButton(int bandIndex) {
        eng::Node* scroll = find(screen_->base(), "bandScroll");
        return scroll ? eng::ui::seekByTag(scroll, bandIndex) : nullptr;
    }
    StageStartScene* screen_ = nullptr;
};

}  // namespace

TEST_F(StageStartTest, LeaderOnlyStageTrimsThePartyAndLocksTheBand) {
    ASSERT_EQ(partySize(), 4);
    // Created before the screen opens, so that it records lookups that fail while the screen is
    // being built.
    eng::MissingLookupRecorder missing;
    ASSERT_NE(open("stga0_0"), nullptr);
    eng::Node* base = screen_->base();
    ASSERT_NE(base, nullptr);
    // gtest evaluates the streamed message only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(missing.seen.empty()) << missing.seen.front().name << " in " << missing.seen.front().where;
    // Entering the screen is enough to cut the party from 4 to the single hero this stage allows.
    EXPECT_EQ(partySize(), 1);
    EXPECT_TRUE(shown(base, "leader_only_panel"));
    EXPECT_FALSE(shown(base, "party_panel"));
    EXPECT_EQ(text(base, "text_title"), "ACT 1");
    EXPECT_EQ(text(base, "text_stage"), "Stage 1");
    EXPECT_EQ(text(base, "text_stage_title"), "The Old Road");
    EXPECT_EQ(eng::ui::textOf(eng::ui::findByPath(find(base, "text_limited"), "hero_number")), "1");
    // Elements f and w are open, the others off; the stage has three lucky-cat flags.
    EXPECT_FALSE(eng::ui::findByPath(find(base, "slot_0"), "off")->isVisible());
    EXPECT_TRUE(eng::ui::findByPath(find(base, "slot_2"), "off")->isVisible());
    EXPECT_EQ(text(base, "bmfont_mana_number"), "0 / 3");
    EXPECT_TRUE(startEnabled());

    // Band rows of a one-hero stage do not react.
    ASSERT_EQ(screen_->bandRowCount(), 4u);
    driver_->tapNode(bandButton(2));
    EXPECT_EQ(partySize(), 1);

    // The description popup opens and the back key closes it first, then goes to the map.
    driver_->tapNode(find(base, "btn_more"));
    ASSERT_NE(screen_->messagePopup(), nullptr);
    EXPECT_EQ(text(screen_->messagePopup(), "text_contents"), "Monsters block the old road. Clear it.");
    driver_->key(eng::KeyCode::Back);
    EXPECT_EQ(screen_->messagePopup(), nullptr);
    EXPECT_FALSE(routeTaken(routes::kLobby));
    driver_->key(eng::KeyCode::Back);
    ASSERT_TRUE(routeTaken(routes::kLobby));
    EXPECT_FALSE(ScreenRoutes::get().taken().back().args.flag);
}

TEST_F(StageStartTest, PartyFollowsTheRequiredSizeAndTheAttackButtonFollowsTheParty) {
    // Changes the loaded stage record itself, so the screen opened next trims the party to 3.
    getStageObjectP("stga0_2")->condition.number = 3;
    ASSERT_NE(open("stga0_2"), nullptr);
    eng::Node* base = screen_->base();
    EXPECT_EQ(partySize(), 3);  // trimmed from 4 on entry, and saved
    EXPECT_TRUE(shown(base, "party_panel"));
    // With a size of 3, positions 0 to 2 are usable and position 3 is locked.
    EXPECT_TRUE(eng::ui::findByPath(partySlot(3), "lock")->isVisible());
    EXPECT_FALSE(eng::ui::findByPath(partySlot(2), "lock")->isVisible());
    EXPECT_TRUE(startEnabled());

    // A party slot tap takes the member out: the button follows.
    driver_->tapNode(partySlot(2));
    EXPECT_EQ(partySize(), 2);
    // Two heroes for a required three: a party that is too small blocks the attack.
    EXPECT_FALSE(startEnabled());
    EXPECT_FALSE(eng::ui::findByPath(partySlot(2), "illust_hero_small")->isVisible());

    // A drag of more than 10 points on a band row adds nothing.
    eng::Node* row = bandButton(3);
    ASSERT_NE(row, nullptr);
    const eng::Vec2 c = eng::ui::centerOf(row);
    driver_->touchDown(c);
    // Moves 40 points sideways, well past the limit of 10, and releases over the new spot, so the
    // touch counts as a drag and not as a tap.
    driver_->touchMove({c.x + 40, c.y});
    driver_->touchUp({c.x + 40, c.y});
    EXPECT_EQ(partySize(), 2);
    EXPECT_FALSE(startEnabled());

    // A tap adds the hero: three again, the button enabled, the row marked.
    driver_->tapNode(bandButton(3));
    EXPECT_EQ(partySize(), 3);
    EXPECT_TRUE(startEnabled());
    EXPECT_TRUE(eng::ui::findByPath(bandButton(3), "illust_hero_small/on_party")->isVisible());
    // A party at the stage's size takes no one more.
    driver_->tapNode(bandButton(4));
    EXPECT_EQ(partySize(), 3);
}

TEST_F(StageStartTest, LuckyCatRequirementShowsRedAndBlocksTheAttack) {
    std::vector<std::string> cats;
    // Collects the flag names that begin with the prefix. rfind with position 0 tests the start of
    // the name alone.
    for (const auto& flag : *getEventFlageGlobalArrayData())
        if (flag.name.rfind(kLuckyCatFlagPrefix, 0) == 0) cats.push_back(flag.name);
    ASSERT_GE(cats.size(), 4u);
    for (int i = 0; i < 4; ++i) setEventFlageArrayOneData(cats[size_t(i)], 1);
    auto* stage = getStageObjectP("stga0_2");
    // Four cats are found and five are needed, so the requirement is missed by one.
    stage->condition.mastery = 5;
    // A size of -1 switches the party rule off, which also hides "text_limited". The cats are then
    // the one thing that can disable the button in this test.
    getStageObjectP("stga0_2")->condition.number = -1;
    ASSERT_NE(open("stga0_2"), nullptr);
    eng::Node* base = screen_->base();
    auto* number = dynamic_cast<eng::ui::Text*>(eng::ui::findByPath(find(base, "mastery_icon"), "number"));
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(shown(base, "mastery_icon"));
    EXPECT_EQ(number->getString(), "5");
    EXPECT_EQ(number->getTextColor().r, 255);
    EXPECT_EQ(number->getTextColor().g, 60);
    EXPECT_EQ(number->getTextColor().b, 74);
    EXPECT_FALSE(shown(base, "text_limited"));
    EXPECT_FALSE(startEnabled());
    // The tap on the disabled button must record no route at all, not merely avoid the loading
    // one.
    driver_->tapNode(find(base, "button_start"));
    EXPECT_TRUE(ScreenRoutes::get().taken().empty());

    // With four cats needed the number is white and the play may start.
    stage->condition.mastery = 4;
    ASSERT_NE(open("stga0_2"), nullptr);
    // The second open() built a new screen, so the label is looked up again.
    number = dynamic_cast<eng::ui::Text*>(eng::ui::findByPath(find(screen_->base(), "mastery_icon"), "number"));
    EXPECT_EQ(number->getTextColor().g, 255);
    EXPECT_TRUE(startEnabled());
}

TEST_F(StageStartTest, AttackResetsTheFormationAndTakesTheLoadingRoute) {
    getStageObjectP("stga0_2")->condition.number = 3;
    // The saved formation holds two heroes while the party has three. This mismatch is what makes
    // the attack button write a new formation.
    std::vector<FORMATION_HERO_NODE> two(2);
    two[1].partyIndex = 1;
    saveHeroFormationInfo(two, 0);
    ASSERT_EQ(getFormationHeroCount(), 2);
    ASSERT_NE(open("stga0_2"), nullptr);
    driver_->tapNode(find(screen_->base(), "button_start"));
    ASSERT_TRUE(routeTaken(routes::kStageLoading));
    EXPECT_EQ(ScreenRoutes::get().taken().back().args.number, 1);
    EXPECT_EQ(getFormationHeroCount(), 3);
    cJSON* doc = cJSON_Parse(loadHeroFormationInfo().c_str());
    ASSERT_NE(doc, nullptr);
    const cJSON* heroes = cJSON_GetObjectItem(cJSON_GetObjectItem(doc, "formationinfo"), "heroes");
    std::vector<std::pair<int, int>> cells;
    // Walks the cJSON list through its sibling links. If the list is absent, the cells stay empty
    // and the comparison below fails without a crash.
    for (const cJSON* h = heroes ? heroes->child : nullptr; h; h = h->next)
        cells.emplace_back(cJSON_GetObjectItem(h, "xindex")->valueint, cJSON_GetObjectItem(h, "yindex")->valueint);
    // The parsed document belongs to the caller and is freed here. The cells hold copied integers,
    // so they can still be compared afterwards.
    cJSON_Delete(doc);
    // The order counts as well as the cells: the first hero in the list stands at (2, 2), the
    // second at (2, 1), the third at (1, 2).
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{2, 2}, {2, 1}, {1, 2}}));
    EXPECT_TRUE(screenshot("stage_start.png"));
}

TEST_F(StageStartTest, ServerEventsShowTheExperienceTextAndBothBadges) {
    auto* info = GamePlayCommonInfo::getInstance();
    // Event rates are percentages, shown as whole multiples with the fraction dropped: 200 gives
    // "x2", and 350 gives "x3", not "x3.5".
    info->goldEvents.push_back({200, "stga0_2"});
    info->expEvents.push_back({350, "stga0_2"});
    ASSERT_NE(open("stga0_2"), nullptr);
    eng::Node* base = screen_->base();
    EXPECT_TRUE(shown(base, "text_event"));
    EXPECT_EQ(text(base, "text_event"), "EXP event: x3 experience!");
    eng::Node* icon = eng::ui::findByPath(base, "stage_info_panel/stage_icon_panel");
    ASSERT_NE(icon, nullptr);
    eng::Node* badgeHost = find(icon, "icon");
    ASSERT_NE(badgeHost, nullptr);
    int gold = 0, exp = 0;
    // Counts the matching badges and does not stop at the first, so a badge added twice fails the
    // test too.
    for (eng::Node* badge : badgeHost->getChildren()) {
        if (eng::ui::isShown(find(badge, "num_gold")) && text(badge, "num_gold") == "x2") ++gold;
        if (eng::ui::isShown(find(badge, "num_exp")) && text(badge, "num_exp") == "x3") ++exp;
    }
    EXPECT_EQ(gold, 1);
    EXPECT_EQ(exp, 1);

    // Stray conversions in the text table print as text; only the one number is filled.
    put("Res/strings/strings_en.csv", "key,text\nmsg_exp_event,x%d %n 100% %d\n");
    // Drops the loaded tables so that the changed file is read. The new instance starts without
    // them, so the class table and the strings are loaded again before the screen opens.
    GameFileDataInfo::destroyInstance();
    GameFileDataInfo::getInstance()->loadTable("hero_class_data");
    GameFileDataInfo::getInstance()->loadLocalKeyStringData();
    ASSERT_NE(open("stga0_2"), nullptr);
    EXPECT_EQ(text(screen_->base(), "text_event"), "x3 %n 100% ");
}

TEST_F(StageStartTest, MissingStageDisablesTheStartAndBackStillWorks) {
    // An id that names no stage must still give a working screen: the title carries the error
    // text, the start button is disabled and the back button leads to the map.
    getStagePlayP()->stageId = "stg_nowhere";
    getStagePlayP()->playType = PLAY_STAGE;
    screen_ = run<StageStartScene>(StageStartScene::createScene());
    ASSERT_NE(screen_, nullptr);
    EXPECT_EQ(screen_->stage(), nullptr);
    EXPECT_EQ(text(screen_->base(), "text_stage_title"), "This stage cannot be found.");
    EXPECT_FALSE(startEnabled());
    driver_->tapNode(find(screen_->base(), "button_start"));
    EXPECT_FALSE(routeTaken(routes::kStageLoading));
    driver_->tapNode(find(screen_->base(), "button_back"));
    EXPECT_TRUE(routeTaken(routes::kLobby));
}

TEST_F(StageStartTest, ActDungeonAndAttackGauges) {
    // Gauges: "attack_normal" against 32000, the elements against 25200, full beyond.
    getPartyHeroAt(0)->finalAttr[ATTR_ATTACK_NORMAL] = 16000.f;
    // Far beyond 25200, so the gauge must stop at 100. The normal attack of 16000 is half of 32000
    // and gives 50.
    getPartyHeroAt(0)->finalAttr[ATTR_ATTACK_WATER] = 1e9f;
    getPartyHeroAt(0)->CharClass = "str_class_sword";  // weight 1
    // Zeroes the other three members so that the gauges show the leader's values alone. It relies
    // on the full sample party of four.
    for (int i = 1; i < 4; ++i) getPartyHeroAt(i)->finalAttr.fill(0.f);
    setStagePlay("dun_bug_hunt_0", PLAY_ACT_DUNGEON);
    screen_ = run<StageStartScene>(StageStartScene::createScene());
    ASSERT_NE(screen_->stage(), nullptr);
    eng::Node* base = screen_->base();
    EXPECT_FALSE(shown(base, "btn_more"));
    auto gauge = [&](const char* row) {
        auto* bar = dynamic_cast<eng::ui::LoadingBar*>(eng::ui::findByPath(find(base, row), "gauge"));
        // A missing bar gives -1, which cannot be mistaken for the empty gauge of 0 expected for
        // fire.
        return bar ? bar->getPercent() : -1.f;
    };
    EXPECT_FLOAT_EQ(gauge("gauge_normal_back"), 50.f);
    EXPECT_FLOAT_EQ(gauge("gauge_water_back"), 100.f);
    EXPECT_FLOAT_EQ(gauge("gauge_fire_back"), 0.f);

    // The hero menu goes with back target 1; routes filled at start-up open the screen.
    driver_->tapNode(eng::ui::findByPath(find(base, "leader_only_panel"), "button_customize"));
    ASSERT_TRUE(routeTaken(routes::kHeroMenu));
    EXPECT_EQ(ScreenRoutes::get().taken().back().args.number, 1);
    registerStageRoutes();
    EXPECT_TRUE(ScreenRoutes::get().has(routes::kStageStart));
}
