// What the widgets share to make and place the renderer nodes they draw with (images and
// labels the widget owns but does not put among its children).
#pragma once

#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/nodes/Label.h"

namespace eng {
class Node;
class Sprite;
}

namespace eng::ui {

// Places a renderer in the middle of the widget, stretched to it unless the widget
// follows the renderer's size.
void fitCentered(Node* r, const Size& content, bool stretch);
// A label in the TrueType font file `font` when there is one, else in the system font of
// that name.
Label* makeLabel(const std::string& text, const std::string& font, float size, const Size& area,
                 TextHAlignment h, TextVAlignment v);
// Loads `name` (a sprite frame or an image file) into the renderer in `slot`, making it when
// there is none yet; `file` takes the name when it loaded. An empty name changes nothing.
void loadInto(RefPtr<Sprite>& slot, std::string& file, const std::string& name);

}  // namespace eng::ui
