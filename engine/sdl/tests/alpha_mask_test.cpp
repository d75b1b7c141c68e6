// Clipping nodes with an alpha test, drawn by the SDL backend under SDL's dummy video driver
// with its software renderer (as the screenshot tests draw) and read back pixel by pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/tests/RenderTestUtil.h"
#include "engine/sdl/SdlRenderer.h"

namespace eng {
namespace {

constexpr int kSide = 64;
const Color4B kClear(0, 0, 255, 255), kWhite(255, 255, 255, 255);

class AlphaMaskTest : public rtest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SdlRendererOptions o;
        o.width = o.height = kSide;
        o.hidden = true;
        o.software = true;
        std::string err;
        sdl = SdlRenderer::create(o, &err);
        if (!sdl) GTEST_SKIP() << "SDL video unavailable: " << err;
        director = Director::getInstance();
        director->getView().setDesignResolutionSize(kSide, kSide, ResolutionPolicy::ShowAll);
        director->getView().setFrameSize(kSide, kSide);
        director->setClearColor(kClear);
        director->setRenderer(sdl.get());
        sdl->setView(&director->getView());
        scene = Scene::create();
        director->runWithScene(scene);
        // A white 40 x 40 square, and round masks of the same size: opaque inside radius 10,
        // alpha 100 out to radius 20, clear in the corners.
        dir.png("square.png", 40, 40);
        image("round.png", [](float r) { return r <= 10.f ? 255 : r <= 20.f ? 100 : 0; });
        image("left.png", [](float) { return 255; }, 20);
    }
    void TearDown() override {
        if (director) director->setRenderer(nullptr);
        RenderFixture::TearDown();
        sdl.reset();
    }
    // A 40 x 40 (or w x 40) image whose alpha depends on the distance from its centre.
    void image(const std::string& name, const std::function<int(float)>& alpha, int w = 40) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, 40, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(alpha(std::hypot(float(x) + 0.5f - 20.f, float(y) + 0.5f - 20.f)));
            }
        IMG_SavePNG(s, (dir.path() + name).c_str());
        SDL_FreeSurface(s);
    }
    // A clipper centred on the frame holding the white square.
    ClippingNode* clipper(const std::string& stencil, float threshold, bool inverted, Node* parent) {
        ClippingNode* c = ClippingNode::create(Sprite::create(stencil));
        c->setAlphaThreshold(threshold);
        c->setInverted(inverted);
        c->addChild(Sprite::create("square.png"));
        parent->addChild(c);
        return c;
    }
    // Draws a frame and reads it back; (x, y) in design points, y up.
    std::function<Color4B(int, int)> draw() {
        const std::string shot = dir.path() + "shot.png";
        sdl->captureNextFrame();
        director->mainLoop(1.f / 60.f);
        EXPECT_TRUE(sdl->saveScreenshot(shot));
        SDL_Surface* img = IMG_Load(shot.c_str());
        SDL_Surface* rgba = img ? SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (img) SDL_FreeSurface(img);
        std::shared_ptr<SDL_Surface> pixels(rgba, [](SDL_Surface* s) { if (s) SDL_FreeSurface(s); });
        return [pixels](int x, int y) {
            if (!pixels) return Color4B(0, 0, 0, 0);
            const uint8_t* p = static_cast<const uint8_t*>(pixels->pixels) + (kSide - 1 - y) * pixels->pitch + x * 4;
            return Color4B(p[0], p[1], p[2], p[3]);
        };
    }

    std::unique_ptr<SdlRenderer> sdl;
    Director* director = nullptr;
    Scene* scene = nullptr;
};

// Points of the square seen from its centre (32, 32): the middle, the soft ring, a corner of
// the square outside the circle, and a point beside the square.
struct Probe { int x, y; };
constexpr Probe kMiddle{32, 32}, kRing{32, 47}, kCorner{14, 14}, kBeside{4, 32};

TEST_F(AlphaMaskTest, RoundMaskOverSquareByThresholdAndInversion) {
    struct Case { float threshold; bool inverted; bool middle, ring, corner; } cases[] = {
        {0.f, false, true, true, false},   // any alpha counts: the whole disc
        {0.5f, false, true, false, false}, // alpha 100 is below half: the inner disc only
        {0.f, true, false, false, true},   // inverted: the corners only
        {0.5f, true, false, true, true},   // inverted at half: the ring and the corners
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        ClippingNode* clip = clipper("round.png", c.threshold, c.inverted, scene);
        clip->setPosition(32, 32);
        auto px = draw();
        const std::string what = "threshold " + std::to_string(c.threshold) + (c.inverted ? " inverted" : "");
        EXPECT_EQ(px(kMiddle.x, kMiddle.y), c.middle ? kWhite : kClear) << what;
        EXPECT_EQ(px(kRing.x, kRing.y), c.ring ? kWhite : kClear) << what;
        EXPECT_EQ(px(kCorner.x, kCorner.y), c.corner ? kWhite : kClear) << what;
        EXPECT_EQ(px(kBeside.x, kBeside.y), kClear) << what;  // no square there to show
    }
}

// A clipper inside another shows only where both masks let it through: the round outer mask
// and an inner mask covering the left half of the square.
TEST_F(AlphaMaskTest, NestedMasksIntersect) {
    ClippingNode* outer = ClippingNode::create(Sprite::create("round.png"));
    outer->setAlphaThreshold(0.f);
    outer->setPosition(32, 32);
    scene->addChild(outer);
    ClippingNode* inner = clipper("left.png", 0.f, false, outer);
    inner->getStencil()->setPosition(-10, 0);
    auto px = draw();
    EXPECT_EQ(px(24, 32), kWhite);        // left of the middle: in both
    EXPECT_EQ(px(40, 32), kClear);        // right of the middle: outside the inner mask
    EXPECT_EQ(px(14, 14), kClear);        // the corner: outside the outer mask
}

}  // namespace
}  // namespace eng
