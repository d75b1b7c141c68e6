/*
 * Runs a locked interaction from the moment it is shown until its event check has run or the
 * player closes it. initHold builds the widgets once and leaves them hidden; showHoldBtnAni fills
 * them for one event, and a tap then picks an animation and a state. The skeleton's end listener
 * only raises aniEnded_, and holdBtnFrameTickUpdate acts on that flag, so nodes are removed in the
 * tick and not inside the skeleton's own callback. A show has to be followed by
 * hideHoldButtonLayer, which releases the host's run-check bit.
 */
#include "stage/play/StagePlayHoldButtonLayer.h"

#include "battle/world/event/GameMsgEvent.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenWidgets.h"
#include "stage/play/StagePlayPadHooks.h"

using stage_ui::need;

namespace {
constexpr const char* kBackdrop = "Res/ui_emty_layer.csb";
constexpr const char* kPopup = "Res/popup_hold_open.csb";
// The order matters: label i shows the count of keys_[i], so this list has to follow the order of
// the key slots.
constexpr const char* kLabels[3] = {"blue_number", "red_number", "black_number"};

void setTouchable(eng::Node* n, bool on) {
    if (auto* w = dynamic_cast<eng::ui::Widget*>(n)) w->setTouchEnabled(on);
}
}  // namespace

