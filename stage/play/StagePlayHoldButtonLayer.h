// The hold-to-open layer of a locked interaction: it shows the three keys the stage event
// needs and the player's counts, and on a tap plays the opening skeleton ("nokey" when a key
// is short, "open" when none is needed, "rotate" then "open" when all are held); when the
// animation has ended the event's click check runs and the layer closes. While it is shown
// the battle scene's run-check bit 3 is set (play time does not count).
#pragma once

#include <array>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "stage/EventKeyNeeds.h"

namespace eng {
class SkeletonNode;
}
class EventWorld;
class PlayPadHost;

class StagePlayHoldButtonLayer : public eng::Layer {
public:
    enum State { kIdle = 0, kOpen = 1, kRotating = 2, kNoKey = 3 };
    static constexpr int kRunCheckBit = 3;
    static constexpr const char* kSkeletonJson = "Res/effects/skill_effect/hold.json";
    static constexpr const char* kSkeletonAtlas = "Res/effects/skill_effect/hold.atlas";

    // host outlives the layer (the scene owns both); may be null (no events, no run-check).
    static StagePlayHoldButtonLayer* create(PlayPadHost* host);
    bool initHold(PlayPadHost* host);

    void showHoldBtnAni(const std::string& eventName, int kind);
    void pressTouchPanel();
    void pressCloseButton() { hideHoldButtonLayer(false); }
    void holdBtnFrameTickUpdate(float dt);
    void hideHoldButtonLayer(bool result);
    void removeSkAniNode();
    void checkEventAction();
    void checkEvtConditionKeyNeed(const std::string& eventName) { ::checkEvtConditionKeyNeed(eventName, keys_); }

    int state() const { return state_; }
    const std::string& eventName() const { return eventName_; }
    int kind() const { return kind_; }
    eng::SkeletonNode* skeleton() const;
    bool animationEnded() const { return aniEnded_; }
    const EventKeySlots& keys() const { return keys_; }
    eng::Node* touchPanel() const { return touchPanel_.get(); }

private:
    void play(const std::string& animation);

    PlayPadHost* host_ = nullptr;
    eng::WeakRef<eng::Node> base_, touchPanel_, skeleton_;
    std::array<eng::WeakRef<eng::Node>, 3> labels_;
    EventKeySlots keys_ = makeEventKeySlots();
    std::string eventName_;
    int kind_ = 0;
    int state_ = kIdle;
    bool aniEnded_ = false;
};
