// The options popup of the title screen and of the main menu hub: control mode, music and
// effects toggles, Play Games sign-in and sign-out, the language choice with a restart of the
// game, the scrolling credits (title) and the "Exit to Title" question (main menu). One popup
// at a time: the options, then the language popup or the restart message; the credits and the
// exit question sit on top of the options.
#pragma once

#include <string>

#include "data/records/IdLists.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "frontend/YesNoAskPopup.h"

namespace eng::ui {
class Widget;
}

// The screen an options layer closes through: the title screen (two levels above the layer)
// or the main menu hub (its parent).
class OptionLayerHost {
public:
    virtual ~OptionLayerHost() = default;
    // Removes the options layer (and forgets it).
    virtual void removeOptionLayer() = 0;
};

class OptionLayer : public eng::Layer, public AskPopupHost {
public:
    static constexpr int kTag = 1000012;
    static constexpr int kCreditsTag = 9999;
    static constexpr float kCreditsSeconds = 15.f;
    static constexpr float kCreditsRise = 900.f;
    enum HostKind { kHostNone = 0, kHostTitle = 1, kHostMainMenu = 2, kHostLobby = 3 };
    // Language panel index: 0 English, 1 Korean, 2 Japanese.
    static constexpr const char* kLanguagePanels[3] = {"panel_english", "panel_korean", "panel_japanese"};
    static constexpr int kEngineLanguages[3] = {0, 8, 9};

    static OptionLayer* create() { return eng::createAutoreleased<OptionLayer>(); }
    bool init() override;

    void showOptionPopUp();            // title
    void showIngameMenuOptionPopUp();  // main menu hub
    void showLobbyOptionPopUp();       // act stage map (no screen opens it)
    void changeGoogleConnectType();
    void showLanguageSetPopup();
    void showRestartCommonMessagePopup();
    void closeCredits();
    void removeAskPopupNode();

    // Handlers.
    void pressOptionOnOffButton(eng::ui::Widget* button);
    void pressPopUpCloseButton() override;
    void pressAskPopupYesButton() override;
    void pressSocialButton();
    void pressLanguageSetButton();
    void pressLanguageButton(eng::ui::Widget* panel);
    void pressLanguageSetPopUpCloseButton();
    void pressCommonMsgPopupReStartBtn();
    void pressCreditsButton();
    void pressCreditsCloseButton() { closeCredits(); }

    void keepAskPopup(eng::Node* popup) override;

    const OPTION_DATA& options() const { return options_; }
    int hostKind() const { return hostKind_; }
    eng::Node* askPopup() const { return askPopup_.get(); }
    eng::Node* shownBase() const { return base_.get(); }
    int selectedLanguage() const { return selectedLanguage_; }

private:
    void showOptionPopUpKind(int hostKind);
    void closeThroughHost();
    eng::Node* hostScreen() const;
    void redrawLanguageMarks();

    eng::WeakRef<eng::Node> askPopup_;
    eng::WeakRef<eng::Node> base_;
    int hostKind_ = kHostNone;
    OPTION_DATA options_;
    int selectedLanguage_ = 0;
    int openingLanguage_ = 0;
};

// Language panel index of a language code: "ko" 1, "jp" 2, anything else 0.
int languageIndexOfCode(const std::string& code);
