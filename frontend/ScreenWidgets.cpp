#include "frontend/ScreenWidgets.h"

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

namespace screen_widgets {

void onTouchEnded(eng::Node* node, std::function<void()> fn) {
    auto* w = dynamic_cast<eng::ui::Widget*>(node);
    if (!w) return;
    w->setTouchEnabled(true);
    w->addTouchEventListener([fn = std::move(fn)](eng::Ref*, eng::ui::TouchEventType type) {
        if (type == eng::ui::TouchEventType::Ended) fn();
    });
}

void setText(eng::Node* root, const std::string& name, const std::string& text) {
    eng::Node* n = eng::ui::requireByName(root, name);
    if (auto* t = dynamic_cast<eng::ui::Text*>(n))
        t->setString(text);
    else if (auto* b = dynamic_cast<eng::ui::Button*>(n))
        b->setTitleText(text);
    else if (n)
        eng::ui::reportWrongWidgetType(n, name);
}

void setShown(eng::Node* root, const std::string& name, bool visible) {
    if (eng::Node* n = eng::ui::requireByName(root, name)) n->setVisible(visible);
}

bool isVisible(eng::Node* root, const std::string& name) {
    eng::Node* n = eng::ui::seekByName(root, name);
    return n && n->isVisible();
}

}  // namespace screen_widgets
