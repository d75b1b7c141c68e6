// Skeletons: the atlas text (before the split line) and the skeleton JSON (after it); what
// loads is posed and every animation is played a little.
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const auto [atlasText, json] = fuzz::splitInput(fuzz::asText(data, size));
    std::shared_ptr<const eng::skel::Atlas> atlas = eng::skel::Atlas::fromText(atlasText, "skeletons/");
    const std::string_view text = json.empty() ? atlasText : json;
    std::shared_ptr<const eng::skel::SkeletonData> skeletonData = eng::skel::SkeletonData::fromJson(text, atlas);
    // Parsed within its own copy, the text gives the same: loads or not alike.
    std::shared_ptr<const eng::skel::SkeletonData> inPlace = eng::skel::SkeletonData::fromJsonText(std::string(text), atlas);
    if (!skeletonData != !inPlace) std::abort();
    if (!skeletonData) return 0;
    // Made wearing each skin, then switched to the next.
    const eng::skel::Skin* previous = nullptr;
    for (const auto& skin : skeletonData->skins()) {
        eng::skel::Skeleton worn(skeletonData, skin.get());
        worn.setSkin(previous);
        worn.setSlotsToSetupPose();
        previous = skin.get();
    }
    eng::skel::Skeleton skeleton(skeletonData);
    skeleton.setToSetupPose();
    skeleton.updateWorldTransform();
    (void)skeleton.getBounds();
    (void)skeleton.getBoundingBoxes();
    eng::skel::AnimationState state(skeletonData);
    int n = 0;
    for (const auto& animation : skeletonData->animations()) {
        if (++n > 4) break;
        state.setAnimation(0, animation.get(), true);
        for (int frame = 0; frame < 3; ++frame) {
            state.update(0.25f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
    }
    return 0;
}
