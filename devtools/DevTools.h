// The developer tools' one way into a running game. The folder is compiled and linked only
// when the build option GAME_DEVTOOLS is on (the test builds); a release build holds none of
// it. The app calls install() at start-up and uninstall() at teardown, both under
// `#if GAME_DEVTOOLS`; no screen of the game reaches the tools.
#pragma once

namespace devtools {

// Makes the developer tools available to the running app (the developer menu, its popups
// and overlays join here as they are built). Calling it again changes nothing.
void install();
// Takes them away again (the app's teardown).
void uninstall();
bool isInstalled();

}  // namespace devtools
