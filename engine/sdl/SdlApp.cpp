/*
 * Runs the director's main loop, either in an SDL window or with a renderer that only records.
 * Both drivers lend the director a renderer, call mainLoop with a fixed step until the director
 * ends or a limit is reached, and take the renderer back before returning. The windowed one also
 * pumps input before each frame, takes the requested screenshot and waits between frames. The step
 * is not measured, so a slow machine slows game time and does not lengthen the steps.
 */
#include "engine/sdl/SdlApp.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlMessageBox.h"
#include "engine/sdl/SdlRenderer.h"

namespace eng {

RunResult runWindowed(const WindowedOptions& options, std::string* error, bool* screenshotWritten) {
    if (screenshotWritten) *screenshotWritten = false;
    SdlRendererOptions ro;
    ro.title = options.title;
    ro.width = options.width;
    ro.height = options.height;
    ro.hidden = options.hidden;
    ro.software = options.software;
    // A failure returns before the director is touched, so the caller can go on to runHeadless
    // from an unchanged state.
    std::unique_ptr<SdlRenderer> renderer = SdlRenderer::create(ro, error);
    if (!renderer) return RunResult::WindowFailed;

    Director* director = Director::getInstance();
    director->getView().setFrameSize(float(options.width), float(options.height));
    director->setRenderer(renderer.get());
    renderer->setView(&director->getView());
    SdlInput input(director);
    SdlMessageBoxPresenter messageBoxes(renderer->window());
    MessageBoxPresenter* previousBoxes = setMessageBoxPresenter(&messageBoxes);
    input.onEnterBackground = options.onEnterBackground;
    input.onEnterForeground = options.onEnterForeground;

    const double interval = director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60.0;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    Uint64 next = start;
    uint64_t frames = 0;
    while (!director->isEnding()) {
        input.pumpEvents();
        // The events just pumped may have ended the director, for instance by closing the window;
        // no further frame is run then.
        if (director->isEnding()) break;
        // The request has to precede the frame that fulfils it. With screenshotAfterFrames at 3,
        // it is made while frames is 2, and the result is read once frames is 3.
        if (options.screenshotAfterFrames && frames + 1 == options.screenshotAfterFrames && !options.screenshotPath.empty())
            renderer->requestScreenshot(options.screenshotPath);
        director->mainLoop(float(interval));
        ++frames;
        if (options.screenshotAfterFrames && frames == options.screenshotAfterFrames && !options.screenshotPath.empty()) {
            ENG_LOG("runWindowed: screenshot %s '%s'", renderer->lastScreenshotOk() ? "written to" : "FAILED for",
                    options.screenshotPath.c_str());
            if (screenshotWritten) *screenshotWritten = renderer->lastScreenshotOk();
        }
        if (options.maxFrames && frames >= options.maxFrames) break;
        Uint64 now = SDL_GetPerformanceCounter();
        if (options.maxSeconds > 0 && double(now - start) / double(freq) >= options.maxSeconds) break;
        if (options.realTime) {
            // The deadline advances from the last deadline, not from now, so waking 2 ms late
            // shortens the next wait by 2 ms.
            next += Uint64(interval * double(freq));
            if (next > now) {
                SDL_Delay(Uint32(double(next - now) * 1000.0 / double(freq)));
            } else if (now - next > freq / 4) {
                next = now;  // fell far behind (a breakpoint, a slow frame): do not try to catch up
            }
        }
    }
    // The presenter and the renderer are locals of this function, so both must be unhooked before
    // they are destroyed.
    setMessageBoxPresenter(previousBoxes);
    if (director->getRenderer() == renderer.get()) director->setRenderer(nullptr);
    return RunResult::Finished;
}

uint64_t runHeadless(uint64_t maxFrames, HeadlessRenderer* renderer) {
    HeadlessRenderer own;
    HeadlessRenderer* r = renderer ? renderer : &own;
    Director* director = Director::getInstance();
    Renderer* before = director->getRenderer();
    director->setRenderer(r);
    const double interval = director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60.0;
    uint64_t frames = 0;
    // A maxFrames of 0 runs nothing here, whereas in WindowedOptions it means no limit.
    while (frames < maxFrames && !director->isEnding()) {
        director->mainLoop(float(interval));
        ++frames;
    }
    director->setRenderer(before);
    return frames;
}

}  // namespace eng
