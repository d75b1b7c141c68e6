// Sprite frames from sprite-sheet plists.
#include <gtest/gtest.h>

#include "engine/render/tests/RenderTestUtil.h"

namespace eng {
namespace {

using rtest::RenderFixture;

// Two frames here can be loaded. The rect of broken.png has one pair of numbers where two are
// needed, so that frame alone must be skipped.
const char* kSheetFormat2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>hero_0.png</key><dict>
      <key>frame</key><string>{{2,4},{30,40}}</string>
      <key>offset</key><string>{1,-2}</string>
      <key>rotated</key><true/>
      <key>sourceColorRect</key><string>{{0,0},{30,40}}</string>
      <key>sourceSize</key><string>{34,48}</string>
    </dict>
    <key>hero_1.png</key><dict>
      <key>frame</key><string>{{40,0},{10,12}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{10,12}</string>
    </dict>
    <key>broken.png</key><dict><key>frame</key><string>{{1,2}}</string></dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>sheet.png</string>
  </dict>
</dict></plist>)";

// This format uses other keys for the same facts and adds aliases. It also names two textures: the
// real name must win, and since no test creates ignored.png, choosing that one would leave the
// frame without a texture.
const char* kSheetFormat3 = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>icon.png</key><dict>
      <key>aliases</key><array><string>icon_alias.png</string></array>
      <key>spriteOffset</key><string>{3,4}</string>
      <key>spriteSize</key><string>{20,22}</string>
      <key>spriteSourceSize</key><string>{26,30}</string>
      <key>textureRect</key><string>{{5,6},{20,22}}</string>
      <key>textureRotated</key><false/>
    </dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>3</integer>
    <key>realTextureFileName</key><string>sheet3.png</string>
    <key>textureFileName</key><string>ignored.png</string>
  </dict>
</dict></plist>)";

class SpriteFrameTest : public RenderFixture {};

// Both textures are named relative to their plist, so they are written into the same folder before
// the sheets are loaded. Their widths differ, 64 and 32, so the table below can tell which texture
// a frame was given.
TEST_F(SpriteFrameTest, ParsesFormats2And3) {
    dir.png("ui/sheet.png", 64, 64);
    dir.png("ui/sheet3.png", 32, 32);
    dir.write("ui/sheet.plist", kSheetFormat2);
    dir.write("ui/sheet3.plist", kSheetFormat3);
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_EQ(cache->addSpriteFramesWithFile("ui/sheet.plist"), 2u);  // the broken frame is skipped
    // The sheet has one frame and one alias. The count is of frames, although the alias can be
    // looked up by name as well.
    EXPECT_EQ(cache->addSpriteFramesWithFile("ui/sheet3.plist"), 1u);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("ui/sheet.plist"));

    struct Case {
        const char* name;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
        int texWidth;
    } cases[] = {
        {"hero_0.png", Rect(2, 4, 30, 40), true, Vec2(1, -2), Size(34, 48), 64},
        {"hero_1.png", Rect(40, 0, 10, 12), false, Vec2(0, 0), Size(10, 12), 64},
        {"icon.png", Rect(5, 6, 20, 22), false, Vec2(3, 4), Size(26, 30), 32},
        {"icon_alias.png", Rect(5, 6, 20, 22), false, Vec2(3, 4), Size(26, 30), 32},
    };
    // The rotated hero_0.png keeps the 30 by 40 size written in the plist; width and height are
    // not swapped for the rotation. The alias must give the same values as icon.png.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteFrame* f = cache->getSpriteFrameByName(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getRect(), c.rect);
        EXPECT_EQ(f->isRotated(), c.rotated);
        EXPECT_EQ(f->getOffset(), c.offset);
        EXPECT_EQ(f->getOriginalSize(), c.original);
        ASSERT_NE(f->getTexture(), nullptr);
        EXPECT_EQ(f->getTexture()->getPixelsWide(), c.texWidth);
    }
    EXPECT_EQ(cache->getSpriteFrameByName("broken.png"), nullptr);
    // Removal goes by sheet: the frames of this plist go, while those loaded from the other one
    // stay.
    cache->removeSpriteFramesFromFile("ui/sheet.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("hero_0.png"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("icon.png"), nullptr);
}

// A load that fails must leave the cache as it was, with no frames added, whether the plist is cut
// short, has no frames, lacks its texture or does not exist.
TEST_F(SpriteFrameTest, BadFilesAddNothing) {
    dir.write("garbage.plist", "<plist><dict><key>frames</key>");
    dir.write("noframes.plist", "<plist><dict><key>metadata</key><dict/></dict></plist>");
    // The order matters: sheet.png is written into this folder only further down, so here the
    // texture is still missing.
    dir.write("notex.plist", kSheetFormat2);  // names sheet.png, which is not there
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_EQ(cache->addSpriteFramesWithFile("garbage.plist"), 0u);
    EXPECT_EQ(cache->addSpriteFramesWithFile("noframes.plist"), 0u);
    EXPECT_EQ(cache->addSpriteFramesWithFile("notex.plist"), 0u);
    EXPECT_EQ(cache->addSpriteFramesWithFile("missing.plist"), 0u);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("garbage.plist"));
    EXPECT_EQ(cache->frameCount(), 0u);

    // A texture named outside the sheet's folder is refused, even when the file is there.
    dir.png("sheet.png", 8, 8);
    // Seen from ui/, the first name leads to the sheet.png just written, so only the refusal can
    // explain a count of zero. The second is an absolute path.
    for (const char* name : {"../sheet.png", "/etc/sheet.png"}) {
        std::string text = kSheetFormat2;
        // The 9 is the length of "sheet.png", which occurs once in the text, as the texture's
        // name.
        text.replace(text.find("sheet.png"), 9, name);
        dir.write("ui/escape.plist", text);
        // The files changed on disk since earlier lookups. Purging keeps a remembered answer from
        // deciding the result in place of the path check.
        FileUtils::getInstance()->purgeCachedEntries();
        EXPECT_EQ(cache->addSpriteFramesWithFile("ui/escape.plist"), 0u) << name;
    }
    EXPECT_EQ(cache->frameCount(), 0u);
}

}  // namespace
}  // namespace eng
