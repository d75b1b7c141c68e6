// Scene node that plays and draws one skeleton instance.
//
// The skeleton's origin sits at the node's position (content size zero); the node's scale,
// rotation, colour and opacity apply to the whole skeleton (a negative x scale mirrors it).
// Each frame update(dt) advances the animation state by dt times the node's time scale,
// poses the skeleton and updates its world transform; draw() sends region and mesh
// attachments to the renderer in the skeleton's drawing order, batched by texture and blend.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

namespace eng {

class Texture;
class SkeletonNode;

// Hears a skeleton node's start, end, complete and event notifications with the node they
// came from (see SkeletonNode::setSkeletonListener).
class SkeletonListener {
public:
    virtual void skeletonStarted(SkeletonNode&, skel::TrackEntry&) {}
    virtual void skeletonEnded(SkeletonNode&, skel::TrackEntry&) {}
    virtual void skeletonCompleted(SkeletonNode&, skel::TrackEntry&, int /*loopCount*/) {}
    virtual void skeletonEvent(SkeletonNode&, skel::TrackEntry&, const skel::Event&) {}

protected:
    ~SkeletonListener() = default;
};

class SkeletonNode : public Node, private skel::AnimationStateListener {
public:
    // Null (logged) when `data` is null. The skeleton starts at the setup pose wearing the skin
    // of that name (empty: the default skin only), as setSkin(skin) and setSlotsToSetupPose()
    // would leave it; an unknown skin is reported and the default skin stays.
    static SkeletonNode* createWithData(std::shared_ptr<const skel::SkeletonData> data, std::string_view skin = {});
    // Loads both files through FileUtils, parsed once while they are unchanged
    // (SkeletonData::loadShared).
    static SkeletonNode* createWithFiles(const std::string& jsonPath, const std::string& atlasPath, float scale = 1.0f);
    bool initWithData(std::shared_ptr<const skel::SkeletonData> data, std::string_view skin = {});

    skel::Skeleton& getSkeleton() { return *skeleton_; }
    const skel::Skeleton& getSkeleton() const { return *skeleton_; }
    skel::AnimationState& getState() { return *state_; }
    const skel::SkeletonData& getSkeletonData() const { return skeleton_->data(); }
    const std::shared_ptr<const skel::SkeletonData>& getSharedData() const { return skeleton_->sharedData(); }

    // Animation shortcuts (see AnimationState).
    skel::TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    skel::TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    skel::TrackEntry* getCurrent(int track = 0) const { return state_->getCurrent(track); }
    void clearTrack(int track = 0) { state_->clearTrack(track); }
    void clearTracks() { state_->clearTracks(); }
    void setMix(const std::string& from, const std::string& to, float seconds) { state_->setMix(from, to, seconds); }
    void setDefaultMix(float seconds) { state_->setDefaultMix(seconds); }
    // Multiplies the frame time given to the animation state.
    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }

    void setStartListener(skel::EntryListener l) { state_->setStartListener(std::move(l)); }
    void setEndListener(skel::EntryListener l) { state_->setEndListener(std::move(l)); }
    void setCompleteListener(skel::CompleteListener l) { state_->setCompleteListener(std::move(l)); }
    void setEventListener(skel::EventListener l) { state_->setEventListener(std::move(l)); }
    // One listener for all four, heard after the functions above and held weakly: once
    // `owner` (the object the listener is part of) is destroyed nothing is called. Replaces
    // the previous one; null clears it. Nothing is allocated per listener.
    void setSkeletonListener(Ref* owner, SkeletonListener* listener);

    // Skeleton shortcuts.
    bool setSkin(const std::string& name) { return skeleton_->setSkin(name); }
    bool setAttachment(const std::string& slot, const std::string& name) { return skeleton_->setAttachment(slot, name); }
    skel::Bone* findBone(const std::string& name) const { return skeleton_->findBone(name); }
    skel::Slot* findSlot(const std::string& name) const { return skeleton_->findSlot(name); }
    skel::Bone* requireBone(const std::string& name) const { return skeleton_->requireBone(name); }
    skel::Slot* requireSlot(const std::string& name) const { return skeleton_->requireSlot(name); }
    void setToSetupPose() { skeleton_->setToSetupPose(); }
    void setBonesToSetupPose() { skeleton_->setBonesToSetupPose(); }
    void setSlotsToSetupPose() { skeleton_->setSlotsToSetupPose(); }
    void updateWorldTransform() { skeleton_->updateWorldTransform(); }
    // Shows a whole texture in the slot (see Skeleton::setSlotTexture); false when the slot or
    // the texture is missing.
    bool setSlotTexture(const std::string& slot, Texture* texture);
    bool setSlotTexture(const std::string& slot, const std::string& imagePath);

    // Skeleton space to the node's parent space and to world space.
    Vec2 skeletonToParent(Vec2 p) const { return getNodeToParentTransform().apply(p); }
    Vec2 skeletonToWorld(Vec2 p) const { return getNodeToWorldTransform().apply(p); }

    // Texture colours already multiplied by alpha (chooses the blend functions).
    void setPremultipliedAlpha(bool on) { premultipliedAlpha_ = on; }
    bool isPremultipliedAlpha() const { return premultipliedAlpha_; }
    // One blend function for every slot in place of the slots' own (hit flashes); cleared by
    // clearBlendFuncOverride.
    void setBlendFuncOverride(BlendFunc blend) { blendOverride_ = blend; hasBlendOverride_ = true; }
    void clearBlendFuncOverride() { hasBlendOverride_ = false; }
    bool hasBlendFuncOverride() const { return hasBlendOverride_; }
    BlendFunc getBlendFuncOverride() const { return blendOverride_; }

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    SkeletonNode() = default;

private:
    Texture* textureFor(const std::string& path);
    SkeletonListener* heldListener() const { return listenerOwner_.get() ? listener_ : nullptr; }
    void animationStarted(skel::TrackEntry& e) override;
    void animationEnded(skel::TrackEntry& e) override;
    void animationCompleted(skel::TrackEntry& e, int loopCount) override;
    void animationEvent(skel::TrackEntry& e, const skel::Event& event) override;

    // Held in the node (no allocation of their own); set by initWithData. The lookups above
    // hand out changeable bones and slots from a const node, as they did when it held a pointer.
    mutable std::optional<skel::Skeleton> skeleton_;
    std::optional<skel::AnimationState> state_;
    float timeScale_ = 1.0f;
    bool premultipliedAlpha_ = false;
    bool hasBlendOverride_ = false;
    BlendFunc blendOverride_;
    // The textures the slots show, by path (null entries: known missing). A skeleton shows a
    // page or two and a few costume images, so a list is searched.
    struct KnownTexture {
        std::string path;
        RefPtr<Texture> texture;
    };
    skel::PooledVector<KnownTexture> textures_;
    void keepTexture(const std::string& path, Texture* texture);
    WeakRef<Ref> listenerOwner_;
    SkeletonListener* listener_ = nullptr;
};

}  // namespace eng
