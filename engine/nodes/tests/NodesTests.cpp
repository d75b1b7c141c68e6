/*
 * Exercises sprites, labels, shapes, progress timers, clipping, particles and menus by building
 * nodes, stepping the director and reading what the headless renderer recorded. Image, font and
 * particle files are written into the fixture's folder before the node that names them is created.
 * Some checks read a node's own geometry straight away, but whatever concerns drawing needs the
 * node in the scene and a frame() first, because the recorded list describes the last frame. The
 * menu tests send touches through the director's event dispatcher instead and count callbacks.
 */
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/tests/RenderTestUtil.h"

namespace eng {
namespace {

// A running scene drawn by a headless renderer at a fixed frame time.
class NodesTest : public rtest::RenderFixture {
protected:
    // The base fixture goes first. Design and frame size are both 640 x 360, so the view scale is
    // 1 and expected positions can be written as plain world units. The renderer is set before the
    // first frame runs.
    void SetUp() override {
        RenderFixture::SetUp();
        director = Director::getInstance();
        director->getView().setDesignResolutionSize(640, 360, ResolutionPolicy::ShowAll);
        director->getView().setFrameSize(640, 360);
        director->setRenderer(&renderer);
        scene = Scene::create();
        director->runWithScene(scene);
        frame();
    }
    // The renderer is a member of the fixture while the director is reached through a singleton,
    // so the pointer is cleared here, before the member is destroyed.
    void TearDown() override {
        director->setRenderer(nullptr);
        RenderFixture::TearDown();
    }
    // Time is counted in steps of 1/60 s: frame(60) advances the scene by one second, however long
    // the machine takes.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) director->mainLoop(1.f / 60.f);
    }
    Director* director = nullptr;
    // A plain pointer that holds no reference; the scene is handed to the director in SetUp.
    Scene* scene = nullptr;
    HeadlessRenderer renderer;
};

// ---------------------------------------------------------------- Sprite

TEST_F(NodesTest, SpriteSizeComesFromImageHeader) {
    dir.png("hero.png", 48, 30);
    Sprite* s = Sprite::create("hero.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(48, 30));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 48, 30));
    // A missing image gives a null sprite, not an empty one, so callers have to check the result.
    EXPECT_EQ(Sprite::create("nope.png"), nullptr);

    // The region spans x 8..24 of 48 and y 0..10 of 30. Texture v runs down from the top of the
    // image while positions run up, so the top-right corner has v = 0 and the bottom-left has
    // 10/30.
    s->setTextureRect(Rect(8, 0, 16, 10));
    EXPECT_EQ(s->getContentSize(), Size(16, 10));
    EXPECT_FLOAT_EQ(s->getQuad().bl.uv.x, 8.f / 48.f);
    EXPECT_FLOAT_EQ(s->getQuad().tr.uv.x, 24.f / 48.f);
    EXPECT_FLOAT_EQ(s->getQuad().tr.uv.y, 0.f);
    EXPECT_FLOAT_EQ(s->getQuad().bl.uv.y, 10.f / 30.f);

    s->setFlippedX(true);  // mirrored texture coordinates, same place
    // The bottom-left corner now takes the u that the right edge had, 24/48, while its position
    // stays put.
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
    // The margins are (20 - 10) / 2 = 5 and (20 - 12) / 2 = 4; adding the offset (2, 1) puts the
    // quad's corner at (7, 5), and the 10 x 12 image ends at (17, 17). The content size stays the
    // untrimmed 20 x 20, so trimming does not shift the sprite's anchor.
    Sprite* t = Sprite::createWithSpriteFrameName("trim");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getContentSize(), Size(20, 20));
    EXPECT_EQ(t->getQuad().bl.pos, Vec2(7, 5));
    EXPECT_EQ(t->getQuad().tr.pos, Vec2(17, 17));

    // The frame was stored as "rot"; a leading '#' in the requested name is accepted and does not
    // take part in the lookup.
    Sprite* r = Sprite::createWithSpriteFrameName("#rot");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getContentSize(), Size(16, 8));
    // The image's bottom-left corner is the stored region's top-left.
    EXPECT_EQ(r->getQuad().bl.uv, Vec2(32.f / 64, 0));
    // The stored region covers x 32..40 and y 0..16 of the 64 x 64 sheet, so the opposite corner
    // of the image lies at (40, 16).
    EXPECT_EQ(r->getQuad().tr.uv, Vec2(40.f / 64, 16.f / 64));
    EXPECT_EQ(Sprite::createWithSpriteFrameName("missing"), nullptr);

