/*
 * Shows a message as an SDL error box over the parent window; a failure is logged and not reported
 * to the caller.
 */
#include "engine/sdl/SdlMessageBox.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace eng {

void SdlMessageBoxPresenter::show(const std::string& title, const std::string& text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), parent_) != 0)
        ENG_WARN("message box: SDL could not show it: %s", SDL_GetError());
}

}  // namespace eng
