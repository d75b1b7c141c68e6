// Skeleton JSON: bones, slots, skins, events and animations; bad input gives a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/skeleton/tests/SkeletonTestUtil.h"

using namespace eng;
using namespace eng::skel;
using namespace eng::skel::test;

// Skeleton JSON goes through the loader and the parsed data is read back, without files or
// drawing. Each test loads its own data, so none depends on another. Input with a broken reference
// or a short array must give null and a message, while a repeated attachment key or a damaged hull
// count still loads. The later tests concern meshes: linked ones use their parent's arrays, and
// texture coordinates depend on the atlas region. One test also poses a Skeleton, to show that a
// parsed curve reaches the bones.
TEST(SkeletonData, LoadsBonesSlotsSkinsEventsAndAnimations) {
    auto d = load();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hash, "h1");
    ASSERT_EQ(d->bones().size(), 3u);
    // A parent is kept as an index into bones(), so bone 2 hangs from bone 1.
    EXPECT_EQ(d->bones()[2].parent, 1);
    EXPECT_FLOAT_EQ(d->bones()[1].length, 50);
    ASSERT_EQ(d->slots().size(), 3u);
    EXPECT_EQ(d->slots()[2].blend, SlotBlend::Additive);
    // Colours are stored as fractions of 255: an alpha byte of 128 becomes about 0.502.
    EXPECT_NEAR(d->slots()[2].color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(d->slots()[2].color.g, 0.0f);
    ASSERT_TRUE(d->defaultSkin());
    EXPECT_EQ(d->defaultSkin()->entries().size(), 4u);
    ASSERT_TRUE(d->findSkin("red"));
    const EventData* attack = d->findEvent("attack");
    ASSERT_TRUE(attack);
    EXPECT_EQ(attack->intValue, 1);
    EXPECT_EQ(attack->stringValue, "def");
    ASSERT_EQ(d->animations().size(), 4u);
    EXPECT_FLOAT_EQ(d->findAnimation("move")->duration, 1.0f);
    const Event& keyed = d->findAnimation("move")->events[0];
    EXPECT_EQ(keyed.stringValue, "hit1");  // keyed string overrides the default
    EXPECT_EQ(keyed.intValue, 1);          // unkeyed values come from the event
    EXPECT_FLOAT_EQ(keyed.floatValue, 0.5f);
}

TEST(SkeletonData, NewerSkinArrayAndCurveFields) {
    // Here skins are an array of named objects with their slots under "attachments", and the curve
    // is spread over four number fields. The first translate key has no time, so it counts as 0.
    const char* json = R"({
     "bones": [{"name": "root"}, {"name": "b", "parent": "root", "transform": "noScale"}],
     "slots": [{"name": "s", "bone": "b", "attachment": "a"}],
     "skins": [{"name": "default", "attachments": {"s": {"a": {"type": "point", "x": 3}}}},
               {"name": "alt", "attachments": {"s": {"a": {"width": 8, "height": 8}}}}],
     "animations": {"ease": {"bones": {"b": {"translate": [
        {"x": 0, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1}, {"time": 2, "x": 10}]}}}}
    })";
    auto d = load(json);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bones()[1].transformMode, TransformMode::NoScale);
    ASSERT_EQ(d->skins().size(), 2u);
    // An attachment without a "type" is a region. The default skin has a point under the same slot
    // and key, so this also shows that the two skins stay apart.
    EXPECT_EQ(d->findSkin("alt")->getAttachment(0, "a")->type(), AttachmentType::Region);
    const Curve& c = d->findAnimation("ease")->boneTimelines[0].curves[0];
    EXPECT_EQ(c.type, Curve::Type::Bezier);
    // A symmetric ease curve: slow start, exact middle, fast middle.
    EXPECT_LT(c.apply(0.1f), 0.1f);
    // The control points (0.25, 0) and (0.75, 1) mirror each other around (0.5, 0.5), so half the
    // time must give half the way.
    EXPECT_NEAR(c.apply(0.5f), 0.5f, 1e-4);
    EXPECT_GT(c.apply(0.6f), 0.6f);
    Skeleton sk(d);
    applyAnimation(*d->findAnimation("ease"), sk, 1.0f, false);
    // Time 1 is halfway between the keys at 0 and 2; the curve gives 0.5 there, and 0.5 of the way
    // from x 0 to 10 is 5.
    EXPECT_NEAR(sk.findBone("b")->x, 5.0f, 1e-3);
}

