// The medals popup: a three-column grid of the band's twelve medals (owned ones in their own
// colours, the others in the panel layout's tint), the name and description of the tapped
// medal, and a help text. It lives in the popup holder of the main menu hub or of the act
// stage map, and links each medal record to its panel while it is open.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

class MainInGameMenuSceneMedal : public eng::Layer {
public:
    static constexpr const char* kLayout = "Res/ui_menu_medal.csb";
    static constexpr const char* kPanelLayout = "Res/part_menu_medal.csb";
    static constexpr int kHolderTag = 99999;
    static constexpr int kMedalCount = 12;
    static constexpr int kColumns = 3;

    static MainInGameMenuSceneMedal* create() { return eng::createAutoreleased<MainInGameMenuSceneMedal>(); }
    bool init() override;

    void showGetMedalList();
    void pressCloseButton();
    void pressHelpButton();
    void pressMedalPanel(int index, eng::ui::TouchEventType type);
    void pressCommonHelpPopupCloseBtn() { removeHelpPopup(); }
    void removeHelpPopup();

    eng::Node* base() const { return base_.get(); }
    eng::Node* helpPopup() const { return helpPopup_.get(); }
    // The panel of the medal at that index of the medal list (null when it has none).
    eng::Node* panelOf(int index) const;

private:
    struct Panel {
        int index = -1;
        eng::WeakRef<eng::Node> node;
        eng::ui::TapMarker marker;
    };
    eng::WeakRef<eng::Node> helpPopup_;
    eng::WeakRef<eng::Node> base_;
    std::vector<Panel> panels_;
};

// Opens the medals popup in the running screen's popup holder (the hub, which makes one when
// it has none, or the act stage map); any other screen takes the popup itself and the close
// button removes it again. Null when no screen runs.
MainInGameMenuSceneMedal* openMedalPopupInRunningScreen();
