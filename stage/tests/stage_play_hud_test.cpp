// The battle HUD on the sample layouts and tables: party boxes and bars, the soldiers'
// revive countdown, the leader's skill presses (queue, lock, cooldown), the soldiers'
// presses and cooldowns, the boss panel's weak handle, and a headless screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/testing/UnitTestContent.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "data/records/HeroInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/ImageInfo.h"
#include "engine/render/Texture.h"
#include "engine/base/MissingLookup.h"
#include "engine/ui/LoadingBar.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/UiHelpers.h"
#include "stage/hud/StagePlayHUDLayer.h"
#include "stage/tests/HeadlessScreenshot.h"

namespace {

// Builds a real StagePlayHUDLayer over a unit world with a leader in box 0 and a soldier in box 1,
// then compares its widgets, skill records and outgoing calls with expected values. The HUD
// reaches the battle only through the HudBattleWorld it is given; this one appends each command to
// a text log and answers the two queries, unit world and gold, from its fields. Tests change units
// or records by hand, call the HUD, then let time pass. The fixture's tick() runs the HUD's own
// countdowns, while frames() is used where actions or animations must play out.
class RecordingHudWorld : public HudBattleWorld {
public:
    explicit RecordingHudWorld(UnitWorld* w) : world(w) {}
    UnitWorld* unitWorld() override { return world; }
    void oneSoldierRevive(const std::string& id) override { calls.push_back("revive:" + id); }
    void checkMoveStopSkillRun(B2DBodyNode* u) override { calls.push_back("stop:" + u->unitId); }
    void setBossId(const std::string& id) override { calls.push_back("boss:" + id); }
    void waveReadyAniEnd() override { calls.push_back("wave-ready"); }
    int earnedGold() const override { return gold; }
    void resumeFromPopup() override { calls.push_back("resume"); }
    void skillNameCameraPan(B2DBodyNode* hero, const std::string& skill) override {
        calls.push_back("pan:" + hero->unitId + "," + skill);
    }
    void showSpineAnimation(int kind) override { calls.push_back("spine:" + std::to_string(kind)); }
    // Tests set this before a gold call, since the HUD shows this total and not the amount passed
    // to it.
    int gold = 0;
    // Borrowed from the fixture, which keeps the unit world alive; nothing here deletes it.
    UnitWorld* world;
    // Entries keep call order, so a test can ask for the first, the last or the number of calls.
    // Check for empty before using front() or back().
    std::vector<std::string> calls;
};

class StagePlayHudTest : public UnitTestContent {
protected:
    // The base set-up must run first, because the world and stage used below come from it. The
    // heroes are complete before they are spawned, and both units exist before the HUD boxes are
    // bound to them.
    void SetUp() override {
        UnitTestContent::SetUp();
        GameFileDataInfo::getInstance()->loadLocalKeyStringData();
        giveSkills(leaderHero, "sk_batk_swd", {"sk_sc_swd0", "sk_sc_swd1", "sk_sc_swd2"});
        giveSkills(soldierHero, "sk_batk_mc7", {"sk_mc7_0", "sk_mc7_1"});
        for (auto* h : {&leaderHero, &soldierHero}) {
            h->hp = 250.f;
            h->mp = 80.f;
            h->opslotcount = 4;
            // The values index into h->skills, with -1 for no skill. The leader's three skills
            // give {-1, 0, 1, 2}; the soldier's two give {-1, 0, 1, 1}, so the last index stays
            // within the list for both.
            h->quickSlot = {-1, 0, 1, int(h->skills.size()) - 1};
            for (auto& s : h->skills) s.level = std::max(s.level, 1);
        }
        // The list stores addresses of the fixture's own heroes, so it starts empty and holds just
        // these two, in box order.
        getPartyListP()->clear();
        getPartyListP()->push_back(&leaderHero);
        getPartyListP()->push_back(&soldierHero);
        leader = world->spawnHero(&leaderHero, 0, {300, 300}, true);
        soldier = world->spawnHero(&soldierHero, 1, {350, 300});
        // Must exist before the HUD, which receives it as a raw pointer.
        hudWorld = std::make_unique<RecordingHudWorld>(world.get());
        hud = StagePlayHUDLayer::create(hudWorld.get(), nullptr, 0);
        // A fatal failure in SetUp keeps the test body from running, so the tests use hud without
        // a null check.
        ASSERT_NE(hud, nullptr);
        stage->addChild(hud, 1);
        hud->setBoxPartyHeroSlot(0, leader);
        hud->setBoxPartyHeroSlot(1, soldier);
    }
    // Empties the party list before the fixture goes away; otherwise it would keep pointers to
    // destroyed heroes for the next test.
    void TearDown() override {
        getPartyListP()->clear();
        UnitTestContent::TearDown();
    }
    // Replaces the hero's attack, skill and dash lists instead of adding to them, so whatever
    // makeHero put there has no effect on slot numbers.
    static void giveSkills(_ST_J_HERO_INFO& h, const char* attack, std::initializer_list<const char*> skills) {
        auto skill = [](const char* id) {
            _ST_HERO_SKILL s;
            s.id = id;
            s.level = 1;
            s.use = true;
            return s;
        };
        h.batSkills = {skill(attack)};
        h.skills.clear();
        for (const char* id : skills) h.skills.push_back(skill(id));
        h.dashSkills = {skill("sk_dash")};
    }
    eng::Node* box(int i) const { return hud->partyBox(i).box; }
    bool shown(eng::Node* root, const std::string& name) const {
        return eng::ui::isShown(eng::ui::seekByName(root, name));
    }
    // Rounds to whole frames of 1/60 s: 0.35 s becomes 21 updates, 0.15 s becomes 9. Just the
    // HUD's update is called, so timings can be checked without running the rest of the scene.
    void tick(float seconds) {
        for (int i = 0; i < int(seconds * 60.f + 0.5f); ++i) hud->hudframeTickUpdate(1.f / 60.f, 0);
    }