    // Changing the frame replaces the content size too: 20 x 20 becomes the 16 x 8 of the new
    // frame, given unrotated.
    t->setSpriteFrame("rot");
    EXPECT_EQ(t->getContentSize(), Size(16, 8));
    EXPECT_TRUE(t->isFrameDisplayed(SpriteFrameCache::getInstance()->getSpriteFrameByName("rot")));
}

// The children are added in the order a, b, c with z 2, -1, 0, so a renderer list in insertion
// order would fail here: b, c, a is expected. The hidden sprite has the highest z and would come
// last, and the count of three shows it is left out.
TEST_F(NodesTest, HeadlessRendererSeesDrawsInZOrder) {
    dir.png("a.png", 10, 10);
    dir.png("b.png", 20, 20);
    dir.png("c.png", 30, 30);
    Sprite* a = Sprite::create("a.png");
    Sprite* b = Sprite::create("b.png");
    Sprite* c = Sprite::create("c.png");
    b->setBlendFunc(BlendFunc::additive());
    scene->addChild(a, 2);
    scene->addChild(b, -1);
    scene->addChild(c, 0);
    Sprite* hidden = Sprite::create("a.png");
    hidden->setVisible(false);
    scene->addChild(hidden, 5);
    a->setPosition(100, 50);
    frame();
    // Taken after frame(), since the sprites are recorded only when the scene is drawn.
    const auto& draws = renderer.lastFrame();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].texturePath, dir / "b.png");
    EXPECT_EQ(draws[0].blend, BlendFunc::additive());
    EXPECT_EQ(draws[1].texturePath, dir / "c.png");
    EXPECT_EQ(draws[2].texturePath, dir / "a.png");
    EXPECT_EQ(draws[2].vertexCount, 4u);
    // A 10 x 10 sprite at (100, 50) starts at 100 - 5 = 95 and 50 - 5 = 45.
    EXPECT_EQ(draws[2].bounds(), Rect(95, 45, 10, 10));  // anchor in the middle
    // Three quads of two triangles each.
    EXPECT_EQ(renderer.triangleCount(), 6u);
}

// ---------------------------------------------------------------- Label

const char* kFnt =
    "info face=\"Test\" size=20 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0\n"
    "common lineHeight=24 base=20 scaleW=64 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"test_0.png\"\n"
    "chars count=3\n"
    "char id=65 x=0 y=0 width=10 height=16 xoffset=0 yoffset=4 xadvance=10 page=0 chnl=15\n"
    "char id=66 x=10 y=0 width=12 height=16 xoffset=1 yoffset=4 xadvance=12 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "char id=oops x=broken\n"
    "kernings count=1\n"
    "kerning first=65 second=66 amount=-2\n";

