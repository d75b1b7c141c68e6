// Skeleton instances: posing, bounding boxes, skins and attachments, weighted meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/skeleton/tests/SkeletonTestUtil.h"

using namespace eng;
using namespace eng::skel;
using namespace eng::skel::test;

// Samples a linear and a stepped track at running times, since each row's step adds to those
// before it. The linear rows fall at 0, 0.25, 0.5, 0.75, 1 and 1.5 s, giving 60 + 100 times the
// time until the end, after which the hand stays at 160.
TEST(SkeletonPose, LinearAndSteppedTranslate) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    st.setAnimation(0, "move", false);
    // hand = root (x) + arm 10 + hand 50
    const struct { float dt, handX; } linear[] = {{0.0f, 60}, {0.25f, 85}, {0.25f, 110}, {0.25f, 135}, {0.25f, 160}, {0.5f, 160}};
    for (auto& c : linear) {
        step(st, sk, c.dt);
        EXPECT_NEAR(sk.findBone("hand")->worldX(), c.handX, 1e-3);
        EXPECT_NEAR(sk.findBone("hand")->worldY(), 0, 1e-3);
    }
    st.setAnimation(0, "step", false);
    // A stepped key holds its value until the next one is reached: the steps sum to 0.99 with the
    // root still at the origin, and the final 0.01 lands on the key at 1 s and jumps to (100, 50).
    const struct { float dt, x, y; } stepped[] = {{0.0f, 0, 0}, {0.5f, 0, 0}, {0.49f, 0, 0}, {0.01f, 100, 50}};
    for (auto& c : stepped) {
        step(st, sk, c.dt);
        EXPECT_NEAR(sk.rootBone()->worldX(), c.x, 1e-3);
        EXPECT_NEAR(sk.rootBone()->worldY(), c.y, 1e-3);
    }
}

TEST(SkeletonPose, ParentRotationMovesChild) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    st.setAnimation(0, "swing", false);
    step(st, sk, 0.5f);  // arm at 45 degrees
    const Bone* hand = sk.findBone("hand");
    EXPECT_NEAR(hand->worldX(), 10 + 50 * std::cos(kPi / 4), 1e-3);
    EXPECT_NEAR(hand->worldY(), 50 * std::sin(kPi / 4), 1e-3);
    EXPECT_NEAR(hand->worldRotationX(), 45, 1e-3);
    EXPECT_NEAR(hand->worldScaleX(), 1, 1e-5);
    // Now at 1 s the arm stands at 90 degrees, so the hand is straight above the arm's origin: x
    // stays 10 and y is the full 50.
    step(st, sk, 0.5f);
    EXPECT_NEAR(hand->worldX(), 10, 1e-3);
    EXPECT_NEAR(hand->worldY(), 50, 1e-3);
    // The attachment key at 0.5 switched the weapon.
    EXPECT_EQ(sk.findSlot("weapon")->attachmentName(), "axe");
    // Mirroring the skeleton mirrors world positions.
    sk.flipX = true;
    sk.updateWorldTransform();
    EXPECT_NEAR(hand->worldX(), -10, 1e-3);
    // Mirroring flips the sign of the matrix determinant. Going to world space and back shows that
    // the inverse handles that as well.
    Vec2 local = hand->worldToLocal(hand->localToWorld({3, 4}));
    EXPECT_NEAR(local.x, 3, 1e-4);
    EXPECT_NEAR(local.y, 4, 1e-4);
}

// Posing one bone brings its parents along and leaves the bones below it as they were.
TEST(SkeletonPose, OneBonePosedWithItsParentsOnly) {
    auto d = load();
    Skeleton one(d), all(d);
    for (Skeleton* sk : {&one, &all}) {
        // Brings both skeletons' world transforms up to date first, so the local edits that follow
        // are pending and it can be seen which bones an update reaches.
        sk->updateWorldTransform();
        sk->x = 7;
        sk->flipY = true;
        sk->rootBone()->rotation = 30;
        sk->findBone("arm")->x = 20;
        sk->findBone("hand")->x = 5;
    }
    const Bone& hand = *one.findBone("hand");
    const Vec2 handBefore = hand.worldPosition();
    one.updateWorldTransform(*one.findBone("arm"));
    all.updateWorldTransform();
    for (const char* name : {"root", "arm"}) {
        const Bone &p = *one.findBone(name), &q = *all.findBone(name);
        EXPECT_EQ(p.worldPosition(), q.worldPosition()) << name;
        EXPECT_EQ(p.a(), q.a()) << name;
        EXPECT_EQ(p.d(), q.d()) << name;
    }
    // The hand's own x and its parents have changed, yet its world position must stay old until it
    // is posed itself. Whoever poses a single bone must not read the bones below it.
    EXPECT_EQ(hand.worldPosition(), handBefore);
    one.updateWorldTransform(*one.findBone("hand"));
    EXPECT_EQ(hand.worldPosition(), all.findBone("hand")->worldPosition());
}

