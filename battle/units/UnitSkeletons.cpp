#include "battle/units/UnitSkeletons.h"

#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/skeleton/SkeletonNode.h"

eng::SkeletonNode* createWorldSkeleton(UnitWorld* world, const std::string& folder, const std::string& json,
                                       const std::string& atlas, std::string_view skin) {
    if (!world) return nullptr;
    if (!eng::isPlainRelativePath(json) || !eng::isPlainRelativePath(atlas)) {
        eng::reportMissingLookup(eng::LookupKind::File, json, "unit skeleton (not a plain name)");
        return nullptr;
    }
    std::string j = folder + json, a = folder + atlas;
    auto data = world->getSpineSkeletonRenderer(j, a);
    if (!data) data = world->addSpineSkeletonRenderer(j, a);
    if (!data) {
        eng::reportMissingLookup(eng::LookupKind::File, j, "unit skeleton");
        return nullptr;
    }
    return eng::SkeletonNode::createWithData(data, skin);
}

eng::SkeletonNode* createSkillEffectSkeleton(UnitWorld* world, const std::string& name) {
    std::string base = name;  // kept as it is when it has no extension
    removeFileExtension(name, base);
    if (base.empty() || base == "-1") return nullptr;
    return createWorldSkeleton(world, kSkillEffectFolder, base + ".json", base + ".atlas");
}

bool playSkeletonAnimation(eng::SkeletonNode* skeleton, const std::string& name, bool loop) {
    if (!skeleton) return false;
    if (!skeleton->getSkeletonData().findAnimation(name)) {
        eng::reportMissingLookup(eng::LookupKind::Animation, name, "unit skeleton");
        return false;
    }
    skeleton->setAnimation(0, name, loop);
    return true;
}
