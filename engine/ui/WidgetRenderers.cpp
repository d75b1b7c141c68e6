/*
 * Creates and places the nodes that widgets draw with. Loading updates an existing sprite in place
 * or fills an empty slot, and on failure leaves the slot and its recorded name as they were.
 */
#include "engine/ui/WidgetRenderers.h"

#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

void fitCentered(Node* r, const Size& content, bool stretch) {
    if (!r) return;
    Size s = r->getContentSize();
    r->setAnchorPoint({0.5f, 0.5f});
    r->setPosition(content.width / 2, content.height / 2);
    // A 50x20 image in a 100x60 widget gets scales 2 and 3. A renderer with a zero side keeps
    // scale 1, which avoids dividing by zero.
    if (stretch && s.width > 0 && s.height > 0) r->setScale(content.width / s.width, content.height / s.height);
    else r->setScale(1.f);
}

Label* makeLabel(const std::string& text, const std::string& font, float size, const Size& area,
                 TextHAlignment h, TextVAlignment v) {
    bool isFile = !font.empty() && FileUtils::getInstance()->isFileExist(font);
    Label* l = isFile ? Label::createWithTTF(text, font, size, area, h, v)
                      : Label::createWithSystemFont(text, font, size, area, h, v);
    return l;
}

void loadInto(RefPtr<Sprite>& slot, std::string& file, const std::string& name) {
    if (name.empty()) return;
    if (slot) {
        if (setSpriteImage(slot.get(), name)) file = name;
        return;
    }
    if (Sprite* s = createImageSprite(name)) {
        slot = s;
        file = name;
    }
}

}  // namespace eng::ui