TEST(SkeletonInstance, BoundingBoxFollowsItsBone) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    std::vector<Vec2> box;
    ASSERT_TRUE(sk.getBoundingBox("hit_box", &box));
    ASSERT_EQ(box.size(), 4u);
    // The corner is the bone's world position plus the local vertex: 10 - 5 = 5. Once "move" has
    // shifted the root by 50, the same corner is at 55 and the opposite one at 50 + 10 + 5 = 65.
    EXPECT_TRUE(box[0].fuzzyEquals({5, -5}, 1e-4));  // arm at x 10
    st.setAnimation(0, "move", false);
    step(st, sk, 0.5f);
    ASSERT_TRUE(sk.getBoundingBox("hit_box", &box));
    EXPECT_TRUE(box[0].fuzzyEquals({55, -5}, 1e-4));
    EXPECT_TRUE(box[2].fuzzyEquals({65, 5}, 1e-4));
    st.setAnimation(0, "swing", false);
    step(st, sk, 1.0f);  // arm turned 90 degrees: local (-5,-5) -> (5,-5) around (10, 0)
    ASSERT_TRUE(sk.getBoundingBox("hit_box", &box));
    // The expected 15 is 10 + 5 with no root offset, so replacing "move" with "swing" must also
    // have brought the root back to its setup position.
    EXPECT_TRUE(box[0].fuzzyEquals({15, -5}, 1e-3));
    auto all = sk.getBoundingBoxes();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].slot->name(), "hit_box");
    EXPECT_EQ(all[0].points.size(), 4u);
    EXPECT_FALSE(sk.getBoundingBox("body", &box));  // a region, not a box
    EXPECT_FALSE(sk.getBoundingBox("nope", &box));
    // The cast is valid because the fixture's attachment under this key is a bounding box. Its
    // vertices stay in bone space, unaffected by the pose.
    auto* bb = static_cast<const BoundingBoxAttachment*>(sk.getAttachment("hit_box", "hit_box"));
    ASSERT_TRUE(bb);
    EXPECT_EQ(bb->localVertices()[1], Vec2(5, -5));
}

