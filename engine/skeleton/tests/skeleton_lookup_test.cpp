// Names a skeleton is asked for that it does not have are reported once, with the skeleton
// file; what a file uses that is not played is named in one warning per file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/platform/tests/TempDir.h"
#include "engine/skeleton/tests/SkeletonTestUtil.h"

using namespace eng;
using namespace eng::skel;
using namespace eng::skel::test;

namespace {

// Two kinds of report are caught and counted while skeletons are loaded and asked for names.
// MissingLookupRecorder collects names and files that were not found; this struct stands in for
// the log sink and keeps the warnings about content that is loaded but not played. Both must be in
// place before the call that reports. The tests then repeat a question or a load and check that
// nothing is added, so the order of the calls matters.
struct Warnings {
    Warnings() {
        // The sink holds a pointer to this object, so the object must stay where it is while
        // installed. Messages are not passed on to the previous sink.
        prev = setLogSink([this](LogLevel level, const std::string& msg) {
            if (level >= LogLevel::Warning) seen.push_back(msg);
        });
    }
    // Without this the log would go on calling a lambda whose object is gone.
    ~Warnings() { setLogSink(prev); }
    // Counts messages, not occurrences: a message that has the part twice still adds one.
    size_t containing(const std::string& part) const {
        size_t n = 0;
        for (const auto& m : seen) n += m.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> seen;
    LogSink prev;
};

}  // namespace

TEST(SkeletonLookups, MissingNamesAreReportedOnceWithTheFile) {
    eng::test::TempDir dir;
    const std::string file = dir.write("units/hero.json", kFixture);
    auto d = SkeletonData::fromFile(file);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->sourceFile, file);
    Skeleton sk(d);
    AnimationState st(d);
    eng::MissingLookupRecorder missing;
    // Null comes back each time, but only the first of the three calls leaves a report.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(st.setAnimation(0, "nope", true), nullptr);  // asked every frame
    ASSERT_EQ(missing.seen.size(), 1u);
    EXPECT_EQ(missing.seen[0].kind, LookupKind::Animation);
    EXPECT_EQ(missing.seen[0].name, "nope");
    EXPECT_EQ(missing.seen[0].where, file);

    EXPECT_EQ(st.addAnimation(0, "queued_nope", false, 0), nullptr);
    // "move" exists, so only the second name is reported.
    EXPECT_FALSE(st.setMix("move", "mix_nope", 0.2f));
    EXPECT_FALSE(sk.setSkin("skin_nope"));
    // The slot is looked up first, so the report names the slot and not the attachment.
    EXPECT_FALSE(sk.setAttachment("slot_nope", "sword"));
    // A missing attachment is reported together with its slot, as "weapon/att_nope", since the
    // same key may exist in another slot.
    EXPECT_FALSE(sk.setAttachment("weapon", "att_nope"));
    EXPECT_EQ(sk.requireBone("bone_nope"), nullptr);
    EXPECT_EQ(sk.requireSlot("slot_nope"), nullptr);  // the same slot as above: once
    // In the order of the calls. Eight calls with a missing name, counting the loop above as one,
    // give seven entries because "slot_nope" was asked for twice.
    std::vector<std::pair<LookupKind, std::string>> expected = {
        {LookupKind::Animation, "nope"},        {LookupKind::Animation, "queued_nope"},
        {LookupKind::Animation, "mix_nope"},    {LookupKind::Skin, "skin_nope"},
        {LookupKind::Slot, "slot_nope"},        {LookupKind::Attachment, "weapon/att_nope"},
        {LookupKind::Bone, "bone_nope"},
    };
    ASSERT_EQ(missing.seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(missing.seen[i].kind, expected[i].first) << i;
        EXPECT_EQ(missing.seen[i].name, expected[i].second) << i;
        EXPECT_EQ(missing.seen[i].where, file) << i;
    }
    // Quiet lookups and names that exist report nothing.
    EXPECT_EQ(sk.findBone("bone_nope"), nullptr);
    EXPECT_EQ(sk.findSlot("other_nope"), nullptr);
    EXPECT_EQ(d->findAnimation("other_nope"), nullptr);
    // "move" and "arm" exist, so even the calls that report must add nothing here.
    EXPECT_NE(st.setAnimation(0, "move", true), nullptr);
    EXPECT_NE(sk.requireBone("arm"), nullptr);
    EXPECT_EQ(missing.seen.size(), expected.size());

