// Skeletons on the battle map are made from the world's skeleton cache: the data of a file
// pair is taken from the cache, else loaded and cached. Names read from tables join their
// folder only when they are plain relative names; each (folder, json, atlas) is checked and
// joined once and kept (clearUnitSkeletonPaths, also run by the director's purge).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/base/Math.h"

namespace eng {
class SkeletonNode;
}
class UnitWorld;

constexpr const char* kCharEffectFolder = "Res/effects/char_effect/";
constexpr const char* kSkillEffectFolder = "Res/effects/skill_effect/";

// A skeleton of folder + json with folder + atlas, or null (missing files, names that are not
// plain relative names, no world). The missing lookup is reported. It starts at the setup pose
// wearing `skin` (see SkeletonNode::createWithData).
eng::SkeletonNode* createWorldSkeleton(UnitWorld* world, std::string_view folder, const std::string& json,
                                       const std::string& atlas, std::string_view skin = {});
// A skill effect skeleton by name (any file extension is cut): name.json and name.atlas.
eng::SkeletonNode* createSkillEffectSkeleton(UnitWorld* world, const std::string& name);
// Plays the animation when the skeleton has it (a missing name is reported, nothing plays).
bool playSkeletonAnimation(eng::SkeletonNode* skeleton, const std::string& name, bool loop);

// Forgets the checked and joined file names kept by createWorldSkeleton; how many it keeps.
void clearUnitSkeletonPaths();
std::size_t unitSkeletonPathCount();
