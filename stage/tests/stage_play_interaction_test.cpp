// The HUD's interaction parts built through the pad hooks: the interaction button's offers
// and presses by kind (a release below a full ring does nothing), the hold-to-open layer's
// key cases ("rotate" then "open", "nokey", "open" at once) with run-check bit 3 while it is
// shown, and the pad the HUD gets wired to the scene's world side.
#include <gtest/gtest.h>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventConditions.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/records/Items.h"
#include "engine/base/MissingLookup.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/Widget.h"
#include "stage/VirtualPadLayer.h"
#include "stage/play/StagePlayHoldButtonLayer.h"
#include "stage/tests/PlayEndTestSupport.h"

namespace {

using play_end_test::PlayEndTest;
using Touch = StagePlayInteraction::Touch;

class StagePlayInteractionTest : public PlayEndTest {
protected:
    void SetUp() override {
        PlayEndTest::SetUp();
        GameMsgEvent::getInstance()->clearEventFileData();
    }
    void TearDown() override {
        GameMsgEvent::getInstance()->clearEventFileData();
        PlayEndTest::TearDown();
    }
    // An event of the trigger that needs `count` of `key` (none for an empty key), calling
    // `calls` (none for empty), and whose action is a marker.
    static void addEvent(const std::string& id, int trigger, const std::string& key, int count,
                         const std::string& calls = "") {
        _ST_EVENT_DATA e;
        e.id = id;
        e.trigger = trigger;
        if (!key.empty()) e.conditions.push_back(holds(key, count));
        _ST_EVENT_ACTION a;
        a.type = calls.empty() ? EVENT_WIN_STAGE : EVENT_CALL_EVENT;
        if (!calls.empty()) a.strArgs = {calls};
        e.actions.push_back(a);
        GameMsgEvent::getInstance()->events.push_back(e);
    }
    // The condition "the player holds at least n of the item".
    static _ST_EVENT_CONDITION holds(const std::string& item, int n) {
        _ST_EVENT_CONDITION c;
        c.kind = EVENT_CHECK_ITEM;
        c.targetName = item;
        c.value = n;
        c.op = STATUS_GREATER_EQUAL;
        return c;
    }
    size_t queued() const { return GameMsgEvent::getInstance()->stageQueue.size(); }
    // A full press of the interaction button.
    void press() {
        pads->interaction().pauseInteractionBtnCallBack(Touch::Began);
        pads->interaction().pauseInteractionBtnCallBack(Touch::Ended);
    }
    // Lets the hold layer's animation run out and gives the HUD's tick; the animation played.
    std::string tickAfterAnimation() {
        StagePlayHoldButtonLayer* hold = pads->holdLayer();
        const std::string name =
            hold->skeleton() && hold->skeleton()->getCurrent(0) ? hold->skeleton()->getCurrent(0)->animationName() : "";
        driver_->advance(1.5f);
        play->hudLayer->hudframeTickUpdate(1.f / 60.f, 0);
        return name;
    }
};

TEST_F(StagePlayInteractionTest, TheButtonIsOfferedWithdrawnAndPressedByKind) {
    StagePlayInteraction& ia = pads->interaction();
    auto* button = dynamic_cast<eng::ui::Widget*>(ia.button());
    ASSERT_NE(button, nullptr);
    ASSERT_NE(ia.ring(), nullptr);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->getTag(), 0);
    EXPECT_FLOAT_EQ(ia.ring()->getPercentage(), 80.f);

    // Inactive offer: shown, not pressable, no pulse.
    ia.setNpcCharClickMenuBtnShow(true, "talk", StagePlayInteraction::kNpc, false);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->isTouchEnabled());
    EXPECT_EQ(button->getNumberOfRunningActions(), 0u);
    ia.setNpcCharClickMenuBtnShow(false, "", 0, true);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->getName(), "");

    addEvent("talk", TRIGGER_DIRECT_NPC_CLICK, "", 0);
    ia.setNpcCharClickMenuBtnShow(true, "talk", StagePlayInteraction::kNpc, true);
    EXPECT_EQ(button->getTag(), StagePlayInteraction::kNpc);
    EXPECT_EQ(button->getName(), "talk");
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_GT(button->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(ia.ring()->getPercentage(), 0.f);
    // A cancelled touch leaves the ring empty: the release does nothing.
    ia.pauseInteractionBtnCallBack(Touch::Began);
    ia.pauseInteractionBtnCallBack(Touch::Canceled);
    ia.pauseInteractionBtnCallBack(Touch::Ended);
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(button->isVisible());
    // A full press runs the NPC's click event at once and withdraws the button.
    ASSERT_TRUE(driver_->tapNode(button));
    EXPECT_EQ(queued(), 1u);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->getTag(), 0);

    // A character (kind 4) asks for the character click event.
    addEvent("meet", TRIGGER_DIRECT_CHAR_CLICK, "", 0);
    ia.setNpcCharClickMenuBtnShow(true, "meet", StagePlayInteraction::kChar, true);
    press();
    EXPECT_EQ(queued(), 2u);
}

