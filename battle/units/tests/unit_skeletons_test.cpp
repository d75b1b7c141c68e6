// Skeletons made from the world's cache: the file names of a (folder, json, atlas) are checked
// and joined once and kept until cleared (also by the director's purge); names that are not
// plain stay refused and reported on every call.
#include <gtest/gtest.h>

#include "battle/units/UnitSkeletons.h"
#include "battle/units/testing/UnitTestContent.h"
#include "engine/core/Director.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/testing/MissingLookupRecorder.h"

namespace {

class UnitSkeletonsTest : public UnitTestContent {};

size_t reportsOf(const eng::MissingLookupRecorder& missing, const std::string& name) {
    size_t n = 0;
    for (const eng::MissingLookup& m : missing.seen) n += m.name == name;
    return n;
}

TEST_F(UnitSkeletonsTest, JoinedNamesAreKeptUntilThePurgeAndRefusedOnesStayRefused) {
    clearUnitSkeletonPaths();
    const std::string json = "sample_hero_se.json", atlas = "sample_hero.atlas";
    eng::RefPtr<eng::SkeletonNode> a(createWorldSkeleton(world.get(), kCharEffectFolder, json, atlas));
    eng::RefPtr<eng::SkeletonNode> b(createWorldSkeleton(world.get(), std::string(kCharEffectFolder), json, atlas));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(&a->getSkeletonData(), &b->getSkeletonData());
    EXPECT_EQ(world->skeletonLoads, 1);
    EXPECT_EQ(unitSkeletonPathCount(), 1u);

    eng::MissingLookupRecorder missing;
    // The same names in another folder are other files (not there).
    EXPECT_EQ(createWorldSkeleton(world.get(), kSkillEffectFolder, json, atlas), nullptr);
    EXPECT_TRUE(missing.has(eng::LookupKind::File, kSkillEffectFolder + json, "unit skeleton"));
    EXPECT_EQ(unitSkeletonPathCount(), 2u);
    // Not plain, in the json or in the atlas: refused and reported each time, nothing loaded.
    const int loads = world->skeletonLoads;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(createWorldSkeleton(world.get(), kCharEffectFolder, "../" + json, atlas), nullptr);
        EXPECT_EQ(createWorldSkeleton(world.get(), kCharEffectFolder, json, "/" + atlas), nullptr);
    }
    EXPECT_EQ(reportsOf(missing, "../" + json), 2u);
    EXPECT_EQ(reportsOf(missing, json), 2u);
    EXPECT_EQ(world->skeletonLoads, loads);

    // A flood of names does not grow the memo without bound.
    for (int i = 0; i < 600; ++i) createWorldSkeleton(world.get(), kCharEffectFolder, "../" + std::to_string(i), atlas);
    EXPECT_LE(unitSkeletonPathCount(), 512u);

    eng::Director::getInstance()->purgeCachedData();
    EXPECT_EQ(unitSkeletonPathCount(), 0u);
    eng::RefPtr<eng::SkeletonNode> c(createWorldSkeleton(world.get(), kCharEffectFolder, json, atlas));
    ASSERT_TRUE(c);
    EXPECT_EQ(&c->getSkeletonData(), &a->getSkeletonData());
    EXPECT_EQ(unitSkeletonPathCount(), 1u);
}

}  // namespace
