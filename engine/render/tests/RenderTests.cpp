/*
 * Tests the texture and sprite-frame caches, plist parsing, the recording renderer, SDL input and
 * the SDL backend. Tests on RenderFixture write their files to a temporary folder that comes first
 * in the search paths, then load them by relative name; the fixture destroys the director and both
 * caches afterwards, so entries don't leak between tests. The plist and recording-renderer tests
 * need no fixture and build their input in place. The sheet texts below serve the sprite-frame
 * tests, one of which edits a copy.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Events.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/Plist.h"
#include "engine/render/SdlInput.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/tests/RenderTestUtil.h"

namespace eng {
namespace {

using rtest::RenderFixture;

// Also the base of the SDL input and SDL renderer tests, which need the same clean-up of the
// director.
class TextureTest : public RenderFixture {};

// The sides differ so that swapped width and height would show. The relative name and the full
// path must then lead to one cache entry.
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
    // A 2 x 2 image needs 2 * 2 * 4 = 16 bytes, so 3 bytes are refused and nothing is stored under
    // the key.
    EXPECT_EQ(TextureCache::getInstance()->addImageFromRGBA("x", 2, 2, std::vector<uint8_t>(3)), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->textureCount(), 0u);
}

TEST_F(TextureTest, PurgeDropsOnlyUnusedTextures) {
    dir.png("a.png", 4, 4);
    dir.png("b.png", 4, 4);
    RefPtr<Texture> held = TextureCache::getInstance()->addImage("a.png");
    TextureCache::getInstance()->addImage("b.png");
    // A new texture still has an autorelease pending, and the purge spares such textures. After
    // the drain b.png has only the cache's reference, while a.png has that one and `held`.
    AutoreleasePool::instance().drain();
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(TextureCache::getInstance()->textureCount(), 1u);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("a.png"), held.get());
    // The name must go with the texture: getTextureForKey looks at the aliases first and would
    // otherwise return a dangling pointer.
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("b.png"), nullptr);
}

// One rotated frame, one plain frame, and one whose rectangle has a single pair of numbers and so
// cannot be parsed. The sheet names its texture relative to its own folder.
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

// This format uses other key names and lets a frame have aliases. Both texture keys are present to
// check that realTextureFileName wins; no ignored.png is ever written.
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

// Loads two sheets from one folder, checks each frame's geometry and texture, then removes one
// sheet and expects the other to stay.
TEST_F(SpriteFrameTest, ParsesFormats2And3) {
    dir.png("ui/sheet.png", 64, 64);
    dir.png("ui/sheet3.png", 32, 32);
    dir.write("ui/sheet.plist", kSheetFormat2);
    dir.write("ui/sheet3.plist", kSheetFormat3);
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_EQ(cache->addSpriteFramesWithFile("ui/sheet.plist"), 2u);  // the broken frame is skipped
    // The count is of frames, not names: icon.png and icon_alias.png are both found later, yet
    // they add 1.
    EXPECT_EQ(cache->addSpriteFramesWithFile("ui/sheet3.plist"), 1u);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("ui/sheet.plist"));

    struct Case {
        const char* name;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
        // The sheets are 64 and 32 pixels wide, so the width shows which texture a frame was
        // given.
        int texWidth;
    } cases[] = {
        {"hero_0.png", Rect(2, 4, 30, 40), true, Vec2(1, -2), Size(34, 48), 64},
        {"hero_1.png", Rect(40, 0, 10, 12), false, Vec2(0, 0), Size(10, 12), 64},
        {"icon.png", Rect(5, 6, 20, 22), false, Vec2(3, 4), Size(26, 30), 32},
        {"icon_alias.png", Rect(5, 6, 20, 22), false, Vec2(3, 4), Size(26, 30), 32},
    };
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
    // Removal goes by the sheet that added the names, so hero_0.png disappears while icon.png from
    // the other sheet remains.
    cache->removeSpriteFramesFromFile("ui/sheet.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("hero_0.png"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("icon.png"), nullptr);
}

// Covers text that is cut off, a sheet without frames, a sheet whose texture is absent and a plist
// that does not exist. Each must return 0 and leave the cache empty.
TEST_F(SpriteFrameTest, BadFilesAddNothing) {
    dir.write("garbage.plist", "<plist><dict><key>frames</key>");
    dir.write("noframes.plist", "<plist><dict><key>metadata</key><dict/></dict></plist>");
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
    // From ui/, the first name climbs to the sheet.png just written, so only the folder rule can
    // refuse it; the second is an absolute path.
    for (const char* name : {"../sheet.png", "/etc/sheet.png"}) {
        std::string text = kSheetFormat2;
        // The 9 is the length of "sheet.png", which occurs once in the sheet text, in the
        // metadata.
        text.replace(text.find("sheet.png"), 9, name);
        dir.write("ui/escape.plist", text);
        // Drops what FileUtils remembers from earlier lookups: ui/escape.plist is rewritten on
        // each pass, and sheet.png was absent when notex.plist asked for it.
        FileUtils::getInstance()->purgeCachedEntries();
        EXPECT_EQ(cache->addSpriteFramesWithFile("ui/escape.plist"), 0u) << name;
    }
    EXPECT_EQ(cache->frameCount(), 0u);
}

TEST(PlistTest, ScalarsNestingAndGeometryStrings) {
    PlistValue v = parsePlist(R"(<plist><dict>
        <key>i</key><integer>42</integer><key>r</key><real>2.5</real><key>s</key><string>7</string>
        <key>t</key><true/><key>a</key><array><integer>1</integer><dict><key>k</key><string>v</string></dict></array>
        <key>d</key><data>aGVsbG8=</data></dict></plist>)");
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v.getInt("i"), 42);
    EXPECT_FLOAT_EQ(v.getFloat("r"), 2.5f);
    // The value was written as a string, so getInt has to convert the text "7".
    EXPECT_EQ(v.getInt("s"), 7);
    EXPECT_TRUE(v.getBool("t"));
    EXPECT_EQ(v.getInt("missing", -1), -1);
    EXPECT_EQ(v["a"].items().size(), 2u);
    EXPECT_EQ(v["a"].items()[1].getString("k"), "v");
    // Data elements hold base64, and getString gives the decoded bytes.
    EXPECT_EQ(v.getString("d"), "hello");
    EXPECT_TRUE(v["i"]["nested"].isNone());  // lookups on non-dicts are harmless

    Rect r;
    EXPECT_TRUE(parsePlistRect("{{1.5,-2},{3,4}}", &r));
    EXPECT_EQ(r, Rect(1.5f, -2, 3, 4));
    // The second pair has only one number; a rectangle needs all four.
    EXPECT_FALSE(parsePlistRect("{{1,2},{3}}", &r));
    Vec2 p;
    EXPECT_FALSE(parsePlistPoint("", &p));
}

// Draws are recorded between beginFrame and endFrame. Of the four submitted here two must be kept,
// each with the clip that was in force when it was drawn.
TEST(HeadlessRendererTest, RecordsDrawsAndIntersectsClips) {
    HeadlessRenderer r;
    Vertex v[3] = {{Vec2(0, 0), {}, {}}, {Vec2(10, 0), {}, {}}, {Vec2(0, 10), {}, {}}};
    uint16_t idx[3] = {0, 1, 2};
    r.beginFrame(Color4B(1, 2, 3, 255));
    r.drawTriangles(nullptr, v, 3, idx, 3, BlendFunc::additive());
    r.pushClipRect(Rect(0, 0, 100, 100));
    // Nested clips intersect: 0..100 and 50..150 leave 50..100 on both axes, the 50 x 50 rectangle
    // expected below.
    r.pushClipRect(Rect(50, 50, 100, 100));
    r.drawTriangles(nullptr, v, 3, idx, 3, BlendFunc::alphaPremultiplied());
    r.pushClipRect(Rect(500, 500, 10, 10));  // no overlap: draws vanish
    r.drawTriangles(nullptr, v, 3, idx, 3, BlendFunc::alphaPremultiplied());
    r.popClipRect();
    r.popClipRect();
    r.popClipRect();
    // The clips are all popped by now, so only the index count can make this draw vanish.
    r.drawTriangles(nullptr, v, 3, idx, 2, BlendFunc::alphaPremultiplied());  // fewer than 3 indices
    EXPECT_EQ(r.drawCallCount(), 0u);  // nothing finished yet
    r.endFrame();
    ASSERT_EQ(r.drawCallCount(), 2u);
    EXPECT_EQ(r.triangleCount(), 2u);
    EXPECT_EQ(r.lastFrame()[0].blend, BlendFunc::additive());
    EXPECT_FALSE(r.lastFrame()[0].clipped);
    EXPECT_TRUE(r.lastFrame()[1].clipped);
    EXPECT_EQ(r.lastFrame()[1].clipRect, Rect(50, 50, 50, 50));
    // Bounds come from the vertices and are not cut to the clip: this triangle lies wholly outside
    // the 50,50 clip and is still recorded.
    EXPECT_EQ(r.lastFrame()[1].bounds(), Rect(0, 0, 10, 10));
    EXPECT_EQ(r.clipDepth(), 0u);
}

// Events from SDL become touches in design space and keys.
TEST_F(TextureTest, SdlInputMapsMouseKeysAndClose) {
    Director* d = Director::getInstance();
    d->getView().setDesignResolutionSize(640, 360, ResolutionPolicy::ShowAll);
    // The frame has the design's proportions at twice its size, so there are no borders. A window
    // point (x, y), with y down, maps to (x / 2, (720 - y) / 2): (640, 360) becomes (320, 180).
    d->getView().setFrameSize(1280, 720);
    std::vector<std::pair<char, Vec2>> seen;
    std::vector<KeyCode> keys;
    auto* tl = EventListenerTouchOneByOne::create();
    tl->onTouchBegan = [&](Touch* t, Event*) { seen.push_back({'b', t->getLocation()}); return true; };
    tl->onTouchMoved = [&](Touch* t, Event*) { seen.push_back({'m', t->getLocation()}); };
    tl->onTouchEnded = [&](Touch* t, Event*) { seen.push_back({'e', t->getLocation()}); };
    d->getEventDispatcher()->addEventListenerWithFixedPriority(tl, -1);
    auto* kl = EventListenerKeyboard::create();
    kl->onKeyPressed = [&](KeyCode k, Event*) { keys.push_back(k); };
    d->getEventDispatcher()->addEventListenerWithFixedPriority(kl, -1);

    SdlInput input(d);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;  // no button held: ignored
    input.handleEvent(e);
    // SDL_Event is a union, so each step starts from a fresh event instead of reusing fields set
    // for another type.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 0;
    e.button.y = 720;
    input.handleEvent(e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    // No button state is filled in; the press handled before is what makes this motion count as a
    // drag.
    e.motion.x = 640;
    e.motion.y = 360;
    input.handleEvent(e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 1280;
    e.button.y = 0;
    input.handleEvent(e);
    // Press, drag and release give three entries. A fourth would mean the motion before the press
    // had got through.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, 'b');
    EXPECT_TRUE(seen[0].second.fuzzyEquals(Vec2(0, 0), 0.01f));
    EXPECT_EQ(seen[1].first, 'm');
    EXPECT_TRUE(seen[1].second.fuzzyEquals(Vec2(320, 180), 0.01f));
    EXPECT_EQ(seen[2].first, 'e');
    EXPECT_TRUE(seen[2].second.fuzzyEquals(Vec2(640, 360), 0.01f));
    EXPECT_FALSE(input.isTouching());

    // Escape and Backspace both stand for Back, so five keys yield only four different codes.
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_LEFT, SDLK_DOWN, SDLK_a}) {
        e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        input.handleEvent(e);
    }
    EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back, KeyCode::Left, KeyCode::Down, KeyCode::A}));

    // Minimise and restore are the background and foreground, once each way.
    std::string life;
    input.onEnterBackground = [&] { life += "B"; };
    input.onEnterForeground = [&] { life += "F"; };
    // Each window event is sent twice, and the repeat must not call the handler again, hence "BF"
    // and not "BBFF".
    for (auto ev : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                    SDL_WINDOWEVENT_RESTORED}) {
        e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        input.handleEvent(e);
    }
    EXPECT_EQ(life, "BF");

    // Checked first so that the close event is known to be what ends the director.
    EXPECT_FALSE(d->isEnding());
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    input.handleEvent(e);
    EXPECT_TRUE(d->isEnding());
}

// The SDL backend under SDL's dummy video driver: a red quad on blue, read back from a PNG.
TEST_F(TextureTest, SdlRendererDrawsAndTakesScreenshot) {
    // Must be set before the renderer is created, since SDL picks its video driver when video
    // starts. The 1 overrides a value already in the environment, and the setting lasts for the
    // rest of the process.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string err;
    SdlRendererOptions o;
    o.width = 64;
    o.height = 48;
    o.hidden = true;
    auto r = SdlRenderer::create(o, &err);
    if (!r) GTEST_SKIP() << "SDL video unavailable: " << err;
    View view;
    view.setDesignResolutionSize(64, 48, ResolutionPolicy::ShowAll);
    // Frame and design sizes are equal, so one design unit is one pixel and only the y direction
    // differs.
    view.setFrameSize(64, 48);
    r->setView(&view);

    // Bottom-left quarter in design space (y up) is the bottom-left of the image.
    Color4B red(255, 0, 0, 255);
    Vertex v[4] = {{Vec2(0, 0), red, {}}, {Vec2(32, 0), red, {}}, {Vec2(0, 24), red, {}}, {Vec2(32, 24), red, {}}};
    // Two triangles share the edge between corners 1 and 2. Both quads list their corners as
    // bottom left, bottom right, top left, top right, so one index list serves them.
    uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    // A textured quad too, from RGBA bytes (green), in the top-right quarter.
    std::vector<uint8_t> green;
    for (int i = 0; i < 4; ++i) green.insert(green.end(), {0, 255, 0, 255});
    // Held by a RefPtr because the factory's result is autoreleased and the texture has to outlive
    // the renderer.
    RefPtr<Texture> tex = Texture::createWithRGBA("green", 2, 2, green);
    Color4B white(255, 255, 255, 255);
    // Texture rows start at the top, so the upper corners (y = 48) take v = 0 and the lower ones v
    // = 1. White vertices leave the green unchanged.
    Vertex tv[4] = {{Vec2(32, 24), white, {0, 1}}, {Vec2(64, 24), white, {1, 1}}, {Vec2(32, 48), white, {0, 0}},
                    {Vec2(64, 48), white, {1, 0}}};
    r->beginFrame(Color4B(0, 0, 255, 255));
    r->drawTriangles(nullptr, v, 4, idx, 6, BlendFunc::alphaNonPremultiplied());
    r->drawTriangles(tex.get(), tv, 4, idx, 6, BlendFunc::alphaNonPremultiplied());
    r->endFrame();
    EXPECT_EQ(r->drawCallCount(), 2u);

    std::string shot = dir / "shot.png";
    ASSERT_TRUE(r->saveScreenshot(shot));
    ASSERT_TRUE(std::filesystem::exists(shot));
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr);
    // RGBA32 fixes the byte order in memory as R, G, B, A on any machine, which the pixel reader
    // below relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(img);
    ASSERT_NE(rgba, nullptr);
    auto px = [&](int x, int y) {
        // Rows are pitch bytes apart, which can be more than width * 4. Here y counts down from
        // the top of the image.
        const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(rgba->w, 64);
    // Image row 40 is about 48 - 40 = 8 in design space, inside the red quad's 0..24; row 8 is
    // about 40, inside the green quad's 24..48.
    EXPECT_EQ(px(8, 40), Color4B(255, 0, 0, 255));  // bottom left: red quad
    EXPECT_EQ(px(56, 8), Color4B(0, 255, 0, 255));  // top right: green texture
    EXPECT_EQ(px(56, 40), Color4B(0, 0, 255, 255)); // bottom right: clear colour
    SDL_FreeSurface(rgba);

    // Dropping the renderer first leaves the texture usable (its handle is cleared).
    r.reset();
    // With no owner left, the texture's destructor makes no call into the renderer that is already
    // gone.
    EXPECT_EQ(tex->getBackendHandleOwner(), nullptr);
}

}  // namespace
}  // namespace eng