// Covers the parser alone first, then a label laid out and drawn from the same font text. That
// text holds a character line with an unreadable id, which is skipped without failing the font, so
// three glyphs remain.
TEST_F(NodesTest, BMFontParsesAndLaysOut) {
    BMFontConfig cfg;
    ASSERT_TRUE(parseBMFont(kFnt, &cfg));
    EXPECT_EQ(cfg.lineHeight, 24);
    EXPECT_EQ(cfg.glyphs.size(), 3u);
    EXPECT_EQ(cfg.pages.at(0), "test_0.png");
    EXPECT_EQ(cfg.kerningAmount('A', 'B'), -2);
    EXPECT_EQ(cfg.glyph('B')->xoffset, 1);
    EXPECT_FALSE(parseBMFont("garbage\nmore garbage", &cfg));
    // Page files outside the font's folder are dropped.
    std::string escaping = kFnt;
    // The length 10 is that of "test_0.png". One page now climbs out with "..", the other is
    // absolute; the font still parses, only without pages. cfg held page 0 after the first parse,
    // so the empty map also shows that old entries do not linger.
    escaping.replace(escaping.find("test_0.png"), 10, "../../x.png");
    escaping += "page id=1 file=\"/etc/passwd\"\n";
    ASSERT_TRUE(parseBMFont(escaping, &cfg));
    EXPECT_TRUE(cfg.pages.empty());

    // The font names its page without a folder, and the image is looked for beside the .fnt file.
    dir.png("fonts/test_0.png", 64, 64);
    dir.write("fonts/test.fnt", kFnt);
    Label* l = Label::createWithBMFont("fonts/test.fnt", "AB\nA");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getFontKind(), Label::FontKind::BMFont);
    // The width is that of the widest line; the second line, a lone "A", is only 10.
    EXPECT_EQ(l->getContentSize(), Size(20, 48));  // 10 + 12 - 2 wide, two lines of 24
    EXPECT_EQ(l->getStringNumLines(), 2);
    l->setString("AAA");
    EXPECT_EQ(l->getString(), "AAA");
    // Three advances of 10 with no kerning, as the font's only pair is A followed by B.
    EXPECT_EQ(l->getContentSize(), Size(30, 24));
    // Two glyphs take 20 and fit in 25; the third would reach 30 and moves to a second line.
    l->setMaxLineWidth(25);  // wraps between characters of a long word
    EXPECT_EQ(l->getStringNumLines(), 2);
    // Lifts the limit again: "A B" is 10 + 5 + 12 = 27 wide and would not fit in 25.
    l->setMaxLineWidth(0);
    l->setString("A B");
    scene->addChild(l);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);
    EXPECT_EQ(renderer.lastFrame()[0].texturePath, dir / "fonts/test_0.png");
    EXPECT_EQ(renderer.lastFrame()[0].triangleCount(), 4u);  // two glyph quads; the space has none

    // A missing font still gives a label that shows its text.
    Label* fallback = Label::createWithBMFont("fonts/missing.fnt", "hi");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->getFontKind(), Label::FontKind::System);
    EXPECT_GT(fallback->getContentSize().width, 0);
}

// The face behind "Arial" depends on the machine, so the checks use loose bounds and ratios to the
// first measurement instead of exact sizes.
TEST_F(NodesTest, TrueTypeLabelMeasuresWithoutDisplay) {
    Label* l = Label::createWithSystemFont("Hello world", "Arial", 20);
    ASSERT_NE(l, nullptr);
    Size one = l->getContentSize();
    EXPECT_GT(one.width, 40);
    EXPECT_GT(one.height, 15);
    l->setString("Hello world Hello world");
    EXPECT_GT(l->getContentSize().width, one.width * 1.5f);
    // The height of 0 leaves the height to the text. The width reported afterwards is that of the
    // box, not of the longest line.
    l->setDimensions(one.width + 2, 0);  // fits one "Hello world" per line
    EXPECT_EQ(l->getStringNumLines(), 2);
    EXPECT_EQ(l->getContentSize().width, one.width + 2);
    EXPECT_NEAR(l->getContentSize().height, 2 * one.height, 2);
    l->setString("\xED\x95\x9C\xEA\xB8\x80 \xE6\x97\xA5\xE6\x9C\xAC");  // Korean and Japanese
    EXPECT_GT(l->getContentSize().height, 0);
    // Drawing can be checked only where a font was found. The whole text is then one textured
    // quad, unlike a bitmap label, which has a quad for each visible glyph.
    if (l->hasFont()) {
        scene->addChild(l);
        frame();
        ASSERT_EQ(renderer.lastFrame().size(), 1u);
        EXPECT_EQ(renderer.lastFrame()[0].vertexCount, 4u);
    }
    EXPECT_NE(Label::createWithTTF("x", "fonts/none.ttf", 12), nullptr);  // falls back, logged
}

// ---------------------------------------------------------------- DrawNode

