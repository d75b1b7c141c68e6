/*
 * Turns the callbacks of a unit's skeletons into state its AI can read. The node finds its unit
 * through its parent, drops callbacks from any skeleton but the one shown, and then acts on the AI
 * state at that moment. An ended action sets a flag, an ended death moves the unit on to VANISH,
 * and a named animation event goes to the installed handler or the default one.
 */
#include "battle/units/AnimationEventNode.h"

#include "battle/units/B2DBodyNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitWorld.h"
#include "engine/skeleton/SkeletonNode.h"

AnimationEventNode* AnimationEventNode::create() { return eng::createAutoreleased<AnimationEventNode>(); }

bool AnimationEventNode::init() {
    actionFinished = false;
    return Node::init();
}

// Null while the node has no parent or the parent is no B2DBodyNode, so each callback tests the
// result first.
B2DBodyNode* AnimationEventNode::unit() const { return dynamic_cast<B2DBodyNode*>(getParent()); }

void AnimationEventNode::listenTo(eng::SkeletonNode* skeleton) {
    if (!skeleton) return;
    // The listener is a child of the unit, the skeleton too: both go with the unit, and the
    // skeleton's callbacks only run while it is alive (and this listener too).
    skeleton->setSkeletonListener(this, this);
}

void AnimationEventNode::skeletonEvent(eng::SkeletonNode& sk, eng::skel::TrackEntry&, const eng::skel::Event& e) {
    // An event without data is passed on with an empty name, and name() is not called for it.
    spAnimationEventCallBack(&sk, e.data ? e.name() : std::string(), e.stringValue);
}

void AnimationEventNode::spAnimationStartCallBack(eng::SkeletonNode* skeleton) {
    B2DBodyNode* u = unit();
    if (!u || skeleton != u->shownSkeleton()) return;
    actionFinished = false;
}

void AnimationEventNode::spAnimationEndCallBack(eng::SkeletonNode* skeleton) {
    B2DBodyNode* u = unit();
    if (!u || skeleton != u->shownSkeleton() || !u->ai()) return;
    GameAINode* ai = u->ai();
    switch (ai->state) {
    case AI_STAT_ATTACK: {
        const _COMBAT_SKILL_INFO* s = u->skillNode() ? u->skillNode()->currentSkill : nullptr;
        // A dash leaves the flag unset when its animation ends. An attack with no skill node or no
        // current skill counts as finished.
        if (!s || s->pattern != pattern_dash) actionFinished = true;
        break;
    }
    case AI_STAT_HIT:
    case AI_STAT_TRANSFORM_CASTING:
    case AI_STAT_TRANSFORM_CASTING_KEEP:
        actionFinished = true;
        break;
    case AI_STAT_DEAD:
        // Without a world nothing happens here and the unit stays in the DEAD state.
        if (u->getWorld()) {
            int t = u->combat.aiType;
            // AI types 9 and 14 split: the new monsters are added and this unit is not counted as
            // a kill. The hero's particle belongs to the other branch, so a splitting unit gets
            // none.
            if (t == 9 || t == 14) {
                u->getWorld()->addAppearEffect(u->getPosition());
                GameAINode::addSplitMonster(u->getWorld(), u);
                u->countsAsKill = false;
            } else if (u->kind == UNIT_KIND_HERO) {
                u->getWorld()->addDeadParticle(u);
            }
            ai->changeAiStat(u->getWorld(), u, AI_STAT_VANISH);
        }
        break;
    default:
        break;
    }
}

void AnimationEventNode::spAnimationCompleteCallBack(eng::SkeletonNode*, int) {}

void AnimationEventNode::spAnimationEventCallBack(eng::SkeletonNode* skeleton, const std::string& name,
                                                  const std::string& text) {
    B2DBodyNode* u = unit();
    if (!u || skeleton != u->shownSkeleton()) return;
    if (eventHandler) eventHandler(u, name, text);
    else handleUnitAnimationEvent(u, name, text);
}
