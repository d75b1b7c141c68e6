// Particle emitters, loaded from the common particle .plist format or set up in code.
//
// Gravity mode: particles leave at `angle` with `speed`, pulled by gravity and by radial and
// tangential acceleration. Radius mode: particles circle the emitter, their radius going
// from the start to the end radius while turning `rotatePerSecond` degrees a second.
// Emission: `emissionRate` particles a second (the plist gives max particles / life), up
// to the total; after `duration` seconds (-1: forever) the system stops emitting and, with
// auto-remove on, removes itself once the last particle has died. Free particles stay
// where they were emitted when the emitter moves; relative and grouped ones move with it.
// A batch node is just a plain parent node.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace eng {

class ParticleSystem : public Node {
public:
    enum class Mode { Gravity = 0, Radius = 1 };
    enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };
    static constexpr float kDurationInfinity = -1.f;
    static constexpr float kStartSizeEqualToEnd = -1.f;
    static constexpr float kStartRadiusEqualToEnd = -1.f;

    // Null (logged) when the file is missing or not a particle plist.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int count);
    ParticleSystem() = default;
    bool initWithFile(const std::string& plistFile);
    bool initWithTotalParticles(int count);

    // ---- life
    void resetSystem();
    void stopSystem();
    bool isActive() const { return active_; }
    bool isFull() const { return int(particles_.size()) >= total_; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    size_t getParticleCount() const { return particles_.size(); }
    uint64_t getEmittedCount() const { return emitted_; }
    // Seeds the system's own random source (visual only; game logic never reads it).
    void setRandomSeed(uint32_t seed) { rng_.seed(seed); }
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    // ---- properties
    int getTotalParticles() const { return total_; }
    void setTotalParticles(int n);
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    float getEmissionRate() const { return emissionRate_; }
    void setEmissionRate(float r) { emissionRate_ = std::max(0.f, r); }
    Mode getEmitterMode() const { return mode_; }
    void setEmitterMode(Mode m) { mode_ = m; }
    PositionType getPositionType() const { return positionType_; }
    void setPositionType(PositionType p) { positionType_ = p; }
    void setSourcePosition(const Vec2& p) { sourcePosition_ = p; }
    const Vec2& getSourcePosition() const { return sourcePosition_; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    const Vec2& getPosVar() const { return posVar_; }
    void setLife(float l, float var = 0) { life_ = l; lifeVar_ = var; }
    float getLife() const { return life_; }
    float getLifeVar() const { return lifeVar_; }
    void setAngle(float a, float var = 0) { angle_ = a; angleVar_ = var; }
    float getAngle() const { return angle_; }
    void setStartSize(float s, float var = 0) { startSize_ = s; startSizeVar_ = var; }
    void setEndSize(float s, float var = 0) { endSize_ = s; endSizeVar_ = var; }
    float getStartSize() const { return startSize_; }
    float getEndSize() const { return endSize_; }
    void setStartColor(const Color4F& c, const Color4F& var = Color4F(0, 0, 0, 0)) { startColor_ = c; startColorVar_ = var; }
    void setEndColor(const Color4F& c, const Color4F& var = Color4F(0, 0, 0, 0)) { endColor_ = c; endColorVar_ = var; }
    const Color4F& getStartColor() const { return startColor_; }
    const Color4F& getEndColor() const { return endColor_; }
    void setStartSpin(float s, float var = 0) { startSpin_ = s; startSpinVar_ = var; }
    void setEndSpin(float s, float var = 0) { endSpin_ = s; endSpinVar_ = var; }
    // Gravity mode.
    void setGravity(const Vec2& g) { gravity_ = g; }
    const Vec2& getGravity() const { return gravity_; }
    void setSpeed(float s, float var = 0) { speed_ = s; speedVar_ = var; }
    float getSpeed() const { return speed_; }
    void setRadialAccel(float a, float var = 0) { radialAccel_ = a; radialAccelVar_ = var; }
    float getRadialAccel() const { return radialAccel_; }
    void setTangentialAccel(float a, float var = 0) { tangentialAccel_ = a; tangentialAccelVar_ = var; }
    float getTangentialAccel() const { return tangentialAccel_; }
    // Radius mode.
    void setStartRadius(float r, float var = 0) { startRadius_ = r; startRadiusVar_ = var; }
    void setEndRadius(float r, float var = 0) { endRadius_ = r; endRadiusVar_ = var; }
    void setRotatePerSecond(float d, float var = 0) { rotatePerSecond_ = d; rotatePerSecondVar_ = var; }
    float getStartRadius() const { return startRadius_; }
    float getEndRadius() const { return endRadius_; }
    float getRotatePerSecond() const { return rotatePerSecond_; }

    void setTexture(Texture* t);
    Texture* getTexture() const { return texture_.get(); }
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }
    void setBlendAdditive(bool additive);
    bool isBlendAdditive() const { return blend_.dst == BlendFactor::One; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    struct Particle {
        Vec2 pos;         // from the emitter's origin (node space)
        Vec2 startPos;    // emitter position (parent space) at emission, for free particles
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };
    const std::vector<Particle>& getParticles() const { return particles_; }

private:
    float rnd();  // -1..1
    void addParticle();
    bool loadDictionary(const class PlistValue& dict, const std::string& plistPath);

    std::vector<Particle> particles_;
    int total_ = 0;
    float duration_ = kDurationInfinity;
    float elapsed_ = 0;
    float emissionRate_ = 0;
    float emitCounter_ = 0;
    uint64_t emitted_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
    Mode mode_ = Mode::Gravity;
    PositionType positionType_ = PositionType::Free;
    Vec2 sourcePosition_, posVar_;
    float life_ = 1, lifeVar_ = 0;
    float angle_ = 90, angleVar_ = 0;
    float startSize_ = 8, startSizeVar_ = 0, endSize_ = kStartSizeEqualToEnd, endSizeVar_ = 0;
    Color4F startColor_{1, 1, 1, 1}, startColorVar_{0, 0, 0, 0}, endColor_{1, 1, 1, 0}, endColorVar_{0, 0, 0, 0};
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    Vec2 gravity_;
    float speed_ = 0, speedVar_ = 0, radialAccel_ = 0, radialAccelVar_ = 0, tangentialAccel_ = 0, tangentialAccelVar_ = 0;
    float startRadius_ = 0, startRadiusVar_ = 0, endRadius_ = kStartRadiusEqualToEnd, endRadiusVar_ = 0;
    float rotatePerSecond_ = 0, rotatePerSecondVar_ = 0;
    RefPtr<Texture> texture_;
    BlendFunc blend_ = BlendFunc::alphaNonPremultiplied();
    std::mt19937 rng_{12345u};
    std::vector<Vertex> verts_;
    std::vector<uint16_t> indices_;
};

// The GL blend factor constants the particle format uses.
BlendFactor blendFactorFromGL(int value, BlendFactor fallback);

}  // namespace eng
