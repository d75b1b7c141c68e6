/*
 * Paints a toggle according to its tag: tag 0 changes the title, any other tag swaps the normal
 * image.
 */
#include "stage/OptionButtons.h"

#include "data/store/GameFileDataInfo.h"
#include "engine/ui/Button.h"

void checkOptionOnOffButtonImage(eng::ui::Button* button, int on) {
    if (!button) return;
    if (button->getTag() == 0)
        button->setTitleText(getLocalString(on == 1 ? "D-Pad" : "Touch"));
    else
        button->loadTextureNormal(on == 1 ? kOptionOnImage : kOptionOffImage);
}
