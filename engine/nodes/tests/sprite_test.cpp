// Sprites: size from the image header, trimmed and rotated frames.
#include <gtest/gtest.h>

#include "engine/nodes/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/nodes/tests/NodesTestUtil.h"

namespace eng {
namespace {

TEST_F(NodesTest, SpriteSizeComesFromImageHeader) {
    dir.png("hero.png", 48, 30);
    Sprite* s = Sprite::create("hero.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(48, 30));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 48, 30));
    EXPECT_EQ(Sprite::create("nope.png"), nullptr);

    s->setTextureRect(Rect(8, 0, 16, 10));
    EXPECT_EQ(s->getContentSize(), Size(16, 10));
    EXPECT_FLOAT_EQ(s->getQuad().bl.uv.x, 8.f / 48.f);
    EXPECT_FLOAT_EQ(s->getQuad().tr.uv.x, 24.f / 48.f);
    EXPECT_FLOAT_EQ(s->getQuad().tr.uv.y, 0.f);
    EXPECT_FLOAT_EQ(s->getQuad().bl.uv.y, 10.f / 30.f);

    s->setFlippedX(true);  // mirrored texture coordinates, same place
    EXPECT_FLOAT_EQ(s->getQuad().bl.uv.x, 24.f / 48.f);
    EXPECT_EQ(s->getQuad().bl.pos, Vec2(0, 0));
}

TEST_F(NodesTest, SpriteFromTrimmedAndRotatedFrames) {
    dir.png("sheet.png", 64, 64);
    auto* tex = TextureCache::getInstance()->addImage("sheet.png");
    // Trimmed: 10x12 inside 20x20, moved 2 right and 1 up from the centre.
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(tex, Rect(0, 0, 10, 12), false, Vec2(2, 1), Size(20, 20)), "trim");
    // Rotated in the sheet: a 16 wide, 8 high image stored as 8 x 16 at (32, 0).
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(tex, Rect(32, 0, 16, 8), true, Vec2(), Size(16, 8)), "rot");
    Sprite* t = Sprite::createWithSpriteFrameName("trim");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getContentSize(), Size(20, 20));
    EXPECT_EQ(t->getQuad().bl.pos, Vec2(7, 5));
    EXPECT_EQ(t->getQuad().tr.pos, Vec2(17, 17));

    Sprite* r = Sprite::createWithSpriteFrameName("#rot");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getContentSize(), Size(16, 8));
    // The image's bottom-left corner is the stored region's top-left.
    EXPECT_EQ(r->getQuad().bl.uv, Vec2(32.f / 64, 0));
    EXPECT_EQ(r->getQuad().tr.uv, Vec2(40.f / 64, 16.f / 64));
    EXPECT_EQ(Sprite::createWithSpriteFrameName("missing"), nullptr);

    t->setSpriteFrame("rot");
    EXPECT_EQ(t->getContentSize(), Size(16, 8));
    EXPECT_TRUE(t->isFrameDisplayed(SpriteFrameCache::getInstance()->getSpriteFrameByName("rot")));
}

}  // namespace
}  // namespace eng
