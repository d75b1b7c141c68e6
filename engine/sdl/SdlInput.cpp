/*
 * Turns SDL events into touches, keys and background notices for the director. pumpEvents drains
 * SDL's queue into handleEvent, which does the work for one event at a time. The Touch object
 * exists exactly while the left button is held, so its presence is the pressed state. The
 * background flag records the last reported state, so that each change is reported once.
 */
#include "engine/sdl/SdlInput.h"

#include "engine/core/Director.h"

namespace eng {

SdlInput::SdlInput(Director* director) : director_(director) {}

SdlInput::~SdlInput() = default;

// Named keys are looked up first, then letters, digits and function keys are mapped by their
// distance from the first of the range: SDLK_c is 2 past SDLK_a and becomes KeyCode::A + 2.
// KeyCode must therefore keep each of these runs unbroken and in order. A key without a mapping
// gives None, which handleEvent does not dispatch.
KeyCode SdlInput::translateKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE: case SDLK_BACKSPACE: case SDLK_AC_BACK: return KeyCode::Back;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_RETURN: case SDLK_KP_ENTER: return KeyCode::Enter;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_MENU: case SDLK_APPLICATION: return KeyCode::Menu;
        default: break;
    }
    if (k >= SDLK_a && k <= SDLK_z) return KeyCode(int(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return KeyCode(int(KeyCode::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::None;
}

Vec2 SdlInput::toDesign(int x, int y) const { return director_->getView().frameToDesign(Vec2(float(x), float(y))); }

void SdlInput::handleEvent(const SDL_Event& e) {
    if (!director_) return;
    EventDispatcher* d = director_->getEventDispatcher();
    switch (e.type) {
        case SDL_QUIT:
            director_->end();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            // The application events and the window's minimise and restore share this flag, so
            // when both kinds arrive for one switch the handler runs once.
            if (!background_) {
                background_ = true;
                if (onEnterBackground) onEnterBackground();
            }
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (background_) {
                background_ = false;
                if (onEnterForeground) onEnterForeground();
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !background_) {
                background_ = true;
                if (onEnterBackground) onEnterBackground();
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED && background_) {
                background_ = false;
                if (onEnterForeground) onEnterForeground();
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) director_->end();
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && e.window.data1 > 0 && e.window.data2 > 0)
                director_->getView().setFrameSize(float(e.window.data1), float(e.window.data2));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT || !d) break;
            // A press while a touch is still open means its release never arrived. The old touch
            // is cancelled first, so listeners are not left with one that never finishes.
            if (touch_) d->dispatchTouch(TouchPhase::Cancelled, touch_.get());
            touch_ = std::make_unique<Touch>(0, toDesign(e.button.x, e.button.y));
            d->dispatchTouch(TouchPhase::Began, touch_.get());
            break;
        case SDL_MOUSEMOTION:
            // Motion without the button held has no touch to move and is ignored.
            if (!touch_ || !d) break;
            touch_->moveTo(toDesign(e.motion.x, e.motion.y));
            d->dispatchTouch(TouchPhase::Moved, touch_.get());
            break;
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT || !touch_ || !d) break;
            touch_->moveTo(toDesign(e.button.x, e.button.y));
            // Ownership leaves the member before the dispatch, so isTouching() is already false
            // for listeners and events handled from inside one cannot end this touch twice. The
            // local keeps the object alive until dispatchTouch returns.
            std::unique_ptr<Touch> t = std::move(touch_);
            d->dispatchTouch(TouchPhase::Ended, t.get());
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats are dropped, so a key held down gives one press and one release.
            if (!d || (e.type == SDL_KEYDOWN && e.key.repeat)) break;
            KeyCode k = translateKey(e.key.keysym.sym);
            if (k != KeyCode::None) d->dispatchKey(k, e.type == SDL_KEYDOWN);
            break;
        }
        default:
            break;
    }
}

void SdlInput::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
}

}  // namespace eng
