// The key needs of a locked interaction: item checks of the event and of the events it calls
// (a call cycle visits each event once), against the keys the player holds; the sample
// stage's chest locked by the blue key.
#include "stage/EventKeyNeeds.h"

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/records/Items.h"
#include "stage/tests/StageScreenTestSupport.h"

namespace {

class EventKeyNeedsTest : public stage_test::StageScreenTest {
protected:
    void TearDown() override {
        GameMsgEvent::getInstance()->clearEventFileData();
        StageScreenTest::TearDown();
    }
    static void addEvent(const std::string& id, const std::string& key, int count, const std::string& calls) {
        _ST_EVENT_DATA e;
        e.id = id;
        _ST_EVENT_CONDITION c;
        c.kind = EVENT_CHECK_ITEM;
        c.targetName = key;
        c.value = count;
        e.conditions.push_back(c);
        _ST_EVENT_ACTION a;
        a.type = EVENT_CALL_EVENT;
        a.strArgs = {calls};
        e.actions.push_back(a);
        GameMsgEvent::getInstance()->events.push_back(e);
    }
};

TEST_F(EventKeyNeedsTest, CalledEventsCountOnceAndTheHeldKeysDecide) {
    GameMsgEvent::getInstance()->clearEventFileData();
    addEvent("gate", "itkeyred", 1, "gate_inner");
    addEvent("gate_inner", "itkeyblue", 2, "gate");  // calls back: visited once
    addItemToInven(0, "itkeyred", 1, nullptr);

    EventKeySlots slots = makeEventKeySlots();
    EXPECT_FALSE(checNeedKeyEventRun("gate", slots));
    EXPECT_EQ(slots[0].need, 2);
    EXPECT_EQ(slots[1].need, 1);
    EXPECT_EQ(slots[1].have, 1);
    EXPECT_EQ(slots[2].need, 0);

    addItemToInven(0, "itkeyblue", 1, nullptr);
    addItemToInven(0, "itkeyblue", 1, nullptr);
    EXPECT_TRUE(checNeedKeyEventRun("gate", slots));

    // An event the engine does not know needs no keys.
    EXPECT_TRUE(checNeedKeyEventRun("no_such_event", slots));
    for (const auto& s : slots) EXPECT_EQ(s.need, 0);
}

// The sample stage "stga0_3" holds a chest that opens with the blue key its monsters drop; its
// sign board needs no key.
TEST_F(EventKeyNeedsTest, TheSampleStagesChestNeedsTheBlueKey) {
    GameMsgEvent::getInstance()->clearEventFileData();
    ASSERT_GT(GameMsgEvent::getInstance()->loadEventFileData("stga0_3_event.json", nullptr), 0);
    EventKeySlots slots = makeEventKeySlots();
    EXPECT_FALSE(checNeedKeyEventRun("evt_chest_locked", slots));
    EXPECT_EQ(slots[0].itemId, "itkeyblue");
    EXPECT_EQ(slots[0].need, 1);
    EXPECT_EQ(slots[1].need + slots[2].need, 0);
    addItemToInven(0, "itkeyblue", 1, nullptr);
    EXPECT_TRUE(checNeedKeyEventRun("evt_chest_locked", slots));
    EXPECT_TRUE(checNeedKeyEventRun("evt_sign", slots));
}

}  // namespace