    // Members and not locals of SetUp, because the party list and the spawn calls take their
    // addresses.
    _ST_J_HERO_INFO leaderHero = makeHero("chhero_3");
    _ST_J_HERO_INFO soldierHero = makeHero("chmerce_7");
    B2DBodyNode* leader = nullptr;
    B2DBodyNode* soldier = nullptr;
    std::unique_ptr<RecordingHudWorld> hudWorld;
    StagePlayHUDLayer* hud = nullptr;
};

// Shows how record entries map to skills: entry 0 is the basic attack, entry 1 the hero's first
// skill through quickSlot, and entry 4 the dash.
TEST_F(StagePlayHudTest, FillsPartyBoxesFromTheSampleLayoutAndSkillTable) {
    EXPECT_TRUE(eng::ui::isShown(box(0)));
    EXPECT_TRUE(shown(box(0), "level_back"));
    EXPECT_FALSE(eng::ui::isShown(box(2)));
    const HUD_BOX_PART_HERO_INFO& r = hud->boxRecord(0);
    EXPECT_EQ(r.skills[0].skillId, "sk_batk_swd");
    EXPECT_EQ(r.skills[1].skillId, leaderHero.skills[0].id);
    EXPECT_EQ(r.skills[4].skillId, "sk_dash");
    // The 5 s come from the sample skill table. The cooldown test below builds its numbers on the
    // same value.
    EXPECT_FLOAT_EQ(r.skills[1].cooldown, 5.f);
    EXPECT_EQ(hud->getPartyHeroSlotIndex(soldier->unitId), 1);
    // An id without a box gives -1, so callers have to test the index before using it.
    EXPECT_EQ(hud->getPartyHeroSlotIndex("nobody"), -1);
    EXPECT_EQ(hud->getBoxPartyHero(1), box(1));
    // The node for box 3 does exist in the layout; the getter gives null because no hero was put
    // in that box.
    EXPECT_EQ(hud->getBoxPartyHero(3), nullptr);
}

// The dash gauge shows one background per charge the leader can hold and starts with every
// pip hidden; the pips then show the charges held, and the one recharging blinks.
TEST_F(StagePlayHudTest, TheDashGaugeFollowsTheLeadersCharges) {
    // This is the leader's live skill info, so the values written in the loop are what the HUD
    // reads on its next call.
    _COMBAT_SKILL_INFO* dash = leader->getDashSkillInfo();
    ASSERT_NE(dash, nullptr);
    eng::Node* gauge = eng::ui::seekByName(hud, "gauge_dash_back");
    ASSERT_NE(gauge, nullptr);
    auto node = [&](const char* prefix, int i) { return eng::ui::seekByName(gauge, prefix + std::to_string(i)); };
    struct Case {
        // The first row lights pip 0 and blinks pip 1; the second lights all three with no blink.
        // The row of 11 uses every widget, and the row of 2 after it proves that the extra
        // backgrounds are hidden again.
        int max, charges, recharging;
    } cases[] = {{3, 1, 1}, {3, 3, 0}, {11, 0, 1}, {2, 0, 0}};
    for (const Case& c : cases) {
        dash->dashMaxCharges = c.max;
        // Needed after each change of the maximum: it lays out the backgrounds and clears the pips
        // lit by the previous row.
        hud->setDashGauge();
        for (int i = 0; i < 11; ++i) {
            ASSERT_NE(node("bg_", i), nullptr) << i;
            EXPECT_EQ(node("bg_", i)->isVisible(), i < c.max) << c.max << " bg " << i;
            EXPECT_FALSE(node("p_", i)->isVisible()) << c.max << " p " << i;
        }
        dash->dashCharges = c.charges;
        dash->dashRecharging = c.recharging;
        hud->checkLeaderDashGaugeAni(leader);
        for (int i = 0; i < c.max; ++i) {
            // The recharging pip is the first one not yet held. With 1 charge, indexes start at 0,
            // so that is p_1.
            const bool blinking = c.recharging && i == c.charges;
            EXPECT_EQ(node("p_", i)->isVisible(), i < c.charges || blinking) << c.max << " p " << i;
            // Visibility can't tell a lit pip from a blinking one, so the running action is
            // counted. A count of 0 also proves that the blink of an earlier row was stopped.
            EXPECT_EQ(node("p_", i)->getNumberOfRunningActions(), blinking ? 1u : 0u) << c.max << " p " << i;
        }
    }
}

TEST_F(StagePlayHudTest, SampleLayoutsHoldEveryWidgetTheHudAsksFor) {
    std::vector<std::string> missing;
    // Installed before the second HUD is created, so lookups made while building it are caught
    // too.
    auto previous = eng::setMissingLookupSink([&](const eng::MissingLookup& m) { missing.push_back(m.name + " in " + m.where); });
    auto* again = StagePlayHUDLayer::create(hudWorld.get(), nullptr, 0);
    stage->addChild(again);
    again->setBoxPartyHeroSlot(0, leader);
    again->setBoxPartyHeroSlot(1, soldier);
    again->showTargetMonsterInfo(soldier);
    // The sink refers to the local list, so the earlier one goes back before that list is
    // destroyed.
    eng::setMissingLookupSink(previous);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(missing.empty()) << missing.front();
}

// The parts the boxes and slots keep from when the HUD was built are what a walk of the tree
// finds, also once the HUD has been drawn (and its children sorted for drawing).
TEST_F(StagePlayHudTest, KeptPartsAreWhatAWalkFindsAfterDrawing) {
    // Drawing can reorder children, so the menu is shown and two frames run before the kept
    // pointers are compared.
    hud->showHudMenu();
    frames(2);
    for (int i = 0; i < 4; ++i) {
        const HudPartyBox& b = hud->partyBox(i);
        ASSERT_NE(b.box, nullptr) << i;
        const HudBoxParts& p = b.parts;
        struct Case { eng::Node* kept; eng::Node* scope; const char* name; };
        // Each row searches below the part's own parent and not the whole box. The health gauge,
        // for instance, is looked for in hpBack, which is itself looked for in illust.
        const Case cases[] = {{p.yellow, b.box, "box_yellow"},          {p.skillIcon, p.yellow, "icon_skill"},
                              {p.illust, p.yellow, "illust_hero_small"}, {p.hpBack, p.illust, "gauge_bar_hp"},
                              {p.hpGauge, p.hpBack, "gauge_hp"},         {p.expBack, p.illust, "gauge_bar_exp"},
                              {p.expGauge, p.expBack, "gauge_exp"},      {p.levelBack, b.box, "level_back"},
                              {p.levelNumber, p.levelBack, "number_level"}, {p.status, b.box, "box_hero_status"},
                              {p.dead, b.box, "dead"},                   {p.ready, b.box, "ready"},
                              {b.redbox, b.box, "redbox"}};
        for (const Case& c : cases) {
            // Checked separately, because two null pointers would pass the comparison below.
            EXPECT_NE(c.kept, nullptr) << i << " " << c.name;
            EXPECT_EQ(c.kept, eng::ui::seekByName(c.scope, c.name)) << i << " " << c.name;
        }
    }
    for (int i = 0; i < 5; ++i) {
        const HudSkillSlot& s = hud->skillSlot(i);
        ASSERT_NE(s.button, nullptr) << i;
        // For these three a null on both sides is accepted: a slot may lack a widget, as long as
        // the kept pointer agrees with the tree.
        EXPECT_EQ(s.icon, eng::ui::seekByName(s.button, "icon_skill")) << i;
        EXPECT_EQ(s.cancel, eng::ui::seekByName(s.button, "cancel")) << i;
        EXPECT_EQ(s.status, eng::ui::seekByName(s.button, "box_skill_status")) << i;
    }
}

TEST_F(StagePlayHudTest, SkillIconsFromTheTableArePlainNamesOnly) {
    // The other entries stay at their defaults; just entries 2 and 3 carry names with path parts,
    // which must not be loaded.
    HUD_BOX_PART_HERO_INFO record;
    record.skills[2].icon = "../../secret.png";
    record.skills[3].icon = "/abs/icon.png";
    // A second HUD is used because the fixture's one already carries the leader's icons, which
    // would hide a refusal.
    auto* again = StagePlayHUDLayer::create(hudWorld.get(), nullptr, 0);
    stage->addChild(again);
    again->setSkillIcon(record);
    for (int i : {2, 3}) {
        // A refused icon leaves the slot dimmed to opacity 100 with no sprite added.
        EXPECT_EQ(again->skillSlot(i).button->getOpacity(), 100) << i;
        EXPECT_EQ(eng::ui::seekByName(again->skillSlot(i).button, "skill_icon_sprite"), nullptr) << i;
    }
    EXPECT_NE(eng::ui::seekByName(hud->skillSlot(1).button, "skill_icon_sprite"), nullptr);  // the leader's own
}

// A leader's skill icon sits in a clipping node cut by the round slot image at any alpha: the
// sample image is clear in its corners, so the square icon's corners do not show.
TEST_F(StagePlayHudTest, SkillIconsAreCutToTheRoundSlot) {
    auto* clip = dynamic_cast<eng::ClippingNode*>(eng::ui::seekByName(hud->skillSlot(1).button, "skill_icon_clip"));
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->isInverted());
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.f);
    EXPECT_NE(eng::ui::seekByName(clip, "skill_icon_sprite"), nullptr);
    auto* shape = dynamic_cast<eng::Sprite*>(clip->getStencil());
    ASSERT_TRUE(shape && shape->getTexture());
    const std::string& path = shape->getTexture()->getPath();
    // Only the end of the path is compared, since the folder in front depends on where the
    // resources were found.
    EXPECT_EQ(path.substr(path.size() - std::string("slot/ingame_skill_slot1.png").size()), "slot/ingame_skill_slot1.png");
    std::vector<uint8_t> bytes;
    eng::Image img;
    ASSERT_TRUE(shape->getTexture()->loadEncodedBytes(&bytes) && eng::decodeImageRGBA(bytes, &img));
    // Pixels are stored row by row with four bytes each, alpha last. In an image 64 wide, pixel
    // (2, 1) has its alpha at (1 * 64 + 2) * 4 + 3 = 267.
    auto alpha = [&](int x, int y) { return img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(img.width - 1, img.height - 1), 0);
    // The centre must not be clear, or an entirely empty image would pass the corner checks and
    // cut away the whole icon.
    EXPECT_GT(alpha(img.width / 2, img.height / 2), 0);
}

