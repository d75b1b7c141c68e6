// The battle world's short-lived effects: Spine effects at a unit or point (with a bullet
// animation listener that removes them when they end), particle bursts, the last-stand light
// an event action plays, the kill-combo count, the last-stand banner, the dash zoom of the
// world and the pull test of pulling skills. Each effect is a child of the world node, placed
// with the world's z-order rule, and removes itself when it is done. The world owns the
// effects' parent and passes how to make a skeleton animation from its cache. The effects
// object keeps no state: the world may make one per call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace eng {
class Node;
class SkeletonNode;
}  // namespace eng
class B2DBodyNode;
class UnitWorld;

struct BattleEffectsHost {
    eng::Node* world = nullptr;  // the battle world node: parent of the effects, target of the zoom
    float topEdge = 0.f;
    // A skeleton animation of the skeleton and atlas files (from the world's cache), or null.
    std::function<eng::SkeletonNode*(const std::string& skeleton, const std::string& atlas)> makeSkeleton;
    UnitWorld* units = nullptr;  // the world as the effects' animation listeners see it
};

// The files of one effect: a skeleton pair, or a particle batch texture and system.
struct BattleEffectFiles {
    const char* first;
    const char* second;
};

class BattleEffects {
public:
    static constexpr const char* kLightSkeleton = "Res/effects/skill_effect/vasharn light.json";
    static constexpr const char* kLightAtlas = "Res/effects/skill_effect/vasharn light.atlas";
    static constexpr int kDashZoomTag = 0x5a00d;  // the world's running zoom action
    static constexpr BattleEffectFiles kAppear{"Res/effects/skill_effect/dummyeffect.json",
                                               "Res/effects/skill_effect/dummyeffect.atlas"};
    static constexpr BattleEffectFiles kBottomSample{"Res/effects/skill_effect/effectsample.json",
                                                     "Res/effects/skill_effect/effectsample.atlas"};
    static constexpr BattleEffectFiles kDefence{"Res/effects/skill_effect/guard0.json",
                                                "Res/effects/skill_effect/guard0.atlas"};
    static constexpr BattleEffectFiles kDeadParticle{"Res/effects/particle/fire.png",
                                                     "Res/effects/particle/zv_hero_dead.plist"};
    static constexpr BattleEffectFiles kTeleportParticle{"Res/effects/particle/p_tmv.png",
                                                         "Res/effects/particle/zv_tmv.plist"};
    static constexpr const char* kGoldTexture = "Res/effects/particle/p_gold.png";
    static constexpr const char* kComboFont = "Res/font/skillname_1.fnt";
    static constexpr const char* kBannerImage = "vasharnpower.png";
    static constexpr const char* kBannerName = "vasharn_banner";
    static constexpr float kBannerSeconds = 2.f;
    // A particle system that never stops emitting (duration -1) still leaves after this long.
    static constexpr float kEndlessBurstSeconds = 3.f;
    static constexpr int kBurstCapacity = 500;

    explicit BattleEffects(BattleEffectsHost host) : host_(std::move(host)) {}

    // The last-stand light at the point: "stand" once, removed after 3 seconds.
    // Returns the effect's node (or null when the skeleton cannot be made).
    eng::Node* addLightAni(eng::Vec2 point);
    // Stops the world's running zoom and scales it to scale over duration seconds.
    void dashMapScaleActionRun(float scale, float duration);

    // A Spine effect playing "stand" once at the point with z-order z + 1, its listener
    // knowing the unit (may be null); the effect goes when its animation ends. Null when the
    // skeleton cannot be made.
    eng::Node* addSkeletonEffect(const BattleEffectFiles& files, eng::Vec2 point, int z, B2DBodyNode* unit);
    // A particle burst: a holder at the point with z-order z holding a batch of the texture
    // (capacity 500) with one system of the file (grouped, additive, centred); the holder goes
    // after the system's duration plus 0.1 s (kEndlessBurstSeconds for a system without end).
    // Null when the system cannot be loaded.
    eng::Node* addParticleBurst(const BattleEffectFiles& files, eng::Vec2 point, int z);
    // The gold system of a kill combo: 1 one coin, 10 many, any other a few.
    static const char* goldParticleFile(int killCombo);
    // The kill-combo text "X<count>" rising above the point; only counts 1 to 10 (else null).
    eng::Node* showKillComboCount(eng::Vec2 point, int count);
    // The last-stand banner 130 pixels above the point at z-order z: a previous banner goes,
    // and this one goes kBannerSeconds later.
    eng::Node* showVasharnSkillRunText(eng::Vec2 point, int z);
    // The pull test of a pulling skeleton: its "pull_box" of the default skin placed at the
    // pulling unit; every candidate with a body that is not static, the pull immunity value 1
    // and its position inside gets the angle and distance to the puller as pull values.
    // Returns how many were pulled.
    static int checkRunPullAction(const eng::SkeletonNode* skeleton, const B2DBodyNode* puller,
                                  const std::vector<B2DBodyNode*>& candidates);

private:
    BattleEffectsHost host_;
};