TEST_F(NodesTest, DrawNodeTriangleCounts) {
    // One shape and the number of triangles it must add to an empty node.
    struct Case {
        const char* what;
        std::function<void(DrawNode*)> draw;
        size_t triangles;
    };
    const Color4F c(1, 0, 0, 1);
    const Vec2 pentagon[5] = {{0, 0}, {10, 0}, {12, 8}, {5, 12}, {-2, 8}};
    // A filled polygon of n corners takes n - 2 triangles and an outline two per edge, so the
    // pentagon gives 3 and 5 * 2 = 10. A border of width 0 or a fully transparent fill adds
    // nothing. The 12-segment circle outline has 24, and its line to the centre adds 2.
    const Case cases[] = {
        {"line", [&](DrawNode* d) { d->drawLine({0, 0}, {10, 0}, c); }, 2},
        {"segment", [&](DrawNode* d) { d->drawSegment({0, 0}, {10, 10}, 3, c); }, 2},
        {"filled polygon", [&](DrawNode* d) { d->drawPolygon(pentagon, 5, c, 0, c); }, 3},
        {"filled + outlined polygon", [&](DrawNode* d) { d->drawPolygon(pentagon, 5, c, 1, c); }, 3 + 10},
        {"outline only", [&](DrawNode* d) { d->drawPolygon(pentagon, 5, Color4F(0, 0, 0, 0), 1, c); }, 10},
        {"solid rect", [&](DrawNode* d) { d->drawSolidRect({0, 0}, {5, 5}, c); }, 2},
        {"rect", [&](DrawNode* d) { d->drawRect({0, 0}, {5, 5}, c); }, 8},
        {"solid circle", [&](DrawNode* d) { d->drawSolidCircle({0, 0}, 5, 0, 12, c); }, 12},
        {"circle", [&](DrawNode* d) { d->drawCircle({0, 0}, 5, 0, 12, false, c); }, 24},
        {"circle to centre", [&](DrawNode* d) { d->drawCircle({0, 0}, 5, 0, 12, true, c); }, 26},
        {"dot", [&](DrawNode* d) { d->drawDot({0, 0}, 2, c); }, 16},
        {"degenerate polygon", [&](DrawNode* d) { d->drawPolygon(pentagon, 1, c, 1, c); }, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Shapes accumulate in a node, so each case needs a fresh one for its count to stand
        // alone.
        DrawNode* d = DrawNode::create();
        tc.draw(d);
        EXPECT_EQ(d->getTriangleCount(), tc.triangles);
    }
    DrawNode* d = DrawNode::create();
    d->drawSolidRect({10, 20}, {30, 40}, c);
    d->drawDot({0, 0}, 1, c);
    // The dot of radius 1 reaches down to -1 and the rectangle up to (30, 40), hence a size of 31
    // x 41.
    EXPECT_EQ(d->getDrawBounds(), Rect(-1, -1, 31, 41));
    scene->addChild(d);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);  // one draw call for everything
    // 2 triangles for the rectangle and 16 for the dot.
    EXPECT_EQ(renderer.lastFrame()[0].triangleCount(), 18u);
    EXPECT_EQ(renderer.lastFrame()[0].texture, nullptr);
    // The node stays in the scene; with no shapes left it must not record an empty draw.
    d->clear();
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), 0u);

    // More vertices than 16-bit indices reach split into several draws.
    DrawNode* big = DrawNode::create();
    // Each rectangle has 4 vertices of its own. 16-bit indices reach 65536 vertices, at most 16384
    // rectangles, so the other 3616 or more need a second draw.
    for (int i = 0; i < 20000; ++i) big->drawSolidRect({0, 0}, {1, 1}, c);
    EXPECT_EQ(big->getTriangleCount(), 40000u);
    scene->addChild(big);
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), 2u);  // 80000 vertices; the cleared node draws nothing
}

// ---------------------------------------------------------------- ProgressTimer

