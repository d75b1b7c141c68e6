// The common basic popup of the results screens ("popup_common_basic"): a title, contents,
// an icon and a message, each shown only when given, and close and ok buttons that hand the
// popup back to its host. A results screen implements the small host interface.
#pragma once

#include <string>

#include "engine/core/Node.h"

// The screen that shows common popups: it holds one at a time.
class CommonPopupHost {
public:
    virtual ~CommonPopupHost() = default;
    // Removes the popup the host holds (if any) and keeps `popup` as its new one.
    virtual void replaceCommonPopup(eng::Node* popup) = 0;
    virtual void pressPopUpCloseButton() = 0;
};

// Host types: 25 the stage results screen, 26 the weekly dungeon results screen. For those
// the popup is added to the host (z 1) and returned; any other type (or a host that is not a
// CommonPopupHost) builds it without showing it. Null when the layout cannot be loaded.
eng::Node* showPopUpCommonBasic(eng::Node* host, int hostType, const std::string& title, const std::string& contents,
                                const std::string& icon, const std::string& message);
