/*
 * Works out where a slot's bounding box lies from the skin's raw vertices, the slot bone's world
 * position and the skeleton's scale, and changes the texture a slot shows. One function collects
 * the vertices and another places them, so the output of the first can be handed to the centre
 * calculation; the hit-box height does both in a single pass without a vector. Bone positions are
 * read as they stand, except in posePointHitBoxMaxY, which refreshes the slot's bone first.
 */
#include "data/util/SkeletonUtils.h"

#include <algorithm>
#include <limits>

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

using eng::Vec2;
using eng::skel::Skeleton;

// Appends without clearing, so the points of several boxes can be gathered in one vector.
void getDefaultSkinBoundingboxPoint(const Skeleton& skeleton, const std::string& slotName, const char* attachmentName,
                                    std::vector<Vec2>& points) {
    if (!attachmentName) return;
    const eng::skel::Skin* skin = skeleton.data().defaultSkin();
    int slot = skeleton.data().findSlotIndex(slotName);
    if (!skin || slot < 0) return;
    const eng::skel::Attachment* a = skin->getAttachment(slot, attachmentName);
    if (!a || a->type() != eng::skel::AttachmentType::BoundingBox) return;
    auto verts = static_cast<const eng::skel::BoundingBoxAttachment*>(a)->localVertices();
    points.insert(points.end(), verts.begin(), verts.end());
}

namespace {
// Only the bone's position is added; its rotation and scale do not affect the points. With the
// bone at (10, 20), a point (5, -4) and a skeleton scale of 2, the result is (30, 32).
bool placedPoints(const Skeleton& skeleton, const std::string& slotName, const std::vector<Vec2>& points,
                  std::vector<Vec2>& out) {
    const eng::skel::Slot* slot = skeleton.findSlot(slotName);
    if (!slot || points.empty()) return false;
    Vec2 bone = slot->bone().worldPosition();
    for (const Vec2& p : points) out.push_back({(bone.x + p.x) * skeleton.scaleX(), (bone.y + p.y) * skeleton.scaleY()});
    return true;
}
}  // namespace

// The middle of the extremes, not the average of the vertices: placed x values of 0, 1 and 10 give
// 5.
Vec2 getPolyBoundBoxCenterPoint(const Skeleton& skeleton, const std::string& slotName, const std::vector<Vec2>& points) {
    std::vector<Vec2> placed;
    if (!placedPoints(skeleton, slotName, points, placed)) return {};
    float minX = placed[0].x, maxX = minX, minY = placed[0].y, maxY = minY;
    for (const Vec2& p : placed) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {(minX + maxX) / 2, (minY + maxY) / 2};
}

namespace {
// The highest y of the "hit_box" box on the slot of that index (see getPointHitBoxMaxY).
float hitBoxMaxY(const Skeleton& skeleton, int slot) {
    // The same points as getDefaultSkinBoundingboxPoint and placedPoints give, walked in place.
    const eng::skel::Skin* skin = skeleton.data().defaultSkin();
    if (!skin || slot < 0 || static_cast<size_t>(slot) >= skeleton.slots().size()) return 0;
    const eng::skel::Attachment* a = skin->getAttachment(slot, "hit_box");
    if (!a || a->type() != eng::skel::AttachmentType::BoundingBox) return 0;
    const float boneY = skeleton.slots()[static_cast<size_t>(slot)].bone().worldY(), scaleY = skeleton.scaleY();
    bool any = false;
    // Starts at the lowest float so that a box lying wholly below zero gives its own negative top
    // instead of 0.
    float maxY = -std::numeric_limits<float>::max();
    static_cast<const eng::skel::BoundingBoxAttachment*>(a)->forEachLocalVertex([&](Vec2 p) {
        any = true;
        maxY = std::max(maxY, (boneY + p.y) * scaleY);
    });
    return any ? maxY : 0;
}
}  // namespace

float getPointHitBoxMaxY(const Skeleton& skeleton) {
    return hitBoxMaxY(skeleton, skeleton.data().findSlotIndex("hit_box"));
}

float posePointHitBoxMaxY(Skeleton& skeleton) {
    const int slot = skeleton.data().findSlotIndex("hit_box");
    // The index is checked here too, because the slot is used to reach its bone before hitBoxMaxY
    // makes the same check.
    if (slot < 0 || static_cast<size_t>(slot) >= skeleton.slots().size()) return 0;
    skeleton.updateWorldTransform(skeleton.slots()[static_cast<size_t>(slot)].bone());
    return hitBoxMaxY(skeleton, slot);
}

bool spSetTexture2D(Skeleton& skeleton, const std::string& texturePath, eng::Size pixelSize,
                    const std::string& slotName) {
    return skeleton.setSlotTexture(slotName, texturePath, pixelSize);
}

bool spSetTexture2D(Skeleton& skeleton, const eng::Texture* texture, const std::string& slotName) {
    if (!texture) {
        ENG_WARN("skeleton: no texture for slot '%s'", slotName.c_str());
        return false;
    }
    return skeleton.setSlotTexture(slotName, texture->getPath(), texture->getContentSize());
}