TEST_F(NodesTest, ProgressTimerRadialAndBarShapes) {
    dir.png("ring.png", 100, 100);
    ProgressTimer* p = ProgressTimer::create(Sprite::create("ring.png"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getContentSize(), Size(100, 100));
    // Keeps the vertex order, so the comparisons below fix the order of the fan or strip as well
    // as its corners.
    auto positions = [&] {
        std::vector<Vec2> out;
        for (const auto& v : p->getVertices()) out.push_back(v.pos);
        return out;
    };
    p->setPercentage(0);
    EXPECT_TRUE(p->getVertices().empty());

    p->setPercentage(25);  // centre, twelve o'clock, top-right corner, three o'clock
    EXPECT_EQ(positions(), (std::vector<Vec2>{{50, 50}, {50, 100}, {100, 100}, {100, 50}}));
    // A fan of 4 vertices has 2 triangles, so 6 indices.
    EXPECT_EQ(p->getIndices().size(), 6u);
    EXPECT_EQ(p->getVertices()[3].uv, Vec2(1.f, 0.5f));

    // The percentage is not set again: changing the direction alone must rebuild the geometry.
    p->setReverseDirection(true);  // counter-clockwise: top-left corner, nine o'clock
    EXPECT_EQ(positions(), (std::vector<Vec2>{{50, 50}, {50, 100}, {0, 100}, {0, 50}}));
    p->setReverseDirection(false);

    p->setPercentage(100);  // the full square as a fan of five triangles
    EXPECT_EQ(positions(),
              (std::vector<Vec2>{{50, 50}, {50, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}, {50, 100}}));
    // The start point is in the list twice, first and last, to close the turn: 7 vertices make (7
    // - 2) * 3 = 15 indices.
    EXPECT_EQ(p->getIndices().size(), 15u);
    p->setPercentage(250);
    EXPECT_EQ(p->getPercentage(), 100);

    p->setType(ProgressTimer::Type::Bar);
    // The midpoint's x of 0 anchors the bar at the left edge, and the change rate (1, 0) lets only
    // the width follow the percentage; the height stays 100.
    p->setMidpoint(Vec2(0, 0.5f));
    p->setBarChangeRate(Vec2(1, 0));
    p->setPercentage(25);  // grows to the right from the left edge
    EXPECT_EQ(positions(), (std::vector<Vec2>{{0, 0}, {25, 0}, {0, 100}, {25, 100}}));
    // The texture coordinate stops at the same quarter as the position, so the bar uncovers the
    // image and does not squeeze it.
    EXPECT_FLOAT_EQ(p->getVertices()[1].uv.x, 0.25f);
    p->setReverseDirection(true);  // from the right edge instead
    EXPECT_EQ(positions(), (std::vector<Vec2>{{75, 0}, {100, 0}, {75, 100}, {100, 100}}));
    p->setPercentage(0);
    EXPECT_TRUE(p->getVertices().empty());

    // Back above 0, since an empty bar has no vertices to draw. The sprite supplies the texture
    // and makes no draw of its own.
    p->setPercentage(50);
    scene->addChild(p);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);
    EXPECT_EQ(renderer.lastFrame()[0].texturePath, dir / "ring.png");
}

// ---------------------------------------------------------------- ClippingNode

TEST_F(NodesTest, ClippingNodeClipsToStencilBounds) {
    dir.png("icon.png", 40, 40);
    dir.png("mask.png", 20, 10);
    Sprite* stencil = Sprite::create("mask.png");
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.f);
    clip->setPosition(100, 100);
    clip->addChild(Sprite::create("icon.png"));
    scene->addChild(clip);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);  // the stencil itself is not drawn
    EXPECT_TRUE(renderer.lastFrame()[0].clipped);
    // The 20 x 10 stencil is centred on the clip node at (100, 100), giving x 90..110 and y
    // 95..105. The 40 x 40 icon is larger both ways, so its own bounds could not pass for the clip
    // box.
    EXPECT_EQ(renderer.lastFrame()[0].clipRect, Rect(90, 95, 20, 10));
    EXPECT_EQ(clip->getStencilWorldBounds(), Rect(90, 95, 20, 10));

    clip->setInverted(true);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 4u);  // the bands around the box
    for (const auto& d : renderer.lastFrame()) {
        EXPECT_TRUE(d.clipped);
        // The probe is the box shrunk by 1 on each side, so bands that merely touch its edge do
        // not count as overlapping.
        EXPECT_FALSE(d.clipRect.intersectsRect(Rect(91, 96, 18, 8)));
    }

    clip->setInverted(false);
    clip->setStencil(nullptr);  // nothing to show through
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), 0u);
}

