/*
 * Wraps the engine's widget helpers so that screens can chain lookups without checking each
 * result. A null widget passes quietly; setText and loadImage report a widget that exists but has
 * the wrong type, while onClick just skips it.
 */
#include "stage/ScreenWidgets.h"

#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/UiHelpers.h"

namespace stage_ui {

eng::Node* need(eng::Node* root, const std::string& name) { return eng::ui::requireByName(root, name); }

bool setText(eng::Node* widget, const std::string& text) {
    if (eng::ui::setTextOf(widget, text)) return true;
    if (widget) eng::ui::reportWrongWidgetType(widget, widget->getName());
    return false;
}

void setTextOf(eng::Node* root, const std::string& name, const std::string& text) {
    if (eng::Node* w = need(root, name)) setText(w, text);
}

void setVisible(eng::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

void onClick(eng::Node* widget, std::function<void()> fn) {
    auto* w = dynamic_cast<eng::ui::Widget*>(widget);
    if (!w) return;
    w->setTouchEnabled(true);
    // fn runs unchecked at click time, so it must not be empty: calling an empty std::function
    // throws.
    w->addClickEventListener([fn = std::move(fn)](eng::Ref*) { fn(); });
}

void loadImage(eng::Node* widget, const std::string& file) {
    if (auto* image = dynamic_cast<eng::ui::ImageView*>(widget))
        image->loadTexture(file);
    else if (auto* button = dynamic_cast<eng::ui::Button*>(widget))
        button->loadTextureNormal(file);
    else if (widget)
        eng::ui::reportWrongWidgetType(widget, widget->getName());
}

}  // namespace stage_ui
