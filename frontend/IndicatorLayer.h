// The waiting indicator: a dimmed full-window panel that takes every touch while shown, and
// the looping "waiting2" animation at its centre.
#pragma once

#include "engine/core/Scene.h"

namespace eng {
class SkeletonNode;
}

class IndicatorLayer : public eng::Layer {
public:
    static constexpr const char* kLayout = "Res/ui_emty_layer.csb";
    static constexpr const char* kSkeleton = "Res/effects/skill_effect/waiting2.json";
    static constexpr const char* kAtlas = "Res/effects/skill_effect/waiting2.atlas";

    static IndicatorLayer* create();
    bool init() override;

    void showIndicatorAnimation();
    void hideIndicatorAnimation();
    eng::SkeletonNode* animation() const { return animation_; }

private:
    eng::SkeletonNode* animation_ = nullptr;  // a child: lives as long as this layer
};
