// Skeleton and atlas files read through FileUtils; damaged text never crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/tests/SkeletonTestUtil.h"

using namespace eng;
using namespace eng::skel;
using namespace eng::skel::test;

TEST(SkeletonFiles, FixtureThroughFileUtils) {
    const char* src = std::getenv("GAME_TEST_SRC");
    std::string dir = std::string(src ? src : ".") + "/engine/skeleton/tests/fixtures/";
    std::string err;
    auto d = SkeletonData::fromFiles(dir + "hero.json", dir + "hero.atlas", 1.0f, &err);
    ASSERT_TRUE(d) << err;
    ASSERT_TRUE(d->atlas());
    auto* sword = static_cast<const RegionAttachment*>(d->defaultSkin()->getAttachment(d->findSlotIndex("weapon"), "sword"));
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->region.texturePath, dir + "hero.png");
    EXPECT_TRUE(sword->region.rotate);

    Skeleton sk(d);
    AnimationState st(d);
    Recorder r;
    r.attach(st);
    st.setAnimation(0, "attack", false);
    std::vector<Vec2> box;
    step(st, sk, 0.1f);
    EXPECT_FALSE(sk.getBoundingBox("attack_box", &box));  // keyed in from 0.2
    step(st, sk, 0.15f);
    ASSERT_TRUE(sk.getBoundingBox("attack_box", &box));
    // The arm holds 60 degrees more (stepped key) than its setup -20: the tip of the box at
    // local (40, 0) lies 40 along 40 degrees from the arm's origin (12, 60).
    EXPECT_TRUE(box[1].fuzzyEquals({12 + 40 * std::cos(degToRad(40)), 60 + 40 * std::sin(degToRad(40))}, 1e-3));
    step(st, sk, 0.1f);  // 0.35: both events keyed at 0.3 fired once
    EXPECT_EQ(r.count("event attack slash"), 1);
    EXPECT_EQ(r.count("event shake_b "), 1);
    EXPECT_EQ(r.count("event sound swing.wav"), 1);
    step(st, sk, 0.1f);
    EXPECT_FALSE(sk.getBoundingBox("attack_box", &box));  // hidden again at 0.4
    EXPECT_TRUE(sk.setSkin("gold"));
    EXPECT_EQ(static_cast<const RegionAttachment*>(sk.findSlot("body")->attachment())->path, "body_gold");

    EXPECT_FALSE(SkeletonData::fromFiles(dir + "missing.json", dir + "hero.atlas", 1.0f, &err));
    EXPECT_NE(err.find("missing.json"), std::string::npos);
    EXPECT_FALSE(Atlas::fromFile(dir + "missing.atlas", &err));
}

TEST(SkeletonFiles, DamagedTextNeverCrashes) {
    // Every cut of a valid skeleton and atlas, and a few bytes flipped, either loads or gives a
    // message; posing whatever loads stays within bounds.
    const std::string json = kFixture;
    const std::string atlasText =
        "hero.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "body\n  rotate: true\n  xy: 2, 2\n  size: 40, 20\n  orig: 40, 20\n  offset: 0, 0\n  index: -1\n";
    eng::LogSink old = eng::setLogSink([](eng::LogLevel, const std::string&) {});
    int loaded = 0;
    for (size_t cut = 0; cut < json.size(); cut += 3) {
        std::string damaged = json.substr(0, cut);
        if (cut % 2 == 0 && cut > 10) damaged = json.substr(0, cut) + json.substr(cut + 1);  // a byte dropped
        auto d = SkeletonData::fromJson(damaged);
        // Parsed within its own copy (as files are), the text gives the same, and the same message.
        std::string err, errInPlace;
        SkeletonData::fromJson(damaged, nullptr, 1.0f, &err);
        auto inPlace = SkeletonData::fromJsonText(damaged, nullptr, 1.0f, &errInPlace);
        EXPECT_EQ(!d, !inPlace) << "cut " << cut;
        EXPECT_EQ(err, errInPlace) << "cut " << cut;
        if (d && inPlace) {
            EXPECT_EQ(d->bones().size(), inPlace->bones().size()) << "cut " << cut;
            EXPECT_EQ(d->slots().size(), inPlace->slots().size()) << "cut " << cut;
            EXPECT_EQ(d->skins().size(), inPlace->skins().size()) << "cut " << cut;
            EXPECT_EQ(d->animations().size(), inPlace->animations().size()) << "cut " << cut;
        }
        if (d) {
            ++loaded;
            Skeleton sk(d);
            AnimationState st(d);
            for (const auto& a : d->animations()) st.setAnimation(0, a.get(), true);
            step(st, sk, 0.3f);
            sk.getBoundingBoxes();
        }
    }
    for (size_t cut = 0; cut <= atlasText.size(); ++cut) Atlas::fromText(atlasText.substr(0, cut));
    eng::setLogSink(old);
    EXPECT_GT(loaded, 0);
}

// Skeleton data is parsed once per file pair and scale, and parsed again after the purge.
TEST(SkeletonFiles, SharedDataIsParsedOncePerFilesAndScale) {
    const char* src = std::getenv("GAME_TEST_SRC");
    std::string dir = std::string(src ? src : ".") + "/engine/skeleton/tests/fixtures/";
    SkeletonData::clearCache();
    auto a = SkeletonData::loadShared(dir + "hero.json", dir + "hero.atlas");
    ASSERT_TRUE(a);
    EXPECT_EQ(SkeletonData::loadShared(dir + "hero.json", dir + "hero.atlas"), a);
    auto half = SkeletonData::loadShared(dir + "hero.json", dir + "hero.atlas", 0.5f);
    ASSERT_TRUE(half);
    EXPECT_NE(half, a);
    EXPECT_FALSE(SkeletonData::loadShared(dir + "missing.json", dir + "hero.atlas"));
    EXPECT_EQ(SkeletonData::cachedSkeletonCount(), 2u);
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(SkeletonData::cachedSkeletonCount(), 0u);
    EXPECT_NE(SkeletonData::loadShared(dir + "hero.json", dir + "hero.atlas"), a);
    SkeletonData::clearCache();
}
