// The SDL backend, under SDL's dummy video driver.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/tests/RenderTestUtil.h"
#include "engine/sdl/SdlRenderer.h"

namespace eng {
namespace {

using rtest::RenderFixture;

class SdlRendererTest : public RenderFixture {};

// The SDL backend under SDL's dummy video driver: a red quad on blue, read back from a PNG.
TEST_F(SdlRendererTest, DrawsAndTakesScreenshot) {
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
    view.setFrameSize(64, 48);
    r->setView(&view);

    // Bottom-left quarter in design space (y up) is the bottom-left of the image.
    Color4B red(255, 0, 0, 255);
    Vertex v[4] = {{Vec2(0, 0), red, {}}, {Vec2(32, 0), red, {}}, {Vec2(0, 24), red, {}}, {Vec2(32, 24), red, {}}};
    uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    // A textured quad too, from RGBA bytes (green), in the top-right quarter.
    std::vector<uint8_t> green;
    for (int i = 0; i < 4; ++i) green.insert(green.end(), {0, 255, 0, 255});
    RefPtr<Texture> tex = Texture::createWithRGBA("green", 2, 2, green);
    Color4B white(255, 255, 255, 255);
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
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(img);
    ASSERT_NE(rgba, nullptr);
    auto px = [&](int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(rgba->w, 64);
    EXPECT_EQ(px(8, 40), Color4B(255, 0, 0, 255));  // bottom left: red quad
    EXPECT_EQ(px(56, 8), Color4B(0, 255, 0, 255));  // top right: green texture
    EXPECT_EQ(px(56, 40), Color4B(0, 0, 255, 255)); // bottom right: clear colour
    SDL_FreeSurface(rgba);

    // Dropping the renderer first leaves the texture usable (its handle is cleared).
    r.reset();
    EXPECT_EQ(tex->getBackendHandleOwner(), nullptr);
}

}  // namespace
}  // namespace eng
