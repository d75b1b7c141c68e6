// The look of an option toggle, shared by the options popup and the battle's pause popup:
// the control button (tag 0) names the control mode in its title, every other toggle shows
// the on or off image.
#pragma once

namespace eng::ui {
class Button;
}

constexpr const char* kOptionOnImage = "Res/button/on.png";
constexpr const char* kOptionOffImage = "Res/button/off.png";

// Paints `button` for the value `on` (1 on, anything else off). Null does nothing.
void checkOptionOnOffButtonImage(eng::ui::Button* button, int on);
