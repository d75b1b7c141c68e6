// Helpers on skeletons' bounding boxes and slot textures (the engine's skeletal runtime).
#pragma once

#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/skeleton/Skeleton.h"

namespace eng {
class Texture;
}

// Appends the vertices of the bounding box `attachmentName` of the slot in the skin
// "default", in the skeleton's own space; nothing when the name is null or not found.
void getDefaultSkinBoundingboxPoint(const eng::skel::Skeleton& skeleton, const std::string& slotName,
                                    const char* attachmentName, std::vector<eng::Vec2>& points);
// Centre of the box around the points placed on the slot's bone (bone world position plus
// point, times the skeleton's x and y scale); (0, 0) without points or slot.
eng::Vec2 getPolyBoundBoxCenterPoint(const eng::skel::Skeleton& skeleton, const std::string& slotName,
                                     const std::vector<eng::Vec2>& points);
// The highest y, in the same terms, of the "hit_box" box of the slot "hit_box"; 0 without.
float getPointHitBoxMaxY(const eng::skel::Skeleton& skeleton);
// The same after bringing the bone of that slot and its parents up to date (the other bones
// stay as they are): for a skeleton posed since its bones last changed.
float posePointHitBoxMaxY(eng::skel::Skeleton& skeleton);
// Shows the whole texture in the slot (size in pixels, UVs 0..1, placement of the current
// attachment, scale 1); false when the slot does not exist.
bool spSetTexture2D(eng::skel::Skeleton& skeleton, const std::string& texturePath, eng::Size pixelSize,
                    const std::string& slotName);
// The same from a loaded texture (its path and pixel size); false for a null texture.
bool spSetTexture2D(eng::skel::Skeleton& skeleton, const eng::Texture* texture, const std::string& slotName);
inline void spSetSprite() {}
