// Skeleton helpers: bounding boxes of slots and bones, and slot images.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/store/GameFileDataInfo.h"
#include "data/tests/DataTestSupport.h"
#include "data/util/GameUtils.h"
#include "data/util/NodeUtils.h"
#include "data/util/PhysicsUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/tmx/TmxMapNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"

using eng::Vec2;

namespace {
// A body bone moved and turned away from the root; the hit box on it, a second box that no
// slot shows at setup, and a skin with a bigger hit box of the same name.
const char* kBoxSkeleton = R"({
"skeleton": {"spine": "3.6.53"},
"bones": [
  {"name": "root"},
  {"name": "body", "parent": "root", "x": 10, "y": 20, "rotation": 90}
],
"slots": [
  {"name": "body", "bone": "body", "attachment": "body"},
  {"name": "hit_box", "bone": "body", "attachment": "hit_box"},
  {"name": "attack_box", "bone": "root"}
],
"skins": {
  "default": {
    "body": {"body": {"x": 5, "y": 6, "rotation": 30, "scaleX": 2, "width": 32, "height": 32}},
    "hit_box": {"hit_box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-10, 0, 10, 0, 10, 40, -10, 40]}},
    "attack_box": {"range": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 30, 5, 0, 10]}}
  },
  "big": {
    "hit_box": {"hit_box": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 100, 0, 0, 100]}}
  }
}
})";

std::unique_ptr<eng::skel::Skeleton> loadSkeleton(const char* json) {
    std::string error;
    auto data = eng::skel::SkeletonData::fromJson(json, nullptr, 1.f, &error);
    EXPECT_TRUE(data) << error;
    if (!data) return nullptr;
    auto sk = std::make_unique<eng::skel::Skeleton>(data);
    sk->setToSetupPose();
    sk->updateWorldTransform();
    return sk;
}
}  // namespace

TEST(SkeletonUtilsTest, DefaultSkinBoxVerticesAreAppended) {
    auto sk = loadSkeleton(kBoxSkeleton);
    ASSERT_TRUE(sk);
    std::vector<Vec2> pts{{99, 99}};
    getDefaultSkinBoundingboxPoint(*sk, "hit_box", "hit_box", pts);
    EXPECT_EQ(pts, (std::vector<Vec2>{{99, 99}, {-10, 0}, {10, 0}, {10, 40}, {-10, 40}}));
    // A box no slot shows at setup is still found in the default skin.
    std::vector<Vec2> range;
    getDefaultSkinBoundingboxPoint(*sk, "attack_box", "range", range);
    EXPECT_EQ(range, (std::vector<Vec2>{{0, 0}, {30, 5}, {0, 10}}));
    // Another skin being worn does not matter: the default skin is read.
    ASSERT_TRUE(sk->setSkin("big"));
    std::vector<Vec2> worn;
    getDefaultSkinBoundingboxPoint(*sk, "hit_box", "hit_box", worn);
    EXPECT_EQ(worn.size(), 4u);

    struct Miss {
        const char* slot;
        const char* attachment;
    };
    for (const Miss& m : {Miss{"hit_box", nullptr}, Miss{"hit_box", "nothing"}, Miss{"nothing", "hit_box"},
                          Miss{"body", "body"}, Miss{"attack_box", "hit_box"}}) {
        std::vector<Vec2> none{{1, 1}};
        getDefaultSkinBoundingboxPoint(*sk, m.slot, m.attachment, none);
        EXPECT_EQ(none.size(), 1u) << m.slot << " " << (m.attachment ? m.attachment : "(null)");
    }
}

TEST(SkeletonUtilsTest, CentreAndTopOfBoxesPlacedOnTheSlotsBone) {
    auto sk = loadSkeleton(kBoxSkeleton);
    ASSERT_TRUE(sk);
    std::vector<Vec2> hit;
    getDefaultSkinBoundingboxPoint(*sk, "hit_box", "hit_box", hit);
    // Bone at (10, 20): the points are moved by it (its rotation plays no part), x in 0..20,
    // y in 20..60.
    Vec2 c = getPolyBoundBoxCenterPoint(*sk, "hit_box", hit);
    EXPECT_FLOAT_EQ(c.x, 10.f);
    EXPECT_FLOAT_EQ(c.y, 40.f);
    EXPECT_FLOAT_EQ(getPointHitBoxMaxY(*sk), 60.f);
    // Placed on the root bone instead, at the skeleton's position.
    sk->x = 100;
    sk->y = -50;
    sk->updateWorldTransform();
    c = getPolyBoundBoxCenterPoint(*sk, "attack_box", {{0, 0}, {30, 5}, {0, 10}});
    EXPECT_FLOAT_EQ(c.x, 115.f);
    EXPECT_FLOAT_EQ(c.y, -45.f);
    EXPECT_FLOAT_EQ(getPointHitBoxMaxY(*sk), 10.f);  // -50 + 20 + 40

    // Mirrored: (bone world position + point) times the skeleton's scale.
    sk->x = 0;
    sk->y = 0;
    sk->flipY = true;
    sk->updateWorldTransform();
    const Vec2 bone = sk->findSlot("hit_box")->bone().worldPosition();
    EXPECT_FLOAT_EQ(bone.y, -20.f);
    EXPECT_FLOAT_EQ(getPointHitBoxMaxY(*sk), (bone.y + 0) * -1.f);
    c = getPolyBoundBoxCenterPoint(*sk, "hit_box", hit);
    EXPECT_FLOAT_EQ(c.x, 10.f);
    EXPECT_FLOAT_EQ(c.y, -((bone.y + 0) + (bone.y + 40)) / 2);

    EXPECT_EQ(getPolyBoundBoxCenterPoint(*sk, "hit_box", {}), (Vec2{0, 0}));
    EXPECT_EQ(getPolyBoundBoxCenterPoint(*sk, "no_slot", hit), (Vec2{0, 0}));

    // Bones moved since the last pose: the posing read brings the hit box's bone along.
    sk->findBone("body")->y = 70;
    sk->y = 5;
    EXPECT_FLOAT_EQ(posePointHitBoxMaxY(*sk), -(5 - 70 + 0));
    sk->flipY = false;
    EXPECT_FLOAT_EQ(posePointHitBoxMaxY(*sk), 5 + 70 + 40);
    EXPECT_FLOAT_EQ(getPointHitBoxMaxY(*sk), 5 + 70 + 40);
}

