// The developer views of a unit: its index and state label, its info box, its attack, hit
// and touch boxes, and the sight and range circles. Nothing is drawn unless the scene's
// developer switches are on.
#include <cstdio>

#include "battle/units/B2DBodyNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/records/HeroStats.h"
#include "data/util/SkeletonUtils.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Null when there is no world or no scene; callers treat that like switches that are off.
const UnitSceneDebugSwitches* switchesOf(UnitWorld* world) {
    UnitScene* scene = world ? world->getStagePlayScenePoint() : nullptr;
    return scene ? &scene->debugSwitches() : nullptr;
}

// The box of a slot as placed on the shown skeleton, in the unit's space.
std::vector<eng::Vec2> placedBox(const B2DBodyNode* u, const std::string& slot, const char* attachment) {
    std::vector<eng::Vec2> out;
    eng::SkeletonNode* sk = u->shownSkeleton();
    if (!sk) return out;
    std::vector<eng::Vec2> pts;
    getDefaultSkinBoundingboxPoint(sk->getSkeleton(), slot, attachment, pts);
    const eng::skel::Slot* s = sk->getSkeleton().findSlot(slot);
    if (!s) return out;
    // Corners are stored relative to the slot's bone, so they go through the bone's transform
    // first and then through the skeleton node's own placement. Swapping the two steps would
    // misplace a scaled or mirrored unit's box.
    for (const auto& p : pts) out.push_back(sk->skeletonToParent(s->bone().localToWorld(p)));
    return out;
}

}  // namespace

// Gives the same answer for any node: 100 in out, if out is not null, and 0 as the result.
int B2DBodyNode::calculateAttackValue(eng::Node*, float* out) const {
    if (out) *out = 100.f;
    return 0;
}

void B2DBodyNode::debugShowStatTTF() {
    const UnitSceneDebugSwitches* sw = switchesOf(world_);
    if (!sw || !sw->infoBoxes || !infoLabel || !ai_) return;
    char text[64];
    std::snprintf(text, sizeof text, "[%d] %s", index, aiStateName(ai_->state));
    infoLabel->setString(text);
}

void B2DBodyNode::debugShowInfoBoxNode() {
    const UnitSceneDebugSwitches* sw = switchesOf(world_);
    if (!infoBox) return;
    // Set on each call rather than returning early, so turning the switch off, or losing the
    // scene, hides a box that was visible.
    infoBox->setVisible(sw && sw->infoBoxes);
}

void B2DBodyNode::debugShowAtkBoxNode(const std::string& attachmentName) {
    const UnitSceneDebugSwitches* sw = switchesOf(world_);
    if (!sw || !sw->drawBoxes) return;
    std::vector<eng::Vec2> box = placedBox(this, "attack_box", attachmentName.c_str());
    // Fewer than three corners make no polygon; this also covers a missing skeleton or slot, which
    // gives an empty box.
    if (box.size() < 3) return;
    // Only one attack box is kept per unit, so the box of the previous shot goes before the new
    // one is drawn.
    if (debugAttackBox) debugAttackBox->removeFromParent();
    debugAttackBox = eng::DrawNode::create();
    debugAttackBox->drawPolygon(box, eng::Color4F{0.f, 0.f, 1.f, 0.3f}, 1.f, eng::Color4F{0.f, 0.f, 1.f, 1.f});
    addChild(debugAttackBox, 3);
    // The box removes itself after one second. The callback holds the unit weakly because the unit
    // may be gone by then, and it clears the pointer so that the next call does not touch a
    // removed node.
    eng::WeakRef<B2DBodyNode> self(this);
    debugAttackBox->runAction(eng::Sequence::create({eng::DelayTime::create(1.f), eng::CallFunc::create([self] {
                                                         if (B2DBodyNode* u = self.get()) {
                                                             if (u->debugAttackBox) u->debugAttackBox->removeFromParent();
                                                             u->debugAttackBox = nullptr;
                                                         }
                                                     })}));
}

void B2DBodyNode::debugShowHitBoxNode() {
    const UnitSceneDebugSwitches* sw = switchesOf(world_);
    if (!sw || !sw->drawBoxes) return;
    // The node is made once and then cleared and redrawn on each call, so the boxes follow the
    // current pose.
    if (!debugHitBox) {
        debugHitBox = eng::DrawNode::create();
        addChild(debugHitBox, 3);
    }
    debugHitBox->clear();
    std::vector<eng::Vec2> hit = placedBox(this, "hit_box", "hit_box");
    std::vector<eng::Vec2> touch = placedBox(this, "touch_box", "touch_box");
    if (hit.size() >= 3) debugHitBox->drawPolygon(hit, eng::Color4F{0.f, 1.f, 0.f, 0.2f}, 1.f, eng::Color4F{0.f, 1.f, 0.f, 1.f});
    if (touch.size() >= 3)
        debugHitBox->drawPolygon(touch, eng::Color4F{0.f, 1.f, 1.f, 0.1f}, 1.f, eng::Color4F{0.f, 1.f, 1.f, 1.f});
}

// Built once and left hidden; whoever wants the circles must make them visible. The radii are
// fixed at this moment, so later changes to sight or range do not show.
void B2DBodyNode::makeDebugCircles() {
    if (debugCircles) return;
    debugCircles = eng::DrawNode::create();
    const eng::Vec2 c = centre();
    const int rangeAttr = getAttrNameKeyDbIndex("attack_range");
    // An unknown attribute name gives a negative index, which must not reach the array; the extra
    // range is then 0.
    const float extra = rangeAttr >= 0 ? combat.attr[size_t(rangeAttr)] : 0.f;
    debugCircles->drawCircle(c, combat.sight + extra, 1.5707964f, 30, true, eng::Color4F{1.f, 0.3f, 0.3f, 0.5f});
    debugCircles->drawCircle(c, combat.attackRange, 1.5707964f, 30, true, eng::Color4F{0.3f, 1.f, 0.3f, 0.5f});
    // The inner circle is 45 percent of the attack range: for a range of 200 its radius is 90.
    debugCircles->drawCircle(c, combat.attackRange * 0.45f, 1.5707964f, 30, true, eng::Color4F{0.3f, 0.3f, 1.f, 0.5f});
    debugCircles->setVisible(false);
    addChild(debugCircles, 1);
}

// Adds the unit's own transform to placedBox, so the corners are in the space of the unit's parent
// and can be used together with getPosition. The result is empty without a skeleton or the slot.
std::vector<eng::Vec2> B2DBodyNode::slotBoxOnMap(const std::string& slot, const char* attachment) const {
    std::vector<eng::Vec2> box = placedBox(this, slot, attachment);
    const eng::AffineTransform t = getNodeToParentTransform();
    for (auto& p : box) p = t.apply(p);
    return box;
}
