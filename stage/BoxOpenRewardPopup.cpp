/*
 * Builds the popup that lists the rewards of an opened box from a layout file. One entry point
 * works for a host screen, which supplies the rewards, stores the popup and closes it; the other
 * hands the finished popup to the caller together with its own close action.
 */
#include "stage/BoxOpenRewardPopup.h"

#include <functional>

#include "data/store/GameFileDataInfo.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/RotateActions.h"
#include "engine/ui/LayoutLoader.h"
#include "stage/ScreenWidgets.h"

using stage_ui::need;

namespace {

// Duration of one full turn of the box background.
constexpr float kTurnSeconds = 5.2f;

// Returns null only if the layout cannot be loaded. If an inner node is missing, the popup comes
// back partly filled, possibly without a working close button.
eng::Node* buildPopup(const std::vector<_MMSDI_REWARD_NFO>& rewards, const std::string& titleKey,
                      const std::string& icon, std::function<void()> onClose) {
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_box_open.csb");
    if (!popup) return nullptr;
    eng::Node* base = need(popup, "base");
    if (!base) return popup;
    if (eng::Node* back = need(base, "backbox"))
        back->runAction(eng::RepeatForever::create(eng::RotateBy::create(kTurnSeconds, 360.f)));
    eng::Node* info = need(base, "info_panel");
    if (!info) return popup;
    // An empty name keeps the picture that the layout already has.
    if (!icon.empty()) stage_ui::loadImage(need(info, "icon_box"), icon);
    stage_ui::setTextOf(info, "text_open", getLocalString(titleKey));
    if (eng::Node* close = need(info, "btn_close")) {
        stage_ui::setText(close, getLocalString("Collect"));
        stage_ui::onClick(close, std::move(onClose));
    }
    // Both panels are hidden before the rewards are shown, so an empty list leaves them hidden.
    stage_ui::setVisible(need(info, "vc_panel"), false);
    stage_ui::setVisible(need(info, "item_panel"), false);
    for (const auto& r : rewards) showPopupReward(&r, info);
    return popup;
}

}  // namespace

// The host must be a node that also implements BoxRewardPopupHost; otherwise, or if it is null,
// the result is null and nothing changes.
eng::Node* showPopupBoxOpenReward(eng::Node* host, int hostType, bool flash) {
    auto* owner = dynamic_cast<BoxRewardPopupHost*>(host);
    if (!owner) return nullptr;
    std::string title = hostType == 7 ? "Treasure Box" : "Bonus";
    std::string icon;
    // Type 27 with flash false gives "wdn_score_rwd" and its own icon; for other types flash has
    // no effect.
    if (hostType == 27) {
        title = flash ? "wdn_flash_rwd" : "wdn_score_rwd";
        icon = "Res/button/weeklydungeon.png";
    }
    // Clears the host's popup before building, so a failed load does not leave an old one
    // registered.
    owner->replaceBoxRewardPopup(nullptr);
    // The close action keeps a plain pointer to the host, which must therefore outlive the popup,
    // here its child.
    eng::Node* popup = buildPopup(owner->boxRewardList(), title, icon, [owner] { owner->closeBoxRewardPopup(); });
    if (!popup) return nullptr;
    owner->replaceBoxRewardPopup(popup);
    host->addChild(popup, 1);
    return popup;
}

// The caller has to add the popup to a scene and remove it in onClose.
eng::Node* makeBoxOpenRewardPopup(const std::vector<_MMSDI_REWARD_NFO>& rewards, const std::string& titleKey,
                                  std::function<void()> onClose) {
    return buildPopup(rewards, titleKey, "Res/button/weeklydungeon.png", std::move(onClose));
}
