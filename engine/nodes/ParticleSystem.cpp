/*
 * Emits particles from settings loaded from a plist or set by the caller, moves them and draws
 * them as textured quads. addParticle() makes the random choices once, at birth, and stores
 * changes per second, so update() only has to apply them. onEnter() schedules update(), which
 * first emits, then ages and moves the particles and closes the gaps left by dead ones; draw()
 * turns the rest into triangles. active_ governs emission alone: after stopSystem() the living
 * particles run out their time. Setup must go through initWithTotalParticles(), which sets the
 * capacity and a fallback texture.
 */
#include "engine/nodes/ParticleSystem.h"

#include <cmath>

#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Inflate.h"
#include "engine/render/Plist.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {
constexpr int kMaxParticles = 100000;
constexpr size_t kParticlesPerDraw = 16000;  // 4 vertices each within 16-bit indices

// Caps both the base64 result and the inflated image, so a small compressed block cannot grow
// without limit.
constexpr size_t kMaxEmbeddedImageBytes = 64u << 20;

// A soft white dot for systems whose texture is missing.
Texture* defaultParticleTexture() {
    const std::string key = "__particle_default_dot";
    // The dot is built once and then shared through the cache.
    if (Texture* t = TextureCache::getInstance()->getTextureForKey(key)) return t;
    const int n = 16;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Maps pixel centres to -1..1. At x = y = 7 both are -0.0625, the distance is about
            // 0.088 and the alpha byte 232; in the corners the distance exceeds 1 and alpha clamps
            // to 0.
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float a = clampf(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(a * 255);
        }
    }
    return TextureCache::getInstance()->addImageFromRGBA(key, n, n, std::move(px));
}

Color4F clampColor(Color4F c) {
    return Color4F(clampf(c.r, 0, 1), clampf(c.g, 0, 1), clampf(c.b, 0, 1), clampf(c.a, 0, 1));
}

std::string folderOf(const std::string& path) {
    auto p = path.find_last_of('/');
    // Keeps the slash, so a file name can be appended directly: "fx/fire.plist" gives "fx/", and a
    // bare name gives "".
    return p == std::string::npos ? "" : path.substr(0, p + 1);
}
}  // namespace