TEST(SkeletonInstance, SkinsAndAttachments) {
    auto d = load();
    Skeleton sk(d);
    Slot* body = sk.findSlot("body");
    ASSERT_TRUE(body->attachment());
    EXPECT_EQ(body->attachment()->name(), "body");
    EXPECT_TRUE(sk.setSkin("red"));
    EXPECT_EQ(body->attachment()->name(), "body_red");
    EXPECT_EQ(sk.findSlot("weapon")->attachment()->name(), "sword");  // from the default skin
    // A failed switch has to leave the current skin on. An empty name is different: it succeeds
    // and takes the skin off, so the default skin's body shows again.
    EXPECT_FALSE(sk.setSkin("blue"));
    EXPECT_EQ(sk.skin()->name(), "red");
    EXPECT_TRUE(sk.setSkin(""));
    EXPECT_EQ(body->attachment()->name(), "body");

    {
        // The key is the slot's own, not the caller's text.
        std::string asked = "axe";
        EXPECT_TRUE(sk.setAttachment("weapon", asked));
        asked = "nothing like it";
    }
    EXPECT_EQ(sk.findSlot("weapon")->attachment()->name(), "axe");
    EXPECT_EQ(sk.findSlot("weapon")->attachmentName(), "axe");
    // A copy of a slot keeps its own key, not a reference to the other's.
    {
        const Slot copy(*sk.findSlot("weapon"));
        sk.setAttachment("weapon", "sword");
        EXPECT_EQ(copy.attachmentName(), "axe");
        sk.setAttachment("weapon", "axe");
    }
    // An unknown attachment or slot is refused, while an empty attachment name is a valid request
    // to show nothing.
    EXPECT_FALSE(sk.setAttachment("weapon", "bow"));
    EXPECT_FALSE(sk.setAttachment("nope", "axe"));
    EXPECT_TRUE(sk.setAttachment("weapon", ""));
    EXPECT_EQ(sk.findSlot("weapon")->attachment(), nullptr);
    EXPECT_EQ(sk.getAttachment("weapon", "bow"), nullptr);
    sk.setSlotsToSetupPose();
    EXPECT_EQ(sk.findSlot("weapon")->attachment()->name(), "sword");

    // A texture put in at run time keeps the old region's place, at scale 1.
    ASSERT_TRUE(sk.setSlotTexture("body", "Res/costume/cape.png", {16, 8}));
    // The new region is 16 by 8 and centred on the old place (0, 50), so its left edge is at -8
    // and its bottom at 50 - 4 = 46. These values are read before the next texture replaces this
    // attachment.
    auto* cape = static_cast<const RegionAttachment*>(body->attachment());
    EXPECT_EQ(cape->region.texturePath, "Res/costume/cape.png");
    EXPECT_FLOAT_EQ(cape->y, 50);
    EXPECT_FLOAT_EQ(cape->offsets()[0], -8);
    EXPECT_FLOAT_EQ(cape->offsets()[1], 46);
    EXPECT_FLOAT_EQ(cape->uvs()[1], 1.0f);
    EXPECT_TRUE(sk.setSlotTexture("body", "Res/costume/cape2.png", {16, 8}));  // replaces the first
    EXPECT_FALSE(sk.setSlotTexture("nope", "x.png", {1, 1}));
    Rect bounds = sk.getBounds();
    // One-sided checks, because other slots also add to the bounds; the cape alone reaches from x
    // -8 up to y 50 + 4 = 54.
    EXPECT_LE(bounds.getMinX(), -8);
    EXPECT_GE(bounds.getMaxY(), 54);
}

// Back at the setup pose after any run of skin and attachment changes, each slot shows the
// setup attachment its current skin gives it, however recently it was looked up: a new
// skeleton's first skin is not looked up again, anything after it is.
TEST(SkeletonInstance, SetupPoseAfterSkinAndAttachmentChanges) {
    auto d = load(R"JSON({
     "bones": [{"name": "root"}],
     "slots": [{"name": "body", "bone": "root", "attachment": "body"},
               {"name": "cape", "bone": "root", "attachment": "cape", "color": "ff000080"}],
     "skins": {
      "default": {"body": {"body": {"width": 4, "height": 4}}},
      "red": {"body": {"body": {"name": "body_red", "width": 4, "height": 4}},
              "cape": {"cape": {"name": "cape_red", "width": 4, "height": 4}}},
      "green": {"body": {"body": {"name": "body_green", "width": 4, "height": 4}}}
     }
    })JSON");
    ASSERT_TRUE(d);
    auto shown = [](const Skeleton& sk, const char* slot) {
        const Attachment* a = sk.findSlot(slot)->attachment();
        return a ? a->name() : std::string("-");
    };
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything
    // and must work on the skeleton they are handed. The last two fields are the names expected
    // after the reset, with "-" for an empty slot.
    struct Case {
        const char* what;
        void (*change)(Skeleton&);
        const char* body;
        const char* cape;
    };
    // Without a skin the cape slot has a setup name but the default skin has no entry for it,
    // hence "-". Hiding the cape or giving it a texture must not survive the reset, so those rows
    // expect the red skin's cape again.
    const Case cases[] = {
        {"first skin", [](Skeleton& sk) { sk.setSkin("red"); }, "body_red", "cape_red"},
        {"a second skin", [](Skeleton& sk) { sk.setSkin("green"), sk.setSkin("red"); }, "body_red", "cape_red"},
        {"skin cleared", [](Skeleton& sk) { sk.setSkin("red"), sk.setSkin(""); }, "body", "-"},
        {"attachment hidden", [](Skeleton& sk) { sk.setSkin("red"), sk.setAttachment("cape", ""); }, "body_red", "cape_red"},
        {"texture put in", [](Skeleton& sk) { sk.setSkin("red"), sk.setSlotTexture("cape", "x.png", {2, 2}); },
         "body_red", "cape_red"},
    };
    for (const Case& c : cases) {
        Skeleton sk(d);
        c.change(sk);
        // Disturbs colour and draw order as well, so that the checks below would fail if the reset
        // restored attachments alone.
        sk.findSlot("cape")->color = Color4F(0, 0, 1, 1);
        std::reverse(sk.drawOrder().begin(), sk.drawOrder().end());
        sk.setSlotsToSetupPose();
        EXPECT_EQ(shown(sk, "body"), c.body) << c.what;
        EXPECT_EQ(shown(sk, "cape"), c.cape) << c.what;
        EXPECT_EQ(sk.findSlot("cape")->color, sk.findSlot("cape")->data().color) << c.what;
        EXPECT_EQ(sk.drawOrder().front()->name(), "body") << c.what;
    }
}

