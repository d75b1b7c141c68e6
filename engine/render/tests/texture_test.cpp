// Textures from files and memory, and the texture cache.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace eng