struct HoldCase {
    const char* name;
    int red;   // "itkeyred" needed by the event
    int blue;  // "itkeyblue" needed by the event it calls
    int heldRed, heldBlue;
    std::vector<std::string> animations;
    size_t runs;
};

TEST_F(StagePlayInteractionTest, TheHoldLayerOpensByTheKeysHeld) {
    const HoldCase cases[] = {
        {"one red needed and held", 1, 0, 1, 0, {"rotate", "open"}, 1},
        {"a called event needs two blue, one held", 0, 2, 0, 1, {"nokey"}, 0},
        {"no key needed", 0, 0, 0, 0, {"open"}, 1},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameMsgEvent::getInstance()->clearEventFileData();
        resetItemInven(0);
        int pk = -1;
        if (c.heldRed) addItemToInven(0, "itkeyred", c.heldRed, &pk);
        if (c.heldBlue) addItemToInven(0, "itkeyblue", c.heldBlue, &pk);
        // The gate's own conditions include the keys of the event it calls.
        _ST_EVENT_DATA gate;
        gate.id = "gate";
        gate.trigger = TRIGGER_NPC_CLICK;
        if (c.red) gate.conditions.push_back(holds("itkeyred", c.red));
        if (c.blue) gate.conditions.push_back(holds("itkeyblue", c.blue));
        _ST_EVENT_ACTION call;
        call.type = EVENT_CALL_EVENT;
        call.strArgs = {"gate_inner"};
        gate.actions.push_back(call);
        GameMsgEvent::getInstance()->events.push_back(gate);
        if (c.blue) addEvent("gate_inner", TRIGGER_NPC_CLICK, "itkeyblue", c.blue);
        else addEvent("gate_inner", TRIGGER_NPC_CLICK, "", 0);

        StagePlayInteraction& ia = pads->interaction();
        ia.setNpcCharClickMenuBtnShow(false, "", 0, true);
        EXPECT_EQ(ia.checNeedKeyEventRun("gate"), c.heldRed >= c.red && c.heldBlue >= c.blue);
        ia.setNpcCharClickMenuBtnShow(true, "gate", StagePlayInteraction::kLockedNpc, true);
        press();
        StagePlayHoldButtonLayer* hold = pads->holdLayer();
        ASSERT_NE(hold, nullptr);
        ASSERT_TRUE(hold->isVisible());
        EXPECT_EQ(hold->eventName(), "gate");
        EXPECT_EQ(play->runCheck[3], 1);
        ASSERT_NE(hold->skeleton(), nullptr);
        EXPECT_EQ(hold->skeleton()->getCurrent(0)->animationName(), "stand");
        EXPECT_EQ(text(hold, "red_number"), std::to_string(c.heldRed));
        EXPECT_EQ(text(hold, "blue_number"), std::to_string(c.heldBlue));
        // No new offer while the layer is shown.
        ia.setNpcCharClickMenuBtnShow(true, "other", StagePlayInteraction::kNpc, true);
        EXPECT_FALSE(ia.button()->isVisible());

        ASSERT_TRUE(driver_->tapNode(hold->touchPanel()));
        std::vector<std::string> played;
        for (int i = 0; i < 4 && hold->isVisible(); ++i) played.push_back(tickAfterAnimation());
        EXPECT_EQ(played, c.animations);
        EXPECT_FALSE(hold->isVisible());
        EXPECT_EQ(play->runCheck[3], 0);
        EXPECT_EQ(hold->skeleton(), nullptr);
        EXPECT_EQ(queued(), c.runs);
    }
}

