// Drivers of the director's main loop: in a window (SDL) or headless.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace eng {

class HeadlessRenderer;

struct WindowedOptions {
    std::string title = "Game";
    int width = 1280;  // frame size in pixels
    int height = 720;
    bool hidden = false;
    bool software = false;
    uint64_t maxFrames = 0;         // 0: no limit
    double maxSeconds = 0;          // 0: no limit (wall-clock)
    uint64_t screenshotAfterFrames = 0;  // 0: none; else written as frame N ends
    std::string screenshotPath;
    bool realTime = true;  // wait out the animation interval between frames
    // The window minimised (the application in the background) and restored.
    std::function<void()> onEnterBackground;
    std::function<void()> onEnterForeground;
};

enum class RunResult { Finished, WindowFailed };

// Opens the window, gives the director the renderer and the frame size, and runs
// mainLoop(animation interval) until Director::end(), the window is closed, or a limit is
// reached. WindowFailed (with `error`) when the window cannot open: the caller falls back
// to runHeadless. The director's renderer is reset to null before returning.
// *screenshotWritten (when given) tells whether the asked screenshot reached its file.
RunResult runWindowed(const WindowedOptions& options, std::string* error = nullptr,
                      bool* screenshotWritten = nullptr);

// Runs up to `maxFrames` frames at the fixed animation interval with a headless renderer
// (the given one, or a private one), stopping early at Director::end(). The director's
// renderer is put back as it was. Returns the frames run.
uint64_t runHeadless(uint64_t maxFrames, HeadlessRenderer* renderer = nullptr);

}  // namespace eng