    // Text without a file says so.
    auto text = load();
    AnimationState st2(text);
    st2.setAnimation(0, "nope", true);
    // "nope" was already reported for the file, yet it counts again here: a name is remembered
    // along with where it was looked for.
    ASSERT_EQ(missing.seen.size(), expected.size() + 1);
    EXPECT_EQ(missing.seen.back().where, "skeleton text");

    // Missing skeleton and atlas files, and an atlas page that is not there.
    dir.write("units/hero.atlas", "hero.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                  "body\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n");
    // Emptied so that the indexes below count only the file reports.
    missing.seen.clear();
    EXPECT_FALSE(SkeletonData::fromFile(dir / "units/gone.json"));
    // The atlas still loads when its page image is missing. The report gives the image's path,
    // worked out from the atlas's folder, and names the atlas as the place that asked for it.
    EXPECT_TRUE(Atlas::fromFile(dir / "units/hero.atlas"));
    ASSERT_EQ(missing.seen.size(), 2u);
    EXPECT_EQ(missing.seen[0].name, dir / "units/gone.json");
    EXPECT_EQ(missing.seen[1].name, dir / "units/hero.png");
    EXPECT_EQ(missing.seen[1].where, dir / "units/hero.atlas");
}

TEST(SkeletonLookups, WhatIsNotPlayedIsNamedOncePerFile) {
    const char* json = R"({
     "bones": [{"name": "root"}, {"name": "a", "parent": "root"}, {"name": "b", "parent": "a"}],
     "slots": [{"name": "s", "bone": "root", "attachment": "m"}, {"name": "clip", "bone": "root"}],
     "ik": [{"name": "reach", "bones": ["a", "b"], "target": "root"}],
     "transform": [{"name": "follow", "bones": ["b"], "target": "a"}],
     "path": [{"name": "rail", "bones": ["b"], "target": "s"}],
     "skins": {"default": {
       "s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 9, 0, 9, 9], "triangles": [0, 1, 2]}},
       "clip": {"c": {"type": "clipping", "end": "s", "vertexCount": 3, "vertices": [0, 0, 1, 0, 1, 1]}}}},
     "animations": {"walk": {
       "bones": {"a": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 30}]}},
       "deform": {"default": {"s": {"m": [{"time": 0}, {"time": 1, "vertices": [1, 1]}]}}}}}
    })";
    eng::test::TempDir dir;
    const std::string file = dir.write("odd.json", json);
    // Installed before the load, because the warning is given while the file is read.
    Warnings warnings;
    auto d = SkeletonData::fromFile(file);
    ASSERT_TRUE(d);  // still loads and plays what it can
    ASSERT_NE(d->findAnimation("walk"), nullptr);
    ASSERT_EQ(warnings.containing("does not play"), 1u);
    // Takes the first warning caught, so the load must not log another one before it.
    const std::string& w = warnings.seen[0];
    // All five kinds and the file name must stand in the same message, not in one warning each.
    for (const char* part : {"IK constraints", "transform constraints", "path constraints", "clipping attachments",
                             "deform timelines", "odd.json"})
        EXPECT_NE(w.find(part), std::string::npos) << part << " in: " << w;
    // Loaded again (another battle): no second warning for the same file.
    EXPECT_TRUE(SkeletonData::fromFile(file));
    EXPECT_EQ(warnings.containing("does not play"), 1u);
    // A skeleton that uses none of them gives none.
    EXPECT_TRUE(SkeletonData::fromFile(dir.write("plain.json", kFixture)));
    // The count is still the one from odd.json, so the plain file added nothing.
    EXPECT_EQ(warnings.containing("does not play"), 1u);
}
