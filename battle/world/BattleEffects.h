// The battle world's short-lived effects that need no unit: the last-stand light an event
// action plays at a point and the dash zoom of the world. Each effect is a child of the world
// node, placed with the world's z-order rule, and removes itself when it is done. The world
// owns the effects' parent and passes how to make a skeleton animation from its cache.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Math.h"

namespace eng {
class Node;
class SkeletonNode;
}  // namespace eng

struct BattleEffectsHost {
    eng::Node* world = nullptr;  // the battle world node: parent of the effects, target of the zoom
    float topEdge = 0.f;
    // A skeleton animation of the skeleton and atlas files (from the world's cache), or null.
    std::function<eng::SkeletonNode*(const std::string& skeleton, const std::string& atlas)> makeSkeleton;
};

class BattleEffects {
public:
    static constexpr const char* kLightSkeleton = "Res/effects/skill_effect/vasharn light.json";
    static constexpr const char* kLightAtlas = "Res/effects/skill_effect/vasharn light.atlas";
    static constexpr int kDashZoomTag = 0x5a00d;  // the world's running zoom action

    explicit BattleEffects(BattleEffectsHost host) : host_(std::move(host)) {}

    // The last-stand light at the point: "stand" once, removed after 3 seconds.
    // Returns the effect's node (or null when the skeleton cannot be made).
    eng::Node* addLightAni(eng::Vec2 point);
    // Stops the world's running zoom and scales it to scale over duration seconds.
    void dashMapScaleActionRun(float scale, float duration);

private:
    BattleEffectsHost host_;
};
