/*
 * Builds the question from its layout, hands it to the host, attaches it, then fills in texts,
 * button handlers and a banner. The host plays two parts: the node that parents the popup, and the
 * AskPopupHost that keeps it and answers the buttons. No state is held here, and the handlers only
 * forward the press, so hiding the banners takes a separate call to hideQuitBanners.
 */
#include "frontend/YesNoAskPopup.h"

#include "app/services/AdServices.h"
#include "data/store/GameFileDataInfo.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"

namespace {
// The density the popup box is drawn for. The desktop stand-in reports no screen density, so
// the device is taken to have this one.
constexpr float kDesignDpi = 320.f;
constexpr float kDeviceDpi = kDesignDpi;
constexpr float kDesignHeight = 720.f;
}  // namespace

void hideQuitBanners() {
    hideAdMobScreen(kQuitBannerSmall);
    hideAdMobScreen(kQuitBannerLarge);
}

eng::Node* showYesNoAskPopup(eng::Node* host, int kind) {
    // A cross-cast between two bases of the same object; a null host also gives null and ends in
    // the warning below.
    auto* asker = dynamic_cast<AskPopupHost*>(host);
    if (!asker || kind < kAskFromOptions || kind > kAskFromTitle) {
        ENG_WARN("showYesNoAskPopup: no host of kind %d", kind);
        return nullptr;
    }
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kYesNoAskPopupLayout);
    if (!popup) return nullptr;
    asker->keepAskPopup(popup);
    host->addChild(popup, kind == kAskFromOptions ? 0 : 3);

    eng::Node* box = eng::ui::requireByPath(popup, "base/box_popup_message");
    if (!box) return popup;
    const bool quitApp = kind == kAskFromTitle;
    eng::ui::setTextOf(eng::ui::requireByName(box, "text_title"),
                       getLocalString(quitApp ? "msg_quit_app" : "Exit to Title"));
    eng::ui::setTextOf(eng::ui::requireByPath(box, "button_yes/text"), getLocalString(quitApp ? "quit" : "title"));
    eng::ui::setTextOf(eng::ui::requireByPath(box, "button_no/text"), getLocalString("cancel"));
    // The handlers capture a bare host pointer, so the popup must not outlive its host.
    eng::ui::setTouchEndedHandler(eng::ui::requireByName(box, "button_yes"),
                                  [asker](eng::ui::Widget*) { asker->pressAskPopupYesButton(); });
    eng::ui::setTouchEndedHandler(eng::ui::requireByName(box, "button_no"),
                                  [asker](eng::ui::Widget*) { asker->pressPopUpCloseButton(); });

    // The banner of a dense screen is the larger one.
    const eng::View& view = eng::Director::getInstance()->getView();
    const float winHeight = eng::Director::getInstance()->getWinSize().height;
    // A frame 1440 high over a window height of 720 gives 2.0, which already picks the large
    // banner; 1080 gives 1.5 and the small one.
    const float ratio = winHeight > 0 ? view.getFrameSize().height / winHeight : 1.f;
    const char* banner = ratio >= 2.0f ? kQuitBannerLarge : kQuitBannerSmall;
    if (adMobIsAvailable(banner)) showAdMobScreen(banner, host);
    // Multiplies the layout's own scale instead of replacing it; the density factor is currently
    // 1.
    box->setScale(box->getScale() * (winHeight / kDesignHeight) * (kDeviceDpi / kDesignDpi));
    return popup;
}
