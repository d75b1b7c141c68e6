// The front end's message popups on the common message layout: the help popup filled from a
// "help_data" row (its third field the title key, its fourth the text key, counted from 1 with
// the key first), and a plain message without a title.
#pragma once

#include <functional>
#include <string>

namespace eng {
class Node;
}

constexpr const char* kCommonMessageLayout = "Res/popup_common_message.csb";

// Adds the popup to host at z and returns it (null when the layout does not load). Its
// "button_ok" and "button_close" call onClose, which removes it.
eng::Node* showHelpMessagePopup(eng::Node* host, const std::string& helpRow, int z, std::function<void()> onClose);
// The same layout with its title hidden and `text` as its contents.
eng::Node* showCommonMessagePopup(eng::Node* host, const std::string& text, int z, std::function<void()> onClose);
