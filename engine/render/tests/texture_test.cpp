// Textures from files and memory, and the texture cache.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/tests/RenderTestUtil.h"

namespace eng {
namespace {

using rtest::RenderFixture;

class TextureTest : public RenderFixture {};

TEST_F(TextureTest, SizeFromPngHeaderAndCacheSharing) {
    dir.png("img/a.png", 37, 21);
    Texture* t = TextureCache::getInstance()->addImage("img/a.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 37);
    EXPECT_EQ(t->getPixelsHigh(), 21);
    EXPECT_EQ(TextureCache::getInstance()->addImage("img/a.png"), t);
    EXPECT_EQ(TextureCache::getInstance()->addImage(dir / "img/a.png"), t);  // full path: same texture
    EXPECT_EQ(TextureCache::getInstance()->textureCount(), 1u);
}

TEST_F(TextureTest, MissingAndDamagedFilesGiveNull) {
    dir.write("bad.png", "not an image at all");
    EXPECT_EQ(TextureCache::getInstance()->addImage("missing.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImage("bad.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImageFromRGBA("x", 2, 2, std::vector<uint8_t>(3)), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->textureCount(), 0u);
}

TEST_F(TextureTest, PurgeDropsOnlyUnusedTextures) {
    dir.png("a.png", 4, 4);
    dir.png("b.png", 4, 4);
    RefPtr<Texture> held = TextureCache::getInstance()->addImage("a.png");
    TextureCache::getInstance()->addImage("b.png");
    AutoreleasePool::instance().drain();
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(TextureCache::getInstance()->textureCount(), 1u);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("a.png"), held.get());
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("b.png"), nullptr);
}

// A name once asked for leads straight to its texture: every way a texture leaves or is
// replaced must take that name along, or the name would reach a freed texture.
TEST_F(TextureTest, NamesAskedForFollowTheirTextureOutOfTheCache) {
    auto* cache = TextureCache::getInstance();
    dir.png("a.png", 4, 4);
    dir.png("b.png", 8, 8);
    const std::string fullA = dir / "a.png";
    struct Case {
        const char* what;
        std::function<void()> remove;
    };
    const Case cases[] = {
        {"unused purge", [&] { cache->removeUnusedTextures(); }},
        {"by the name asked", [&] { cache->removeTextureForKey("a.png"); }},
        {"by full path", [&] { cache->removeTextureForKey(fullA); }},
        {"by texture", [&] { cache->removeTexture(cache->getTextureForKey("a.png")); }},
        {"all", [&] { cache->removeAllTextures(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(cache->addImage("a.png"), nullptr);
        AutoreleasePool::instance().drain();
        c.remove();
        EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
        EXPECT_EQ(cache->getTextureForKey(fullA), nullptr);
        dir.png("a.png", 6, 6);  // the file changed meanwhile: the name loads it again
        Texture* again = cache->addImage("a.png");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getPixelsWide(), 6);
        cache->removeAllTextures();
        dir.png("a.png", 4, 4);
    }

    // A texture made in memory under a key replaces the one there, for every name of it.
    RefPtr<Texture> held = cache->addImage("b.png");
    Texture* made = cache->addImageFromRGBA(dir / "b.png", 2, 2, std::vector<uint8_t>(16, 255));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(cache->addImage("b.png"), made);
    EXPECT_EQ(cache->getTextureForKey("b.png"), made);
    EXPECT_EQ(cache->textureCount(), 1u);
}

}  // namespace
}  // namespace eng