TEST_F(StagePlayHudTest, RedBoxShowsOnlyFromAboveZeroToTwentyPercent) {
    // 20 is still red and 21 is not, while 0 is not red because the range starts above it. The
    // rows switch between shown and hidden, so a box that just stays on or off fails.
    struct Case { float percent; bool red; } cases[] = {{20.f, true}, {21.f, false}, {0.f, false}, {0.5f, true},
                                                       {100.f, false}};
    for (const Case& c : cases) {
        hud->changeHeroHpBarRatio(leader->unitId, c.percent);
        EXPECT_EQ(shown(box(0), "redbox"), c.red) << c.percent;
    }
    auto* bar = dynamic_cast<eng::ui::LoadingBar*>(hud->partyBox(0).hpBar);
    ASSERT_NE(bar, nullptr);
    hud->changeHeroHpBarRatio(leader->unitId, 42.f);
    EXPECT_FLOAT_EQ(bar->getPercent(), 42.f);
    hud->changeHeroHpBarRatio("nobody", 5.f);  // no box: nothing changes
    EXPECT_FLOAT_EQ(bar->getPercent(), 42.f);
}

TEST_F(StagePlayHudTest, ReviveTimeFromTheLeadersRatios) {
    // The expected times fit 180 * (1 - r) * (1 + m), held between 1 and 180 s. For 0.5 and 0.5
    // that is 180 * 0.5 * 1.5 = 135. A full reduction gives 0 and is raised to 1; -1 and 3 give
    // 1440 and are cut to 180.
    struct Case { float r, m, seconds; } cases[] = {
        {0.f, 0.f, 180.f}, {0.5f, 0.f, 90.f}, {0.5f, 0.5f, 135.f}, {1.f, 0.f, 1.f}, {2.f, 1.f, 1.f}, {-1.f, 3.f, 180.f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(StagePlayHUDLayer::soldierReviveTime(c.r, c.m), c.seconds) << c.r << "," << c.m;
}

TEST_F(StagePlayHudTest, DeadSoldierComesBackAfterItsReviveTime) {
    // Set before the death is reported. Halving 180 s gives the 90 s that the ticks below count
    // through.
    leader->combat.upgradeRatio[StagePlayHUDLayer::kReviveReduction] = 0.5f;
    soldier->ai()->state = AI_STAT_DEAD;
    hud->changeHeroStatus(soldier->unitId, true);
    EXPECT_TRUE(shown(box(1), "dead"));
    ASSERT_NE(hud->partyBox(1).reviveRing, nullptr);
    EXPECT_TRUE(hud->partyBox(1).reviveRing->isVisible());
    hud->soldierSkillBtnCallBack(1);  // a dead soldier refuses presses
    EXPECT_TRUE(soldier->skillNode()->runQueue.empty());
    tick(1.f / 60.f);
    // The ring is measured against the full 180 s and not the shortened time, so with 90 s left it
    // starts at half.
    EXPECT_NEAR(hud->partyBox(1).reviveRing->getPercentage(), 50.f, 0.1f);
    // Stops just short of the end: together with the first tick about 89.92 s have passed. The 0.2
    // s that follow cross the 90 s mark.
    tick(89.9f);
    EXPECT_TRUE(hudWorld->calls.empty() || hudWorld->calls.back() != "revive:" + soldier->unitId);
    tick(0.2f);
    ASSERT_FALSE(hudWorld->calls.empty());
    EXPECT_EQ(hudWorld->calls.back(), "revive:" + soldier->unitId);
    // The recording world only logs the revive and the unit is still marked dead, so it is the HUD
    // itself that clears the mark and the ring.
    EXPECT_FALSE(shown(box(1), "dead"));
    EXPECT_FALSE(hud->partyBox(1).reviveRing->isVisible());
}

TEST_F(StagePlayHudTest, LeaderPressQueuesLocksAndStartsTheReportedCooldown) {
    const std::string skill = hud->boxRecord(0).skills[1].skillId;
    hud->boxSkillBtnCallBack(1);
    ASSERT_EQ(leader->skillNode()->runQueue.size(), 1u);
    EXPECT_EQ(leader->skillNode()->runQueue.front().skill->id, skill);
    // The leader is told to stop its movement for the skill before anything else reaches the
    // battle world.
    EXPECT_EQ(hudWorld->calls.front(), "stop:" + leader->unitId);
    EXPECT_FLOAT_EQ(hud->skillLock(), 0.35f);
    // The lock covers all the slots, not just the pressed one; a slot without a status widget is
    // passed over.
    for (int i = 0; i < 5; ++i)
        if (hud->skillSlot(i).status) { EXPECT_TRUE(hud->skillSlot(i).status->isVisible()) << i; }
    hud->boxSkillBtnCallBack(2);  // within the lock: refused
    EXPECT_EQ(leader->skillNode()->runQueue.size(), 1u);
    tick(0.35f);
    // An exact zero shows that the countdown is held at 0 and does not run below it.
    EXPECT_FLOAT_EQ(hud->skillLock(), 0.f);
    EXPECT_FALSE(hud->skillSlot(1).status->isVisible());
    // The cooldown starts when the unit reports the start, with the leader's two ratios.
    leader->combat.upgradeRatio[StagePlayHUDLayer::kSkillCoolRatioA] = 0.1f;
    // The two ratios are added before they are applied: 5 * (1 - 0.1 - 0.2) = 3.5. Applying them
    // one after the other would give 3.6.
    leader->combat.upgradeRatio[StagePlayHUDLayer::kSkillCoolRatioB] = 0.2f;
    // Called by hand in place of the unit's report. The press alone queued the skill and set the
    // lock.
    hud->initSkillBtnTouch(0, skill, true);
    EXPECT_FLOAT_EQ(hud->boxRecord(0).skills[1].remaining, 3.5f);  // 5 s - 10 % - 20 %
    EXPECT_TRUE(hud->skillSlot(1).ring->isVisible());
    // The first press is still queued because no unit update ran; it must go so that a refused
    // press shows as an empty queue.
    leader->skillNode()->clearRunQueue();
    hud->boxSkillBtnCallBack(1);  // cooling down: refused
    EXPECT_TRUE(leader->skillNode()->runQueue.empty());
    // Leaves about 0.1 s of the 3.5 s. The next 0.15 s go past the end, and the remainder must
    // stop at exactly 0.
    tick(3.4f);
    EXPECT_GT(hud->boxRecord(0).skills[1].remaining, 0.f);
    tick(0.15f);
    EXPECT_FLOAT_EQ(hud->boxRecord(0).skills[1].remaining, 0.f);
    EXPECT_FALSE(hud->skillSlot(1).ring->isVisible());
}

TEST_F(StagePlayHudTest, LeaderPressRefusals) {
    const std::string skill = hud->boxRecord(0).skills[1].skillId;
    struct Case {
        const char* name;
        // Brings about the one condition that should refuse the press, after the loop has cleared
        // the others.
        std::function<void()> set;
    } cases[] = {
        {"last stand", [&] { world->vasharn.running = true; }},
        {"no MP", [&] { leader->combat.mp = 0.f; }},
        {"queue full", [&] {
             // Two waiting skills are enough to fill the queue, so a third press has no place.
             leader->skillNode()->addRunSkill(leader->getSelectedSkillInfo(skill));
             leader->skillNode()->addRunSkill(leader->getSelectedSkillInfo(skill));
         }},
        {"status shown", [&] { hud->allSkillBtnNotTouch(); }},
        {"sword-C guard", [&] {
             // The guard needs both pattern 11 and time left on swordCTime. The reset in the loop
             // does not put the pattern back, so a row added after this one would start with
             // pattern 11.
             leader->getSelectedSkillInfo(skill)->pattern = 11;
             leader->swordCTime = 0.5f;
         }},
    };
    for (const Case& c : cases) {
        // Every row starts from a state in which a press would be accepted, so a refusal can only
        // come from that row's own condition.
        world->vasharn.running = false;
        leader->combat.mp = leader->combat.maxMp;
        leader->swordCTime = 0.f;
        leader->skillNode()->clearRunQueue();
        hud->allSkillBtnTouch();
        c.set();
        // Taken after set(), because the full-queue row adds two entries itself.
        const size_t before = leader->skillNode()->runQueue.size();
        hud->boxSkillBtnCallBack(1);
        EXPECT_EQ(leader->skillNode()->runQueue.size(), before) << c.name;
        // A refused press must not start the lock either, or it would block the next valid one.
        EXPECT_FLOAT_EQ(hud->skillLock(), 0.f) << c.name;
    }
    // Slots run from 0 to 4, so -1 and 9 lie outside on both sides. These calls have no
    // expectation; they must simply return.
    hud->boxSkillBtnCallBack(-1);
    hud->boxSkillBtnCallBack(9);
    hud->boxSkillBtnCallBack(3 + 1);  // the dash needs a charge
}

TEST_F(StagePlayHudTest, SoldierSkillRunsDownTwiceAsFastAndRecoveryTakesAQuarter) {
    // A reference into the HUD's record, so the cooldown set here is used and the countdown can be
    // read back through it.
    HUD_SKILL_ENTRY& e = hud->boxRecord(1).skills[1];
    ASSERT_FALSE(e.skillId.empty());
    e.cooldown = 10.f;
    hud->soldierSkillBtnCallBack(1);
    ASSERT_EQ(soldier->skillNode()->runQueue.size(), 1u);
    EXPECT_TRUE(shown(box(1), "box_hero_status"));
    hud->initSoldierSkillBtnTouch(1, e.skillId, true);
    EXPECT_FLOAT_EQ(e.remaining, 10.f);
    EXPECT_FALSE(shown(box(1), "box_hero_status"));
    // 5 s of updates use up the whole 10 s, as each update takes the frame time off twice. The
    // small tolerance allows for rounding over 300 steps.
    tick(5.f);  // both ticks run the entry down
    EXPECT_NEAR(e.remaining, 0.f, 1e-4f);
    // MP recovery on 8 s left of a 12 s cooldown leaves 5 s.
    HUD_SKILL_ENTRY& l = hud->boxRecord(0).skills[1];
    l.cooldown = 12.f;
    l.remaining = 8.f;
    // The quarter is taken from the full cooldown and not from what is left: 8 - 12 / 4 = 5, where
    // a quarter of the remainder would leave 6.
    hud->changeSkillCollTimeByRunRecoverMp();
    EXPECT_FLOAT_EQ(l.remaining, 5.f);
    // With this flag a started skill gets a cooldown of 1 s in place of its 12 s.
    hud->noSkillCost = true;
    hud->initSkillBtnTouch(0, l.skillId, true);
    EXPECT_FLOAT_EQ(l.remaining, 1.f);
}

TEST_F(StagePlayHudTest, BossPanelHidesWhenTheBossIsGoneAndUnknownIdsHideIt) {
    B2DBodyNode* boss = world->spawnMonster("chmon_hmb1", 5, {500, 300});
    ASSERT_NE(boss, nullptr);
    boss->boss = true;
    // Asked for before any boss is shown: an id that matches no unit must leave the handle empty.
    hud->showBossCombatInfo("no_such_monster");
    EXPECT_EQ(hud->hudBossUnit(), nullptr);
    hud->showBossCombatInfo(boss->unitId);
    ASSERT_EQ(hud->hudBossUnit(), boss);
    EXPECT_NE(std::find(hudWorld->calls.begin(), hudWorld->calls.end(), "spine:0"), hudWorld->calls.end());
    EXPECT_TRUE(hud->bossHudNode()->isVisible());
    boss->combat.maxHp = 0.f;  // no division by zero
    // With maxHp at 0 the fill ratio has no divisor, so this call checks that the gauge copes with
    // it.
    hud->setBossMonHpGauge();
    hud->showTargetMonsterInfo(boss);
    EXPECT_EQ(hud->targetUnit(), boss);
    // After this the HUD has to notice by itself that the unit is gone, for the boss panel and the
    // target panel alike. The test only compares handles with null and does not touch the unit
    // again.
    world->removeUnit(boss);
    frames(1);
    tick(1.f / 60.f);
    EXPECT_EQ(hud->hudBossUnit(), nullptr);
    EXPECT_FALSE(hud->bossHudNode()->isVisible());
    EXPECT_EQ(hud->targetUnit(), nullptr);
}

TEST_F(StagePlayHudTest, PadOptionArrangesTheSlots) {
    // Written straight into the HUD's options; the slots are then arranged by the explicit call.
    // Option 0 hides slots 0 and 4 and moves slot 2 to posDirect.
    hud->options().vc_pad = 0;
    hud->changeHeroLeaderSkillSlotPos();
    EXPECT_FALSE(hud->skillSlot(0).button->isVisible());
    EXPECT_FALSE(hud->skillSlot(4).button->isVisible());
    EXPECT_EQ(hud->skillSlot(2).button->getPosition(), hud->skillSlot(2).posDirect);
    hud->options().vc_pad = 1;
    hud->changeHeroLeaderSkillSlotPos();
    EXPECT_TRUE(hud->skillSlot(0).button->isVisible());
    EXPECT_FALSE(hud->skillSlot(4).button->isVisible());  // without the medal "emblem_id_0"
    EXPECT_EQ(hud->skillSlot(2).button->getPosition(), hud->skillSlot(2).pos);
}

TEST_F(StagePlayHudTest, WavePopupCountsFromTheRecordAndEndsItself) {
    _ST_STAGE_PLAY* play = getStagePlayP();
    // The popup announces the wave after the current one and counts from 1, so index 0 gives "Wave
    // 2" and "2 / 3".
    play->currentWaveIndex = 0;
    play->waveCount = 3;
    // Spawned before the popup, which takes the number of monsters to kill from the world at that
    // moment.
    world->spawnMonster("chmon_weak", 1, {500, 300});
    hud->showWaveInfoPopUp();
    EXPECT_EQ(play->waveTarget, 1);
    EXPECT_EQ(play->waveKilled, 0);
    eng::Node* panel = eng::ui::seekByName(hud->panelRoot(), "wave_info_panel");
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(panel, "wave_txt")), "2 / 3");
    ASSERT_NE(hud->wavePopup(), nullptr);
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(hud->wavePopup(), "text_wave")), "Wave 2");
    EXPECT_FALSE(shown(panel, "mon_txt"));
    // The HUD does not count kills here; it prints what the record holds when asked.
    play->waveKilled = 1;
    hud->showWaveKillMonsterNum();
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(panel, "mon_txt")), "1 / 1");
    frames(120);  // the ready animation's event, then its end
    EXPECT_NE(std::find(hudWorld->calls.begin(), hudWorld->calls.end(), "wave-ready"), hudWorld->calls.end());
    EXPECT_EQ(hud->wavePopup(), nullptr);
}

