// One screenshot of whatever a headless driver runs: a hidden software window on SDL's dummy
// (or offscreen) video driver draws one more frame, written to a file. For tests whose
// fixture is not the stage screens' own (which has its screenshot helper).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Director.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/testing/HeadlessDriver.h"

namespace stage_test {

// False when SDL video cannot start here (the caller skips) or nothing was written.
inline bool headlessScreenshot(eng::HeadlessDriver& driver, const std::string& file) {
    std::unique_ptr<eng::SdlRenderer> sdl;
    std::string err;
    for (const char* video : {"dummy", "offscreen"}) {
        setenv("SDL_VIDEODRIVER", video, 1);
        eng::SdlRendererOptions o;
        o.hidden = true;
        o.software = true;
        if ((sdl = eng::SdlRenderer::create(o, &err))) break;
    }
    if (!sdl) return false;
    sdl->setView(&eng::Director::getInstance()->getView());
    eng::SdlRenderer* raw = sdl.get();
    driver.setRenderer(std::move(sdl));
    raw->captureNextFrame();
    driver.step();
    const bool ok = raw->saveScreenshot(file);
    driver.setRenderer(nullptr);
    return ok && std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
}

}  // namespace stage_test
