// The exit / quit question with a quit banner, shared by the options layer (kind 0, "Exit to
// Title"), the main menu hub (kind 1, the back key) and the title screen (kind 2, quit the
// app). Its host keeps the popup and answers its two buttons.
#pragma once

namespace eng {
class Node;
}

constexpr const char* kYesNoAskPopupLayout = "Res/popup_ad_quit.csb";
constexpr const char* kQuitBannerSmall = "quitbanner_1";
constexpr const char* kQuitBannerLarge = "quitbanner_2";

// What a screen that shows the question provides.
class AskPopupHost {
public:
    virtual ~AskPopupHost() = default;
    // Keeps the popup as the host's ask popup (the host removes the previous one first).
    virtual void keepAskPopup(eng::Node* popup) = 0;
    virtual void pressAskPopupYesButton() = 0;
    virtual void pressPopUpCloseButton() = 0;
};

enum YesNoAskKind { kAskFromOptions = 0, kAskFromMainMenu = 1, kAskFromTitle = 2 };

// Builds the question on `host` (which must be an AskPopupHost node) for `kind` 0 to 2 and
// returns it; null when the host is not one, the kind is unknown or the layout is missing.
eng::Node* showYesNoAskPopup(eng::Node* host, int kind);
// Hides both quit banners (when the question goes).
void hideQuitBanners();