TEST_F(StagePlayHudTest, WavePopupWithoutItsAnimationStillStartsTheWave) {
    _ST_STAGE_PLAY* play = getStagePlayP();
    play->currentWaveIndex = 0;
    play->waveCount = 3;
    // The override folder comes first on the search paths and goes at the test's end.
    namespace fs = std::filesystem;
    const fs::path broken = fs::path(eng::FileUtils::getInstance()->getWritablePath()) / "override/Res/effects/skill_effect";
    fs::create_directories(broken);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // HUD tries to load it.
    std::ofstream(broken / "ready_wave.json") << "not a skeleton";
    // Without this a path found earlier could still be used and the broken file would never be
    // read.
    eng::FileUtils::getInstance()->purgeCachedEntries();
    hud->showWaveInfoPopUp();
    // Checked before any frame runs: with no animation to wait for, the wave start is reported
    // within the call itself.
    EXPECT_EQ(std::count(hudWorld->calls.begin(), hudWorld->calls.end(), "wave-ready"), 1);
    frames(120);
    EXPECT_EQ(std::count(hudWorld->calls.begin(), hudWorld->calls.end(), "wave-ready"), 1) << "once";
    EXPECT_EQ(hud->wavePopup(), nullptr);
}

TEST_F(StagePlayHudTest, WeeklyTargetsCountOnlyListedFlags) {
    hud->showWeeklyTargetInfo({"flag_a", "flag_b"}, "Target");
    eng::Node* panel = eng::ui::seekByName(hud->panelRoot(), "wave_info_panel");
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(panel, "target_txt")), "0 / 2");
    hud->checkWeeklyTargetInfo("flag_other");
    // Matching goes by membership and not by order, as the second flag counts although the first
    // has not been met.
    hud->checkWeeklyTargetInfo("flag_b");
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(panel, "target_txt")), "1 / 2");
    EXPECT_EQ(getStagePlayP()->targetCount, 1);
}