TEST(SkeletonInstance, InstancesOfOneDataAnimateIndependently) {
    auto d = load();
    Skeleton a(d), b(d);
    AnimationState sa(d), sb(d);
    sa.setAnimation(0, "move", true);
    sb.setAnimation(0, "swing", true);
    step(sa, a, 0.25f);
    step(sb, b, 0.5f);
    // The two run different clips for different times: 100 * 0.25 = 25 for the first root, 90 *
    // 0.5 = 45 for the second arm. Each must also show no trace of the other's clip.
    EXPECT_NEAR(a.rootBone()->worldX(), 25, 1e-3);
    EXPECT_NEAR(a.findBone("arm")->rotation, 0, 1e-3);
    EXPECT_NEAR(b.rootBone()->worldX(), 0, 1e-3);
    EXPECT_NEAR(b.findBone("arm")->rotation, 45, 1e-3);
    b.setSkin("red");
    EXPECT_EQ(a.findSlot("body")->attachment()->name(), "body");
    // A state refuses skeletons of other data.
    auto other = load();
    Skeleton c(other);
    EXPECT_FALSE(sa.apply(c));
}

TEST(SkeletonInstance, WeightedMeshAndDrawOrder) {
    const char* json = R"({
     "bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": 10}, {"name": "b", "parent": "root", "y": 20}],
     "slots": [{"name": "s0", "bone": "root", "attachment": "m"}, {"name": "s1", "bone": "root"}, {"name": "s2", "bone": "root"}],
     "skins": {"default": {"s0": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
        "vertices": [1, 1, 0, 0, 1,   2, 1, 0, 0, 0.5, 2, 0, 0, 0.5,   1, 0, 3, 4, 1], "hull": 3}}}},
     "animations": {"order": {"drawOrder": [{"time": 0.5, "offsets": [{"slot": "s0", "offset": 2}]}]}}
    })";
    auto d = load(json);
    ASSERT_TRUE(d);
    Skeleton sk(d);
    // No world update is called before the vertices are computed, so this relies on a new skeleton
    // already having its setup world transforms.
    const auto* mesh = static_cast<const MeshAttachment*>(sk.findSlot("s0")->attachment());
    ASSERT_TRUE(mesh && mesh->isWeighted());
    std::vector<float> w;
    mesh->computeWorldVertices(*sk.findSlot("s0"), w);
    // Three vertices give six floats. Each vertex lists a bone count, then bone index, x, y and
    // weight per bone. The second one mixes (10, 0) and (0, 20) at half weight each, giving (5,
    // 10).
    ASSERT_EQ(w.size(), 6u);
    EXPECT_NEAR(w[0], 10, 1e-4);  // on bone a
    EXPECT_NEAR(w[1], 0, 1e-4);
    EXPECT_NEAR(w[2], 5, 1e-4);   // half a, half b
    EXPECT_NEAR(w[3], 10, 1e-4);
    EXPECT_NEAR(w[4], 3, 1e-4);   // root
    EXPECT_NEAR(w[5], 4, 1e-4);
    // The hull is stored as a count of floats, twice the 3 vertices in the JSON.
    EXPECT_EQ(mesh->hullLength, 6);

    AnimationState st(d);
    st.setAnimation(0, "order", false);
    step(st, sk, 0.25f);
    EXPECT_EQ(sk.drawOrder()[0]->name(), "s0");
    // Now at 0.75 s, past the key at 0.5. An offset of 2 moves the first slot two places later,
    // and the other two close up in their old order.
    step(st, sk, 0.5f);
    ASSERT_EQ(sk.drawOrder().size(), 3u);
    EXPECT_EQ(sk.drawOrder()[0]->name(), "s1");
    EXPECT_EQ(sk.drawOrder()[1]->name(), "s2");
    EXPECT_EQ(sk.drawOrder()[2]->name(), "s0");
}