BlendFactor blendFactorFromGL(int v, BlendFactor fallback) {
    // The cases are OpenGL's blend constants, as stored in particle files. A value not listed
    // gives the caller's fallback.
    switch (v) {
        case 0: return BlendFactor::Zero;
        case 1: return BlendFactor::One;
        case 0x300: return BlendFactor::SrcColor;
        case 0x301: return BlendFactor::OneMinusSrcColor;
        case 0x302: return BlendFactor::SrcAlpha;
        case 0x303: return BlendFactor::OneMinusSrcAlpha;
        case 0x304: return BlendFactor::DstAlpha;
        case 0x305: return BlendFactor::OneMinusDstAlpha;
        case 0x306: return BlendFactor::DstColor;
        case 0x307: return BlendFactor::OneMinusDstColor;
        default: return fallback;
    }
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* p = new ParticleSystem();
    if (!p->initWithFile(plistFile)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int count) {
    auto* p = new ParticleSystem();
    if (!p->initWithTotalParticles(count)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool ParticleSystem::initWithTotalParticles(int count) {
    if (!Node::init()) return false;
    anchorPoint_ = Vec2(0.5f, 0.5f);
    setTotalParticles(count);
    // With rate 0 nothing is emitted until a rate is set; loadDictionary() does so further on.
    emissionRate_ = 0;
    texture_ = defaultParticleTexture();
    return true;
}

void ParticleSystem::setTotalParticles(int n) {
    total_ = std::clamp(n, 0, kMaxParticles);
    // Lowering the limit drops particles from the end at once. The reserve below lets
    // addParticle() append without reallocating.
    if (int(particles_.size()) > total_) particles_.resize(size_t(total_));
    particles_.reserve(size_t(total_));
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plistFile);
    if (full.empty()) {
        ENG_ERROR("ParticleSystem: '%s' not found", plistFile.c_str());
        return false;
    }
    PlistValue dict = loadPlistFile(full);
    if (!dict.isDict() || !dict.has("maxParticles")) {
        ENG_ERROR("ParticleSystem: '%s' is not a particle file", plistFile.c_str());
        return false;
    }
    return loadDictionary(dict, full);
}

bool ParticleSystem::loadDictionary(const PlistValue& d, const std::string& plistPath) {
    if (!initWithTotalParticles(d.getInt("maxParticles"))) return false;
    auto f = [&](const char* k, float def = 0) {
        // A NaN or infinite setting would spread into positions and colours, so it is replaced by
        // the default.
        float v = d.getFloat(k, def);
        return std::isfinite(v) ? v : def;
    };
    angle_ = f("angle");
    angleVar_ = f("angleVariance");
    duration_ = f("duration", kDurationInfinity);
    if (duration_ < 0) duration_ = kDurationInfinity;
    blend_.src = blendFactorFromGL(d.getInt("blendFuncSource", 0x302), BlendFactor::SrcAlpha);
    blend_.dst = blendFactorFromGL(d.getInt("blendFuncDestination", 0x303), BlendFactor::OneMinusSrcAlpha);
    startColor_ = Color4F(f("startColorRed"), f("startColorGreen"), f("startColorBlue"), f("startColorAlpha"));
    startColorVar_ = Color4F(f("startColorVarianceRed"), f("startColorVarianceGreen"), f("startColorVarianceBlue"),
                             f("startColorVarianceAlpha"));
    endColor_ = Color4F(f("finishColorRed"), f("finishColorGreen"), f("finishColorBlue"), f("finishColorAlpha"));
    endColorVar_ = Color4F(f("finishColorVarianceRed"), f("finishColorVarianceGreen"), f("finishColorVarianceBlue"),
                           f("finishColorVarianceAlpha"));
    startSize_ = f("startParticleSize");
    startSizeVar_ = f("startParticleSizeVariance");
    // A missing end size becomes a marker that addParticle() tests for, meaning the particle keeps
    // its start size. endRadius_ works the same way.
    endSize_ = f("finishParticleSize", kStartSizeEqualToEnd);
    endSizeVar_ = f("finishParticleSizeVariance");
    sourcePosition_ = Vec2(0, 0);  // the file's source position is the editor's; the node's position places it
    posVar_ = Vec2(f("sourcePositionVariancex"), f("sourcePositionVariancey"));
    startSpin_ = f("rotationStart");
    startSpinVar_ = f("rotationStartVariance");
    endSpin_ = f("rotationEnd");
    endSpinVar_ = f("rotationEndVariance");
    int pt = d.getInt("positionType", 0);
    positionType_ = (pt == 1) ? PositionType::Relative : (pt == 2) ? PositionType::Grouped : PositionType::Free;
    int mode = d.getInt("emitterType", 0);
    mode_ = mode == 1 ? Mode::Radius : Mode::Gravity;
    if (mode != 0 && mode != 1) ENG_WARN("ParticleSystem: '%s' has emitter type %d; using gravity", plistPath.c_str(), mode);
    gravity_ = Vec2(f("gravityx"), f("gravityy"));
    speed_ = f("speed");
    speedVar_ = f("speedVariance");
    radialAccel_ = f("radialAcceleration");
    radialAccelVar_ = f("radialAccelVariance");
    tangentialAccel_ = f("tangentialAcceleration");
    tangentialAccelVar_ = f("tangentialAccelVariance");
    // The file's maximum radius is the start and its minimum the end, so particles usually travel
    // inwards.
    startRadius_ = f("maxRadius");
    startRadiusVar_ = f("maxRadiusVariance");
    endRadius_ = f("minRadius", kStartRadiusEqualToEnd);
    endRadiusVar_ = f("minRadiusVariance");
    rotatePerSecond_ = f("rotatePerSecond");
    rotatePerSecondVar_ = f("rotatePerSecondVariance");
    life_ = std::max(0.f, f("particleLifespan"));
    lifeVar_ = f("particleLifespanVariance");
    if (d.has("emissionRate")) emissionRate_ = std::max(0.f, f("emissionRate"));
    else emissionRate_ = float(total_) / std::max(life_, 1.f / 60.f);

    // Texture: a file next to the plist, then through the search paths, then embedded data.
    std::string tex = d.getString("textureFileName");
    Texture* t = nullptr;
    if (!tex.empty() && !isPlainRelativePath(tex)) {
        ENG_WARN("ParticleSystem: texture name '%s' in '%s' is not a plain relative name", tex.c_str(), plistPath.c_str());
    } else if (!tex.empty()) {
        std::string beside = folderOf(plistPath) + tex;
        if (FileUtils::getInstance()->isFileExist(beside)) t = TextureCache::getInstance()->addImage(beside);
        if (!t && FileUtils::getInstance()->isFileExist(tex)) t = TextureCache::getInstance()->addImage(tex);
    }
    if (!t) {
        std::string data = d.getString("textureImageData");
        if (!data.empty()) {
            std::vector<uint8_t> raw, image;
            if (decodeBase64(data, &raw, kMaxEmbeddedImageBytes) == Base64Status::Ok && !raw.empty()) {
                // Usually zlib or gzip data; otherwise the image file itself.
                if (!inflateBytes(raw, InflateFormat::Either, kMaxEmbeddedImageBytes, &image).ok()) image = raw;
                // The plist path is part of the name, so embedded images with the same file name
                // in different plists stay apart.
                t = TextureCache::getInstance()->addImageFromEncodedData(plistPath + "#" + tex, std::move(image));
            }
        }
    }
    if (!t) {
        if (!tex.empty()) ENG_WARN("ParticleSystem: texture '%s' of '%s' not found; using a plain dot", tex.c_str(), plistPath.c_str());
        t = defaultParticleTexture();
    }
    texture_ = t;
    return true;
}

void ParticleSystem::setTexture(Texture* t) { texture_ = t ? t : defaultParticleTexture(); }

void ParticleSystem::setBlendAdditive(bool additive) {
    blend_ = additive ? BlendFunc::additive() : BlendFunc::alphaNonPremultiplied();
}

// Gives -1 to 1, so "value + variance * rnd()" spreads both ways: life 2 with variance 0.5 gives
// 1.5 to 2.5 seconds.
float ParticleSystem::rnd() { return std::uniform_real_distribution<float>(-1.f, 1.f)(rng_); }

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void ParticleSystem::addParticle() {
    Particle p;
    p.timeToLive = std::max(0.f, life_ + lifeVar_ * rnd());
    p.pos = sourcePosition_ + Vec2(posVar_.x * rnd(), posVar_.y * rnd());
    // For Free particles this is the emitter's world position at birth, which draw() needs to
    // leave them behind when the emitter moves.
    p.startPos = positionType_ == PositionType::Free ? convertToWorldSpace(Vec2{}) : position_;
    Color4F s = clampColor(Color4F(startColor_.r + startColorVar_.r * rnd(), startColor_.g + startColorVar_.g * rnd(),
                                   startColor_.b + startColorVar_.b * rnd(), startColor_.a + startColorVar_.a * rnd()));
    Color4F e = clampColor(Color4F(endColor_.r + endColorVar_.r * rnd(), endColor_.g + endColorVar_.g * rnd(),
                                   endColor_.b + endColorVar_.b * rnd(), endColor_.a + endColorVar_.a * rnd()));
    p.color = s;
    // Turns a total change into a change per second: growing from 10 to 30 over 2 seconds gives
    // 10. A lifespan of 0 gives 0 instead of a division by zero, and update() then drops the
    // particle.
    float inv = p.timeToLive > 0 ? 1.f / p.timeToLive : 0.f;
    p.deltaColor = Color4F((e.r - s.r) * inv, (e.g - s.g) * inv, (e.b - s.b) * inv, (e.a - s.a) * inv);
    float ss = std::max(0.f, startSize_ + startSizeVar_ * rnd());
    p.size = ss;
    if (endSize_ == kStartSizeEqualToEnd) p.deltaSize = 0;
    else p.deltaSize = (std::max(0.f, endSize_ + endSizeVar_ * rnd()) - ss) * inv;
    float spin0 = startSpin_ + startSpinVar_ * rnd(), spin1 = endSpin_ + endSpinVar_ * rnd();
    p.rotation = spin0;
    p.deltaRotation = (spin1 - spin0) * inv;
    float a = degToRad(angle_ + angleVar_ * rnd());
    if (mode_ == Mode::Gravity) {
        p.dir = Vec2(std::cos(a), std::sin(a)) * (speed_ + speedVar_ * rnd());
        p.radialAccel = radialAccel_ + radialAccelVar_ * rnd();
        p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * rnd();
    } else {
        float r0 = startRadius_ + startRadiusVar_ * rnd();
        p.radius = r0;
        p.deltaRadius = endRadius_ == kStartRadiusEqualToEnd ? 0.f : (endRadius_ + endRadiusVar_ * rnd() - r0) * inv;
        p.angle = a;
        // Holds radians per second despite its name, to match p.angle.
        p.degreesPerSecond = degToRad(rotatePerSecond_ + rotatePerSecondVar_ * rnd());
        // Replaces the position chosen above, so the position variance has no effect in this mode.
        // Angle 0 with radius 50 starts at (-50, 0) from the source.
        p.pos = sourcePosition_ + Vec2(-std::cos(p.angle), -std::sin(p.angle)) * p.radius;
    }
    particles_.push_back(p);
    ++emitted_;
}

void ParticleSystem::update(float dt) {
    // Written as !(dt >= 0) so that NaN is caught along with negative steps.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    if (active_ && emissionRate_ > 0) {
        // This is the interval between particles in seconds: an emissionRate_ of 50 gives 0.02.
        const float rate = 1.f / emissionRate_;
        // No time is saved up while the system is full; otherwise a burst would follow as soon as
        // places came free.
        if (int(particles_.size()) < total_) emitCounter_ += dt;
        // The small slack keeps rounding from delaying a particle by a frame when the frame time
        // nearly equals the interval. It can leave the counter just below zero, which is reset
        // after the loop.
        while (int(particles_.size()) < total_ && emitCounter_ >= rate * (1.f - 1e-4f)) {
            addParticle();
            emitCounter_ -= rate;
        }
        if (emitCounter_ < 0) emitCounter_ = 0;
        elapsed_ += dt;
        if (duration_ != kDurationInfinity && elapsed_ >= duration_) stopSystem();
    } else if (active_) {
        // The duration runs even with no emission, so a finite system still stops and can remove
        // itself.
        elapsed_ += dt;
        if (duration_ != kDurationInfinity && elapsed_ >= duration_) stopSystem();
    }
    // Survivors move down over the dead and keep their order: if index 1 of 4 dies, 2 moves to 1
    // and 3 to 2, and the resize cuts the tail.
    size_t live = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) continue;
        if (mode_ == Mode::Gravity) {
            // Points away from the node's origin, not from sourcePosition_. The tangent is this
            // direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
            Vec2 radial = p.pos.normalized();
            Vec2 tangential(-radial.y, radial.x);
            Vec2 acc = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
            p.dir += acc * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            // Stops at the centre; a negative radius would carry the particle out on the other
            // side.
            p.radius = std::max(0.f, p.radius + p.deltaRadius * dt);
            p.pos = sourcePosition_ + Vec2(-std::cos(p.angle), -std::sin(p.angle)) * p.radius;
        }
        p.color = clampColor(Color4F(p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                                     p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt));
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        if (live != i) particles_[live] = p;
        ++live;
    }
    particles_.resize(live);
    // Must stay last: removal may release the final reference to this object, so no member may be
    // touched afterwards.
    if (!active_ && particles_.empty() && autoRemove_ && parent_) {
        unscheduleUpdate();
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& m) {
    if (particles_.empty() || !texture_) return;
    const float op = getDisplayedOpacity() / 255.f;
    // A source factor of One does not apply alpha while blending, so the colour is multiplied
    // here: full red at alpha 0.5 becomes 127.
    const bool premul = blend_.src == BlendFactor::One;
    Vec2 worldNow = m.apply(Vec2{});
    // Each batch reuses the buffers and numbers its vertices from 0: 40000 particles draw as
    // 16000, 16000 and 8000.
    for (size_t first = 0; first < particles_.size(); first += kParticlesPerDraw) {
        size_t n = std::min(kParticlesPerDraw, particles_.size() - first);
        verts_.resize(n * 4);
        indices_.resize(n * 6);
        for (size_t k = 0; k < n; ++k) {
            const Particle& p = particles_[first + k];
            Vec2 c = m.apply(p.pos);
            // Swaps the emitter's present position for the one at birth. If it moved from x = 100
            // to 130, a particle at local x = 5 maps to 135 and is corrected to 105.
            if (positionType_ == PositionType::Free) c += p.startPos - worldNow;
            float half = p.size * 0.5f;
            // Half-axes are transformed as vectors, without translation, so the node's scale and
            // rotation shape the quad around its centre.
            Vec2 ax = m.applyVector(Vec2(half, 0)), ay = m.applyVector(Vec2(0, half));
            if (p.rotation != 0) {
                float r = -degToRad(p.rotation);  // positive spin turns clockwise
                ax = ax.rotated(r);
                ay = ay.rotated(r);
            }
            float a = clampf(p.color.a * op, 0, 1);
            float mul = premul ? a : 1.f;
            Color4B col(uint8_t(p.color.r * mul * 255), uint8_t(p.color.g * mul * 255), uint8_t(p.color.b * mul * 255),
                        uint8_t(a * 255));
            Vertex* v = &verts_[k * 4];
            // The corners run -ax-ay, +ax-ay, -ax+ay, +ax+ay. The two triangles 0-1-2 and 2-1-3
            // share the diagonal 1-2.
            v[0] = {c - ax - ay, col, {0, 1}};
            v[1] = {c + ax - ay, col, {1, 1}};
            v[2] = {c - ax + ay, col, {0, 0}};
            v[3] = {c + ax + ay, col, {1, 0}};
            // The highest index in a full batch is 15999 * 4 + 3 = 63999, which fits 16 bits.
            // Raising kParticlesPerDraw above 16384 would wrap it.
            uint16_t b = uint16_t(k * 4);
            uint16_t* ix = &indices_[k * 6];
            ix[0] = b; ix[1] = uint16_t(b + 1); ix[2] = uint16_t(b + 2);
            ix[3] = uint16_t(b + 2); ix[4] = uint16_t(b + 1); ix[5] = uint16_t(b + 3);
        }
        renderer.drawTriangles(texture_.get(), verts_.data(), verts_.size(), indices_.data(), indices_.size(), blend_);
    }
}

}  // namespace eng