TEST(SkeletonUtilsTest, SkeletonsWithoutAHitBox) {
    // The sample unit's box sits in a slot of another name: no hit box, top 0.
    auto sk = loadSkeleton(R"({"bones": [{"name": "root"}],
        "slots": [{"name": "hitbox", "bone": "root", "attachment": "hitbox"}],
        "skins": {"default": {"hitbox": {"hitbox": {"type": "boundingbox", "vertexCount": 3,
                                                     "vertices": [0, 0, 10, 80, -10, 80]}}}}})");
    ASSERT_TRUE(sk);
    EXPECT_EQ(getPointHitBoxMaxY(*sk), 0.f);
    EXPECT_EQ(posePointHitBoxMaxY(*sk), 0.f);
    // A "hit_box" slot whose "hit_box" is not a box, and one whose box is under another name.
    auto region = loadSkeleton(R"({"bones": [{"name": "root", "y": 30}],
        "slots": [{"name": "hit_box", "bone": "root", "attachment": "hit_box"}],
        "skins": {"default": {"hit_box": {"hit_box": {"width": 10, "height": 10},
                                          "other": {"type": "boundingbox", "vertexCount": 3,
                                                    "vertices": [0, 0, 1, 1, 0, 1]}}}}})");
    ASSERT_TRUE(region);
    EXPECT_EQ(getPointHitBoxMaxY(*region), 0.f);
    // A box entirely below the origin has a negative top, not 0.
    auto low = loadSkeleton(R"({"bones": [{"name": "root", "y": -100}],
        "slots": [{"name": "hit_box", "bone": "root", "attachment": "hit_box"}],
        "skins": {"default": {"hit_box": {"hit_box": {"type": "boundingbox", "vertexCount": 3,
                                                      "vertices": [0, 0, 10, 20, -10, 20]}}}}})");
    ASSERT_TRUE(low);
    EXPECT_FLOAT_EQ(getPointHitBoxMaxY(*low), -80.f);
}

TEST(SkeletonUtilsTest, SlotShowsAWholeTexture) {
    auto sk = loadSkeleton(kBoxSkeleton);
    ASSERT_TRUE(sk);
    eng::RefPtr<eng::Texture> tex =
        eng::Texture::createWithRGBA("Res/costume/helm.png", 40, 20, std::vector<uint8_t>(40 * 20 * 4, 255));
    eng::AutoreleasePool::instance().drain();  // no frame runs here; the RefPtr keeps it
    ASSERT_TRUE(spSetTexture2D(*sk, tex.get(), "body"));
    const auto* slot = sk->findSlot("body");
    ASSERT_TRUE(slot->attachment());
    ASSERT_EQ(slot->attachment()->type(), eng::skel::AttachmentType::Region);
    const auto* r = static_cast<const eng::skel::RegionAttachment*>(slot->attachment());
    // Placed as the attachment it replaces, at scale 1, the texture's size and all of it.
    EXPECT_EQ(r->x, 5.f);
    EXPECT_EQ(r->y, 6.f);
    EXPECT_EQ(r->rotation, 30.f);
    EXPECT_EQ(r->scaleX, 1.f);
    EXPECT_EQ(r->scaleY, 1.f);
    EXPECT_EQ(r->width, 40.f);
    EXPECT_EQ(r->height, 20.f);
    EXPECT_EQ(r->region.texturePath, "Res/costume/helm.png");
    EXPECT_EQ(r->region.u, 0.f);
    EXPECT_EQ(r->region.v, 0.f);
    EXPECT_EQ(r->region.u2, 1.f);
    EXPECT_EQ(r->region.v2, 1.f);
    // A slot that showed nothing gets the texture at its bone's origin.
    ASSERT_TRUE(spSetTexture2D(*sk, tex.get(), "attack_box"));
    const auto* r2 = static_cast<const eng::skel::RegionAttachment*>(sk->findSlot("attack_box")->attachment());
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->x, 0.f);
    EXPECT_EQ(r2->width, 40.f);

    EXPECT_FALSE(spSetTexture2D(*sk, tex.get(), "no_slot"));
    EXPECT_FALSE(spSetTexture2D(*sk, nullptr, "body"));
    EXPECT_EQ(sk->findSlot("body")->attachment(), r);
    EXPECT_FALSE(spSetTexture2D(*sk, "Res/x.png", {8, 8}, "no_slot"));
}