// ---------------------------------------------------------------- ParticleSystem

std::string particlePlist(int maxParticles, float life, float duration, int emitterType) {
    // Life, angle and speed have no variance, which keeps counts and paths predictable. Gravity
    // and radius keys are both present, and emitterType picks the mode. snprintf cuts the text at
    // 2047 characters, so a longer template needs a larger buffer.
    char buf[2048];
    std::snprintf(buf, sizeof buf, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><real>%d</real>
<key>particleLifespan</key><real>%g</real><key>particleLifespanVariance</key><real>0</real>
<key>duration</key><real>%g</real>
<key>emitterType</key><real>%d</real>
<key>angle</key><real>90</real><key>angleVariance</key><real>0</real>
<key>speed</key><real>60</real><key>speedVariance</key><real>0</real>
<key>gravityx</key><real>0</real><key>gravityy</key><real>-10</real>
<key>startParticleSize</key><real>8</real><key>finishParticleSize</key><real>2</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.5</real><key>startColorBlue</key><real>0</real><key>startColorAlpha</key><real>1</real>
<key>finishColorAlpha</key><real>0</real>
<key>maxRadius</key><real>50</real><key>minRadius</key><real>0</real><key>rotatePerSecond</key><real>90</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
<key>textureFileName</key><string>spark.png</string>
</dict></plist>)", maxParticles, life, duration, emitterType);
    return buf;
}

// The negative duration keeps the emitter running until it is stopped. A particle climbs at 60 a
// second for 2 s, and gravity of -10 takes back at most 20 of those 120 units, so it stays above
// the emitter.
TEST_F(NodesTest, ParticlesLoadAndEmitAtTheFileRate) {
    dir.png("fx/spark.png", 8, 8);
    dir.write("fx/burst.plist", particlePlist(100, 2.f, -1.f, 0));
    ParticleSystem* ps = ParticleSystem::create("fx/burst.plist");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getTotalParticles(), 100);
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 50.f);  // max particles / life
    EXPECT_EQ(ps->getBlendFunc(), BlendFunc::additive());
    EXPECT_TRUE(ps->isBlendAdditive());
    EXPECT_EQ(ps->getGravity(), Vec2(0, -10));
    ASSERT_NE(ps->getTexture(), nullptr);
    // The file names its texture without a folder, and it is found beside the plist in fx/.
    EXPECT_EQ(ps->getTexture()->getPath(), dir / "fx/spark.png");
    scene->addChild(ps);
    frame(60);  // one second at 50 a second
    EXPECT_NEAR(double(ps->getParticleCount()), 50.0, 1.0);
    // Three seconds in all would have emitted 150, but a life of 2 s and the maximum keep it at
    // 100. The lower bound leaves room for slots freed and not yet filled.
    frame(120);  // full: the oldest die as new ones come
    EXPECT_LE(ps->getParticleCount(), 100u);
    EXPECT_GE(ps->getParticleCount(), 98u);
    const auto& d = renderer.lastFrame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertexCount, ps->getParticleCount() * 4);
    // Particles went up (angle 90) from the emitter.
    EXPECT_GT(ps->getParticles().front().pos.y, 0);

    // Stopping ends the emission only; living particles run out their life. 150 frames are 2.5 s,
    // longer than the 2 s any of them has left.
    ps->stopSystem();
    frame(150);
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_EQ(ps->getParent(), scene);  // auto-remove is off
}