TEST_F(StagePlayHudTest, GoldDropShowsTheMultiplierAndTheRightBox) {
    eng::Node* loot = eng::ui::seekByName(hud->panelRoot(), "loot_info_panel");
    auto label = [&](bool first) { return eng::ui::seekByName(hud->goldAnchor(first), "multiplier"); };
    hudWorld->gold = 120;
    // 999 is passed but "120" is expected, because the text comes from earnedGold().
    hud->showGetGoldInfo(999, 3);  // no stage record: the plain gold box
    EXPECT_TRUE(shown(loot, "box_gold"));
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(loot, "bmfont_gold_number")), "120");
    ASSERT_NE(label(false), nullptr);
    EXPECT_EQ(eng::ui::textOf(label(false)), "X3");
    hud->showGetGoldInfo(5, 0);  // no multiplier: the number only, the old label stays gone with its box
    EXPECT_EQ(label(true), nullptr);

    _ST_STAGE_OBJECT stage;
    stage.reward.score.scr = 200.f;
    // The bar fills once per step: 100 of 200 is 50 %, and 300 is (300 - 200) / (400 - 200) = 50 %
    // of the second. At 400 the bar gives way to the win mark. A best score of 200 brings back the
    // plain box.
    stage.reward.score.scr2 = 400.f;
    hud->setStageObject(&stage);
    struct Case { int best, gold; bool firstBox, bar, win; float percent; } cases[] = {
        {0, 100, true, true, false, 50.f}, {0, 300, true, true, false, 50.f}, {0, 400, true, false, true, 0.f},
        {200, 100, false, false, false, 0.f}};
    for (const Case& c : cases) {
        stage.bestScore = c.best;
        hudWorld->gold = c.gold;
        hud->showGetGoldInfo(0, 2);
        EXPECT_EQ(shown(loot, "first_gold"), c.firstBox) << c.gold;
        EXPECT_EQ(shown(loot, "box_gold"), !c.firstBox) << c.gold;
        if (!c.firstBox) continue;
        EXPECT_EQ(shown(loot, "guage"), c.bar) << c.gold;
        EXPECT_EQ(shown(loot, "gold_win"), c.win) << c.gold;
        if (c.bar) { EXPECT_FLOAT_EQ(eng::ui::seekByName<eng::ui::LoadingBar>(loot, "guage")->getPercent(), c.percent); }
        EXPECT_NE(label(true), nullptr);
    }
    // The record is a local of this test and the HUD outlives it, so the pointer is taken back
    // before the record goes.
    hud->setStageObject(nullptr);
}