TEST(SkeletonData, BadInputGivesNullWithMessage) {
    struct Case {
        const char* json;
        const char* expect;  // part of the message
    };
    // The last cases depend on how vertices are read. As many numbers as two per vertex are plain
    // x, y pairs; another count means weighted data: a bone count, then bone, x, y and weight for
    // each bone. With vertexCount 3, five numbers are not six, so they are weighted and hold one
    // vertex of the three. With vertexCount 2, seven numbers hold one whole vertex (five) and a
    // second that stops after its bone index.
    const Case cases[] = {
        {"{\"bones\": [", "malformed JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "bones"},
        {R"({"bones": [{"x": 1}]})", "name"},
        {R"({"bones": [{"name": "a", "parent": "zz"}]})", "parent bone 'zz'"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "nope"}]})", "bone 'nope'"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s"}]})", "\"bone\""},
        {R"({"bones": [{"name": "a"}], "skins": {"default": {"ghost": {}}}})", "slot 'ghost'"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"nope": {}}}}})", "bone not found"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"name": "undeclared"}]}}})", "not declared"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1],
            "triangles": [0, 1, 7]}}}}})", "out of range"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1],
            "vertices": [1, 5, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1], "triangles": [0, 1, 2]}}}}})", "bone 5"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"bb": {"type": "boundingbox", "vertexCount": 3, "vertices": [1, 0, 0, 0, 1]}}}}})",
         "too few vertices"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"bb": {"type": "boundingbox", "vertexCount": 2, "vertices": [1, 0, 0, 0, 1, 1, 0]}}}}})",
         "end early"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"bb": {"type": "boundingbox", "vertices": [0, 0]}}}}})", "vertexCount"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by the previous one can't satisfy the
        // check.
        std::string err;
        auto d = SkeletonData::fromJson(c.json, nullptr, 1.0f, &err);
        EXPECT_FALSE(d) << c.json;
        // Only a part of the message is compared: the name or field that lets someone find the
        // mistake in the file.
        EXPECT_NE(err.find(c.expect), std::string::npos) << "message: " << err << "\nfor: " << c.json;
    }
}


// A repeated attachment key replaces the first one; a linked mesh read under the key first
// must not be reached after it was freed.
TEST(SkeletonData, RepeatedKeyReplacingALinkedMeshIsSafe) {
    const char* json = R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
        "skins": {"default": {"s": {
            "m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1], "triangles": [0, 1, 2]},
            "l": {"type": "linkedmesh", "parent": "m"},
            "l": {"width": 5, "height": 6}}}}})";
    std::string err;
    auto d = SkeletonData::fromJson(json, nullptr, 1.0f, &err);
    ASSERT_TRUE(d) << err;
    const Attachment* l = d->defaultSkin()->getAttachment(0, "l");
    ASSERT_TRUE(l);
    // The second "l" has no type, so a region here proves that the later entry won.
    EXPECT_EQ(l->type(), AttachmentType::Region);
}

