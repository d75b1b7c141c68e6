// The battle HUD's interaction parts, built at the HUD's build steps: the interaction button
// on the HUD's layout (step 4), the virtual pad (step 5) and the place of the hold-to-open
// layer (step 8), and the hold layer's tick. The hold layer itself is built into its place
// the first time it is asked for: most plays never show it. The battle scene owns one, gives
// it to the HUD as its pad hooks, and forwards the battle world's interaction offers
// (setNpcCharClickMenuBtnShow) here.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "stage/hud/HudBattleWorld.h"
#include "stage/play/StagePlayInteraction.h"

class EventWorld;
class StagePlayHoldButtonLayer;
class VirtualPadWorld;
class virtualPadLayer;

// What the interaction parts need of the battle scene.
class PlayPadHost {
public:
    virtual ~PlayPadHost() = default;
    // The world the stage events check their conditions against (null: no events run).
    virtual EventWorld* eventWorld() { return nullptr; }
    // Run-check bit 3 while the hold-to-open layer is shown.
    virtual void setIsRunCheck(int bit, bool on) { (void)bit; (void)on; }
    // The world side the pad drives (null: the pad has no effect).
    virtual VirtualPadWorld* padWorld() { return nullptr; }
};

class StagePlayPadHooks : public HudPadHooks, public InteractionHost {
public:
    // host outlives the hooks (the scene owns both).
    explicit StagePlayPadHooks(PlayPadHost& host);

    void setupInteractionButton(eng::Node* hudRoot) override;
    eng::Node* createVirtualPad() override;
    eng::Node* createHoldLayer() override;
    void holdBtnFrameTickUpdate(float dt, int heldKeys) override;

    // The battle world offers or withdraws an interaction.
    void setNpcCharClickMenuBtnShow(bool show, const std::string& eventName, int kind, bool active) {
        interaction_.setNpcCharClickMenuBtnShow(show, eventName, kind, active);
    }
    bool checNeedKeyEventRun(const std::string& eventName) { return interaction_.checNeedKeyEventRun(eventName); }

    StagePlayInteraction& interaction() { return interaction_; }
    // The hold layer, built on the first call (null without the HUD's place for it).
    StagePlayHoldButtonLayer* holdLayer();
    // The hold layer when it has been built, else null.
    StagePlayHoldButtonLayer* builtHoldLayer() const;
    virtualPadLayer* pad() const;

    // ---- InteractionHost
    EventWorld* eventWorld() override { return host_.eventWorld(); }
    bool holdLayerShown() const override;
    void showHoldBtnAni(const std::string& eventName, int kind) override;

private:
    PlayPadHost& host_;
    StagePlayInteraction interaction_;
    eng::WeakRef<eng::Node> holdPlace_, hold_, pad_;
};
