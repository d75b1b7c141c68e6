/*
 * Logs each box, records it, and then hands it to the installed presenter if there is one.
 */
#include "engine/platform/MessageBox.h"

#include "engine/base/Log.h"

namespace eng {

namespace {
MessageBoxPresenter* g_presenter = nullptr;
// Built on first use, so a box raised during another file's static initialisation still finds a
// live vector.
std::vector<MessageBoxRecord>& records() {
    static std::vector<MessageBoxRecord> r;
    return r;
}
}  // namespace

void messageBox(const std::string& text, const std::string& title) {
    ENG_LOG("message box: %s: %s", title.c_str(), text.c_str());
    auto& r = records();
    r.push_back({title, text});
    if (r.size() > 64) r.erase(r.begin());
    if (g_presenter) g_presenter->show(title, text);
}

MessageBoxPresenter* setMessageBoxPresenter(MessageBoxPresenter* presenter) {
    MessageBoxPresenter* before = g_presenter;
    // Only the pointer is swapped, so a presenter must be replaced here before its owner destroys
    // it.
    g_presenter = presenter;
    return before;
}

const std::vector<MessageBoxRecord>& shownMessageBoxes() { return records(); }
void clearShownMessageBoxes() { records().clear(); }

}  // namespace eng
