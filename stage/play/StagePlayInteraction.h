// The battle HUD's interaction button ("npc_click_btn"): offered by the battle world when the
// leader stands by an NPC, a character or a locked object of a stage event; its tag holds the
// interaction kind and its name the event's name. Kinds 3 (NPC) and 4 (character) run the
// event's click check at once; kinds 1 and 2 (behind a lock) open the hold-to-open layer. A
// bar ring on "time_bar_bg" goes to 100 % while the button is held; a release below 100 %
// does nothing.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "stage/EventKeyNeeds.h"

namespace eng {
class ProgressTimer;
}
class EventWorld;

// What the button needs of its owner.
class InteractionHost {
public:
    virtual ~InteractionHost() = default;
    virtual EventWorld* eventWorld() { return nullptr; }
    virtual bool holdLayerShown() const { return false; }
    virtual void showHoldBtnAni(const std::string& eventName, int kind) { (void)eventName; (void)kind; }
};

class StagePlayInteraction {
public:
    enum Kind { kNone = 0, kLockedNpc = 1, kLockedChar = 2, kNpc = 3, kChar = 4 };
    static constexpr const char* kRingImage = "Res/gauge/gauge_exp_short.png";

    explicit StagePlayInteraction(InteractionHost& host) : host_(host) {}

    void setInteraction_Button(eng::Node* hudRoot);
    void setNpcCharClickMenuBtnShow(bool show, const std::string& eventName, int kind, bool active);
    enum class Touch { Began, Ended, Canceled };
    void pauseInteractionBtnCallBack(Touch phase);
    static void actionButtonAnimation(eng::Node* button);
    bool checNeedKeyEventRun(const std::string& eventName) { return ::checNeedKeyEventRun(eventName, keys_); }
    void checkEvtConditionKeyNeed(const std::string& eventName) { ::checkEvtConditionKeyNeed(eventName, keys_); }

    eng::Node* button() const { return button_.get(); }
    eng::ProgressTimer* ring() const;
    const EventKeySlots& keys() const { return keys_; }

private:
    InteractionHost& host_;
    eng::WeakRef<eng::Node> button_, barBg_, ring_;
    EventKeySlots keys_ = makeEventKeySlots();
};
