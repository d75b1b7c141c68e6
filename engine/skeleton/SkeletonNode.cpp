/*
 * Plays one skeleton in the scene: update() advances the animation state, poses the skeleton from
 * it and refreshes the world transform, and draw() turns the slots' attachments into triangle
 * batches. The animation and skeleton calls need a successful initWithData(), because both
 * optionals are empty before it. Slots refer to textures by path, and the node keeps a list from
 * path to texture that setSlotTexture() and draw() both fill. Notifications from the state come
 * back to the node, which passes them to its one listener while the listener's owner is alive.
 */
#include "engine/skeleton/SkeletonNode.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace eng {

using namespace skel;

SkeletonNode* SkeletonNode::createWithData(std::shared_ptr<const SkeletonData> data, std::string_view skin) {
    auto* node = new SkeletonNode();
    // A node that failed to initialise has not been given to autorelease() yet, so it is deleted
    // directly here.
    if (!node->initWithData(std::move(data), skin)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonNode* SkeletonNode::createWithFiles(const std::string& jsonPath, const std::string& atlasPath, float scale) {
    auto data = SkeletonData::loadShared(jsonPath, atlasPath, scale);
    if (!data) return nullptr;
    return createWithData(std::move(data));
}

bool SkeletonNode::initWithData(std::shared_ptr<const SkeletonData> data, std::string_view skin) {
    if (!data) {
        ENG_ERROR("skeleton node: no skeleton data");
        return false;
    }
    if (!Node::init()) return false;
    const Skin* worn = nullptr;
    // An unknown skin is reported but does not fail the call: worn stays null, the same as for an
    // empty name.
    if (!skin.empty()) {
        worn = data->findSkin(skin);
        if (!worn) data->reportMissing(LookupKind::Skin, skin);
    }
    skeleton_.emplace(data, worn);
    state_.emplace(data);
    // A listener set before initialisation found no state to attach to, so it is connected here.
    if (listener_) state_->setListener(this);
    scheduleUpdate();
    return true;
}

TrackEntry* SkeletonNode::setAnimation(int track, const std::string& name, bool loop) {
    return state_->setAnimation(track, name, loop);
}

TrackEntry* SkeletonNode::addAnimation(int track, const std::string& name, bool loop, float delay) {
    return state_->addAnimation(track, name, loop, delay);
}

bool SkeletonNode::setSlotTexture(const std::string& slot, Texture* texture) {
    if (!texture) return false;
    // The skeleton is given only the path and size, so the texture object is recorded first for
    // draw() to find under that path. The record stays even if the slot turns out to be missing.
    keepTexture(texture->getPath(), texture);
    return skeleton_->setSlotTexture(slot, texture->getPath(), texture->getContentSize());
}

// Keeps one entry per path: a known path gets its texture replaced in place, so searches meet the
// newest one. A null texture is stored too and marks the path as missing.
void SkeletonNode::keepTexture(const std::string& path, Texture* texture) {
    for (KnownTexture& known : textures_) {
        if (known.path != path) continue;
        known.texture = texture;
        return;
    }
    textures_.push_back({path, RefPtr<Texture>(texture)});
}

bool SkeletonNode::setSlotTexture(const std::string& slot, const std::string& imagePath) {
    // Checking the slot first avoids loading an image for a slot that does not exist. A failed
    // load arrives at the other overload as null and returns false there.
    if (!skeleton_->findSlot(slot)) return false;
    return setSlotTexture(slot, TextureCache::getInstance()->addImage(imagePath));
}

void SkeletonNode::setSkeletonListener(Ref* owner, SkeletonListener* listener) {
    // Half a pair counts as none, so a listener is never kept without an owner to watch.
    if (!owner || !listener) owner = nullptr, listener = nullptr;
    listenerOwner_.reset(owner);
    listener_ = listener;
    if (state_) state_->setListener(listener ? this : nullptr);
}

void SkeletonNode::animationStarted(TrackEntry& e) {
    // The owner is checked again at every notification; once it is gone heldListener() gives null
    // and the raw listener pointer is not used.
    if (SkeletonListener* l = heldListener()) l->skeletonStarted(*this, e);
}

void SkeletonNode::animationEnded(TrackEntry& e) {
    if (SkeletonListener* l = heldListener()) l->skeletonEnded(*this, e);
}

void SkeletonNode::animationCompleted(TrackEntry& e, int loopCount) {
    if (SkeletonListener* l = heldListener()) l->skeletonCompleted(*this, e, loopCount);
}

void SkeletonNode::animationEvent(TrackEntry& e, const skel::Event& event) {
    if (SkeletonListener* l = heldListener()) l->skeletonEvent(*this, e, event);
}

void SkeletonNode::update(float dt) {
    if (!skeleton_) return;
    // Listeners run inside state_->update(), and the lines after it still use the state and the
    // skeleton, so the node must outlive the whole call.
    RefPtr<SkeletonNode> keep(this);  // a listener may remove this node
    state_->update(dt * timeScale_);
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

// Looks in the node's own list, then in the cache, then loads. The result is kept even when null,
// so a missing image is not loaded again on each draw; setSlotTexture() can still replace that
// entry.
Texture* SkeletonNode::textureFor(const std::string& path) {
    if (path.empty()) return nullptr;
    for (const KnownTexture& known : textures_)
        if (known.path == path) return known.texture.get();
    TextureCache* cache = TextureCache::getInstance();
    Texture* t = cache->getTextureForKey(path);
    if (!t) t = cache->addImage(path);  // logs when missing
    keepTexture(path, t);
    return t;
}

namespace {

BlendFunc blendFor(SlotBlend blend, bool pma) {
    switch (blend) {
        // With premultiplied colours alpha is already in the source, so multiplying by SrcAlpha
        // again would darken it.
        case SlotBlend::Additive: return {pma ? BlendFactor::One : BlendFactor::SrcAlpha, BlendFactor::One};
        case SlotBlend::Multiply: return {BlendFactor::DstColor, BlendFactor::OneMinusSrcAlpha};
        case SlotBlend::Screen: return {BlendFactor::One, BlendFactor::OneMinusSrcColor};
        case SlotBlend::Normal: break;
    }
    return pma ? BlendFunc::alphaPremultiplied() : BlendFunc::alphaNonPremultiplied();
}

// Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255. The
// clamp keeps the cast in range.
uint8_t toByte(float v) { return static_cast<uint8_t>(clampf(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

void SkeletonNode::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!skeleton_) return;
    std::vector<Vertex> verts;
    std::vector<uint16_t> indices;
    const Texture* batchTexture = nullptr;
    BlendFunc batchBlend;
    auto flush = [&]() {
        // The first flush finds no indices and draws nothing, so the null starting texture never
        // reaches the renderer.
        if (!indices.empty()) renderer.drawTriangles(batchTexture, verts.data(), verts.size(), indices.data(), indices.size(), batchBlend);
        verts.clear();
        indices.clear();
    };

    const Color4F& sc = skeleton_->color;
    const Color3B& nc = getDisplayedColor();
    const float nodeAlpha = getDisplayedOpacity() / 255.0f;
    std::vector<float> world;
    // Two triangles over four corners, sharing corners 0 and 2.
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};

    for (const Slot* slot : skeleton_->drawOrder()) {
        const Attachment* att = slot->attachment();
        if (!att) continue;
        const float* uvs = nullptr;
        const uint16_t* tris = nullptr;
        size_t triCount = 0;
        const Color4F* attColor = nullptr;
        const std::string* texturePath = nullptr;
        if (att->type() == AttachmentType::Region) {
            const auto* r = static_cast<const RegionAttachment*>(att);
            // Four corners of x and y. The buffer is reused from slot to slot, and its size later
            // gives the vertex count.
            world.resize(8);
            r->computeWorldVertices(slot->bone(), world.data());
            uvs = r->uvs();
            tris = kQuad;
            triCount = 6;
            attColor = &r->color;
            texturePath = &r->region.texturePath;
        } else if (att->type() == AttachmentType::Mesh) {
            const auto* m = static_cast<const MeshAttachment*>(att);
            m->computeWorldVertices(*slot, world);
            // The vertex loop reads one uv pair per world position, so a shorter uv list would be
            // read past its end.
            if (m->uvs.size() < world.size()) continue;
            uvs = m->uvs.data();
            tris = m->triangles.data();
            triCount = m->triangles.size();
            attColor = &m->color;
            texturePath = &m->region.texturePath;
        } else {
            continue;
        }
        Texture* tex = textureFor(*texturePath);
        if (!tex || triCount == 0) continue;
        const size_t n = world.size() / 2;
        if (n > 65535) continue;

        float a = sc.a * slot->color.a * attColor->a * nodeAlpha;
        if (a <= 0) continue;
        float r = sc.r * slot->color.r * attColor->r * (nc.r / 255.0f);
        float g = sc.g * slot->color.g * attColor->g * (nc.g / 255.0f);
        float b = sc.b * slot->color.b * attColor->b * (nc.b / 255.0f);
        const bool pma = premultipliedAlpha_ || tex->hasPremultipliedAlpha();
        if (pma) {
            r *= a;
            g *= a;
            b *= a;
        }
        Color4B color{toByte(r), toByte(g), toByte(b), toByte(a)};
        BlendFunc blend = hasBlendOverride_ ? blendOverride_ : blendFor(slot->data().blend, pma);

        // Indices are 16 bits wide, so a batch stops at 65535 vertices: with 65532 held, a quad
        // would make 65536 and starts a new batch.
        if (tex != batchTexture || !(blend == batchBlend) || verts.size() + n > 65535) {
            flush();
            batchTexture = tex;
            batchBlend = blend;
        }
        // Taken after a possible flush, so it counts from the current batch. For a second quad it
        // is 4, giving indices 4, 5, 6, 6, 7, 4.
        const auto base = static_cast<uint16_t>(verts.size());
        for (size_t i = 0; i < n; ++i) {
            Vertex v;
            v.pos = nodeToWorld.apply(Vec2{world[i * 2], world[i * 2 + 1]});
            v.color = color;
            v.uv = {uvs[i * 2], uvs[i * 2 + 1]};
            verts.push_back(v);
        }
        for (size_t i = 0; i < triCount; ++i) indices.push_back(static_cast<uint16_t>(base + tris[i]));
    }
    // The loop flushes only when a batch changes, so the last one is still waiting here.
    flush();
}

}  // namespace eng
