// A skeleton instance: the posable bones and slots of one shared SkeletonData.
//
// Coordinates are the skeleton's own space (y up, the skeleton's origin at (x, y)); the scene
// node that shows a skeleton maps that space into the scene. Call updateWorldTransform() after
// changing bones (or applying animations) and before reading world positions, attachment
// vertices or bounding boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/SmallObjectPool.h"
#include "engine/skeleton/SkeletonData.h"

namespace eng::skel {

class Skeleton;

// The lists a skeleton and its animation state keep: every unit makes several skeletons, so
// their blocks come from the engine's small-object pool (large ones go to the system).
template <class T>
using PooledVector = std::vector<T, pool::Allocator<T>>;

class Bone {
public:
    Bone(const BoneData& data, Skeleton& skeleton, Bone* parent);
    const BoneData& data() const { return data_; }
    const std::string& name() const { return data_.name; }
    Bone* parent() const { return parent_; }
    std::span<Bone* const> children() const;
    Skeleton& skeleton() const { return skeleton_; }

    // Local transform, relative to the parent (degrees for angles).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    void setToSetupPose();

    // World transform (skeleton space): worldX = a * localX + b * localY + worldX0.
    float a() const { return a_; }
    float b() const { return b_; }
    float c() const { return c_; }
    float d() const { return d_; }
    float worldX() const { return worldX_; }
    float worldY() const { return worldY_; }
    Vec2 worldPosition() const { return {worldX_, worldY_}; }
    float worldRotationX() const;  // degrees
    float worldRotationY() const;
    float worldScaleX() const;
    float worldScaleY() const;
    Vec2 localToWorld(Vec2 local) const { return {a_ * local.x + b_ * local.y + worldX_, c_ * local.x + d_ * local.y + worldY_}; }
    Vec2 worldToLocal(Vec2 world) const;

    void updateWorldTransform();

    // A copy of `other` (pose, world transform, place in the list of children) for `skeleton`
    // (Skeleton's copy of its data's kept skeleton).
    Bone(const Bone& other, Skeleton& skeleton, Bone* parent);

private:
    friend class Skeleton;
    const BoneData& data_;
    Skeleton& skeleton_;
    Bone* parent_;
    uint32_t firstChild_ = 0, childCount_ = 0;  // in the skeleton's list of children
    float a_ = 1, b_ = 0, c_ = 0, d_ = 1, worldX_ = 0, worldY_ = 0;
};

class Slot {
public:
    Slot(const SlotData& data, Bone& bone) : data_(data), bone_(bone) { color = data.color; }
    const SlotData& data() const { return data_; }
    const std::string& name() const { return data_.name; }
    Bone& bone() const { return bone_; }
    Color4F color;

    const Attachment* attachment() const { return attachment_; }
    // The skin key the attachment was found under (what attachment timelines and skins use).
    const std::string& attachmentName() const { return *attachmentName_; }

    // A copy of `other` (colour, attachment) on `bone`.
    Slot(const Slot& other, Bone& bone);
    Slot(const Slot& other) : Slot(other, other.bone_) {}
    Slot& operator=(const Slot&) = delete;

private:
    friend class Skeleton;
    const SlotData& data_;
    Bone& bone_;
    const Attachment* attachment_ = nullptr;
    // The key is most often a name the data holds (a setup name, a timeline key): it is
    // pointed at, not copied. Other names are copied into ownName_.
    static inline const std::string kNoName{};
    const std::string* attachmentName_ = &kNoName;
    std::string ownName_;
    void keepName(const std::string& dataName) { attachmentName_ = &dataName; }
    void copyName(std::string_view name);
    void clearName() { attachmentName_ = &kNoName; }
};

// A bounding-box polygon in skeleton space.
struct BoundingBoxPolygon {
    const Slot* slot = nullptr;
    const BoundingBoxAttachment* attachment = nullptr;
    std::vector<Vec2> points;
};

class Skeleton {
public:
    // At the setup pose wearing `skin` (one of the data's skins, or null for the default skin
    // only): the same as setSkin(skin) and setSlotsToSetupPose() after making it without one.
    // Copied from the data's kept skeleton at that pose (SkeletonData::setupPrototype) when
    // the data has one for the skin, else built as below.
    explicit Skeleton(std::shared_ptr<const SkeletonData> data, const Skin* skin = nullptr);
    // The same, built bone by bone and slot by slot and posed (what the kept skeleton is made by).
    struct Built {};
    Skeleton(Built, std::shared_ptr<const SkeletonData> data, const Skin* skin = nullptr);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData& data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }

