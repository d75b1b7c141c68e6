// Scene transitions run by the director.
#pragma once

#include "engine/core/Scene.h"

namespace eng {

class LayerColor;

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return inScene_; }
    float getDuration() const { return duration_; }
    // Set by the director when the transition starts: the scene being left (still entered).
    void setOutScene(Scene* scene);
    ~TransitionScene() override;

protected:
    Scene* inScene_ = nullptr;   // retained
    Scene* outScene_ = nullptr;  // retained
    float duration_ = 0;
};

// The old scene fades out to a colour during the first half, the new one fades in from it
// during the second half. The old scene exits and the new one enters at the half-way point.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float seconds, Scene* scene, Color3B color = Color3B::black());
    bool initWithDuration(float seconds, Scene* scene, Color3B color);
    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void update(float dt) override;
    ~TransitionFade() override;

private:
    void reachHalf();
    LayerColor* overlay_ = nullptr;  // retained
    float elapsed_ = 0;
    bool half_ = false;
    bool finished_ = false;
};

}  // namespace eng
