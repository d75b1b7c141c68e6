// The listener of a bullet's skeletons, of the skill runner's effect animations and of some
// stage animations of the battle scene: start, end, complete and frame events. Its ended flag
// tells the bullet (and the HUD's focus line) that a one-shot animation is over. In bullet
// mode the listener is a child of its bullet; in skill-effect mode a child of the effect
// holder; for the scene's animations a child of the animation.
#pragma once

#include <string>

#include "battle/units/B2DBodyNode.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonNode.h"

class GameSkillNode;
class UnitWorld;

class UnitScene;

// The screen events shared by unit and bullet skeletons: shakes, colour flashes, zooms, the
// focus line, the white-out and sounds. `gated` effects (the custom shake, colour, zooms and
// white-out) run only when allowed; a "zoom" also needs `zoomAllowed`. Malformed shake and
// zoom texts do nothing. True when the name is one of these events.
bool handleSceneEffectEvent(UnitScene* scene, const std::string& name, const std::string& value, bool gated,
                            bool zoomAllowed, bool whiteOutAllowed);

class AttackBulletAniEventNode : public eng::Node, private eng::SkeletonListener {
public:
    static AttackBulletAniEventNode* create();
    bool init() override;

    // Routes the skeleton's four callbacks here (weakly: either may go first).
    void listenTo(eng::SkeletonNode* skeleton);

    void onStart();
    void onEnd();
    void onComplete(int loops);
    void onEvent(eng::SkeletonNode* skeleton, const std::string& name, const std::string& value);

    bool ended = false;
    bool removeParentOnEnd = false;
    int holderKind = 0;     // skill-effect mode: 0 under-unit holder, 1 on-unit holder
    int mode = 0;           // 1: skill-effect mode
    eng::WeakRef<GameSkillNode> runner;
    UnitWorld* world = nullptr;  // outlives the listener
    UnitHandle owner;
    bool screenEffect = false;
    bool waveStart = false;
    int completedLoops = 0;

private:
    void skeletonStarted(eng::SkeletonNode&, eng::skel::TrackEntry&) override { onStart(); }
    void skeletonEnded(eng::SkeletonNode&, eng::skel::TrackEntry&) override { onEnd(); }
    void skeletonCompleted(eng::SkeletonNode&, eng::skel::TrackEntry&, int loops) override { onComplete(loops); }
    void skeletonEvent(eng::SkeletonNode& sk, eng::skel::TrackEntry&, const eng::skel::Event& e) override {
        if (e.data) onEvent(&sk, e.name(), e.stringValue);
    }
};