TEST_F(NodesTest, ParticlesWithDurationRemoveThemselves) {
    dir.write("ring.plist", particlePlist(10, 0.5f, 0.5f, 1));  // radius mode, texture missing
    ParticleSystem* ps = ParticleSystem::create("ring.plist");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::Radius);
    EXPECT_NE(ps->getTexture(), nullptr);  // a plain dot stands in
    ps->setAutoRemoveOnFinish(true);
    // Watches the system without keeping it alive. After the removal ps may dangle, so only the
    // weak reference is tested then.
    WeakRef<ParticleSystem> weak(ps);
    scene->addChild(ps);
    // A quarter of a second, half the emission time and half a life: a particle born at the start
    // has come in from 50 to about 25.
    frame(15);
    ASSERT_GT(ps->getParticleCount(), 0u);
    // Radius mode: each particle circles in from the start radius towards the end radius.
    float r = ps->getParticles().front().radius;
    EXPECT_GT(r, 0.f);
    EXPECT_LT(r, 50.f);
    EXPECT_NEAR(ps->getParticles().front().pos.length(), r, 0.01f);
    // 75 frames in total are 1.25 s, which leaves time after the last possible death at 1 s for
    // the removal and release.
    frame(60);
    EXPECT_FALSE(weak);  // stopped after 0.5 s, last particle gone by 1 s, removed and freed

    // Readable XML without any emitter settings is refused just like a missing file.
    dir.write("bad.plist", "<plist><dict><key>nothing</key><string/></dict></plist>");
    EXPECT_EQ(ParticleSystem::create("bad.plist"), nullptr);
    EXPECT_EQ(ParticleSystem::create("missing.plist"), nullptr);
}

// ---------------------------------------------------------------- Menu

class MenuTest : public NodesTest {
protected:
    void SetUp() override {
        NodesTest::SetUp();
        dir.png("btn.png", 40, 20);
        dir.png("btn_on.png", 40, 20);
        item = MenuItemImage::create("btn.png", "btn_on.png", [this](Ref*) { ++fired; });
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use item
        // without checking it.
        ASSERT_NE(item, nullptr);
        Menu* menu = Menu::create({item});
        // With the menu at the origin, the item's position is also its world position, which the
        // touches use.
        menu->setPosition(Vec2(0, 0));
        item->setPosition(100, 100);  // covers 80..120 x 90..110
        scene->addChild(menu);
        frame();
    }
    // Began creates the touch and later phases move that same object, so a sequence has to start
    // with Began; before the first one t is null. The fixture keeps ownership and the dispatcher
    // gets a plain pointer.
    void touch(TouchPhase phase, Vec2 at) {
        if (phase == TouchPhase::Began) t = std::make_unique<Touch>(0, at);
        else t->moveTo(at);
        director->getEventDispatcher()->dispatchTouch(phase, t.get());
    }
    MenuItemImage* item = nullptr;
    int fired = 0;
    std::unique_ptr<Touch> t;
};

TEST_F(MenuTest, FiresOnlyWhenTouchEndsOnTheItem) {
    touch(TouchPhase::Began, {100, 100});
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    touch(TouchPhase::Moved, {105, 102});
    EXPECT_EQ(fired, 0);  // not on began or moved
    touch(TouchPhase::Ended, {105, 102});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(item->isSelected());

    // Dragged off before lifting: nothing.
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {300, 300});
    // Leaving the item clears the selection at once, before the finger lifts.
    EXPECT_FALSE(item->isSelected());
    touch(TouchPhase::Ended, {300, 300});
    // Cancelled: nothing.
    touch(TouchPhase::Began, {100, 100});
    // The point is on the item, where Ended would have fired, so it is the phase that makes the
    // difference.
    touch(TouchPhase::Cancelled, {100, 100});
    // Began outside, ended inside: nothing.
    touch(TouchPhase::Began, {10, 10});
    touch(TouchPhase::Ended, {100, 100});
    // Still the one call from the first sequence; none of the three since then added to it.
    EXPECT_EQ(fired, 1);

    item->setEnabled(false);
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(MenuItemImage::create("none.png", "", nullptr), nullptr);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    // Replaces the counting callback from SetUp, so it counts for itself. It detaches the menu
    // while the dispatcher is still delivering the touch to it, so menu and item have to outlast
    // the call.
    item->setCallback([this](Ref*) {
        ++fired;
        item->getParent()->removeFromParent();
    });
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(fired, 1);
    // Lets a frame pass so that pending releases can happen. From here item may be gone and is not
    // used; the same touch must find nothing to fire.
    frame();
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace eng