// A big mesh with many linked meshes: each linked mesh uses its parent's arrays (no copies),
// and texture coordinates are worked out once per image region.
TEST(SkeletonData, LinkedMeshesShareTheirParentsArrays) {
    // The vertices form a grid 100 wide and 30 high: vertex 250 lies at (50, 2) with u 0.5 and v
    // 2/30.
    const int kVerts = 3000, kLinked = 60;
    std::string uvs, verts, tris;
    for (int i = 0; i < kVerts; ++i) {
        const char* sep = i ? "," : "";
        uvs += sep + std::to_string(float(i % 100) / 100) + "," + std::to_string(float(i / 100) / 30);
        verts += sep + std::to_string(i % 100) + "," + std::to_string(i / 100);
        // Each triangle takes three vertices in a row. The last starts at 2997 and ends at 2999,
        // so no index passes the vertex count.
        if (i + 2 < kVerts) tris += sep + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2);
    }
    std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": {"default": {"s": {"m": {"type": "mesh", "hull": 4, "uvs": [)" + uvs + R"(], "vertices": [)" +
                       verts + R"(], "triangles": [)" + tris + "]}";
    // The text so far stops inside the slot's object, after the mesh "m". The linked meshes are
    // added there, and the four braces below then close the slot, the skin, the skins and the
    // whole object.
    for (int i = 0; i < kLinked; ++i) json += ", \"l" + std::to_string(i) + R"(": {"type": "linkedmesh", "parent": "m"})";
    json += "}}}}";
    auto d = load(json.c_str());
    ASSERT_TRUE(d);
    const auto* parent = static_cast<const MeshAttachment*>(d->defaultSkin()->getAttachment(0, "m"));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->vertexCount, kVerts);
    for (int i = 0; i < kLinked; ++i) {
        const auto* l = static_cast<const MeshAttachment*>(d->defaultSkin()->getAttachment(0, "l" + std::to_string(i)));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->vertexCount, kVerts);
        // The file counts the hull in vertices, hullLength in coordinates: 4 becomes 8. The linked
        // meshes state no hull, so they take it from "m".
        EXPECT_EQ(l->hullLength, 8);
        EXPECT_TRUE(l->vertices.sharedWith(parent->vertices));
        EXPECT_TRUE(l->regionUVs.sharedWith(parent->regionUVs));
        EXPECT_TRUE(l->triangles.sharedWith(parent->triangles));
        EXPECT_TRUE(l->uvs.sharedWith(parent->uvs));  // no atlas: the same (empty) region
    }

    // With an atlas, a linked mesh on another region gets coordinates of its own, once per region.
    auto atlas = Atlas::fromText("page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                 "m\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
                                 "other\n  rotate: false\n  xy: 32, 32\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n");
    ASSERT_TRUE(atlas);
    // "a" and "b" name another region than their parent "m", while "c" names the parent's own
    // region, which "m" finds by its key.
    std::string two = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 9, 0, 9, 9],
        "triangles": [0, 1, 2]}, "a": {"type": "linkedmesh", "parent": "m", "path": "other"},
        "b": {"type": "linkedmesh", "parent": "m", "path": "other"}, "c": {"type": "linkedmesh", "parent": "m", "path": "m"}}}}})";
    auto d2 = load(two.c_str(), atlas);
    ASSERT_TRUE(d2);
    auto mesh = [&](const char* n) { return static_cast<const MeshAttachment*>(d2->defaultSkin()->getAttachment(0, n)); };
    ASSERT_TRUE(mesh("a") && mesh("b") && mesh("c"));
    EXPECT_FALSE(mesh("a")->uvs.sharedWith(mesh("m")->uvs));
    // The mesh's u of 0 is the left edge of "other", which starts at pixel 32 of a page 64 wide:
    // 32 / 64 = 0.5. For "m" the same corner is at 0, so the two can't share uvs.
    EXPECT_FLOAT_EQ(mesh("a")->uvs[0], 0.5f);
    EXPECT_TRUE(mesh("b")->uvs.sharedWith(mesh("a")->uvs));
    EXPECT_TRUE(mesh("c")->uvs.sharedWith(mesh("m")->uvs));
    // The region changes only the texture coordinates; the geometry is still the parent's.
    EXPECT_TRUE(mesh("a")->vertices.sharedWith(mesh("m")->vertices));
}

// A mesh's hull counts some of its own vertices: a damaged count (negative, or one that
// overflowed when doubled) is kept within them.
TEST(SkeletonData, MeshHullIsKeptWithinItsVertices) {
    for (const char* hull : {"2147483647", "-5", "7", "2"}) {
        const std::string json = std::string(R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1],
            "triangles": [0, 1, 2], "hull": )") + hull + "}}}}}";
        std::string err;
        auto d = SkeletonData::fromJson(json, nullptr, 1.0f, &err);
        // A wrong hull count is corrected, not treated as a reason to refuse the skeleton.
        ASSERT_TRUE(d) << hull << ": " << err;
        const auto* m = static_cast<const MeshAttachment*>(d->defaultSkin()->getAttachment(0, "m"));
        ASSERT_TRUE(m);
        // hullLength has two coordinates per vertex and this mesh has three vertices, so the range
        // is 0 to 6: -5 gives 0, 2 gives 4, and both 7 and the largest int give 6.
        const int want = std::string(hull) == "-5" ? 0 : std::string(hull) == "2" ? 4 : 6;
        EXPECT_EQ(m->hullLength, want) << hull;
    }
}
