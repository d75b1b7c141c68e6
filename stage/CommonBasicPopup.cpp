/*
 * Builds the popup from its layout, fills the three texts and the icon, and hands it to a host
 * that can hold it. Showing needs both host type 25 or 26 and a host that implements
 * CommonPopupHost. Otherwise the caller gets a filled popup with no parent and no button actions.
 */
#include "stage/CommonBasicPopup.h"

#include "engine/ui/LayoutLoader.h"
#include "stage/ScreenWidgets.h"

using stage_ui::need;

eng::Node* showPopUpCommonBasic(eng::Node* host, int hostType, const std::string& title, const std::string& contents,
                                const std::string& icon, const std::string& message) {
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_common_basic.csb");
    if (!popup) return nullptr;
    auto* owner = dynamic_cast<CommonPopupHost*>(host);
    const bool shown = owner && (hostType == 25 || hostType == 26);
    if (eng::Node* box = need(popup, "box_popup_message")) {
        const std::pair<const char*, const std::string*> texts[] = {
            {"text_title", &title}, {"text_contents", &contents}, {"text_message", &message}};
        for (const auto& [name, value] : texts) {
            eng::Node* w = need(box, name);
            stage_ui::setVisible(w, !value->empty());
            if (!value->empty()) stage_ui::setText(w, *value);
        }
        eng::Node* image = need(box, "icon");
        stage_ui::setVisible(image, !icon.empty());
        if (!icon.empty()) stage_ui::loadImage(image, icon);
        if (shown) {
            for (const char* b : {"button_close", "button_ok"})
                stage_ui::onClick(need(box, b), [owner] { owner->pressPopUpCloseButton(); });
        }
    }
    if (shown) {
        // The host takes the popup before it is attached, so its previous popup is already gone
        // when this one appears.
        owner->replaceCommonPopup(popup);
        host->addChild(popup, 1);
    }
    return popup;
}
