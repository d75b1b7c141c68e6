#include "battle/units/UnitSkeletons.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/core/Director.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// A (folder, json, atlas) triple as checked and joined once. The tables name the same few
// triples for every unit of every battle, so the names are checked and the paths built on
// the first use only. Main thread (units are made in the scene graph).
struct JoinedPaths {
    std::string folder, atlas;
    bool plain = false;
    std::string jsonPath, atlasPath;
};

struct PathMemo {
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // json name -> the triples with that json name.
    std::unordered_map<std::string, std::vector<JoinedPaths>, NameHash, std::equal_to<>> byJson;
    size_t count = 0;
};

// Names come from the tables, so the memo stays small; a flood of names empties it.
constexpr size_t kMaxJoinedPaths = 512;

PathMemo& pathMemo() {
    static auto* memo = new PathMemo();
    return *memo;
}

const JoinedPaths& joinedPaths(std::string_view folder, const std::string& json, const std::string& atlas) {
    PathMemo& memo = pathMemo();
    auto it = memo.byJson.find(std::string_view(json));
    if (it != memo.byJson.end())
        for (const JoinedPaths& p : it->second)
            if (p.atlas == atlas && p.folder == folder) return p;
    if (memo.count >= kMaxJoinedPaths) {
        clearUnitSkeletonPaths();
        it = memo.byJson.end();
    }
    // Registered with every new entry: the director may have been made again since the last.
    eng::Director::getInstance()->addPurgeHook("UnitSkeletonPaths", clearUnitSkeletonPaths);
    if (it == memo.byJson.end()) it = memo.byJson.try_emplace(json).first;
    JoinedPaths p;
    p.folder.assign(folder);
    p.atlas = atlas;
    p.plain = eng::isPlainRelativePath(json) && eng::isPlainRelativePath(atlas);
    if (p.plain) {
        p.jsonPath = p.folder + json;
        p.atlasPath = p.folder + atlas;
    }
    ++memo.count;
    return it->second.emplace_back(std::move(p));
}

}  // namespace

void clearUnitSkeletonPaths() {
    PathMemo& memo = pathMemo();
    memo.byJson.clear();
    memo.count = 0;
}

size_t unitSkeletonPathCount() { return pathMemo().count; }

eng::SkeletonNode* createWorldSkeleton(UnitWorld* world, std::string_view folder, const std::string& json,
                                       const std::string& atlas, std::string_view skin) {
    if (!world) return nullptr;
    const JoinedPaths& paths = joinedPaths(folder, json, atlas);
    if (!paths.plain) {
        eng::reportMissingLookup(eng::LookupKind::File, json, "unit skeleton (not a plain name)");
        return nullptr;
    }
    auto data = world->getSpineSkeletonRenderer(paths.jsonPath, paths.atlasPath);
    if (!data) data = world->addSpineSkeletonRenderer(paths.jsonPath, paths.atlasPath);
    if (!data) {
        eng::reportMissingLookup(eng::LookupKind::File, paths.jsonPath, "unit skeleton");
        return nullptr;
    }
    return eng::SkeletonNode::createWithData(std::move(data), skin);
}

eng::SkeletonNode* createSkillEffectSkeleton(UnitWorld* world, const std::string& name) {
    std::string base = name;  // kept as it is when it has no extension
    removeFileExtension(name, base);
    if (base.empty() || base == "-1") return nullptr;
    return createWorldSkeleton(world, kSkillEffectFolder, base + ".json", base + ".atlas");
}

bool playSkeletonAnimation(eng::SkeletonNode* skeleton, const std::string& name, bool loop) {
    if (!skeleton) return false;
    const eng::skel::Animation* animation = skeleton->getSkeletonData().findAnimation(name);
    if (!animation) {
        eng::reportMissingLookup(eng::LookupKind::Animation, name, "unit skeleton");
        return false;
    }
    skeleton->getState().setAnimation(0, animation, loop);
    return true;
}
