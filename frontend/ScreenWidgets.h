// Small widget helpers the front-end screens share: a handler on touch-ended, and a text or
// visibility set on a widget that the layout must have (a missing one is reported).
#pragma once

#include <functional>
#include <string>

namespace eng {
class Node;
}

namespace screen_widgets {

// Enables touches on the widget and runs fn on touch-ended; nothing for null or a non-widget.
void onTouchEnded(eng::Node* widget, std::function<void()> fn);
// The text of a Text, or the title of a Button, named `name` below root.
void setText(eng::Node* root, const std::string& name, const std::string& text);
void setShown(eng::Node* root, const std::string& name, bool visible);
// Visible (itself; null is not).
bool isVisible(eng::Node* root, const std::string& name);

}  // namespace screen_widgets
