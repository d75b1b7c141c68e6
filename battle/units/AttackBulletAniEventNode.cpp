/*
 * Turns the callbacks of one skeleton into battle and screen effects. A frame event goes through
 * onEvent, which deals with strikes and impacts first, then offers the name to the shared
 * screen-event function, and last tries the names of stage animations. The end callback raises a
 * flag for the holder to read and may schedule a delayed removal or wave start. Flags, world and
 * mode have to be set after init, which resets them.
 */
#include "battle/units/AttackBulletAniEventNode.h"

#include "battle/units/AttackBullet.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "engine/actions/Actions.h"
#include "engine/base/SafeFormat.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Patterns whose bullets strike on an "attack" event.
bool strikesOnEvent(int p) {
    switch (p) {
    case pattern_area_splash: case pattern_barrier: case pattern_buff: case pattern_debuff: case pattern_laser:
    case pattern_trap: case pattern_bomb: case pattern_sword_c_effect: case pattern_pull_bomb:
        return true;
    default:
        // The range is tested on enumerator values, so reordering or inserting patterns between
        // these two changes which bullets strike.
        return p >= pattern_area_buff && p <= pattern_dash;
    }
}

// A text of three comma-separated fields (the scene's shake and scale effects).
bool threeFields(const std::string& v) {
    // Only the ends and the comma count are checked: "1,2,3" passes, "1,2" and ",2,3" fail.
    if (v.empty() || v.front() == ',' || v.back() == ',') return false;
    int commas = 0;
    for (char c : v) commas += c == ',';
    return commas == 2;
}

}  // namespace

// The scene must not be null. A known name returns true even when its gate suppresses the effect,
// so the caller stops searching.
bool handleSceneEffectEvent(UnitScene* s, const std::string& name, const std::string& v, bool gated, bool zoomAllowed,
                            bool whiteOutAllowed) {
    if (name == "shake_scr") {
        if (gated && threeFields(v)) s->screenEffect_Shake(v);
    } else if (name == "shake_b") {
        s->screenEffect_Shake_b();
    } else if (name == "shake_m") {
        s->screenEffect_Shake_m();
    } else if (name == "shake_s") {
        s->screenEffect_Shake_s();
    } else if (name == "shake_t") {
        s->screenEffect_Shake_t();
    } else if (name == "fx_color") {
        if (gated) s->screenEffect_Color(v);
    } else if (name == "zoom") {
        if (gated && zoomAllowed && threeFields(v)) s->screenEffect_Scale(v);
    } else if (name == "EVENT_FOCUSLINE") {
        s->screenEffect_Focusline(v);
    } else if (name == "white_out") {
        if (whiteOutAllowed) s->screenEffect_Color_white_out();
    } else if (name == "zoom_start") {
        // The event text becomes the first of the three fields that the scale effect takes.
        if (gated) s->screenEffect_Scale(eng::formatText("%s,%f,0", v, 1.8));
    } else if (name == "zoom_end") {
        if (gated) s->screenEffect_Scale(eng::formatText("0,%f,1", 1.2));
    } else if (name == "sound") {
        s->playEffectSound(v);
    } else {
        return false;
    }
    return true;
}

AttackBulletAniEventNode* AttackBulletAniEventNode::create() { return eng::createAutoreleased<AttackBulletAniEventNode>(); }

bool AttackBulletAniEventNode::init() {
    ended = removeParentOnEnd = screenEffect = waveStart = false;
    holderKind = mode = completedLoops = 0;
    world = nullptr;
    return Node::init();
}

void AttackBulletAniEventNode::listenTo(eng::SkeletonNode* skeleton) {
    if (!skeleton) return;
    skeleton->setSkeletonListener(this, this);
}

// A restarted animation counts as running again.
void AttackBulletAniEventNode::onStart() { ended = false; }

void AttackBulletAniEventNode::onComplete(int loops) { completedLoops = loops; }

void AttackBulletAniEventNode::onEnd() {
    ended = true;
    // The callbacks below run 0.1 seconds later, so they hold the node weakly and look everything
    // up again.
    eng::WeakRef<AttackBulletAniEventNode> self(this);
    // Removal wins over the wave start: with both flags set, only the parent is removed.
    if (removeParentOnEnd) {
        runAction(eng::Sequence::create({eng::DelayTime::create(0.1f), eng::CallFunc::create([self] {
                                             auto* l = self.get();
                                             if (l && l->getParent()) l->getParent()->removeFromParent();
                                         })}));
    } else if (waveStart) {
        runAction(eng::Sequence::create({eng::DelayTime::create(0.1f), eng::CallFunc::create([self] {
                                             auto* l = self.get();
                                             UnitScene* s = l && l->world ? l->world->getStagePlayScenePoint() : nullptr;
                                             if (s) s->waveStartAniEnd();
                                         })}));
    }
}

void AttackBulletAniEventNode::onEvent(eng::SkeletonNode* sk, const std::string& name, const std::string& v) {
    UnitScene* s = world ? world->getStagePlayScenePoint() : nullptr;
    if (name == "attack") {
        if (mode == 1) {
            // In skill-effect mode the event matters only while the runner's current skill is a
            // buff; damage is left to the bullets.
            GameSkillNode* r = runner.get();
            if (r && r->currentSkill && r->currentSkill->pattern == pattern_buff && s) s->setSkillScreenEffect(true, 101, v);
        } else if (auto* b = dynamic_cast<AttackBullet*>(getParent())) {
            // The event text names the attachment whose points form the attack polygons.
            if (strikesOnEvent(b->skill.pattern)) b->applySkillAttackRun(v);
        }
        return;
    }
    if (name == "impact_down" || name == "impact_up") {
        // At the bullet skeleton's "root" bone plus its "pos_bone".
        B2DBodyNode* o = owner.get();
        if (!o || !sk) return;
        eng::Vec2 at;
        // Sums the two bones' own offsets, and a missing bone adds nothing: root (10, 0) and
        // pos_bone (5, 40) give (15, 40).
        for (const char* bone : {"root", "pos_bone"})
            if (const eng::skel::Bone* b = sk->getSkeleton().findBone(bone)) at = at + eng::Vec2{b->x, b->y};
        o->addImpactDownUpEffect(v, name == "impact_up", at, 1);
        return;
    }
    // Strikes and impacts above work without a scene, the rest does not. A looping animation zooms
    // only until its first completed loop.
    if (!s || handleSceneEffectEvent(s, name, v, screenEffect, completedLoops == 0, screenEffect)) return;
    if (name == "pull") {
        if (B2DBodyNode* o = owner.get(); o && world) world->checkRunPullAction(sk, o, screenEffect);
    } else if (name == "start_ani_end") {
        s->startAniEnd();
    } else if (name == "boss_ani_end") {
        s->bossAniEnd();
    } else if (name == "ready_ani_end") {
        s->readyAniEnd();
    }
}