StagePlayHoldButtonLayer* StagePlayHoldButtonLayer::create(PlayPadHost* host) {
    auto* layer = new StagePlayHoldButtonLayer();
    if (layer->initHold(host)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool StagePlayHoldButtonLayer::initHold(PlayPadHost* host) {
    if (!eng::Layer::init()) return false;
    host_ = host;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    if (eng::Node* backdrop = eng::ui::LayoutLoader::createNode(kBackdrop)) {
        if (auto* b = dynamic_cast<eng::ui::Layout*>(need(backdrop, "base"))) {
            b->setBackGroundColorOpacity(0);
            b->setOpacity(0);
            b->setContentSize(win);
        }
        addChild(backdrop);
    } else {
        eng::reportMissingLookup(eng::LookupKind::File, kBackdrop, "hold-to-open layer");
    }
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kPopup);
    if (!popup) {
        eng::reportMissingLookup(eng::LookupKind::File, kPopup, "hold-to-open layer");
        // A missing popup still counts as success: the layer exists with its widget references
        // empty, so later code has to accept null nodes.
        setVisible(false);
        return true;
    }
    addChild(popup);
    base_ = need(popup, "base");
    const eng::Size size = base_.get() ? base_.get()->getContentSize() : popup->getContentSize();
    // Centres the popup by the size of its base: a 600 x 400 base in a 1280 x 720 window goes to
    // (340, 160).
    popup->setPosition({(win.width - size.width) * 0.5f, (win.height - size.height) * 0.5f});
    eng::Node* box = base_.get() ? need(base_.get(), "box") : nullptr;
    if (box) {
        stage_ui::setTextOf(box, "text_upgrade", getLocalString("Unlock"));
        stage_ui::onClick(need(box, "button_close"), [this] { pressCloseButton(); });
        if (eng::Node* panel = need(box, "touch_panel")) {
            touchPanel_ = panel;
            stage_ui::onClick(panel, [this] { pressTouchPanel(); });
            setTouchable(panel, false);
        }
        if (eng::Node* keys = need(box, "key_panel"))
            for (size_t i = 0; i < labels_.size(); ++i) labels_[i] = need(keys, kLabels[i]);
    }
    setVisible(false);
    return true;
}

eng::SkeletonNode* StagePlayHoldButtonLayer::skeleton() const {
    return dynamic_cast<eng::SkeletonNode*>(skeleton_.get());
}

void StagePlayHoldButtonLayer::play(const std::string& animation) {
    eng::SkeletonNode* skel = skeleton();
    if (!skel) return;
    skel->setAnimation(0, animation, false);
    // Replacing the looping "stand" ends it: only the new animation's end counts.
    aniEnded_ = false;
}

void StagePlayHoldButtonLayer::showHoldBtnAni(const std::string& eventName, int kind) {
    // Showing the same event again must not restart its animation or state. After a hide
    // eventName_ is empty, so the same event can be shown anew.
    if (isVisible() && eventName == eventName_) return;
    // The previous event's figures go first, so that no old need can carry over into this one.
    for (auto& slot : keys_) slot.need = slot.have = 0;
    checkEvtConditionKeyNeed(eventName);
    removeSkAniNode();
    eventName_ = eventName;
    kind_ = kind;
    state_ = kIdle;
    if (host_) host_->setIsRunCheck(kRunCheckBit, true);
    eng::Node* panel = touchPanel_.get();
    setTouchable(panel, true);
    if (panel) {
        if (eng::SkeletonNode* skel = eng::SkeletonNode::createWithFiles(kSkeletonJson, kSkeletonAtlas)) {
            const eng::Size s = panel->getContentSize();
            skel->setPosition({s.width * 0.5f, s.height * 0.5f});
            skel->setEndListener([this](auto&) { aniEnded_ = true; });
            skel->setAnimation(0, "stand", true);
            panel->addChild(skel);
            skeleton_ = skel;
            aniEnded_ = false;
        } else {
            eng::reportMissingLookup(eng::LookupKind::File, kSkeletonJson, "hold-to-open layer");
        }
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
        // The counts are read once here; pressTouchPanel compares these stored values and does not
        // ask for them again.
        keys_[i].have = getItemTotalCountWithID(0, keys_[i].itemId);
        stage_ui::setText(labels_[i].get(), eng::formatText("%d", keys_[i].have));
    }
    setVisible(true);
}

void StagePlayHoldButtonLayer::pressTouchPanel() {
    // One tap per show: only showHoldBtnAni makes the panel touchable again, so a second tap
    // cannot restart the animation.
    setTouchable(touchPanel_.get(), false);
    eng::SkeletonNode* skel = skeleton();
    if (skel) skel->setToSetupPose();
    aniEnded_ = false;
    bool anyNeeded = false, shortOfOne = false;
    for (const auto& slot : keys_) {
        if (slot.need > 0) anyNeeded = true;
        if (slot.have < slot.need) shortOfOne = true;
    }
    // A shortage wins over the other cases. Needs of 1, 0, 2 against counts of 1, 0, 1 give
    // "nokey" because of the last slot; counts of 1, 0, 2 give "rotate"; needs of 0 in all three
    // slots give "open".
    if (shortOfOne) {
        play("nokey");
        state_ = kNoKey;
    } else if (!anyNeeded) {
        play("open");
        state_ = kOpen;
    } else {
        play("rotate");
        state_ = kRotating;
    }
    // Without a skeleton nothing would ever end: the step is taken at the next tick.
    if (!skel) aniEnded_ = true;
}

void StagePlayHoldButtonLayer::holdBtnFrameTickUpdate(float) {
    eng::SkeletonNode* skel = skeleton();
    if (!aniEnded_ || state_ == kIdle) return;
    // Rotating is the one state followed by a second animation. Without a skeleton it costs one
    // extra tick, because the flag is raised again by hand.
    if (state_ == kRotating) {
        if (skel) skel->setToSetupPose();
        play("open");
        state_ = kOpen;
        if (!skel) aniEnded_ = true;
        return;
    }
    // Reached from kOpen and kNoKey alike. The check has to run before the hide, which empties
    // eventName_.
    checkEventAction();
    hideHoldButtonLayer(true);
    aniEnded_ = false;
}

void StagePlayHoldButtonLayer::checkEventAction() {
    EventWorld* world = host_ ? host_->eventWorld() : nullptr;
    if (!world || eventName_.empty()) return;
    GameMsgEvent* events = GameMsgEvent::getInstance();
    std::vector<_ST_EVENT_ACTION>* actions = nullptr;
    if (kind_ == 1) actions = events->checkNpcClickEventCondition(*world, eventName_);
    else if (kind_ == 2) actions = events->checkCharClickEventCondition(*world, eventName_);
    if (actions && !actions->empty()) events->addListRunEvtAction(*actions);
}

void StagePlayHoldButtonLayer::removeSkAniNode() {
    // The state and the flag are reset together with the node, so an end reported by the old
    // skeleton does not count for the next event.
    if (eng::Node* skel = skeleton_.get()) skel->removeFromParent();
    skeleton_ = nullptr;
    state_ = kIdle;
    aniEnded_ = false;
}

void StagePlayHoldButtonLayer::hideHoldButtonLayer(bool) {
    removeSkAniNode();
    eventName_.clear();
    setTouchable(touchPanel_.get(), false);
    if (host_) host_->setIsRunCheck(kRunCheckBit, false);
    setVisible(false);
}
