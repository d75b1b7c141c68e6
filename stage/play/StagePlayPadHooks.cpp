/*
 * Connects the HUD's build steps and tick to the interaction button, the pad and the hold layer,
 * and passes the button's requests on to that layer. The hold layer starts as an empty place node.
 * Only holdLayer builds it, so the tick and the visibility query go through builtHoldLayer and do
 * not create it.
 */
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
    eng::Node* place = eng::Node::create();
    holdPlace_ = place;
    // A new place needs a new layer, so the reference to one built in an earlier place is dropped.
    hold_ = nullptr;
    return place;
}

void StagePlayPadHooks::holdBtnFrameTickUpdate(float dt, int) {
    // A layer never built has nothing under way.
    if (StagePlayHoldButtonLayer* layer = builtHoldLayer()) layer->holdBtnFrameTickUpdate(dt);
}

StagePlayHoldButtonLayer* StagePlayPadHooks::holdLayer() {
    if (StagePlayHoldButtonLayer* layer = builtHoldLayer()) return layer;
    eng::Node* place = holdPlace_.get();
    if (!place) return nullptr;
    StagePlayHoldButtonLayer* layer = StagePlayHoldButtonLayer::create(&host_);
    // The place keeps the layer alive from here on; hold_ is only a weak reference to it.
    if (layer) place->addChild(layer);
    hold_ = layer;
    return layer;
}

StagePlayHoldButtonLayer* StagePlayPadHooks::builtHoldLayer() const {
    return static_cast<StagePlayHoldButtonLayer*>(hold_.get());
}

virtualPadLayer* StagePlayPadHooks::pad() const { return dynamic_cast<virtualPadLayer*>(pad_.get()); }

bool StagePlayPadHooks::holdLayerShown() const {
    const StagePlayHoldButtonLayer* layer = builtHoldLayer();
    return layer && layer->isVisible();
}

void StagePlayPadHooks::showHoldBtnAni(const std::string& eventName, int kind) {
    if (StagePlayHoldButtonLayer* layer = holdLayer()) layer->showHoldBtnAni(eventName, kind);
}
