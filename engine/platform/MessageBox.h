// The system message box: a title and a text over the game with one button, for failures
// the player must see even when no layout can be shown (a broken resource pack). A window
// build installs a native presenter (engine/sdl/SdlMessageBox.h); without one the box is
// only logged. Every box shown is recorded, so headless runs and tests can read it.
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace eng {

class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual void show(const std::string& title, const std::string& text) = 0;
};

struct MessageBoxRecord {
    std::string title;
    std::string text;
};

// Shows (or logs) the box and records it. The argument order is the engine's: text first.
void messageBox(const std::string& text, const std::string& title);
// Installs the native presenter (not owned; null: log only). Returns the previous one.
MessageBoxPresenter* setMessageBoxPresenter(MessageBoxPresenter* presenter);
// Boxes shown so far (at most the last 64), oldest first.
const std::vector<MessageBoxRecord>& shownMessageBoxes();
void clearShownMessageBoxes();

}  // namespace eng
