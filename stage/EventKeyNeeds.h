// The three keys a locked interaction of the battle map can need ("itkeyblue", "itkeyred",
// "itkeyblack"): how many of each the stage event asks for, counting the events it calls
// (each event visited once), and how many the player holds. The HUD and the hold-to-open
// layer both read them before an interaction is offered or opened.
#pragma once

#include <array>
#include <string>

struct EventKeySlot {
    std::string itemId;
    int need = 0;
    int have = 0;
};
using EventKeySlots = std::array<EventKeySlot, 3>;

// The slots in their order, with nothing needed or held.
EventKeySlots makeEventKeySlots();
// Sets each slot's need from the item checks of the event and of every event it calls (a
// later check overwrites an earlier one). An unknown event needs nothing.
void checkEvtConditionKeyNeed(const std::string& eventName, EventKeySlots& slots);
// Resets the slots, fills the needs and the player's counts; true when every need is held.
bool checNeedKeyEventRun(const std::string& eventName, EventKeySlots& slots);
