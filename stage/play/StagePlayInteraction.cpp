/*
 * Drives one HUD button through the life of an interaction offer. setInteraction_Button finds and
 * wires it once; setNpcCharClickMenuBtnShow stores the offer's kind and event name on the button
 * itself, and pauseInteractionBtnCallBack reads both back on release. The ring's percentage
 * doubles as the press flag: an offer sets it to 0, a press to 100, and a release counts only at
 * 100. Until setup has found the button, the show and touch calls return at once.
 */
#include "stage/play/StagePlayInteraction.h"

#include "battle/world/event/GameMsgEvent.h"
#include "engine/actions/Actions.h"
#include "engine/base/MissingLookup.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenWidgets.h"

using stage_ui::need;

namespace {
constexpr int kPulseTag = 7301;
}

eng::ProgressTimer* StagePlayInteraction::ring() const { return dynamic_cast<eng::ProgressTimer*>(ring_.get()); }

void StagePlayInteraction::setInteraction_Button(eng::Node* hudRoot) {
    auto* button = dynamic_cast<eng::ui::Widget*>(hudRoot ? need(hudRoot, "npc_click_btn") : nullptr);
    if (!button) return;
    button_ = button;
    button->setVisible(false);
    if (eng::Node* bg = need(button, "time_bar_bg")) {
        barBg_ = bg;
        if (eng::Node* bar = need(bg, "time_bar")) {
            bar->setVisible(false);
            if (auto* sprite = eng::Sprite::create(kRingImage)) {
                // The bar grows sideways from its left edge and takes the anchor and position of
                // the layout's own bar, which stays hidden.
                auto* ring = eng::ProgressTimer::create(sprite);
                ring->setType(eng::ProgressTimer::Type::Bar);
                ring->setMidpoint({0.f, 0.5f});
                ring->setBarChangeRate({1.f, 0.f});
                ring->setAnchorPoint(bar->getAnchorPoint());
                ring->setPosition(bar->getPosition());
                ring->setPercentage(80.f);
                bg->addChild(ring);
                ring_ = ring;
            } else {
                eng::reportMissingLookup(eng::LookupKind::File, kRingImage, "interaction button");
            }
        }
    }
    button->setTag(kNone);
    button->setName("");
    button->setTouchEnabled(true);
    button->addTouchEventListener([this](eng::Ref*, eng::ui::TouchEventType t) {
        using T = eng::ui::TouchEventType;
        if (t == T::Began) pauseInteractionBtnCallBack(Touch::Began);
        else if (t == T::Ended) pauseInteractionBtnCallBack(Touch::Ended);
        else if (t == T::Canceled) pauseInteractionBtnCallBack(Touch::Canceled);
    });
}

void StagePlayInteraction::actionButtonAnimation(eng::Node* button) {
    if (!button) return;
    // One beat lasts 0.3 + 0.3 + 0.1 = 0.7 seconds and ends at scale 1, so the repeats join
    // without a jump.
    auto* pulse = eng::RepeatForever::create(eng::Sequence::create(
        {eng::ScaleTo::create(0.3f, 0.8f), eng::ScaleTo::create(0.3f, 1.f), eng::DelayTime::create(0.1f)}));
    pulse->setTag(kPulseTag);
    button->runAction(pulse);
}

void StagePlayInteraction::setNpcCharClickMenuBtnShow(bool show, const std::string& eventName, int kind, bool active) {
    auto* button = dynamic_cast<eng::ui::Widget*>(button_.get());
    if (!button) return;
    eng::ProgressTimer* r = ring();
    // Only a change of visibility does anything. An offer made while the button still shows
    // another event is ignored until the first one is withdrawn.
    if (!button->isVisible() && show) {
        if (host_.holdLayerShown()) return;
        button->setTag(kind);
        button->setName(eventName);
        button->setVisible(true);
        button->stopAllActions();
        if (active) {
            button->setTouchEnabled(true);
            actionButtonAnimation(button);
        } else {
            // A stopped pulse can leave the button anywhere between 0.8 and 1, so a button shown
            // without the pulse needs its scale set back.
            button->setScale(1.f);
            button->setTouchEnabled(false);
        }
        if (r) {
            r->setPercentage(0.f);
            r->stopAllActions();
            r->setVisible(false);
        }
        stage_ui::setVisible(barBg_.get(), false);
    } else if (button->isVisible() && !show) {
        button->setTag(kNone);
        button->setName("");
        button->setVisible(false);
        button->stopAllActions();
        if (r) r->stopAllActions();
    }
}

void StagePlayInteraction::pauseInteractionBtnCallBack(Touch phase) {
    eng::Node* button = button_.get();
    eng::ProgressTimer* r = ring();
    if (!button) return;
    if (phase == Touch::Began) {
        stage_ui::setVisible(barBg_.get(), false);
        if (r) {
            r->setVisible(false);
            r->setPercentage(100.f);
        }
        return;
    }
    // The press sets 100 at once, so no hold time is measured here. Without a ring the test fails
    // and the release has no effect.
    if (phase == Touch::Ended && r && r->getPercentage() >= 100.f && button->isVisible()) {
        // Both values are copied out first, because hiding the button at the end clears its tag
        // and name.
        const int kind = button->getTag();
        const std::string name = button->getName();
        if (kind == kLockedNpc || kind == kLockedChar) {
            host_.showHoldBtnAni(name, kind);
        } else if (kind == kNpc || kind == kChar) {
            if (EventWorld* world = host_.eventWorld()) {
                GameMsgEvent* events = GameMsgEvent::getInstance();
                std::vector<_ST_EVENT_ACTION>* actions = kind == kNpc
                                                              ? events->checkDirectNpcClickEventCondition(*world, name)
                                                              : events->checkDirectCharClickEventCondition(*world, name);
                if (actions && !actions->empty()) events->addListRunEvtAction(*actions);
            }
        }
        setNpcCharClickMenuBtnShow(false, "", kNone, true);
        return;
    }
    // A cancelled touch or a release that did not count drops the ring to 0, so the next release
    // needs a new press before it.
    if (r) {
        r->setPercentage(0.f);
        r->stopAllActions();
    }
}
