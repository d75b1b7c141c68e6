// Small helpers the stage screens use on their layouts: the widget a layout must have (a
// missing one is reported and skipped), setting the text any text widget shows, and showing
// or hiding a widget that may be missing.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"

namespace stage_ui {

// The node named `name` under `root` (depth first), reported as missing when there is none.
eng::Node* need(eng::Node* root, const std::string& name);
// Sets the text of a Text, TextBMFont, TextAtlas or the title of a Button; false otherwise.
bool setText(eng::Node* widget, const std::string& text);
// need() then setText(); nothing when the widget is missing.
void setTextOf(eng::Node* root, const std::string& name, const std::string& text);
void setVisible(eng::Node* node, bool visible);
// Lets the widget take touches and calls fn on a click; nothing for a missing widget.
void onClick(eng::Node* widget, std::function<void()> fn);
// Loads an image into an ImageView, or the normal image of a Button.
void loadImage(eng::Node* widget, const std::string& file);

}  // namespace stage_ui
