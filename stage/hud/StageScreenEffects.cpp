/*
 * Turns short effect texts and direct calls into tagged actions on two outside nodes, the map
 * holder and the world, and into child nodes of this one. An animation event enters at
 * runAnimationEvent, passes through a text reader that clamps its numbers, and ends as an action
 * sequence. Stops find a running effect by its action tag or by the weak reference to its node, so
 * a new effect must set the same tag or reference to be stoppable. Child nodes stack by z order:
 * colour 1, overlay animation 2, focus bezel 3, glow 4.
 */
#include "stage/hud/StageScreenEffects.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "battle/units/B2DBodyNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "data/util/NodeUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/skeleton/SkeletonNode.h"
#include "stage/hud/StagePlayHUDLayer.h"
#include "stage/overlay/EffColorLayer.h"
#include "stage/overlay/EmptyLayer.h"

namespace {

constexpr size_t kTextMax = 255;

// The three comma-separated fields of an effect text (first 255 characters), or none.
std::optional<std::vector<std::string>> threeFields(const std::string& text) {
    const std::string t = text.substr(0, kTextMax);
    std::vector<std::string> out;
    size_t start = 0;
    while (out.size() < 3) {
        const size_t comma = t.find(',', start);
        out.push_back(Trim(t.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (out.size() < 3) return std::nullopt;
    for (const auto& f : out)
        if (f.empty()) return std::nullopt;
    return out;
}

// A whole field read as a finite number, or none.
std::optional<double> number(const std::string& field) {
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    // Three refusals: nothing was read, characters were left over (as in "0.5s"), or the value is
    // infinite or not a number. The finite result is what lets the readers clamp and convert it.
    if (end == field.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Limits a time to 0 to 3600 seconds. A NaN fails the first comparison and becomes 0, so an action
// is never created with a bad length.
float duration(double v) { return v > 0.0 && std::isfinite(v) ? float(std::min(v, 3600.0)) : 0.f; }

}  // namespace

std::optional<ShakeText> readShakeText(const std::string& text) {
    auto f = threeFields(text);
    if (!f) return std::nullopt;
    auto dx = number((*f)[0]), count = number((*f)[1]), d = number((*f)[2]);
    if (!dx || !count || !d) return std::nullopt;
    ShakeText s;
    s.dx = float(std::clamp(*dx, -2000.0, 2000.0));
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. The fraction is dropped: 4.9 gives 4.
    s.count = int(std::clamp(*count, -1000.0, 1000.0));
    s.duration = duration(*d);
    return s;
}

std::optional<ColorText> readColorText(const std::string& text) {
    auto f = threeFields(text);
    if (!f) return std::nullopt;
    auto alpha = number((*f)[1]), d = number((*f)[2]);
    if (!alpha || !d) return std::nullopt;
    ColorText c;
    // The colour stays as text here and is resolved later, in addColorLayer, so an unknown name
    // does not make the text unreadable.
    c.colour = (*f)[0];
    c.alpha = float(std::clamp(*alpha, 0.0, 1.0));
    c.duration = duration(*d);
    return c;
}

std::optional<ZoomText> readZoomText(const std::string& text) {
    auto f = threeFields(text);
    if (!f) return std::nullopt;
    auto d = number((*f)[0]), scale = number((*f)[1]), reset = number((*f)[2]);
    // A scale of 0 or below would collapse or mirror the world, so the whole text is refused
    // instead of being clamped like the other numbers.
    if (!d || !scale || !reset || *scale <= 0.0) return std::nullopt;
    ZoomText z;
    z.duration = duration(*d);
    z.scale = float(std::min(*scale, 100.0));
    z.reset = *reset != 0.0 ? 1 : 0;
    return z;
}

int shakeMoveCount(int count) { return count >= 3 && count <= 8 ? count : 2; }

// Replaces the targets without stopping anything: an effect still running on an earlier node is
// out of reach of the stop methods afterwards, since they look at the present targets.
void StageScreenEffects::setTargets(eng::Node* mapHolder, eng::Node* world) {
    mapHolder_ = mapHolder;
    world_ = world;
}

void StageScreenEffects::setHud(StagePlayHUDLayer* hud) { hud_ = hud; }

// ---------------------------------------------------------------- shake

void StageScreenEffects::initMapShakeEffRun() {
    eng::Node* holder = mapHolder_.get();
    if (!holder) return;
    holder->stopActionByTag(kShakeTag);
    // The shake moves the holder to absolute positions around (0, 0), so this is its rest
    // position. Stopping in mid-swing without this line would leave the map off centre.
    holder->setPosition({0.f, 0.f});
}

void StageScreenEffects::screenEffect_Shake(const std::string& text) {
    // Runs before the text is read, so an unreadable text still ends the running shake and
    // recentres the map.
    initMapShakeEffRun();
    eng::Node* holder = mapHolder_.get();
    auto s = readShakeText(text);
    if (!holder || !s) return;
    std::vector<eng::FiniteTimeAction*> moves;
    const int n = shakeMoveCount(s->count);
    // The duration is that of one move, not of the whole shake. "40,8,0.07" gives eight moves of
    // 0.07 seconds, 0.56 in total, to x -40, 40, -40 and so on. With an even count the last move
    // ends at +dx, with an odd one at -dx, hence the Place after the loop that puts the map back
    // at once.
    for (int i = 0; i < n; ++i) moves.push_back(eng::MoveTo::create(s->duration, {i % 2 == 0 ? -s->dx : s->dx, 0.f}));
    moves.push_back(eng::Place::create({0.f, 0.f}));
    auto* action = eng::Sequence::create(moves);
    action->setTag(kShakeTag);
    holder->runAction(action);
}

// ---------------------------------------------------------------- colour

void StageScreenEffects::initScrColorEffRun() {
    if (eng::Node* layer = colorLayer_.get()) layer->removeFromParent();
    colorLayer_.reset();
}

// Puts a window-sized layer of the given colour on this node, after removing the earlier one, and
// remembers it in colorLayer_. It starts no action: the caller must run the fade, and the fade
// decides whether the layer removes itself.
eng::Node* StageScreenEffects::addColorLayer(const std::string& colour, uint8_t opacity) {
    initScrColorEffRun();
    auto* layer = EffColorLayer::create();
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    layer->setContentSize(win);
    layer->setColor(getCommonColor3B(colour));
    layer->setOpacity(opacity);
    nodeMoveToBottomPos(layer, false);
    addChild(layer, 1);
    colorLayer_ = layer;
    return layer;
}

void StageScreenEffects::screenEffect_Color(const std::string& text) {
    // As with the shake, the old layer goes first, so an unreadable text clears the screen colour
    // and adds nothing.
    initScrColorEffRun();
    auto c = readColorText(text);
    if (!c) return;
    eng::Node* layer = addColorLayer(c->colour, 0);
    // The alpha was clamped to 0 to 1, so the product fits a byte. The fraction is cut: 0.5 gives
    // 127. "color_white,1,1" rises to 255 in half a second, falls back in the other half and then
    // removes its layer.
    const auto peak = uint8_t(int(c->alpha * 255.f));
    auto* action = eng::Sequence::create({eng::FadeTo::create(c->duration * 0.5f, peak),
                                          eng::FadeTo::create(c->duration * 0.5f, 0), eng::RemoveSelf::create()});
    action->setTag(kColorTag);
    layer->runAction(action);
}

// Type 1 starts opaque and clears; type 2 starts clear and fills. With keep 1 the filled layer
// stays until another colour effect or initScrColorEffRun removes it; otherwise it goes as soon as
// it is full. An unknown type returns before addColorLayer, so it also leaves the present layer
// alone.
void StageScreenEffects::setFullScreenFadeInOutAni(int type, float time, const std::string& colour, int keep) {
    if (type != 1 && type != 2) {
        // An unknown type makes no layer: a layer left without a fade would take every touch.
        ENG_WARN("screen fade: unknown type %d", type);
        return;
    }
    const float d = duration(time);
    eng::Node* layer = addColorLayer(colour, type == 1 ? 255 : 0);
    if (type == 1) {
        layer->runAction(eng::Sequence::create({eng::FadeTo::create(d, 0), eng::RemoveSelf::create()}));
    } else if (keep == 1) {
        layer->runAction(eng::FadeTo::create(d, 255));
    } else {
        layer->runAction(eng::Sequence::create({eng::FadeTo::create(d, 255), eng::RemoveSelf::create()}));
    }
}

// ---------------------------------------------------------------- zoom

void StageScreenEffects::initScrScaleEffRun() {
    // Stops the zoom at the scale it has reached. Nothing is restored, so the next zoom starts
    // from there.
    if (eng::Node* w = world_.get()) w->stopActionByTag(kScaleTag);
}

// The single way onto the world for zooms: it stops the old action and tags the new one so that
// the next call can find it. Without a world the action is dropped.
void StageScreenEffects::runWorldScale(eng::FiniteTimeAction* action) {
    initScrScaleEffRun();
    eng::Node* w = world_.get();
    if (!w) return;
    action->setTag(kScaleTag);
    w->runAction(action);
}

void StageScreenEffects::screenEffect_Scale(const std::string& text) {
    auto z = readZoomText(text);
    // Unlike the shake and the colour, an unreadable zoom text leaves the running zoom untouched,
    // because the old one is stopped later, in runWorldScale.
    if (!z) return;
    if (z->reset)
        runWorldScale(eng::Sequence::create({eng::ScaleTo::create(z->duration, z->scale), eng::ScaleTo::create(0.f, 1.2f)}));
    else
        runWorldScale(eng::ScaleTo::create(z->duration, z->scale));
}

void StageScreenEffects::setMapScaleAni(float scale, float time, float hold, float endScale) {
    setMapScaleAni(scale, time, hold, 0.f, endScale);
}

// Zooms to a scale and, given a positive hold and end scale, waits and zooms on to the end scale.
// Without them the world stays at the first scale. The overload without an end time passes 0:
// (1.8, 0.5, 1, 1.2) zooms for half a second, holds for one and jumps to 1.2.
void StageScreenEffects::setMapScaleAni(float scale, float time, float hold, float endTime, float endScale) {
    // Written as a negated comparison so that NaN is refused too; the second test refuses
    // infinity.
    if (!(scale > 0.f) || !std::isfinite(scale)) return;
    std::vector<eng::FiniteTimeAction*> steps{eng::ScaleTo::create(duration(time), scale)};
    if (hold > 0.f && std::isfinite(hold) && endScale > 0.f && std::isfinite(endScale)) {
        steps.push_back(eng::DelayTime::create(duration(hold)));
        steps.push_back(eng::ScaleTo::create(duration(endTime), endScale));
    }
    runWorldScale(eng::Sequence::create(steps));
}

void StageScreenEffects::initSkillScreenEffect() {
    initMapShakeEffRun();
    initScrScaleEffRun();
    if (eng::Node* layer = colorLayer_.get()) layer->stopActionByTag(kColorTag);
}

// ---------------------------------------------------------------- overlays

eng::Node* StageScreenEffects::addSkeleton(const std::string& name, const std::string& animation) {
    const std::string base = "Res/effects/skill_effect/" + name;
    auto* holder = eng::Node::create();
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    holder->setPosition({win.width * 0.5f, win.height * 0.5f});
    std::shared_ptr<const eng::skel::SkeletonData> data;
    if (unitWorld_) {
        data = unitWorld_->getSpineSkeletonRenderer(base + ".json", base + ".atlas");
        if (!data) data = unitWorld_->addSpineSkeletonRenderer(base + ".json", base + ".atlas");
    }
    eng::SkeletonNode* sk = data ? eng::SkeletonNode::createWithData(data)
                                 : eng::SkeletonNode::createWithFiles(base + ".json", base + ".atlas");
    if (sk) {
        holder->addChild(sk);
        if (!sk->setAnimation(0, animation, false))
            eng::reportMissingLookup(eng::LookupKind::Animation, animation, base + ".json");
    } else {
        eng::reportMissingLookup(eng::LookupKind::File, base + ".json", "screen effects");
    }
    return holder;
}

void StageScreenEffects::showSpineAnimation(int kind) {
    // Mode 0 removes the earlier holder at once, without the delay of mode 1.
    removeSpineAniNode(0);
    auto* holder = eng::Node::create();
    addChild(holder, 2);
    animHolder_ = holder;
    // Kinds other than 0 and 1 keep an empty holder, so animationHolder() is set for them as well.
    if (kind != 0 && kind != 1) return;
    auto* layer = EmptyLayer::create();
    holder->addChild(layer, 1);
    if (kind == 1)
        layer->runStartStageAnimation(overlayHost_);
    else
        layer->runBossCombatAniLayerAnimation(overlayHost_);
}

void StageScreenEffects::removeSpineAniNode(int mode) {
    if (mode == 1) {
        removeActionSpineAniNode();
        return;
    }
    if (eng::Node* holder = animHolder_.get()) holder->removeFromParent();
    animHolder_.reset();
}

void StageScreenEffects::removeActionSpineAniNode() {
    eng::Node* holder = animHolder_.get();
    if (!holder) return;
    holder->setVisible(false);
    holder->runAction(eng::Sequence::create({eng::DelayTime::create(0.5f), eng::RemoveSelf::create()}));
    // The holder is hidden now and removes itself half a second later. Forgetting it here keeps
    // that pending removal apart from a new animation, which gets its own holder.
    animHolder_.reset();
}

void StageScreenEffects::showFocusSpineAniNode() {
    removeFocusSpineAniNode();
    eng::Node* bezel = addSkeleton("bezel_focus", "stand");
    addChild(bezel, 3);
    focusBezel_ = bezel;
}

void StageScreenEffects::removeFocusSpineAniNode() {
    if (eng::Node* n = focusBezel_.get()) n->removeFromParent();
    focusBezel_.reset();
}

void StageScreenEffects::screenVasharnSkillEffect() {
    removeScrVasharnSkillEffect();
    eng::Node* glow = addSkeleton("bezel_redglow", "stand");
    addChild(glow, 4);
    glow_ = glow;
}

void StageScreenEffects::removeScrVasharnSkillEffect() {
    if (eng::Node* n = glow_.get()) n->removeFromParent();
    glow_.reset();
}

// ---------------------------------------------------------------- camera, focus line, cancel

void StageScreenEffects::removeCamMoveNode() {
    // The bezel belongs to the pan, so it goes even when there is no units view to take a camera
    // node from.
    removeFocusSpineAniNode();
    if (!unitScene_) return;
    if (eng::Node* node = unitScene_->cameraMoveNode()) node->removeFromParent();
    unitScene_->setCameraMoveNode(nullptr);
}

// Hangs a camera-move node on the hero and starts the pan that brings it to the hero's own origin.
// For the leader the node starts there already. The move takes 0.3 seconds and the hold 1, or 3
// for the one named skill. The old node is removed first, so the units view has a single one.
void StageScreenEffects::runSkillNamePan(B2DBodyNode* hero, const std::string& skillId) {
    B2DBodyNode* leader = unitWorld_ ? unitWorld_->getHeroLeaderB2DBodyNode() : nullptr;
    if (!hero || !leader || !unitScene_) return;
    removeCamMoveNode();
    auto* node = eng::Node::create();
    node->setPosition(hero == leader ? eng::Vec2() : hero->getPosition() - leader->getPosition());
    hero->addChild(node);
    unitScene_->setCameraMoveNode(node);
    screenEffect_SoldierSkillRunCamAni(0.3f, skillId == "skmcny_aw_3" ? 3.f : 1.f);
}

void StageScreenEffects::screenEffect_SoldierSkillRunCamAni(float moveTime, float holdTime) {
    eng::Node* node = unitScene_ ? unitScene_->cameraMoveNode() : nullptr;
    if (!node || !world_) return;
    // The sequence runs on the camera node, not on this one, and may outlive it. Its callbacks
    // hold a weak reference and do nothing once this node is gone.
    eng::WeakRef<StageScreenEffects> self(this);
    auto* pan = eng::Sequence::create({
        eng::MoveTo::create(duration(moveTime), {0.f, 0.f}),
        eng::CallFunc::create([self] { if (self) self.get()->showFocusSpineAniNode(); }),
        eng::DelayTime::create(duration(holdTime)),
        eng::CallFunc::create([self] { if (self) self.get()->removeFocusSpineAniNode(); }),
        eng::CallFunc::create([self] {
            // Removing the node ends this sequence: it runs last, after the scheduler's step.
            if (self) self.get()->scheduleOnce([s = self](float) { if (s) s.get()->removeCamMoveNode(); }, 0.f, "cam_end");
        }),
    });
    pan->setTag(kPanTag);
    node->stopActionByTag(kPanTag);
    node->runAction(pan);
}

void StageScreenEffects::screenEffect_Focusline(const std::string& name) {
    StagePlayHUDLayer* hud = hud_.get();
    if (!hud) return;
    hud->removeFocuslineEffectNode();
    hud->showFocuslineEffectNode(name);
}

void StageScreenEffects::runSkillCancel() {
    B2DBodyNode* leader = unitWorld_ ? unitWorld_->getHeroLeaderB2DBodyNode() : nullptr;
    GameSkillNode* skills = leader ? leader->skillNode() : nullptr;
    // With neither a current skill nor a queued one there is nothing to cancel, and the leader's
    // AI, the HUD and the zoom are left as they are.
    if (!skills || (!skills->currentSkill && skills->runQueue.empty())) return;
    skills->resetRunSkillInfo();
    if (leader->ai()) leader->ai()->changeAiStat(unitWorld_, leader, AI_STAT_IDLE);
    skills->currentSkill = nullptr;
    skills->clearRunQueue();
    if (StagePlayHUDLayer* hud = hud_.get()) {
        hud->initSkillBtnTouch(hud->boxRecord(0).partySlot, "", false);
        hud->hideSkillName();
    }
    // An unset function is tested for because calling an empty std::function throws.
    if (hideSkillDisk) hideSkillDisk();
    // Sets the scale directly, then the next call stops the zoom action that would otherwise
    // overwrite it on its next step.
    if (eng::Node* w = world_.get()) w->setScale(mapScale);
    initSkillScreenEffect();
}

// The result tells whether the name is known, not whether an effect ran: an unreadable text or a
// missing target still gives true. For "zoom_start" the text must be a lone duration, as the scale
// and reset are appended: "0.5" becomes "0.5,1.8,0". Cutting it to 64 characters keeps that suffix
// inside the part the reader looks at.
bool StageScreenEffects::runAnimationEvent(const std::string& event, const std::string& text) {
    if (event == "shake_scr") screenEffect_Shake(text);
    else if (event == "shake_b") screenEffect_Shake_b();
    else if (event == "shake_m") screenEffect_Shake_m();
    else if (event == "shake_s") screenEffect_Shake_s();
    else if (event == "shake_t") screenEffect_Shake_t();
    else if (event == "fx_color") screenEffect_Color(text);
    else if (event == "white_out") screenEffect_Color_white_out();
    else if (event == "zoom") screenEffect_Scale(text);
    else if (event == "zoom_start") screenEffect_Scale(text.substr(0, 64) + ",1.8,0");
    else if (event == "zoom_end") screenEffect_Scale("0,1.2,1");
    else if (event == "EVENT_FOCUSLINE") screenEffect_Focusline(text);
    else return false;
    return true;
}
