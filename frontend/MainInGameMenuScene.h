// The trophy room: a full screen with three tabs (lucky dragons, achievements, inbox), each
// showing its list in a holder that the next tab replaces, a "new" count per tab, the gold
// and gem panel and a back button to the main menu. No screen of the game opens it.
#pragma once

#include <array>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

// One tab button.
struct MMS_TAP_BUTTON_INFO {
    eng::WeakRef<eng::Node> selectBox;
    std::string name;
    int badge = 0;
};

class MainInGameMenuScene : public eng::Layer {
public:
    static constexpr int kTag = 1000000;
    static constexpr const char* kLayout = "Res/ui_ingame_menu_trophy.csb";
    static constexpr int kTabCount = 3;
    static constexpr const char* kTabButtons[kTabCount] = {"button_luckydragon", "button_achievements", "button_event"};
    static constexpr const char* kTabTitles[kTabCount] = {"LUCKY DRAGON", "ACHEIVEMENT", "INBOX"};

    static eng::Scene* createScene();
    static MainInGameMenuScene* create() { return eng::createAutoreleased<MainInGameMenuScene>(); }
    bool init() override;

    void setTapButtonInfo();
    void getAlertNumInfo();
    void showAlertNum() {}  // the counts are kept, not drawn
    void changeAlertNum(int tab, int delta);
    void pressTapButton(int tab);
    void selectTopTapButton(int tab);
    void pressBackButton();
    // Removes the shown tab's holder (its popups close through it).
    void removeTabHolder();

    eng::Node* base() const { return base_.get(); }
    eng::Node* tabHolder() const { return tabHolder_.get(); }
    const MMS_TAP_BUTTON_INFO& tab(int i) const { return tabs_[size_t(i)]; }

private:
    eng::WeakRef<eng::Node> base_;
    eng::WeakRef<eng::Node> tabHolder_;
    std::array<MMS_TAP_BUTTON_INFO, kTabCount> tabs_;
};
