/*
 * Fills the common message layout in two ways: from a row of "help_data", or with a text given by
 * the caller and no title. Both add the popup to the host and return it, and both give the OK and
 * close buttons the same callback. Nothing here takes the popup down again, so that is left to the
 * caller's onClose, as CloudDataScene does with removeHelpPopup.
 */
#include "frontend/HelpMessagePopup.h"

#include "data/store/GameFileDataInfo.h"
#include "engine/base/MissingLookup.h"
#include "engine/core/Node.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "frontend/ScreenWidgets.h"

eng::Node* showHelpMessagePopup(eng::Node* host, const std::string& helpRow, int z, std::function<void()> onClose) {
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kCommonMessageLayout);
    // A null result means that nothing was added to a host, so the caller has no popup to remove.
    if (!popup || !host) return nullptr;
    host->addChild(popup, z);
    eng::Node* box = eng::ui::requireByPath(popup, "base/box_popup_message");
    auto* info = GameFileDataInfo::getInstance();
    // A missing row is reported but the popup still opens, so the player can close it as usual.
    if (!info->getValueDataFromKeyValMap("help_data", helpRow))
        eng::reportMissingLookup(eng::LookupKind::TableRow, helpRow, "help_data");
    std::string titleKey = info->getOneValueDataFromKeyValMap("help_data", helpRow, 2);
    std::string textKey = info->getOneValueDataFromKeyValMap("help_data", helpRow, 3);
    if (auto* title = eng::ui::requireByName<eng::ui::Text>(box, "text_title")) {
        title->setVisible(true);
        // "-1" in the table stands for no text and gives an empty title instead of a lookup of
        // that key.
        title->setString(titleKey == "-1" ? "" : getLocalString(titleKey));
    }
    if (auto* text = eng::ui::requireByName<eng::ui::Text>(box, "text_contents"))
        text->setString(textKey == "-1" ? "" : getLocalString(textKey));
    for (const char* name : {"button_ok", "button_close"}) {
        // Both handlers hold their own copy of onClose, which therefore outlives this call. An
        // empty function is allowed and makes the buttons do nothing.
        screen_widgets::onTouchEnded(eng::ui::requireByName(box, name), [onClose] {
            if (onClose) onClose();
        });
    }
    return popup;
}

eng::Node* showCommonMessagePopup(eng::Node* host, const std::string& text, int z, std::function<void()> onClose) {
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kCommonMessageLayout);
    if (!popup || !host) return nullptr;
    host->addChild(popup, z);
    eng::Node* box = eng::ui::requireByPath(popup, "base/box_popup_message");
    // The layout is shared with the help popup, so the unused title has to be hidden here.
    if (eng::Node* title = eng::ui::requireByName(box, "text_title")) title->setVisible(false);
    eng::ui::setTextOf(eng::ui::requireByName(box, "text_contents"), text);
    for (const char* name : {"button_ok", "button_close"}) {
        screen_widgets::onTouchEnded(eng::ui::requireByName(box, name), [onClose] {
            if (onClose) onClose();
        });
    }
    return popup;
}
