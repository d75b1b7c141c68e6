// The listener of a unit's direction skeletons: every skeleton's start, end, complete and
// event callbacks come here. It keeps the action-finished flag the AI polls: cleared when an
// animation starts, set when an attack (not a dash), hit or transformation cast ends. The end
// of the death animation splits splitting units and asks for VANISH. Callbacks of hidden
// direction skeletons are ignored. The animation events themselves are handled elsewhere.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Math.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonNode.h"

class B2DBodyNode;

class AttackBullet;

// The unit's own animation events: attacks fire the current skill, shakes, zooms, flashes,
// moves, status switches, sounds and effects (a test may replace it by an event handler).
void handleUnitAnimationEvent(B2DBodyNode* unit, const std::string& name, const std::string& text);
// Bullets per event or disk fire are capped (the tables give the shot count).
constexpr int kMaxShotsPerFire = 64;
// Fires the current skill of the unit: with `shuffle` the shot list is shuffled and the bolt
// bonus counts ("attack", "ext_skill", the disk); without, shots 0..n-1 ("sword_c_effect").
void fireCurrentSkill(B2DBodyNode* unit, const std::string& attackBox, bool shuffle);
// The pierce roll: with piercing above 0 the flag is set when the roll is greater than it.
int rollPierceFlag(float piercing);
// The number of bullets for a shot count and bolt bonus (n = 0, 1, ... below their sum).
int bulletCountOf(int shots, float bonus);
// The aiming point of a cast: the leader aims at the skill disk; other units at their
// target, or ahead of themselves.
eng::Vec2 castAimPoint(B2DBodyNode* unit);
// The fan of shots: the offset of the spawn point from the unit and the flight angle of
// shot `index` aimed at `aim`; and the heading of a wandering bullet.
eng::Vec2 getAttackBulletMakePoint(B2DBodyNode* unit, AttackBullet* bullet, const std::string& attackBox, int index,
                                   eng::Vec2 aim, float* angle);
float checkAttackBulletMoveAngle(B2DBodyNode* unit, AttackBullet* bullet, eng::Vec2 point, int index);
// The fan angle of shot k of n around an aim angle for a spread (degrees).
float shotFanAngle(float aim, int shots, int k, float spread);

class AnimationEventNode : public eng::Node, private eng::SkeletonListener {
public:
    static AnimationEventNode* create();
    bool init() override;

    // Routes the skeleton's four callbacks here (the unit is this node's parent).
    void listenTo(eng::SkeletonNode* skeleton);

    void spAnimationStartCallBack(eng::SkeletonNode* skeleton);
    void spAnimationEndCallBack(eng::SkeletonNode* skeleton);
    void spAnimationCompleteCallBack(eng::SkeletonNode* skeleton, int loops);
    // An event of the shown skeleton goes to the event handler (the unit's animation events).
    void spAnimationEventCallBack(eng::SkeletonNode* skeleton, const std::string& name, const std::string& text);

    using EventHandler = std::function<void(B2DBodyNode* unit, const std::string& name, const std::string& text)>;
    EventHandler eventHandler;

    bool actionFinished = false;

private:
    B2DBodyNode* unit() const;
    void skeletonStarted(eng::SkeletonNode& sk, eng::skel::TrackEntry&) override { spAnimationStartCallBack(&sk); }
    void skeletonEnded(eng::SkeletonNode& sk, eng::skel::TrackEntry&) override { spAnimationEndCallBack(&sk); }
    void skeletonCompleted(eng::SkeletonNode& sk, eng::skel::TrackEntry&, int loops) override {
        spAnimationCompleteCallBack(&sk, loops);
    }
    void skeletonEvent(eng::SkeletonNode& sk, eng::skel::TrackEntry&, const eng::skel::Event& e) override;
};