    // In the data's order (a parent before its children).
    std::span<Bone> bones() { return bones_; }
    std::span<const Bone> bones() const { return bones_; }
    std::span<Slot> slots() { return slots_; }
    std::span<const Slot> slots() const { return slots_; }
    // Slots in drawing order (back to front).
    PooledVector<Slot*>& drawOrder() { return drawOrder_; }
    const PooledVector<Slot*>& drawOrder() const { return drawOrder_; }
    Bone* rootBone() { return bones_.empty() ? nullptr : &bones_.front(); }
    const Bone* rootBone() const { return bones_.empty() ? nullptr : &bones_.front(); }

    // Quiet lookups (null / -1 where the skeleton has no such bone or slot: absence is normal).
    Bone* findBone(std::string_view name);
    const Bone* findBone(std::string_view name) const;
    Slot* findSlot(std::string_view name);
    const Slot* findSlot(std::string_view name) const;
    int findSlotIndex(std::string_view name) const;
    // The same for names the caller needs: a miss is reported (once per name, with the file).
    Bone* requireBone(std::string_view name);
    Slot* requireSlot(std::string_view name);

    // Skins. setSkin(name) returns false (reported; nothing changes) for an unknown name; an empty
    // name or null clears the skin (only the default skin remains). Slots showing an
    // attachment switch to the new skin's attachment of the same name, or the default skin's;
    // slots that had none (first skin set) take their setup attachment from the new skin.
    bool setSkin(std::string_view name);
    void setSkin(const Skin* skin);
    const Skin* skin() const { return skin_; }

    // The attachment of that name for the slot: current skin first, then the default skin.
    const Attachment* getAttachment(std::string_view slotName, std::string_view attachmentName) const;
    const Attachment* getAttachment(int slotIndex, std::string_view attachmentName) const;
    // Shows that attachment in the slot (empty name: none). False (reported) when the slot or
    // the attachment does not exist; nothing changes then.
    bool setAttachment(std::string_view slotName, std::string_view attachmentName);
    // Puts `attachment` (null for none) in the slot under the key `name`.
    void setSlotAttachment(Slot& slot, const Attachment* attachment, std::string_view name);
    // The same for a key this skeleton's data holds (a setup name, a timeline key): the slot
    // refers to it in place of a copy.
    void setSlotAttachmentOfData(Slot& slot, const Attachment* attachment, const std::string& dataName);

    // Replaces the slot's attachment by a region that shows a whole texture file: size =
    // `size`, texture coordinates 0..1, position and rotation of the slot's current region
    // attachment (0 without one), scale 1. The region is owned by this skeleton. False when
    // the slot does not exist.
    bool setSlotTexture(std::string_view slotName, const std::string& texturePath, Size size);

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Setup attachment of one slot, from the skins.
    void setSlotToSetupAttachment(Slot& slot);
    void updateWorldTransform();
    // Brings `bone` (one of ours) and its parents up to date and leaves the other bones as they
    // are: for reading one bone's place on a skeleton posed since it last changed.
    void updateWorldTransform(Bone& bone);

    // Placement of the root and mirroring.
    float x = 0, y = 0;
    bool flipX = false, flipY = false;
    float scaleX() const { return flipX ? -1.0f : 1.0f; }
    float scaleY() const { return flipY ? -1.0f : 1.0f; }
    // Tint multiplied into every slot's colour when drawn.
    Color4F color;

    // The slot's current attachment as a polygon, when it is a bounding box; false otherwise
    // (unknown slot, no attachment, another kind of attachment).
    bool getBoundingBox(std::string_view slotName, std::vector<Vec2>* out) const;
    // Every visible bounding box, in drawing order.
    std::vector<BoundingBoxPolygon> getBoundingBoxes() const;
    // Axis-aligned box around every region and mesh currently shown (empty rect when none).
    Rect getBounds() const;

private:
    friend class Bone;
    std::shared_ptr<const SkeletonData> data_;
    // One block each, sized once: bones, slots and the lists below point into them.
    PooledVector<Bone> bones_;
    PooledVector<Slot> slots_;
    PooledVector<Bone*> boneChildren_;  // every bone's children, bone by bone
    PooledVector<Slot*> drawOrder_;
    const Skin* skin_ = nullptr;
    // Every slot shows its setup attachment for the current skin (nothing changed them since
    // the last setSlotsToSetupPose): a new skeleton given its skin is not looked up twice.
    bool attachmentsAtSetup_ = false;
    // Puts every slot at its setup attachment for the current skin.
    void showSetupAttachments();
    void build();
    // Bones, slots, children and drawing order of `prototype` (same data), links moved to ours.
    void copyFrom(const Skeleton& prototype);
    // Regions made at run time from texture files, at most one per slot index (few slots
    // take one, so a list is searched).
    PooledVector<std::pair<int, std::unique_ptr<RegionAttachment>>> runtimeRegions_;
    const RegionAttachment* runtimeRegion(int slotIndex) const;
};

}  // namespace eng::skel