TEST_F(StagePlayInteractionTest, TheHudPadDrivesTheScenesWorldSideAndClosesByItsButton) {
    struct PadWorld : VirtualPadWorld {
        int started = 0;
        void padMoveStarted() override { ++started; }
    } world;
    struct Host : PlayPadHost {
        VirtualPadWorld* w = nullptr;
        VirtualPadWorld* padWorld() override { return w; }
    } host;
    host.w = &world;
    StagePlayPadHooks hooks(host);
    eng::RefPtr<eng::Node> padNode(hooks.createVirtualPad());
    virtualPadLayer* pad = hooks.pad();
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->stopBall(), nullptr);
    const eng::Vec2 rest = pad->stopBall()->getPosition();
    pad->pressVirtualPad(virtualPadLayer::Touch::Began, {rest.x + 19.f, rest.y});
    EXPECT_EQ(world.started, 0);
    pad->pressVirtualPad(virtualPadLayer::Touch::Moved, {rest.x + 20.f, rest.y});
    EXPECT_EQ(world.started, 1);
    pad->setWorld(nullptr);

    // The close button of the hold layer clears the run-check bit.
    addEvent("gate", TRIGGER_NPC_CLICK, "", 0);
    pads->showHoldBtnAni("gate", StagePlayInteraction::kLockedNpc);
    ASSERT_TRUE(pads->holdLayerShown());
    ASSERT_TRUE(driver_->tapNode(find(pads->holdLayer(), "button_close")));
    EXPECT_FALSE(pads->holdLayerShown());
    EXPECT_EQ(play->runCheck[3], 0);
    EXPECT_EQ(queued(), 0u);
}

// The hold layer is built the first time it is asked for, into the place the HUD keeps for it
// above its layout, and only once; a HUD tick before that has nothing to do.
TEST_F(StagePlayInteractionTest, TheHoldLayerIsBuiltWhenFirstAskedForInItsPlaceInTheHud) {
    EXPECT_EQ(pads->builtHoldLayer(), nullptr);
    EXPECT_FALSE(pads->holdLayerShown());
    play->hudLayer->hudframeTickUpdate(1.f / 60.f, 0);
    EXPECT_EQ(pads->builtHoldLayer(), nullptr);

    addEvent("gate", TRIGGER_NPC_CLICK, "", 0);
    pads->showHoldBtnAni("gate", StagePlayInteraction::kLockedNpc);
    StagePlayHoldButtonLayer* hold = pads->builtHoldLayer();
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(pads->holdLayerShown());
    EXPECT_EQ(pads->holdLayer(), hold);
    ASSERT_NE(hold->getParent(), nullptr);
    EXPECT_EQ(hold->getParent()->getParent(), play->hudLayer);
    EXPECT_EQ(hold->getParent()->getLocalZOrder(), 1);
    EXPECT_TRUE(hold->getParent()->isVisible());
    EXPECT_TRUE(hold->isRunning());
}

TEST_F(StagePlayInteractionTest, TheSampleContentAnswersEveryLookupOfThesePopups) {
    eng::resetMissingLookupCount();
    addPlayingRewardItem(rewards, "it_potion_hp", 2, "potion_hp.png");
    menu->showPausePopup();
    menu->pressStageMoreButton();
    menu->showQuitPopup();
    play->state = 2;
    flow->show_popup_revive_free();
    flow->show_popup_ad_revive();
    flow->adShowEndButtonChange();
    flow->show_popup_revive();
    flow->showGemBuyAskPopupNode();
    flow->showCommonFeedbackMessage("msg_vasharn_skill", "title_vasharn_skill");
    play->result = 1;
    flow->setGamePlayEndAni();
    addEvent("gate", TRIGGER_NPC_CLICK, "", 0);
    pads->showHoldBtnAni("gate", StagePlayInteraction::kLockedNpc);
    ASSERT_NE(pads->holdLayer()->skeleton(), nullptr);
    for (const char* name : {"stand", "nokey", "rotate", "open"})
        EXPECT_NE(pads->holdLayer()->skeleton()->setAnimation(0, name, false), nullptr) << name;
    EXPECT_EQ(eng::missingLookupCount(), 0u);

    // A missing help row is reported, and the pause stays as it was.
    putTable("help_data", "help_id,value,title_key,text_key\nhelp_dungeon,part_help_dungeon.csb,t,x\n");
    menu->checkPauseBtnType();
    ASSERT_TRUE(play->paused);
    menu->pressHelpButton();
    EXPECT_EQ(eng::missingLookupCount(), 1u);
    EXPECT_TRUE(play->paused);
    EXPECT_NE(menu->pausePopup(), nullptr);
}

}  // namespace
