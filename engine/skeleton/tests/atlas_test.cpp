// Texture atlases: pages and regions, unsafe page names, malformed text.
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

TEST(Atlas, ParsesPagesAndRegions) {
    const char* text =
        "\nhero.png\nsize: 256,128\nformat: RGBA8888\nfilter: Linear,MipMapLinearLinear\nrepeat: x\n"
        "body\n  rotate: false\n  xy: 0, 0\n  size: 64, 32\n  orig: 70, 40\n  offset: 2, 3\n  index: -1\n"
        "sword\n  rotate: true\n  xy: 64, 0\n  size: 10, 30\n  orig: 10, 30\n  offset: 0, 0\n  index: 2\n"
        "\nfx.png\nsize: 32,32\nformat: RGBA4444\nfilter: Nearest,Nearest\nrepeat: none\n"
        "spark\n  xy: 0, 0\n  size: 32, 32\n";
    std::string err;
    auto atlas = Atlas::fromText(text, "Res/fx/", &err);
    ASSERT_TRUE(atlas) << err;
    ASSERT_EQ(atlas->pages().size(), 2u);
    const AtlasPage& p = atlas->pages()[0];
    EXPECT_EQ(p.path, "Res/fx/hero.png");
    EXPECT_EQ(p.width, 256);
    EXPECT_EQ(p.magFilter, AtlasFilter::MipMapLinearLinear);
    EXPECT_EQ(p.wrapU, AtlasWrap::Repeat);
    EXPECT_EQ(p.wrapV, AtlasWrap::ClampToEdge);
    EXPECT_EQ(atlas->pages()[1].format, "RGBA4444");

    const AtlasRegion* body = atlas->findRegion("body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->originalWidth, 70);
    EXPECT_EQ(body->offsetY, 3);
    EXPECT_FLOAT_EQ(body->u2, 64 / 256.0f);
    EXPECT_FLOAT_EQ(body->v2, 32 / 128.0f);
    const AtlasRegion* sword = atlas->findRegion("sword");
    ASSERT_TRUE(sword && sword->rotate);
    EXPECT_EQ(sword->index, 2);
    // A turned region covers height x width pixels of the page.
    EXPECT_FLOAT_EQ(sword->u2, (64 + 30) / 256.0f);
    EXPECT_FLOAT_EQ(sword->v2, 10 / 128.0f);
    const AtlasRegion* spark = atlas->findRegion("spark");
    ASSERT_TRUE(spark);
    EXPECT_EQ(spark->page, 1);
    EXPECT_EQ(spark->originalWidth, 32);  // orig defaults to size

    // Attachments take their image from the atlas.
    const char* json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "body"}],
        "skins": {"default": {"s": {"body": {"width": 70, "height": 40}, "gone": {}}}}})";
    auto d = load(json, atlas);
    ASSERT_TRUE(d);
    auto* region = static_cast<const RegionAttachment*>(d->defaultSkin()->getAttachment(0, "body"));
    EXPECT_EQ(region->region.texturePath, "Res/fx/hero.png");
    // Whitespace trimmed when packing moves the corners in: left edge at -35 + 2.
    EXPECT_FLOAT_EQ(region->offsets()[0], -35 + 2);
    EXPECT_FLOAT_EQ(region->offsets()[4], -35 + 2 + 64);
    EXPECT_FLOAT_EQ(region->uvs()[0], 0.0f);        // bottom-left u
    EXPECT_FLOAT_EQ(region->uvs()[1], 32 / 128.0f);  // bottom-left v (v runs down)
    // A region missing from the atlas still loads, without an image.
    EXPECT_TRUE(static_cast<const RegionAttachment*>(d->defaultSkin()->getAttachment(0, "gone"))->region.texturePath.empty());
}

// A page name that leaves the atlas folder loads its regions without an image.
TEST(Atlas, PageNamesMustBePlainRelative) {
    for (const char* page : {"../secret.png", "/etc/x.png", "a\\b.png", "sub/../../x.png"}) {
        std::string text = std::string(page) + "\nsize: 8,8\nr\n  xy: 0, 0\n  size: 8, 8\n";
        auto atlas = Atlas::fromText(text, "Res/fx/", nullptr);
        ASSERT_TRUE(atlas) << page;
        EXPECT_TRUE(atlas->pages()[0].path.empty()) << page;
        EXPECT_TRUE(atlas->findRegion("r")) << page;
    }
    auto ok = Atlas::fromText("sub/hero.png\nsize: 8,8\n", "Res/fx/", nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->pages()[0].path, "Res/fx/sub/hero.png");
}

TEST(Atlas, MalformedTextGivesNull) {
    const char* cases[] = {"", "page.png\nsize: big\n", "page.png\nr\n  xy: 1\n", "size: 1,1\n"};
    for (const char* c : cases) {
        std::string err;
        EXPECT_FALSE(Atlas::fromText(c, "", &err)) << c;
        EXPECT_FALSE(err.empty());
    }
}
