/*
 * Collects how many of each key an event and the events it calls ask for, then compares that with
 * what the player holds. The walk keeps its own stack and a visited set, so events that call each
 * other in a circle still come to an end.
 */
#include "stage/EventKeyNeeds.h"

#include <set>
#include <vector>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/records/Items.h"

EventKeySlots makeEventKeySlots() {
    EventKeySlots slots;
    const char* ids[] = {"itkeyblue", "itkeyred", "itkeyblack"};
    for (size_t i = 0; i < slots.size(); ++i) slots[i].itemId = ids[i];
    return slots;
}

void checkEvtConditionKeyNeed(const std::string& eventName, EventKeySlots& slots) {
    GameMsgEvent* events = GameMsgEvent::getInstance();
    std::set<std::string> visited;
    std::vector<std::string> pending{eventName};
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        if (!visited.insert(name).second) continue;
        const _ST_EVENT_DATA* event = events->getOneStageEventData(name);
        if (!event) continue;
        for (const auto& c : event->conditions) {
            if (c.kind != EVENT_CHECK_ITEM) continue;
            // The need is assigned, not added: a check for 2 followed by a check for 1 of the same
            // key leaves 1.
            for (auto& slot : slots)
                if (slot.itemId == c.targetName) slot.need = c.value;
        }
        // Called events are visited after this one's own checks, in order.
        std::vector<std::string> called;
        for (const auto& a : event->actions)
            if (a.type == EVENT_CALL_EVENT && !a.strArgs.empty()) called.push_back(a.strArgs[0]);
        // Pushed in reverse because the stack pops from the back: for calls A, B this makes A come
        // out first.
        for (auto it = called.rbegin(); it != called.rend(); ++it) pending.push_back(*it);
    }
}

bool checNeedKeyEventRun(const std::string& eventName, EventKeySlots& slots) {
    for (auto& slot : slots) slot.need = slot.have = 0;
    checkEvtConditionKeyNeed(eventName, slots);
    bool all = true;
    // A shortage does not end the loop, so every slot gets its count for display.
    for (auto& slot : slots) {
        slot.have = getItemTotalCountWithID(0, slot.itemId);
        if (slot.have < slot.need) all = false;
    }
    return all;
}
