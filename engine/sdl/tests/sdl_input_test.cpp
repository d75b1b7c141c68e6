// SDL events become the engine's touches and keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Events.h"
#include "engine/render/tests/RenderTestUtil.h"
#include "engine/sdl/SdlInput.h"

namespace eng {
namespace {

using rtest::RenderFixture;

// Feeds hand-built SDL events straight to SdlInput::handleEvent, with no window or event queue,
// and checks what comes out on the Director's side. Touches and keys travel through the event
// dispatcher to listeners that append to local vectors, while background and foreground changes
// arrive through callbacks on the input object. One SdlInput serves the whole sequence, so the
// order of events matters: a press has to come before the drag and release that depend on it.
class SdlInputTest : public RenderFixture {};

// Events from SDL become touches in design space and keys.
TEST_F(SdlInputTest, MapsMouseKeysAndClose) {
    Director* d = Director::getInstance();
    d->getView().setDesignResolutionSize(640, 360, ResolutionPolicy::ShowAll);
    // The frame is twice the design size, so a window point is halved and its y flipped: (0, 720)
    // becomes (0, 0) and (1280, 0) becomes (640, 360).
    d->getView().setFrameSize(1280, 720);
    std::vector<std::pair<char, Vec2>> seen;
    std::vector<KeyCode> keys;
    auto* tl = EventListenerTouchOneByOne::create();
    tl->onTouchBegan = [&](Touch* t, Event*) { seen.push_back({'b', t->getLocation()}); return true; };
    tl->onTouchMoved = [&](Touch* t, Event*) { seen.push_back({'m', t->getLocation()}); };
    tl->onTouchEnded = [&](Touch* t, Event*) { seen.push_back({'e', t->getLocation()}); };
    d->getEventDispatcher()->addEventListenerWithFixedPriority(tl, -1);
    auto* kl = EventListenerKeyboard::create();
    kl->onKeyPressed = [&](KeyCode k, Event*) { keys.push_back(k); };
    d->getEventDispatcher()->addEventListenerWithFixedPriority(kl, -1);

    SdlInput input(d);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;  // no button held: ignored
    input.handleEvent(e);
    // SDL_Event is a union, so it is cleared before each reuse to keep one event's fields from
    // being read as another's.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 0;
    e.button.y = 720;
    input.handleEvent(e);
    e = {};
    // The state field stays zero, as in the ignored motion above; only the press in between makes
    // this one a drag.
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 640;
    e.motion.y = 360;
    input.handleEvent(e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 1280;
    e.button.y = 0;
    input.handleEvent(e);
    // Fatal on mismatch, because the checks below index three entries.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, 'b');
    EXPECT_TRUE(seen[0].second.fuzzyEquals(Vec2(0, 0), 0.01f));
    EXPECT_EQ(seen[1].first, 'm');
    EXPECT_TRUE(seen[1].second.fuzzyEquals(Vec2(320, 180), 0.01f));
    EXPECT_EQ(seen[2].first, 'e');
    EXPECT_TRUE(seen[2].second.fuzzyEquals(Vec2(640, 360), 0.01f));
    EXPECT_FALSE(input.isTouching());

    // Escape and Backspace both give Back, so five presses yield two Backs in a row.
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_LEFT, SDLK_DOWN, SDLK_a}) {
        e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        input.handleEvent(e);
    }
    EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back, KeyCode::Left, KeyCode::Down, KeyCode::A}));

    // Minimise and restore are the background and foreground, once each way.
    std::string life;
    input.onEnterBackground = [&] { life += "B"; };
    input.onEnterForeground = [&] { life += "F"; };
    // Each event is sent twice; reacting to the repeats would give BBFF.
    for (auto ev : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                    SDL_WINDOWEVENT_RESTORED}) {
        e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        input.handleEvent(e);
    }
    EXPECT_EQ(life, "BF");

    // Checked first so that the change to true can only come from the close event.
    EXPECT_FALSE(d->isEnding());
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    input.handleEvent(e);
    EXPECT_TRUE(d->isEnding());
}

}  // namespace
}  // namespace eng
