// The system message box of a window build: SDL's simple message box over the game window.
#pragma once

#include "engine/platform/MessageBox.h"

struct SDL_Window;

namespace eng {

class SdlMessageBoxPresenter : public MessageBoxPresenter {
public:
    explicit SdlMessageBoxPresenter(SDL_Window* parent = nullptr) : parent_(parent) {}
    void show(const std::string& title, const std::string& text) override;

private:
    SDL_Window* parent_;
};

}  // namespace eng
