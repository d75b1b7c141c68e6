/*
 * Wraps the engine's touch and lookup-by-name calls for the screens; a name that finds no node
 * makes the call do nothing.
 */
#include "frontend/ScreenWidgets.h"

#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

namespace screen_widgets {

void onTouchEnded(eng::Node* node, std::function<void()> fn) {
    eng::ui::setTouchEndedHandler(node, [fn = std::move(fn)](eng::ui::Widget*) { fn(); });
}

void setText(eng::Node* root, const std::string& name, const std::string& text) {
    eng::Node* n = eng::ui::requireByName(root, name);
    // A node that exists but takes no text is reported as a wrong type, apart from a missing one.
    if (n && !eng::ui::setTextOf(n, text)) eng::ui::reportWrongWidgetType(n, name);
}

void setShown(eng::Node* root, const std::string& name, bool visible) {
    if (eng::Node* n = eng::ui::requireByName(root, name)) n->setVisible(visible);
}

bool isVisible(eng::Node* root, const std::string& name) {
    eng::Node* n = eng::ui::seekByName(root, name);
    return n && n->isVisible();
}

}  // namespace screen_widgets
