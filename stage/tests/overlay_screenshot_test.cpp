// A headless screenshot of the dialogue overlay over a battle screen: a hidden software
// window on SDL's dummy (or offscreen) video driver draws the frame, written to the test's
// temporary folder.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Director.h"
#include "engine/sdl/SdlRenderer.h"
#include "stage/overlay/DialogLayer.h"
#include "stage/tests/OverlayTestSupport.h"

using overlay_test::OverlayTest;

TEST_F(OverlayTest, DialogueOverlayScreenshot) {
    std::unique_ptr<eng::SdlRenderer> sdl;
    std::string err;
    for (const char* video : {"dummy", "offscreen"}) {
        setenv("SDL_VIDEODRIVER", video, 1);
        eng::SdlRendererOptions o;
        o.hidden = true;
        o.software = true;
        if ((sdl = eng::SdlRenderer::create(o, &err))) break;
    }
    if (!sdl) GTEST_SKIP() << "SDL video unavailable: " << err;
    sdl->setView(&eng::Director::getInstance()->getView());
    eng::SdlRenderer* renderer = sdl.get();
    driver->setRenderer(std::move(sdl));

    runScreen(overlay_test::RecordingBattle::create());
    runDialog("dia_stga0_0_intro");
    ASSERT_TRUE(tap("1000009/ui_dialog/base/monologue"));  // the leader's line, with a portrait
    renderer->captureNextFrame();
    driver->step();
    const std::string shot = dir_ + "dialog_overlay.png";
    ASSERT_TRUE(renderer->saveScreenshot(shot));
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr) << IMG_GetError();
    EXPECT_EQ(img->w, 1280);
    EXPECT_EQ(img->h, 720);
    SDL_FreeSurface(img);
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}
