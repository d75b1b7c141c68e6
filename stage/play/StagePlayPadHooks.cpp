#include "stage/play/StagePlayPadHooks.h"

#include "stage/VirtualPadLayer.h"
#include "stage/play/StagePlayHoldButtonLayer.h"

StagePlayPadHooks::StagePlayPadHooks(PlayPadHost& host) : host_(host), interaction_(*this) {}

void StagePlayPadHooks::setupInteractionButton(eng::Node* hudRoot) { interaction_.setInteraction_Button(hudRoot); }

eng::Node* StagePlayPadHooks::createVirtualPad() {
    virtualPadLayer* pad = virtualPadLayer::create();
    if (!pad) return nullptr;
    pad->setWorld(host_.padWorld());
    pad_ = pad;
    return pad;
}

eng::Node* StagePlayPadHooks::createHoldLayer() {
    StagePlayHoldButtonLayer* layer = StagePlayHoldButtonLayer::create(&host_);
    hold_ = layer;
    return layer;
}

void StagePlayPadHooks::holdBtnFrameTickUpdate(float dt, int) {
    if (StagePlayHoldButtonLayer* layer = holdLayer()) layer->holdBtnFrameTickUpdate(dt);
}

StagePlayHoldButtonLayer* StagePlayPadHooks::holdLayer() const {
    return dynamic_cast<StagePlayHoldButtonLayer*>(hold_.get());
}

virtualPadLayer* StagePlayPadHooks::pad() const { return dynamic_cast<virtualPadLayer*>(pad_.get()); }

bool StagePlayPadHooks::holdLayerShown() const {
    const StagePlayHoldButtonLayer* layer = holdLayer();
    return layer && layer->isVisible();
}

void StagePlayPadHooks::showHoldBtnAni(const std::string& eventName, int kind) {
    if (StagePlayHoldButtonLayer* layer = holdLayer()) layer->showHoldBtnAni(eventName, kind);
}