TEST_F(StagePlayHudTest, FocusLineEndsWithItsAnimationAndRefusesUnsafeNames) {
    hud->showFocuslineEffectNode("focusline_0");
    ASSERT_NE(hud->focusLine(), nullptr);
    // Each round runs a frame for the animation and an HUD update, which may drop the finished
    // node. The limit of 100 keeps a line that never ends from hanging the test.
    for (int i = 0; i < 100 && hud->focusLine(); ++i) {
        frames(1);
        hud->hudframeTickUpdate(1.f / 60.f, 0);
    }
    EXPECT_EQ(hud->focusLine(), nullptr);
    // Parent folders, absolute paths and backslashes are refused, and so is "-1"; the handle must
    // stay null for each.
    for (const char* bad : {"../focusline_0", "/abs/x", "a\\b", "-1", ""}) {
        hud->showFocuslineEffectNode(bad);
        EXPECT_EQ(hud->focusLine(), nullptr) << bad;
    }
}

TEST_F(StagePlayHudTest, CommonMessagePopupKindsAndClose) {
    hud->showCommonMsgPopup("popup_unknown", "-1", "Wave");
    EXPECT_EQ(hud->commonMsgPopup(), nullptr);
    hud->showCommonMsgPopup("popup_common_message", "Target", "Wave");
    ASSERT_NE(hud->commonMsgPopup(), nullptr);
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(hud->commonMsgPopup(), "text_contents")), "Wave");
    // Closing does two things: it drops the popup and tells the battle to resume, which is the
    // last logged call.
    hud->pressCommonMsgPopupCloseBtn();
    EXPECT_EQ(hud->commonMsgPopup(), nullptr);
    EXPECT_EQ(hudWorld->calls.back(), "resume");
}

