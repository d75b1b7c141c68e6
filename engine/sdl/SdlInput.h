// Turns SDL events into the engine's touches and keys.
//
// The left mouse button is the one touch (id 0): press begins it, motion while pressed
// moves it, release ends it. Window positions map to design points through the view.
// Escape and Backspace (and Android's back key) are the back key; arrows are arrows.
// Closing the window ends the director. Minimising the window is the application going to the
// background, restoring it the return to the foreground (the two handlers below).
#pragma once

#include <functional>
#include <memory>

#include <SDL.h>

#include "engine/core/Events.h"

namespace eng {

class Director;

class SdlInput {
public:
    explicit SdlInput(Director* director);
    ~SdlInput();
    // Handles one event (no SDL initialisation needed for this call).
    void handleEvent(const SDL_Event& e);
    // Handles every queued event.
    void pumpEvents();
    bool isTouching() const { return touch_ != nullptr; }
    bool isInBackground() const { return background_; }

    std::function<void()> onEnterBackground;
    std::function<void()> onEnterForeground;

    static KeyCode translateKey(SDL_Keycode key);

private:
    Vec2 toDesign(int x, int y) const;
    Director* director_;
    std::unique_ptr<Touch> touch_;
    bool background_ = false;
};

}  // namespace eng
