// The box-open reward popup ("popup_box_open") that the inventory, the stage results screen and
// the weekly dungeon screens show their box rewards in: a turning backdrop, a title, the host's
// reward list drawn cell by cell, and a collect button that hands back to the host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/records/Boxes.h"
#include "engine/core/Node.h"

// What a screen that shows the popup provides.
class BoxRewardPopupHost {
public:
    virtual ~BoxRewardPopupHost() = default;
    // Removes the reward popup the host holds (if any) and keeps `popup` as its new one.
    virtual void replaceBoxRewardPopup(eng::Node* popup) = 0;
    virtual const std::vector<_MMSDI_REWARD_NFO>& boxRewardList() const = 0;
    // The collect button.
    virtual void closeBoxRewardPopup() = 0;
};

// Host types: 7 the inventory ("Treasure Box"), 13 the stage results screen ("Bonus"), 27
// the weekly dungeon screen (its icon, and "wdn_flash_rwd" or "wdn_score_rwd" by `flash`).
// The popup is added to the host at z 1 and returned; null when the host is not a
// BoxRewardPopupHost or the layout cannot be loaded.
eng::Node* showPopupBoxOpenReward(eng::Node* host, int hostType, bool flash = false);

// The popup for host type 27 built for a reward list outside a host (the stage hooks' box
// reward popup maker): a new node whose collect button calls onClose.
eng::Node* makeBoxOpenRewardPopup(const std::vector<_MMSDI_REWARD_NFO>& rewards, const std::string& titleKey,
                                  std::function<void()> onClose);