TEST_F(StagePlayHudTest, SkillNameBannerStyles) {
    eng::Node* banner = eng::ui::seekByName(hud->panelRoot(), "hero_skill_panel");
    EXPECT_TRUE(StagePlayHUDLayer::checkShowLeaderSkillNameType("sk_sc_swd2"));
    EXPECT_FALSE(StagePlayHUDLayer::checkShowLeaderSkillNameType("sk_sc_swd0"));
    hud->showSkillName(leader->unitId, "sk_sc_swd2");  // short style
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(shown(banner, "bg"));
    EXPECT_EQ(eng::ui::textOf(eng::ui::seekByName(banner, "text_skill")), "Battle Cry");
    // 156 frames, enough for the short style to finish.
    frames(int(2.6f * 60));
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(hudWorld->calls.empty());  // the short style pans nothing
    hud->showSkillName(soldier->unitId, "sk_mc7_0");  // long style
    EXPECT_TRUE(shown(banner, "bg"));
    ASSERT_FALSE(hudWorld->calls.empty());
    EXPECT_EQ(hudWorld->calls.back(), "pan:" + soldier->unitId + ",sk_mc7_0");
    // 192 frames in, the long style must still be up; 12 more must end it. That places its end
    // between frames 192 and 204.
    frames(int(3.2f * 60));
    EXPECT_TRUE(banner->isVisible());
    frames(12);
    EXPECT_FALSE(banner->isVisible());
    hud->options().sc_sk_eff = 0;
    // Cleared so that the check below sees only calls made with the effects off.
    hudWorld->calls.clear();
    hud->showSkillName(soldier->unitId, "sk_mc7_0");
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(hudWorld->calls.empty());  // skill effects off: no camera pan
}

TEST_F(StagePlayHudTest, HeadlessScreenshot) {
    hud->changeHeroHpBarRatio(leader->unitId, 15.f);
    hud->initSkillBtnTouch(0, hud->boxRecord(0).skills[1].skillId, true);
    // One frame has to run so the changed health bar and cooldown ring are up to date in the
    // picture.
    frames(1);
    const auto shot = std::filesystem::path(::testing::TempDir()) / "stage_play_hud.png";
    // A machine without video ends the test here as skipped, not failed.
    if (!stage_test::headlessScreenshot(*driver, shot.string())) GTEST_SKIP() << "SDL video unavailable here";
    // Proves that a picture was written, not what it looks like.
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}

}  // namespace
